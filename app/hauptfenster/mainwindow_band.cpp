// The ribbon: one table of tabs and buttons, the tab row and the bands built from it, tab
// switching with the remembered tab, the selection-dependent state, the run lock, the icons,
// the theme switch and the cockpit openers.

#include "mainwindow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "aenderungsbericht.h"
#include "auswertungen.h"
#include "db.h"
#include "layouthilfe.h"
#include "marktposition.h"
#include "mitteilungsleiste.h"
#include "runner.h"
#include "texte.h"
#include "listentabelle.h"
#include "sprache.h"
#include "symbole.h"
#include "zuverlaessigkeit.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

using Knopfzeiger = QPushButton* Hauptfenster::*;

// Attribute name → member, for every button the ribbon table may name.
const std::map<QString, Knopfzeiger>& KNOPFTABELLE() {
  static const std::map<QString, Knopfzeiger> tabelle{
      {u"btn_neu"_s, &Hauptfenster::btn_neu},
      {u"btn_marktvergleich"_s, &Hauptfenster::btn_marktvergleich},
      {u"btn_alle"_s, &Hauptfenster::btn_alle},
      {u"btn_stopp"_s, &Hauptfenster::btn_stopp},
      {u"btn_bearbeiten"_s, &Hauptfenster::btn_bearbeiten},
      {u"btn_quelle"_s, &Hauptfenster::btn_quelle},
      {u"btn_profil_zuweisen"_s, &Hauptfenster::btn_profil_zuweisen},
      {u"btn_loeschen"_s, &Hauptfenster::btn_loeschen},
      {u"btn_shopschritt"_s, &Hauptfenster::btn_shopschritt},
      {u"btn_haendler_hinzu"_s, &Hauptfenster::btn_haendler_hinzu},
      {u"btn_vorlagen"_s, &Hauptfenster::btn_vorlagen},
      {u"btn_suchvorlage"_s, &Hauptfenster::btn_suchvorlage},
      {u"btn_maerkte"_s, &Hauptfenster::btn_maerkte},
      {u"btn_pruefmatrix"_s, &Hauptfenster::btn_pruefmatrix},
      {u"btn_auswertungshub"_s, &Hauptfenster::btn_auswertungshub},
      {u"btn_zuverlaessigkeit"_s, &Hauptfenster::btn_zuverlaessigkeit},
      {u"btn_aenderungsbericht"_s, &Hauptfenster::btn_aenderungsbericht},
      {u"btn_marktposition"_s, &Hauptfenster::btn_marktposition},
      {u"btn_quittieren"_s, &Hauptfenster::btn_quittieren},
      {u"btn_import"_s, &Hauptfenster::btn_import},
      {u"btn_export"_s, &Hauptfenster::btn_export},
      {u"btn_handbuch"_s, &Hauptfenster::btn_handbuch},
      {u"btn_rundgang"_s, &Hauptfenster::btn_rundgang},
      {u"btn_schritte"_s, &Hauptfenster::btn_schritte},
      {u"btn_supportpaket"_s, &Hauptfenster::btn_supportpaket},
      {u"btn_rechtliches"_s, &Hauptfenster::btn_rechtliches},
      {u"btn_update"_s, &Hauptfenster::btn_update},
  };
  return tabelle;
}

QString grund_auswahl() { return t(u"Dafür zuerst eine Zeile in der Liste auswählen."_s); }

}  // namespace

// Commands whose window is not part of this version: the button stays in its place, disabled,
// with the reason as its tooltip, and no lock release enables it; a call from elsewhere says so
// in the status line. An entry goes when its window arrives; every window is built now.
QString mainwindow::unverfuegbar(const QString& befehl) {
  static const std::map<QString, const char16_t*> gruende{};
  const auto grund = gruende.find(befehl);
  return grund == gruende.end() ? QString() : t(QString::fromUtf16(grund->second));
}

namespace {

// Keeps a group of a band row no wider than the row, so that at a width too narrow for the
// group on one line its own items wrap instead of being cut off at the row's edge.
class Gruppenbreite : public QObject {
 public:
  Gruppenbreite(QWidget* reihe, QWidget* gruppe) : QObject(reihe), _reihe(reihe), _gruppe(gruppe) {
    reihe->installEventFilter(this);
  }

