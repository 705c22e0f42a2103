// The article editor's form side: the field list it starts from, field table edits, the values
// it hands back, validation, the own-number check and saving a shop template.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QTimer>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWebEngineView>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "db.h"
#include "verbindung.h"
#include "layouthilfe.h"
#include "felderwahl.h"
#include "picker.h"
#include "vorlagen.h"
#include "theme.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/webengine.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

// Both types serve as columns of test data, which the test framework handles through the meta-type
// system. The macro has to stand outside any namespace and before the type is first used in
// addColumn.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(Feld)

namespace {

// Builds a field whose fallback list and value are present even when empty, although both members
// are optional. Tests that need an absent list or value cannot use this helper for it.
Feld feld(const QString& name, const QString& selektor, bool ist_preis, const QStringList& alt = {},
          const QString& wert = {}) {
  Feld f;
  f.name = name;
  f.selektor = selektor;
  f.selektor_alt = alt;
  f.ist_preis = ist_preis;
  f.wert = wert;
  return f;
}

QStringList namen(const Feldsatz& felder) {
  QStringList aus;
  for (const Feld& f : felder) aus << f.name;
  return aus;
}

}  // namespace

// Each test builds an editor, works its widgets or calls its slots directly and reads back what
// the caller would get. A SkriptAntworter made in the test answers the editor's questions in the
// order queued; with nothing queued it proves that no question came. The editor hands back values
// and a result code for its source, whereas a template goes into the store at once.
class TestPicker : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void neuer_artikel();
  void titel_data();
  void titel();
  void gespeicherte_felder_data();
  void gespeicherte_felder();
  void vorbelegung_aus_zeile();
  void produktbild_bleibt();
  void bis_aufs_bildfeld_entfernen();
  void felder_hinzufuegen_und_umbenennen();
  void faktor_data();
  void faktor();
  void faktor_anzeige_data();
  void faktor_anzeige();
  void eigener_preis_data();
  void eigener_preis();
  void staffelzeilen_data();
  void staffelzeilen();
  void eigene_staffel_vorbelegt();
  void tabellenhoehe_data();
  void tabellenhoehe();
  void bildadresse_data();
  void bildadresse();
  void statusfeld_nennt_offene_felder();
  void auf_flaeche_data();
  void auf_flaeche();
  void passt_auf_den_schirm_data();
  void passt_auf_den_schirm();
  void adresszeile_und_feldkopf();
  void seite_steht_rechts();
  void themenwechsel_faerbt_nach();
  void eingabetaste_im_adressfeld_laedt_nur();
  void bereichsvorschlag_schluckt_keinen_klick();
  void bereichsvorschlag_unter_x11();

  void pflichtangaben_data();
  void pflichtangaben();
  void nichts_markiert_data();
  void nichts_markiert();
  void felder_ohne_stelle();
  void keine_webadresse_data();
  void keine_webadresse();
  void preis_ohne_zahl_data();
  void preis_ohne_zahl();
  void doppelte_nummer_data();
  void doppelte_nummer();
  void weitere_quelle_data();
  void weitere_quelle();
  void bearbeiten_prueft_nie();

  void vorlagenname_data();
  void vorlagenname();
  void zweite_variante_ohne_frage();
  void erste_variante_uebertragen();
  void vorlage_beim_bearbeiten_merkt_nichts();
  void vorlage_abgewiesen_data();
  void vorlage_abgewiesen();

  void gesperrter_speicher_beim_laden();

 private:
  qint64 quelle(const QString& nummer, const QString& url, const std::optional<Feldsatz>& felder = std::nullopt);
  std::unique_ptr<ArtikelDialog> neu(bool mit_db = true);
  std::unique_ptr<ArtikelDialog> bearbeiten(qint64 id, bool nur_quelle = false);
  // A form ready to save: number, address and a marked price.
  void ausfuellen(ArtikelDialog& dlg, const QString& nummer, const QString& url);

  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
  // Counts the database files, so every test and every data row starts with a new, empty one:
  // lauf1.db, lauf2.db and so on.
  int _lauf = 0;
};

// One data folder for the whole run: the browser profiles live once per process.
void TestPicker::initTestCase() { _ordner = std::make_unique<TestDatenordner>(); }

void TestPicker::init() {
  _db = std::make_unique<Datenbank>(_ordner->wurzel() + u"/lauf%1.db"_s.arg(++_lauf));
}

void TestPicker::cleanup() { _db.reset(); }

// Stores a source under a fixed name and returns its id. Left-out fields are passed on as absent
// and not as an empty set, so it is up to the store what the source starts with.
qint64 TestPicker::quelle(const QString& nummer, const QString& url, const std::optional<Feldsatz>& felder) {
  Quellangaben a;
  a.eigene_nummer = nummer;
  a.bezeichnung = u"Margarine"_s;
  a.url = url;
  a.felder = felder;
  return _db->artikel_anlegen(a);
}

// Without a source row the editor creates a new article. Without a store it works on the form
// alone, which is enough for tests that only convert or display values.
std::unique_ptr<ArtikelDialog> TestPicker::neu(bool mit_db) {
  return std::make_unique<ArtikelDialog>(nullptr, std::nullopt, std::nullopt, false, mit_db ? _db.get() : nullptr);
}

// Row and fields are read back from the store, so the editor starts from what was really saved and
// not from the values a test passed in.
std::unique_ptr<ArtikelDialog> TestPicker::bearbeiten(qint64 id, bool nur_quelle) {
  return std::make_unique<ArtikelDialog>(nullptr, _db->artikel(id), _db->felder(id), false, _db.get(), nur_quelle);
}

// The price is the first field of a new form. Its selector goes straight into the list, as if the
// spot had been marked on a page; the table is not refilled. Without it saving would stop at the
// question "Nichts markiert".
void TestPicker::ausfuellen(ArtikelDialog& dlg, const QString& nummer, const QString& url) {
  dlg.feld_nummer->setText(nummer);
  dlg.feld_url->setText(url);
  dlg._felder[0].selektor = u".preis"_s;
}

// ---- field list and form --------------------------------------------------------------------

void TestPicker::neuer_artikel() {
  auto dlg = neu();
  const Feldsatz felder = dlg->feldliste();
  QCOMPARE(namen(felder), (QStringList{u"Preis"_s, u"Produktbild"_s}));
  QVERIFY(felder[0].ist_preis);
  QCOMPARE(felder[0].selektor, QString());
  // The picture needs no marking: a selector with a leading @ is read from the page's product
  // data, so this field counts as settled from the start and the price is the only open one.
  QCOMPARE(felder[1].selektor, u"@image"_s);
  QVERIFY(!felder[1].ist_preis);
  QCOMPARE(dlg->feldtabelle->item(0, 2)->text(), u"noch nicht festgelegt"_s);
  QCOMPARE(dlg->feldtabelle->item(1, 2)->text(), u"aus Produktdaten"_s);
  QCOMPARE(dlg->feldtabelle->item(0, 3)->text(), u"—"_s);
  // The page buttons wait for a loaded page; the poll timer waits for marking.
  QVERIFY(!dlg->btn_markieren->isEnabled());
  QVERIFY(!dlg->btn_auto->isEnabled());
  QVERIFY(!dlg->btn_testen->isEnabled());
  QVERIFY(dlg->_poll && !dlg->_poll->isActive());
  QCOMPARE(dlg->_poll->interval(), 150);
  QVERIFY(dlg->ansicht && dlg->ansicht->page());
}

void TestPicker::titel_data() {
  QTest::addColumn<bool>("mit_zeile");
  QTest::addColumn<bool>("nur_quelle");
  QTest::addColumn<QString>("titel");
  QTest::newRow("anlegen") << false << false << u"Artikel anlegen"_s;
  QTest::newRow("bearbeiten") << true << false << u"Artikel bearbeiten"_s;
  QTest::newRow("quelle anlegen") << false << true << u"Händlerquelle anlegen"_s;
  QTest::newRow("quelle bearbeiten") << true << true << u"Händlerquelle bearbeiten"_s;
}

void TestPicker::titel() {
  QFETCH(bool, mit_zeile);
  QFETCH(bool, nur_quelle);
  QFETCH(QString, titel);
  // The source exists in every row but is handed over only where asked for, so the titles for
  // creating do not merely come from an empty store.
  const qint64 id = quelle(u"100"_s, u"https://www.laden.test/p/1"_s);
  std::optional<Quelle> zeile;
  if (mit_zeile) zeile = _db->artikel(id);
  ArtikelDialog dlg(nullptr, zeile, std::nullopt, false, _db.get(), nur_quelle);
  QCOMPARE(dlg.windowTitle(), titel);
  // Number and VAT rate belong to the article and are shared by its sources, so the window for a
  // single source shows them but does not let them be changed.
  QCOMPARE(dlg.feld_nummer->isReadOnly(), nur_quelle);
  QCOMPARE(dlg.feld_mwst->isEnabled(), !nur_quelle);
  QCOMPARE(dlg.artikel_id.has_value(), mit_zeile);
}

