#include "fenster.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QtGlobal>
#include <cstdint>

#include "dateischreiber.h"
#include "db.h"
#include "fehler.h"
#include "plattform.h"
#include "rueckfrage.h"
#include "verbindung.h"
#include "sprache.h"

namespace fenster {

namespace {

using sprache::t;

// SQLite's primary result codes that have a reason of their own.
constexpr int SQLITE_READONLY_CODE = 8;
constexpr int SQLITE_IOERR_CODE = 10;

QString datenbankgrund(const DbFehler& fehler) {
  if (fehler.voll()) return t(dateischreiber::voll_text());
  if (fehler.belegt())
    return t(QStringLiteral("Die Datenbank wird gerade von einem anderen Programm benutzt. Bitte gleich noch einmal "
                            "versuchen."));
  if (fehler.beschaedigt()) return t(QStringLiteral("Die Datei ist beschädigt oder keine Datenbank von Lumeranthe."));
  switch (fehler.grundcode()) {
    case SQLITE_READONLY_CODE:
      return t(QStringLiteral("Die Datenbank lässt sich nicht beschreiben: Die Datei oder ihr Ordner ist "
                              "schreibgeschützt."));
    case SQLITE_IOERR_CODE:
      return t(QStringLiteral("Beim Lesen oder Schreiben der Datei ist ein Fehler aufgetreten."));
    default:
      return {};
  }
}

// What a failed command left open would otherwise be committed by the next one.
void zuruecknehmen(Verbindung* verbindung) noexcept {
  if (!verbindung) return;
  try {
    if (verbindung->offen() && verbindung->in_transaktion()) verbindung->rollback();
  } catch (const std::exception& fehler) {
    qWarning("fenster: Zurückrollen fehlgeschlagen: %s", fehler.what());
  } catch (...) {
    qWarning("fenster: Zurückrollen fehlgeschlagen");
  }
}

// The application property that holds the rule object, so it is found again and never
// released before the application.
constexpr const char* REGEL_EIGENSCHAFT = "_taskleisten_dialogfilter";

class TaskleistenDialogFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* gegenstand, QEvent* ereignis) override {
    if constexpr (plattform::ist_windows()) {
      const auto art = ereignis->type();
      if (art == QEvent::WinIdChange || art == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(gegenstand);
        if (dialog && dialog->isWindow()) {
          _windows_taskleistenfenster(dialog);
          if (art == QEvent::Show) {
            // Qt may re-create or re-own the native window right after showing it.
            QPointer<QDialog> schwach(dialog);
            QTimer::singleShot(0, this, [schwach] {
              if (!schwach) return;
              _windows_taskleistenfenster(schwach);
              schwach->raise();
              schwach->activateWindow();
            });
          }
        }
      }
    }
    return false;  // never consumed
  }
};

}  // namespace

QObject* taskleisten_dialoge_installieren(QApplication& anwendung) {
  if (auto* vorhanden = anwendung.property(REGEL_EIGENSCHAFT).value<QObject*>()) return vorhanden;
  auto* regel = new TaskleistenDialogFilter(&anwendung);
  anwendung.installEventFilter(regel);
  anwendung.setProperty(REGEL_EIGENSCHAFT, QVariant::fromValue<QObject*>(regel));
  return regel;
}

void _windows_taskleistenfenster(QWidget* dialog) {
  if constexpr (plattform::ist_windows()) {
    if (!dialog) return;
    const auto kennung = static_cast<std::uintptr_t>(dialog->winId());
    if (kennung == 0) return;
    plattform::eigener_taskleisteneintrag(kennung);
  }
}

// ---- the boundary of a slot ----

QString fehlertext(std::exception_ptr fehler) {
  QString allgemein = t(QStringLiteral("Der Befehl ließ sich nicht ausführen: {fehler}"));
  QString was = t(QStringLiteral("unbekannter Fehler"));
  try {
    if (fehler) std::rethrow_exception(fehler);
  } catch (const Meldungsfehler& f) {
    return t(f.meldung());
  } catch (const DbFehler& f) {
    const QString grund = datenbankgrund(f);
    if (grund.isEmpty()) return allgemein.replace(QStringLiteral("{fehler}"), f.meldung());
    return allgemein.replace(QStringLiteral("{fehler}"), grund) + QStringLiteral("\n\n") +
           t(QStringLiteral("Meldung der Datenbank: {meldung}")).replace(QStringLiteral("{meldung}"), f.meldung());
  } catch (const std::exception& f) {
    was = QString::fromUtf8(f.what());
  } catch (...) {
  }
  return allgemein.replace(QStringLiteral("{fehler}"), was);
}

bool abfangen(Verbindung* verbindung, const std::function<void()>& tun, const Melder& melden) {
  std::exception_ptr fehler;
  try {
    if (tun) tun();
    return true;
  } catch (...) {
    fehler = std::current_exception();
  }
  // Out of the handler: the message may open a box with an event loop of its own.
  zuruecknehmen(verbindung);
  QString text;
  try {
    text = fehlertext(fehler);
    if (melden) {
      melden(text);
      return false;
    }
  } catch (const std::exception& f) {
    qWarning("fenster: Meldung nicht zeigbar: %s", f.what());
  } catch (...) {
  }
  qWarning("fenster: %s", qUtf8Printable(text));
  return false;
}

Verbindung* verbindung_von(Datenbank* db) { return db ? &db->con : nullptr; }

bool abfangen(QWidget* eltern, Verbindung* verbindung, const std::function<void()>& tun) {
  // The command may close and delete its own window.
  const QPointer<QWidget> wache(eltern);
  return abfangen(verbindung, tun, [wache](const QString& text) {
    rueckfrage::kritisch(wache.data(), t(QStringLiteral("Befehl nicht ausgeführt")), text);
  });
}

}  // namespace fenster