  bool eventFilter(QObject* gegenstand, QEvent* ereignis) override {
    if (gegenstand == _reihe && ereignis->type() == QEvent::Resize) {
      const int breite = std::max(_reihe->contentsRect().width(), _gruppe->minimumSizeHint().width());
      if (_gruppe->maximumWidth() != breite) _gruppe->setMaximumWidth(breite);
    }
    return false;
  }

 private:
  QWidget* _reihe;
  QWidget* _gruppe;
};

// The selection label. A text wider than the label is shown on two lines, split after the
// caption ("Markiert:") so that the counts stay together on the second; a line that is still
// too wide is elided. The width is reserved once (auswahllabel_breite), so that a changing
// count never moves the buttons beside the label.
class Auswahlbeschriftung : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter maler(this);
    drawFrame(&maler);
    const QRect flaeche = contentsRect();
    const QFontMetrics masse(font());
    const QString ganz = text();
    QStringList zeilen{ganz};
    const qsizetype trenner = ganz.indexOf(u": "_s);
    if (masse.horizontalAdvance(ganz) > flaeche.width() && trenner > 0)
      zeilen = {ganz.left(trenner + 1), ganz.mid(trenner + 2)};
    const int zeilenhoehe = masse.lineSpacing();
    int y = flaeche.top() + (flaeche.height() - zeilenhoehe * static_cast<int>(zeilen.size())) / 2;
    for (const QString& zeile : zeilen) {
      style()->drawItemText(&maler, QRect(flaeche.left(), y, flaeche.width(), zeilenhoehe), alignment(), palette(),
                            isEnabled(), masse.elidedText(zeile, Qt::ElideRight, flaeche.width()), foregroundRole());
      y += zeilenhoehe;
    }
  }
};

// The width of the selection label: its short caption, or the two lines of a large selection
// ("Markiert:" over the counts), whichever is wider, plus the label's own frame.
int auswahllabel_breite(QLabel* label) {
  label->ensurePolished();  // the stylesheet's font, also before the first show
  const QFontMetrics masse(label->font());
  const QString gross =
      t(u"Markiert: {a} Artikel · {q} Quellen"_s).replace(u"{a}"_s, u"9999"_s).replace(u"{q}"_s, u"99999"_s);
  const qsizetype trenner = gross.indexOf(u": "_s);
  int text = masse.horizontalAdvance(t(u"Auswahl:"_s));
  if (trenner > 0)
    text = std::max({text, masse.horizontalAdvance(gross.left(trenner + 1)), masse.horizontalAdvance(gross.mid(trenner + 2))});
  else
    text = std::max(text, masse.horizontalAdvance(gross));
  // The stylesheet's padding and the frame.
  const QMargins rand = label->contentsMargins();
  return text + rand.left() + rand.right() + 2 * label->frameWidth() + 2;
}

// Runs one step of a sequence whose steps must not stop each other.
template <typename Schritt>
void fuer_sich(Schritt&& schritt) {
  try {
    schritt();
  } catch (...) {
  }
}

}  // namespace

