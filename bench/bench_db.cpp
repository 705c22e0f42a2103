// Store benchmark: a store of 20,000 sources (about 7,000 own numbers, fields and 50 history
// rows each) in a private folder; times the opening, the source list, the group overview
// against one plain read of the same rows, and 1,000 stored results.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "db.h"
#include "rueckgaengig.h"
#include "sicherungen.h"
#include "zahltext.h"
#include "zeit.h"

namespace {

// In total this makes 1,000,000 history rows and 88,000 fields: four per source and two more for
// every fifth.
constexpr int QUELLEN = 20000;
constexpr int NUMMERN = 7000;
constexpr int VERLAUF_JE_QUELLE = 50;
constexpr int ERGEBNISSE = 1000;
constexpr int WIEDERHOLUNGEN = 9;

void zeile(const char* was, double ms) { std::printf("%-44s %10s ms\n", was, qPrintable(zahltext::fest(ms, 1))); }

// Times the call alone, in milliseconds; unlike a window benchmark it processes no events.
double messen(const std::function<void()>& aufgabe) {
  QElapsedTimer uhr;
  uhr.start();
  aufgabe();
  return static_cast<double>(uhr.nsecsElapsed()) / 1e6;
}

// The best of several runs of each task, the tasks taking turns, so that the machine's other
// work disturbs all of them alike.
std::vector<double> abwechselnd(const std::vector<std::function<void()>>& aufgaben) {
  // Starts above any real time, so the first run always replaces it. The results keep the order of
  // the tasks, and main reads them by index.
  std::vector<double> best(aufgaben.size(), 1e300);
  for (int i = 0; i < WIEDERHOLUNGEN; ++i)
    for (std::size_t a = 0; a < aufgaben.size(); ++a) best[a] = std::min(best[a], messen(aufgaben[a]));
  return best;
}

// Every 40th source, 500 in all, belongs to the first domain of NETTO_DOMAINS, which must not be
// empty. The others get haendler01.de to haendler39.de.
QString shop(int i) {
  if (i % 40 == 0) return db::NETTO_DOMAINS().first();
  return QStringLiteral("haendler%1.de").arg(i % 40, 2, 10, QLatin1Char('0'));
}

// Writes the sources with their fields and history straight through the connection, in one
// transaction.
void aufbauen(Verbindung& con) {
  const QDateTime beginn(QDate(2025, 1, 1), QTime(8, 0));
  for (int i = 0; i < QUELLEN; ++i) {
    const auto nummer_von = [](int quelle) { return static_cast<int>(static_cast<qint64>(quelle) * NUMMERN / QUELLEN); };
    const int nummer = nummer_von(i);
    // The test for i == 0 is needed: nummer_von(-1) is -7000 / 20000, which truncates to 0, so
    // source 0 would look like a follower and number 0 would have no own price.
    const bool erste_der_nummer = i == 0 || nummer_von(i - 1) != nummer;  // only it carries the own price
    const bool ohne_preis = i % 17 == 0;
    // A missing price takes precedence: source 391 is divisible by both 17 and 23 and becomes
    // "neu". Sources marked "prüfen" keep their price.
    const QString status = ohne_preis ? QStringLiteral("neu") : (i % 23 == 0 ? QStringLiteral("prüfen") : QStringLiteral("ok"));
    const double preis = 5.0 + (i % 400) * 0.05;
    const Wert letzter = ohne_preis ? Wert() : Wert(preis);
    // Only the first source of a number stores an own price, 10 percent above its own reading; the
    // others store NULL. For number 1 that is source 3: 5.15 * 1.1 = 5.665. The last check is
    // dated one day after the newest history row.
    con.ausfuehren(
        QStringLiteral("INSERT INTO artikel (eigene_nummer, bezeichnung, bereich, url, letzter_preis, letzte_waehrung, "
                       "letzter_rohtext, letzte_pruefung, letzter_status, eigener_preis, vk_preisbasis, faktor, "
                       "quell_preisbasis, letzte_aktion, inhalt, wichtig) "
                       "VALUES (?, ?, ?, ?, ?, 'EUR', ?, ?, ?, ?, ?, ?, 'auto', ?, ?, ?)"),
        {QStringLiteral("ART-%1").arg(nummer, 5, 10, QLatin1Char('0')), QStringLiteral("Artikel %1").arg(nummer),
         nummer % 3 == 0 ? QStringLiteral("Lebensmittel") : QStringLiteral("Drogerie"),
         QStringLiteral("https://www.%1/produkt/%2").arg(shop(i)).arg(i), letzter,
         ohne_preis ? Wert() : Wert(price_parse::format_de(preis) + QStringLiteral(" €")),
         zeit::stempel(beginn.addDays(VERLAUF_JE_QUELLE)), status,
         erste_der_nummer ? Wert(preis * 1.1) : Wert(), nummer % 5 == 0 ? QStringLiteral("netto") : QStringLiteral("brutto"),
         i % 11 == 0 ? 0.5 : 1.0, i % 9 == 0 ? 1 : 0, QStringLiteral("%1 g").arg(100 + nummer % 10 * 50),
         nummer % 13 == 0 ? 1 : 0});
    // Read before the field and history inserts, which add rows of their own and refer to this id.
    const qint64 id = con.letzte_id();

    // An empty text stands for a missing value; the insert below turns it into NULL with status
    // "neu".
    std::vector<std::pair<QString, QString>> felder{
        {QStringLiteral("Preis"), ohne_preis ? QString() : price_parse::format_de(preis) + QStringLiteral(" €")},
        {QStringLiteral("Artikelnummer des Händlers"), QStringLiteral("H-%1").arg(i)},
        {QStringLiteral("Verfügbarkeit"), i % 7 == 0 ? QStringLiteral("ausverkauft") : QStringLiteral("lieferbar")}};
    // The two texts belong together by position: the first price applies from 1 piece, the second,
    // 10 percent lower, from 10.
    if (i % 5 == 0) {
      felder.emplace_back(QStringLiteral("Staffelpreis"), price_parse::format_de(preis) + QStringLiteral(" € | ") +
                                                              price_parse::format_de(preis * 0.9) + QStringLiteral(" €"));
      felder.emplace_back(QStringLiteral("Staffelmenge"), QStringLiteral("1 | 10+"));
    }
    // Appended last, so the image gets the highest sort position: 3 normally, 5 when the tier
    // fields are present.
    felder.emplace_back(QStringLiteral("Produktbild"), QStringLiteral("https://www.%1/bild/%2.jpg").arg(shop(i)).arg(i));
    int position = 0;
    for (const auto& [name, wert] : felder) {
      const bool leer = wert.isEmpty();
      con.ausfuehren(QStringLiteral("INSERT INTO feld (artikel_id, name, selektor, ist_preis, sortierung, letzter_wert, "
                                    "letzte_zahl, letzter_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {id, name, name == QStringLiteral("Produktbild") ? QStringLiteral("@image") : QStringLiteral(".wert"),
                      name == QStringLiteral("Preis") ? 1 : 0, position++, leer ? Wert() : Wert(wert),
                      name == QStringLiteral("Preis") && !leer ? Wert(preis) : Wert(),
                      leer ? QStringLiteral("neu") : QStringLiteral("ok")});
    }

    // One row a day, with the price cycling through five steps: a base of 5.00 gives 5.00, 5.10,
    // 5.20, 5.30, 5.40 and then 5.00 again. Sources without a price get their 50 rows too, with
    // NULL and an empty JSON object.
    for (int v = 0; v < VERLAUF_JE_QUELLE; ++v) {
      const double alt = preis + (v % 5) * 0.1;
      con.ausfuehren(QStringLiteral("INSERT INTO verlauf (artikel_id, zeitpunkt, preis, waehrung, rohtext, status, "
                                    "werte_json, aktion) VALUES (?, ?, ?, 'EUR', ?, 'ok', ?, 0)"),
                     {id, zeit::stempel(beginn.addDays(v)), ohne_preis ? Wert() : Wert(alt),
                      ohne_preis ? Wert() : Wert(price_parse::format_de(alt)),
                      ohne_preis ? QStringLiteral("{}")
                                 : QStringLiteral("{\"Preis\":\"%1 €\",\"Verfügbarkeit\":\"lieferbar\"}")
                                       .arg(price_parse::format_de(alt))});
    }
  }
  con.commit();
}

}  // namespace

