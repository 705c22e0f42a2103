#include "html_zeichen.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace html_zeichen {

namespace {

struct Eintrag {
  const char* name;
  const char* wert;
};

constexpr Eintrag TABELLE[] = {
#include "html_zeichen_tabelle.inc"
};

// The longest name in the table is 32 characters with its ";".
constexpr qsizetype LAENGSTER_NAME = 32;

const char* suchen(std::string_view name) {
  const auto* ende = std::end(TABELLE);
  const auto* it = std::lower_bound(std::begin(TABELLE), ende, name,
                                    [](const Eintrag& e, std::string_view n) { return std::string_view(e.name) < n; });
  return it != ende && std::string_view(it->name) == name ? it->wert : nullptr;
}

// Numeric references in the C1 range name the windows-1252 characters, as browsers read them.
constexpr char16_t C1[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                             0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

void zeichen_anhaengen(QString& aus, char32_t code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code >= 0x80 && code <= 0x9F) code = C1[code - 0x80];
  aus += QString::fromUcs4(&code, 1);
}

bool ist_ziffer(QChar c, bool hex) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return true;
  return hex && ((u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'));
}

bool ist_alnum(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// A numeric reference at text[i] == '&' (text[i + 1] == '#'): the position after it, or -1.
qsizetype numerisch(const QString& text, qsizetype i, QString& aus) {
  qsizetype j = i + 2;
  const bool hex = j < text.size() && (text[j] == u'x' || text[j] == u'X');
  if (hex) ++j;
  const qsizetype anfang = j;
  char32_t wert = 0;
  bool zu_gross = false;
  while (j < text.size() && ist_ziffer(text[j], hex)) {
    const int ziffer = text[j].isDigit() ? text[j].unicode() - '0' : (text[j].unicode() | 0x20) - 'a' + 10;
    if (!zu_gross) {
      wert = wert * (hex ? 16 : 10) + static_cast<char32_t>(ziffer);
      zu_gross = wert > 0x10FFFF;
    }
    ++j;
  }
  if (j == anfang) return -1;
  zeichen_anhaengen(aus, zu_gross ? 0xFFFD : wert);
  if (j < text.size() && text[j] == u';') ++j;
  return j;
}

// A named reference at text[i] == '&': the position after it, or -1.
qsizetype benannt(const QString& text, qsizetype i, QString& aus) {
  qsizetype j = i + 1;
  while (j < text.size() && j - i - 1 < LAENGSTER_NAME && ist_alnum(text[j])) ++j;
  const qsizetype laenge = j - i - 1;
  if (laenge == 0) return -1;
  std::string name = text.mid(i + 1, laenge).toStdString();
  if (j < text.size() && text[j] == u';') {
    if (const char* wert = suchen(name + ';')) {
      aus += QString::fromUtf8(wert);
      return j + 1;
    }
  }
  // The legacy names stand without ";" too, also directly before more letters ("&ampx").
  for (qsizetype n = laenge; n > 0; --n) {
    if (const char* wert = suchen(std::string_view(name).substr(0, static_cast<size_t>(n)))) {
      aus += QString::fromUtf8(wert);
      return i + 1 + n;
    }
  }
  return -1;
}

}  // namespace

QString aufloesen(const QString& text) {
  if (!text.contains(u'&')) return text;
  QString aus;
  aus.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    const qsizetype amp = text.indexOf(u'&', i);
    if (amp < 0) {
      aus += QStringView(text).mid(i);
      break;
    }
    aus += QStringView(text).mid(i, amp - i);
    const bool nummer = amp + 1 < text.size() && text[amp + 1] == u'#';
    const qsizetype weiter = nummer ? numerisch(text, amp, aus) : benannt(text, amp, aus);
    if (weiter < 0) {
      aus += u'&';
      i = amp + 1;
    } else {
      i = weiter;
    }
  }
  return aus;
}

}  // namespace html_zeichen
