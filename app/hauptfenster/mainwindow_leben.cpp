// The main window's life after construction: geometry on a present screen, the tray, the
// silent run, the theme, the brand-logo refresh and the close handling.

#include "mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

#include "db.h"
#include "detailspalte.h"
#include "runner.h"
#include "texte.h"
#include "listentabelle.h"
#include "logoauftrag.h"
#include "programm.h"
#include "ressourcen.h"
#include "sprache.h"
#include "verlaufsdiagramm.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

constexpr int START_BREITE = 1380;
constexpr int START_HOEHE = 840;
constexpr int RAND_BREITE = 40;
constexpr int RAND_HOEHE = 60;
constexpr int OHNE_SCHIRM_BREITE = 1200;
constexpr int OHNE_SCHIRM_HOEHE = 800;
constexpr int ABLAGE_MELDUNG_MS = 6000;

// Strict: two hex digits per byte and nothing else (QByteArray::fromHex skips what it does
// not understand, which would let damaged text through).
std::optional<QByteArray> hex_lesen(const QString& text) {
  const QString rein = text.trimmed();
  if (rein.isEmpty() || rein.size() % 2 != 0) return std::nullopt;
  for (const QChar c : rein) {
    const char16_t u = c.unicode();
    if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) return std::nullopt;
  }
  return QByteArray::fromHex(rein.toLatin1());
}

mainwindow::Beendenfrage& beendenfrage() {
  static mainwindow::Beendenfrage frage;
  return frage;
}

}  // namespace

namespace mainwindow {

void ausgeben(const QString& text) {
  std::fputs(texte::nach_utf8(text).c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void beendenfrage_setzen(Beendenfrage frage) { beendenfrage() = std::move(frage); }

Beendenantwort beendenfrage_zeigen(QWidget* eltern) {
  Beendenantwort antwort;
  // On the heap behind a QPointer: a parent destroyed while the box runs takes the box along.
  QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, t(u"Lumeranthe beenden"_s),
                                              t(u"Möchten Sie Lumeranthe wirklich beenden?"_s), QMessageBox::NoButton,
                                              eltern);
  box->setTextFormat(Qt::PlainText);
  box->setCheckBox(new QCheckBox(t(u"Nicht mehr nachfragen"_s)));
  QPushButton* beenden = box->addButton(t(u"Beenden"_s), QMessageBox::AcceptRole);
  QPushButton* abbrechen = box->addButton(t(u"Abbrechen"_s), QMessageBox::RejectRole);
  box->setDefaultButton(abbrechen);
  box->setEscapeButton(abbrechen);
  box->exec();
  if (!box) return antwort;
  antwort.beenden = box->clickedButton() == beenden;
  antwort.nicht_mehr_fragen = box->checkBox() && box->checkBox()->isChecked();
  delete box;
  return antwort;
}

}  // namespace mainwindow

// ---- tray icon -----------------------------------------------------------------------------

void Ablage::meldung_zeigen(const QString& titel, const QString& text, QSystemTrayIcon::MessageIcon symbol,
                            int dauer_ms) {
  showMessage(titel, text, symbol, dauer_ms);
}

// ---- geometry ------------------------------------------------------------------------------

void Hauptfenster::_fenstergroesse_anwenden() {
  QString gespeichert;
  try {
    gespeichert = db->einstellung(einstellungstabelle::fenster_geometrie);
  } catch (const std::exception&) {
    gespeichert.clear();
  }
  if (!gespeichert.isEmpty()) {
    // Only a complete record: a cut-off one makes Qt shrink the window to almost nothing.
    const auto bytes = hex_lesen(gespeichert);
    if (bytes && bytes->size() >= saveGeometry().size() && restoreGeometry(*bytes)) {
      _ins_sichtbare_ruecken();
      return;
    }
  }
  QScreen* schirm = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!schirm) {
    resize(OHNE_SCHIRM_BREITE, OHNE_SCHIRM_HOEHE);
    return;
  }
  const QRect flaeche = schirm->availableGeometry();
  resize(std::min(START_BREITE, flaeche.width() - RAND_BREITE), std::min(START_HOEHE, flaeche.height() - RAND_HOEHE));
  QRect rahmen = frameGeometry();
  rahmen.moveCenter(flaeche.center());
  move(rahmen.topLeft());
}

