/*
 * Gathers technical figures about the installation into one JSON object and writes it as the
 * single member of a ZIP archive. diagnose_sammeln reads the sources from the database and sums
 * them by state and by shop domain, after status_schluessel has reduced each state text to a known
 * key. paket_erstellen calls it, encodes the result, checks the size and only then opens the
 * archive. It returns the same object, so the caller can show what was written.
 */
#include "support.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTimeZone>

#include <zip.h>

#include <map>
#include <memory>
#include <set>

#include "db.h"
#include "jsontext.h"
#include "programm.h"
#include "runner.h"
#include "sprache.h"
#include "texte.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace support {

namespace {

std::string utf8(const QString& text) { return texte::nach_utf8(text); }

// Counts by key, written with keys in ascending character order (std::map of UTF-8 bytes
// orders by code point).
ordered_json zaehlung(const std::map<std::string, qint64>& zahlen) {
  ordered_json objekt = ordered_json::object();
  for (const auto& [schluessel, anzahl] : zahlen) objekt[schluessel] = anzahl;
  return objekt;
}

struct ShopZahlen {
  qint64 quellen = 0;
  std::map<std::string, qint64> status;
};

}  // namespace

const QStringList& ERLAUBTE_EINSTELLUNGEN() {
  namespace e = einstellungstabelle;
  // Only settings named here are read for the package. A new setting stays out of it until it is
  // added to this list.
  static const QStringList liste{
      e::warte_ms.schluessel(),         e::timeout_s.schluessel(),        e::pause_ms.schluessel(),
      e::nachfassen_ms.schluessel(),    e::bilder_laden.schluessel(),     e::pruefung_aktiv.schluessel(),
      e::pruefschwelle.schluessel(),    e::verlauf_max.schluessel(),      e::zeitplan_aktiv.schluessel(),
      e::zeitplan_modus.schluessel(),   e::zeitplan_stunden.schluessel(), e::listen_zoom.schluessel(),
      e::thema.schluessel(),            e::sprache.schluessel(),          e::preisbeleg_modus.schluessel(),
      e::preisbeleg_schwelle.schluessel(), e::preisbeleg_max.schluessel()};
  return liste;
}

QString _kurz(const QString& wert, int laenge) { return texte::anfang(wert.simplified(), laenge); }

QString status_schluessel(const QString& letzter_status) {
  // White space is normalised before the comparison, so "  ok " counts as "ok". The exact names
  // are tried first, then the two families of texts with varying content, and the remainder falls
  // into one bucket without its text going any further.
  const QString status = _kurz(letzter_status, 100);
  if (status.isEmpty()) return u"neu"_s;
  static const std::set<QString> bekannt{u"neu"_s,
                                         u"ok"_s,
                                         u"prüfen"_s,
                                         runner::LEER,
                                         runner::NICHT_EINGERICHTET,
                                         runner::NICHT_GEFUNDEN,
                                         runner::KEIN_PREIS,
                                         runner::NICHT_BESTAETIGT,
                                         runner::NICHT_ERREICHBAR,
                                         runner::ZEITUEBERSCHREITUNG};
  if (bekannt.count(status)) return status;
  // A page that answered with an HTTP error was not reachable for the run either.
  if (runner::ladefehler_vorlage(status)) return runner::NICHT_ERREICHBAR;
  // A read error carries the script's own words after its fixed start.
  if (status.startsWith(runner::LESEFEHLER.trimmed())) return u"Lesefehler"_s;
  return QString::fromLatin1(ANDERER_STATUS);
}

