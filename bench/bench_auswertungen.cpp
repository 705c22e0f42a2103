// Dashboard benchmark: a store of 20,000 sources (about 7,000 own numbers, 40 retailers) with
// a month of history, six readings a source, in a private folder; the times of opening the
// dashboard (construction with its first build, then shown and painted), of a rebuild after a
// filter change and of the three evaluations alone. Target for the opening: under one second.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "auswertungen.h"
#include "db.h"
#include "sprache.h"
#include "theme.h"
#include "zahltext.h"
#include "zeit.h"

namespace {

// The loop in aufbauen spreads 20,000 sources over 7,000 numbers, so a number gets two or three
// sources. With six readings each, that makes 120,000 history rows.
constexpr int QUELLEN = 20000;
constexpr int NUMMERN = 7000;
constexpr int LESUNGEN = 6;
constexpr int WIEDERHOLUNGEN = 5;

// Every generated timestamp counts back from this fixed moment, and main sets the program's clock
// to it. A store kept from an earlier run therefore still falls into the evaluated month, whatever
// the real date is.
const QDateTime UHR(QDate(2026, 3, 10), QTime(12, 0, 0));

// Returns milliseconds with fractions. The event processing sits inside the timed span, so work
// that the task only queued is counted too.
double messen(const std::function<void()>& aufgabe) {
  QElapsedTimer uhr;
  uhr.start();
  aufgabe();
  QCoreApplication::processEvents();  // the paint that follows is part of the wait
  return static_cast<double>(uhr.nsecsElapsed()) / 1e6;
}

void zeile(const char* was, double ms) { std::printf("%-52s %9s ms\n", was, qPrintable(zahltext::fest(ms, 1))); }

// Gives 40 names, haendler00.de to haendler39.de. Consecutive sources get different shops, so the
// two or three sources of one number never share a retailer.
QString shop(int i) { return QStringLiteral("haendler%1.de").arg(i % 40, 2, 10, QLatin1Char('0')); }

// Sources and their readings straight through the connection, in one transaction.
void aufbauen(Verbindung& con) {
  for (int i = 0; i < QUELLEN; ++i) {
    // Integer scaling keeps the sources of a number next to each other: i = 2 gives 14000 / 20000
    // = 0, i = 3 gives 21000 / 20000 = 1, and the last source gets 6999. The product is formed in
    // 64 bits, which leaves room for larger constants.
    const int nummer = static_cast<int>(static_cast<qint64>(i) * NUMMERN / QUELLEN);
    // Runs from 5.00 to 24.95 in steps of 0.05 and repeats after 400 sources.
    const double preis = 5.0 + (i % 400) * 0.05;
    // Every 29th source is a failed one: no last price, status Timeout, and the same in all six of
    // its readings.
    const bool kaputt = i % 29 == 0;
    // The own price is 85 to 115 percent of the source's price, in steps of five points chosen by
    // nummer % 7. Own prices thus lie below, at and above the retailers'. Failed sources keep an
    // own price as well.
    con.ausfuehren(
        QStringLiteral("INSERT INTO artikel (eigene_nummer, bezeichnung, bereich, url, letzter_preis, letzte_waehrung, "
                       "letzte_pruefung, letzter_status, eigener_preis, vk_preisbasis, quell_preisbasis, browserprofil) "
                       "VALUES (?, ?, ?, ?, ?, 'EUR', ?, ?, ?, 'brutto', 'brutto', ?)"),
        {QStringLiteral("ART-%1").arg(nummer, 5, 10, QLatin1Char('0')), QStringLiteral("Artikel %1").arg(nummer),
         nummer % 3 == 0 ? QStringLiteral("Lebensmittel") : QStringLiteral("Drogerie"),
         QStringLiteral("https://www.%1/produkt/%2").arg(shop(i)).arg(i), kaputt ? Wert() : Wert(preis),
         zeit::stempel(UHR.addSecs(-3600)), kaputt ? QStringLiteral("Timeout") : QStringLiteral("ok"),
         preis * (0.85 + (nummer % 7) * 0.05), i % 5 == 0 ? QStringLiteral("Filiale") : QString()});
    const qint64 id = con.letzte_id();
    for (int l = 0; l < LESUNGEN; ++l) {
      // Readings run from oldest to newest, 30, 25, 20, 15, 10 and 5 days back. Each source is
      // shifted by up to 599 further minutes so that not all readings share one time.
      const QDateTime wann = UHR.addSecs(-static_cast<qint64>((LESUNGEN - l) * 5 * 86400 + (i % 600) * 60));
      // Every seventh source moves by a few percent now and then.
      const double wert = preis * (i % 7 == 0 && l % 2 ? 1.0 + (i % 11) * 0.02 : 1.0);
      // For example, source 14 has the price 5.70 and 14 % 11 = 3, so its readings alternate
      // between 5.70 and 5.70 * 1.06 = 6.042.
      con.ausfuehren(QStringLiteral("INSERT INTO verlauf (artikel_id, zeitpunkt, preis, waehrung, status) "
                                    "VALUES (?, ?, ?, 'EUR', ?)"),
                     {id, zeit::stempel(wann), kaputt ? Wert() : Wert(wert),
                      kaputt ? QStringLiteral("Timeout") : QStringLiteral("ok")});
    }
  }
  con.commit();
}

// LU_BENCH_BILDER=<folder>: instead of measuring, a small store (300 sources, a month of
// history) and screenshots of the dashboard at three widths, light and dark.
int bilder(QApplication& app, const QString& ziel) {
  // The store opens in the folder that main has put into the environment. If it already holds
  // sources, they are pictured as they are, even those of a measuring run.
  Datenbank db;
  if (db.anzahl_artikel() == 0) {
    for (int i = 0; i < 300; ++i) {
      const int nummer = i / 3;
      const double preis = 2.0 + (i % 50) * 0.4;
      const bool kaputt = i % 17 == 0;
      // The name contains markup characters and an umlaut, so the pictures show how the dashboard
      // renders such text.
      db.con.ausfuehren(
          QStringLiteral("INSERT INTO artikel (eigene_nummer, bezeichnung, bereich, url, letzter_preis, letzter_status, "
                         "eigener_preis, vk_preisbasis, quell_preisbasis) VALUES (?, ?, ?, ?, ?, ?, ?, 'brutto', 'brutto')"),
          {QStringLiteral("ART-%1").arg(nummer, 4, 10, QLatin1Char('0')),
           QStringLiteral("Artikel <b>%1</b> & Söhne").arg(nummer),
           QStringList{QStringLiteral("Obst"), QStringLiteral("Getränke"), QStringLiteral("Drogerie"),
                       QStringLiteral("Tiefkühlkost")}[nummer % 4],
           QStringLiteral("https://www.%1/p/%2").arg(shop(i % 6)).arg(i), kaputt ? Wert() : Wert(preis),
           kaputt ? QStringLiteral("Timeout") : QStringLiteral("ok"), preis * (0.8 + (nummer % 9) * 0.06)});
      const qint64 id = db.con.letzte_id();
      for (int tag = 30; tag >= 0; tag -= 3) {
        // Two effects add up: a jump of 8 percent on scattered days, and for every fifth source a
        // rise of 0.3 percent a day. Source 5 at tag 21 gets 1 + 0.08 + 0.027 = 1.107 times its
        // price.
        const double wert = preis * (1.0 + ((i + tag) % 13 == 0 ? 0.08 : 0.0) + (i % 5 == 0 ? (30 - tag) * 0.003 : 0.0));
        // Failed sources lose only their last four readings (tag 9, 6, 3 and 0); the earlier ones
        // keep a price.
        db.con.ausfuehren(QStringLiteral("INSERT INTO verlauf (artikel_id, zeitpunkt, preis, status) VALUES (?, ?, ?, ?)"),
                          {id, zeit::stempel(UHR.addSecs(-qint64(tag) * 86400 - (i % 300) * 60)),
                           kaputt && tag < 10 ? Wert() : Wert(wert),
                           kaputt && tag < 10 ? QStringLiteral("Timeout") : QStringLiteral("ok")});
      }
    }
    db.con.commit();
  }
  db.einstellung_setzen(QStringLiteral("dash_filter3"), QStringLiteral("{\"schwelle\": 0.0}"));
  QDir().mkpath(ziel);
  for (const bool dunkel : {false, true}) {
    theme::anwenden(&app, dunkel);
    for (const int breite : {1400, 900, 600}) {
      AuswertungenFenster fenster(db, dunkel);
      fenster.resize(breite, 900);
      fenster.show();
      // Events are processed for 1.2 seconds before the grab, so that layout and painting queued
      // by show() can run first. The six pictures therefore take at least 7.2 seconds.
      QElapsedTimer warten;
      warten.start();
      while (warten.elapsed() < 1200) QCoreApplication::processEvents();
      const QString datei = QStringLiteral("%1/dashboard_%2_%3.png").arg(ziel).arg(breite).arg(dunkel ? "dunkel" : "hell");
      fenster.grab().save(datei);
      std::printf("%s (%d Spalten)\n", qPrintable(datei), fenster._letzte_spalten);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform plugin on construction. A value
  // set by the caller wins.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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
  // Both variables must be set before the first Datenbank is constructed, so that the store lands
  // in this folder.
  for (const auto& [variable, name] : {std::pair{"APPDATA", "appdata"}, std::pair{"LOCALAPPDATA", "localappdata"}}) {
    const QString pfad = ordner.filePath(QString::fromLatin1(name));
    QDir().mkpath(pfad);
    qputenv(variable, QFile::encodeName(pfad));
  }
  sprache::waehlen(QStringLiteral("de"));
  zeit::uhr_stellen(UHR);
  if (const QString ziel = qEnvironmentVariable("LU_BENCH_BILDER"); !ziel.isEmpty()) return bilder(app, ziel);

  Datenbank db;
  // Any existing sources are measured unchanged, even the 300 of a picture run, so times compare
  // only between runs over the same store.
  if (db.anzahl_artikel() == 0) {
    std::printf("Aufbau: %d Quellen, %d eigene Nummern, %d Lesungen je Quelle ...\n", QUELLEN, NUMMERN, LESUNGEN);
    aufbauen(db.con);
  } else {
    std::printf("Vorhandener Bestand: %lld Quellen\n", static_cast<long long>(db.anzahl_artikel()));
  }

  std::printf("(je das Beste von %d Läufen)\n", WIEDERHOLUNGEN);
  double daten = 1e300, oeffnen = 1e300, neu = 1e300, index = 1e300, markt = 1e300, ereignisse = 1e300,
         zuverlaessig = 1e300;
  for (int i = 0; i < WIEDERHOLUNGEN; ++i) {
    markt = std::min(markt, messen([&] { db.marktposition_auswerten(); }));
    ereignisse = std::min(ereignisse, messen([&] {
                            benachrichtigungen::preisereignisse(db, zeit::jetzt().addDays(-30), zeit::jetzt(), 5.0);
                          }));
    zuverlaessig = std::min(zuverlaessig, messen([&] { db.zuverlaessigkeit_auswerten(30); }));
    daten = std::min(daten, messen([&] { auswertungen::daten(db, {}, zeit::jetzt()); }));
    index = std::min(index, messen([&] { auswertungen::preisindex(db, {}, zeit::jetzt()); }));
    // Declared outside the timed task, so the window outlives it for the filter change below, and
    // its destruction at the end of the round is not timed.
    std::unique_ptr<AuswertungenFenster> fenster;
    oeffnen = std::min(oeffnen, messen([&] {
                         fenster = std::make_unique<AuswertungenFenster>(db);
                         fenster->show();
                       }));
    // Steps to the next of the first four entries, 3 wrapping to 0. The index must really change,
    // because QComboBox sends no change signal when the same one is set again.
    neu = std::min(neu, messen([&] { fenster->f_schwelle->setCurrentIndex((fenster->f_schwelle->currentIndex() + 1) % 4); }));
  }
  zeile("  marktposition_auswerten", markt);
  zeile("  preisereignisse", ereignisse);
  zeile("  zuverlaessigkeit_auswerten", zuverlaessig);
  zeile("drei Auswertungen (_daten)", daten);
  zeile("Preisindex-Reihen", index);
  zeile("Fenster öffnen (Konstruktor, erster Aufbau, Anzeige)", oeffnen);
  zeile("Neuaufbau nach Filterwechsel", neu);
  std::printf("Ziel Öffnen: unter 1000 ms — %s\n", oeffnen < 1000.0 ? "erreicht" : "verfehlt");
  return 0;
}
