// The master-data dialog (prefill from the store, strict price reading, validation order,
// returned values and tiers) and the bulk price dialog (start values, coupling of the
// boxes, refusal without a ticked box).

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <cmath>

#include "db.h"
#include "stammdaten.h"
#include "theme.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

// Registering these types with the meta-object system lets QTest hold them in its data tables:
// addColumn and QFETCH pass every cell through a type-erased store.
Q_DECLARE_METATYPE(Preiseingabe)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Looks a widget up by object name and by type, so a widget of the right name but another class
// counts as missing too. A miss ends the whole test program through qFatal instead of returning
// null, which is why callers dereference the result without a check. The default type is the line
// edit, so other widgets need the template argument.
template <typename T = QLineEdit>
T* feld(const QWidget& dlg, const QString& name) {
  T* w = dlg.findChild<T*>(name);
  if (!w) qFatal("kein Feld %s", qPrintable(name));
  return w;
}

// Expected results for price reading. The comparison covers the number as well as the kind, so an
// empty or invalid input must also come back with the value held in these constants.
Preiseingabe zahl(double w) { return {Preiseingabe::Art::zahl, w}; }
const Preiseingabe LEER{};
const Preiseingabe UNGUELTIG{Preiseingabe::Art::ungueltig, 0.0};

QStringList stufen_text(const std::vector<Staffelstufe>& stufen) {
  QStringList aus;
  for (const Staffelstufe& s : stufen) aus << s.ab_menge.text() + u"@"_s + s.preis.text();
  return aus;
}

// Creates one source and returns the value from artikel_anlegen. Only number and address vary;
// sources with the same number form one article group. Basis netto, rate 7.0 and the set priority
// differ from what the dialog shows without data (brutto, 19.0, unticked), so a field that is not
// prefilled shows up in the tests.
qint64 quelle_anlegen(Datenbank& db, const QString& nummer, const QString& url) {
  Quellangaben a;
  a.eigene_nummer = nummer;
  a.bezeichnung = u"Pflanzenmargarine 2,5 kg"_s;
  a.url = url;
  a.bereich = u"Molkerei"_s;
  a.eigener_preis = 1234.5;
  a.vk_preisbasis = u"netto"_s;
  a.mwst_satz = 7.0;
  a.ean = u"8710426110126"_s;
  a.marke = u"Markenname"_s;
  a.hersteller_nr = u"HX-7"_s;
  a.inhalt = u"2,5 kg"_s;
  a.notiz = u"Aktionsware"_s;
  a.wichtig = true;
  a.bild_url = u"https://bilder.test/margarine.jpg"_s;
  return db.artikel_anlegen(a);
}

// Picks the entry at `index` in the combo's popup with the mouse, as a user does.
void im_popup_waehlen(QComboBox* liste, int index) {
  // The popup may appear and vanish with a delay, so both states are awaited. A failed wait leaves
  // only this helper: the test is marked as failed, but the caller runs on.
  liste->showPopup();
  QAbstractItemView* sicht = liste->view();
  QTRY_VERIFY(sicht->isVisible());
  // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
  // view itself.
  const QRect feld = sicht->visualRect(sicht->model()->index(index, 0));
  QTest::mouseClick(sicht->viewport(), Qt::LeftButton, {}, feld.center());
  QTRY_VERIFY(!sicht->isVisible());
}

}  // namespace

// Runs the dialogs without a person at the screen: the tests fill widgets found by object name,
// click the button and read the result, while SkriptAntworter answers and records message boxes.
// QTest calls init and cleanup around every test and every data row, so each row starts with a new
// folder and store. A slot ending in _data supplies the rows for the slot of the same name without
// that ending.
class TestStammdaten : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void preis_lesen_data();
  void preis_lesen();
  void vorbelegung_und_rueckgabe();
  void gruppe_fehlt();
  void pruefung_data();
  void pruefung();
  void abgewiesen_dann_korrigiert();
  void felder_in_voller_hoehe_data();
  void felder_in_voller_hoehe();

  void mehrfach_ausgang_data();
  void mehrfach_ausgang();
  void mehrfach_ohne_haken();
  void mehrfach_koppelung();

 private:
  // Declared before the store, so that even plain destruction of the members takes down the store
  // first and the folder after it.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
};

// The folder comes first because the store is created without a path and has to find the test's
// surroundings already in place.
void TestStammdaten::init() {
  _ordner = std::make_unique<TestDatenordner>();
  _db = std::make_unique<Datenbank>();
}

// Reverse order of init: the store goes while its folder still exists.
void TestStammdaten::cleanup() {
  _db.reset();
  _ordner.reset();
}

