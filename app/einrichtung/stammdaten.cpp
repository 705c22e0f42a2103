/*
 * Builds two edit dialogs and turns their widgets back into plain values. A constructor fills the
 * fields, accept() refuses bad input by returning before QDialog::accept(), and the const getters
 * read the widgets after the dialog has closed. preis_lesen is the shared reader of typed prices:
 * accept() and the getters run it on the same text, so a price that passed the check reads the
 * same afterwards. The getters report no errors and drop what they cannot read, so call them after
 * an accepted dialog.
 */
#include "stammdaten.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "rueckfrage.h"
#include "texte.h"
#include "zahltext.h"
#include "picker_beschriftung.h"
#include "price_parse.h"
#include "sprache.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

constexpr int STUFEN = 3;
// Upper end of the quantity fields; stored quantities are clamped to it before they are narrowed
// to int.
constexpr int MENGE_MAX = 999999;

QLineEdit* textfeld(const QString& name, const QString& wert = {}) {
  auto* feld = new QLineEdit(wert);
  feld->setObjectName(name);
  return feld;
}

// Each entry pairs a translated caption with a fixed key as item data. The getters read the key
// through currentData(), so the language does not change what is returned. With mit_auto the key
// "auto" stands at index 0, without it "brutto" does, and index 0 is where waehlen() falls back
// to.
QComboBox* basisliste(const QString& name, bool mit_auto) {
  auto* liste = new QComboBox;
  liste->setObjectName(name);
  if (mit_auto) liste->addItem(t(u"Automatisch"_s), u"auto"_s);
  liste->addItem(t(u"Brutto"_s), u"brutto"_s);
  liste->addItem(t(u"Netto"_s), u"netto"_s);
  theme::klappliste_einrichten(liste);
  return liste;
}

// Selects the entry whose data is `wert`; an unknown value keeps the first entry.
void waehlen(QComboBox* liste, const QString& wert) {
  // findData gives -1 for an unknown key. Setting the index from code does not emit
  // QComboBox::activated, which the bulk dialog listens to, so a preselection made here ticks no
  // box.
  const int index = liste->findData(wert);
  liste->setCurrentIndex(index >= 0 ? index : 0);
}

QDoubleSpinBox* satzfeld(const QString& name, const QString& suffix) {
  auto* feld = new QDoubleSpinBox;
  feld->setObjectName(name);
  feld->setRange(0.0, 100.0);
  feld->setDecimals(1);
  feld->setSingleStep(1.0);
  feld->setSuffix(suffix);
  theme::zahlfelder_einrichten(feld);
  return feld;
}

QFrame* statusfeld(QLabel* inhalt) {
  auto* rahmen = new QFrame;
  rahmen->setProperty("rolle", u"statusfeld"_s);
  auto* layout = new QVBoxLayout(rahmen);
  layout->addWidget(inhalt);
  return rahmen;
}

// A window's layout counts a word-wrapping label with a single line in its minimum. At its
// minimum height the window then squeezes its fields by the lines its hints really wrap to,
// cutting their text. This keeps the window's minimum height at what its layout needs at
// the current width.
class Hoehenwaechter : public QObject {
 public:
  // Parented to the watched window, which deletes it with itself; that is why callers create it
  // with new and keep no pointer.
  explicit Hoehenwaechter(QWidget* fenster) : QObject(fenster), _fenster(fenster) {
    fenster->installEventFilter(this);
  }

  // Runs before the window handles the event. At a Resize the window already has its new size, so
  // anpassen() can measure with width().
  bool eventFilter(QObject* gegenstand, QEvent* ereignis) override {
    if (gegenstand == _fenster && (ereignis->type() == QEvent::Show || ereignis->type() == QEvent::Resize))
      anpassen();
    // False lets the event go on to the window; true would swallow its show and resize handling.
    return false;
  }