void Hauptfenster::_ins_sichtbare_ruecken() {
  QScreen* schirm = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!schirm) return;
  const QRect flaeche = schirm->availableGeometry();
  if (width() > flaeche.width() || height() > flaeche.height())
    resize(std::min(width(), flaeche.width() - RAND_BREITE), std::min(height(), flaeche.height() - RAND_HOEHE));
  QRect rahmen = frameGeometry();
  if (!rahmen.intersects(flaeche)) {
    rahmen.moveCenter(flaeche.center());
  } else if (!flaeche.contains(rahmen)) {
    // Partly off the screen: moved just far enough to lie wholly on it.
    rahmen.moveLeft(std::clamp(rahmen.left(), flaeche.left(), std::max(flaeche.left(), flaeche.right() - rahmen.width() + 1)));
    rahmen.moveTop(std::clamp(rahmen.top(), flaeche.top(), std::max(flaeche.top(), flaeche.bottom() - rahmen.height() + 1)));
  } else {
    return;
  }
  move(rahmen.topLeft());
}

void Hauptfenster::_fenstergroesse_merken() {
  if (isMinimized() || still) return;
  try {
    db->einstellung_setzen(einstellungstabelle::fenster_geometrie, QString::fromLatin1(saveGeometry().toHex()));
  } catch (const std::exception&) {
    // Storing the geometry never fails the close.
  }
}

// ---- tray ----------------------------------------------------------------------------------

