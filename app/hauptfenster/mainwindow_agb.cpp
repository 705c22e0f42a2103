// The terms of use: the daily fetch of a newer version and the legal texts window. The terms,
// their dialogs and the consent gate live in app/dienste (agb, agb_dialog).

#include "mainwindow.h"

#include <QUrl>

#include "agb.h"
#include "agb_auftrag.h"
#include "agb_dialog.h"
#include "db.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

void Hauptfenster::_agb_pruefen() {
  if (!signiert::faellig(db->einstellung(agb::LETZTE_PRUEFUNG), agb::PRUEFABSTAND_S,
                         zeit::jetzt()))
    return;
  if (_agb_auftrag) return;
  auto auftrag = std::make_shared<AGBAuftrag>();
  connect(auftrag->signale, &AGBSignale::fertig, this,
          [this](const std::optional<signiert::Dokument>& dokument) { _agb_fertig(dokument); }, Qt::QueuedConnection);
  _agb_auftrag = auftrag;
  hintergrund::starten(auftrag);
}

void Hauptfenster::_agb_fertig(const std::optional<signiert::Dokument>& dokument) {
  _agb_auftrag.reset();
  if (!_datenbank_offen()) return;
  // Silent: new terms take effect at the next start, and a store error here only means the
  // next start fetches again.
  try {
    agb::cache_schreiben(*db, dokument);
    db->einstellung_setzen(agb::LETZTE_PRUEFUNG, zeit::jetzt_text());
  } catch (const std::exception&) {
  }
}

void Hauptfenster::rechtstexte_zeigen() { agb_dialog::rechtstexte_zeigen(*db, this, _rechtstext_oeffner()); }

void Hauptfenster::_rechtstext_leser(const QString& titel, const QString& text, const QString& schliessen_text) {
  agb_dialog::rechtstext_leser(this, titel, text, schliessen_text, _rechtstext_oeffner());
}

std::function<void(const QUrl&)> Hauptfenster::_rechtstext_oeffner() {
  return [fenster = QPointer<Hauptfenster>(this)](const QUrl& adresse) {
    if (fenster) fenster->_adresse_oeffnen(adresse.toString());
  };
}
