// Article list benchmark: a store of 20,000 sources (about 7,000 own numbers, five to seven
// fields each) in a private folder, a main window on it (offscreen, shown), and the times of the
// grouped view, the flat view, the switches between them and the keystrokes of a search word,
// each against the group overview alone.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>

#include "db.h"
#include "zahltext.h"
#include "zeit.h"
#include "mainwindow.h"
#include "mainwindow_tabelle.h"
#include "sprache.h"
#include "start.h"

namespace {

constexpr int QUELLEN = 20000;
constexpr int NUMMERN = 7000;
constexpr int WIEDERHOLUNGEN = 5;

void zeile(const char* was, double ms, double bezug, std::optional<double> ohne = std::nullopt) {
  std::printf("%-46s %9s ms  %6s x", was, qPrintable(zahltext::fest(ms, 1)), qPrintable(zahltext::fest(ms / bezug, 2)));
  if (ohne) std::printf("   ohne Prüfliste %7s ms  %6s x", qPrintable(zahltext::fest(*ohne, 1)),
                        qPrintable(zahltext::fest(*ohne / bezug, 2)));
  std::printf("\n");
}

double messen(const std::function<void()>& aufgabe) {
  QElapsedTimer uhr;
  uhr.start();
  aufgabe();
  // What the user waits for includes the paint that follows.
  QCoreApplication::processEvents();
  return static_cast<double>(uhr.nsecsElapsed()) / 1e6;
}

QString shop(int i) {
  if (i % 40 == 0) return db::NETTO_DOMAINS().first();
  return QStringLiteral("haendler%1.de").arg(i % 40, 2, 10, QLatin1Char('0'));
}

// Sources and fields straight through the connection, in one transaction.
void aufbauen(Verbindung& con) {
  const QString gestern = zeit::stempel(QDateTime(QDate(2025, 3, 1), QTime(8, 0)));
  for (int i = 0; i < QUELLEN; ++i) {
    const auto nummer_von = [](int quelle) { return static_cast<int>(static_cast<qint64>(quelle) * NUMMERN / QUELLEN); };
    const int nummer = nummer_von(i);
    const bool erste_der_nummer = i == 0 || nummer_von(i - 1) != nummer;
    const bool ohne_preis = i % 17 == 0;
    const QString status =
        ohne_preis ? QStringLiteral("neu") : (i % 23 == 0 ? QStringLiteral("prüfen") : QStringLiteral("ok"));
    const double preis = 5.0 + (i % 400) * 0.05;
    con.ausfuehren(
        QStringLiteral("INSERT INTO artikel (eigene_nummer, bezeichnung, bereich, url, letzter_preis, letzte_waehrung, "
                       "letzte_pruefung, letzter_status, vorheriger_preis, geaendert, eigener_preis, vk_preisbasis, "
                       "faktor, quell_preisbasis, letzte_aktion, inhalt) "
                       "VALUES (?, ?, ?, ?, ?, 'EUR', ?, ?, ?, ?, ?, ?, ?, 'auto', ?, ?)"),
        {QStringLiteral("ART-%1").arg(nummer, 5, 10, QLatin1Char('0')), QStringLiteral("Artikel %1").arg(nummer),
         nummer % 3 == 0 ? QStringLiteral("Lebensmittel") : QStringLiteral("Drogerie"),
         QStringLiteral("https://www.%1/produkt/%2").arg(shop(i)).arg(i), ohne_preis ? Wert() : Wert(preis), gestern,
         status, i % 13 == 0 ? Wert(preis + 0.3) : Wert(), i % 13 == 0 ? 1 : 0,
         erste_der_nummer ? Wert(preis * 1.1) : Wert(), nummer % 5 == 0 ? QStringLiteral("netto") : QStringLiteral("brutto"),
         i % 11 == 0 ? 0.5 : 1.0, i % 9 == 0 ? 1 : 0, QStringLiteral("%1 g").arg(100 + nummer % 10 * 50)});
    const qint64 id = con.letzte_id();

    std::vector<std::pair<QString, QString>> felder{
        {QStringLiteral("Preis"), ohne_preis ? QString() : price_parse::format_de(preis) + QStringLiteral(" €")},
        {QStringLiteral("Bezeichnung beim Händler"), QStringLiteral("Händlerartikel %1").arg(i)},
        {QStringLiteral("Artikelnummer des Händlers"), QStringLiteral("H-%1").arg(i)},
        {QStringLiteral("Verfügbarkeit"), i % 7 == 0 ? QStringLiteral("ausverkauft") : QStringLiteral("lieferbar")}};
    if (i % 5 == 0) {
      felder.emplace_back(QStringLiteral("Staffelpreis"), price_parse::format_de(preis) + QStringLiteral(" € | ") +
                                                              price_parse::format_de(preis * 0.9) + QStringLiteral(" €"));
      felder.emplace_back(QStringLiteral("Staffelmenge"), QStringLiteral("1 | 10+"));
    }
    felder.emplace_back(QStringLiteral("Produktbild"), QString());
    int position = 0;
    for (const auto& [name, wert] : felder) {
      con.ausfuehren(QStringLiteral("INSERT INTO feld (artikel_id, name, selektor, ist_preis, sortierung, letzter_wert, "
                                    "letzter_status) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {id, name, name == QStringLiteral("Produktbild") ? QStringLiteral("@image") : QStringLiteral(".wert"),
                      name == QStringLiteral("Preis") ? 1 : 0, position++, wert.isEmpty() ? Wert() : Wert(wert),
                      wert.isEmpty() ? QStringLiteral("neu") : QStringLiteral("ok")});
    }
  }
  con.commit();
}

}  // namespace

