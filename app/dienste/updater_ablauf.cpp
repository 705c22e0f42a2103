/*
 * Drives an update from the check to the installer's start as a chain of steps on the GUI thread.
 * pruefen starts a background job whose queued result reaches pruefung_fertig; an accepted offer
 * goes on to herunterladen, and that job's result reaches download_fertig, which copies the store
 * and then starts the installer. _unterwegs stays set across the whole chain, the open boxes
 * included, and is cleared before the closing signal goes out. _manifest carries the checked
 * manifest from the offer to the installer's start.
 */
#include "updater_ablauf.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QProgressDialog>
#include <QWidget>

#include "auftraege.h"
#include "fehler.h"
#include "programm.h"
#include "rueckfrage.h"
#include "signiert.h"
#include "sprache.h"
#include "texte.h"
#include "updater_auftraege.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// A Meldungsfehler gives its own text; for any other exception what() is read as UTF-8.
QString fehlertext(const std::exception& fehler) {
  if (const auto* meldung = dynamic_cast<const Meldungsfehler*>(&fehler)) return meldung->meldung();
  return QString::fromUtf8(fehler.what());
}

}  // namespace

Updateablauf::Updateablauf(QWidget* fenster, std::function<Datenbank*()> datenbank,
                           std::function<bool()> abfrage_laeuft)
    : QObject(fenster), _fenster(fenster), _datenbank(std::move(datenbank)), _abfrage_laeuft(std::move(abfrage_laeuft)) {}

Updateablauf::~Updateablauf() {
  // A job that is still running finds its signal object's receivers gone and drops the result.
  if (_fortschritt) delete _fortschritt.data();
}

QWidget* Updateablauf::eltern() {
  // A parent other than the main window counts only while it exists and is visible. Once it is
  // lost, the main window replaces it for the rest of the path, even if the old one is shown
  // again.
  if (_eltern && (_eltern == _fenster || _eltern->isVisible())) return _eltern;
  _eltern = _fenster;
  return _fenster;
}

void Updateablauf::pruefen(QWidget* dialog_eltern, QAbstractButton* ausloeser) {
  if (_unterwegs) {
    // The path under way keeps its parent and its button; its progress comes to the front.
    if (_fortschritt) {
      _fortschritt->raise();
      _fortschritt->activateWindow();
    }
    return;
  }
  _eltern = dialog_eltern ? dialog_eltern : _fenster;
  _ausloeser = ausloeser;
  // This comes before _unterwegs is set, so a refused request leaves nothing to undo and the
  // closing signal is emitted directly. An empty function counts as no query running.
  if (_abfrage_laeuft && _abfrage_laeuft()) {
    rueckfrage::information(eltern(), t(u"Aktualisierung"_s),
                            t(u"Bitte warten Sie, bis die laufende Abfrage abgeschlossen ist."_s));
    emit ohne_installation();
    return;
  }
  if (_ausloeser) {
    _ausloeser->setEnabled(false);
    _ausloeser->setText(t(u"Update wird geprüft …"_s));
  }
  auto auftrag = std::make_shared<UpdatePruefAuftrag>();
  // With `this` as the context the lambda runs on this object's thread, and the connection ends
  // when the object is destroyed, so the captured pointer is not used afterwards.
  connect(auftrag->signale, &UpdatePruefSignale::fertig, this,
          [this](bool erfolg, const std::optional<updater::Json>& manifest, const QString& fehler) {
            pruefung_fertig(erfolg, manifest, fehler);
          },
          Qt::QueuedConnection);
  // The job and the flag are stored before the start, so pruefung_laeuft and unterwegs already
  // answer true when the worker begins.
  _pruefauftrag = auftrag;
  _unterwegs = true;
  hintergrund::starten(auftrag);
}

void Updateablauf::pruefung_fertig(bool erfolg, const std::optional<updater::Json>& manifest,
                                   const QString& fehler) {
  _pruefauftrag.reset();
  // The button may have been destroyed with its dialog during the check; the QPointer is then
  // null. It is usable again before the boxes open, but a click meanwhile starts nothing because
  // _unterwegs is still true.
  if (_ausloeser) {
    _ausloeser->setEnabled(true);
    _ausloeser->setText(t(u"Nach Updates suchen"_s));
  }
  if (!erfolg || !manifest) {
    rueckfrage::warnung(eltern(), t(u"Aktualisierung nicht möglich"_s), fehler);
    beenden_ohne_installation();
    return;
  }
  const QString version = signiert::text((*manifest)["version"]);
  bool neuer = false;
  try {
    neuer = updater::ist_neuer(version);
  } catch (const std::exception& f) {
    rueckfrage::warnung(eltern(), t(u"Aktualisierung nicht möglich"_s), fehlertext(f));
    beenden_ohne_installation();
    return;
  }
  if (!neuer) {
    rueckfrage::information(eltern(), t(u"Lumeranthe ist aktuell"_s),
                            t(u"Sie verwenden bereits die aktuelle Version {version}."_s)
                                .replace(u"{version}"_s, QString::fromUtf8(programm::VERSION)));
    beenden_ohne_installation();
    return;
  }
  const int wahl = rueckfrage::wahl(eltern(), rueckfrage::Art::information, t(u"Aktualisierung verfügbar"_s),
                                    t(u"Lumeranthe {version} ist verfügbar."_s).replace(u"{version}"_s, version),
                                    {t(u"Herunterladen und installieren"_s), t(u"Später"_s)}, 0, 1,
                                    texte::trimmen(signiert::text((*manifest)["hinweise"])));
  // Only index 0, the first label, leads to the download; any other answer ends the path.
  if (wahl == 0)
    herunterladen(*manifest);
  else
    beenden_ohne_installation();
}