void TestPicker::gespeicherte_felder_data() {
  QTest::addColumn<Feld>("gespeichert");
  QTest::addColumn<QStringList>("ersatz");
  // The editor completes the chain of a price with a product data path at the end: the stored
  // [.preis-alt] becomes [.preis-alt, @price]. The stored selector keeps its place in front.
  QTest::newRow("css mit css-ersatz") << feld(u"Preis"_s, u".preis"_s, true, {u".preis-alt"_s})
                                      << QStringList{u".preis-alt"_s, u"@price"_s};
  // The picture is no price and already reads from product data, so its list must come back
  // present and empty.
  QTest::newRow("bildfeld") << feld(u"Produktbild"_s, u"@image"_s, false) << QStringList{};
  // The stored fallback must survive a main selector that never led the chain.
  QTest::newRow("leerer hauptweg") << feld(u"Preis"_s, QString(), true, {u".preis-alt"_s})
                                   << QStringList{u".preis-alt"_s, u"@price"_s};
  // The main selector points at a heading. It stays in the field as stored, and neither the stored
  // fallback nor the added @price may be lost because of it.
  QTest::newRow("unsicherer hauptweg") << feld(u"Preis"_s, u"h1.product-title"_s, true, {u".preis-alt"_s})
                                       << QStringList{u".preis-alt"_s, u"@price"_s};
  // A tier price is marked as a price too, but gets a data path of its own: @staffelpreis instead
  // of @price.
  QTest::newRow("staffel") << feld(u"Staffelpreis"_s, u".staffel td"_s, true)
                           << QStringList{u"@staffelpreis"_s};
}

void TestPicker::gespeicherte_felder() {
  QFETCH(Feld, gespeichert);
  QFETCH(QStringList, ersatz);
  const qint64 id = quelle(u"100"_s, u"https://www.laden.test/p/1"_s, Feldsatz{gespeichert});
  auto dlg = bearbeiten(id);
  const Feldsatz felder = dlg->feldliste();
  // Looked up by name, since the editor may add its standard picture field and the position is not
  // what is tested.
  const auto it = std::find_if(felder.begin(), felder.end(), [&](const Feld& f) { return f.name == gespeichert.name; });
  QVERIFY(it != felder.end());
  QCOMPARE(it->selektor, gespeichert.selektor);
  // "fehlt" keeps an absent list apart from an empty one, which the picture row expects.
  QCOMPARE(it->selektor_alt.value_or(QStringList{u"fehlt"_s}), ersatz);
  QCOMPARE(it->ist_preis, gespeichert.ist_preis);
}

void TestPicker::vorbelegung_aus_zeile() {
  Quellangaben a;
  a.eigene_nummer = u"100482"_s;
  a.bezeichnung = u"Margarine"_s;
  a.url = u"https://www.laden.test/p/1"_s;
  a.bereich = u"Molkerei"_s;
  a.eigener_preis = 1234.5;
  a.vk_preisbasis = u"netto"_s;
  a.mwst_satz = 7.0;
  a.quell_preisbasis = u"brutto"_s;
  a.warte_ms = 1500;
  a.felder = Feldsatz{feld(u"Preis"_s, u".preis"_s, true)};
  const qint64 id = _db->artikel_anlegen(a);
  const qint64 feld_id = _db->felder(id).front().ganz(u"id"_s).value();
  _db->feldwert_speichern(feld_id, u"12,49 €"_s, 12.49, u"ok"_s);
  _db->con.commit();

  auto dlg = bearbeiten(id);
  // The price is shown with a thousands dot and read back by werte below as 1234.5. If the dot
  // were taken for a decimal point, merely opening and saving the editor would change the price.
  QCOMPARE(dlg->feld_vk->text(), u"1.234,50"_s);
  QCOMPARE(dlg->feldtabelle->item(0, 3)->text(), u"12,49 €"_s);
  const picker::Artikelwerte w = dlg->werte();
  QCOMPARE(w.eigene_nummer, u"100482"_s);
  QCOMPARE(w.bereich, u"Molkerei"_s);
  QCOMPARE(w.eigener_preis, std::optional<double>(1234.5));
  QCOMPARE(w.vk_preisbasis, u"netto"_s);
  QCOMPARE(w.mwst_satz, 7.0);
  QCOMPARE(w.quell_preisbasis, u"brutto"_s);
  QCOMPARE(w.warte_ms, 1500);
  // No factor was given for the source, and the form then hands back the neutral 1.
  QCOMPARE(w.faktor, 1.0);
  QCOMPARE(dlg->feldliste().front().wert.value_or(QString()), u"12,49 €"_s);
}

void TestPicker::produktbild_bleibt() {
  SkriptAntworter antworter;
  auto dlg = neu();
  // Row 1 is the picture. No answer is queued, so the refusal has to come before the rename
  // prompt; a prompt would be recorded as unexpected.
  dlg->feldtabelle->selectRow(1);
  dlg->_umbenennen();
  QCOMPARE(dlg->_status_titel->text(), u"Produktbild ist ein festes Standardfeld."_s);
  QCOMPARE(dlg->_status_art, u"warnung"_s);
  dlg->_entfernen();
  QVERIFY(dlg->_status_titel->text().startsWith(u"Produktbild bleibt als Standardfeld bestehen."_s));
  QCOMPARE(dlg->feldliste().size(), std::size_t(2));

  // Typing into the image field's cells changes nothing.
  dlg->feldtabelle->item(1, 0)->setText(u"Bild"_s);
  // Both edits of the picture's row reach the editor through the table's change signal. The field
  // list is what counts: the edit is dropped there and the old name is written back into the cell.
  dlg->feldtabelle->item(1, 1)->setCheckState(Qt::Checked);
  QCOMPARE(dlg->feldliste()[1].name, u"Produktbild"_s);
  QVERIFY(!dlg->feldliste()[1].ist_preis);
  QCOMPARE(dlg->feldtabelle->item(1, 0)->text(), u"Produktbild"_s);

  // A blank name restores the old one; a real name and the price box are taken.
  dlg->feldtabelle->item(0, 0)->setText(u"   "_s);
  QCOMPARE(dlg->feldtabelle->item(0, 0)->text(), u"Preis"_s);
  QCOMPARE(dlg->feldliste()[0].name, u"Preis"_s);
  // Outer blanks are dropped before the name is taken, the same rule that makes a name of blanks
  // alone count as empty.
  dlg->feldtabelle->item(0, 0)->setText(u" Grundpreis "_s);
  dlg->feldtabelle->item(0, 1)->setCheckState(Qt::Unchecked);
  QCOMPARE(dlg->feldliste()[0].name, u"Grundpreis"_s);
  QVERIFY(!dlg->feldliste()[0].ist_preis);
  QVERIFY(antworter.alles_beantwortet());
}

void TestPicker::bis_aufs_bildfeld_entfernen() {
  SkriptAntworter antworter;
  auto dlg = neu();
  // Without a selected row there is nothing to act on, so the editor asks for a choice instead of
  // removing some row by default.
  dlg->feldtabelle->clearSelection();
  dlg->_entfernen();
  QCOMPARE(dlg->_status_titel->text(), u"Bitte zuerst ein Feld in der Liste auswählen."_s);
  dlg->feldtabelle->selectRow(0);
  dlg->_entfernen();
  QCOMPARE(dlg->_status_titel->text(), u"Feld „Preis“ entfernt."_s);
  QCOMPARE(namen(dlg->feldliste()), QStringList{u"Produktbild"_s});
  QCOMPARE(dlg->feldtabelle->rowCount(), 1);
  // After the removal the picture has moved up to row 0. It is refused there as well, so the rule
  // goes by the field and not by its position, and the list cannot be emptied by hand.
  dlg->feldtabelle->selectRow(0);
  dlg->_entfernen();
  QCOMPARE(namen(dlg->feldliste()), QStringList{u"Produktbild"_s});
  QVERIFY(antworter.alles_beantwortet());
}

void TestPicker::felder_hinzufuegen_und_umbenennen() {
  SkriptAntworter antworter;
  auto dlg = neu();
  // A new field goes to the end and is selected at once, so the next command applies to it; the
  // renaming below relies on that selection.
  dlg->feld_anlegen(u"Staffelmenge"_s, false);
  QCOMPARE(namen(dlg->feldliste()), (QStringList{u"Preis"_s, u"Produktbild"_s, u"Staffelmenge"_s}));
  QCOMPARE(dlg->_gewaehlte_zeile(), std::optional<int>(2));
  QVERIFY(dlg->_status_text->text().contains(u"Staffelmenge"_s));

  // The answers are used in this order: the first prompt is cancelled and must leave the name
  // alone, the second gets a text whose outer blanks are dropped.
  antworter.abbrechen(Art::text, u"Feld umbenennen"_s).text(u"  Menge ab  "_s, Art::text, u"Feld umbenennen"_s);
  dlg->_umbenennen();
  QCOMPARE(dlg->feldliste()[2].name, u"Staffelmenge"_s);
  dlg->_umbenennen();
  QCOMPARE(dlg->feldliste()[2].name, u"Menge ab"_s);
  QCOMPARE(dlg->_gewaehlte_zeile(), std::optional<int>(2));
  // The prompt offers the current name. After the cancelled first try this is still the old one.
  QCOMPARE(antworter.anfragen().back().vorgabe, u"Staffelmenge"_s);
  QVERIFY(antworter.alles_beantwortet());

  // The chooser and the message after it name the detection button as it reads in the editor.
  const QString knopf = u"„"_s + dlg->btn_auto->text() + u"“"_s;
  QStringList hinweise;
  // _felder_hinzufuegen blocks in the chooser's own event loop, so the step inside the chooser has
  // to be queued before the call. A timer of 0 ms fires as soon as that loop runs. The editor is
  // the timer's context, so the call is dropped if the editor is gone.
  QTimer::singleShot(0, dlg.get(), [&hinweise] {
    auto* waehler = qobject_cast<FelderWaehlenDialog*>(QApplication::activeModalWidget());
    if (!waehler) return;
    for (QLabel* l : waehler->findChildren<QLabel*>()) hinweise << l->text();
    waehler->findChild<QCheckBox*>(u"vorschlag_Grundpreis"_s)->setChecked(true);
    waehler->accept();
  });
  dlg->show();
  dlg->_felder_hinzufuegen();
  // The first three fields are known from the steps above; what follows them must be just the one
  // suggestion that was ticked.
  QCOMPARE(namen(dlg->feldliste()).mid(3), (QStringList{u"Grundpreis"_s}));
  QVERIFY2(hinweise.filter(knopf).size() == 1, qPrintable(hinweise.join(u" | "_s)));
  QVERIFY2(dlg->_status_titel->text().contains(knopf), qPrintable(dlg->_status_titel->text()));
  dlg->hide();
}

