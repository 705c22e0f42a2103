#include "markt_filter.h"

#include "matcher.h"
#include "netz.h"
#include "texte.h"
#include "verbindung.h"

#include <QSet>
#include <QUrl>
#include <algorithm>

namespace markt_filter {

namespace {

// Shop buttons that page scripts pick up together with a product's link text.
const QStringList& KNOPFTEXTE() {
  static const QStringList liste = {
      QStringLiteral("Produkt zur Wunschliste hinzufügen"), QStringLiteral("Auf die Einkaufsliste"),
      QStringLiteral("In den Warenkorb"), QStringLiteral("zur Wunschliste hinzufügen"), QStringLiteral("Jetzt kaufen")};
  return liste;
}

bool randzeichen(QChar z) { return z.isSpace() || z == u'-' || z == u'–' || z == u','; }

QString raender_weg(const QString& text) {
  qsizetype anfang = 0;
  qsizetype ende = text.size();
  while (anfang < ende && randzeichen(text[anfang])) ++anfang;
  while (ende > anfang && randzeichen(text[ende - 1])) --ende;
  return text.mid(anfang, ende - anfang);
}

// The last path segment of a product address often names the product even when the link
// text is cut; a search page's address only repeats the term.
bool passt_ueber_adresse(const QString& begriff, const QString& url, const QString& marke) {
  static const QRegularExpression SUCHADRESSE =
      texte::muster(QStringLiteral("such|search|query|suchergebnis|\\?q=|searchterm"), true);
  if (url.isEmpty() || SUCHADRESSE.match(url).hasMatch()) return false;
  QString letztes = url.mid(url.lastIndexOf(u'/') + 1);
  letztes.replace(u'-', u' ');
  return matcher::passt_zum_begriff(begriff, {letztes}, marke);
}

}  // namespace

const QStringList& ZUBEHOER() {
  static const QStringList woerter = {
      "cd", "bag", "cap", "cup", "dvd", "hat", "hut", "mug", "mxc", "pin", "tee", "toy", "uhr", "caps", "case",
      "deko", "flag", "glas", "hats", "helm", "kini", "lego", "pins", "polo", "sock", "wear", "badge", "cable",
      "clock", "cover", "decal", "fahne", "figur", "flask", "funko", "glove", "hulle", "jacke", "kabel", "kappe",
      "mount", "mutze", "patch", "plush", "shirt", "socke", "socks", "spect", "suede", "tasse", "towel", "vinyl",
      "watch", "banner", "beanie", "becher", "beutel", "bottle", "brille", "cowboy", "figure", "formel", "galaxy",
      "gloves", "helmet", "hoodie", "huelle", "iphone", "jacket", "jersey", "kissen", "muetze", "opener", "pillow",
      "poster", "puzzle", "racing", "schirm", "socken", "tasche", "trikot", "tshirt", "wallet", "wimpel",
      "apparel", "armband", "carrera", "costume", "diecast", "glaeser", "goggles", "keyring", "kostuem",
      "lanyard", "leather", "magsafe", "pluesch", "records", "samsung", "sticker", "sweater", "tumbler",
      "backpack", "bracelet", "calendar", "clothing", "handtuch", "kalender", "keychain", "kuehlbox", "pullover",
      "rucksack", "snapback", "umbrella", "abzeichen", "anhaenger", "aufkleber", "halterung", "handschuh",
      "ladekabel", "powerbank", "powerwear", "rennwagen", "spielzeug", "wristband", "collectors", "geldboerse",
      "modellauto", "sunglasses", "sweatshirt", "collectible", "kuehltasche", "memorabilia", "regenschirm",
      "wunschliste", "schutzhuelle", "trinkflasche", "schluesselband", "flaschenoeffner", "schluesselanhaenger"};
  return woerter;
}

matcher::Artikel eigener_artikel(const std::optional<Zeile>& artikel, const QString& begriff) {
  matcher::Artikel eigen = artikel ? matcher::artikel_aus(*artikel) : matcher::Artikel{};
  if (texte::ist_leer(eigen.bezeichnung)) eigen.bezeichnung = begriff;
  return eigen;
}

std::vector<Markttreffer> _filtern(const std::vector<Markttreffer>& roh, const QString& begriff,
                                   const QString& domain) {
  matcher::Artikel eigen;
  eigen.bezeichnung = begriff;
  return _filtern(roh, begriff, domain, eigen);
}

std::vector<Markttreffer> _filtern(const std::vector<Markttreffer>& roh, const QString& begriff,
                                   const QString& domain, const matcher::Artikel& eigen) {
  matcher::Artikel artikel = eigen;
  if (!artikel.inhalt_gelesen) {
    artikel.inhalt_gelesen = einheiten::inhalt_lesen(artikel.inhalt);  // once per batch
    if (!*artikel.inhalt_gelesen) artikel.inhalt_gelesen = einheiten::inhalt_lesen(artikel.bezeichnung);
  }
  std::vector<Markttreffer> aus;
  QSet<QString> gesehen;
  for (const Markttreffer& t : roh) {
    const QString titel = texte::trimmen(t.titel);
    const QString url = texte::trimmen(t.url);
    const QString umfeld = texte::trimmen(t.umfeld);
    if (titel.isEmpty() || (!url.isEmpty() && gesehen.contains(url))) continue;
    // Hit addresses come from pages; they are opened, loaded and stored later.
    if (!url.isEmpty() && !netz::ist_webadresse(url)) continue;
    const QString text = titel + u' ' + umfeld;
    if (!matcher::passt_zum_begriff(begriff, {text}, artikel.marke) && !passt_ueber_adresse(begriff, url, artikel.marke))
      continue;
    if (!url.isEmpty()) gesehen.insert(url);

    Markttreffer neu = t;
    neu.titel = _titel_saeubern(titel, umfeld);
    neu.url = url;
    neu.shop = domain;
    neu.merch = _ist_zubehoer(text, begriff);
    if (neu.preis && *neu.preis > PREIS_GRENZE) {
      neu.preis.reset();
      neu.preis_hinweis = QStringLiteral("ohne Onlinepreis");
    }
    neu.passgenauigkeit = matcher::passgenauigkeit_text(begriff, neu.titel + u' ' + umfeld);
    // Judged on the display name: the tile text also carries base prices and pack offers.
    matcher::Treffer fuer_wertung{{"titel", texte::nach_utf8(neu.titel)}, {"url", texte::nach_utf8(neu.url)},
                                  {"marke", texte::nach_utf8(neu.marke)}, {"ean", texte::nach_utf8(neu.ean)}};
    fuer_wertung["preis"] = neu.preis ? nlohmann::ordered_json(*neu.preis) : nlohmann::ordered_json();
    const matcher::Wertung wertung = matcher::bewerten(artikel, fuer_wertung);
    neu.punkte = wertung.punkte;
    neu.stufe = wertung.stufe;
    aus.push_back(std::move(neu));
  }
  return aus;
}

QString _titel_saeubern(const QString& titel, const QString& umfeld) {
  QString t = titel;
  for (const QString& knopf : KNOPFTEXTE()) {
    t.remove(knopf, Qt::CaseInsensitive);
    t = raender_weg(t);
  }
  // Tiles often set the price in an element of its own right after the content ("1 l" then
  // "1,19 €"), so the page's text has no blank between them: an amount right after a letter
  // ends the name too.
  static const QRegularExpression BETRAG_DRAN = texte::muster(
      QStringLiteral("(?<=\\p{L})\\d+[.,]\\d{2}\\s*(?:€|CHF|Fr\\.|EUR|USD|GBP|[$£])"));
  if (const auto dran = BETRAG_DRAN.match(t); dran.hasMatch() && dran.capturedStart() > 3)
    t = texte::trimmen(t.left(dran.capturedStart()));
  if (!umfeld.isEmpty()) {
    // Many shops name the brand only in the tile, not in the link text.
    static const QRegularExpression KOPF_ENDE = texte::muster(QStringLiteral(
        "\\s+(?:Konkreter Preis|Preis\\s+abh|Standort\\s*w|Im Sortiment|zzgl\\.|Auf die|In den|Nur f[üu]r|"
        "Online verf|verf[üu]gbar|\\d+[.,]\\d{2}\\s*€|\\(\\s*\\d|"
        // Price words and amounts in other currencies end the head as well, or the name keeps
        // "… Preis", "… statt" or "… CHF 1'234.50".
        "(?:Preis|statt|UVP|ab)\\s*:?\\s*(?:\\d|€|CHF|Fr\\.|[$£])|"
        "(?:CHF|Fr\\.|EUR|USD|GBP|[$£])\\s*\\d|\\d[\\d'’.,]*\\s*(?:CHF|Fr\\.|EUR|USD|GBP|[$£]))"));
    const auto treffer = KOPF_ENDE.match(umfeld);
    qsizetype ende = treffer.hasMatch() ? treffer.capturedStart() : umfeld.size();
    if (const auto dran = BETRAG_DRAN.match(umfeld); dran.hasMatch()) ende = std::min(ende, dran.capturedStart());
    const QString kopf = texte::trimmen(umfeld.left(ende));
    const qsizetype n = texte::laenge(kopf);
    if (n > 3 && n <= 90 && (t.isEmpty() || kopf.contains(t, Qt::CaseInsensitive))) return kopf;
  }
  return t.isEmpty() ? texte::anfang(umfeld, 80) : t;
}

bool _ist_zubehoer(const QString& text, const QString& begriff) {
  const QStringList tokens = matcher::_tokens(matcher::normalisieren(text));
  const QString begriff_norm = matcher::normalisieren(begriff);
  for (const QString& wort : ZUBEHOER()) {
    // A searched word never marks its own hits.
    if (begriff_norm.contains(wort)) continue;
    for (const QString& token : tokens)
      if (token == wort || (wort.size() >= 5 && token.contains(wort))) return true;
  }
  return false;
}

}  // namespace markt_filter
