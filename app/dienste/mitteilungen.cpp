/*
 * Checks the signed messages document, picks the messages that apply today to this program
 * version, and keeps track of which were read. laden() runs the chain from fetch through
 * dokument_pruefen() and eintraege() to aktive(), and MitteilungsAuftrag passes the outcome on by
 * signal. Read marks live twice: gelesen_merken() stores them in the settings, while
 * Mitteilungsstand drops the message from its list in memory. neu() brings the two together after
 * a fetch by leaving out the ids already marked.
 */
#include "mitteilungen.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include "db.h"
#include "fehler.h"
#include "jsontext.h"
#include "netz.h"
#include "programm.h"
#include "sprache.h"
#include "texte.h"
#include "updater.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace mitteilungen {

namespace {

using signiert::Json;

// Schema 1 has no "signierer" field; schema 2 requires it. dokument_pruefen() picks the list
// together with the key.
constexpr std::initializer_list<const char*> FELDER_1 = {"schema", "produkt", "erstellt", "signatur", "mitteilungen"};
constexpr std::initializer_list<const char*> FELDER_2 = {"schema",    "produkt",  "erstellt",
                                                         "signatur",  "signierer", "mitteilungen"};

// Must stay noreturn: callers go on after it as if the refused case were gone, such as the schema
// choice in dokument_pruefen(), whose last branch sets neither key nor fields.
[[noreturn]] void ablehnen(const char16_t* text) { throw Meldungsfehler(QString::fromUtf16(text)); }

bool ist_version(const QString& text) { return updater::VERSION_RE().match(text).hasMatch(); }

// The lower number is shown first; any value other than the two named ranks as "info".
int rang(const QString& wichtigkeit) {
  if (wichtigkeit == u"kritisch"_s) return 0;
  if (wichtigkeit == u"warnung"_s) return 1;
  return 2;
}

// -1, 0 or 1 as `a` is lower than, equal to or higher than `b`.
int version_vergleichen(const QString& a, const QString& b) {
  const auto x = _versionsteile(a);
  const auto y = _versionsteile(b);
  return x < y ? -1 : (y < x ? 1 : 0);
}

// Throws at the first bad field, and one bad message refuses the whole document. `kennungen` is
// shared by all calls for one document: the insert both records the id and detects a duplicate.
void mitteilung_pruefen(const Json& m, std::set<QString>& kennungen) {
  if (!signiert::schluessel_genau(m, FELDER)) ablehnen(u"Eine Mitteilung hat ein unbekanntes Format.");
  const QString id = signiert::text(m["id"]);
  if (!signiert::ist_text(m["id"], 80) || id.isEmpty() || !kennungen.insert(id).second)
    ablehnen(u"Mitteilungskennung ist ungültig.");
  if (!signiert::ist_text(m["titel"], 120) || texte::ist_leer(signiert::text(m["titel"])))
    ablehnen(u"Mitteilungstitel ist ungültig.");
  if (!signiert::ist_text(m["text"], 4000) || texte::ist_leer(signiert::text(m["text"])))
    ablehnen(u"Mitteilungstext ist ungültig.");
  const QString wichtigkeit = signiert::text(m["wichtigkeit"]);
  if (!m["wichtigkeit"].is_string() ||
      std::none_of(WICHTIGKEITEN.begin(), WICHTIGKEITEN.end(),
                   [&](const char* w) { return wichtigkeit == QLatin1String(w); }))
    ablehnen(u"Wichtigkeit einer Mitteilung ist ungültig.");
  // Index 0 is "von" and index 1 is "bis", following the order of the loop.
  std::optional<QDate> tage[2];
  int i = 0;
  for (const char* feld : {"von", "bis"}) {
    tage[i] = m[feld].is_string() ? datum_lesen(signiert::text(m[feld])) : std::nullopt;
    if (!tage[i]) ablehnen(u"Gültigkeitsdatum einer Mitteilung ist ungültig.");
    ++i;
  }
  // Equal dates are accepted: such a message is valid for a single day.
  if (*tage[0] > *tage[1]) ablehnen(u"Gültigkeitszeitraum einer Mitteilung ist ungültig.");
  for (const char* feld : {"min_version", "max_version"}) {
    if (!m[feld].is_string()) ablehnen(u"Versionsgrenze einer Mitteilung ist ungültig.");
    const QString grenze = signiert::text(m[feld]);
    // An empty limit means no limit on that side, and aktive() skips the comparison for it.
    if (!grenze.isEmpty() && !ist_version(grenze)) ablehnen(u"Ungültige Versionsnummer in einer Mitteilung.");
  }
  if (!signiert::ist_text(m["link"], 500)) ablehnen(u"Link einer Mitteilung ist ungültig.");
  const QString link = signiert::text(m["link"]);
  if (!link.isEmpty()) {
    const std::optional<QUrl> url = netz::web_adresse(link);
    // Comparing with the trimmed text refuses a link with blanks around it, even if the address
    // itself could be read.
    if (!url || url->scheme().toLower() != u"https"_s || link != texte::trimmen(link))
      ablehnen(u"Mitteilungslink muss eine HTTPS-Adresse sein.");
  }
}

}  // namespace