void TestPicker::faktor_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("faktor");
  QTest::newRow("komma") << u"0,5"_s << 0.5;
  QTest::newRow("punkt") << u"2.5"_s << 2.5;
  // Whatever is not a positive number falls back to 1, so an empty or mistyped field leaves the
  // factor neutral instead of bringing in a zero or negative one.
  QTest::newRow("leer") << u""_s << 1.0;
  QTest::newRow("unlesbar") << u"halb"_s << 1.0;
  QTest::newRow("null") << u"0"_s << 1.0;
  QTest::newRow("negativ") << u"-2"_s << 1.0;
}

void TestPicker::faktor() {
  QFETCH(QString, text);
  QFETCH(double, faktor);
  // No store is needed to turn a text into a factor, so the editor is built without one.
  auto dlg = neu(false);
  dlg->feld_faktor->setText(text);
  QCOMPARE(dlg->werte().faktor, faktor);
}

void TestPicker::faktor_anzeige_data() {
  QTest::addColumn<double>("gespeichert");
  QTest::addColumn<QString>("anzeige");
  // A factor very close to 1 is shown as an empty field, and an empty field is read as 1. So
  // 1.00001 leaves the form as exactly 1.0, which is why the check below expects 1.0 wherever the
  // display is empty.
  QTest::newRow("fast eins") << 1.00001 << QString();
  QTest::newRow("eins") << 1.0 << QString();
  // At least two decimals are shown, so 0.5 reads "0,50"; further ones are added only where the
  // value has them, as in the next row.
  QTest::newRow("halb") << 0.5 << u"0,50"_s;
  // Shown whole, so saving the window unchanged keeps the stored factor.
  QTest::newRow("drittel") << 0.125 << u"0,125"_s;
}

void TestPicker::faktor_anzeige() {
  QFETCH(double, gespeichert);
  QFETCH(QString, anzeige);
  Quellangaben a;
  a.eigene_nummer = u"1"_s;
  a.url = u"https://www.laden.test/p/1"_s;
  a.faktor = gespeichert;
  auto dlg = bearbeiten(_db->artikel_anlegen(a));
  QCOMPARE(dlg->feld_faktor->text(), anzeige);
  QVERIFY(std::abs(dlg->werte().faktor - (anzeige.isEmpty() ? 1.0 : gespeichert)) < 1e-12);
}

void TestPicker::eigener_preis_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<std::optional<double>>("preis");
  // A unit after the number is ignored. A text without a number gives no price at all rather than
  // 0, so "not stated" and "free of charge" stay apart.
  QTest::newRow("mit euro") << u"12,49 €"_s << std::optional<double>(12.49);
  QTest::newRow("ohne zahl") << u"auf Anfrage"_s << std::optional<double>();
  QTest::newRow("leer") << u"  "_s << std::optional<double>();
}

void TestPicker::eigener_preis() {
  QFETCH(QString, text);
  QFETCH(std::optional<double>, preis);
  auto dlg = neu(false);
  dlg->feld_vk->setText(text);
  QCOMPARE(dlg->werte().eigener_preis, preis);
}

void TestPicker::staffelzeilen_data() {
  QTest::addColumn<QList<int>>("mengen");
  QTest::addColumn<QStringList>("preise");
  QTest::addColumn<QStringList>("stufen");
  // Three reasons to drop a line: a tier from quantity 1 is no tier, the second line has no price,
  // and the third has a price of 0. With nothing left the list is empty.
  QTest::newRow("nichts brauchbar") << QList<int>{1, 6, 6} << QStringList{u"3,00"_s, QString(), u"0"_s}
                                    << QStringList{};
  // The middle line survives on its own; quantity 0 drops the last one although its price is
  // valid.
  QTest::newRow("eine stufe") << QList<int>{1, 6, 0} << QStringList{u"3,00"_s, u"5,99"_s, u"4,00"_s}
                              << QStringList{u"6@5.99"_s};
  // The lines left over keep the order in which they were typed, 12 before 6, so staffel() does
  // not sort them.
  QTest::newRow("zeilenfolge") << QList<int>{12, 0, 6} << QStringList{u"4,50 €"_s, u"9"_s, u"5,99"_s}
                               << QStringList{u"12@4.5"_s, u"6@5.99"_s};
}

void TestPicker::staffelzeilen() {
  QFETCH(QList<int>, mengen);
  QFETCH(QStringList, preise);
  QFETCH(QStringList, stufen);
  auto dlg = neu(false);
  for (int i = 0; i < 3; ++i) {
    dlg->_staffel_menge[i]->setValue(mengen[i]);
    dlg->_staffel_preis[i]->setText(preise[i]);
  }
  QStringList aus;
  for (const Staffelstufe& s : dlg->staffel()) aus << s.ab_menge.text() + u"@"_s + s.preis.text();
  QCOMPARE(aus, stufen);
}

void TestPicker::eigene_staffel_vorbelegt() {
  const qint64 id = quelle(u"A7"_s, u"https://www.laden.test/p/7"_s);
  // Four tiers are stored out of order and the form has three lines. They are filled by rising
  // quantity, 2, 6 and 10, so the tier from 20 is not among those that staffel() returns.
  _db->eigene_staffel_setzen(u"A7"_s, {{Wert(10), Wert(4.5)}, {Wert(2), Wert(5.5)}, {Wert(6), Wert(5.0)},
                                        {Wert(20), Wert(4.0)}});
  auto dlg = bearbeiten(id);
  QVERIFY(dlg->btn_staffel->isChecked());
  QCOMPARE(dlg->_staffel_menge[0]->value(), 2);
  QCOMPARE(dlg->_staffel_preis[0]->text(), u"5,50"_s);
  QCOMPARE(dlg->_staffel_menge[2]->value(), 10);
  QCOMPARE(dlg->staffel().size(), std::size_t(3));
  // A source-only window leaves the article's tiers alone.
  auto quelle_allein = bearbeiten(id, true);
  QVERIFY(!quelle_allein->btn_staffel->isChecked());
  QVERIFY(quelle_allein->staffel().empty());
}

void TestPicker::tabellenhoehe_data() {
  QTest::addColumn<int>("felder");
  QTest::addColumn<int>("zusatz");  // height over the header, or -1 for the cap of 210
  // Two and three fields differ by one line, 88 − 62 = 26. A single field gets the height of two,
  // and twenty lines would need far more than 210, so there the cap applies.
  QTest::newRow("eins") << 1 << 62;
  QTest::newRow("zwei") << 2 << 62;
  QTest::newRow("drei") << 3 << 88;
  QTest::newRow("zwanzig") << 20 << -1;
}

void TestPicker::tabellenhoehe() {
  QFETCH(int, felder);
  QFETCH(int, zusatz);
  auto dlg = neu(false);
  // The field list is replaced from outside, so the table has to be rebuilt from it before its
  // height means anything.
  dlg->_felder.clear();
  for (int i = 0; i < felder; ++i) dlg->_felder.push_back(feld(u"F%1"_s.arg(i), QString(), false));
  dlg->tabelle_fuellen();
  const int kopf = dlg->feldtabelle->horizontalHeader()->sizeHint().height();
  // The header's height depends on font and style and is therefore measured, not assumed. 96 is
  // the lower bound for a very flat header.
  const int erwartet = zusatz < 0 ? 210 : std::max(96, kopf + zusatz);
  // Minimum and maximum are the same: the table has a fixed height and does not stretch with the
  // window.
  QCOMPARE(dlg->feldtabelle->minimumHeight(), erwartet);
  QCOMPARE(dlg->feldtabelle->maximumHeight(), erwartet);
  QVERIFY(erwartet <= 210);
}