ordered_json diagnose_sammeln(Datenbank& db) {
  ordered_json objekt = ordered_json::object();
  objekt["schema"] = SCHEMA;
  objekt["produkt"] = "Lumeranthe";
  const QDateTime utc = zeit::jetzt().toUTC();
  // Qt gives milliseconds, while the stamp carries six decimal places: 7 ms become 7000, padded to
  // ".007000+00:00".
  objekt["erstellt"] = utf8(utc.toString(u"yyyy-MM-ddTHH:mm:ss"_s) +
                            u".%1+00:00"_s.arg(utc.time().msec() * 1000, 6, 10, QChar(u'0')));
  objekt["version"] = programm::VERSION;

  ordered_json system = ordered_json::object();
  system["betriebssystem"] = utf8(QSysInfo::productType());
  system["systemversion"] = utf8(_kurz(QSysInfo::prettyProductName(), 120));
  system["architektur"] = utf8(QSysInfo::currentCpuArchitecture());
  system["qt_version"] = qVersion();
  objekt["system"] = system;

  const std::vector<Quelle> quellen = db.alle_artikel();
  // A set, because several sources can share one article number: numbers that are equal after
  // trimming and folding count once, and sources without a number add nothing.
  std::set<QString> nummern;
  std::map<std::string, qint64> status;
  std::map<std::string, ShopZahlen> shops;
  for (const Quelle& quelle : quellen) {
    const QString nummer = texte::falten(texte::trimmen(quelle.text(u"eigene_nummer"_s)));
    if (!nummer.isEmpty()) nummern.insert(nummer);
    const std::string schluessel = utf8(status_schluessel(quelle.text(u"letzter_status"_s)));
    ++status[schluessel];
    const QString domain = db::domain_von(quelle.text(u"url"_s));
    // A source without a domain is already in the overall state counts but belongs to no shop, so
    // the shop figures can add up to less than "haendlerquellen".
    if (domain.isEmpty()) continue;
    ShopZahlen& shop = shops[utf8(domain)];
    ++shop.quellen;
    ++shop.status[schluessel];
  }

  ordered_json bestand = ordered_json::object();
  bestand["oberartikel"] = static_cast<qint64>(nummern.size());
  bestand["haendlerquellen"] = static_cast<qint64>(quellen.size());
  bestand["felder"] = db.anzahl_felder();
  bestand["verlaufseintraege"] = db.anzahl_verlaufszeilen();
  const QFileInfo datei(db.pfad);
  bestand["datenbank_bytes"] = datei.exists() ? static_cast<qint64>(datei.size()) : qint64(0);
  objekt["bestand"] = bestand;
  objekt["status"] = zaehlung(status);

  ordered_json shopobjekt = ordered_json::object();
  for (const auto& [domain, zahlen] : shops) {
    const QString name = texte::aus_utf8(domain);
    ordered_json eintrag = ordered_json::object();
    eintrag["quellen"] = zahlen.quellen;
    eintrag["status"] = zaehlung(zahlen.status);
    eintrag["vorlagen"] = static_cast<qint64>(db.varianten(name).size());
    qint64 offen = 0;
    // A shop whose overview fails is reported with 0 open items, so one failing shop does not cost
    // the user the whole package.
    try {
      offen = db.domain_uebersicht(name).offen;
    } catch (const std::exception&) {
      offen = 0;
    }
    eintrag["offene_einrichtung"] = offen;
    shopobjekt[domain] = eintrag;
  }
  objekt["shops"] = shopobjekt;

  ordered_json einstellungen = ordered_json::object();
  for (const QString& schluessel : ERLAUBTE_EINSTELLUNGEN())
    einstellungen[utf8(schluessel)] = utf8(_kurz(db.einstellung(schluessel, QString()), 80));
  objekt["einstellungen"] = einstellungen;

  // These are fixed statements, not the result of a check on the object. Whoever adds a field
  // above must make sure that they still hold.
  objekt["datenschutz"] = {{"enthaelt_artikel", false},
                           {"enthaelt_preise", false},
                           {"enthaelt_urls", false},
                           {"enthaelt_anmeldungen", false},
                           {"enthaelt_emaildaten", false}};
  return objekt;
}

std::pair<QString, ordered_json> paket_erstellen(Datenbank& db, const QString& ziel, qint64 hoechstens) {
  QString pfad = ziel;
  if (!pfad.endsWith(QString::fromLatin1(ENDUNG), Qt::CaseInsensitive)) pfad += QString::fromLatin1(ENDUNG);

  ordered_json objekt = diagnose_sammeln(db);
  // The final line break counts towards the limit. An encoded text of exactly `hoechstens` bytes
  // still passes.
  const QByteArray inhalt = (jsontext::eingerueckt(objekt) + u'\n').toUtf8();
  if (inhalt.size() > hoechstens) 
    throw Fehler(texte::nach_utf8(sprache::t(u"Das Diagnosepaket wäre unerwartet groß und wurde nicht erstellt."_s)));

  // libzip writes the archive under a temporary name beside the target and renames it at
  // zip_close, so a failed write leaves no half archive under the chosen name.
  int code = 0;
  // ZIP_TRUNCATE starts with an empty archive even if the target exists. The deleter discards the
  // handle, so every throw below drops the pending changes without writing them.
  std::unique_ptr<zip_t, void (*)(zip_t*)> archiv(zip_open(QFile::encodeName(pfad).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code),
                                                  [](zip_t* a) { if (a) zip_discard(a); });
  // There is no handle to ask for the error here, so the text comes from the code zip_open left
  // behind.
  if (!archiv) {
    zip_error_t fehler;
    zip_error_init_with_code(&fehler, code);
    const std::string text = zip_error_strerror(&fehler);
    zip_error_fini(&fehler);
    throw Fehler(text);
  }
  const auto scheitern = [&] {
    // Copied into a string before the throw, because the text belongs to the archive, which is
    // discarded as the exception leaves.
    const std::string text = zip_strerror(archiv.get());
    throw Fehler(text);
  };
  // The last argument 0 leaves the buffer with the caller. libzip reads it as late as zip_close,
  // so `inhalt` must live and stay unchanged until then.
  zip_source_t* quelle = zip_source_buffer(archiv.get(), inhalt.constData(), zip_uint64_t(inhalt.size()), 0);
  if (!quelle) scheitern();
  const zip_int64_t index = zip_file_add(archiv.get(), MITGLIED, quelle, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  // Once added, the source belongs to the archive. Only when adding fails must it be freed here.
  if (index < 0) {
    zip_source_free(quelle);
    scheitern();
  }
  if (zip_set_file_compression(archiv.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 9) < 0) scheitern();
  // zip_close writes the file and frees the handle only on success. After a failure the handle is
  // still valid, which lets `scheitern` read its error and the deleter discard it; after success
  // it must be released to avoid a second free.
  if (zip_close(archiv.get()) < 0) scheitern();
  archiv.release();  // closed
  return {pfad, objekt};
}

}  // namespace support