QString MITTEILUNGEN_URL() { return signiert::adresse(u"/v1/mitteilungen"_s); }

std::optional<QDate> datum_lesen(const QString& text) {
  // Anchored as a whole: "$" alone would let a trailing line break through.
  static const QRegularExpression muster(
      QRegularExpression::anchoredPattern(u"([0-9]{4})-([0-9]{2})-([0-9]{2})"_s));
  const QRegularExpressionMatch treffer = muster.match(text);
  if (!treffer.hasMatch()) return std::nullopt;
  // The pattern admits digits only, so toInt() cannot fail here; isValid() then sorts out dates
  // such as 2026-02-30.
  const QDate tag(treffer.captured(1).toInt(), treffer.captured(2).toInt(), treffer.captured(3).toInt());
  if (!tag.isValid()) return std::nullopt;
  return tag;
}

std::vector<quint64> _versionsteile(const QString& version) {
  if (!ist_version(version)) ablehnen(u"Ungültige Versionsnummer in einer Mitteilung.");
  std::vector<quint64> teile;
  for (const QString& gruppe : version.split(u'.')) {
    bool ok = false;
    const quint64 zahl = gruppe.toULongLong(&ok);
    // A group beyond 64 bits is no version any vendor writes.
    if (!ok) ablehnen(u"Ungültige Versionsnummer in einer Mitteilung.");
    teile.push_back(zahl);
  }
  // The equal length matters for the comparison: a shorter vector counts as lower, so without the
  // zeros {1, 4} would be below {1, 4, 0}.
  teile.resize(4, 0);
  return teile;
}

Json dokument_pruefen(const Json& daten) {
  if (!daten.is_object()) ablehnen(u"Mitteilungsdatei hat ein unbekanntes Format.");
  // Needs the object check above, since value() throws its own exception type on anything but an
  // object.
  const Json schema = daten.value("schema", Json());
  signiert::Schluessel schluessel;
  std::initializer_list<const char*> felder;
  // The schema decides which key must have signed the document and which fields it must have.
  // Schema 1 goes with the update key; schema 2 with the messages key and the signer
  // "mitteilungsserver". The integer test comes before get() so that a text or a fraction ends in
  // the refusal below.
  if (signiert::ist_ganzzahl(schema) && schema.get<long long>() == 1) {
    schluessel = signiert::Schluessel::update;
    felder = FELDER_1;
  } else if (signiert::ist_ganzzahl(schema) && schema.get<long long>() == 2 &&
             daten.value("signierer", Json()).is_string() &&
             signiert::text(daten["signierer"]) == u"mitteilungsserver"_s) {
    schluessel = signiert::Schluessel::mitteilungen;
    felder = FELDER_2;
  } else {
    ablehnen(u"Mitteilungsdatei hat einen unbekannten Signierer.");
  }
  if (!signiert::schluessel_genau(daten, felder)) ablehnen(u"Mitteilungsdatei hat ein unbekanntes Format.");
  if (!daten["produkt"].is_string() || signiert::text(daten["produkt"]) != QString::fromUtf8(programm::PROGRAMM))
    ablehnen(u"Mitteilungsdatei gehört nicht zu Lumeranthe.");
  if (!signiert::ist_text(daten["erstellt"], 40)) ablehnen(u"Erstellungsdatum der Mitteilungen ist ungültig.");
  const Json& liste = daten["mitteilungen"];
  // The count is limited before the loop, so an oversized list is refused without looking at its
  // entries.
  if (!liste.is_array() || liste.size() > static_cast<std::size_t>(HOECHSTENS))
    ablehnen(u"Zu viele oder ungültige Mitteilungen.");
  std::set<QString> kennungen;
  for (const Json& m : liste) mitteilung_pruefen(m, kennungen);
  if (!signiert::ist_text(daten["signatur"], 200)) ablehnen(u"Mitteilungssignatur fehlt.");
  if (signiert::pruefen(daten, schluessel) != signiert::Pruefung::gueltig)
    ablehnen(u"Mitteilungssignatur ist ungültig.");
  return daten;
}