// ---- price reading ----------------------------------------------------------------------

void TestStammdaten::preis_lesen_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<Preiseingabe>("erwartet");
  // When both separators occur, the last one is the decimal separator and the other only groups
  // thousands. That way 1.234,56 and 1,234.56 both give 1234.56.
  QTest::newRow("deutsch mit Tausenderpunkt") << u"1.234,56"_s << zahl(1234.56);
  QTest::newRow("englisch mit Tausenderkomma") << u"1,234.56"_s << zahl(1234.56);
  QTest::newRow("Komma") << u"12,49"_s << zahl(12.49);
  QTest::newRow("Punkt") << u"12.49"_s << zahl(12.49);
  // A lone point is never taken as a thousands separator: 1.234 means a little over one, not one
  // thousand two hundred and thirty-four.
  QTest::newRow("nur Punkte bleiben Dezimalpunkt") << u"1.234"_s << zahl(1.234);
  QTest::newRow("mehrere Tausenderpunkte") << u"1.234.567,8"_s << zahl(1234567.8);
  // Whitespace is ignored wherever it stands, inside the number too: this text reduces to 1234,5.
  // The next row asks the same for the no-break space.
  QTest::newRow("Leerzeichen überall") << u" 1 234 ,5\t"_s << zahl(1234.5);
  QTest::newRow("geschütztes Leerzeichen") << u"1\u00a0234,00"_s << zahl(1234.0);
  // Zero has to stay distinct from an empty field, since only the empty field means that there is
  // no price.
  QTest::newRow("null ist ein Preis") << u"0"_s << zahl(0.0);
  // Negative zero is accepted although -5 is refused. The comparison treats -0.0 and 0.0 as equal,
  // so the sign of the result is not pinned down.
  QTest::newRow("minus null") << u"-0,00"_s << zahl(0.0);
  QTest::newRow("leer") << QString() << LEER;
  QTest::newRow("nur Leerraum") << u" \t "_s << LEER;
  // A repeated comma has no reading as a decimal separator, so the text is refused rather than
  // guessed at.
  QTest::newRow("zwei Kommas") << u"1,2,3"_s << UNGUELTIG;
  QTest::newRow("negativ") << u"-5"_s << UNGUELTIG;
  QTest::newRow("mit Währung") << u"12,49 €"_s << UNGUELTIG;
  QTest::newRow("Text") << u"zwölf"_s << UNGUELTIG;
  QTest::newRow("Punkt nach Komma zweimal") << u"1,234.5.6"_s << UNGUELTIG;
  // Qt's own conversion to double accepts the words inf and nan, so a successful conversion alone
  // is not enough to call the text a price.
  QTest::newRow("unendlich") << u"inf"_s << UNGUELTIG;
  QTest::newRow("keine Zahl") << u"nan"_s << UNGUELTIG;
}

void TestStammdaten::preis_lesen() {
  QFETCH(QString, text);
  QFETCH(Preiseingabe, erwartet);
  const Preiseingabe ist = stammdaten::preis_lesen(text);
  // Compared as integers so that a failure prints the two values.
  QCOMPARE(int(ist.art), int(erwartet.art));
  QCOMPARE(ist.wert, erwartet.wert);
}

// ---- master-data dialog -----------------------------------------------------------------

