// The article list as the window offers it: the load, both views' rows and the zoom are
// forwarded to Artikelliste (app/liste/artikelliste.{h,cpp}); here stays the surface around the
// list (start page, list or retailers page) and its split with the details column.

#include "mainwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>

#include <algorithm>

#include "db.h"
#include "detailspalte.h"
#include "listenmodell.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

// ---- loading and rows --------------------------------------------------------------------------

void Hauptfenster::tabelle_laden() { artikelliste->tabelle_laden(); }
void Hauptfenster::_tabelle_laden() { artikelliste->_tabelle_laden(); }
bool Hauptfenster::_passt_zum_filter(const Zeile& eintrag, const std::vector<Zeile>& felder,
                                     const QStringList& suchbegriffe, Feldvorrat* vorrat) {
  return artikelliste->_passt_zum_filter(eintrag, felder, suchbegriffe, vorrat);
}
void Hauptfenster::_filterlisten_fuellen() { artikelliste->_filterlisten_fuellen(); }
void Hauptfenster::_zelle_betonen(QTableWidgetItem* zelle, int spalte) { artikelliste->_zelle_betonen(zelle, spalte); }
void Hauptfenster::_listenzoom_setzen(int prozent) { artikelliste->_listenzoom_setzen(prozent); }
QString Hauptfenster::_ansicht() const { return artikelliste->_ansicht(); }
void Hauptfenster::_ansicht_gewechselt() { artikelliste->_ansicht_gewechselt(); }
void Hauptfenster::_gruppen_zeigen(std::vector<listenmodell::Gruppeneintrag> eintraege, Listenvorrat& gemerkt,
                                   Feldvorrat& vorrat) {
  // The entries arrive by value and are moved on, so the list takes them over without a second
  // copy; gemerkt and vorrat stay the caller's objects.
  artikelliste->_gruppen_zeigen(std::move(eintraege), gemerkt, vorrat);
}
// Called on the class, not on artikelliste, so no list object's state goes into the key.
QString Hauptfenster::_gruppenschluessel(const Gruppe& gruppe) { return Artikelliste::_gruppenschluessel(gruppe); }
QString Hauptfenster::_haendler_bezeichnung(const Zeile& quelle, Feldvorrat* vorrat) {
  return artikelliste->_haendler_bezeichnung(quelle, vorrat);
}
QString Hauptfenster::_shop_artikelnummer(const Zeile& quelle, Feldvorrat* vorrat) {
  return artikelliste->_shop_artikelnummer(quelle, vorrat);
}
void Hauptfenster::_quellenzeile(int zeile, const Zeile& quelle, const Gruppe& gruppe, Feldvorrat* vorrat) {
  artikelliste->_quellenzeile(zeile, quelle, gruppe, vorrat);
}
void Hauptfenster::gruppe_umklappen(int zeile, int spalte) { artikelliste->gruppe_umklappen(zeile, spalte); }
bool Hauptfenster::_klick_traf_pfeil(int zeile) { return artikelliste->_klick_traf_pfeil(zeile); }
std::pair<QString, QString> Hauptfenster::_verfuegbarkeit(const Gruppe& gruppe) {
  return artikelliste->_verfuegbarkeit(gruppe);
}

// The surface is settled first, then the panel is filled. The pointer handed on refers to the
// caller's vector and holds only as long as that vector does.
void Hauptfenster::_umgebung_auffrischen(const Listenvorrat& gemerkt, const std::vector<Quelle>& quellen) {
  _oberflaeche_anpassen();
  // The sources go to the plausibility panel only while they are what the store holds: the
  // rebuild may have written a setting meanwhile, and the panel keeps what it makes of them
  // under the store's present mark.
  if (detailbereich && detailbereich->pruefliste)
    pruefungen_anzeigen(gemerkt.stand == db->con.stand() ? &quellen : nullptr);
}

// ---- surface -----------------------------------------------------------------------------------

