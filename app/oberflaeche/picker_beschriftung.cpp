#include "picker_beschriftung.h"

#include <QLabel>
#include <QVariant>

namespace picker {

QLabel* beschriftung(const QString& text, const QString& rolle) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);  // callers may pass text from data
  label->setWordWrap(true);
  label->setProperty("rolle", rolle);
  return label;
}

}  // namespace picker