void TestStammdaten::vorbelegung_und_rueckgabe() {
  // Two shops with the same number make a group of two sources. The source under Z-9 must not be
  // counted in it.
  quelle_anlegen(*_db, u"A-1"_s, u"https://shop-a.test/p/1"_s);
  quelle_anlegen(*_db, u"A-1"_s, u"https://shop-b.test/p/1"_s);
  quelle_anlegen(*_db, u"Z-9"_s, u"https://shop-a.test/p/9"_s);
  // Four tiers in mixed order for a dialog with three rows. Sorted by quantity they are 6, 12, 24
  // and 48, so 48 drops out, and 1005.0 also brings a thousands point into a price field.
  _db->eigene_staffel_setzen(u"A-1"_s, {{24, 4.99}, {6, 5.99}, {48, 4.5}, {12, 1005.0}});
  // Read before the dialog opens, as the reference for the round trip below. The result is
  // dereferenced unchecked because the group was created just above.
  const Stammdaten gelesen = *_db->gruppen_stammdaten(u"A-1"_s);

  // The old number is kept as given, also in another case.
  StammdatenDialog dlg(_db.get(), u" a-1 "_s, nullptr);
  QCOMPARE(dlg.alte_nummer, u" a-1 "_s);
  QCOMPARE(dlg.windowTitle(), u"Stammdaten des Artikels bearbeiten"_s);
  QCOMPARE(feld<QLabel>(dlg, u"anzahl_quellen"_s)->text(), u"Der Artikel hat 2 Händlerquellen."_s);
  // The field shows the stored spelling, although the dialog was opened with another case and with
  // spaces around the number. Only alte_nummer keeps the spelling of the caller.
  QCOMPARE(feld(dlg, u"feld_nummer"_s)->text(), u"A-1"_s);
  QCOMPARE(feld(dlg, u"feld_bezeichnung"_s)->text(), u"Pflanzenmargarine 2,5 kg"_s);
  QCOMPARE(feld(dlg, u"feld_bereich"_s)->text(), u"Molkerei"_s);
  // The stored 1234.5 appears in German notation with two decimals, a form the strict price
  // reading has to accept again on saving.
  QCOMPARE(feld(dlg, u"feld_vk"_s)->text(), u"1.234,50"_s);
  QCOMPARE(feld<QComboBox>(dlg, u"feld_vk_basis"_s)->currentData().toString(), u"netto"_s);
  QCOMPARE(feld<QDoubleSpinBox>(dlg, u"feld_mwst"_s)->value(), 7.0);
  QCOMPARE(feld(dlg, u"feld_ean"_s)->text(), u"8710426110126"_s);
  QCOMPARE(feld(dlg, u"feld_hersteller_nr"_s)->text(), u"HX-7"_s);
  QVERIFY(feld<QCheckBox>(dlg, u"feld_wichtig"_s)->isChecked());
  // The first three stored tiers, ascending by quantity.
  const QStringList mengen{u"6"_s, u"12"_s, u"24"_s};
  const QStringList preise{u"5,99"_s, u"1.005,00"_s, u"4,99"_s};
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(feld<QSpinBox>(dlg, u"staffel_menge_"_s + QString::number(i))->text(), mengen[i]);
    QCOMPARE(feld(dlg, u"staffel_preis_"_s + QString::number(i))->text(), preise[i]);
  }

  // Saved unchanged: the same master data and the three shown tiers come back.
  SkriptAntworter antworter;
  // The click runs the check and closes the dialog synchronously, so the result can be read at
  // once without an event loop. No answer is scripted, and the empty list of requests proves that
  // no message came up.
  feld<QPushButton>(dlg, u"speichern"_s)->click();
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QVERIFY(antworter.anfragen().isEmpty());
  const Stammdaten w = dlg.werte();
  QCOMPARE(w.eigene_nummer, gelesen.eigene_nummer);
  QCOMPARE(w.bezeichnung, gelesen.bezeichnung);
  QCOMPARE(w.eigener_preis, std::optional<double>(1234.5));
  QCOMPARE(w.vk_preisbasis, u"netto"_s);
  QCOMPARE(w.mwst_satz, 7.0);
  QCOMPARE(w.marke, gelesen.marke);
  QCOMPARE(w.inhalt, gelesen.inhalt);
  QCOMPARE(w.notiz, gelesen.notiz);
  QCOMPARE(w.wichtig, true);
  QCOMPARE(w.bild_url, gelesen.bild_url);
  QCOMPARE(w.ids, gelesen.ids);
  // The fourth stored tier, 48 at 4.5, is missing here: staffel() returns what the rows hold, not
  // what the store holds.
  QCOMPARE(stufen_text(dlg.staffel()), (QStringList{u"6@5.99"_s, u"12@1005.0"_s, u"24@4.99"_s}));

  // Edited: texts trimmed, an emptied price is none, unticked priority, another basis.
  feld(dlg, u"feld_nummer"_s)->setText(u"  A-2 \t"_s);
  feld(dlg, u"feld_marke"_s)->setText(u"  "_s);
  feld(dlg, u"feld_notiz"_s)->setText(u" neu "_s);
  feld(dlg, u"feld_vk"_s)->setText(u" "_s);
  // Entry 0 is brutto, as the returned basis shows further down.
  feld<QComboBox>(dlg, u"feld_vk_basis"_s)->setCurrentIndex(0);
  // The spin box rounds to its number of decimals as soon as the value is set, so 19.04 is already
  // 19.0 before saving.
  feld<QDoubleSpinBox>(dlg, u"feld_mwst"_s)->setValue(19.04);
  feld<QCheckBox>(dlg, u"feld_wichtig"_s)->setChecked(false);
  // Emptying the middle row checks that gaps are skipped: rows 0 and 2 come back as two adjacent
  // tiers.
  feld<QSpinBox>(dlg, u"staffel_menge_1"_s)->setValue(0);
  feld(dlg, u"staffel_preis_1"_s)->clear();
  dlg.show();
  feld<QPushButton>(dlg, u"speichern"_s)->click();
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  const Stammdaten neu = dlg.werte();
  QCOMPARE(neu.eigene_nummer, u"A-2"_s);
  QCOMPARE(neu.marke, QString());
  QCOMPARE(neu.notiz, u"neu"_s);
  QCOMPARE(neu.eigener_preis, std::nullopt);
  QCOMPARE(neu.vk_preisbasis, u"brutto"_s);
  QCOMPARE(neu.mwst_satz, 19.0);  // one decimal
  QCOMPARE(neu.wichtig, false);
  QCOMPARE(stufen_text(dlg.staffel()), (QStringList{u"6@5.99"_s, u"24@4.99"_s}));
}