void Hauptfenster::_oberflaeche_anpassen() {
  // Returns untouched once the store is closed or while the page stack does not exist; everything
  // below needs both.
  if (!_datenbank_offen() || !stapel) return;
  // Sources the list has already read under the store's present mark answer the question of
  // whether there is data; a null pointer means there are none, and the store counts its articles
  // instead.
  const std::vector<Quelle>* gelesen = artikelliste->gelesene_quellen(db->con.stand());
  const bool daten = gelesen ? !gelesen->empty() : db->anzahl_artikel() > 0;
  // The retailers page needs data as well as its tab: with an empty store the start page appears
  // even while that tab is chosen.
  const bool haendlerseite = _reiter == u"shops"_s && daten && shoptabelle;
  if (artikelliste->filterleiste) artikelliste->filterleiste->setVisible(daten && !haendlerseite);
  schritte_anzeigen();
  if (detailspalte) detailspalte->setVisible(daten && _details_gewuenscht && !haendlerseite);
  // Page 0 of the stack is the start page, page 1 the list; the retailers table is addressed by
  // its widget.
  if (haendlerseite)
    stapel->setCurrentWidget(shoptabelle);
  else
    stapel->setCurrentIndex(daten ? 1 : 0);
  _details_knopf_aktualisieren();
  // Comes after the column's visibility has been set, because it does nothing for a hidden column.
  _detailbreite_sicherstellen();
  if (!daten && start_begriff) start_begriff->setFocus();
}

void Hauptfenster::_details_knopf_aktualisieren() {
  if (!btn_details) return;
  // setChecked emits toggled when the state changes; blocked here, so that bringing the button in
  // line with the flag is not taken for a user's click.
  const QSignalBlocker ruhe(btn_details);
  btn_details->setChecked(_details_gewuenscht);
  btn_details->setText(_details_gewuenscht ? t(u"Details ausblenden"_s) : t(u"Details anzeigen"_s));
  btn_details->setToolTip(t(u"Schafft mehr Platz für die Liste; die Auswahl bleibt erhalten."_s));
}

void Hauptfenster::_details_umschalten(bool sichtbar) {
  // The flag is set before the surface is adapted, since visibility, button text and split are all
  // derived from it.
  _details_gewuenscht = sichtbar;
  if (_datenbank_offen()) db->einstellung_setzen(einstellungstabelle::details_sichtbar, sichtbar);
  _oberflaeche_anpassen();
  // Forced, so that showing the column restores the default split even if it still has a usable
  // width.
  if (sichtbar) _detailbreite_sicherstellen(true);
}

void Hauptfenster::_detailbreite_sicherstellen(bool erzwingen) {
  if (!_details_gewuenscht || !detailspalte || !hauptteiler) return;
  // Below 200 pixels the splitter has no useful width to divide yet.
  if (detailspalte->isHidden() || hauptteiler->width() < 200) return;
  const QList<int> teile = hauptteiler->sizes();
  // Unless forced, it steps in only when the last pane is narrower than 80 pixels, so a split the
  // user has dragged is kept.
  if (!erzwingen && !(teile.size() >= 2 && teile.last() < 80)) return;
  const int breite = hauptteiler->width();
  // A width of 1380 gives 1076 and 303. At 1000 the minimum applies, 780 and 300; the sum exceeds
  // the width, and QSplitter scales both to fit.
  hauptteiler->setSizes({std::max(520, breite * 78 / 100), std::max(300, breite * 22 / 100)});
}

void Hauptfenster::_teiler_stand_sichern() {
  if (!_datenbank_offen() || !hauptteiler) return;
  // saveState returns binary data; hex turns it into plain text that can be stored as a setting.
  db->einstellung_setzen(einstellungstabelle::teiler_stand, QString::fromLatin1(hauptteiler->saveState().toHex()));
}

// ---- details pane ------------------------------------------------------------------------------

void Hauptfenster::detail_anzeigen() {
  if (detailbereich) detailbereich->detail_anzeigen();
}

// A null pointer is a valid argument: _umgebung_auffrischen passes it when the store has moved on
// since the sources were read.
void Hauptfenster::pruefungen_anzeigen(const std::vector<Quelle>* alle_quellen) {
  if (detailbereich) detailbereich->pruefungen_anzeigen(alle_quellen);
}

void Hauptfenster::preisbelege_zeigen() { detailbereich->preisbelege_zeigen(); }
