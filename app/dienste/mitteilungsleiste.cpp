// The vendor's message bar: the fetch, the bar, the list box and the read marks.

#include "mitteilungsleiste.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "db.h"
#include "hintergrund.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;

// `db` binds to the window's pointer itself, not to the object behind it, so each `db->` call
// reaches the store that is open at that moment; a raw pointer copied here would dangle once the
// window replaces it.
Mitteilungsleiste::Mitteilungsleiste(const std::unique_ptr<Datenbank>& datenbank, QPushButton* glocke,
                                     QWidget* fenster, Anbindung anbindung, QWidget* eltern)
    : QFrame(eltern), db(datenbank), _glocke(glocke), _fenster(fenster), _anbindung(std::move(anbindung)) {
  setProperty("rolle", u"karte"_s);
  auto* zeile = new QHBoxLayout(this);
  zeile->setContentsMargins(12, 8, 10, 8);
  mitteilungs_text = new QLabel;
  mitteilungs_text->setWordWrap(true);
  // Message texts come from outside the program. Plain format shows markup in them letter for
  // letter, where the label's default would guess and might render it.
  mitteilungs_text->setTextFormat(Qt::PlainText);
  mitteilungs_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  zeile->addWidget(mitteilungs_text, 1);
  btn_mitteilung_link = new QPushButton(t(u"Weitere Informationen"_s));
  btn_mitteilung_schliessen = new QPushButton(t(u"Gelesen"_s));
  zeile->addWidget(btn_mitteilung_link);
  zeile->addWidget(btn_mitteilung_schliessen);
  connect(btn_mitteilung_link, &QPushButton::clicked, this, _sicher([this] { _mitteilung_link_oeffnen(); }));
  connect(btn_mitteilung_schliessen, &QPushButton::clicked, this, _sicher([this] { _mitteilung_gelesen(); }));
  hide();
}

// Starts a fetch unless the store is closed, the last check is too recent or a fetch is already
// running. `erzwingen` skips the interval test only; the other two hold for the bell as well.
void Mitteilungsleiste::_mitteilungen_pruefen(bool erzwingen) {
  if (!_anbindung.datenbank_offen()) return;
  if (!erzwingen && !signiert::faellig(db->einstellung(mitteilungen::LETZTE_PRUEFUNG),
                                       mitteilungen::PRUEFABSTAND_S, zeit::jetzt()))
    return;
  if (_mitteilungsauftrag) return;
  auto auftrag = std::make_shared<MitteilungsAuftrag>();
  // Connected before the job starts, so its result cannot be missed. The queued connection runs
  // the handler in the bar's own thread, where it may touch widgets, and not in the worker that
  // emits.
  connect(auftrag->signale, &MitteilungsSignale::fertig, this,
          _sicher([this](bool erfolg, const std::vector<mitteilungen::Mitteilung>& eintraege, const QString& fehler) {
            _mitteilungen_fertig(erfolg, eintraege, fehler);
          }),
          Qt::QueuedConnection);
  _mitteilungsauftrag = auftrag;
  hintergrund::starten(auftrag);
}

void Mitteilungsleiste::mitteilungen_anzeigen() {
  // A fetch that started by itself is not turned into a manual one: the user only gets this note,
  // and the result goes to the bar without the list box.
  if (_mitteilungsauftrag) {
    rueckfrage::information(_fenster, t(u"Mitteilungen"_s), t(u"Mitteilungen werden bereits abgerufen."_s));
    return;
  }
  if (!_anbindung.datenbank_offen()) return;  // no fetch would start, and the bell would stay disabled
  // Set before the start because `_mitteilungen_fertig` reads it to decide whether errors and the
  // list get a box.
  _mitteilungen_manuell = true;
  _glocke->setEnabled(false);
  _glocke->setToolTip(t(u"Mitteilungen werden aktualisiert …"_s));
  _mitteilungen_pruefen(true);
}