void TestStammdaten::gruppe_fehlt() {
  // Tiers of a number without sources are still found under the old number.
  _db->eigene_staffel_setzen(u"B-7"_s, {{3, 2.5}});
  // The same expectations hold with a store that does not know the group and with no store at all,
  // so the dialog must cope with a null pointer. Only the tiers differ between the two passes.
  for (Datenbank* db : {_db.get(), static_cast<Datenbank*>(nullptr)}) {
    StammdatenDialog dlg(db, u"B-7"_s, nullptr);
    QCOMPARE(feld<QLabel>(dlg, u"anzahl_quellen"_s)->text(), u"Der Artikel hat 0 Händlerquellen."_s);
    // The number is not filled in from the constructor argument: without a group the field stays
    // empty, and the user has to enter a number before saving.
    QCOMPARE(feld(dlg, u"feld_nummer"_s)->text(), QString());
    QCOMPARE(feld(dlg, u"feld_vk"_s)->text(), QString());
    QCOMPARE(feld(dlg, u"feld_vk"_s)->placeholderText(), u"z. B. 12,49"_s);
    QCOMPARE(feld<QComboBox>(dlg, u"feld_vk_basis"_s)->currentData().toString(), u"brutto"_s);
    QCOMPARE(feld<QDoubleSpinBox>(dlg, u"feld_mwst"_s)->value(), 19.0);
    QVERIFY(!feld<QCheckBox>(dlg, u"feld_wichtig"_s)->isChecked());
    const bool mit_store = db != nullptr;
    QCOMPARE(feld<QSpinBox>(dlg, u"staffel_menge_0"_s)->value(), mit_store ? 3 : 0);
    QCOMPARE(feld(dlg, u"staffel_preis_0"_s)->text(), mit_store ? u"2,50"_s : QString());
    // Quantity 0 shows blank.
    QCOMPARE(feld<QSpinBox>(dlg, u"staffel_menge_1"_s)->text().trimmed(), QString());
    QCOMPARE(feld(dlg, u"staffel_preis_1"_s)->placeholderText(), u"z. B. 5,99"_s);
  }
}