std::vector<Bandreiter> Hauptfenster::_bandinhalt() {
  return {
      {u"artikel"_s,
       t(u"Artikel"_s),
       u"artikel"_s,
       {{u"btn_neu"_s, t(u"Artikel anlegen"_s), u"plus"_s, true},
        {u"btn_marktvergleich"_s, t(u"Marktvergleich"_s), u"suchen"_s},
        {u"btn_alle"_s, t(u"Preise aktualisieren  ▾"_s), u"abfragen"_s},
        {u"btn_stopp"_s, t(u"Abbrechen"_s), u"stopp"_s},
        {u"btn_bearbeiten"_s, t(u"Bearbeiten"_s), u"bearbeiten"_s},
        {u"btn_quelle"_s, t(u"Weitere Quelle"_s), u"quelle"_s},
        {u"btn_profil_zuweisen"_s, t(u"Markt / Profil"_s), u"markt"_s},
        {u"btn_loeschen"_s, t(u"Löschen"_s), u"loeschen"_s}}},
      {u"shops"_s,
       t(u"Händler"_s),
       u"shops"_s,
       {{u"btn_shopschritt"_s, t(u"Händler einrichten"_s), u"shops"_s, true},
        {u"btn_haendler_hinzu"_s, t(u"Händler hinzufügen"_s), u"plus"_s},
        {u"btn_vorlagen"_s, t(u"Preisstelle"_s), u"vorlage"_s},
        {u"btn_suchvorlage"_s, t(u"Suche"_s), u"suchen"_s},
        {u"btn_maerkte"_s, t(u"Märkte / Profile"_s), u"markt"_s},
        {u"btn_pruefmatrix"_s, t(u"Prüfmatrix"_s), u"bericht"_s}}},
      {u"auswertung"_s,
       t(u"Auswertung"_s),
       u"bericht"_s,
       {{u"btn_auswertungshub"_s, t(u"Auswertungs-Cockpit"_s), u"bericht"_s, true},
        {u"btn_aenderungsbericht"_s, t(u"Preisänderungen"_s), u"bericht"_s},
        {u"btn_marktposition"_s, t(u"Marktposition"_s), u"vergleich"_s},
        {u"btn_zuverlaessigkeit"_s, t(u"Datenqualität"_s), u"bericht"_s},
        {u"btn_quittieren"_s, t(u"Änderungen gesehen"_s), u"haken"_s}}},
      {u"import"_s,
       t(u"Import / Export"_s),
       u"daten"_s,
       {{u"btn_import"_s, t(u"Importieren"_s), u"importieren"_s, true},
        {u"btn_export"_s, t(u"Exportieren"_s), u"export"_s}}},
      {u"hilfe"_s,
       t(u"Hilfe"_s),
       u"hilfe"_s,
       {{u"btn_handbuch"_s, t(u"Benutzerhandbuch"_s), u"hilfe"_s, true},
        {u"btn_rundgang"_s, t(u"Tutorials"_s), u"artikel"_s},
        {u"btn_schritte"_s, t(u"Erste Schritte"_s), u"pfeil_rechts"_s},
        // A single "&" in a button caption marks a shortcut letter and is not shown.
        {u"btn_rechtliches"_s, t(u"AGB & Datenschutz"_s).replace(u"&"_s, u"&&"_s), u"hilfe"_s},
        {u"btn_update"_s, t(u"Nach Updates suchen"_s), u"abfragen"_s},
        {u"btn_supportpaket"_s, t(u"Supportpaket"_s), u"export"_s}}},
  };
}

QPushButton* Hauptfenster::_bandknopf(const QString& attribut) const {
  const auto& tabelle = KNOPFTABELLE();
  const auto eintrag = tabelle.find(attribut);
  return eintrag == tabelle.end() ? nullptr : this->*(eintrag->second);
}