 private:
  void anpassen() {
    QLayout* layout = _fenster->layout();
    if (!layout || !layout->hasHeightForWidth()) return;
    const int noetig = layout->totalHeightForWidth(_fenster->width());
    // Raising the minimum can enlarge the window and so bring another Resize back here. The
    // comparison ends that loop: at a width of 650 that needs 580, the first pass sets 580, the
    // second finds 580 and does nothing. The minimum also falls again when a wider window needs
    // fewer lines.
    if (noetig > 0 && noetig != _fenster->minimumHeight()) _fenster->setMinimumHeight(noetig);
  }

  QWidget* _fenster;
};

// A row of widgets without margins, for one line of a form.
QWidget* zeile(const QList<QWidget*>& teile, bool dehnen_am_ende = true) {
  auto* behaelter = new QWidget;
  auto* layout = new QHBoxLayout(behaelter);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* teil : teile) layout->addWidget(teil);
  if (dehnen_am_ende) layout->addStretch(1);
  return behaelter;
}

// "Speichern"-like main button and "Abbrechen" of a dialog, wired to its accept and reject.
QDialogButtonBox* knopfleiste(QDialog* dialog, const QString& text, const QString& name) {
  auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
  QPushButton* haupt = knoepfe->button(QDialogButtonBox::Save);
  haupt->setText(text);
  haupt->setObjectName(name);
  haupt->setProperty("rolle", u"haupt"_s);
  QPushButton* abbrechen = knoepfe->button(QDialogButtonBox::Cancel);
  abbrechen->setText(t(u"Abbrechen"_s));
  abbrechen->setObjectName(u"abbrechen"_s);
  theme::beschriftung_sichern(haupt, abbrechen);
  // accept is virtual, so this pointer to QDialog::accept still runs the dialog's own override
  // with its checks.
  QObject::connect(knoepfe, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(knoepfe, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return knoepfe;
}

}  // namespace

namespace stammdaten {

// Works on a copy without blanks: first it settles which sign is the decimal separator, then
// zahltext::lesen judges the result. "1 234,50" becomes "1234,50" and then "1234.50", read as
// 1234.5. Text of blanks alone counts as leer, not as ungueltig, so callers can tell a field left
// open from a typing error.
Preiseingabe preis_lesen(const QString& text) {
  QString roh;
  roh.reserve(text.size());
  for (const char32_t zeichen : text.toUcs4())
    if (!texte::ist_leer_zeichen(zeichen)) roh += QString::fromUcs4(&zeichen, 1);
  if (roh.isEmpty()) return {};

  const qsizetype komma = roh.lastIndexOf(u',');
  const qsizetype punkt = roh.lastIndexOf(u'.');
  if (komma >= 0 && punkt >= 0) {
    // "1.234,50": the comma at index 5 lies behind the point at 1, so points go and the comma
    // becomes the point, giving 1234.50. "1,234.50" takes the other branch and loses its comma,
    // with the same result.
    if (komma > punkt) {
      roh.remove(u'.');
      roh.replace(u',', u'.');
    } else {
      roh.remove(u',');
    }
  } else {
    // One kind of sign alone is read as the decimal separator: "12,49" gives 12.49 and "1.234"
    // stays 1.234, not one thousand.
    roh.replace(u',', u'.');
  }

  const std::optional<double> zahl = zahltext::lesen(roh);
  if (!zahl || *zahl < 0.0) return {Preiseingabe::Art::ungueltig, 0.0};
  return {Preiseingabe::Art::zahl, *zahl == 0.0 ? 0.0 : *zahl};  // "-0" is plain 0
}

Preisangaben ausgang_von(const Preisangabenauswahl& auswahl) {
  // Filled by position: the two price bases have the same type in Preisangaben, so swapping them
  // would compile and exchange their meaning.
  return {auswahl.vk_preisbasis, auswahl.mwst_satz, auswahl.quell_preisbasis};
}

}  // namespace stammdaten

// ---- master data of one own number --------------------------------------------------------

StammdatenDialog::StammdatenDialog(Datenbank* db, const QString& nummer, QWidget* parent)
    : QDialog(parent), alte_nummer(nummer) {
  if (db) _gelesen = db->gruppen_stammdaten(nummer).value_or(Stammdaten{});

  setWindowTitle(t(u"Stammdaten des Artikels bearbeiten"_s));
  resize(650, 550);

  auto* aussen = new QVBoxLayout(this);
  aussen->addWidget(picker::beschriftung(t(u"Gemeinsame Artikeldaten"_s), u"ueberschrift"_s));
  aussen->addWidget(picker::beschriftung(
      t(u"Diese Angaben gehören zum Oberartikel. Eine Änderung gilt automatisch für alle Händlerquellen. Shop-Adresse, Marktprofil, Umrechnung und Preisstellen bearbeiten Sie weiterhin an der einzelnen Quelle."_s),
      u"hinweis"_s));
  QLabel* anzahl = picker::beschriftung(
      _gelesen.ids.size() == 1 ? t(u"Der Artikel hat 1 Händlerquelle."_s)
                               : t(u"Der Artikel hat {anzahl} Händlerquellen."_s)
                                     .replace(u"{anzahl}"_s, QString::number(_gelesen.ids.size())),
      u"hinweis"_s);
  anzahl->setObjectName(u"anzahl_quellen"_s);
  aussen->addWidget(statusfeld(anzahl));

  auto* form = new QFormLayout;
  aussen->addLayout(form);

  _nummer = textfeld(u"feld_nummer"_s, _gelesen.eigene_nummer);
  _bezeichnung = textfeld(u"feld_bezeichnung"_s, _gelesen.bezeichnung);
  _bereich = textfeld(u"feld_bereich"_s, _gelesen.bereich);
  form->addRow(t(u"Eigene Artikelnummer  *"_s), _nummer);
  form->addRow(t(u"Bezeichnung"_s), _bezeichnung);
  form->addRow(t(u"Bereich"_s), _bereich);

  // A missing price shows as an empty field, which reads back as leer and leaves werte() without a
  // price, so accepting unedited does not turn none into 0.
  _preis = textfeld(u"feld_vk"_s,
                    _gelesen.eigener_preis ? price_parse::format_de(_gelesen.eigener_preis) : QString());
  _preis->setPlaceholderText(t(u"z. B. 12,49"_s));
  _basis = basisliste(u"feld_vk_basis"_s, false);
  waehlen(_basis, _gelesen.vk_preisbasis);
  _basis->setToolTip(t(u"Gibt an, ob der eingetragene eigene VK bereits die MwSt. enthält."_s));
  _mwst = satzfeld(u"feld_mwst"_s, t(u" % MwSt."_s));
  // NaN and infinity are no usable rate, so the field then starts at 19.0; a finite value outside
  // 0 to 100 is bounded by the field's range. werte() returns what the field holds, so such a
  // stored rate is replaced on acceptance.
  _mwst->setValue(std::isfinite(_gelesen.mwst_satz) ? _gelesen.mwst_satz : 19.0);
  _mwst->setToolTip(
      t(u"MwSt.-Satz dieses Artikels. Er bringt Netto- und Bruttopreise vor dem Marktvergleich auf dieselbe Basis."_s));
  form->addRow(t(u"Eigener VK"_s), zeile({_preis, _basis, _mwst}));

  // The first three stored tiers; a group whose number reads empty falls back to the old one.
  const QString staffel_nummer =
      texte::ist_leer(_gelesen.eigene_nummer) ? nummer : _gelesen.eigene_nummer;
  const Eigenstaffel gespeichert = db ? db->eigene_staffel_holen(staffel_nummer) : Eigenstaffel{};
  auto* stufen = new QWidget;
  auto* raster = new QGridLayout(stufen);
  raster->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < STUFEN; ++i) {
    auto* menge = new QSpinBox;
    menge->setObjectName(u"staffel_menge_"_s + QString::number(i));
    menge->setRange(0, MENGE_MAX);
    // The text has to be a blank and not empty, as an empty special text switches the feature off
    // and would show 0.
    menge->setSpecialValueText(u" "_s);  // 0 shows blank: no tier
    menge->setToolTip(t(u"Ab welcher Menge dieser Preis gilt (leer = keine Stufe)."_s));
    theme::zahlfelder_einrichten(menge);
    QLineEdit* preis = textfeld(u"staffel_preis_"_s + QString::number(i));
    preis->setPlaceholderText(t(u"z. B. 5,99"_s));
    if (i < static_cast<int>(gespeichert.size())) {
      const Eigenstufe& stufe = gespeichert[static_cast<std::size_t>(i)];
      // Clamped as qint64 before the cast, since a larger stored number might not fit into int;
      // 2000000 shows as 999999.
      menge->setValue(static_cast<int>(std::clamp<qint64>(stufe.ab_menge, 0, MENGE_MAX)));
      preis->setText(price_parse::format_de(stufe.preis));
    }
    raster->addWidget(new QLabel(t(u"ab"_s)), i, 0);
    raster->addWidget(menge, i, 1);
    raster->addWidget(picker::beschriftung(t(u"Stück  →"_s), u"hinweis"_s), i, 2);
    raster->addWidget(preis, i, 3);
    // The pointers are borrowed, the widgets belong to the form. The row order here is the order
    // accept() checks in and staffel() returns.
    _stufen.push_back({menge, preis});
  }
  raster->setColumnStretch(4, 1);
  form->addRow(t(u"Eigene Staffelpreise"_s), stufen);

  _ean = textfeld(u"feld_ean"_s, _gelesen.ean);
  _marke = textfeld(u"feld_marke"_s, _gelesen.marke);
  _hersteller_nr = textfeld(u"feld_hersteller_nr"_s, _gelesen.hersteller_nr);
  _inhalt = textfeld(u"feld_inhalt"_s, _gelesen.inhalt);
  form->addRow(t(u"EAN"_s), _ean);
  form->addRow(t(u"Marke"_s), _marke);
  form->addRow(t(u"Herstellernummer"_s), _hersteller_nr);
  form->addRow(t(u"Inhalt / Gebinde"_s), _inhalt);

  _wichtig = new QCheckBox(t(u"Für E-Mail-Berichte priorisieren"_s));
  _wichtig->setObjectName(u"feld_wichtig"_s);
  _wichtig->setChecked(_gelesen.wichtig);
  _wichtig->setToolTip(
      t(u"Wird in den Einstellungen ‚Nur priorisierte Artikel‘ gewählt, erscheint dieser Oberartikel weiterhin im Tages- oder Wochenbericht."_s));
  form->addRow(t(u"Priorität"_s), _wichtig);

  _notiz = textfeld(u"feld_notiz"_s, _gelesen.notiz);
  form->addRow(t(u"Notiz"_s), _notiz);
  aussen->addStretch(1);

  aussen->addWidget(knopfleiste(this, t(u"Speichern"_s), u"speichern"_s));
  new Hoehenwaechter(this);
}

