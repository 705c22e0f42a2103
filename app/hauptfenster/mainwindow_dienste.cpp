// Vendor checks: the remote configuration with the version policy, the VAT rates and the
// retailer catalogue. Messages, updates, terms and help have files of their own.

#include "mainwindow.h"

#include <QFrame>
#include <QLabel>

#include "auftraege.h"
#include "db.h"
#include "konfig.h"
#include "programm.h"
#include "rueckfrage.h"
#include "shopregeln.h"
#include "sprache.h"
#include "steuersaetze.h"
#include "updater_ablauf.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// The informative text of both policy boxes: the vendor's hint, then the fixed sentence.
QString mit_hinweis(const QString& hinweis, const QString& satz) {
  return hinweis.isEmpty() ? satz : hinweis + u"\n\n"_s + satz;
}

}  // namespace

// ---- remote configuration and version policy -----------------------------------------------

void Hauptfenster::_versionspflicht_pruefen() {
  QString pflicht;
  try {
    pflicht = konfig::update_pflicht(*db);
  } catch (const std::exception&) {
    return;  // a malformed version text switches the policy off for this start
  }
  if (pflicht == u"sperre"_s) {
    _versionssperre_zeigen();
  } else if (pflicht == u"warnung"_s) {
    const QString version = QString::fromUtf8(programm::VERSION);
    if (db->einstellung(konfig::WARNUNG_GESEHEN) == version) return;
    db->einstellung_setzen(konfig::WARNUNG_GESEHEN, version);
    _versionswarnung_zeigen();
  }
}

void Hauptfenster::_versionswarnung_zeigen() {
  const QString zusatz = mit_hinweis(konfig::update_hinweis(*db), t(u"Bitte aktualisieren Sie bei Gelegenheit."_s));
  const int wahl = rueckfrage::wahl(this, rueckfrage::Art::information, t(u"Aktualisierung empfohlen"_s),
                                    t(u"Für Lumeranthe steht eine neuere Version bereit."_s),
                                    {t(u"Jetzt aktualisieren"_s), t(u"Später"_s)}, -1, 1, zusatz);
  if (wahl == 0) nach_updates_suchen();
}

void Hauptfenster::_versionssperre_zeigen() {
  const QString zusatz =
      mit_hinweis(konfig::update_hinweis(*db), t(u"Bitte aktualisieren Sie, um Lumeranthe weiter zu nutzen."_s));
  setEnabled(false);
  const int wahl = rueckfrage::wahl(this, rueckfrage::Art::warnung, t(u"Aktualisierung erforderlich"_s),
                                    t(u"Diese Version von Lumeranthe wird nicht mehr unterstützt."_s),
                                    {t(u"Jetzt aktualisieren"_s), t(u"Beenden"_s)}, 0, 1, zusatz);
  if (wahl == 0) {
    // An update path that ends without handing over to the installer (check failed, nothing
    // newer, download failed) must not leave a disabled window with no control: the lock
    // box comes back once that path is over, not while its boxes are still to come.
    connect(_update_ablauf(), &Updateablauf::ohne_installation, this, _sicher([this] {
              if (!beenden_erzwungen && _datenbank_offen()) _versionssperre_zeigen();
            }),
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    nach_updates_suchen();
    return;
  }
  beenden_erzwungen = true;
  close();
}

void Hauptfenster::_konfig_pruefen() {
  if (!signiert::faellig(db->einstellung(konfig::LETZTE_PRUEFUNG),
                         konfig::PRUEFABSTAND_S, zeit::jetzt()))
    return;
  if (_konfig_auftrag) return;
  auto auftrag = std::make_shared<KonfigAuftrag>();
  connect(auftrag->signale, &KonfigSignale::fertig, this,
          [this](const std::optional<signiert::Dokument>& dokument) { _konfig_fertig(dokument); },
          Qt::QueuedConnection);
  _konfig_auftrag = auftrag;
  hintergrund::starten(auftrag);
}

void Hauptfenster::_konfig_fertig(const std::optional<signiert::Dokument>& dokument) {
  _konfig_auftrag.reset();
  if (!_datenbank_offen()) return;
  // Silent: a store error here only means the next start fetches again.
  try {
    konfig::cache_schreiben(*db, dokument);
    db->einstellung_setzen(konfig::LETZTE_PRUEFUNG, zeit::jetzt_text());
  } catch (const std::exception&) {
  }
}

// ---- VAT rates and retailer catalogue ------------------------------------------------------

void Hauptfenster::_shopregeln_pruefen() {
  if (!signiert::faellig(db->einstellung(shopregeln::LETZTE_PRUEFUNG),
                         shopregeln::PRUEFABSTAND_S, zeit::jetzt()))
    return;
  if (_shopregeln_auftrag) return;
  auto auftrag = std::make_shared<ShopRegelnAuftrag>();
  connect(auftrag->signale, &ShopRegelnSignale::steuersaetze, this,
          [this](const signiert::Dokument& dokument) { _steuersaetze_fertig(dokument); }, Qt::QueuedConnection);
  connect(auftrag->signale, &ShopRegelnSignale::fertig, this,
          [this](bool erfolg, const std::optional<signiert::Dokument>& dokument, const QString& fehler) {
            _shopregeln_fertig(erfolg, dokument, fehler);
          },
          Qt::QueuedConnection);
  _shopregeln_auftrag = auftrag;
  hintergrund::starten(auftrag);
}

void Hauptfenster::_steuersaetze_fertig(const signiert::Dokument& dokument) {
  if (!_datenbank_offen()) return;
  try {
    steuersaetze::uebernehmen(*db, dokument);
  } catch (const std::exception&) {
  }
}

void Hauptfenster::_shopregeln_fertig(bool erfolg, const std::optional<signiert::Dokument>& dokument,
                                      const QString&) {
  _shopregeln_auftrag.reset();
  if (!erfolg || !_datenbank_offen()) return;
  try {
    db->einstellung_setzen(shopregeln::LETZTE_PRUEFUNG, zeit::jetzt_text());
    if (dokument) shopregeln::anwenden(*db, dokument->inhalt);
  } catch (const std::exception&) {
    // A catalogue that fails while applying is applied again after the next fetch.
  }
}