void TestPicker::bildadresse_data() {
  QTest::addColumn<QString>("feldwert");
  QTest::addColumn<QString>("gefunden");
  QTest::addColumn<QString>("erwartet");
  // Two lengths on either side of the limit: 20 + 900 + 4 = 924 characters must stay whole, while
  // 2124 are too many. An address counts whole or not at all, since a shortened one would point to
  // another place.
  const QString lang = u"https://bilder.test/"_s + QString(900, u'a') + u".jpg"_s;
  const QString zu_lang = u"https://bilder.test/"_s + QString(2100, u'a') + u".jpg"_s;
  // The order of preference is the picture field's value, then the address found on the page, then
  // the stored one. A scheme in capitals counts as a web address and is kept as written.
  QTest::newRow("feldwert gross geschrieben") << u"HTTPS://bilder.test/a.jpg"_s << u"https://seite.test/b.jpg"_s
                                             << u"HTTPS://bilder.test/a.jpg"_s;
  QTest::newRow("lange adresse bleibt ganz") << lang << QString() << lang;
  QTest::newRow("zu lange adresse zaehlt nicht") << zu_lang << u"https://seite.test/b.jpg"_s
                                                 << u"https://seite.test/b.jpg"_s;
  QTest::newRow("keine webadresse") << u"data:image/png;base64,xx"_s << u"https://seite.test/b.jpg"_s
                                    << u"https://seite.test/b.jpg"_s;
  // An address found on the page that is no web address does not displace the stored one.
  QTest::newRow("gefundene nur als webadresse") << QString() << u"javascript:alert(1)"_s
                                                << u"https://bilder.test/gespeichert.jpg"_s;
  QTest::newRow("gespeichert") << QString() << QString() << u"https://bilder.test/gespeichert.jpg"_s;
}

void TestPicker::bildadresse() {
  QFETCH(QString, feldwert);
  QFETCH(QString, gefunden);
  QFETCH(QString, erwartet);
  Quellangaben a;
  a.eigene_nummer = u"1"_s;
  a.url = u"https://www.laden.test/p/1"_s;
  a.bild_url = u"https://bilder.test/gespeichert.jpg"_s;
  auto dlg = bearbeiten(_db->artikel_anlegen(a));
  for (Feld& f : dlg->_felder)
    if (f.name == u"Produktbild"_s) f.wert = feldwert;
  // Rows without a found address leave the member alone, so what the editor took from the stored
  // source stays in play.
  if (!gefunden.isEmpty()) dlg->_bild_url = gefunden;
  QCOMPARE(dlg->werte().bild_url, erwartet);
}

void TestPicker::statusfeld_nennt_offene_felder() {
  auto dlg = neu(false);
  dlg->_melden(u"Hallo"_s, u"fehler"_s);
  QCOMPARE(dlg->_status_titel->text(), u"Hallo"_s);
  // Only the price is named: the picture takes its value from product data and so has no open
  // spot.
  QCOMPARE(dlg->_status_text->text(), u"Noch nicht festgelegt: Preis"_s);
  QVERIFY(dlg->_status_titel->styleSheet().contains(theme::palette(false).fehler));
  // Changed behind the form's back. The line below the title is worked out anew with each message,
  // so the next _melden must notice it.
  dlg->_felder[0].selektor = u".preis"_s;
  dlg->_melden(u"Weiter"_s);
  QCOMPARE(dlg->_status_text->text(), u"Alle Felder sind markiert."_s);
  // A message without a kind gets the accent colour instead of one that signals trouble.
  QVERIFY(dlg->_status_titel->styleSheet().contains(theme::palette(false).akzent));

  // The short info speaks only in full-page mode.
  dlg->feld_url->setText(u"https://www.laden.test/p/1"_s);
  QVERIFY(dlg->_kurzinfo->text().isEmpty());
  dlg->btn_ganze_seite->setChecked(true);
  // Full-page mode hides the whole form column, so the short info has to name what can no longer
  // be seen there: the number, the shop and the open fields.
  QVERIFY(dlg->_links->isHidden());
  QCOMPARE(dlg->btn_ganze_seite->text(), u"Ansicht verkleinern"_s);
  QCOMPARE(dlg->_kurzinfo->text(), u"(ohne Nummer)  ·  laden.test   —   alle Felder markiert"_s);
  dlg->btn_ganze_seite->setChecked(false);
  QVERIFY(!dlg->_links->isHidden());
  QVERIFY(dlg->_kurzinfo->text().isEmpty());
}

// ---- window on the screen --------------------------------------------------------------------

void TestPicker::auf_flaeche_data() {
  QTest::addColumn<QRect>("fenster");
  QTest::addColumn<QRect>("flaeche");
  QTest::addColumn<QRect>("erwartet");
  // Room for the frame: 20 px at the sides and bottom, 40 px for the title bar.
  const QRect laptop(0, 0, 1366, 728);
  // Less the room for the frame, the laptop area runs from 20 to 1346 and from 40 to 708, that is
  // 1326 × 668. This window already lies inside, so it must not move.
  QTest::newRow("passt") << QRect(100, 80, 800, 600) << laptop << QRect(100, 80, 800, 600);
  // The width of 1280 fits into 1326 and stays, the height of 940 is cut to 668; the window then
  // starts at the corner (20, 40).
  QTest::newRow("zu gross") << QRect(0, 0, 1280, 940) << laptop << QRect(20, 40, 1280, 668);
  // The size fits, so the window is only pushed back as far as needed: 1346 − 800 = 546 and 708 −
  // 600 = 108.
  QTest::newRow("rechts unten hinaus") << QRect(900, 500, 800, 600) << laptop << QRect(546, 108, 800, 600);
  QTest::newRow("links oben hinaus") << QRect(-300, -50, 800, 600) << laptop << QRect(20, 40, 800, 600);
  // A window with no part on the area is centred instead of being pushed to the edge: 20 + (1326 −
  // 800) / 2 = 283 and 40 + (668 − 600) / 2 = 74.
  QTest::newRow("ganz daneben") << QRect(4000, 3000, 800, 600) << laptop << QRect(283, 74, 800, 600);
  // This area starts at x = 1366, so the margins count from its own corner and not from zero. 1400
  // lies inside, y goes from 10 to 40, and 940 fits into the remaining 1040 − 60 = 980.
  QTest::newRow("zweiter schirm") << QRect(1400, 10, 1280, 940) << QRect(1366, 0, 1920, 1040)
                                  << QRect(1400, 40, 1280, 940);
}

void TestPicker::auf_flaeche() {
  QFETCH(QRect, fenster);
  QFETCH(QRect, flaeche);
  QFETCH(QRect, erwartet);
  QCOMPARE(layouthilfe::auf_flaeche(fenster, flaeche), erwartet);
}

// The test screen is smaller than the editor's initial 1280 × 940.
void TestPicker::passt_auf_den_schirm_data() {
  QTest::addColumn<bool>("gespeichert");
  QTest::newRow("erster start") << false;
  QTest::newRow("gross und daneben gespeichert") << true;
}

void TestPicker::passt_auf_den_schirm() {
  QFETCH(bool, gespeichert);
  const QRect flaeche = QGuiApplication::primaryScreen()->availableGeometry();
  // On a larger screen the editor would fit without any adjustment and the test would prove
  // nothing.
  QVERIFY2(flaeche.width() < 1280 || flaeche.height() < 940, "the test screen must be smaller than the editor");
  if (gespeichert) {
    QDialog vorher;
    // A plain dialog serves only to produce a geometry in the stored form: larger than the screen
    // in both directions and starting near its lower right corner.
    vorher.setGeometry(flaeche.right() - 200, flaeche.bottom() - 100, flaeche.width() + 400, flaeche.height() + 300);
    // saveGeometry gives binary data while settings hold text, hence the hex form. It has to be
    // stored before the editor is built, as the position is checked even before the window is
    // shown.
    _db->einstellung_setzen(u"picker_fenster"_s, QString::fromLatin1(vorher.saveGeometry().toHex()));
  }
  auto dlg = neu();
  QVERIFY(flaeche.contains(dlg->geometry()));
  dlg->show();
  QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
  // Checked again with the window frame, whose size is only known once the window is shown.
  QVERIFY(flaeche.contains(dlg->frameGeometry()));
  // The save button's corner is what slips off the screen first when a window is too tall.
  QVERIFY(flaeche.contains(dlg->btn_speichern->mapToGlobal(dlg->btn_speichern->rect().bottomRight())));
}

// At the standard split the address field keeps the column's width, its buttons follow below in
// their order, the form needs no sideways scrolling and the field table shows its titles whole.
void TestPicker::adresszeile_und_feldkopf() {
  // The style sheet applies to the whole application. The destructor takes it away even when a
  // check ends the test early, and since stil is declared before the editor, it outlives it.
  struct Stil {
    Stil() { qApp->setStyleSheet(theme::stylesheet(false)); }
    ~Stil() { qApp->setStyleSheet(QString()); }
  } stil;
  auto dlg = neu();
  // The widths checked below hold for this size, so it is set explicitly; the screen alone might
  // have made the editor smaller.
  dlg->resize(1280, 940);
  dlg->show();
  QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
  QCOMPARE(dlg->_teiler->sizes().front(), 580);
  QVERIFY(!dlg->_links->horizontalScrollBar()->isVisible());

  QWidget* spalte = dlg->_links->widget();
  // Positions are measured within the column that scrolls, so widgets from different nested
  // layouts can be compared, wherever the column is scrolled to.
  auto lage = [spalte](QWidget* w) { return QRect(w->mapTo(spalte, QPoint(0, 0)), w->size()); };
  const QRect adresse = lage(dlg->feld_url);
  QVERIFY2(adresse.width() >= lage(dlg->feld_bezeichnung).width(), qPrintable(QString::number(adresse.width())));
  const QRect suchen = lage(dlg->btn_websuche);
  const QRect uebernehmen = lage(dlg->btn_adresse);
  const QRect laden = lage(dlg->btn_laden);
  // The three buttons must lie below the address field and on one line; their order from left to
  // right is checked after the loop.
  for (const QRect& knopf : {suchen, uebernehmen, laden}) {
    QVERIFY(knopf.top() > adresse.bottom());
    QCOMPARE(knopf.top(), suchen.top());
  }
  QVERIFY(suchen.right() < uebernehmen.left() && uebernehmen.right() < laden.left());

  QHeaderView* kopf = dlg->feldtabelle->horizontalHeader();
  for (int i = 0; i < kopf->count(); ++i)
    QVERIFY2(kopf->sectionSize(i) >= kopf->sectionSizeHint(i),
             qPrintable(u"%1: %2 < %3"_s.arg(i).arg(kopf->sectionSize(i)).arg(kopf->sectionSizeHint(i))));
  // The sections fill the visible width exactly: no gap on the right and no column pushed out of
  // sight.
  QCOMPARE(kopf->length(), kopf->viewport()->width());
  // The header shows the titles of the table's columns; only their line breaks differ.
  for (int i = 0; i < kopf->count(); ++i)
    QCOMPARE(dlg->feldtabelle->horizontalHeaderItem(i)->text().replace(u'\n', u' '), picker::FELD_SPALTEN()[i]);
}

