#include "picker.h"

#include <QLabel>

namespace picker {

QLabel* beschriftung(const QString& text, const QString& rolle) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);  // callers may pass text from data
  label->setWordWrap(true);
  label->setProperty("rolle", rolle);
  return label;
}

}  // namespace picker

// Placeholder bodies until the editor is built.
ArtikelDialog::ArtikelDialog(QWidget* eltern, const std::optional<Quelle>&,
                             const std::optional<std::variant<std::vector<Zeile>, Feldsatz>>&, bool, Datenbank*, bool,
                             bool)
    : QDialog(eltern) {}
ArtikelDialog::~ArtikelDialog() = default;
void ArtikelDialog::showEvent(QShowEvent* ereignis) { QDialog::showEvent(ereignis); }
void ArtikelDialog::closeEvent(QCloseEvent* ereignis) { QDialog::closeEvent(ereignis); }