std::vector<Mitteilung> eintraege(const Json& dokument) {
  std::vector<Mitteilung> liste;
  for (const Json& m : dokument.value("mitteilungen", Json::array())) {
    const auto feld = [&](const char* name) { return signiert::text(m.value(name, Json())); };
    // Filled by position: the order must match the fields of Mitteilung. As all of them are
    // QString, a swap would compile unnoticed.
    liste.push_back({feld("id"), feld("titel"), feld("text"), feld("wichtigkeit"), feld("von"), feld("bis"),
                     feld("min_version"), feld("max_version"), feld("link")});
  }
  return liste;
}

// The sorted result is what the bar works through from the front. A malformed `version` throws as
// soon as a message with a version limit is compared, which ends the whole call.
std::vector<Mitteilung> aktive(const std::vector<Mitteilung>& eintraege, const QDate& heute, const QString& version) {
  std::vector<Mitteilung> liste;
  for (const Mitteilung& m : eintraege) {
    const auto von = datum_lesen(m.von);
    const auto bis = datum_lesen(m.bis);
    if (!von || !bis || heute < *von || *bis < heute) continue;
    // With min_version 1.4, program 1.3.9 is left out and 1.4.0 stays, because 1.4 and 1.4.0
    // compare as equal.
    if (!m.min_version.isEmpty() && version_vergleichen(version, m.min_version) < 0) continue;
    if (!m.max_version.isEmpty() && version_vergleichen(version, m.max_version) > 0) continue;
    liste.push_back(m);
  }
  std::stable_sort(liste.begin(), liste.end(), [](const Mitteilung& a, const Mitteilung& b) {
    if (rang(a.wichtigkeit) != rang(b.wichtigkeit)) return rang(a.wichtigkeit) < rang(b.wichtigkeit);
    // Accepted dates are all YYYY-MM-DD, so the calendar order is the order of these values.
    const QDate bis_a = datum_lesen(a.bis).value_or(QDate());
    const QDate bis_b = datum_lesen(b.bis).value_or(QDate());
    if (bis_a != bis_b) return bis_a < bis_b;
    // Ids are unique within a checked document, so this last step leaves no ties and the order is
    // the same on every fetch.
    return a.id < b.id;
  });
  return liste;
}

std::vector<Mitteilung> laden(std::shared_ptr<const std::atomic<bool>> abbruch) {
  signiert::Abruf abruf;
  abruf.pfad = u"/v1/mitteilungen"_s;
  abruf.zeit_ms = ZEIT_MS;
  abruf.hoechstgroesse = MAX_BYTES;
  abruf.pragma = true;
  abruf.abbruch = std::move(abbruch);
  // The bell shows these to the user as they are: in the interface language.
  using sprache::t;
  // Used for several kinds of failure, so the detailed text thrown by dokument_pruefen() does not
  // reach the user.
  const QString ungueltig = t(u"Mitteilungsdatei ist ungültig."_s);
  const auto dokument = signiert::laden_geprueft(abruf,
                                                 {t(u"Mitteilungsserver antwortet mit Fehler "_s),
                                                  t(u"Mitteilungsserver ist nicht erreichbar."_s),
                                                  t(u"Mitteilungsdatei ist unerwartet groß."_s), ungueltig, ungueltig},
                                                 dokument_pruefen, ungueltig);
  if (!dokument) return {};
  // Date and version are applied once per fetch: a message that expires at midnight stays in the
  // caller's list until the next one.
  return aktive(eintraege(dokument->inhalt), zeit::heute(), QString::fromUtf8(programm::VERSION));
}