// The hints that send the user to the page say where it stands.
void TestPicker::seite_steht_rechts() {
  auto dlg = neu();
  dlg->resize(1366, 768);
  dlg->show();
  QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
  // Both points are converted to window coordinates: the page has to begin at or beyond the right
  // edge of the address field, otherwise "rechts" in the hints would be untrue.
  QVERIFY(dlg->ansicht->mapTo(dlg.get(), QPoint(0, 0)).x() >=
          dlg->feld_url->mapTo(dlg.get(), QPoint(dlg->feld_url->width(), 0)).x());
  QVERIFY(dlg->btn_adresse->toolTip().contains(u"rechts im Fenster"_s));
  dlg->markieren_starten();
  QVERIFY2(dlg->_status_titel->text().contains(u"rechts auf der Seite"_s), qPrintable(dlg->_status_titel->text()));
  // Neither hint may point downwards, where the page does not stand.
  for (const QString& text : {dlg->btn_adresse->toolTip(), dlg->_status_titel->text()})
    QVERIFY2(!text.contains(u"unten"_s), qPrintable(text));
}

// Switching the theme with the editor open recolours what the editor coloured itself.
void TestPicker::themenwechsel_faerbt_nach() {
  struct Thema {
    Thema() { theme::anwenden(qApp, false); }
    // The theme belongs to the application and not to the editor, so the light one is put back for
    // the following tests, even after a failed check.
    ~Thema() {
      theme::anwenden(qApp, false);
      qApp->setStyleSheet(QString());
    }
  } thema;
  // One field for each colour of the third column: a selector gets the normal text colour, a
  // product data path the one for good, and a field without a spot the one for warnings.
  const Feldsatz felder{feld(u"Preis"_s, u".preis"_s, true), feld(u"Marke"_s, u"@brand"_s, false),
                        feld(u"Inhalt"_s, QString(), false)};
  // Opened for a single source because the label nur_quelle_hinweis, checked below, belongs to
  // that mode.
  ArtikelDialog dlg(nullptr, std::nullopt, felder, false, _db.get(), true);
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  // A warning colours the status title and the hint at the address field, so both have something
  // to recolour when the theme changes.
  dlg._adresse_melden(u"Keine Webadresse"_s, u"warnung"_s);
  // Expected colours come from the palette, so a changed shade does not break the test. A failed
  // check leaves only this lambda, so the remaining themes are still tried.
  const auto farben_pruefen = [&dlg](bool dunkel) {
    const Farben& f = theme::palette(dunkel);
    QCOMPARE(dlg.feldtabelle->item(0, 2)->foreground().color(), QColor(f.schrift));
    QCOMPARE(dlg.feldtabelle->item(1, 2)->foreground().color(), QColor(f.gut));
    QCOMPARE(dlg.feldtabelle->item(2, 2)->foreground().color(), QColor(f.warnung));
    QVERIFY(dlg._status_titel->styleSheet().contains(f.warnung));
    QVERIFY(dlg._adresshinweis->styleSheet().contains(f.warnung));
    QVERIFY(dlg.findChild<QLabel*>(u"nur_quelle_hinweis"_s)->styleSheet().contains(f.akzent));
  };
  farben_pruefen(false);
  theme::anwenden(qApp, true);
  farben_pruefen(true);
  // Refilling the table keeps the theme now shown.
  dlg.tabelle_fuellen();
  farben_pruefen(true);
  // The way back is checked too, so no colour may stick to the dark theme.
  theme::anwenden(qApp, false);
  farben_pruefen(false);
}

// Return in the address field loads the page and nothing else: the default button "Speichern"
// would ask about the number that exists already.
void TestPicker::eingabetaste_im_adressfeld_laedt_nur() {
  quelle(u"A1"_s, u"https://www.laden.test/p/1"_s);
  SkriptAntworter antworter;
  auto dlg = neu();
  ausfuellen(*dlg, u"A1"_s, u"www.laden.test/neu"_s);
  dlg->show();
  QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
  // A precondition: if the save button were not the default, Return could not trigger it anyway
  // and the checks below would prove nothing.
  QVERIFY(dlg->btn_speichern->isDefault());
  dlg->feld_url->setFocus();
  QTest::keyClick(dlg->feld_url, Qt::Key_Return);
  QCOMPARE(dlg->_status_titel->text(), u"Seite wird geladen …"_s);
  // The address is completed with its scheme before loading, and the field shows the completed
  // form.
  QCOMPARE(dlg->feld_url->text(), u"https://www.laden.test/neu"_s);
  QVERIFY(dlg->isVisible());
  QCOMPARE(dlg->result(), 0);
  // No answer was queued, so a question from saving would appear in the list of requests.
  QVERIFY2(antworter.anfragen().isEmpty(), qPrintable(antworter.unerwartet().join(u"; "_s)));

  // Elsewhere in the form Return still saves.
  antworter.abbrechen(Art::frage, u"Nummer bereits vorhanden"_s);
  // From here the same key reaches the default button. A1 already exists, so the question appears,
  // and cancelling it keeps the editor open.
  dlg->feld_nummer->setFocus();
  QTest::keyClick(dlg->feld_nummer, Qt::Key_Return);
  QCOMPARE(antworter.anfragen().size(), 1);
  QVERIFY(antworter.alles_beantwortet());
}

// ---- validation -----------------------------------------------------------------------------

// Choosing nothing from the area suggestions and clicking the price field puts the focus
// there: what is typed next lands in the price, not in the area.
void TestPicker::bereichsvorschlag_schluckt_keinen_klick() {
  quelle(u"A1"_s, u"https://www.laden.test/p/1"_s);
  // Gives the suggestions an area that begins with the letters typed below; without a match the
  // popup would never open.
  _db->con.ausfuehren(u"UPDATE artikel SET bereich = 'Kaffee'"_s);
  auto dlg = neu();
  dlg->show();
  QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
  dlg->activateWindow();
  // Only the active window has the keyboard focus, so typing before this point could go nowhere.
  QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
  dlg->feld_bereich->setFocus();
  QTest::keyClicks(dlg->feld_bereich, u"Kaf"_s);
  QAbstractItemView* vorschlaege = dlg->feld_bereich->completer()->popup();
  QTRY_VERIFY(vorschlaege->isVisible());

  // The click goes to the window and not straight to the price field: a click sent to the widget
  // would arrive even if the open popup swallowed real ones. The point is converted from the field
  // to the screen and from there to the window.
  QWindow* fenster = dlg->windowHandle();
  const QPoint ziel = fenster->mapFromGlobal(dlg->feld_vk->mapToGlobal(dlg->feld_vk->rect().center()));
  QTest::mouseClick(fenster, Qt::LeftButton, Qt::NoModifier, ziel);
  // The popup closes and the focus moves through events, so both checks wait instead of looking
  // once.
  QTRY_VERIFY(!vorschlaege->isVisible());
  QTRY_COMPARE(QApplication::focusWidget(), dlg->feld_vk);
  // The keys go to whatever has the focus, not to the price field by name, so a misplaced focus
  // shows up in the two texts below.
  QTest::keyClicks(QApplication::focusWidget(), u"9,29"_s);
  QCOMPARE(dlg->feld_vk->text(), u"9,29"_s);
  QCOMPARE(dlg->feld_bereich->text(), u"Kaf"_s);
}

// A real window system grabs the input for the suggestions and hands the focus back only when
// the editor is active again; the offscreen platform does neither. So the case runs once more
// under X11 (a private Xvfb).
void TestPicker::bereichsvorschlag_unter_x11() {
  // Under xcb the case above has already run on X11, so starting another process would add
  // nothing.
  if (QGuiApplication::platformName() == u"xcb"_s) QSKIP("this is the X11 pass itself");
  const QString xvfb = QStandardPaths::findExecutable(u"xvfb-run"_s);
  if (xvfb.isEmpty()) {
    // On the build server a missing tool counts as a failure, since a skip would easily go
    // unnoticed there. On other machines the test is only skipped.
    if (qEnvironmentVariable("CI") == u"true"_s) QFAIL("xvfb-run is missing");
    QSKIP("xvfb-run is missing");
  }
  QProcess lauf;
  QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
  umgebung.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
  // xvfb-run sets the display of its own server for the process; the user's display is taken out
  // so that no window can open there.
  umgebung.remove(u"DISPLAY"_s);
  lauf.setProcessEnvironment(umgebung);
  lauf.setProcessChannelMode(QProcess::MergedChannels);
  // The program starts itself with just the one test function. -a picks a free server number, so
  // runs side by side do not collide.
  lauf.start(xvfb, {u"-a"_s, QCoreApplication::applicationFilePath(), u"bereichsvorschlag_schluckt_keinen_klick"_s});
  QVERIFY(lauf.waitForFinished(120000));
  const QByteArray ausgabe = lauf.readAll();
  // The exit code says nothing reliable after a crash, so the kind of exit is checked as well. The
  // output, with errors merged in, goes into the failure message.
  QVERIFY2(lauf.exitStatus() == QProcess::NormalExit && lauf.exitCode() == 0, ausgabe.constData());
  // A skipped test also ends with exit code 0, so the PASS line itself is demanded.
  QVERIFY2(ausgabe.contains("PASS   : TestPicker::bereichsvorschlag_schluckt_keinen_klick()"), ausgabe.constData());
}