void TestStammdaten::pruefung_data() {
  // Each row sets the inputs of one save and its outcome. A filled titel means refusal with that
  // message and focus; an empty one means acceptance, and staffel then lists the tiers expected
  // back.
  QTest::addColumn<QString>("nummer");
  QTest::addColumn<QString>("preis");
  QTest::addColumn<QList<int>>("mengen");
  QTest::addColumn<QStringList>("stufenpreise");
  QTest::addColumn<QString>("titel");    // empty: accepted
  QTest::addColumn<QString>("meldung");
  QTest::addColumn<QString>("fokus");    // object name of the widget that gets the focus
  QTest::addColumn<QStringList>("staffel");

  const QString fehlt = u"Bitte die eigene Artikelnummer eintragen."_s;
  const QString ungueltig = u"Bitte den eigenen VK als Zahl eingeben."_s;
  const QString ohne_preis = u"Zu jeder Staffelmenge gehört ein gültiger Preis (oder die Menge leer lassen)."_s;
  const QString ohne_menge = u"Eine Staffelmenge muss mindestens 2 sein – „ab 1“ gilt der eigene VK oben."_s;
  const QList<int> keine{0, 0, 0};
  const QStringList leer{QString(), QString(), QString()};

  QTest::newRow("Nummer nur Leerraum") << u" \t "_s << u"12,49"_s << keine << leer << u"Angabe fehlt"_s << fehlt
                                       << u"feld_nummer"_s << QStringList{};
  // Number, own price and first tier are all wrong here, yet only the number is reported. It is
  // checked first, and the check stops at the first error.
  QTest::newRow("Nummer vor Preis") << QString() << u"1,2,3"_s << QList<int>{1, 0, 0}
                                    << QStringList{u"4,99"_s, QString(), QString()} << u"Angabe fehlt"_s << fehlt
                                    << u"feld_nummer"_s << QStringList{};
  QTest::newRow("Preis ungültig") << u"A"_s << u"1,2,3"_s << keine << leer << u"Ungültiger Preis"_s << ungueltig
                                  << u"feld_vk"_s << QStringList{};
  // Second place in the order: the negative own price is reported before the tier of 6 that lacks
  // a price.
  QTest::newRow("Preis negativ vor Stufen") << u"A"_s << u"-5"_s << QList<int>{6, 0, 0} << leer
                                            << u"Ungültiger Preis"_s << ungueltig << u"feld_vk"_s << QStringList{};
  // A quantity of 1 is refused like a missing one, since tiers start at 2.
  QTest::newRow("Menge 1 mit Preis") << u"A"_s << QString() << QList<int>{1, 0, 0}
                                     << QStringList{u"4,99"_s, QString(), QString()} << u"Staffelmenge fehlt"_s
                                     << ohne_menge << u"staffel_menge_0"_s << QStringList{};
  // A price of 0 counts as filled in, so its row needs a quantity. The focus goes to row 2,
  // because row 0 with 6 at 5 is in order.
  QTest::newRow("Preis 0 ohne Menge") << u"A"_s << QString() << QList<int>{6, 0, 0}
                                       << QStringList{u"5"_s, QString(), u"0"_s} << u"Staffelmenge fehlt"_s
                                       << ohne_menge << u"staffel_menge_2"_s << QStringList{};
  QTest::newRow("Menge 6 ohne Preis") << u"A"_s << QString() << QList<int>{0, 6, 0} << leer
                                      << u"Staffelpreis fehlt"_s << ohne_preis << u"staffel_preis_1"_s
                                      << QStringList{};
  // An unreadable tier price gets the same message as an empty one, as long as the row has a
  // quantity.
  QTest::newRow("Menge 6 mit ungültigem Preis") << u"A"_s << QString() << QList<int>{0, 0, 6}
                                                << QStringList{QString(), QString(), u"5,99 €"_s}
                                                << u"Staffelpreis fehlt"_s << ohne_preis << u"staffel_preis_2"_s
                                                << QStringList{};
  // Rows are checked from top to bottom, each one completely. Row 0 lacks a price and wins over
  // the bad quantity 1 in row 1; checking all quantities first would give the other message.
  QTest::newRow("erste fehlerhafte Zeile zählt") << u"A"_s << QString() << QList<int>{6, 1, 0}
                                                 << QStringList{QString(), u"2"_s, QString()}
                                                 << u"Staffelpreis fehlt"_s << ohne_preis << u"staffel_preis_0"_s
                                                 << QStringList{};
  // Price 0 passes the check but yields no tier, so acceptance does not mean that every filled row
  // comes back. An own price of 0 is accepted as well.
  QTest::newRow("Menge 6 mit Preis 0 ergibt keine Stufe")
      << u"A"_s << u"0"_s << QList<int>{6, 0, 0} << QStringList{u"0,00"_s, QString(), QString()} << QString()
      << QString() << QString() << QStringList{};
  QTest::newRow("Menge 0 ohne Preis wird übergangen")
      << u"A"_s << QString() << QList<int>{0, 0, 0} << leer << QString() << QString() << QString()
      << QStringList{};
  // Without a quantity an unreadable price is not checked and not kept.
  QTest::newRow("Menge 0 mit unlesbarem Preis")
      << u"A"_s << QString() << QList<int>{0, 0, 0} << QStringList{u"abc"_s, QString(), QString()} << QString()
      << QString() << QString() << QStringList{};
  // Tiers are returned in row order without sorting: 12 stays ahead of 2. Both number notations
  // and spaces around a price are accepted in the tier rows too.
  QTest::newRow("gültige Stufen in Zeilenfolge")
      << u"A"_s << u"1.234,56"_s << QList<int>{12, 0, 2}
      << QStringList{u"1,234.50"_s, QString(), u" 5,99 "_s} << QString() << QString() << QString()
      << QStringList{u"12@1234.5"_s, u"2@5.99"_s};
}

