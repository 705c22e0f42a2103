// The article list: its column vocabulary, loading, filter lists, the surface around it
// (start page, list or retailers page), zoom, the details column and the card builders.
// The row filling, the grouped view and the column state come with their own work; their
// entry points are here so the window is complete.

#include "mainwindow.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "db.h"
#include "grundlagen/texte.h"
#include "grundlagen/zahltext.h"
#include "mainwindow_tabelle.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// Tens, an exact half going to the even ten (75 and 85 both give 80), clamped to the zoom range.
int zoom_runden(qint64 prozent) {
  const double zehner = zahltext::runden_ganz(static_cast<double>(prozent) / 10.0);
  const double begrenzt = std::clamp(zehner * 10.0, double(ZoomTabelle::ZOOM_MIN), double(ZoomTabelle::ZOOM_MAX));
  return static_cast<int>(begrenzt);
}

// Re-selects the entry whose item data is `wert`, else the first entry.
void auswahl_wiederherstellen(QComboBox* feld, const QString& wert) {
  const int index = wert.isEmpty() ? 0 : feld->findData(wert);
  feld->setCurrentIndex(index < 0 ? 0 : index);
}

}  // namespace

namespace mainwindow {

const QStringList& SPALTEN() {
  // Built on first use, which comes after the language is fixed at start.
  static const QStringList titel{
      QString(),          t(u"Eigene Nr."_s), t(u"Bezeichnung"_s),      t(u"Preis"_s),
      t(u"Änderung"_s),  t(u"Händler"_s),   t(u"Markt / Profil"_s),   t(u"Bereich"_s),
      t(u"Status"_s),     t(u"Währung"_s),   t(u"Felder"_s),           t(u"Letzte Abfrage"_s),
      t(u"Adresse"_s),    t(u"Netto"_s),      t(u"Brutto"_s),           t(u"Menge"_s),
  };
  return titel;
}

int zoom_aus_einstellung(const QString& text) {
  bool ok = false;
  const qint64 wert = texte::trimmen(text).toLongLong(&ok);
  return zoom_runden(ok ? wert : 100);
}

}  // namespace mainwindow

// ---- loading ---------------------------------------------------------------------------------

void Hauptfenster::tabelle_laden() {
  if (_filter_sperre || !_datenbank_offen()) return;
  _tabelle_baut = true;
  try {
    _tabelle_laden();
  } catch (...) {
    _tabelle_baut = false;
    throw;
  }
  _tabelle_baut = false;
  _haken_stand_veraltet();
  if (!baender.empty()) band_zustand();
}

void Hauptfenster::_tabelle_laden() {
  // The rows themselves are filled by the list views; so far the counter, the change button
  // and the surface follow the store.
  const std::vector<Quelle> quellen = db->alle_artikel();
  std::set<QString> artikel;
  bool geaendert = false;
  for (const Quelle& quelle : quellen) {
    artikel.insert(texte::klein(texte::trimmen(Datenbank::_wert(quelle, u"eigene_nummer"_s).text())));
    geaendert = geaendert || Datenbank::_wert(quelle, u"geaendert"_s, 0).ganz().value_or(0) != 0;
  }
  auto anzahl = [](qsizetype n, const QString& eins, const QString& viele) {
    return n == 1 ? t(eins) : t(viele).replace(u"{zahl}"_s, QString::number(n));
  };
  const QString teil_artikel = anzahl(qsizetype(artikel.size()), u"1 Artikel"_s, u"{zahl} Artikel"_s);
  const QString teil_quellen = anzahl(qsizetype(quellen.size()), u"1 Quelle"_s, u"{zahl} Quellen"_s);
  const QString trenner = u8("   ·   ");
  if (zaehler)
    zaehler->setText(_ansicht() == u"gruppe"_s ? teil_artikel + trenner + teil_quellen
                                                : teil_quellen + trenner + teil_artikel);
  if (btn_quittieren) btn_quittieren->setEnabled(geaendert);
  if (btn_filter_weg) btn_filter_weg->setEnabled(!_suchbegriffe.isEmpty() || (suche && !suche->text().trimmed().isEmpty()));
  _filterchips_aktualisieren();
  _oberflaeche_anpassen();
  if (pruefliste) pruefungen_anzeigen();
  if (tabelle) {
    tabelle->setRowCount(0);
    tabelle->setColumnCount(static_cast<int>(mainwindow::SPALTEN().size()));
    tabelle->setHorizontalHeaderLabels(mainwindow::SPALTEN());
  }
}

void Hauptfenster::_filterlisten_fuellen() {
  if (!_datenbank_offen()) return;
  _filter_sperre = true;
  try {
    const QString shop = filter_shop->currentData().toString();
    filter_shop->clear();
    filter_shop->addItem(t(u"Alle Händler"_s), QString());
    for (const auto& [domain, anzahl] : db->alle_domains())
      filter_shop->addItem(domain + u"  ("_s + QString::number(anzahl) + u')', domain);
    auswahl_wiederherstellen(filter_shop, shop);

    const QString profil = filter_profil->currentData().toString();
    filter_profil->clear();
    filter_profil->addItem(t(u"Alle Profile"_s), QString());
    for (const Zeile& zeile : db->profile()) {
      const QString name = zeile.text(u"name"_s);
      filter_profil->addItem(name + u"  ("_s + QString::number(zeile.ganz(u"artikel"_s).value_or(0)) + u')', name);
    }
    auswahl_wiederherstellen(filter_profil, profil);

    const QString bereich = filter_bereich->currentData().toString();
    filter_bereich->clear();
    filter_bereich->addItem(t(u"Alle Bereiche"_s), QString());
    for (const QString& name : db->alle_bereiche()) filter_bereich->addItem(name, name);
    auswahl_wiederherstellen(filter_bereich, bereich);
  } catch (...) {
    _filter_sperre = false;
    throw;
  }
  _filter_sperre = false;
}