void TestPicker::pflichtangaben_data() {
  QTest::addColumn<QString>("nummer");
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("text");
  // Blanks alone count as a missing entry, for the number here and for the address in the next
  // row.
  QTest::newRow("nummer fehlt") << u"  "_s << u"https://www.laden.test/p"_s
                                << u"Bitte die eigene Artikelnummer eintragen."_s;
  QTest::newRow("adresse fehlt") << u"A1"_s << u" "_s << u"Bitte die Adresse der Produktseite eintragen."_s;
}

void TestPicker::pflichtangaben() {
  QFETCH(QString, nummer);
  QFETCH(QString, url);
  QFETCH(QString, text);
  SkriptAntworter antworter;
  antworter.knopf(QMessageBox::Ok, Art::warnung, u"Angabe fehlt"_s);
  auto dlg = neu();
  ausfuellen(*dlg, nummer, url);
  dlg->pruefen_und_schliessen();
  QCOMPARE(antworter.anfragen().size(), 1);
  QCOMPARE(antworter.anfragen().front().text, text);
  // A result of 0 means that the editor has not been closed, so the entry can still be completed.
  QCOMPARE(dlg->result(), 0);
  QVERIFY(antworter.alles_beantwortet());
}

void TestPicker::nichts_markiert_data() {
  QTest::addColumn<int>("knopf");
  QTest::addColumn<int>("ergebnis");
  QTest::newRow("ja") << int(QMessageBox::Yes) << int(QDialog::Accepted);
  QTest::newRow("nein") << int(QMessageBox::No) << 0;
}

void TestPicker::nichts_markiert() {
  QFETCH(int, knopf);
  QFETCH(int, ergebnis);
  SkriptAntworter antworter;
  antworter.knopf(QMessageBox::StandardButton(knopf), Art::frage, u"Nichts markiert"_s);
  auto dlg = neu();
  // Number and address are filled in by hand, because ausfuellen would mark the price as well and
  // the question would not come.
  dlg->feld_nummer->setText(u"A1"_s);
  dlg->feld_url->setText(u"https://www.laden.test/p"_s);
  dlg->pruefen_und_schliessen();
  // "No" is preselected, so a quick Return does not save a source from which no price can be read.
  QCOMPARE(antworter.anfragen().front().standard_vorgabe, QMessageBox::No);
  QCOMPARE(dlg->result(), ergebnis);
  QVERIFY(antworter.alles_beantwortet());
}

void TestPicker::felder_ohne_stelle() {
  SkriptAntworter antworter;
  // The same question comes twice: "No" keeps the editor open, and the second attempt in the same
  // window goes through with "Yes".
  antworter.knopf(QMessageBox::No, Art::frage, u"Felder ohne festgelegte Stelle"_s)
      .knopf(QMessageBox::Yes, Art::frage, u"Felder ohne festgelegte Stelle"_s);
  auto dlg = neu();
  ausfuellen(*dlg, u"A1"_s, u"https://www.laden.test/p"_s);
  // The price is marked, so only the two additional fields are open and the stricter question
  // about nothing being marked does not apply.
  dlg->_felder.push_back(feld(u"Staffelpreis"_s, QString(), true));
  dlg->_felder.push_back(feld(u"Staffelmenge"_s, QString(), false));
  dlg->pruefen_und_schliessen();
  QCOMPARE(dlg->result(), 0);
  dlg->pruefen_und_schliessen();
  QCOMPARE(dlg->result(), int(QDialog::Accepted));
  const rueckfrage::Anfrage& frage = antworter.anfragen().front();
  // Here "Yes" is preselected, unlike in the question about an unmarked price: the source can
  // deliver its price without these fields.
  QCOMPARE(frage.standard_vorgabe, QMessageBox::Yes);
  // The open fields are listed one to a line in the order of the list; the marked price and the
  // picture must not be among them.
  QVERIFY(frage.text.contains(u"steht:\n\n  Staffelpreis\n  Staffelmenge\n\nSie bleiben"_s));
  QVERIFY(antworter.alles_beantwortet());
}

void TestPicker::keine_webadresse_data() {
  QTest::addColumn<QString>("eingabe");
  QTest::addColumn<QString>("gespeichert");  // empty: refused
  QTest::newRow("datei") << u"file:///etc/passwd"_s << QString();
  QTest::newRow("skript") << u"javascript:alert(1)"_s << QString();
  // The scheme is right but no host follows, so a test of the beginning alone would not be enough.
  QTest::newRow("ohne_host") << u"https://"_s << QString();
  QTest::newRow("ohne_schema") << u" www.laden.test/p "_s << u"https://www.laden.test/p"_s;
  QTest::newRow("rechner_und_port") << u"localhost:8080/x"_s << u"https://localhost:8080/x"_s;
  QTest::newRow("gross_geschrieben") << u"HTTPS://www.laden.test/p"_s << u"HTTPS://www.laden.test/p"_s;
}

// Only a web page is saved as a source; an address typed without a scheme is saved complete.
void TestPicker::keine_webadresse() {
  QFETCH(QString, eingabe);
  QFETCH(QString, gespeichert);
  SkriptAntworter antworter;
  if (gespeichert.isEmpty()) antworter.knopf(QMessageBox::Ok, Art::warnung, u"Keine Webadresse"_s);
  auto dlg = neu();
  ausfuellen(*dlg, u"A1"_s, eingabe);
  dlg->pruefen_und_schliessen();
  QVERIFY2(antworter.alles_beantwortet(), qPrintable(antworter.unerwartet().join(u"; "_s)));
  QCOMPARE(dlg->result(), gespeichert.isEmpty() ? 0 : int(QDialog::Accepted));
  // A refused text stays in the field as typed, so it can be corrected; an accepted one comes back
  // trimmed and complete.
  QCOMPARE(dlg->werte().url, gespeichert.isEmpty() ? eingabe : gespeichert);
}

void TestPicker::preis_ohne_zahl_data() {
  QTest::addColumn<QString>("selektor");
  QTest::addColumn<QString>("wert");
  // With −1 no answer is queued, so a question that came all the same would be unexpected and
  // alles_beantwortet would fail.
  QTest::addColumn<int>("antwort");  // -1: no question
  QTest::addColumn<int>("ergebnis");
  QTest::newRow("lieferbar_zurueck") << u"#lieferbar"_s << u"Lieferbar"_s << int(QMessageBox::No) << 0;
  QTest::newRow("lieferbar_trotzdem") << u"#lieferbar"_s << u"Lieferbar"_s << int(QMessageBox::Yes)
                                      << int(QDialog::Accepted);
  QTest::newRow("preis") << u"#preis"_s << u"12,99 EUR"_s << -1 << int(QDialog::Accepted);
  // As long as nothing has been read, nothing is known about the spot, so an empty value is no
  // reason to ask.
  QTest::newRow("noch_nichts_gelesen") << u"#preis"_s << QString() << -1 << int(QDialog::Accepted);
  // A value from product data with a decimal point is a number as well, so it raises no question.
  QTest::newRow("datenweg") << u"@price"_s << u"7.49"_s << -1 << int(QDialog::Accepted);
}

// A spot marked as the price that holds no number is asked about, as an unmarked price is.
void TestPicker::preis_ohne_zahl() {
  QFETCH(QString, selektor);
  QFETCH(QString, wert);
  QFETCH(int, antwort);
  QFETCH(int, ergebnis);
  SkriptAntworter antworter;
  if (antwort >= 0) antworter.knopf(QMessageBox::StandardButton(antwort), Art::frage, u"Preis ohne Zahl"_s);
  auto dlg = neu();
  ausfuellen(*dlg, u"A1"_s, u"https://www.laden.test/p"_s);
  dlg->_felder[0].selektor = selektor;
  // The value is what the spot last delivered; it is set by hand because no page is loaded.
  dlg->_felder[0].wert = wert;
  dlg->pruefen_und_schliessen();
  QVERIFY2(antworter.alles_beantwortet(), qPrintable(antworter.unerwartet().join(u"; "_s)));
  QCOMPARE(dlg->result(), ergebnis);
  if (antwort < 0) return;
  const rueckfrage::Anfrage& frage = antworter.anfragen().front();
  // As with an unmarked price, Return must not save without a deliberate choice.
  QCOMPARE(frage.standard_vorgabe, QMessageBox::No);
  QVERIFY2(frage.text.contains(u"\n\n  Preis: „Lieferbar“\n\n"_s), qPrintable(frage.text));
}

// ---- own-number check -----------------------------------------------------------------------