void Hauptfenster::_ablage_einrichten() {
  ablage = nullptr;
  if (still || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  auto* symbol = new Ablage(ressourcen::programm_icon(), this);
  symbol->setToolTip(QString::fromUtf8(programm::PROGRAMM));
  // The menu belongs to the window, which outlives the tray icon.
  auto* menue = new QMenu(this);
  menue->addAction(t(u"Fenster anzeigen"_s), this, _sicher([this] { _aus_ablage_holen(); }));
  menue->addAction(t(u"Jetzt alle abfragen"_s), this, _sicher([this] {
    if (_datenbank_offen()) abfragen(true);
  }));
  menue->addSeparator();
  menue->addAction(t(u"Beenden"_s), this, _sicher([this] { _wirklich_beenden(); }));
  symbol->setContextMenu(menue);
  connect(symbol, &QSystemTrayIcon::activated, this, _sicher([this](QSystemTrayIcon::ActivationReason grund) {
    if (grund == QSystemTrayIcon::DoubleClick) _aus_ablage_holen();
  }));
  symbol->show();
  ablage = symbol;
}

void Hauptfenster::_aus_ablage_holen() {
  showNormal();
  raise();
  activateWindow();
}

void Hauptfenster::_wirklich_beenden() {
  beenden_erzwungen = true;
  close();
}

// ---- silent run ----------------------------------------------------------------------------

void Hauptfenster::stiller_lauf() {
  lauf_fertig_beenden = true;
  QTimer::singleShot(STILL_START_MS, this, [this] {
    if (_datenbank_offen() && !_abfangen([this] { abfragen(true, true); })) {
      // The failure is on standard output already; a silent run must end all the same.
      QCoreApplication::quit();
      return;
    }
    if (lauf) return;  // the run's end quits
    // Nothing to query: say why on standard output and quit at once.
    if (meldung && meldung->text() != t(u"Bereit."_s)) mainwindow::ausgeben(meldung->text());
    QCoreApplication::quit();
  });
}

// ---- theme ---------------------------------------------------------------------------------

void Hauptfenster::thema_anwenden() {
  if (auto* anwendung = qobject_cast<QApplication*>(QCoreApplication::instance())) theme::anwenden(anwendung, dunkel);
  theme::titelleiste_faerben(this, dunkel);
  farben = theme::palette(dunkel);
  if (tabelle) {
    if (auto* kopf = qobject_cast<AuswahlKopf*>(tabelle->horizontalHeader())) kopf->farben_setzen(farben);
  }
  if (artikelliste->_haken_delegate) artikelliste->_haken_delegate->farben_setzen(farben);
  if (tabelle) tabelle->viewport()->update();
  // The retailers page's cells carry the palette's colours; another tab refills on its way there.
  if (shoptabelle && _reiter == u"shops"_s) shopliste_laden();
  // The name block's width follows the word mark's font, which the stylesheet sets.
  if (auto* namensblock = findChild<QWidget*>(u"namensblock"_s); namensblock && namensblock->layout())
    namensblock->setFixedWidth(namensblock->layout()->sizeHint().width() + 18);
  _zeichen_setzen();
  if (detailbereich && detailbereich->diagramm) detailbereich->diagramm->farben_setzen(farben);
  tabelle_laden();
}

// ---- brand logo ----------------------------------------------------------------------------

void Hauptfenster::_logo_vom_server_aktualisieren() {
  QString basis = programm::anbieter_url();
  while (basis.endsWith(u'/')) basis.chop(1);
  if (basis.isEmpty()) return;
  if (_logo_auftrag && _logo_auftrag->laeuft()) return;  // one logo job at a time
  auto auftrag = std::make_shared<LogoAuftrag>(basis + u"/logo"_s);
  connect(&auftrag->signale, &LogoSignale::fertig, this,
          _sicher([this](const QByteArray& daten, const QString& typ) { _logo_server_fertig(daten, typ); }),
          Qt::QueuedConnection);
  _logo_auftrag = auftrag;
  hintergrund::starten(auftrag);
}

void Hauptfenster::_logo_server_fertig(const QByteArray& daten, const QString& typ) {
  if (daten.isEmpty()) return;
  if (const auto vorhanden = ressourcen::logo_cache_suchen()) {
    QFile datei(*vorhanden);
    if (datei.size() <= LogoAuftrag::HOECHSTGROESSE && datei.open(QIODevice::ReadOnly) && datei.readAll() == daten)
      return;
  }
  // Only bytes that decode as a picture are stored; anything else would replace a working logo.
  if (QImage().loadFromData(daten) == false) return;
  if (!ressourcen::logo_speichern(daten, typ)) return;
  const QIcon icon = ressourcen::programm_icon();
  if (icon.isNull()) return;
  setWindowIcon(icon);
  QApplication::setWindowIcon(icon);
}

// ---- close handling ------------------------------------------------------------------------

void Hauptfenster::closeEvent(QCloseEvent* ereignis) {
  if (!_datenbank_offen()) {
    // Closed once already (the store is shut): nothing left to ask or to save.
    QMainWindow::closeEvent(ereignis);
    return;
  }
  auto einstellung = [this](const einstellungstabelle::Schalter& eintrag) {
    try {
      return db->einstellung(eintrag);
    } catch (const std::exception&) {
      return eintrag.standard;
    }
  };

  _fenstergroesse_merken();

  if (!beenden_erzwungen && !still && ablage && einstellung(einstellungstabelle::in_ablage_minimieren) &&
      einstellung(einstellungstabelle::zeitplan_aktiv)) {
    ereignis->ignore();
    hide();
    ablage->meldung_zeigen(QString::fromUtf8(programm::PROGRAMM),
                           t(u"Läuft im Hintergrund weiter, damit der Zeitplan greift.\n"
                             u"Beenden über das Symbol neben der Uhr."_s),
                           QSystemTrayIcon::Information, ABLAGE_MELDUNG_MS);
    return;
  }

  if (!beenden_erzwungen && !still && einstellung(einstellungstabelle::schliessen_bestaetigen)) {
    const mainwindow::Beendenfrage& frage = beendenfrage();
    const mainwindow::Beendenantwort antwort = frage ? frage(this) : mainwindow::beendenfrage_zeigen(this);
    if (!antwort.beenden) {
      ereignis->ignore();
      return;
    }
    if (antwort.nicht_mehr_fragen) {
      try {
        db->einstellung_setzen(einstellungstabelle::schliessen_bestaetigen, false);
      } catch (const std::exception&) {
      }
    }
    if (!_datenbank_offen()) {  // closed meanwhile from within the box's event loop
      QMainWindow::closeEvent(ereignis);
      return;
    }
  }

  // The run's end handling runs now, synchronously, while the store is still open.
  if (lauf) lauf->abbrechen();
  if (ablage) ablage->hide();
  beenden_erzwungen = true;

  const QPointer<Hauptfenster> selbst(this);
  // Weak pointers first: closing one window may delete another.
  QList<QPointer<QWidget>> andere;
  for (QWidget* fenster : QApplication::topLevelWidgets()) andere << fenster;
  for (const QPointer<QWidget>& fenster : andere) {
    if (!fenster || fenster == this) continue;
    try {
      fenster->close();
    } catch (...) {
      // A window that fails to close must not keep the program alive.
    }
  }
  if (!selbst) return;

  // The dashboard has no parent and reads the store: it goes before the store closes.
  delete _auswertungsfenster.data();
  // Closed, not destroyed: code that resumes after a nested event loop finds a closed store.
  db->schliessen();
  QMainWindow::closeEvent(ereignis);
  QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}
