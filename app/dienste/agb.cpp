#include "agb.h"

#include <QFile>
#include <QRegularExpression>

#include <limits>

#include "db.h"
#include "fehler.h"
#include "programm.h"
#include "ressourcen.h"
#include "texte.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace agb {

namespace {

using signiert::Json;

constexpr std::initializer_list<const char*> PFLICHTFELDER = {
    "schema", "signierer", "produkt", "version", "erstellt", "stand", "aenderungshinweis", "text", "signatur"};

const QString FALLBACK_AGB = u"# Allgemeine Geschäftsbedingungen\n\n"
                             "Die AGB konnten nicht geladen werden. Bitte wenden Sie sich an den Anbieter.\n"_s;
const QString FALLBACK_DATENSCHUTZ = u"# Datenschutzerklärung\n\n"
                                     "Bitte sehen Sie die aktuelle Fassung auf der Website des Anbieters ein.\n"_s;

bool bekannter_schluessel(const std::string& name) {
  for (const char* feld : PFLICHTFELDER)
    if (name == feld) return true;
  for (const char* feld : INFO_FELDER)
    if (name == feld) return true;
  return false;
}

// The shipped files are ours, yet a damaged installation must not make us read gigabytes.
std::optional<QString> datei_lesen(const QString& name) {
  QFile datei(rechtstext_pfad(name));
  if (!datei.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray inhalt = datei.read(MAX_BYTES * 4 + 1);
  if (inhalt.size() > MAX_BYTES * 4) return std::nullopt;
  return QString::fromUtf8(inhalt);
}

QString feldname(const char* feld) { return QString::fromLatin1(feld); }

std::optional<QString> info_feld(const Json& dokument, const char* feld) {
  if (!dokument.contains(feld) || !dokument[feld].is_string()) return std::nullopt;
  return signiert::text(dokument[feld]);
}

AGBFassung aus_dokument(const Json& dokument) {
  AGBFassung fassung;
  fassung.version = static_cast<qint64>(*signiert::positive_ganzzahl(dokument["version"]));
  fassung.stand = signiert::text(dokument["stand"]);
  fassung.aenderungshinweis = signiert::text(dokument["aenderungshinweis"]);
  fassung.text = signiert::text(dokument["text"]);
  fassung.datenschutz = info_feld(dokument, "datenschutz");
  fassung.agb_en = info_feld(dokument, "agb_en");
  fassung.datenschutz_en = info_feld(dokument, "datenschutz_en");
  return fassung;
}

enum class Info { datenschutz, agb_en, datenschutz_en };

QString info_text(Datenbank* db, const AGBFassung* dokument, Info art) {
  std::optional<QString> aus_quelle;
  if (dokument) {
    aus_quelle = art == Info::datenschutz ? dokument->datenschutz
                 : art == Info::agb_en    ? dokument->agb_en
                                          : dokument->datenschutz_en;
  } else if (db) {
    if (const auto cache = _cache_lesen(*db)) aus_quelle = info_feld(*cache, INFO_FELDER[static_cast<int>(art)]);
  }
  if (aus_quelle && !texte::ist_leer(*aus_quelle)) return *aus_quelle;
  static const QString DATEIEN[] = {u"datenschutz.md"_s, u"agb_en.md"_s, u"datenschutz_en.md"_s};
  if (const auto datei = datei_lesen(DATEIEN[static_cast<int>(art)])) return *datei;
  return art == Info::datenschutz ? FALLBACK_DATENSCHUTZ : QString();
}

}  // namespace

QString rechtstext_pfad(const QString& name) { return ressourcen::pfad("app", "rechtstexte", name); }

QString _stand_aus_text(const QString& text) {
  static const QRegularExpression muster = texte::muster(u"\\*\\*Stand:\\s*([^*]+?)\\s*\\*\\*"_s);
  const QRegularExpressionMatch treffer = muster.match(text);
  return treffer.hasMatch() ? texte::trimmen(treffer.captured(1)) : QString();
}

AGBFassung _bundled() {
  AGBFassung fassung;
  const std::optional<QString> text = datei_lesen(u"agb.md"_s);
  fassung.ersatztext = !text;
  fassung.text = text ? *text : FALLBACK_AGB;
  fassung.stand = _stand_aus_text(fassung.text);
  return fassung;
}

AGBFassung aktuelle(Datenbank& db) {
  if (const auto cache = _cache_lesen(db)) return aus_dokument(*cache);
  return _bundled();
}

qint64 zugestimmte_version(Datenbank& db) {
  bool ok = false;
  const qint64 version = db.einstellung(ZUGESTIMMT_VERSION).toLongLong(&ok);
  return ok ? version : 0;
}

bool braucht_zustimmung(Datenbank& db) { return aktuelle(db).version > zugestimmte_version(db); }

void zustimmung_speichern(Datenbank& db, const AGBFassung& dokument) {
  db.einstellung_setzen(ZUGESTIMMT_VERSION, QString::number(dokument.version));
  db.einstellung_setzen(ZUGESTIMMT_STAND, dokument.stand);
  db.einstellung_setzen(ZUGESTIMMT_AM, zeit::jetzt_text());
}

QString datenschutz_text(Datenbank* db, const AGBFassung* dokument) { return info_text(db, dokument, Info::datenschutz); }
QString agb_text_en(Datenbank* db, const AGBFassung* dokument) { return info_text(db, dokument, Info::agb_en); }
QString datenschutz_text_en(Datenbank* db, const AGBFassung* dokument) {
  return info_text(db, dokument, Info::datenschutz_en);
}

Json dokument_pruefen(const Json& daten) {
  bool form = daten.is_object();
  if (form) {
    for (const char* feld : PFLICHTFELDER) form = form && daten.contains(feld);
    for (auto it = daten.begin(); form && it != daten.end(); ++it) form = bekannter_schluessel(it.key());
  }
  if (!form) throw Meldungsfehler(u"AGB-Datei hat ein unbekanntes Format."_s);
  if (!signiert::ist_ganzzahl(daten["schema"]) || daten["schema"].get<long long>() != 2 ||
      !daten["signierer"].is_string() || signiert::text(daten["signierer"]) != u"agbserver"_s)
    throw Meldungsfehler(u"AGB-Datei hat einen unbekannten Signierer."_s);
  if (!daten["produkt"].is_string() || signiert::text(daten["produkt"]) != QString::fromUtf8(programm::PROGRAMM))
    throw Meldungsfehler(u"AGB-Datei gehört nicht zu Lumeranthe."_s);
  const auto version = signiert::positive_ganzzahl(daten["version"]);
  if (!version || *version > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
    throw Meldungsfehler(u"AGB-Version ist ungültig."_s);
  for (const char* feld : {"stand", "aenderungshinweis", "text", "erstellt"})
    if (!daten[feld].is_string()) throw Meldungsfehler(u"AGB-Feld "_s + feldname(feld) + u" ist ungültig."_s);
  if (texte::ist_leer(signiert::text(daten["text"])) || !signiert::ist_text(daten["text"], MAX_BYTES))
    throw Meldungsfehler(u"AGB-Text ist leer oder zu groß."_s);
  if (!signiert::ist_text(daten["stand"], MAX_STAND) || !signiert::ist_text(daten["aenderungshinweis"], MAX_HINWEIS))
    throw Meldungsfehler(u"AGB-Kopfangaben sind zu lang."_s);
  for (const char* feld : INFO_FELDER) {
    if (!daten.contains(feld)) continue;
    if (!daten[feld].is_string()) throw Meldungsfehler(u"AGB-Feld "_s + feldname(feld) + u" ist ungültig."_s);
    if (!signiert::ist_text(daten[feld], MAX_BYTES))
      throw Meldungsfehler(u"AGB-Feld "_s + feldname(feld) + u" ist zu groß."_s);
  }
  if (!signiert::ist_text(daten["signatur"], MAX_SIGNATUR)) throw Meldungsfehler(u"AGB-Signatur fehlt."_s);
  if (signiert::pruefen(daten, signiert::Schluessel::mitteilungen) != signiert::Pruefung::gueltig)
    throw Meldungsfehler(u"AGB-Signatur ist ungültig."_s);
  return daten;
}

std::optional<signiert::Dokument> laden(std::shared_ptr<const std::atomic<bool>> abbruch) {
  signiert::Abruf abruf;
  abruf.pfad = u"/v1/agb"_s;
  abruf.zeit_ms = ZEIT_MS;
  abruf.hoechstgroesse = MAX_BYTES;
  abruf.pragma = true;
  abruf.abbruch = std::move(abbruch);
  const QString ungueltig = u"AGB-Datei ist ungültig."_s;
  return signiert::laden_geprueft(abruf,
                                 {u"AGB-Server antwortet mit Fehler "_s, u"AGB-Server ist nicht erreichbar."_s,
                                  u"AGB-Datei ist unerwartet groß."_s, ungueltig, ungueltig},
                                 dokument_pruefen, ungueltig);
}

bool cache_schreiben(Datenbank& db, const std::optional<signiert::Dokument>& dokument) {
  if (!dokument) return false;
  Json neu;
  try {
    neu = dokument_pruefen(dokument->inhalt);
  } catch (const Meldungsfehler&) {
    return false;
  }
  // The cache only moves forward: an older signed document served again must not bring back
  // terms that were replaced.
  if (const auto alt = _cache_lesen(db);
      alt && *signiert::positive_ganzzahl((*alt)["version"]) > *signiert::positive_ganzzahl(neu["version"]))
    return false;
  db.einstellung_setzen(CACHE_SCHLUESSEL, dokument->text);
  return true;
}

std::optional<Json> _cache_lesen(Datenbank& db) {
  return signiert::wieder_pruefen(db.einstellung(CACHE_SCHLUESSEL), dokument_pruefen);
}

}  // namespace agb