// ---- surface -----------------------------------------------------------------------------------

void Hauptfenster::_oberflaeche_anpassen() {
  if (!_datenbank_offen() || !stapel) return;
  const bool daten = db->anzahl_artikel() > 0;
  const bool haendlerseite = _reiter == u"shops"_s && daten && shoptabelle;
  if (filterleiste) filterleiste->setVisible(daten && !haendlerseite);
  schritte_anzeigen();
  if (detailspalte) detailspalte->setVisible(daten && _details_gewuenscht && !haendlerseite);
  if (haendlerseite)
    stapel->setCurrentWidget(shoptabelle);
  else
    stapel->setCurrentIndex(daten ? 1 : 0);
  _details_knopf_aktualisieren();
  _detailbreite_sicherstellen();
  if (!daten && start_begriff) start_begriff->setFocus();
}

void Hauptfenster::_details_knopf_aktualisieren() {
  if (!btn_details) return;
  const QSignalBlocker ruhe(btn_details);
  btn_details->setChecked(_details_gewuenscht);
  btn_details->setText(_details_gewuenscht ? t(u"Details ausblenden"_s) : t(u"Details anzeigen"_s));
  btn_details->setToolTip(t(u"Schafft mehr Platz für die Liste; die Auswahl bleibt erhalten."_s));
}

void Hauptfenster::_details_umschalten(bool sichtbar) {
  _details_gewuenscht = sichtbar;
  if (_datenbank_offen()) db->einstellung_setzen(u"details_sichtbar"_s, sichtbar ? u"1"_s : u"0"_s);
  _oberflaeche_anpassen();
  if (sichtbar) _detailbreite_sicherstellen(true);
}

void Hauptfenster::_detailbreite_sicherstellen(bool erzwingen) {
  if (!_details_gewuenscht || !detailspalte || !hauptteiler) return;
  if (detailspalte->isHidden() || hauptteiler->width() < 200) return;
  const QList<int> teile = hauptteiler->sizes();
  if (!erzwingen && !(teile.size() >= 2 && teile.last() < 80)) return;
  const int breite = hauptteiler->width();
  hauptteiler->setSizes({std::max(520, breite * 78 / 100), std::max(300, breite * 22 / 100)});
}

void Hauptfenster::_teiler_stand_sichern() {
  if (!_datenbank_offen() || !hauptteiler) return;
  db->einstellung_setzen(u"teiler_stand"_s, QString::fromLatin1(hauptteiler->saveState().toHex()));
}

void Hauptfenster::_listenzoom_setzen(int prozent) {
  const int wert = zoom_runden(prozent);
  if (listenzoom->value() != wert) {
    listenzoom->setValue(wert);  // comes back here with the rounded value
    return;
  }
  tabelle->zoom_setzen(wert);
  listenzoom_text->setText(QString::number(wert) + u" %"_s);
  _zoom_speichertakt->start();
}

QString Hauptfenster::_ansicht() const {
  if (!ansichtswahl) return u"gruppe"_s;
  const QString wert = ansichtswahl->currentData().toString();
  return wert.isEmpty() ? u"gruppe"_s : wert;
}

void Hauptfenster::_ansicht_gewechselt() { tabelle_laden(); }

// ---- card builders -----------------------------------------------------------------------------

std::pair<QFrame*, QVBoxLayout*> Hauptfenster::_karte(const QString& titel) {
  auto* rahmen = new QFrame;
  rahmen->setProperty("rolle", u"karte"_s);
  auto* innen = new QVBoxLayout(rahmen);
  innen->setContentsMargins(14, 11, 14, 12);
  innen->setSpacing(8);
  if (!titel.isEmpty()) {
    auto* kopf = new QLabel(titel);
    kopf->setProperty("rolle", u"kartentitel"_s);
    innen->addWidget(kopf);
  }
  return {rahmen, innen};
}

std::pair<QHBoxLayout*, QLabel*> Hauptfenster::_angabe(const QString& name, const QString& wert) {
  auto* zeile = new QHBoxLayout;
  zeile->setContentsMargins(0, 0, 0, 0);
  auto* beschriftung = new QLabel(name);
  beschriftung->setProperty("rolle", u"hinweis"_s);
  zeile->addWidget(beschriftung);
  zeile->addStretch();
  auto* wertfeld = new QLabel(wert);
  wertfeld->setProperty("rolle", u"angabe"_s);
  wertfeld->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  wertfeld->setTextInteractionFlags(Qt::TextSelectableByMouse);
  zeile->addWidget(wertfeld);
  return {zeile, wertfeld};
}

// ---- grouped view and column state: filled in by their own work --------------------------------

void Hauptfenster::gruppe_umklappen(int, int) {}

void Hauptfenster::_breiten_sichern() {}

void Hauptfenster::_reihenfolge_geaendert(int, int, int) {}

void Hauptfenster::spaltenmenue(const QPoint&) {}