// ---- undo and backup ------------------------------------------------------------------
namespace {

// The printed label spells out 1000, so it has to change together with this value.
constexpr int GELOESCHTE_QUELLEN = 1000;

// A manual backup of the whole store, then a snapshot of 1,000 sources, their deletion and
// its undo.
void rueckgaengig_und_sicherung_messen(Datenbank& db, const QString& ordner) {
  QString kopie;
  zeile("Sicherung (erstellen, manuell)", messen([&] {
          kopie = sicherungen::erstellen(db, std::nullopt, false, ordner);
        }));
  // Divides by 1024 * 1024. The path was filled in by the timed task above.
  std::printf("  %s MB\n", qPrintable(zahltext::fest(static_cast<double>(QFileInfo(kopie).size()) / 1048576.0, 1)));

  std::vector<qint64> ids;
  for (const Quelle& quelle : db.alle_artikel()) {
    if (ids.size() == static_cast<std::size_t>(GELOESCHTE_QUELLEN)) break;
    ids.push_back(*quelle.ganz(QStringLiteral("id")));
  }
  Schrittverlauf schritte(db);
  std::shared_ptr<Schritt> schritt;
  // The snapshot has to be taken while the sources still exist. The order is fixed: snapshot,
  // deletion, commit, completion of the step, then its undo. The deletion itself is not timed.
  zeile("Schnappschuss von 1000 Quellen (merken)",
        messen([&] { schritt = schritte.merken(QStringLiteral("Löschen"), ids); }));
  for (qint64 id : ids) db.con.ausfuehren(QStringLiteral("DELETE FROM artikel WHERE id = ?"), {id});
  db.con.commit();
  schritte.abschliessen(schritt);
  zeile("Ruecknahme der Loeschung (zuruecknehmen)", messen([&] { schritte.zuruecknehmen(); }));
  // Shows whether the undo brought everything back: the count should again be 20000.
  std::printf("  %lld Quellen danach\n", static_cast<long long>(db.anzahl_artikel()));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Declared before the store, so it is destroyed after it, and the folder is removed only once
  // the store is closed.
  QTemporaryDir ordner;
  if (!ordner.isValid()) {
    std::fprintf(stderr, "Kein temporärer Ordner.\n");
    return 1;
  }
  for (const auto& [variable, name] : {std::pair{"APPDATA", "appdata"}, std::pair{"LOCALAPPDATA", "localappdata"}}) {
    const QString pfad = ordner.filePath(QString::fromLatin1(name));
    QDir().mkpath(pfad);
    qputenv(variable, QFile::encodeName(pfad));
  }

  std::printf("Aufbau: %d Quellen, %d eigene Nummern, %d Verlaufszeilen je Quelle ...\n", QUELLEN, NUMMERN,
              VERLAUF_JE_QUELLE);
  // The block closes the first store, so the opening timed below meets a filled store with a new
  // connection. Constructing the empty store is not part of the build time.
  double aufbau_ms = 0.0;
  {
    Datenbank db;
    aufbau_ms = messen([&] { aufbauen(db.con); });
  }
  zeile("Aufbau (eine Transaktion)", aufbau_ms);

  // The optional lets the constructor run inside the timed task while the store stays open for the
  // rest of main.
  std::optional<Datenbank> db;
  zeile("Oeffnen (Konstruktor)", messen([&] { db.emplace(); }));

  std::size_t zeilen = 0, gruppen = 0;
  const QStringList feldnamen{QStringLiteral("Artikelnummer des Händlers"), QStringLiteral("Verfügbarkeit"),
                              QStringLiteral("Staffelpreis"), QStringLiteral("Staffelmenge")};
  // The order matters: the results are read by index below, and task 0, the plain read, is the
  // divisor of the printed ratio. A ratio of 2.00 means the group overview takes twice as long.
  const std::vector<double> zeiten = abwechselnd({
      [&] { zeilen = db->con.abfragen(QStringLiteral("SELECT * FROM artikel")).size(); },
      [&] { db->alle_artikel(); },
      [&] { db->_felder_kurz(feldnamen); },
      [&] { gruppen = db->gruppen_uebersicht().size(); },
  });
  std::printf("(je das Beste von %d Läufen)\n", WIEDERHOLUNGEN);
  zeile("SELECT * FROM artikel", zeiten[0]);
  zeile("alle_artikel", zeiten[1]);
  zeile("_felder_kurz (vier Felder)", zeiten[2]);
  zeile("gruppen_uebersicht", zeiten[3]);
  std::printf("  %zu Zeilen, %zu Gruppen; gruppen_uebersicht / einfaches Lesen = %s\n", zeilen, gruppen,
              qPrintable(zahltext::fest(zeiten[3] / zeiten[0], 2)));

  const double ergebnisse = messen([&] {
    for (int i = 0; i < ERGEBNISSE; ++i) {
      // Relies on the ids of the new store running from 1 to 20000. The step of 19 scatters the
      // writes over the table: 1, 20, 39 up to 18982, so with 1,000 results no source is hit
      // twice. The remainder would only wrap from i = 1053 on.
      const qint64 id = 1 + (static_cast<qint64>(i) * 19) % QUELLEN;
      const double preis = 7.0 + (i % 50) * 0.1;
      db->ergebnis_speichern(id, preis, QStringLiteral("EUR"), price_parse::format_de(preis), QStringLiteral("ok"),
                             {{QStringLiteral("Preis"), price_parse::format_de(preis) + QStringLiteral(" €")}});
    }
  });
  zeile("1000 x ergebnis_speichern", ergebnisse);
  std::printf("  je Ergebnis %s ms\n", qPrintable(zahltext::fest(ergebnisse / ERGEBNISSE, 2)));
  // Comes last because it deletes and restores sources; the measurements above would otherwise run
  // on a changed store.
  rueckgaengig_und_sicherung_messen(*db, ordner.filePath(QStringLiteral("sicherungen")));
  return 0;
}