QStringList gelesen_lesen(Datenbank& db) {
  const auto wert = jsontext::lesen(db.einstellung(GELESEN));
  QStringList ids;
  if (!wert || !wert->is_array()) return ids;
  // Entries that are not text are skipped one by one; the remaining marks still count.
  for (const Json& eintrag : *wert)
    if (eintrag.is_string()) ids << signiert::text(eintrag);
  return ids;
}

// Reads, changes and rewrites the whole list. A broken setting reads as empty and is thereby
// replaced by a list holding just this id.
void gelesen_merken(Datenbank& db, const QString& id) {
  QStringList ids = gelesen_lesen(db);
  ids.removeAll(id);
  ids << id;
  // The oldest marks stand in front, so they go first: with 501 ids, mid(1) drops one and keeps
  // 500.
  if (ids.size() > HOECHSTENS_GELESEN) ids = ids.mid(ids.size() - HOECHSTENS_GELESEN);
  Json liste = Json::array();
  for (const QString& eintrag : ids) liste.push_back(texte::nach_utf8(eintrag));
  db.einstellung_setzen(GELESEN, jsontext::kompakt(liste));
}

QString leistentext(const Mitteilung& m) {
  const QString zeichen = m.wichtigkeit == u"kritisch"_s  ? u"●"_s
                          : m.wichtigkeit == u"warnung"_s ? u"⚠"_s
                                                          : u"ℹ"_s;
  return zeichen + u"  "_s + m.titel + u'\n' + m.text;
}

Leistenfarben farben(const QString& wichtigkeit) {
  if (wichtigkeit == u"kritisch"_s) return {u"#fde2e2"_s, u"#c53030"_s};
  if (wichtigkeit == u"warnung"_s) return {u"#fff2cc"_s, u"#b7791f"_s};
  return {u"#dbeafe"_s, u"#2563eb"_s};
}

// Each block holds title, text, period and, if there is one, the link. The line of dashes stands
// between blocks only, so a single message shows none.
QString listentext(const std::vector<Mitteilung>& eintraege) {
  QStringList bloecke;
  for (const Mitteilung& m : eintraege) {
    QString block = m.titel + u'\n' + m.text + u'\n' + m.von + u" – "_s + m.bis;
    if (!m.link.isEmpty()) block += u'\n' + m.link;
    bloecke << block;
  }
  return bloecke.join(u"\n\n"_s + QString(12, QChar(0x2014)) + u"\n\n"_s);
}

}  // namespace mitteilungen

void Mitteilungsstand::neu(const std::vector<mitteilungen::Mitteilung>& aktive, const QStringList& gelesen) {
  _offen.clear();
  for (const auto& m : aktive)
    if (!gelesen.contains(m.id)) _offen.push_back(m);
  // Forgetting the boxes shown makes a critical message that is still unread due again after each
  // fetch.
  _kritische_gezeigt.clear();
}

// Returns a copy, which stays usable after gelesen() has removed the message from the list.
std::optional<mitteilungen::Mitteilung> Mitteilungsstand::aktuelle() const {
  if (_offen.empty()) return std::nullopt;
  return _offen.front();
}

bool Mitteilungsstand::kritische_box_faellig(const mitteilungen::Mitteilung& m) {
  if (m.wichtigkeit != u"kritisch"_s) return false;
  // Asking already records the box as shown: a second call for the same id gives false until neu()
  // runs. Call it only when the box will really be opened.
  return _kritische_gezeigt.insert(m.id).second;
}

// Changes the list in memory only; without gelesen_merken() the message returns with the next
// neu(). Removing the front one moves the next into the bar, and an unknown id changes nothing.
void Mitteilungsstand::gelesen(const QString& id) {
  std::erase_if(_offen, [&](const mitteilungen::Mitteilung& m) { return m.id == id; });
}

MitteilungsAuftrag::MitteilungsAuftrag() : signale(new MitteilungsSignale) { beim_beenden_abbrechen(signale); }

// deleteLater() leaves the deletion to the event loop of the thread the object belongs to,
// whichever thread destroys the job.
MitteilungsAuftrag::~MitteilungsAuftrag() { signale->deleteLater(); }

// laden() is evaluated before the signal goes out, so an exception from it means no success is
// reported; scheitern() carries the failure's text instead.
void MitteilungsAuftrag::arbeiten() { emit signale->fertig(true, mitteilungen::laden(_abbruch), QString()); }

void MitteilungsAuftrag::scheitern(const QString& fehler) { emit signale->fertig(false, {}, fehler); }
