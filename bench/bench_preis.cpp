// Price reader benchmark: the tolerant reader over shapes of text (a run of tiny prices,
// list-like product text with prices, base prices and contents, long prose without digits,
// base prices only and old prices only, where no candidate ends the scan early, and capital
// words that look like currency codes) at 100 kB and 1 MB, in
// milliseconds per MB. A reader that stays linear shows about the same
// figure at both sizes; a quadratic one about ten times more at 1 MB.

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>
#include <vector>

#include "zahltext.h"
#include "einheiten.h"
#include "price_parse.h"
#include "textmessung.h"

namespace {

QString kleine_preise(int) { return QStringLiteral("1€ "); }

QString liste(int i) {
  return QStringLiteral("Mineralwasser still %1 x 0,5 l   %2,%3 € (%4,%5 €/l)   Art.-Nr. %6   ab 10 Stk. je %7,49 €\n")
      .arg(6 + i % 7)
      .arg(2 + i % 30)
      .arg(i % 100, 2, 10, QLatin1Char('0'))
      .arg(i % 5)
      .arg((i * 7) % 100, 2, 10, QLatin1Char('0'))
      .arg(100000 + i)
      .arg(1 + i % 20);
}

QString grundpreise(int i) { return QStringLiteral("%1,98 €/kg ").arg(1 + i % 9); }

// Old prices only: a signal word before every amount, so no amount ends the scan early and
// each one has the words before it read.
QString alte_preise(int i) { return QStringLiteral("UVP %1,99 € ").arg(1 + i % 9); }

// Capital words and codes: every one is tried as a currency code.
QString codes(int i) { return QStringLiteral("XXL LED USB AUD %1 ").arg(i % 10); }

QString prosa(int) {
  return QStringLiteral("Der Artikel wird in einer stabilen Verpackung geliefert, die Lieferung erfolgt "
                        "innerhalb weniger Werktage. ");
}

double preis_lesen(const QString& text) { return price_parse::find_price(text).betrag.value_or(0.0); }

// A chain of blank-separated digit groups without a unit: every group could start a content.
double inhalt_messen(const QString& text) { return einheiten::inhalt_lesen(text) ? 1.0 : 0.0; }

QString zahlenkette(int) { return QStringLiteral("123 "); }

// Tiers: distinct prices all at one quantity, so every tier is weighed against those kept.
double staffeln_lesen(const QString& preise) {
  const QString mengen = QStringLiteral("10 | ").repeated(preise.count(QLatin1Char('|')) + 1);
  return static_cast<double>(price_parse::staffeln_aus_text(preise, mengen).size());
}

QString staffelpreise(int i) {
  return QStringLiteral("%1,%2 € | ").arg(1 + i / 100).arg(i % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

int main() {
  struct Form {
    const char* name;
    QString (*stueck)(int);
  };
  const std::vector<Form> formen{{"\"1€ \" wiederholt", kleine_preise},
                                 {"Produktliste mit Preisen", liste},
                                 {"Fließtext ohne Ziffern", prosa},
                                 {"nur Grundpreise", grundpreise},
                                 {"nur alte Preise (UVP)", alte_preise},
                                 {"Großbuchstaben und Codes", codes}};
  std::printf("%-28s %14s %14s %8s\n", "find_price", "100 kB ms/MB", "1 MB ms/MB", "Faktor");
  for (const Form& form : formen) {
    textmessung::zeile(form.name, form.stueck, preis_lesen);
  }
  textmessung::zeile("inhalt_lesen, Zahlenkette", zahlenkette, inhalt_messen);
  textmessung::zeile("staffeln_aus_text", staffelpreise, staffeln_lesen);
  return 0;
}