void Hauptfenster::_band_bauen(QVBoxLayout* rahmen) {
  // The buttons the constructor did not make, with their actions and tooltips.
  struct Neu {
    QPushButton* Hauptfenster::*knopf;
    std::function<void()> tun;
    QString tooltip;
  };
  const Neu neue[] = {
      {&Hauptfenster::btn_shopschritt, [this] { shopschritt_ausfuehren(); }, {}},
      {&Hauptfenster::btn_haendler_hinzu, [this] { haendler_hinzufuegen(); },
       t(u"Empfohlene Händler für Ihr Land/Ihren Bereich auswählen und in den Marktvergleich aufnehmen. Für den "
         "Preisvergleich eines Artikels nutzen Sie „Suchen“ bzw. „Weitere Quelle“."_s)},
      {&Hauptfenster::btn_suchvorlage, [this] { shopsuchvorlage_bearbeiten(); }, {}},
      {&Hauptfenster::btn_maerkte, [this] { maerkte_verwalten(); },
       t(u"Märkte/Profile sind getrennte Anmelde-Zustände (z. B. zwei Filialen derselben Kette) – NICHT die "
         "Händler selbst. Hier melden Sie sich an und wählen Ihren Markt; die Händler richten Sie links ein."_s)},
      {&Hauptfenster::btn_pruefmatrix, [this] { haendler_pruefmatrix(); }, {}},
      {&Hauptfenster::btn_auswertungshub, [this] { auswertungen_zeigen(); },
       t(u"Öffnet das Auswertungs-Cockpit: umschaltbare Dashboards (Übersicht, Marktposition, Preisänderungen), "
         "druck- und mailbar."_s)},
      {&Hauptfenster::btn_aenderungsbericht, [this] { bericht_zeigen(); },
       t(u"Jede belegbare Preisänderung eines Zeitraums, gefiltert nach Bereich, Händler und Profil."_s)},
      {&Hauptfenster::btn_marktposition, [this] { marktposition_zeigen(); },
       t(u"Wo jeder eigene Verkaufspreis gegenüber der Marktmitte liegt – je Warengruppe und je Artikel."_s)},
      {&Hauptfenster::btn_zuverlaessigkeit, [this] { zuverlaessigkeit_zeigen(); }, {}},
      {&Hauptfenster::btn_handbuch, [this] { handbuch_zeigen(); }, {}},
      {&Hauptfenster::btn_rundgang, [this] { tutorial_hub(); },
       t(u"Interaktive Tutorials – einzeln startbar (Überblick, Artikel anlegen, Händler, Märkte/Profile)."_s)},
      {&Hauptfenster::btn_schritte, [this] { einrichtungshilfe_zeigen(); },
       t(u"Die ersten Schritte Seite für Seite, jede mit einem Knopf direkt an die passende Stelle im Programm."_s)},
      {&Hauptfenster::btn_supportpaket, [this] { supportpaket_erstellen(); },
       t(u"Datenschutzarmes Supportpaket erstellen: technische Summen ohne Artikel, Preise, Adressen, Anmeldungen "
         "oder E-Mail-Daten."_s)},
      {&Hauptfenster::btn_rechtliches, [this] { rechtstexte_zeigen(); },
       t(u"Die zugestimmten AGB und die Datenschutzerklärung jederzeit nachlesen (auch in englischer "
         "Übersetzung)."_s)},
      {&Hauptfenster::btn_update, [this] { nach_updates_suchen(); }, {}},
  };
  for (const Neu& eintrag : neue) {
    if (this->*eintrag.knopf) continue;
    auto* knopf = new QPushButton(this);
    knopf->hide();
    if (!eintrag.tooltip.isEmpty()) knopf->setToolTip(eintrag.tooltip);
    connect(knopf, &QPushButton::clicked, this, _sicher([tun = eintrag.tun] { tun(); }));
    this->*eintrag.knopf = knopf;
  }
  connect(btn_profil_zuweisen, &QPushButton::clicked, this, _sicher([this] { profil_zuweisen(); }));

  // Tab row.
  auto* reiterzeile = new QFrame;
  reiterzeile->setProperty("rolle", u"reiterzeile"_s);
  auto* reiterrahmen = new QVBoxLayout(reiterzeile);
  reiterrahmen->setContentsMargins(0, 4, 0, 0);
  reiterrahmen->setSpacing(0);
  auto* reiterfluss = new Flussbereich(nullptr, 0, 2);
  reiterrahmen->addWidget(reiterfluss);
  rahmen->addWidget(reiterzeile);

  const std::vector<Bandreiter> inhalt = _bandinhalt();
  for (const Bandreiter& tab : inhalt) {
    auto* knopf = new QPushButton(tab.name);
    knopf->setCheckable(true);
    knopf->setProperty("rolle", u"reiter"_s);
    knopf->setCursor(Qt::PointingHandCursor);
    knopf->setIconSize(QSize(16, 16));
    const QString schluessel = tab.schluessel;
    connect(knopf, &QPushButton::clicked, this, _sicher([this, schluessel] { reiter_waehlen(schluessel); }));
    reiterfluss->addWidget(knopf);
    reiter[tab.schluessel] = knopf;
  }

  // Band: one wrapping row per tab, only the chosen one visible.
  auto* band = new QFrame;
  band->setProperty("rolle", u"band"_s);
  auto* bandrahmen = new QVBoxLayout(band);
  bandrahmen->setContentsMargins(0, 7, 0, 7);
  bandrahmen->setSpacing(0);
  rahmen->addWidget(band);
  for (const Bandreiter& tab : inhalt) {
    auto* zeile = new Flussbereich(nullptr, 0, 6);
    if (tab.schluessel == u"artikel"_s) {
      zeile->addWidget(btn_zurueck);
      btn_zurueck->show();
    } else {
      auto* platz = new QWidget;
      platz->setObjectName(u"bandplatz"_s);
      platz->setFixedSize(38, 34);
      zeile->addWidget(platz);
    }
    // The selection label and the buttons behind it form one group that wraps as a whole:
    // where the row is too narrow they move together onto a row of their own instead of
    // leaving the last of them alone there.
    Flussbereich* gruppe = nullptr;
    for (const Bandknopf& eintrag : tab.knoepfe) {
      QPushButton* knopf = _bandknopf(eintrag.attribut);
      if (!knopf) continue;
      if (eintrag.attribut == u"btn_bearbeiten"_s) {
        zeile->addSpacing(8);
        gruppe = new Flussbereich(nullptr, 0, 6);
        gruppe->setObjectName(u"auswahlgruppe"_s);
        zeile->addWidget(gruppe);
        new Gruppenbreite(zeile, gruppe);
        auswahllabel = new Auswahlbeschriftung(t(u"Auswahl:"_s));
        auswahllabel->setProperty("rolle", u"bandgruppe"_s);
        // Flush against the buttons it names, in the width _zeichen_setzen reserves.
        auswahllabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auswahllabel->setFixedHeight(34);
        gruppe->addWidget(auswahllabel);
      }
      knopf->setText(eintrag.beschriftung);
      if (eintrag.haupt) knopf->setProperty("rolle", u"haupt"_s);
      if (gruppe)
        gruppe->addWidget(knopf);
      else
        zeile->addWidget(knopf);
      knopf->show();
    }
    zeile->addStretch();
    bandrahmen->addWidget(zeile);
    zeile->hide();
    baender[tab.schluessel] = zeile;
  }
  for (const Bandreiter& tab : inhalt)
    for (const Bandknopf& eintrag : tab.knoepfe) {
      const QString grund = mainwindow::unverfuegbar(eintrag.attribut);
      QPushButton* knopf = _bandknopf(eintrag.attribut);
      if (grund.isEmpty() || !knopf) continue;
      knopf->setEnabled(false);
      knopf->setToolTip(grund);
    }

  QString gemerkt = db->einstellung(einstellungstabelle::reiter);
  reiter_waehlen(gemerkt.isEmpty() ? u"artikel"_s : gemerkt);
}

