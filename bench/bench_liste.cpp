// Article list benchmark: a store of 20,000 sources (about 7,000 own numbers, five fields each)
// in a private folder, a main window on it (offscreen, shown), and the times of the grouped
// view, the flat view, the switches between them and the keystrokes of a search word, each
// against the group overview alone.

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
#include <unistd.h>
#include <vector>

#include "db.h"
#include "grundlagen/zahltext.h"
#include "grundlagen/zeit.h"
#include "mainwindow.h"
#include "mainwindow_tabelle.h"
#include "sprache.h"
#include "start.h"

namespace {

constexpr int QUELLEN = 20000;
constexpr int NUMMERN = 7000;
constexpr int WIEDERHOLUNGEN = 5;

void zeile(const char* was, double ms, double bezug) {
  std::printf("%-46s %9s ms  %6s x\n", was, qPrintable(zahltext::fest(ms, 1)), qPrintable(zahltext::fest(ms / bezug, 2)));
}

double messen(const std::function<void()>& aufgabe) {
  QElapsedTimer uhr;
  uhr.start();
  aufgabe();
  // What the user waits for includes the paint that follows.
  QCoreApplication::processEvents();
  return static_cast<double>(uhr.nsecsElapsed()) / 1e6;
}

double bestes(const std::function<void()>& aufgabe, int mal = WIEDERHOLUNGEN) {
  double best = 1e300;
  for (int i = 0; i < mal; ++i) best = std::min(best, messen(aufgabe));
  return best;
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
  sprache::waehlen(QStringLiteral("de"));

  std::printf("Aufbau: %d Quellen, %d eigene Nummern ...\n", QUELLEN, NUMMERN);
  {
    Datenbank db;
    db.einstellung_setzen(QStringLiteral("tour_gemacht"), QStringLiteral("1"));
    aufbauen(db.con);
  }

  double uebersicht = 0.0;
  {
    Datenbank db;
    uebersicht = bestes([&] { db.gruppen_uebersicht(); });
  }
  std::printf("(je das Beste von %d Läufen; x = Vielfaches von gruppen_uebersicht)\n", WIEDERHOLUNGEN);
  zeile("gruppen_uebersicht allein", uebersicht, uebersicht);

  QElapsedTimer bau;
  bau.start();
  Hauptfenster fenster(true);
  fenster.resize(1600, 1000);
  fenster.show();
  QCoreApplication::processEvents();
  zeile("Hauptfenster (Konstruktor, zwei Ladevorgänge)", static_cast<double>(bau.nsecsElapsed()) / 1e6, uebersicht);

  const double gruppiert = bestes([&] { fenster.tabelle_laden(); });
  zeile("tabelle_laden, zusammengefasst", gruppiert, uebersicht);
  std::printf("  %d Zeilen\n", fenster.tabelle->rowCount());

  const int einzeln_index = fenster.ansichtswahl->findData(QStringLiteral("einzeln"));
  double zu_einzeln = 1e300, zu_gruppe = 1e300;
  for (int i = 0; i < WIEDERHOLUNGEN; ++i) {
    zu_einzeln = std::min(zu_einzeln, messen([&] { fenster.ansichtswahl->setCurrentIndex(einzeln_index); }));
    zu_gruppe = std::min(zu_gruppe, messen([&] { fenster.ansichtswahl->setCurrentIndex(0); }));
  }
  fenster.ansichtswahl->setCurrentIndex(einzeln_index);
  const double flach = bestes([&] { fenster.tabelle_laden(); });
  zeile("tabelle_laden, einzelne Quellen", flach, uebersicht);
  std::printf("  %d Zeilen\n", fenster.tabelle->rowCount());
  zeile("Wechsel zu einzelnen Quellen", zu_einzeln, uebersicht);
  zeile("Wechsel zu zusammengefasst", zu_gruppe, uebersicht);

  // A search word typed letter by letter; the first letters match nearly everything.
  const QString wort = QStringLiteral("artikel 123");
  for (const int index : {0, einzeln_index}) {
    fenster.ansichtswahl->setCurrentIndex(index);
    double langsamster = 0.0, summe = 0.0;
    for (int runde = 0; runde < 2; ++runde) {
      fenster.suche->clear();
      for (qsizetype n = 1; n <= wort.size(); ++n) {
        const double ms = messen([&] { fenster.suche->setText(wort.left(n)); });
        if (runde == 1) {
          langsamster = std::max(langsamster, ms);
          summe += ms;
        }
      }
    }
    const int treffer = fenster.tabelle->rowCount();
    fenster.suche->clear();
    zeile(index == 0 ? "Tippen, zusammengefasst: langsamste Taste" : "Tippen, einzeln: langsamste Taste", langsamster,
          uebersicht);
    zeile("  ... im Mittel je Taste", summe / static_cast<double>(wort.size()), uebersicht);
    std::printf("  \"%s\": %d Zeilen\n", qPrintable(wort), treffer);
  }

  fenster.ansichtswahl->setCurrentIndex(0);
  std::printf("zusammengefasst / gruppen_uebersicht = %s (Ziel: höchstens 3)\n",
              qPrintable(zahltext::fest(gruppiert / uebersicht, 2)));
  fenster.close();
  return 0;
}