// The checks run from top to bottom of the form and stop at the first failure, so the user gets a
// single message at a time. An empty own price passes, as only ungueltig is refused for it.
void StammdatenDialog::accept() {
  using Art = Preiseingabe::Art;
  if (texte::ist_leer(_nummer->text())) {
    rueckfrage::warnung(this, t(u"Angabe fehlt"_s), t(u"Bitte die eigene Artikelnummer eintragen."_s));
    _nummer->setFocus();
    return;
  }
  if (stammdaten::preis_lesen(_preis->text()).art == Art::ungueltig) {
    rueckfrage::warnung(this, t(u"Ungültiger Preis"_s), t(u"Bitte den eigenen VK als Zahl eingeben."_s));
    _preis->setFocus();
    _preis->selectAll();
    return;
  }
  // Quantity and price must come as a pair: 10 without a price stops at the first test and puts
  // the focus on the price, a price of 5,99 beside a blank quantity stops at the second and puts
  // it on the quantity. A row left blank passes both.
  for (const Stufenzeile& stufe : _stufen) {
    const Preiseingabe preis = stammdaten::preis_lesen(stufe.preis->text());
    if (stufe.menge->value() >= 2 && preis.art != Art::zahl) {
      rueckfrage::warnung(
          this, t(u"Staffelpreis fehlt"_s),
          t(u"Zu jeder Staffelmenge gehört ein gültiger Preis (oder die Menge leer lassen)."_s));
      stufe.preis->setFocus();
      return;
    }
    if (preis.art == Art::zahl && stufe.menge->value() < 2) {
      rueckfrage::warnung(this, t(u"Staffelmenge fehlt"_s),
                          t(u"Eine Staffelmenge muss mindestens 2 sein – „ab 1“ gilt der eigene VK oben."_s));
      stufe.menge->setFocus();
      return;
    }
  }
  QDialog::accept();
}