void Updateablauf::herunterladen(const updater::Json& manifest) {
  if (_downloadauftrag) return;  // one partial file, one writer
  _unterwegs = true;
  // Kept as a copy because installer_starten checks the file against it after the download.
  _manifest = manifest;
  QString ordner;
  try {
    // Settled before the dialog and the job exist, so a folder that cannot be made private ends
    // the path with nothing to clean up.
    ordner = updater::installer_ordner();
  } catch (const std::exception& f) {
    rueckfrage::warnung(eltern(), t(u"Update fehlgeschlagen"_s), fehlertext(f));
    beenden_ohne_installation();
    return;
  }
  // The null button text leaves out the cancel button, and the range 0 to 100 matches the whole
  // percentages the job sends.
  auto* dialog = new QProgressDialog(t(u"Das signierte Update wird heruntergeladen …"_s), QString(), 0, 100, eltern());
  dialog->setWindowTitle(t(u"Lumeranthe aktualisieren"_s));
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setMinimumDuration(0);
  // Without these two, reaching 100 would reset and hide the dialog, although the job reports its
  // result only after the size and hash checks and the renaming.
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  // Stays usable over a main window that the version lock disabled.
  dialog->setEnabled(true);
  dialog->setValue(0);
  dialog->show();
  _fortschritt = dialog;

  auto auftrag = std::make_shared<UpdateDownloadAuftrag>(manifest, ordner);
  connect(auftrag->signale, &UpdateDownloadSignale::fortschritt, dialog, &QProgressDialog::setValue,
          Qt::QueuedConnection);
  connect(auftrag->signale, &UpdateDownloadSignale::fertig, this,
          [this](bool erfolg, const QString& pfad, const QString& fehler) { download_fertig(erfolg, pfad, fehler); },
          Qt::QueuedConnection);
  _downloadauftrag = auftrag;
  hintergrund::starten(auftrag);
}

void Updateablauf::download_fertig(bool erfolg, const QString& pfad, const QString& fehler) {
  _downloadauftrag.reset();
  if (_fortschritt) {
    // deleteLater destroys the dialog only later, so the pointer is cleared by hand; otherwise
    // fortschritt() would still return the closed dialog while the boxes below are open.
    _fortschritt->close();
    _fortschritt->deleteLater();
    _fortschritt = nullptr;
  }
  if (!erfolg) {
    rueckfrage::warnung(eltern(), t(u"Update fehlgeschlagen"_s), fehler);
    beenden_ohne_installation();
    return;
  }
  QString kopie;
  try {
    // The store is asked for only now because it may have been closed during the download. A null
    // result throws into the same handler as a failed copy or start.
    Datenbank* db = _datenbank ? _datenbank() : nullptr;
    if (!db || !_manifest) throw Meldungsfehler(t(u"Die Datenbank ist nicht geöffnet."_s));
    // The copy comes first, so even a failed start leaves a fresh state to go back to.
    kopie = updater::datenbank_sichern(*db);
    updater::installer_starten(pfad, *_manifest);
  } catch (const std::exception& f) {
    rueckfrage::warnung(eltern(), t(u"Update nicht gestartet"_s), fehlertext(f));
    beenden_ohne_installation();
    return;
  }
  QWidget* ueber = eltern();
  rueckfrage::information(
      ueber, t(u"Update wird installiert"_s),
      t(u"Die Update-Datei wurde geprüft. Lumeranthe schließt sich jetzt automatisch, installiert die neue "
        "Version und startet danach wieder – Sie müssen nichts weiter tun."_s) +
          u"\n\n"_s + t(u"Ihre Datenbanksicherung liegt unter:"_s) + u"\n"_s + QDir::toNativeSeparators(kopie));
  // Closes the dialog the path was started from. The main window is left out, as its closing is up
  // to the receiver of installer_gestartet.
  if (auto* dialog = qobject_cast<QDialog*>(ueber); dialog && ueber != _fenster) dialog->accept();
  _unterwegs = false;
  emit installer_gestartet();
}

void Updateablauf::beenden_ohne_installation() {
  // The state is reset before the signal, so a receiver may call pruefen again at once.
  _unterwegs = false;
  _manifest.reset();
  emit ohne_installation();
}