void TestPicker::doppelte_nummer_data() {
  QTest::addColumn<int>("wahl");
  QTest::addColumn<int>("ergebnis");
  // wahl is the position of the button in the question. −1 closes the question without a choice,
  // which must have the same effect as going back.
  QTest::newRow("aktualisieren") << 0 << int(ArtikelDialog::ERGEBNIS_AKTUALISIEREN);
  QTest::newRow("weitere quelle") << 1 << int(QDialog::Accepted);
  QTest::newRow("oeffnen") << 2 << int(ArtikelDialog::ERGEBNIS_SPRINGEN);
  QTest::newRow("zurueck") << 3 << 0;
  QTest::newRow("geschlossen") << -1 << 0;
}

void TestPicker::doppelte_nummer() {
  QFETCH(int, wahl);
  QFETCH(int, ergebnis);
  // Three of the four sources count as A1: neither case nor the trailing blank matters, and B2 is
  // another article. shop.laden.test belongs to laden.test, so the question speaks of three
  // sources but names two shops. The order of creation matters, because the checks below expect
  // certain ones of them.
  const qint64 anderer = quelle(u"a1 "_s, u"https://www.anders.test/x"_s);
  const qint64 aelteste = quelle(u"a1 "_s, u"https://www.laden.test/p/1"_s);
  quelle(u"A1"_s, u"https://shop.laden.test/p/2"_s);
  quelle(u"B2"_s, u"https://www.laden.test/p/3"_s);

  SkriptAntworter antworter;
  if (wahl >= 0) antworter.index(wahl, Art::frage, u"Nummer bereits vorhanden"_s);
  else antworter.abbrechen(Art::frage, u"Nummer bereits vorhanden"_s);
  auto dlg = neu();
  ausfuellen(*dlg, u"A1"_s, u"https://www.laden.test/neu"_s);
  dlg->pruefen_und_schliessen();

  const rueckfrage::Anfrage& frage = antworter.anfragen().front();
  QCOMPARE(frage.knoepfe, (QStringList{u"Diese Quelle aktualisieren"_s, u"Als weitere Quelle anlegen"_s,
                                       u"Vorhandene Quelle öffnen"_s, u"Zurück"_s}));
  // Enter must not overwrite the shop's existing source.
  QCOMPARE(frage.vorgabe_index, 3);
  QVERIFY(frage.text.startsWith(u"Zur Nummer „A1“ gibt es bereits 3 Quellen.\n\nBisher: anders.test, laden.test\n\nFür laden.test"_s));
  QCOMPARE(dlg->result(), ergebnis);
  // Only a source of the same shop may be updated: of the two at laden.test it is the one created
  // first, not the even older one at anders.test.
  if (ergebnis == ArtikelDialog::ERGEBNIS_AKTUALISIEREN) QCOMPARE(dlg->aktualisiere_id, std::optional<qint64>(aelteste));
  else QVERIFY(!dlg->aktualisiere_id);
  // Opening leads to the first source of the number, whatever its shop.
  if (ergebnis == ArtikelDialog::ERGEBNIS_SPRINGEN) QCOMPARE(dlg->springe_zu, std::optional<qint64>(anderer));
  else QVERIFY(!dlg->springe_zu);
  // On the way back to the form the number is selected, so typing replaces it at once.
  if (ergebnis == 0) QCOMPARE(dlg->feld_nummer->selectedText(), u"A1"_s);
  QVERIFY(antworter.alles_beantwortet());
}

void TestPicker::weitere_quelle_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("fragt");
  QTest::newRow("neuer shop") << u"https://www.neu.test/p"_s << false;
  QTest::newRow("vorhandener shop") << u"https://www.laden.test/p"_s << true;
}

void TestPicker::weitere_quelle() {
  QFETCH(QString, url);
  QFETCH(bool, fragt);
  quelle(u"A1"_s, u"https://www.laden.test/p/1"_s);
  SkriptAntworter antworter;
  if (fragt) antworter.index(1, Art::frage, u"Nummer bereits vorhanden"_s);
  auto dlg = std::make_unique<ArtikelDialog>(nullptr, std::nullopt, std::nullopt, false, _db.get(), true);
  // The caller sets this mark when a further source is wanted from the start. A new shop is then
  // accepted without a question, but a shop that is already there is still asked about.
  dlg->weitere_quelle = true;
  // The lower-case number has to find the stored A1. setText also works on the number field, which
  // is read-only for the user in this mode.
  ausfuellen(*dlg, u"a1"_s, url);
  dlg->pruefen_und_schliessen();
  QCOMPARE(dlg->result(), int(QDialog::Accepted));
  QCOMPARE(antworter.anfragen().size(), fragt ? 1 : 0);
  QVERIFY(antworter.alles_beantwortet());

  // Without the caller's mark a further competitor is asked about, without the update button.
  if (!fragt) {
    // There is no source of this shop to overwrite, so the update button is missing and "weitere
    // Quelle" moves up from index 1 to 0.
    antworter.index(0, Art::frage, u"Nummer bereits vorhanden"_s);
    auto ohne = neu();
    ausfuellen(*ohne, u"a1"_s, url);
    ohne->pruefen_und_schliessen();
    QCOMPARE(antworter.anfragen().back().knoepfe.front(), u"Als weitere Quelle anlegen"_s);
    QCOMPARE(antworter.anfragen().back().vorgabe_index, 0);  // nothing to overwrite here
    QVERIFY(antworter.anfragen().back().text.contains(u"Mit neu.test kommt ein weiterer Wettbewerber dazu."_s));
    QCOMPARE(ohne->result(), int(QDialog::Accepted));
    QVERIFY(antworter.alles_beantwortet());
  }
}

void TestPicker::bearbeiten_prueft_nie() {
  // Two sources with the same number and shop: a new article with these values would raise the
  // question. When editing, the source is already one of them, so saving must go through without
  // it.
  const qint64 id = quelle(u"A1"_s, u"https://www.laden.test/p/1"_s, Feldsatz{feld(u"Preis"_s, u".p"_s, true)});
  quelle(u"a1"_s, u"https://www.laden.test/p/2"_s);
  SkriptAntworter antworter;
  auto dlg = bearbeiten(id);
  dlg->pruefen_und_schliessen();
  QCOMPARE(dlg->result(), int(QDialog::Accepted));
  QVERIFY(antworter.anfragen().isEmpty());
}

// ---- shop templates -------------------------------------------------------------------------

void TestPicker::vorlagenname_data() {
  QTest::addColumn<QStringList>("vorhanden");
  QTest::addColumn<QString>("uebernommen");
  QTest::addColumn<bool>("staffel");
  QTest::addColumn<QString>("vorschlag");
  QTest::newRow("erste") << QStringList{} << QString() << false << u"Einzelpreis"_s;
  // The bare name is taken and so is 2, so the next free number is 3; counting starts at 2.
  QTest::newRow("dritte") << QStringList{u"Einzelpreis"_s, u"Einzelpreis 2"_s} << QString() << false
                          << u"Einzelpreis 3"_s;
  // The smallest free number is taken, not the highest plus one: 2 is free although 3 exists.
  QTest::newRow("luecke") << QStringList{u"Staffelpreis"_s, u"Staffelpreis 3"_s} << QString() << true
                          << u"Staffelpreis 2"_s;
  // A template already taken over in this window is offered under its own name again, although
  // that name exists, instead of the next number.
  QTest::newRow("uebernommen") << QStringList{u"Staffelpreis"_s} << u"Staffelpreis"_s << true << u"Staffelpreis"_s;
}

void TestPicker::vorlagenname() {
  QFETCH(QStringList, vorhanden);
  QFETCH(QString, uebernommen);
  QFETCH(bool, staffel);
  QFETCH(QString, vorschlag);
  for (const QString& name : vorhanden)
    _db->variante_speichern(u"laden.test"_s, name, {feld(u"Preis"_s, u".p"_s, true)});
  SkriptAntworter antworter;
  // The prompt is cancelled: the suggestion can still be inspected, and afterwards neither the
  // store nor the name held in the window may have changed.
  antworter.abbrechen(Art::text, u"Vorlage speichern"_s);
  auto dlg = neu();
  ausfuellen(*dlg, u"A1"_s, u"https://www.laden.test/p"_s);
  // A field for tier prices changes the basic name from Einzelpreis to Staffelpreis.
  if (staffel) dlg->_felder.push_back(feld(u"Staffelpreis"_s, u".staffel"_s, true));
  dlg->_vorlage_name = uebernommen;
  dlg->als_vorlage_speichern();
  QCOMPARE(antworter.anfragen().front().vorgabe, vorschlag);
  QVERIFY(antworter.anfragen().front().text.startsWith(u"Diese Felder werden als Vorlage für „laden.test“ gemerkt:\n  Preis, Produktbild"_s));
  QCOMPARE(_db->varianten(u"laden.test"_s).size(), std::size_t(vorhanden.size()));
  QCOMPARE(dlg->_vorlage_name, uebernommen);
  QVERIFY(antworter.alles_beantwortet());
}