void Hauptfenster::reiter_waehlen(const QString& schluessel) {
  QString wahl = schluessel == u"abfrage"_s ? u"artikel"_s : schluessel;
  if (!baender.count(wahl)) wahl = u"artikel"_s;
  _reiter = wahl;
  for (const auto& [name, knopf] : reiter) knopf->setChecked(name == wahl);
  for (const auto& [name, zeile] : baender) zeile->setVisible(name == wahl);
  if (_datenbank_offen()) db->einstellung_setzen(einstellungstabelle::reiter, wahl);
  _zeichen_setzen();
  if (shoptabelle) {
    _oberflaeche_anpassen();
    if (wahl == u"shops"_s) shopliste_laden();
    band_zustand();
  }
}

void Hauptfenster::band_zustand() {
  _schrittknopf_beschriften();
  // During a run the lock stays in force. The retailer-step rule does not look at the run and
  // a list reload re-enables the acknowledge button, so the lock is laid on again here.
  if (lauf) {
    _knoepfe_sperren(true);
    return;
  }
  // Each source once, even when a group row and one of its opened source rows are both meant.
  const std::vector<qint64> markiert = _markierte_ids();
  if (auswahllabel) {
    if (markiert.empty()) {
      auswahllabel->setText(t(u"Auswahl:"_s));
    } else {
      const auto [artikel, quellen] = _markierung_zaehlen();
      // One source is "1 Quelle" (and in English one article "1 article").
      const QString text = artikel == 1 ? (quellen == 1 ? t(u"Markiert: 1 Artikel · 1 Quelle"_s)
                                                        : t(u"Markiert: 1 Artikel · {q} Quellen"_s))
                                        : (quellen == 1 ? t(u"Markiert: {a} Artikel · 1 Quelle"_s)
                                                        : t(u"Markiert: {a} Artikel · {q} Quellen"_s));
      auswahllabel->setText(QString(text)
                                .replace(u"{a}"_s, QString::number(artikel))
                                .replace(u"{q}"_s, QString::number(quellen)));
    }
  }
  if (btn_bearbeiten) {
    // Wide enough for either caption, so that the buttons behind it stay where they are when
    // the caption changes with the selection.
    const QString stamm = t(u"Stammdaten bearbeiten"_s);
    const QString quelle = t(u"Händlerquelle bearbeiten"_s);
    for (const QString& beschriftung : {stamm, quelle}) {
      btn_bearbeiten->setText(beschriftung);
      _breite_sichern(btn_bearbeiten);
    }
    btn_bearbeiten->setText(_gewaehlte_gruppe() ? stamm : quelle);
  }
  const std::pair<QPushButton*, bool> regeln[] = {
      {btn_bearbeiten, _eine_auswahlzeile().has_value()},
      {btn_quelle, !markiert.empty()},
      {btn_profil_zuweisen, !markiert.empty()},
      {btn_loeschen, !markiert.empty()},
  };
  const QString grund = grund_auswahl();
  for (const auto& [knopf, frei] : regeln) {
    if (!knopf) continue;
    knopf->setEnabled(frei);
    if (!frei)
      knopf->setToolTip(grund);
    else if (knopf->toolTip() == grund)
      knopf->setToolTip(QString());
  }
}

