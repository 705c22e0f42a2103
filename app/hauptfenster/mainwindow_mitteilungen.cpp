// Vendor messages: the check, the bell, the message bar and the list.

#include "mainwindow.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "db.h"
#include "mitteilungen.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;

void Hauptfenster::_mitteilungen_pruefen(bool erzwingen) {
  if (!_datenbank_offen()) return;
  if (!erzwingen && !signiert::faellig(db->einstellung(mitteilungen::LETZTE_PRUEFUNG),
                                       mitteilungen::PRUEFABSTAND_S, zeit::jetzt()))
    return;
  if (_mitteilungsauftrag) return;
  auto auftrag = std::make_shared<MitteilungsAuftrag>();
  connect(auftrag->signale, &MitteilungsSignale::fertig, this,
          _sicher([this](bool erfolg, const std::vector<mitteilungen::Mitteilung>& eintraege, const QString& fehler) {
            _mitteilungen_fertig(erfolg, eintraege, fehler);
          }),
          Qt::QueuedConnection);
  _mitteilungsauftrag = auftrag;
  hintergrund::starten(auftrag);
}

void Hauptfenster::mitteilungen_anzeigen() {
  if (_mitteilungsauftrag) {
    rueckfrage::information(this, t(u"Mitteilungen"_s), t(u"Mitteilungen werden bereits abgerufen."_s));
    return;
  }
  if (!_datenbank_offen()) return;  // no fetch would start, and the bell would stay disabled
  _mitteilungen_manuell = true;
  btn_mitteilungen->setEnabled(false);
  btn_mitteilungen->setToolTip(t(u"Mitteilungen werden aktualisiert …"_s));
  _mitteilungen_pruefen(true);
}

void Hauptfenster::_mitteilungen_fertig(bool erfolg, const std::vector<mitteilungen::Mitteilung>& eintraege,
                                        const QString& fehler) {
  _mitteilungsauftrag.reset();
  const bool manuell = std::exchange(_mitteilungen_manuell, false);
  btn_mitteilungen->setEnabled(true);
  if (!erfolg) {
    btn_mitteilungen->setToolTip(t(u"Mitteilungen"_s));
    // The fetch's own German text: it names what failed.
    if (manuell) rueckfrage::warnung(this, t(u"Mitteilungen nicht abrufbar"_s), fehler);
    return;
  }
  if (!_datenbank_offen()) return;
  db->einstellung_setzen(mitteilungen::LETZTE_PRUEFUNG, zeit::jetzt_text());
  _mitteilungen_anzahl = static_cast<int>(eintraege.size());
  _zeichen_setzen();  // the bell's colour and its tooltip with the count
  _mitteilungsstand.neu(eintraege, mitteilungen::gelesen_lesen(*db));
  _mitteilung_anzeigen();
  if (manuell) _mitteilungsdialog_zeigen(eintraege);
}

void Hauptfenster::_mitteilung_anzeigen() {
  const std::optional<mitteilungen::Mitteilung> m = _mitteilungsstand.aktuelle();
  if (!m) {
    mitteilungsleiste->hide();
    return;
  }
  mitteilungs_text->setText(mitteilungen::leistentext(*m));
  btn_mitteilung_link->setVisible(!m->link.isEmpty());
  // Fixed colours, the same in light and dark mode: the bar must read as a notice in both.
  const mitteilungen::Leistenfarben farben = mitteilungen::farben(m->wichtigkeit);
  mitteilungsleiste->setStyleSheet(
      u".QFrame { background: %1; border: 1px solid %2; border-radius: 6px; }"
      u" QLabel, QPushButton { background: transparent; color: #1f2937; }"_s.arg(farben.hintergrund, farben.rand));
  mitteilungsleiste->show();
  if (!_mitteilungsstand.kritische_box_faellig(*m)) return;
  QStringList knoepfe;
  if (!m->link.isEmpty()) knoepfe << t(u"Weitere Informationen"_s);
  knoepfe << t(u"OK"_s);
  const int ok = static_cast<int>(knoepfe.size()) - 1;
  const int wahl = rueckfrage::wahl(this, rueckfrage::Art::warnung, t(u"Wichtige Mitteilung"_s), m->titel, knoepfe,
                                    ok, ok, m->text);
  if (wahl == 0 && ok == 1) _mitteilung_link_oeffnen();
}

void Hauptfenster::_mitteilungsdialog_zeigen(const std::vector<mitteilungen::Mitteilung>& eintraege) {
  rueckfrage::information(this, t(u"Mitteilungen"_s),
                          eintraege.empty() ? t(u"Derzeit gibt es keine aktiven Mitteilungen."_s)
                                            : mitteilungen::listentext(eintraege));
}

void Hauptfenster::_mitteilung_link_oeffnen() {
  const std::optional<mitteilungen::Mitteilung> m = _mitteilungsstand.aktuelle();
  // The check let only https addresses in; the opener checks the address once more.
  if (m && !m->link.isEmpty()) _adresse_oeffnen(m->link);
}

void Hauptfenster::_mitteilung_gelesen() {
  const std::optional<mitteilungen::Mitteilung> m = _mitteilungsstand.aktuelle();
  if (!m) return;
  if (_datenbank_offen()) mitteilungen::gelesen_merken(*db, m->id);
  _mitteilungsstand.gelesen(m->id);
  _mitteilung_anzeigen();
}