void Mitteilungsleiste::_mitteilungen_fertig(bool erfolg, const std::vector<mitteilungen::Mitteilung>& eintraege,
                                             const QString& fehler) {
  // Released before a box can open or an early return is taken; otherwise `_mitteilungen_pruefen`
  // would see a running job and refuse each later fetch.
  _mitteilungsauftrag.reset();
  // Read and cleared in one step, so no return below can leave the flag set for the next automatic
  // fetch.
  const bool manuell = std::exchange(_mitteilungen_manuell, false);
  _glocke->setEnabled(true);
  // A failure leaves the stored check time as it was, so it does not put off the next automatic
  // fetch. Without the bell it stays silent.
  if (!erfolg) {
    _glocke->setToolTip(t(u"Mitteilungen"_s));
    // The fetch's own German text: it names what failed.
    if (manuell) rueckfrage::warnung(_fenster, t(u"Mitteilungen nicht abrufbar"_s), fehler);
    return;
  }
  // The store may have been closed while the fetch ran, and the steps below read and write it.
  if (!_anbindung.datenbank_offen()) return;
  db->einstellung_setzen(mitteilungen::LETZTE_PRUEFUNG, zeit::jetzt_text());
  // Must precede `zeichen_setzen`, which draws the bell from this count.
  _mitteilungen_anzahl = static_cast<int>(eintraege.size());
  _anbindung.zeichen_setzen();  // the bell's colour and its tooltip with the count
  _mitteilungsstand.neu(eintraege, mitteilungen::gelesen_lesen(*db));
  _mitteilung_anzeigen();
  // The box gets the whole fetched list, messages already read included.
  if (manuell) _mitteilungsdialog_zeigen(eintraege);
}

void Mitteilungsleiste::_mitteilung_anzeigen() {
  // Held as a copy, so title and text stay valid while the box below is open, even if a new fetch
  // replaces the list meanwhile.
  const std::optional<mitteilungen::Mitteilung> m = _mitteilungsstand.aktuelle();
  if (!m) {
    hide();
    return;
  }
  mitteilungs_text->setText(mitteilungen::leistentext(*m));
  btn_mitteilung_link->setVisible(!m->link.isEmpty());
  // Fixed colours, the same in light and dark mode: the bar must read as a notice in both. The
  // first rule names the bar's own class: its label is a frame too and would take the border.
  const mitteilungen::Leistenfarben farben = mitteilungen::farben(m->wichtigkeit);
  setStyleSheet(
      u"Mitteilungsleiste { background: %1; border: 1px solid %2; border-radius: 6px; }"
      u" QLabel, QPushButton { background: transparent; color: #1f2937; }"_s.arg(farben.hintergrund, farben.rand));
  show();
  if (!_mitteilungsstand.kritische_box_faellig(*m)) return;
  QStringList knoepfe;
  if (!m->link.isEmpty()) knoepfe << t(u"Weitere Informationen"_s);
  knoepfe << t(u"OK"_s);
  // OK is the last button. With a link the buttons are link = 0 and OK = 1; without one OK is 0.
  // Index 0 therefore means the link only when `ok` is 1, which is what the test after the box
  // checks.
  const int ok = static_cast<int>(knoepfe.size()) - 1;
  const int wahl = rueckfrage::wahl(_fenster, rueckfrage::Art::warnung, t(u"Wichtige Mitteilung"_s), m->titel,
                                    knoepfe, ok, ok, m->text);
  if (wahl == 0 && ok == 1) _mitteilung_link_oeffnen();
}

void Mitteilungsleiste::_mitteilungsdialog_zeigen(const std::vector<mitteilungen::Mitteilung>& eintraege) {
  rueckfrage::information(_fenster, t(u"Mitteilungen"_s),
                          eintraege.empty() ? t(u"Derzeit gibt es keine aktiven Mitteilungen."_s)
                                            : mitteilungen::listentext(eintraege));
}

void Mitteilungsleiste::_mitteilung_link_oeffnen() {
  const std::optional<mitteilungen::Mitteilung> m = _mitteilungsstand.aktuelle();
  // The check let only https addresses in; the opener checks the address once more.
  if (m && !m->link.isEmpty()) _anbindung.adresse_oeffnen(m->link);
}

void Mitteilungsleiste::_mitteilung_gelesen() {
  const std::optional<mitteilungen::Mitteilung> m = _mitteilungsstand.aktuelle();
  if (!m) return;
  // Stored before the list in memory changes: if the write throws, the message stays in the bar.
  // With the store closed, the mark lasts only in memory.
  if (_anbindung.datenbank_offen()) mitteilungen::gelesen_merken(*db, m->id);
  _mitteilungsstand.gelesen(m->id);
  // Moves on to the next open message, or hides the bar when none is left.
  _mitteilung_anzeigen();
}