void Hauptfenster::_knoepfe_sperren(bool laeuft) {
  for (const Bandreiter& tab : _bandinhalt()) {
    if (tab.schluessel == u"hilfe"_s) continue;
    for (const Bandknopf& eintrag : tab.knoepfe) {
      if (eintrag.attribut == u"btn_stopp"_s) continue;
      if (QPushButton* knopf = _bandknopf(eintrag.attribut))
        knopf->setEnabled(!laeuft && mainwindow::unverfuegbar(eintrag.attribut).isEmpty());
    }
  }
  if (btn_einstellungen) btn_einstellungen->setEnabled(!laeuft && mainwindow::unverfuegbar(u"btn_einstellungen"_s).isEmpty());
  if (btn_zurueck) btn_zurueck->setEnabled(!laeuft && schritte && schritte->moeglich());
  if (btn_stopp) {
    btn_stopp->show();
    btn_stopp->setEnabled(laeuft);
  }
  // Released with no run left: the selection decides again at once, not only after the reload
  // that normally follows.
  if (!laeuft && !lauf && !baender.empty()) band_zustand();
}

void Hauptfenster::_breite_sichern(QAbstractButton* knopf) {
  if (!knopf || knopf->text().isEmpty()) return;
  knopf->setMinimumWidth(std::max(knopf->minimumWidth(), knopf->sizeHint().width()));
}