Stammdaten StammdatenDialog::werte() const {
  Stammdaten s = _gelesen;
  s.eigene_nummer = texte::trimmen(_nummer->text());
  s.bezeichnung = texte::trimmen(_bezeichnung->text());
  s.bereich = texte::trimmen(_bereich->text());
  const Preiseingabe preis = stammdaten::preis_lesen(_preis->text());
  // Read again from the text instead of being kept from accept(); leer ends here as no price,
  // while a typed 0 stays a price of 0.
  s.eigener_preis = preis.art == Preiseingabe::Art::zahl ? std::optional<double>(preis.wert) : std::nullopt;
  s.vk_preisbasis = _basis->currentData().toString();
  s.mwst_satz = _mwst->value();
  s.ean = texte::trimmen(_ean->text());
  s.marke = texte::trimmen(_marke->text());
  s.hersteller_nr = texte::trimmen(_hersteller_nr->text());
  s.inhalt = texte::trimmen(_inhalt->text());
  s.wichtig = _wichtig->isChecked();
  s.notiz = texte::trimmen(_notiz->text());
  return s;
}

// Takes the rows as they stand, without sorting them or joining equal quantities. Rows 10 / 5,99,
// blank, 50 / 4,99 give two tiers, 10 at 5.99 and 50 at 4.99; a row with price 0 gives none.
std::vector<Staffelstufe> StammdatenDialog::staffel() const {
  std::vector<Staffelstufe> stufen;
  for (const Stufenzeile& zeile : _stufen) {
    const int menge = zeile.menge->value();
    const Preiseingabe preis = stammdaten::preis_lesen(zeile.preis->text());
    if (menge >= 2 && preis.art == Preiseingabe::Art::zahl && preis.wert > 0.0)
      stufen.push_back({Wert(menge), Wert(preis.wert)});
  }
  return stufen;
}

