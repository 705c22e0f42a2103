#include "texte.h"

#include <QStringView>

namespace texte {

bool ist_leer_zeichen(char32_t z) {
  if (z >= 0x1C && z <= 0x1F) return true;
  return QChar::isSpace(z);
}

QString trimmen(const QString& text) {
  qsizetype anfang_pos = 0;
  qsizetype ende = text.size();
  while (anfang_pos < ende && ist_leer_zeichen(text.at(anfang_pos).unicode())) ++anfang_pos;
  while (ende > anfang_pos && ist_leer_zeichen(text.at(ende - 1).unicode())) --ende;
  return text.mid(anfang_pos, ende - anfang_pos);
}

bool ist_leer(const QString& text) { return trimmen(text).isEmpty(); }

QString falten(const QString& text) {
  QString gefaltet = text.toCaseFolded();
  gefaltet.replace(QChar(0x00DF), QStringLiteral("ss"));
  gefaltet.replace(QChar(0x1E9E), QStringLiteral("ss"));
  return gefaltet;
}

QString klein(const QString& text) { return text.toLower(); }

qsizetype laenge(const QString& text) {
  qsizetype n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

QString anfang(const QString& text, qsizetype code_punkte) {
  if (code_punkte <= 0) return QString();
  qsizetype i = 0;
  qsizetype n = 0;
  while (i < text.size() && n < code_punkte) {
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    ++i;
    ++n;
  }
  return text.left(i);
}

QRegularExpression muster(const QString& ausdruck, bool gross_klein_egal) {
  QRegularExpression::PatternOptions optionen = QRegularExpression::UseUnicodePropertiesOption;
  if (gross_klein_egal) optionen |= QRegularExpression::CaseInsensitiveOption;
  return QRegularExpression(ausdruck, optionen);
}

std::string nach_utf8(const QString& text) { return text.toStdString(); }

QString aus_utf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace texte