void TestPicker::zweite_variante_ohne_frage() {
  // The shop already has a template. A second one is not followed by the offer to transfer it, so
  // only the prompt for the name gets an answer.
  _db->variante_speichern(u"laden.test"_s, u"Einzelpreis"_s, {feld(u"Preis"_s, u".p"_s, true)});
  SkriptAntworter antworter;
  antworter.text(u"  Aktion  "_s, Art::text, u"Vorlage speichern"_s);
  auto dlg = neu();
  ausfuellen(*dlg, u"A1"_s, u"https://www.laden.test/p"_s);
  dlg->als_vorlage_speichern();
  QCOMPARE(dlg->_vorlage_name, u"Aktion"_s);
  QCOMPARE(dlg->_status_art, u"gut"_s);
  QVERIFY(dlg->_status_titel->text().startsWith(u"Vorlage „Aktion“ gespeichert. Für laden.test gibt es jetzt 2 Vorlagen"_s));
  // The way to the checking run, by the captions it has in the template manager.
  VorlagenDialog verwaltung(_db.get());
  QVERIFY2(dlg->_status_titel->text().endsWith(u" → "_s + verwaltung.btn_pruefend->text() + u"“."_s),
           qPrintable(dlg->_status_titel->text()));
  const std::optional<Feldsatz> gespeichert = _db->variante_holen(u"laden.test"_s, u"Aktion"_s);
  QVERIFY(gespeichert);
  // The template is taken from the field list in the window; the article itself has not been saved
  // at this point.
  QCOMPARE(gespeichert->front().selektor, u".preis"_s);
  QVERIFY(antworter.alles_beantwortet());
}

void TestPicker::erste_variante_uebertragen() {
  // The first source has no spot yet, the second has one of its own. Only the first may receive
  // the template, which makes the 1 in the message. The article in the window is not stored and
  // does not count.
  const qint64 leer = quelle(u"X1"_s, u"https://www.laden.test/leer"_s);
  const qint64 fertig = quelle(u"X2"_s, u"https://www.laden.test/fertig"_s, Feldsatz{feld(u"Preis"_s, u".alt"_s, true)});
  SkriptAntworter antworter;
  antworter.text(u"Einzelpreis"_s, Art::text, u"Vorlage speichern"_s)
      .knopf(QMessageBox::Yes, Art::frage, u"Vorlage gespeichert"_s);
  auto dlg = neu();
  ausfuellen(*dlg, u"A1"_s, u"https://www.laden.test/p"_s);
  dlg->als_vorlage_speichern();
  QCOMPARE(antworter.anfragen().back().standard_vorgabe, QMessageBox::Yes);
  QCOMPARE(dlg->_status_titel->text(), u"Vorlage gespeichert und auf 1 weiteren Artikel von laden.test übertragen."_s);
  QCOMPARE(_db->felder(leer).front().text(u"selektor"_s), u".preis"_s);
  // A spot already set is left as it was, so the transfer cannot spoil a source that works.
  QCOMPARE(_db->felder(fertig).front().text(u"selektor"_s), u".alt"_s);
  QVERIFY(antworter.alles_beantwortet());
}

// The variant is only named in the window; the source row is marked by the caller once it is
// written, so cancelling the window leaves the source as it was.
void TestPicker::vorlage_beim_bearbeiten_merkt_nichts() {
  const qint64 id = quelle(u"A1"_s, u"https://www.laden.test/p/1"_s, Feldsatz{feld(u"Preis"_s, QString(), true)});
  const Quelle vorher = *_db->artikel(id);
  SkriptAntworter antworter;
  antworter.text(u"Einzelpreis"_s, Art::text, u"Vorlage speichern"_s)
      .knopf(QMessageBox::No, Art::frage, u"Vorlage gespeichert"_s);
  auto dlg = bearbeiten(id);
  // The price is marked only in the window. After the rejected dialog the stored field must still
  // be without a selector, although the template has one.
  dlg->_felder[0].selektor = u".preis"_s;
  dlg->als_vorlage_speichern();
  dlg->reject();
  QCOMPARE(dlg->_vorlage_name, u"Einzelpreis"_s);
  QCOMPARE(dlg->_status_titel->text(), u"Vorlage für laden.test gespeichert. Neue Artikel dieses Händlers übernehmen sie automatisch."_s);
  const Quelle nachher = *_db->artikel(id);
  QCOMPARE(nachher.text(u"vorlage_name"_s), vorher.text(u"vorlage_name"_s));
  QCOMPARE(nachher.text(u"vorlage_geprueft"_s), vorher.text(u"vorlage_geprueft"_s));
  QCOMPARE(_db->felder(id).front().text(u"selektor"_s), QString());
  // The template itself outlasts the cancelled window, because it was stored when it was named. It
  // also keeps its origin, the id and number of the source being edited.
  QCOMPARE(_db->varianten(u"laden.test"_s).size(), std::size_t(1));
  const std::optional<Zeile> herkunft = _db->con.eine(u"SELECT herkunft_id, herkunft_nr FROM vorlage_variante"_s);
  QVERIFY(herkunft);
  QCOMPARE(herkunft->ganz(u"herkunft_id"_s), std::optional<qint64>(id));
  QCOMPARE(herkunft->text(u"herkunft_nr"_s), u"A1"_s);
  QVERIFY(antworter.alles_beantwortet());
}

void TestPicker::vorlage_abgewiesen_data() {
  QTest::addColumn<bool>("mit_db");
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("markiert");
  QTest::addColumn<QString>("preiswert");
  QTest::addColumn<QString>("meldung");
  QTest::newRow("ohne datenbank") << false << u"https://www.laden.test/p"_s << true << QString()
                                  << u"Vorlagen brauchen eine geöffnete Datenbank."_s;
  QTest::newRow("ohne shop") << true << u"  "_s << true << QString() << u"Erst eine gültige Adresse eintragen."_s;
  QTest::newRow("nichts eingerichtet") << true << u"https://www.laden.test/p"_s << false << QString()
                                       << u"Es ist noch kein Feld eingerichtet – eine leere Vorlage bringt nichts."_s;
  // Later articles of the shop would take over a price spot that holds no number.
  QTest::newRow("preis ohne zahl") << true << u"https://www.laden.test/p"_s << true << u"Lieferbar"_s
                                   << u"An der Preisstelle steht keine Zahl – so wird daraus keine Vorlage. Bitte den "
                                      u"Preis neu markieren: Preis: „Lieferbar“"_s;
}

void TestPicker::vorlage_abgewiesen() {
  QFETCH(bool, mit_db);
  QFETCH(QString, url);
  QFETCH(bool, markiert);
  QFETCH(QString, preiswert);
  QFETCH(QString, meldung);
  SkriptAntworter antworter;
  auto dlg = neu(mit_db);
  ausfuellen(*dlg, u"A1"_s, url);
  // The picture still has its data path, but that alone does not count as a field set up; without
  // a price spot the template is refused as empty.
  if (!markiert) dlg->_felder[0].selektor.clear();
  if (!preiswert.isEmpty()) dlg->_felder[0].wert = preiswert;
  dlg->als_vorlage_speichern();
  QCOMPARE(dlg->_status_titel->text(), meldung);
  QCOMPARE(dlg->_status_art, u"warnung"_s);
  // Asked through the fixture's own connection, so the check also works in the row where the
  // editor has no store.
  QVERIFY(_db->varianten(u"laden.test"_s).empty());
  // Each refusal stands in the status line and comes before the prompt for a name, so the user
  // does not name a template that cannot be stored.
  QVERIFY(antworter.anfragen().isEmpty());
}

// ---- a failing store under the editor's slots ------------------------------------------------

void TestPicker::gesperrter_speicher_beim_laden() {
  // A started load reads the page time-out from the store. A store that cannot answer (here
  // its settings table is gone for a moment; a reader is never blocked in write-ahead mode)
  // makes the read fail inside the engine's signal: a message, and the editor goes on.
  auto dlg = neu();
  dlg->show();
  // A second connection to the same file takes the table away behind the back of the editor's own
  // connection.
  Verbindung fremd(_db->pfad);
  fremd.ausfuehren(u"ALTER TABLE einstellungen RENAME TO einstellungen_weg"_s);
  // Only the commit makes the renaming visible to the other connection; the same holds for the way
  // back further down.
  fremd.commit();
  SkriptAntworter antworter;
  antworter.knopf(QMessageBox::Ok, Art::kritisch, u"Befehl nicht ausgeführt"_s);
  dlg->feld_url->setText(u"https://laden.test/p/1"_s);
  dlg->btn_laden->click();
  // The read fails when the engine reports the load, which may be after click() has returned, so
  // the test waits for the message.
  QTRY_VERIFY(!antworter.anfragen().isEmpty());
  QVERIFY(antworter.alles_beantwortet());
  QVERIFY2(antworter.anfragen().back().text.startsWith(u"Der Befehl ließ sich nicht ausführen: "_s),
           qPrintable(antworter.anfragen().back().text));
  // The message belongs to the editor and so appears in front of it, not as a window without a
  // parent.
  QCOMPARE(antworter.anfragen().back().eltern, dlg.get());
  // The table is put back before the last check, which reads a setting through the editor's store
  // again.
  fremd.ausfuehren(u"ALTER TABLE einstellungen_weg RENAME TO einstellungen"_s);
  fremd.commit();
  QVERIFY(dlg->isVisible());
  // The fallback passed in is 0, so the 45 shows that the settings can be read again after the
  // failure on the same connection.
  QCOMPARE(_db->einstellung_ganz(u"timeout_s"_s, 0), 45);
}

// Creates the program's entry point for this class; the X11 pass starts the same program with a
// single function name. The include below brings in the generated code for the Q_OBJECT class of
// this file.
LU_WEBENGINE_TEST_MAIN(TestPicker)
#include "test_picker.moc"