int main(int argc, char** argv) {
  // The main window warms up browser profiles: the web engine's headless environment first.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  start::umgebung_vorbereiten();
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);

  // LU_BENCH_ORDNER names a folder that keeps the store between runs (built on the first);
  // without it the store lives in a private temporary folder.
  QTemporaryDir temporaer;
  const QString bleibend = qEnvironmentVariable("LU_BENCH_ORDNER");
  if (bleibend.isEmpty() && !temporaer.isValid()) {
    std::fprintf(stderr, "Kein temporärer Ordner.\n");
    return 1;
  }
  const QDir ordner(bleibend.isEmpty() ? temporaer.path() : bleibend);
  for (const auto& [variable, name] : {std::pair{"APPDATA", "appdata"}, std::pair{"LOCALAPPDATA", "localappdata"}}) {
    const QString pfad = ordner.filePath(QString::fromLatin1(name));
    QDir().mkpath(pfad);
    qputenv(variable, QFile::encodeName(pfad));
  }
  sprache::waehlen(QStringLiteral("de"));

  {
    Datenbank db;
    if (db.anzahl_artikel() == 0) {
      std::printf("Aufbau: %d Quellen, %d eigene Nummern ...\n", QUELLEN, NUMMERN);
      db.einstellung_setzen(QStringLiteral("tour_gemacht"), QStringLiteral("1"));
      aufbauen(db.con);
    } else {
      std::printf("Vorhandener Bestand: %lld Quellen\n", static_cast<long long>(db.anzahl_artikel()));
    }
  }

  QElapsedTimer bau;
  bau.start();
  Hauptfenster fenster(true);
  fenster.resize(1600, 1000);
  fenster.show();
  QCoreApplication::processEvents();
  const double konstruktor = static_cast<double>(bau.nsecsElapsed()) / 1e6;
  Datenbank& db = *fenster.db;

  // Each task takes turns with the group overview alone, so that the machine's other work
  // disturbs both alike; the best of each is compared.
  struct Ergebnis {
    double ms = 1e300;
    double uebersicht = 1e300;
  };
  const auto im_wechsel = [&](const std::function<void()>& vorher, const std::function<void()>& aufgabe,
                              int mal = WIEDERHOLUNGEN) {
    Ergebnis e;
    for (int i = 0; i < mal; ++i) {
      e.uebersicht = std::min(e.uebersicht, messen([&] { db.gruppen_uebersicht(); }));
      vorher();
      e.ms = std::min(e.ms, messen(aufgabe));
    }
    return e;
  };
  // The plausibility panel of the details pane is refreshed by every load; its share is
  // measured on its own and also shown taken out.
  double pruefliste = 0.0;
  const auto zeigen = [&pruefliste](const char* was, const Ergebnis& e) {
    zeile(was, e.ms, e.uebersicht, e.ms - pruefliste);
  };
  const auto nichts = [] {};
  const int einzeln_index = fenster.ansichtswahl->findData(QStringLiteral("einzeln"));
  const auto ansicht = [&](int index) { return [&fenster, index] { fenster.ansichtswahl->setCurrentIndex(index); }; };

  // LU_BENCH_NUR=tippen measures only the typing (for a profiler).
  const bool nur_tippen = qEnvironmentVariable("LU_BENCH_NUR") == u"tippen";
  std::printf("(je das Beste von %d Läufen im Wechsel mit gruppen_uebersicht; x = Vielfaches davon)\n",
              WIEDERHOLUNGEN);
  Ergebnis pruefungen, gruppiert;
  if (!nur_tippen) {
    const Ergebnis uebersicht = im_wechsel(nichts, [&] { db.gruppen_uebersicht(); });
    zeile("gruppen_uebersicht allein", uebersicht.ms, uebersicht.ms);
    zeile("Hauptfenster (Konstruktor, zwei Ladevorgänge)", konstruktor, uebersicht.ms);

    pruefungen = im_wechsel(nichts, [&] { fenster.pruefungen_anzeigen(); });
    zeile("pruefungen_anzeigen (Teil jedes Ladevorgangs)", pruefungen.ms, pruefungen.uebersicht);
    pruefliste = pruefungen.ms;

    gruppiert = im_wechsel(nichts, [&] { fenster.tabelle_laden(); });
    zeigen("tabelle_laden, zusammengefasst", gruppiert);
    std::printf("  %d Zeilen\n", fenster.tabelle->rowCount());
    // A rebuild keeps what it read while the store is unchanged; after any write (here a
    // setting) the next one reads everything again.
    int schreibung = 0;
    zeigen("tabelle_laden nach einer Schreibung",
           im_wechsel([&] { db.einstellung_setzen(QStringLiteral("bench_marke"), QString::number(++schreibung)); },
                      [&] { fenster.tabelle_laden(); }));
    zeigen("Wechsel zu einzelnen Quellen", im_wechsel(ansicht(0), ansicht(einzeln_index)));
    const Ergebnis flach = im_wechsel(nichts, [&] { fenster.tabelle_laden(); });
    zeigen("tabelle_laden, einzelne Quellen", flach);
    std::printf("  %d Zeilen\n", fenster.tabelle->rowCount());
    zeigen("Wechsel zu zusammengefasst", im_wechsel(ansicht(einzeln_index), ansicht(0)));
  }
  // A search word typed letter by letter; its first letters match nearly every source.
  const QString wort = QStringLiteral("artikel 123");
  for (const int index : {0, einzeln_index}) {
    fenster.ansichtswahl->setCurrentIndex(index);
    Ergebnis langsamste{0.0, 1e300};
    double summe = 0.0;
    for (qsizetype n = 1; n <= wort.size(); ++n) {
      const Ergebnis taste = im_wechsel([&] { fenster.suche->setText(wort.left(n - 1)); },
                                        [&] { fenster.suche->setText(wort.left(n)); }, 3);
      summe += taste.ms;
      langsamste.ms = std::max(langsamste.ms, taste.ms);
      langsamste.uebersicht = std::min(langsamste.uebersicht, taste.uebersicht);
    }
    const int treffer = fenster.tabelle->rowCount();
    fenster.suche->clear();
    zeigen(index == 0 ? "Tippen, zusammengefasst: langsamste Taste" : "Tippen, einzeln: langsamste Taste", langsamste);
    const double mittel = summe / static_cast<double>(wort.size());
    zeile("  ... im Mittel je Taste (je das Beste von 3)", mittel, langsamste.uebersicht, mittel - pruefliste);
    std::printf("  \"%s\": %d Zeilen\n", qPrintable(wort), treffer);
  }

  fenster.ansichtswahl->setCurrentIndex(0);
  if (!nur_tippen)
    std::printf("zusammengefasst / gruppen_uebersicht = %s (Ziel: höchstens 3); ohne pruefungen_anzeigen %s\n",
                qPrintable(zahltext::fest(gruppiert.ms / gruppiert.uebersicht, 2)),
                qPrintable(zahltext::fest((gruppiert.ms - pruefungen.ms) / gruppiert.uebersicht, 2)));
  fenster.close();
  return 0;
}
