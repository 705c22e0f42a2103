// Article list benchmark: stores of 20,000 and 100,000 sources (about 7,000 and 35,000 own
// numbers, five to seven fields each) in a private folder, a main window on each (offscreen,
// shown), and the times of the grouped view, the flat view, the switches between them and the
// keystrokes of a search word, each against the group overview alone; also the program's start
// to a visible window, in a process of its own. Each size runs in a child process of its own,
// so that one size's caches and profiles do not help the other. The goals are printed with
// the figures.
//
// Wall-clock times are what the user waits for; on a busy machine they carry the others' load,
// so the main thread's CPU time is shown beside them.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>

#include "agb.h"
#include "db.h"
#include "zahltext.h"
#include "zeit.h"
#include "mainwindow.h"
#include "listentabelle.h"
#include "sprache.h"
#include "start.h"

namespace {

constexpr int KLEIN = 20000;
constexpr int GROSS = 100000;
constexpr double NUMMERN_JE_QUELLE = 0.35;

// The goals.
constexpr double TASTE_MS_KLEIN = 100.0;
constexpr double TASTE_MS_GROSS = 500.0;
constexpr double GRUPPIERT_HOECHSTENS = 1.0;  // × the group overview
constexpr double FENSTER_MS = 1000.0;
constexpr double START_MS = 1000.0;

struct Zeit {
  double ms = 1e300;   // wall clock
  double cpu = 1e300;  // the main thread's CPU
};

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Milliseconds since this process started.
double seit_prozessstart_ms() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return -1.0;
  const QByteArray text = stat.readAll();
  // The fields after the command name (which may hold blanks) start after its ")".
  const QList<QByteArray> felder = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (felder.size() < 20) return -1.0;
  const double start_s = felder.at(19).toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK));
  timespec jetzt{};
  clock_gettime(CLOCK_BOOTTIME, &jetzt);
  return (static_cast<double>(jetzt.tv_sec) + static_cast<double>(jetzt.tv_nsec) / 1e9 - start_s) * 1e3;
}

void zeile(const char* was, const Zeit& z, double bezug) {
  std::printf("%-46s %9s ms  %6s x   CPU %8s ms\n", was, qPrintable(zahltext::fest(z.ms, 1)),
              qPrintable(zahltext::fest(z.ms / bezug, 2)), qPrintable(zahltext::fest(z.cpu, 1)));
}

void ziel(const char* was, double wert, double grenze, const char* einheit) {
  std::printf("Ziel %-44s %9s %s  (höchstens %s)  %s\n", was, qPrintable(zahltext::fest(wert, 1)), einheit,
              qPrintable(zahltext::fest(grenze, 1)), wert <= grenze ? "erreicht" : "VERFEHLT");
}

Zeit messen(const std::function<void()>& aufgabe) {
  QElapsedTimer uhr;
  const double cpu = thread_cpu_ms();
  uhr.start();
  aufgabe();
  // What the user waits for includes the paint that follows.
  QCoreApplication::processEvents();
  return {static_cast<double>(uhr.nsecsElapsed()) / 1e6, thread_cpu_ms() - cpu};
}

QString shop(int i) {
  if (i % 40 == 0) return db::NETTO_DOMAINS().first();
  return QStringLiteral("haendler%1.de").arg(i % 40, 2, 10, QLatin1Char('0'));
}