// ---- bulk price settings ------------------------------------------------------------------

PreisangabenMehrfachDialog::PreisangabenMehrfachDialog(int anzahl, const Preisangaben& ausgang, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(t(u"Preisbasis und MwSt. gemeinsam ändern"_s));
  resize(610, 380);

  auto* aussen = new QVBoxLayout(this);
  aussen->addWidget(picker::beschriftung(t(u"Preisbasis für ausgewählte Artikel"_s), u"ueberschrift"_s));
  QLabel* umfang = picker::beschriftung(
      t(u"Die Änderung gilt für {anzahl} ausgewählte Oberartikel und alle zugehörigen Händlerquellen. Nur angekreuzte Angaben werden geändert; alle übrigen Werte bleiben erhalten."_s)
          .replace(u"{anzahl}"_s, QString::number(anzahl)),
      u"hinweis"_s);
  umfang->setObjectName(u"hinweis_umfang"_s);
  aussen->addWidget(umfang);
  if (!ausgang.vk_preisbasis || !ausgang.mwst_satz || !ausgang.quell_preisbasis) {
    QLabel* gemischt = picker::beschriftung(
        t(u"Die Auswahl enthält unterschiedliche Werte. Die Felder zeigen einen Vorschlag; übernommen wird eine Angabe erst, wenn Sie sie ändern oder das zugehörige Kästchen anklicken."_s),
        u"hinweis"_s);
    gemischt->setObjectName(u"hinweis_gemischt"_s);
    aussen->addWidget(gemischt);
  }

  const auto kasten = [](const QString& name, const QString& text) {
    auto* k = new QCheckBox(text);
    k->setObjectName(name);
    return k;
  };
  _vk_aendern = kasten(u"vk_basis_aendern"_s, t(u"VK-Preisbasis ändern"_s));
  _vk_basis = basisliste(u"vk_basis"_s, false);
  _mwst_aendern = kasten(u"mwst_aendern"_s, t(u"MwSt.-Satz ändern"_s));
  _mwst = satzfeld(u"mwst"_s, u" %"_s);
  _quell_aendern = kasten(u"quell_basis_aendern"_s, t(u"Händlerpreisbasis ändern"_s));
  _quell_basis = basisliste(u"quell_basis"_s, true);

  auto* form = new QFormLayout;
  form->addRow(t(u"Eigener VK"_s), zeile({_vk_aendern, _vk_basis}));
  form->addRow(t(u"Artikelsteuer"_s), zeile({_mwst_aendern, _mwst}));
  form->addRow(t(u"Händlerquellen"_s), zeile({_quell_aendern, _quell_basis}));
  aussen->addLayout(form);
  aussen->addWidget(picker::beschriftung(
      t(u"„Automatisch“ erkennt bekannte Großhändler als netto, andere Shops als brutto. Ein fester Wert überschreibt diese Erkennung für alle ausgewählten Quellen."_s),
      u"hinweis"_s));
  aussen->addStretch(1);

  aussen->addWidget(knopfleiste(this, t(u"Änderungen anwenden"_s), u"anwenden"_s));
  new Hoehenwaechter(this);

  // Start values first, so that setting them ticks nothing.
  waehlen(_vk_basis, ausgang.vk_preisbasis.value_or(u"brutto"_s));
  _mwst->setValue(ausgang.mwst_satz && std::isfinite(*ausgang.mwst_satz) ? *ausgang.mwst_satz : 19.0);
  waehlen(_quell_basis, ausgang.quell_preisbasis.value_or(u"auto"_s));

  // A user's choice ticks its box, also when it picks the entry already shown.
  connect(_vk_basis, &QComboBox::activated, _vk_aendern, [this] { _vk_aendern->setChecked(true); });
  connect(_quell_basis, &QComboBox::activated, _quell_aendern, [this] { _quell_aendern->setChecked(true); });
  // valueChanged also fires for setValue from code, unlike activated above, so this connection
  // must follow the start value or opening the dialog could tick the box. Typing the same rate
  // again changes nothing and ticks nothing; the user then ticks the box by hand.
  connect(_mwst, &QDoubleSpinBox::valueChanged, _mwst_aendern, [this] { _mwst_aendern->setChecked(true); });
}

void PreisangabenMehrfachDialog::accept() {
  if (!_vk_aendern->isChecked() && !_mwst_aendern->isChecked() && !_quell_aendern->isChecked()) {
    rueckfrage::information(this, t(u"Keine Änderung gewählt"_s),
                            t(u"Bitte mindestens eine Angabe ankreuzen, die geändert werden soll."_s));
    return;
  }
  QDialog::accept();
}

// The boxes decide, not the fields: with only the VAT box ticked at 7.0 the result is none, 7.0,
// none, whatever the two lists show.
Preisangaben PreisangabenMehrfachDialog::aenderungen() const {
  Preisangaben p;
  if (_vk_aendern->isChecked()) p.vk_preisbasis = _vk_basis->currentData().toString();
  if (_mwst_aendern->isChecked()) p.mwst_satz = _mwst->value();
  if (_quell_aendern->isChecked()) p.quell_preisbasis = _quell_basis->currentData().toString();
  return p;
}
