#include "start.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStyleFactory>
#include <QWidget>
#include <QtGlobal>

#include <memory>

#include "agb_dialog.h"
#include "browser.h"
#include "dateischreiber.h"
#include "db.h"
#include "fenster.h"
#include "fehler.h"
#include "plattform.h"
#include "rueckfrage.h"
#include "sicherungen.h"
#include "texte.h"
#include "uebergabe.h"
#include "verbindung.h"
#include "mainwindow.h"
#include "programm.h"
#include "ressourcen.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace start {

namespace {

// SQLite's primary result codes that have a message of their own.
constexpr int SQLITE_READONLY_CODE = 8;
constexpr int SQLITE_IOERR_CODE = 10;
constexpr int SQLITE_CANTOPEN_CODE = 14;

// True when the variable was missing and now holds the default.
bool vorgabe_setzen(const char* name, const char* wert) {
  if (qEnvironmentVariableIsSet(name)) return false;
  qputenv(name, QByteArray(wert));
  return true;
}

QString datenbankpfad_oder_leer() {
  try {
    return Datenbank::_datenbankpfad();
  } catch (...) {
    return {};
  }
}

// Pages and views live in widgets and must go before the browser profiles, which belong to the
// application object: every window still there is deleted while the application lives.
void fenster_abbauen(std::unique_ptr<Hauptfenster>& fenster) {
  fenster.reset();
  QList<QPointer<QWidget>> uebrig;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!w->parentWidget()) uebrig << w;
  for (const QPointer<QWidget>& w : uebrig) delete w.data();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

void umgebung_vorbereiten() {
  vorgabe_setzen("QTWEBENGINE_CHROMIUM_FLAGS", CHROMIUM_VORGABE);
  // Libraries loaded with the program may have read the logging rules before main already, so
  // the default is handed to the logging system directly as well.
  if (vorgabe_setzen("QT_LOGGING_RULES", PROTOKOLL_VORGABE))
    QLoggingCategory::setFilterRules(QString::fromUtf8(PROTOKOLL_VORGABE));
}

bool still_gewuenscht(const QStringList& argumente) {
  for (qsizetype i = 1; i < argumente.size(); ++i)
    if (argumente.at(i) == u"--auto"_s) return true;
  return false;
}

bool neustart_gewuenscht(const QStringList& argumente) {
  return argumente.indexOf(QString::fromLatin1(NEUSTART_ARGUMENT), 1) > 0;
}

void neu_starten() {
  const plattform::Ergebnis ergebnis = plattform::programm_starten(
      texte::nach_utf8(QCoreApplication::applicationFilePath()), {std::string(NEUSTART_ARGUMENT)});
  if (ergebnis.ok) return;
  rueckfrage::kritisch(nullptr, t(u"Neustart nicht möglich"_s),
                       t(u"Lumeranthe ließ sich nicht von selbst neu starten. Bitte starten Sie Lumeranthe neu – "
                         u"dabei wird der neue Stand eingespielt."_s));
}

QString sprache_festlegen() {
  QString wert = einstellungstabelle::standardtext(einstellungstabelle::sprache);
  try {
    const QString pfad = Datenbank::_datenbankpfad();
    if (QFileInfo::exists(pfad))
      if (const std::optional<QString> gespeichert =
              Datenbank::einstellung_aus_datei(pfad, einstellungstabelle::sprache.schluessel()))
        wert = *gespeichert;
  } catch (...) {
    wert = einstellungstabelle::standardtext(einstellungstabelle::sprache);
  }
  return sprache::waehlen(wert);
}

QString marke() { return QString::fromUtf8(programm::PROGRAMM) + u".SingleInstance"_s; }

QString anwendungs_id() {
  return QStringList{u"Tesselbrok"_s, QString::fromUtf8(programm::PROGRAMM), u"Anwendung"_s,
                     QString::fromUtf8(programm::VERSION)}
      .join(u'.');
}

void taskleiste_vorbereiten() { plattform::anwendungs_id_setzen(texte::nach_utf8(anwendungs_id())); }

plattform::Einzelinstanz einzelinstanz_markieren(int warten_ms) {
  return plattform::einzelinstanz_markieren(programm::PROGRAMM, texte::nach_utf8(marke()), warten_ms);
}

QString markenfehler_text(const QString& meldung) {
  return t(u"Lumeranthe kann nicht starten: Die Markierung, an der ein zweiter Start das laufende Programm "
           "erkennt, ließ sich nicht anlegen. {meldung}"_s)
      .replace(u"{meldung}"_s, meldung);
}

void anwendung_einrichten(QApplication& anwendung) {
  const QString name = QString::fromUtf8(programm::PROGRAMM);
  QCoreApplication::setApplicationName(name);
  QGuiApplication::setApplicationDisplayName(name);
  QCoreApplication::setOrganizationName(QString::fromUtf8(ORGANISATION));
  QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
  sprache::qt_uebersetzung_laden(anwendung);
  QApplication::setWindowIcon(ressourcen::programm_icon());
  fenster::taskleisten_dialoge_installieren(anwendung);
  QObject::connect(&anwendung, &QCoreApplication::aboutToQuit, &anwendung, [] { browser::daten_sichern(1200); });
}

QString uebernahme_beim_start(const plattform::Einzelinstanz& instanz) {
  using Stand = plattform::Einzelinstanz::Stand;
  if (instanz.stand == Stand::gesetzt) {
    QString grund;
    try {
      uebergabe::uebernahme_anwenden();
    } catch (const Meldungsfehler& fehler) {
      grund = fehler.meldung();
    } catch (const std::exception& fehler) {
      grund = QString::fromLocal8Bit(fehler.what());
    } catch (...) {
    }
    // Half moved: a store opened now would be a new, empty one beside the secured state.
    if (uebergabe::uebernahme_unfertig()) {
      QString text = t(u"Die Übernahme eines Übergabe-Pakets ließ sich weder abschließen noch zurücknehmen. Lumeranthe "
                       u"startet erst wieder, wenn das gelingt. Bitte schaffen Sie Platz auf dem Datenträger des "
                       u"Datenordners und starten Sie Lumeranthe erneut."_s);
      if (!grund.isEmpty()) text += u"\n\n"_s + t(u"Grund: {grund}"_s).replace(u"{grund}"_s, grund);
      return text;
    }
  } else if (instanz.stand == Stand::belegt) {
    if (uebergabe::uebernahme_unfertig())
      return t(u"Lumeranthe spielt gerade ein Übergabe-Paket ein. Bitte starten Sie das Programm erneut, wenn das "
               u"abgeschlossen ist."_s);
    uebergabe::uebernahme_zurueckstellen();
  }
  return {};
}

void reste_aufraeumen(Hauptfenster& fenster) {
  try {
    sicherungen::reste_entfernen(*fenster.db);
    uebergabe::reste_entfernen();
  } catch (...) {
    // Leftovers wait for the next start.
  }
}

bool _agb_zustimmung(Hauptfenster& fenster) {
  return agb_dialog::zustimmung_einholen(*fenster.db, &fenster, fenster._rechtstext_oeffner());
}

QString startfehler_text(const std::exception& fehler) {
  if (const auto* meldung = dynamic_cast<const Meldungsfehler*>(&fehler)) return meldung->meldung();
  if (const auto* db = dynamic_cast<const DbFehler*>(&fehler)) {
    const QString pfad = datenbankpfad_oder_leer();
    QString grund;
    if (db->beschaedigt())
      grund = t(u"Die Datei ist beschädigt oder keine Datenbank von Lumeranthe."_s);
    else if (db->belegt())
      grund = t(u"Die Datei wird gerade von einem anderen Programm benutzt. Bitte schließen Sie es und starten Sie "
                "Lumeranthe erneut."_s);
    else if (db->voll())
      grund = t(dateischreiber::voll_text());
    else if (db->grundcode() == SQLITE_READONLY_CODE || db->grundcode() == SQLITE_CANTOPEN_CODE)
      grund = t(u"Die Datei lässt sich nicht öffnen oder anlegen. Bitte prüfen Sie die Zugriffsrechte des Ordners."_s);
    else if (db->grundcode() == SQLITE_IOERR_CODE)
      grund = t(u"Beim Lesen oder Schreiben der Datei ist ein Fehler aufgetreten."_s);
    QString text = t(u"Die Datenbank konnte nicht geöffnet werden:"_s) + u'\n' + pfad;
    if (!grund.isEmpty()) text += u"\n\n"_s + grund;
    text += u"\n\n"_s + t(u"Meldung der Datenbank: {meldung}"_s).replace(u"{meldung}"_s, db->meldung());
    return text;
  }
  return t(u"Lumeranthe konnte nicht gestartet werden: {meldung}"_s)
      .replace(u"{meldung}"_s, QString::fromLocal8Bit(fehler.what()));
}

int ausfuehren(int argc, char** argv) {
  umgebung_vorbereiten();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

  QStringList argumente;
  for (int i = 0; i < argc; ++i) argumente << QString::fromLocal8Bit(argv[i]);
  const bool still = still_gewuenscht(argumente);

  taskleiste_vorbereiten();
  const plattform::Einzelinstanz instanz =
      einzelinstanz_markieren(neustart_gewuenscht(argumente) ? NEUSTART_WARTEN_MS : 0);
  using Stand = plattform::Einzelinstanz::Stand;
  const QString uebernahmefehler = uebernahme_beim_start(instanz);
  sprache_festlegen();
  if (still && instanz.stand == Stand::belegt) {
    // The running window uses the same store and browser profiles; a second run on them at the
    // same time would mix both runs' writes.
    mainwindow::ausgeben(t(u"Lumeranthe läuft bereits. Die automatische Abfrage entfällt, damit nicht zwei "
                           "Programme zugleich dieselben Daten bearbeiten."_s));
    return ENDE_OK;
  }
  // Without the mark a scheduled run could not see this process and would work on the same
  // data beside it: a start that cannot make it does not go on.
  const QString markenfehler =
      instanz.stand == Stand::fehler ? markenfehler_text(texte::aus_utf8(instanz.meldung)) : QString();
  if (still && !markenfehler.isEmpty()) {
    mainwindow::ausgeben(markenfehler);
    return ENDE_MARKE;
  }
  if (still && !uebernahmefehler.isEmpty()) {
    mainwindow::ausgeben(uebernahmefehler);
    return ENDE_UEBERNAHME;
  }

  QApplication anwendung(argc, argv);
  anwendung_einrichten(anwendung);
  if (!markenfehler.isEmpty()) {
    rueckfrage::kritisch(nullptr, t(u"Lumeranthe kann nicht starten"_s), markenfehler);
    return ENDE_MARKE;
  }
  if (!uebernahmefehler.isEmpty()) {
    rueckfrage::kritisch(nullptr, t(u"Lumeranthe kann nicht starten"_s), uebernahmefehler);
    return ENDE_UEBERNAHME;
  }

  std::unique_ptr<Hauptfenster> fenster;
  try {
    fenster = std::make_unique<Hauptfenster>(still);
  } catch (const std::exception& fehler) {
    const QString text = startfehler_text(fehler);
    if (still)
      mainwindow::ausgeben(text);
    else
      rueckfrage::kritisch(nullptr, t(u"Lumeranthe kann nicht starten"_s), text);
    fenster_abbauen(fenster);
    return ENDE_DATENBANK;
  }

  if (instanz.stand == Stand::gesetzt) reste_aufraeumen(*fenster);

  if (still) {
    fenster->stiller_lauf();
  } else {
    if (!_agb_zustimmung(*fenster)) {
      fenster_abbauen(fenster);
      return ENDE_OK;
    }
    fenster->_nach_zustimmung_starten();
    fenster->show();
  }
  const int ergebnis = anwendung.exec();
  fenster_abbauen(fenster);
  // A staged handover package: the new process takes it over once this one has ended.
  if (!still && uebergabe::neustart_angefordert()) neu_starten();
  return ergebnis;
}

}  // namespace start