// Sources and fields straight through the connection, in one transaction.
void aufbauen(Verbindung& con, int quellen) {
  const QString gestern = zeit::stempel(QDateTime(QDate(2025, 3, 1), QTime(8, 0)));
  const qint64 nummern = static_cast<qint64>(quellen * NUMMERN_JE_QUELLE);
  for (int i = 0; i < quellen; ++i) {
    const auto nummer_von = [&](int quelle) { return static_cast<int>(static_cast<qint64>(quelle) * nummern / quellen); };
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

void umgebung(const QDir& ordner) {
  for (const auto& [variable, name] :
       {std::pair{"APPDATA", "appdata"}, std::pair{"LOCALAPPDATA", "localappdata"}, std::pair{"HOME", "heim"}}) {
    const QString pfad = ordner.filePath(QString::fromLatin1(name));
    QDir().mkpath(pfad);
    qputenv(variable, QFile::encodeName(pfad));
  }
}

// The store of `quellen` sources in `ordner`, built on the first run; the terms are accepted
// and the tour done, so that the start shows the window and nothing before it.
void bestand(int quellen) {
  Datenbank db;
  if (db.anzahl_artikel() == quellen) return;
  if (db.anzahl_artikel() != 0) {
    std::fprintf(stderr, "Der Ordner hält einen anderen Bestand.\n");
    std::exit(1);
  }
  std::printf("Aufbau: %d Quellen, %lld eigene Nummern ...\n", quellen,
              static_cast<long long>(quellen * NUMMERN_JE_QUELLE));
  std::fflush(stdout);
  db.einstellung_setzen(QStringLiteral("tour_gemacht"), QStringLiteral("1"));
  agb::zustimmung_speichern(db, agb::aktuelle(db));
  aufbauen(db.con, quellen);
}

// ---- one size, in a child process -----------------------------------------------------------

int groesse_messen(int quellen) {
  const bool klein = quellen <= KLEIN;
  const int wiederholungen = klein ? 5 : 3;

  QElapsedTimer bau;
  const double bau_cpu = thread_cpu_ms();
  bau.start();
  Hauptfenster fenster(true);
  fenster.resize(1600, 1000);
  fenster.show();
  QCoreApplication::processEvents();
  const Zeit konstruktor{static_cast<double>(bau.nsecsElapsed()) / 1e6, thread_cpu_ms() - bau_cpu};
  Datenbank& db = *fenster.db;
  // LU_BENCH_NUR=fenster stops after the window's construction (for a profiler).
  if (qEnvironmentVariable("LU_BENCH_NUR") == u"fenster") {
    std::printf("Hauptfenster %s ms\n", qPrintable(zahltext::fest(konstruktor.ms, 1)));
    return 0;
  }

  // Each task takes turns with the group overview alone, so that the machine's other work
  // disturbs both alike; the best of each is compared.
  struct Ergebnis {
    Zeit zeit;
    double uebersicht = 1e300;
  };
  const auto beste = [](Zeit& ziel, const Zeit& z) {
    ziel.ms = std::min(ziel.ms, z.ms);
    ziel.cpu = std::min(ziel.cpu, z.cpu);
  };
  const auto im_wechsel = [&](const std::function<void()>& vorher, const std::function<void()>& aufgabe, int mal) {
    Ergebnis e;
    for (int i = 0; i < mal; ++i) {
      e.uebersicht = std::min(e.uebersicht, messen([&] { db.gruppen_uebersicht(); }).ms);
      vorher();
      beste(e.zeit, messen(aufgabe));
    }
    return e;
  };
  const auto zeigen = [](const char* was, const Ergebnis& e) { zeile(was, e.zeit, e.uebersicht); };
  const auto nichts = [] {};
  const int einzeln_index = fenster.artikelliste->ansichtswahl->findData(QStringLiteral("einzeln"));
  const auto ansicht = [&](int index) { return [&fenster, index] { fenster.artikelliste->ansichtswahl->setCurrentIndex(index); }; };

  std::printf("== %d Quellen (je das Beste von %d Läufen im Wechsel mit gruppen_uebersicht; x = Vielfaches davon)\n",
              quellen, wiederholungen);
  // LU_BENCH_NUR=tippen measures only the typing (for a profiler).
  const bool nur_tippen = qEnvironmentVariable("LU_BENCH_NUR") == u"tippen";
  Ergebnis gruppiert;
  const Ergebnis uebersicht = im_wechsel(nichts, [&] { db.gruppen_uebersicht(); }, wiederholungen);
  zeile("gruppen_uebersicht allein", uebersicht.zeit, uebersicht.zeit.ms);
  zeile("Hauptfenster (Konstruktor, Ladevorgänge, Anzeige)", konstruktor, uebersicht.zeit.ms);
  if (!nur_tippen) {
    zeigen("pruefungen_anzeigen (Teil jedes Ladevorgangs)",
           im_wechsel(nichts, [&] { fenster.pruefungen_anzeigen(); }, wiederholungen));
    gruppiert = im_wechsel(nichts, [&] { fenster.tabelle_laden(); }, wiederholungen);
    zeigen("tabelle_laden, zusammengefasst", gruppiert);
    std::printf("  %d Zeilen\n", fenster.tabelle->rowCount());
    // A rebuild keeps what it read while the store is unchanged; after any write (here a
    // setting) the next one reads everything again.
    int schreibung = 0;
    zeigen("tabelle_laden nach einer Schreibung",
           im_wechsel([&] { db.einstellung_setzen(QStringLiteral("bench_marke"), QString::number(++schreibung)); },
                      [&] { fenster.tabelle_laden(); }, wiederholungen));
    zeigen("Wechsel zu einzelnen Quellen", im_wechsel(ansicht(0), ansicht(einzeln_index), wiederholungen));
    const Ergebnis flach = im_wechsel(nichts, [&] { fenster.tabelle_laden(); }, wiederholungen);
    zeigen("tabelle_laden, einzelne Quellen", flach);
    std::printf("  %d Zeilen\n", fenster.tabelle->rowCount());
    zeigen("Wechsel zu zusammengefasst", im_wechsel(ansicht(einzeln_index), ansicht(0), wiederholungen));
  }
  // A search word typed letter by letter; its first letters match nearly every source.
  const QString wort = QStringLiteral("artikel 123");
  double langsamste_taste[2] = {0.0, 0.0};
  for (const int index : {0, einzeln_index}) {
    fenster.artikelliste->ansichtswahl->setCurrentIndex(index);
    Ergebnis langsamste{{0.0, 0.0}, 1e300};
    Zeit summe{0.0, 0.0};
    for (qsizetype n = 1; n <= wort.size(); ++n) {
      const Ergebnis taste = im_wechsel([&] { fenster.artikelliste->suche->setText(wort.left(n - 1)); },
                                        [&] { fenster.artikelliste->suche->setText(wort.left(n)); }, 3);
      summe.ms += taste.zeit.ms;
      summe.cpu += taste.zeit.cpu;
      langsamste.zeit.ms = std::max(langsamste.zeit.ms, taste.zeit.ms);
      langsamste.zeit.cpu = std::max(langsamste.zeit.cpu, taste.zeit.cpu);
      langsamste.uebersicht = std::min(langsamste.uebersicht, taste.uebersicht);
    }
    const int treffer = fenster.tabelle->rowCount();
    fenster.artikelliste->suche->clear();
    zeigen(index == 0 ? "Tippen, zusammengefasst: langsamste Taste" : "Tippen, einzeln: langsamste Taste", langsamste);
    const double tasten = static_cast<double>(wort.size());
    zeile("  ... im Mittel je Taste (je das Beste von 3)", {summe.ms / tasten, summe.cpu / tasten},
          langsamste.uebersicht);
    std::printf("  \"%s\": %d Zeilen\n", qPrintable(wort), treffer);
    langsamste_taste[index == 0 ? 0 : 1] = langsamste.zeit.ms;
  }
  fenster.artikelliste->ansichtswahl->setCurrentIndex(0);

  const double taste_ziel = klein ? TASTE_MS_KLEIN : TASTE_MS_GROSS;
  ziel("Taste, zusammengefasst", langsamste_taste[0], taste_ziel, "ms");
  ziel("Taste, einzeln", langsamste_taste[1], taste_ziel, "ms");
  if (klein) {
    if (!nur_tippen)
      ziel("tabelle_laden zusammengefasst / gruppen_uebersicht", gruppiert.zeit.ms / gruppiert.uebersicht,
           GRUPPIERT_HOECHSTENS, "x ");
    ziel("Hauptfenster mit seinen Ladevorgängen", konstruktor.ms, FENSTER_MS, "ms");
  }
  std::fflush(stdout);
  fenster.close();
  return 0;
}

// ---- the program's start, in a child process ------------------------------------------------

bool start_gemessen = false;

// Waits for the main window's first paint, says how long the process took to it and ends.
class Startuhr : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* ziel, QEvent* ereignis) override {
    if (!start_gemessen && ereignis->type() == QEvent::Paint && qobject_cast<Hauptfenster*>(ziel)) {
      start_gemessen = true;
      std::printf("START %s\n", qPrintable(zahltext::fest(seit_prozessstart_ms(), 1)));
      std::fflush(stdout);
      // Closing the window would ask whether to quit; the figure is all this process is for.
      ::_exit(0);
    }
    return QObject::eventFilter(ziel, ereignis);
  }
};