void Hauptfenster::_zeichen_setzen() {
  const QString leise = farben.schrift_leise;
  if (logo) logo->setPixmap(symbole::logo(26, farben.akzent));
  if (btn_zurueck) btn_zurueck->setIcon(symbole::symbol(u"rueckgaengig"_s, leise, 17));
  const std::vector<Bandreiter> inhalt = _bandinhalt();
  for (const Bandreiter& tab : inhalt) {
    const auto eintrag = reiter.find(tab.schluessel);
    if (eintrag == reiter.end()) continue;
    QPushButton* knopf = eintrag->second;
    knopf->setIcon(symbole::symbol(tab.zeichen, knopf->isChecked() ? farben.schrift : leise, 16));
    QFont halbfett = knopf->font();
    halbfett.setWeight(QFont::DemiBold);
    const int noetig = QFontMetrics(halbfett).horizontalAdvance(knopf->text()) + 56;  // icon, gap, paddings, borders
    knopf->setMinimumWidth(std::max(knopf->minimumWidth(), noetig));
    for (const Bandknopf& eintrag_ : tab.knoepfe) {
      QPushButton* bandknopf = _bandknopf(eintrag_.attribut);
      if (!bandknopf) continue;
      const bool haupt = bandknopf->property("rolle").toString() == u"haupt"_s;
      bandknopf->setIcon(symbole::symbol(eintrag_.zeichen, haupt ? farben.akzent_schrift : leise, 16));
      bandknopf->setIconSize(QSize(16, 16));
      _breite_sichern(bandknopf);
    }
  }
  if (btn_mitteilungen) {
    const int anzahl = mitteilungsleiste ? mitteilungsleiste->_mitteilungen_anzahl.value_or(0) : 0;
    btn_mitteilungen->setIcon(symbole::symbol(u"mitteilungen"_s, anzahl > 0 ? farben.akzent : leise, 17));
    btn_mitteilungen->setText(QString());
    const QString grund = mainwindow::unverfuegbar(u"btn_mitteilungen"_s);
    btn_mitteilungen->setEnabled(grund.isEmpty());
    btn_mitteilungen->setToolTip(!grund.isEmpty() ? grund
                                 : anzahl > 0
                                     ? t(u"Mitteilungen ({anzahl})"_s).replace(u"{anzahl}"_s, QString::number(anzahl))
                                     : t(u"Mitteilungen"_s));
    btn_mitteilungen->setFixedSize(34, 34);
    btn_mitteilungen->setIconSize(QSize(17, 17));
  }
  if (btn_einstellungen) {
    btn_einstellungen->setIcon(symbole::symbol(u"einstellungen"_s, leise, 17));
    const QString grund = mainwindow::unverfuegbar(u"btn_einstellungen"_s);
    if (!grund.isEmpty()) btn_einstellungen->setEnabled(false);
    btn_einstellungen->setToolTip(grund.isEmpty() ? t(u"Einstellungen"_s) : grund);
    btn_einstellungen->setText(QString());
    btn_einstellungen->setFixedSize(34, 34);
    btn_einstellungen->setIconSize(QSize(17, 17));
  }
  if (auswahllabel) auswahllabel->setFixedWidth(auswahllabel_breite(auswahllabel));
  if (artikelliste->filterzeichen) artikelliste->filterzeichen->setPixmap(symbole::symbol(u"filter"_s, leise, 17).pixmap(17, 17));
  if (schalter_thema) {
    const QSignalBlocker ruhe(schalter_thema);
    schalter_thema->setChecked(dunkel);
    schalter_thema->farben_setzen(farben);
  }
}

void Hauptfenster::_thema_geschaltet(bool neu_dunkel) {
  if (neu_dunkel != dunkel) thema_wechseln();
}

void Hauptfenster::thema_wechseln() {
  dunkel = !dunkel;
  if (_datenbank_offen()) db->einstellung_setzen(einstellungstabelle::thema, dunkel ? u"dunkel"_s : u"hell"_s);
  thema_anwenden();
}

// ---- cockpits ------------------------------------------------------------------------------

void Hauptfenster::auswertungen_zeigen() {
  if (!_datenbank_offen()) return;
  // Made once and kept: closing only hides it, and opening it again builds it anew.
  if (auto* vorhanden = qobject_cast<AuswertungenFenster*>(_auswertungsfenster.data())) {
    vorhanden->neu_laden();
  } else {
    AuswertungenFenster::Einstellungen einstellen;
    if (mainwindow::unverfuegbar(u"btn_einstellungen"_s).isEmpty())
      einstellen = [this](const std::optional<QString>& reiter) { einstellungen(reiter); };
    _auswertungsfenster = new AuswertungenFenster(
        *db, dunkel, this, [this](const QString& kennung) { _cockpit_artikel_oeffnen(kennung); }, einstellen);
    layouthilfe::auf_schirm_einpassen(_auswertungsfenster);  // taller than a laptop screen
  }
  _auswertungsfenster->show();
  _auswertungsfenster->raise();
  _auswertungsfenster->activateWindow();
}