void TestStammdaten::pruefung() {
  QFETCH(QString, nummer);
  QFETCH(QString, preis);
  QFETCH(QList<int>, mengen);
  QFETCH(QStringList, stufenpreise);
  QFETCH(QString, titel);
  QFETCH(QString, meldung);
  QFETCH(QString, fokus);
  QFETCH(QStringList, staffel);

  // The store is empty in this test, so the dialog starts blank and the row's values alone decide
  // the outcome.
  StammdatenDialog dlg(_db.get(), u"A"_s, nullptr);
  feld(dlg, u"feld_nummer"_s)->setText(nummer);
  feld(dlg, u"feld_vk"_s)->setText(preis);
  for (int i = 0; i < 3; ++i) {
    feld<QSpinBox>(dlg, u"staffel_menge_"_s + QString::number(i))->setValue(mengen[i]);
    feld(dlg, u"staffel_preis_"_s + QString::number(i))->setText(stufenpreise[i]);
  }
  dlg.show();
  SkriptAntworter antworter;
  // The answer has to be scripted before the click, because the message box comes up during it.
  // For accepted rows nothing is scripted.
  if (!titel.isEmpty()) antworter.knopf(QMessageBox::Ok, Art::warnung, titel);
  feld<QPushButton>(dlg, u"speichern"_s)->click();
  QVERIFY(antworter.alles_beantwortet());

  if (titel.isEmpty()) {
    QVERIFY(antworter.anfragen().isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(stufen_text(dlg.staffel()), staffel);
    return;
  }
  QCOMPARE(antworter.anfragen().size(), 1);
  QCOMPARE(antworter.anfragen().front().titel, titel);
  QCOMPARE(antworter.anfragen().front().text, meldung);
  // The message has to belong to this dialog and not to some other window.
  QCOMPARE(antworter.anfragen().front().eltern, &dlg);
  QVERIFY(dlg.isVisible());
  // Rejected is also the result of a dialog that was never closed, so only together with the
  // visibility check does it show that the dialog stayed open.
  QCOMPARE(dlg.result(), int(QDialog::Rejected));
  QWidget* soll = dlg.findChild<QWidget*>(fokus);
  QVERIFY(soll);
  // Asks the dialog and not the application for the focus, which works even if the window is not
  // the active one. In a spin box the inner line edit may hold the focus, hence the look at the
  // parent.
  QWidget* hat = dlg.focusWidget();
  QVERIFY2(hat == soll || (hat && hat->parentWidget() == soll), qPrintable(hat ? hat->objectName() : u"-"_s));
  // The refused price is selected, so that typing replaces it at once.
  if (fokus == u"feld_vk"_s) QCOMPARE(feld(dlg, fokus)->selectedText(), preis);
}

// A refusal must leave the dialog usable: after the missing price is added, a second click on the
// same dialog succeeds. Only the first click has a scripted answer.
void TestStammdaten::abgewiesen_dann_korrigiert() {
  StammdatenDialog dlg(_db.get(), u"A"_s, nullptr);
  dlg.show();
  feld(dlg, u"feld_nummer"_s)->setText(u"A"_s);
  feld<QSpinBox>(dlg, u"staffel_menge_0"_s)->setValue(6);
  SkriptAntworter antworter;
  antworter.knopf(QMessageBox::Ok, Art::warnung, u"Staffelpreis fehlt"_s);
  feld<QPushButton>(dlg, u"speichern"_s)->click();
  QVERIFY(dlg.isVisible());
  feld(dlg, u"staffel_preis_0"_s)->setText(u"5,99"_s);
  feld<QPushButton>(dlg, u"speichern"_s)->click();
  QVERIFY(antworter.alles_beantwortet());
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(stufen_text(dlg.staffel()), QStringList{u"6@5.99"_s});
}

// ---- bulk price dialog ------------------------------------------------------------------

void TestStammdaten::mehrfach_ausgang_data() {
  // The first three columns are what the selected articles have in common, where an empty optional
  // means that they differ. The next three are what the dialog shows for it, and gemischt tells
  // whether the hint about mixed values appears.
  QTest::addColumn<std::optional<QString>>("vk");
  QTest::addColumn<std::optional<double>>("satz");
  QTest::addColumn<std::optional<QString>>("quell");
  QTest::addColumn<QString>("vk_gezeigt");
  QTest::addColumn<double>("satz_gezeigt");
  QTest::addColumn<QString>("quell_gezeigt");
  QTest::addColumn<bool>("gemischt");

  using S = std::optional<QString>;
  using D = std::optional<double>;
  QTest::newRow("alles gemeinsam") << S(u"netto"_s) << D(7.0) << S(u"brutto"_s) << u"netto"_s << 7.0 << u"brutto"_s
                                   << false;
  QTest::newRow("gemischte Sätze") << S(u"netto"_s) << D() << S(u"netto"_s) << u"netto"_s << 19.0 << u"netto"_s
                                   << true;
  // With nothing in common the dialog falls back to brutto, 19.0 and auto, and the hint tells the
  // user that these are not the stored values.
  QTest::newRow("nichts gemeinsam") << S() << D() << S() << u"brutto"_s << 19.0 << u"auto"_s << true;
  // A common rate of 0 is a real value: it must be shown as 0.0 and must not fall back to 19.0.
  QTest::newRow("gemeinsamer Satz 0") << S(u"brutto"_s) << D(0.0) << S(u"auto"_s) << u"brutto"_s << 0.0
                                      << u"auto"_s << false;
  // Values the dialog cannot show are replaced: xyz becomes brutto, and 250.0 is cut to the upper
  // limit of 100.0. The hint stays away because it depends on missing common values, not on odd
  // ones.
  QTest::newRow("unbekannte Werte") << S(u"xyz"_s) << D(250.0) << S(u""_s) << u"brutto"_s << 100.0 << u"auto"_s
                                    << false;
}

void TestStammdaten::mehrfach_ausgang() {
  QFETCH(std::optional<QString>, vk);
  QFETCH(std::optional<double>, satz);
  QFETCH(std::optional<QString>, quell);
  QFETCH(QString, vk_gezeigt);
  QFETCH(double, satz_gezeigt);
  QFETCH(QString, quell_gezeigt);
  QFETCH(bool, gemischt);

  PreisangabenMehrfachDialog dlg(3, Preisangaben{vk, satz, quell}, nullptr);
  QCOMPARE(feld<QComboBox>(dlg, u"vk_basis"_s)->currentData().toString(), vk_gezeigt);
  QCOMPARE(feld<QDoubleSpinBox>(dlg, u"mwst"_s)->value(), satz_gezeigt);
  QCOMPARE(feld<QComboBox>(dlg, u"quell_basis"_s)->currentData().toString(), quell_gezeigt);
  // The hint label exists only for mixed values. It is searched for directly because feld would
  // end the program when it is absent.
  QCOMPARE(dlg.findChild<QLabel*>(u"hinweis_gemischt"_s) != nullptr, gemischt);
  QVERIFY(feld<QLabel>(dlg, u"hinweis_umfang"_s)->text().startsWith(u"Die Änderung gilt für 3 ausgewählte Oberartikel"_s));
  // Setting the start values ticks nothing.
  for (const char* name : {"vk_basis_aendern", "mwst_aendern", "quell_basis_aendern"})
    QVERIFY2(!feld<QCheckBox>(dlg, QString::fromLatin1(name))->isChecked(), name);
}

void TestStammdaten::mehrfach_ohne_haken() {
  PreisangabenMehrfachDialog dlg(2, Preisangaben{u"brutto"_s, 19.0, u"auto"_s}, nullptr);
  dlg.show();
  // A change the program makes is no user's choice.
  feld<QComboBox>(dlg, u"vk_basis"_s)->setCurrentIndex(1);
  SkriptAntworter antworter;
  antworter.knopf(QMessageBox::Ok, Art::information, u"Keine Änderung gewählt"_s);
  feld<QPushButton>(dlg, u"anwenden"_s)->click();
  QVERIFY(antworter.alles_beantwortet());
  QCOMPARE(antworter.anfragen().front().text, u"Bitte mindestens eine Angabe ankreuzen, die geändert werden soll."_s);
  QVERIFY(dlg.isVisible());
  QCOMPARE(dlg.result(), int(QDialog::Rejected));
  // Values count only when their box is ticked. The basis was switched above, yet the result is
  // empty.
  QCOMPARE(dlg.aenderungen(), Preisangaben{});
}

void TestStammdaten::mehrfach_koppelung() {
  // Mixed rates; the user picks the basis already shown.
  PreisangabenMehrfachDialog dlg(4, Preisangaben{u"brutto"_s, std::nullopt, u"netto"_s}, nullptr);
  dlg.show();
  // The popup is operated with mouse events, so the window has to be on screen first.
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  auto* vk = feld<QComboBox>(dlg, u"vk_basis"_s);
  QCOMPARE(vk->currentText(), u"Brutto"_s);
  // Picking the current entry leaves the index unchanged, so a reaction to index changes alone
  // would miss it. The box has to be ticked by the choice itself.
  im_popup_waehlen(vk, vk->currentIndex());
  QVERIFY(feld<QCheckBox>(dlg, u"vk_basis_aendern"_s)->isChecked());
  QVERIFY(!feld<QCheckBox>(dlg, u"mwst_aendern"_s)->isChecked());
  QVERIFY(!feld<QCheckBox>(dlg, u"quell_basis_aendern"_s)->isChecked());

  SkriptAntworter antworter;
  feld<QPushButton>(dlg, u"anwenden"_s)->click();
  QVERIFY(antworter.anfragen().isEmpty());
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  // Only the ticked basis is returned. The source basis shows netto but stays empty, so applying
  // this result leaves it out.
  QCOMPARE(dlg.aenderungen(), (Preisangaben{u"brutto"_s, std::nullopt, std::nullopt}));

  // Any change of the rate ticks its box; the source basis through the user's choice.
  PreisangabenMehrfachDialog zwei(4, Preisangaben{u"brutto"_s, 19.0, u"netto"_s}, nullptr);
  zwei.show();
  QVERIFY(QTest::qWaitForWindowExposed(&zwei));
  // Unlike the basis lists, the rate ticks its box even when the program sets the value, as long
  // as it changes, here from 19.0 to 7.0.
  feld<QDoubleSpinBox>(zwei, u"mwst"_s)->setValue(7.0);
  QVERIFY(feld<QCheckBox>(zwei, u"mwst_aendern"_s)->isChecked());
  auto* quell = feld<QComboBox>(zwei, u"quell_basis"_s);
  QCOMPARE(quell->itemText(0), u"Automatisch"_s);
  im_popup_waehlen(quell, 0);
  QVERIFY(feld<QCheckBox>(zwei, u"quell_basis_aendern"_s)->isChecked());
  feld<QPushButton>(zwei, u"anwenden"_s)->click();
  QCOMPARE(zwei.result(), int(QDialog::Accepted));
  QCOMPARE(zwei.aenderungen(), (Preisangaben{std::nullopt, 7.0, u"auto"_s}));
}

// ---- layout -------------------------------------------------------------------------------

void TestStammdaten::felder_in_voller_hoehe_data() {
  QTest::addColumn<bool>("dunkel");
  QTest::newRow("hell") << false;
  QTest::newRow("dunkel") << true;
}

void TestStammdaten::felder_in_voller_hoehe() {
  // With the program's stylesheet the dialog is taller than its start size: no input field,
  // the tier rows included, may be squeezed below the height its text and placeholder need.
  QFETCH(bool, dunkel);
  auto* anwendung = qobject_cast<QApplication*>(QCoreApplication::instance());
  theme::anwenden(anwendung, dunkel);
  // A failed check returns from the function at once, so resetting at the end would be skipped.
  // The guard runs on every exit and keeps theme and stylesheet, which apply to the whole
  // application, out of later tests.
  const auto zurueck = qScopeGuard([anwendung] {
    theme::anwenden(anwendung, false);
    anwendung->setStyleSheet(QString());
  });
  quelle_anlegen(*_db, u"A-1"_s, u"https://shop-a.test/p/1"_s);
  StammdatenDialog dlg(_db.get(), u"A-1"_s, nullptr);
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  // With this variable set, each theme leaves a picture in the named folder, such as
  // stammdaten_hell.png. The folder must exist, since a failed save fails the test.
  const QString ziel = qEnvironmentVariable("LU_BILDER");
  if (!ziel.isEmpty())
    QVERIFY(dlg.grab().save(QDir(ziel).filePath(u"stammdaten_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s)));

  // Collects the visible input widgets. The line edit inside a spin box is left out, as it is
  // smaller than its frame and the spin box itself is already measured.
  QList<QWidget*> felder;
  for (QWidget* w : dlg.findChildren<QWidget*>())
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
      if (w->isVisibleTo(&dlg) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget())) felder << w;
  // Guards against a search that finds too little and so passes unnoticed. The number has to
  // change along with the input fields of the dialog.
  QCOMPARE(felder.size(), 17);  // 12 line edits (3 of them tier prices), 3 quantities, basis, rate
  // At the start size and at the narrowest, where the hints wrap onto more lines.
  for (const int breite : {dlg.width(), dlg.minimumWidth()}) {
    // A height of 10 is far too small on purpose: the layout has to push the dialog up to the
    // least height it allows, which is where squeezed fields would show.
    dlg.resize(breite, 10);
    QCoreApplication::processEvents();
    // If the contents needed more than the minimum width, the dialog would come out wider than
    // asked and the narrow case would not be tested.
    QCOMPARE(dlg.width(), breite);
    for (QWidget* w : felder) {
      const QString name = w->objectName();
      QVERIFY2(w->height() >= w->sizeHint().height(), qPrintable(u"%1 bei %2 px: %3 < %4"_s.arg(name).arg(breite).arg(
                                                                   w->height()).arg(w->sizeHint().height())));
      QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(name));
      // Positions are mapped to the dialog because a field may sit inside nested containers. A
      // field that is tall enough but sticks out over the edge fails here.
      QVERIFY2(dlg.rect().contains(QRect(w->mapTo(&dlg, QPoint(0, 0)), w->size())), qPrintable(name));
    }
  }
}

// Creates the QApplication that the widgets and the cast in the layout test rely on. The moc
// include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestStammdaten)
#include "test_stammdaten.moc"
