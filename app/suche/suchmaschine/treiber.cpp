/*
 * Builds the driver that tells the search how to treat a retailer. fuer starts from the values of
 * the retailer's record, with the domain brought into the form of the table keys, and then lays
 * the matching override row over them. aus_haendler only unpacks a record into that call.
 */
#include "treiber.h"

#include "texte.h"

using namespace Qt::StringLiterals;

namespace suchmaschine::treiber {

namespace {

QString domain_form(const QString& domain) {
  QString d = texte::klein(texte::trimmen(domain));
  return d.replace(u"www."_s, QString());
}

}  // namespace

const std::map<QString, Ueberschreibung>& UEBERSCHREIBUNGEN() {
  // The fields are browser need, wholesale, hint and cookies. nullopt keeps the value from the
  // record, which is different from an explicit false. Rows match the whole domain only, so
  // shop.rewe.de needs its own.
  static const std::map<QString, Ueberschreibung> tabelle{
      {u"metro.de"_s, {true, true, u"Preise erst nach Anmeldung; netto"_s, {}}},
      {u"selgros.de"_s, {true, true, u"Sortiment erst nach Anmeldung; netto"_s, {}}},
      {u"rewe.de"_s, {std::nullopt, std::nullopt, u"Preise erst mit gewähltem Markt"_s, {}}},
      {u"shop.rewe.de"_s, {std::nullopt, std::nullopt, u"Preise erst mit gewähltem Markt"_s, {}}},
      {u"bringmeister.de"_s,
       {std::nullopt, std::nullopt, u"Lieferdienst; das Sortiment hängt vom Lieferort ab"_s, {}}},
      {u"hit.de"_s, {std::nullopt, std::nullopt, std::nullopt, {{u"cookieConsent"_s, u"true"_s}}}},
      {u"penny.de"_s, {std::nullopt, std::nullopt, u"Oft keine echte Produktsuche"_s, {}}},
      {u"aldi-sued.de"_s, {std::nullopt, std::nullopt, u"Lebensmittel oft ohne Onlinepreis"_s, {}}},
      {u"aldi-nord.de"_s, {std::nullopt, std::nullopt, u"Lebensmittel oft ohne Onlinepreis"_s, {}}},
      {u"lidl.de"_s, {std::nullopt, std::nullopt, u"Lebensmittel oft ohne Onlinepreis"_s, {}}},
  };
  return tabelle;
}

Treiber fuer(const QString& domain, const QString& such_url, bool grosshandel, const QString& hinweis) {
  Treiber t;
  t.domain = domain_form(domain);
  t.such_url = texte::trimmen(such_url);
  t.grosshandel = grosshandel;
  t.hinweis = hinweis;
  const auto it = UEBERSCHREIBUNGEN().find(t.domain);
  if (it == UEBERSCHREIBUNGEN().end()) return t;
  const Ueberschreibung& u = it->second;
  if (u.braucht_browser) t.braucht_browser = *u.braucht_browser;
  if (u.grosshandel) t.grosshandel = *u.grosshandel;
  if (u.hinweis) t.hinweis = *u.hinweis;
  // Not optional like the others: the driver has no cookies before this point, so an empty list
  // changes nothing. For hit.de this adds a cookie while the record's hint stays.
  t.cookies = u.cookies;
  return t;
}

Treiber aus_haendler(const Haendlereintrag& eintrag) {
  return fuer(eintrag.domain, eintrag.such_url, eintrag.gross, eintrag.hinweis);
}

}  // namespace suchmaschine::treiber