void Hauptfenster::bericht_zeigen() {
  if (!_datenbank_offen()) return;
  AenderungsberichtDialog dialog(*db, dunkel, this, [this](const QString& profil, const QString& adresse) {
    _shop_fenster_zeigen(profil, adresse);
  });
  dialog.exec();
}

void Hauptfenster::marktposition_zeigen() {
  if (!_datenbank_offen()) return;
  QString sprung;
  {
    MarktpositionDialog dialog(*db, dunkel, this);
    if (dialog.exec() == QDialog::Accepted) sprung = dialog.sprung();
  }
  // After the dialog is gone, so the article list comes to the front.
  if (!sprung.isEmpty()) _cockpit_artikel_oeffnen(sprung);
}

void Hauptfenster::zuverlaessigkeit_zeigen() {
  if (!_datenbank_offen()) return;
  ZuverlaessigkeitsDialog dialog(*db, dunkel, this);
  if (_dialog_ausfuehren(dialog) == QDialog::Accepted && dialog.reparatur)
    _zuverlaessigkeit_reparieren(dialog.reparatur->first, dialog.reparatur->second);
}

void Hauptfenster::_zuverlaessigkeit_reparieren(const QString& aktion, const QString& domain) {
  if (domain.isEmpty()) return;
  reiter_waehlen(u"shops"_s);
  int treffer = -1;
  if (shoptabelle) {
    // A retailer that is not listed must not leave an earlier one selected: the actions below
    // act on the selected retailer.
    shoptabelle->clearSelection();
    for (int zeile = 0; zeile < shoptabelle->rowCount() && treffer < 0; ++zeile) {
      const QTableWidgetItem* erste = shoptabelle->item(zeile, 0);
      if (erste && erste->data(shopseite::ROLLE_DOMAIN).toString() == domain &&
          !erste->data(shopseite::ROLLE_EINTRAG).isValid())
        treffer = zeile;
    }
    if (treffer >= 0) {
      shoptabelle->selectRow(treffer);
      shoptabelle->scrollToItem(shoptabelle->item(treffer, 0));
    }
  }
  if (aktion == u"preisstelle"_s) {
    vorlagen_verwalten(domain);  // names its retailer itself
    return;
  }
  if (treffer < 0) {
    meldung->setText(
        t(u"Der Händler „{domain}“ steht nicht in der Händlerliste."_s).replace(u"{domain}"_s, domain));
    return;
  }
  if (aktion == u"suche"_s)
    shopsuchvorlage_bearbeiten();
  else
    shop_oeffnen();
}

void Hauptfenster::_cockpit_artikel_oeffnen(const QString& kennung) {
  if (texte::trimmen(kennung).isEmpty()) return;
  fuer_sich([&] { reiter_waehlen(u"artikel"_s); });
  fuer_sich([&] {
    if (artikelliste->suche) artikelliste->suche->setText(kennung);  // the list reloads filtered on it at once
  });
  fuer_sich([&] {
    if (!tabelle || tabelle->rowCount() == 0) return;
    const QString gesucht = texte::falten(texte::trimmen(kennung));
    int ziel = 0;
    bool gefunden = false;
    for (int zeile = 0; zeile < tabelle->rowCount() && !gefunden; ++zeile)
      for (int spalte = 0; spalte < tabelle->columnCount() && !gefunden; ++spalte) {
        const QTableWidgetItem* zelle = tabelle->item(zeile, spalte);
        if (zelle && texte::falten(texte::trimmen(zelle->text())) == gesucht) {
          ziel = zeile;
          gefunden = true;
        }
      }
    tabelle->clearSelection();
    tabelle->selectRow(ziel);
    tabelle->scrollTo(tabelle->model()->index(ziel, 0));
  });
  auto vorholen = [this] {
    fuer_sich([this] {
      if (isMinimized())
        showNormal();
      else
        show();
      raise();
      activateWindow();
    });
  };
  vorholen();
  // Once more after the cockpit has had its own activation, which may take the front again.
  QTimer::singleShot(80, this, vorholen);
}