bool start_messen_gewuenscht = false;

void startuhr_anbringen() {
  if (start_messen_gewuenscht) QCoreApplication::instance()->installEventFilter(new Startuhr(QCoreApplication::instance()));
}
Q_COREAPP_STARTUP_FUNCTION(startuhr_anbringen)

// Starts this program as the given child and passes its output on; the start's line is read.
std::optional<double> kind(const QString& programm, const QStringList& argumente, bool weitergeben) {
  QProcess prozess;
  prozess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  prozess.start(programm, argumente);
  if (!prozess.waitForStarted()) return std::nullopt;
  std::optional<double> start;
  QByteArray rest;
  while (prozess.state() != QProcess::NotRunning || prozess.bytesAvailable() > 0) {
    prozess.waitForReadyRead(1000);
    rest += prozess.readAllStandardOutput();
    qsizetype ende;
    while ((ende = rest.indexOf('\n')) >= 0) {
      const QByteArray zeile_text = rest.left(ende);
      rest.remove(0, ende + 1);
      if (zeile_text.startsWith("START ")) start = zeile_text.mid(6).toDouble();
      else if (weitergeben) std::printf("%s\n", zeile_text.constData());
      std::fflush(stdout);
    }
  }
  return start;
}

}  // namespace

int main(int argc, char** argv) {
  // The main window warms up browser profiles: the web engine's headless environment first.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

  // Children: "--groesse N" measures one size, "--start" is the program's own start.
  const QByteArray art = argc >= 2 ? QByteArray(argv[1]) : QByteArray();
  if (art == "--start") {
    start_messen_gewuenscht = true;
    return start::ausfuehren(1, argv);
  }
  start::umgebung_vorbereiten();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (art == "--groesse" && argc >= 3) {
    QApplication app(argc, argv);
    sprache::waehlen(QStringLiteral("de"));
    return groesse_messen(QByteArray(argv[2]).toInt());
  }

  // LU_BENCH_ORDNER names a folder that keeps the stores between runs (built on the first);
  // without it they live in a private temporary folder. LU_BENCH_GROESSEN picks the sizes
  // ("20000", "20000,100000").
  QCoreApplication app(argc, argv);
  QTemporaryDir temporaer;
  const QString bleibend = qEnvironmentVariable("LU_BENCH_ORDNER");
  if (bleibend.isEmpty() && !temporaer.isValid()) {
    std::fprintf(stderr, "Kein temporärer Ordner.\n");
    return 1;
  }
  const QDir ordner(bleibend.isEmpty() ? temporaer.path() : bleibend);
  std::vector<int> groessen;
  for (const QString& teil : qEnvironmentVariable("LU_BENCH_GROESSEN", QStringLiteral("%1,%2").arg(KLEIN).arg(GROSS))
                                 .split(u',', Qt::SkipEmptyParts))
    if (const int n = teil.trimmed().toInt(); n > 0) groessen.push_back(n);

  const QString selbst = QCoreApplication::applicationFilePath();
  for (const int quellen : groessen) {
    const QString teil = ordner.filePath(QString::number(quellen));
    QDir().mkpath(teil);
    umgebung(QDir(teil));
    sprache::waehlen(QStringLiteral("de"));
    bestand(quellen);

    kind(selbst, {QStringLiteral("--groesse"), QString::number(quellen)}, true);
    // The start: the best of three, each a process of its own.
    std::optional<double> start;
    for (int i = 0; i < 3; ++i)
      if (const std::optional<double> ms = kind(selbst, {QStringLiteral("--start")}, false))
        start = std::min(start.value_or(*ms), *ms);
    if (start) {
      std::printf("%-46s %9s ms\n", "Start bis zum sichtbaren Fenster (bester von 3)", qPrintable(zahltext::fest(*start, 1)));
      if (quellen <= KLEIN) ziel("Start bis zum sichtbaren Fenster", *start, START_MS, "ms");
    } else {
      std::printf("Start bis zum sichtbaren Fenster: kein Fenster erschienen\n");
    }
    std::fflush(stdout);
  }
  return 0;
}
