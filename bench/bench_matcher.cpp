// Matcher benchmark: the token form and the word split over shapes of text (product titles,
// one long word, one long digit run) at 100 kB and 1 MB in milliseconds per MB, and scoring a
// search dialog's list of 30 hits in microseconds per hit. Linear readers show about the same
// figure at both sizes; a quadratic one about ten times more at 1 MB.

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>
#include <vector>

#include "matcher.h"
#include "textmessung.h"
#include "texte.h"
#include "zahltext.h"

namespace {

QString titel(int i) {
  return QStringLiteral("FRoSTA Pommes Frites Julienne 7 mm tiefgekühlt %1 x 2,5 kg USB-C RedBull HP 305 XL ")
      .arg(1 + i % 9);
}
QString buchstaben(int) { return QStringLiteral("a"); }
QString ziffern(int) { return QStringLiteral("7"); }

void liste_bewerten() {
  matcher::Artikel artikel;
  artikel.bezeichnung = QStringLiteral("POM.FRI.JULI.7MM TK AV.2,5KG");
  artikel.marke = QStringLiteral("Frosta");
  artikel.ean = QStringLiteral("4006381333931");
  std::vector<matcher::Treffer> treffer;
  for (int i = 0; i < 30; ++i)
    treffer.push_back({{"titel", texte::nach_utf8(titel(i))},
                       {"url", "https://shop.test/p/" + std::to_string(4006381333900 + i)},
                       {"marke", i % 2 ? "Frosta" : "McCain"},
                       {"preis", 4.99}});
  QElapsedTimer uhr;
  uhr.start();
  int laeufe = 0;
  do {
    if (matcher::treffer_bewerten(artikel, treffer).size() != treffer.size()) std::printf("?");
    ++laeufe;
  } while (static_cast<double>(uhr.nsecsElapsed()) / 1e6 < textmessung::MESSZEIT_MS);
  const double us = static_cast<double>(uhr.nsecsElapsed()) / 1e3 / laeufe / double(treffer.size());
  std::printf("%-28s %14s µs je Treffer\n", "treffer_bewerten, 30 Treffer", qPrintable(zahltext::fest(us, 1)));
}

}  // namespace

int main() {
  const auto tokens = [](const QString& t) { return double(matcher::_tokens(t).size()); };
  const auto woerter = [](const QString& t) { return double(matcher::woerter(t).size()); };
  std::printf("%-28s %14s %14s %8s\n", "", "100 kB ms/MB", "1 MB ms/MB", "Faktor");
  textmessung::zeile("_tokens, Produkttitel", titel, tokens);
  textmessung::zeile("_tokens, ein langes Wort", buchstaben, tokens);
  textmessung::zeile("_tokens, eine Ziffernfolge", ziffern, tokens);
  textmessung::zeile("woerter, Produkttitel", titel, woerter);
  liste_bewerten();
  return 0;
}
