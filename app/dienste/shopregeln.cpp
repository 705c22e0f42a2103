/*
 * Fetches the signed retailer catalogue, checks it and writes its rules into the store. `laden`
 * only uses the network and passes the answer through `dokument_pruefen`; `anwenden` runs the same
 * check again before it writes, so it does not depend on where its document came from. The
 * catalogue number kept in the store decides whether a document is applied, and it is written
 * after the last rule. Failures leave as `Meldungsfehler` with a text for the user.
 */
#include "shopregeln.h"

#include <QSet>
#include <QUrl>
#include <cstdint>

#include "fehler.h"
#include "haendler.h"
#include "programm.h"
#include "texte.h"

using namespace Qt::StringLiterals;

namespace shopregeln {

namespace {

using signiert::Json;

// Only lower case passes, so "Abc" is refused and the duplicate test in `regel_pruefen` can
// compare exactly. "a-b" passes; ".ab", "ab." and "a..b" do not.
bool domain_gueltig(const QString& domain) {
  if (domain.size() < 3 || domain.size() > 180) return false;
  for (QChar z : domain)
    if (!((z >= u'a' && z <= u'z') || (z >= u'0' && z <= u'9') || z == u'.' || z == u'-')) return false;
  return !domain.startsWith(u'.') && !domain.endsWith(u'.') && !domain.contains(u".."_s);
}

bool such_url_gueltig(const QString& such_url) {
  if (!such_url.contains(u"{suche}"_s)) return false;
  // The placeholder is swapped for plain letters first, because braces are not valid in a URL and
  // strict parsing would refuse them.
  const QUrl url(QString(such_url).replace(u"{suche}"_s, u"test"_s), QUrl::StrictMode);
  return url.isValid() && url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 && !url.host().isEmpty();
}

// Throws at the first rule broken. `domains` is shared by the calls for one document, which is how
// a domain listed twice is found.
void regel_pruefen(const Json& regel, QSet<QString>& domains) {
  // Must come first: the lookups by name below need their key to exist, as reading a missing key
  // of a constant JSON object is undefined.
  if (!signiert::schluessel_genau(regel, {"domain", "name", "gross", "hinweis", "such_url"}))
    throw Meldungsfehler(u"Eine Shop-Regel hat ein unbekanntes Format."_s);
  const QString domain = signiert::text(regel["domain"]);
  if (!regel["domain"].is_string() || !domain_gueltig(domain) || domains.contains(domain))
    throw Meldungsfehler(u"Eine Shop-Domain ist ungültig oder doppelt."_s);
  domains.insert(domain);
  // The name must hold more than blanks, while the hint further down may be empty.
  if (!signiert::ist_text(regel["name"], 100) || texte::ist_leer(signiert::text(regel["name"])))
    throw Meldungsfehler(u"Ein Händlername ist ungültig."_s);
  if (!signiert::ist_text(regel["such_url"], 500)) throw Meldungsfehler(u"Eine Händlersuchadresse ist ungültig."_s);
  if (!such_url_gueltig(signiert::text(regel["such_url"])))
    throw Meldungsfehler(u"Eine Händlersuchadresse muss HTTPS und {suche} enthalten."_s);
  if (!regel["gross"].is_boolean()) throw Meldungsfehler(u"Die Händlerpreisbasis ist ungültig."_s);
  if (!signiert::ist_text(regel["hinweis"], 300)) throw Meldungsfehler(u"Ein Händlerhinweis ist ungültig."_s);
}

// Only for checked documents, whose number is at least 1.
std::uint64_t nummer(const Json& dokument) { return signiert::positive_ganzzahl(dokument["katalog"]).value_or(0); }

}  // namespace

QString URL() { return signiert::adresse(u"/v1/shop-regeln"_s); }

// Checks the shape first and the signature last, and returns the document unchanged. Nothing is
// handed back unless both pass.
Json dokument_pruefen(const Json& daten) {
  if (!signiert::schluessel_genau(daten, {"schema", "produkt", "erstellt", "katalog", "regeln", "signatur"}))
    throw Meldungsfehler(u"Shop-Regelkatalog hat ein unbekanntes Format."_s);
  // The integer test guards `get`, which would cut 1.5 down to 1 and throw another kind of
  // exception on a string.
  if (!signiert::ist_ganzzahl(daten["schema"]) || daten["schema"].get<long long>() != 1 ||
      !daten["produkt"].is_string() || signiert::text(daten["produkt"]) != QString::fromUtf8(programm::PROGRAMM))
    throw Meldungsfehler(u"Shop-Regelkatalog gehört nicht zu Lumeranthe."_s);
  if (!signiert::ist_text(daten["erstellt"], 40))
    throw Meldungsfehler(u"Erstellungsdatum des Shop-Regelkatalogs ist ungültig."_s);
  if (!signiert::positive_ganzzahl(daten["katalog"]))
    throw Meldungsfehler(u"Katalogversion ist ungültig."_s);
  const Json& regeln = daten["regeln"];
  if (!regeln.is_array() || regeln.size() > 150) throw Meldungsfehler(u"Zu viele oder ungültige Shop-Regeln."_s);
  QSet<QString> domains;
  for (const Json& regel : regeln) regel_pruefen(regel, domains);
  if (!signiert::ist_text(daten["signatur"], 200)) throw Meldungsfehler(u"Shop-Regelsignatur fehlt."_s);
  switch (signiert::pruefen(daten, signiert::Schluessel::update)) {
    case signiert::Pruefung::gueltig:
      break;
    case signiert::Pruefung::nicht_verfuegbar:
      throw Meldungsfehler(u"Die Sicherheitskomponente für Shop-Regeln fehlt."_s);
    case signiert::Pruefung::ungueltig:
      throw Meldungsfehler(u"Shop-Regelsignatur ist ungültig."_s);
  }
  return daten;
}

std::optional<signiert::Dokument> laden(std::shared_ptr<const std::atomic<bool>> abbruch) {
  signiert::Abruf abruf;
  abruf.pfad = u"/v1/shop-regeln"_s;
  abruf.zeit_ms = ZEIT_MS;
  abruf.hoechstgroesse = MAX_BYTES;
  // `abruf` keeps the cancel flag alive for the whole fetch, since the transfer itself only gets a
  // raw pointer to it.
  abruf.abbruch = std::move(abbruch);
  return signiert::laden_geprueft(abruf,
                                 {u"Shop-Regelserver antwortet mit Fehler "_s, u"Shop-Regelserver ist nicht erreichbar."_s,
                                  u"Shop-Regelkatalog ist unerwartet groß."_s,
                                  u"Shop-Regelkatalog ist kein gültiges JSON."_s, QString()},
                                 dokument_pruefen);
}

bool anwenden(Datenbank& db, const std::optional<Json>& dokument) {
  // `laden` gives no document on a 404; that counts as nothing to apply, not as an error.
  if (!dokument || dokument->is_null()) return false;
  const Json geprueft = dokument_pruefen(*dokument);
  const auto zuletzt = haendler::katalog_nummer(db);
  // An unreadable stored number stops here. Taking it as 0 would let an older catalogue overwrite
  // newer rows.
  if (!zuletzt) throw Meldungsfehler(u"Katalogversion ist ungültig."_s);
  const std::uint64_t neu = nummer(geprueft);
  // With 7 stored, catalogues 6 and 7 change nothing and 8 is applied.
  if (neu <= *zuletzt) return false;
  for (const Json& regel : geprueft["regeln"]) {
    Haendler h;
    h.domain = signiert::text(regel["domain"]);
    h.name = signiert::text(regel["name"]);
    h.such_url = signiert::text(regel["such_url"]);
    h.gross = regel["gross"].get<bool>();
    haendler::katalogregel_anwenden(db, h);
  }
  // Written last on purpose: if a rule throws halfway, the old number stays and the same catalogue
  // passes the comparison again next time, so its rules are applied once more from the start.
  haendler::katalog_nummer_setzen(db, neu);
  return true;
}

}  // namespace shopregeln
