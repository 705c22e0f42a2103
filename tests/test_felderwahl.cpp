// The multi-field chooser: which suggestions start ticked or locked, the tier coupling, the
// quick buttons and what the dialog hands back, own names included.

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include "felderwahl.h"
#include "picker.h"
#include "sprache.h"

using namespace Qt::StringLiterals;

namespace {

QCheckBox* kasten(const FelderWaehlenDialog& dlg, const QString& name) {
  return dlg.findChild<QCheckBox*>(u"vorschlag_"_s + name);
}

// "Name|1" for a price field, "Name|0" for a text field.
QStringList kurz(const std::vector<Feld>& felder) {
  QStringList aus;
  for (const Feld& f : felder) {
    aus << f.name + (f.ist_preis ? u"|1"_s : u"|0"_s);
    // A chosen field is never set up yet.
    if (!f.selektor.isEmpty() || f.selektor_alt || f.wert) aus << u"(nicht leer)"_s;
  }
  return aus;
}

}  // namespace

class TestFelderwahl : public QObject {
  Q_OBJECT

 private slots:
  void anfangszustand_data();
  void anfangszustand();
  void auswahl_data();
  void auswahl();
  void vorschlaege_im_raster();
  void beschriftung_und_fabrik();
  void hinzufuegen_nimmt_an();
  void englisch();
};

void TestFelderwahl::anfangszustand_data() {
  QTest::addColumn<QStringList>("vorhanden");
  QTest::addColumn<QStringList>("angehakt");
  QTest::addColumn<QStringList>("gesperrt");

  QTest::newRow("neue Quelle") << QStringList{} << QStringList{u"Preis"_s} << QStringList{};
  QTest::newRow("Preis und Produktbild vorhanden")
      << QStringList{u"Preis"_s, u"Produktbild"_s} << QStringList{u"Preis"_s} << QStringList{u"Preis"_s};
  // Existing names are compared lower-cased; an existing tier price ticks the quantity.
  QTest::newRow("Staffelpreis klein geschrieben vorhanden")
      << QStringList{u"staffelPREIS"_s} << QStringList{u"Preis"_s, u"Staffelpreis"_s, u"Staffelmenge"_s}
      << QStringList{u"Staffelpreis"_s};
  QTest::newRow("Staffelpreis und Staffelmenge vorhanden")
      << QStringList{u"Staffelpreis"_s, u"Staffelmenge"_s, u"Verfügbarkeit"_s}
      << QStringList{u"Preis"_s, u"Staffelpreis"_s, u"Staffelmenge"_s, u"Verfügbarkeit"_s}
      << QStringList{u"Staffelpreis"_s, u"Staffelmenge"_s, u"Verfügbarkeit"_s};
  QTest::newRow("eigenes Feld ändert nichts") << QStringList{u"Lieferzeit"_s} << QStringList{u"Preis"_s}
                                             << QStringList{};
}

void TestFelderwahl::anfangszustand() {
  QFETCH(QStringList, vorhanden);
  QFETCH(QStringList, angehakt);
  QFETCH(QStringList, gesperrt);
  FelderWaehlenDialog dlg(nullptr, vorhanden);
  const QList<QCheckBox*> alle = dlg.findChildren<QCheckBox*>();
  QCOMPARE(alle.size(), 8);
  QStringList ist_angehakt, ist_gesperrt;
  for (const auto& [name, ist_preis] : db::FELD_VORSCHLAEGE()) {
    QCheckBox* k = kasten(dlg, name);
    QVERIFY2(k, qPrintable(name));
    QCOMPARE(k->text(), name);
    if (k->isChecked()) ist_angehakt << name;
    if (!k->isEnabled()) {
      ist_gesperrt << name;
      QCOMPARE(k->toolTip(), u"Dieses Feld ist bereits angelegt. Entfernen lässt es sich in der Feldliste über „Feld entfernen“."_s);
    } else {
      QVERIFY(k->toolTip().isEmpty());
    }
  }
  QCOMPARE(ist_angehakt, angehakt);
  QCOMPARE(ist_gesperrt, gesperrt);
}

void TestFelderwahl::auswahl_data() {
  QTest::addColumn<QStringList>("vorhanden");
  QTest::addColumn<QStringList>("schritte");  // quick buttons or "klick:Name", in order
  QTest::addColumn<QString>("eigene");
  QTest::addColumn<QStringList>("erwartet");

  const QStringList preis_bild{u"Preis"_s, u"Produktbild"_s};
  QTest::newRow("unverändert") << QStringList{} << QStringList{} << QString() << QStringList{u"Preis|1"_s};
  QTest::newRow("vorhandenes Preisfeld kommt nicht zurück")
      << preis_bild << QStringList{} << u"produktBILD, Produktbild "_s << QStringList{};
  QTest::newRow("eigene Namen: Doppelte und leere Teile fallen weg")
      << preis_bild << QStringList{} << u"Lieferzeit, lieferzeit, , Mindestmenge,"_s
      << QStringList{u"Lieferzeit|0"_s, u"Mindestmenge|0"_s};
  QTest::newRow("eigener Name gleich angehaktem Vorschlag")
      << preis_bild << QStringList{u"klick:Grundpreis"_s} << u"grundpreis,  Lieferzeit  "_s
      << QStringList{u"Grundpreis|1"_s, u"Lieferzeit|0"_s};
  QTest::newRow("eigener Name eines nicht angehakten Vorschlags ist ein Textfeld")
      << QStringList{} << QStringList{u"klick:Preis"_s} << u"grundpreis"_s << QStringList{u"grundpreis|0"_s};
  QTest::newRow("nur Preisfelder")
      << QStringList{} << QStringList{u"nur_preisfelder"_s} << QString()
      << QStringList{u"Preis|1"_s, u"Grundpreis|1"_s, u"Staffelpreis|1"_s, u"Staffelmenge|0"_s};
  QTest::newRow("nur Preisfelder nach alle, Preis vorhanden")
      << preis_bild << QStringList{u"alle_auswaehlen"_s, u"nur_preisfelder"_s} << QString()
      << QStringList{u"Grundpreis|1"_s, u"Staffelpreis|1"_s, u"Staffelmenge|0"_s};
  QTest::newRow("alle auswählen")
      << preis_bild << QStringList{u"alle_auswaehlen"_s} << QString()
      << QStringList{u"Grundpreis|1"_s,  u"Staffelpreis|1"_s, u"Staffelmenge|0"_s,
                     u"Bezeichnung beim Händler|0"_s, u"Artikelnummer des Händlers|0"_s,
                     u"Inhalt / Einheit|0"_s, u"Verfügbarkeit|0"_s};
  QTest::newRow("Staffelpreis anhaken hakt die Menge an")
      << QStringList{} << QStringList{u"klick:Staffelpreis"_s} << QString()
      << QStringList{u"Preis|1"_s, u"Staffelpreis|1"_s, u"Staffelmenge|0"_s};
  QTest::newRow("Staffelpreis abhaken lässt die Menge")
      << QStringList{} << QStringList{u"klick:Staffelpreis"_s, u"klick:Staffelpreis"_s} << QString()
      << QStringList{u"Preis|1"_s, u"Staffelmenge|0"_s};
  QTest::newRow("vorhandene Staffelmenge bleibt draußen")
      << QStringList{u"Staffelmenge"_s} << QStringList{u"klick:Staffelpreis"_s} << u"staffelmenge"_s
      << QStringList{u"Preis|1"_s, u"Staffelpreis|1"_s};
  QTest::newRow("vorhandener Staffelpreis: Menge vorgeschlagen")
      << QStringList{u"Staffelpreis"_s} << QStringList{} << QString()
      << QStringList{u"Preis|1"_s, u"Staffelmenge|0"_s};
  // Clearing clears every enabled box, even with a tier price already set up.
  QTest::newRow("Auswahl aufheben")
      << QStringList{u"Staffelpreis"_s} << QStringList{u"alle_auswaehlen"_s, u"auswahl_aufheben"_s}
      << u" , "_s << QStringList{};
  QTest::newRow("Menge einzeln abgewählt bleibt abgewählt")
      << QStringList{} << QStringList{u"klick:Staffelpreis"_s, u"klick:Staffelmenge"_s} << QString()
      << QStringList{u"Preis|1"_s, u"Staffelpreis|1"_s};
}

void TestFelderwahl::auswahl() {
  QFETCH(QStringList, vorhanden);
  QFETCH(QStringList, schritte);
  QFETCH(QString, eigene);
  QFETCH(QStringList, erwartet);
  FelderWaehlenDialog dlg(nullptr, vorhanden);
  for (const QString& schritt : schritte) {
    if (schritt.startsWith(u"klick:"_s)) {
      QCheckBox* k = kasten(dlg, schritt.mid(6));
      QVERIFY(k && k->isEnabled());
      k->click();
    } else {
      auto* knopf = dlg.findChild<QPushButton*>(schritt);
      QVERIFY2(knopf, qPrintable(schritt));
      knopf->click();
    }
  }
  dlg.findChild<QLineEdit*>(u"eigene_felder"_s)->setText(eigene);
  QCOMPARE(kurz(dlg.auswahl()), erwartet);
}

void TestFelderwahl::vorschlaege_im_raster() {
  FelderWaehlenDialog dlg(nullptr, {});
  const auto& vorschlaege = db::FELD_VORSCHLAEGE();
  QCOMPARE(vorschlaege.size(), std::size_t(8));
  auto* raster = qobject_cast<QGridLayout*>(kasten(dlg, u"Preis"_s)->parentWidget()->layout());
  QVERIFY(raster);
  QCOMPARE(raster->columnStretch(0), raster->columnStretch(1));
  QVERIFY(raster->columnStretch(0) > 0);
  for (std::size_t i = 0; i < vorschlaege.size(); ++i) {
    int zeile = -1, spalte = -1, zs = 0, ss = 0;
    raster->getItemPosition(raster->indexOf(kasten(dlg, vorschlaege[i].first)), &zeile, &spalte, &zs, &ss);
    QCOMPARE(zeile, int(i / 2));
    QCOMPARE(spalte, int(i % 2));
  }
}

void TestFelderwahl::beschriftung_und_fabrik() {
  std::unique_ptr<QLabel> standard(picker::beschriftung(u"<b>Preis</b>"_s));
  QCOMPARE(standard->property("rolle").toString(), u"feldname"_s);
  QVERIFY(standard->wordWrap());
  QCOMPARE(standard->textFormat(), Qt::PlainText);
  std::unique_ptr<QLabel> hinweis(picker::beschriftung(u"x"_s, u"hinweis"_s));
  QCOMPARE(hinweis->property("rolle").toString(), u"hinweis"_s);

  // A factory handed in makes every label of the dialog.
  QStringList gerufen;
  FelderWaehlenDialog dlg(nullptr, {}, [&gerufen](const QString& text, const QString& rolle) {
    gerufen << rolle + u":"_s + text.left(12);
    auto* l = new QLabel(text);
    l->setObjectName(u"aus_fabrik"_s);
    return l;
  });
  QCOMPARE(gerufen, (QStringList{u"ueberschrift:Felder hinzu"_s, u"hinweis:Alles auswäh"_s,
                                 u"hinweis:Mehrere Name"_s, u"hinweis:Nach dem Hin"_s}));
  QCOMPARE(dlg.findChildren<QLabel*>(u"aus_fabrik"_s).size(), 4);

  // Without one the dialog's labels carry their roles.
  FelderWaehlenDialog ohne(nullptr, {});
  QStringList rollen;
  for (QLabel* l : ohne.findChildren<QLabel*>()) rollen << l->property("rolle").toString();
  rollen.sort();
  QCOMPARE(rollen, (QStringList{u"hinweis"_s, u"hinweis"_s, u"hinweis"_s, u"ueberschrift"_s}));
}

void TestFelderwahl::hinzufuegen_nimmt_an() {
  FelderWaehlenDialog dlg(nullptr, {u"Preis"_s});
  dlg.show();
  kasten(dlg, u"Grundpreis"_s)->click();
  dlg.findChild<QPushButton*>(u"hinzufuegen"_s)->click();
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(kurz(dlg.auswahl()), QStringList{u"Grundpreis|1"_s});

  FelderWaehlenDialog weg(nullptr, {});
  weg.show();
  weg.findChild<QPushButton*>(u"abbrechen"_s)->click();
  QCOMPARE(weg.result(), int(QDialog::Rejected));
  QVERIFY(!weg.isVisible());
}

// In English the suggestions show their English names, while the fields handed back keep the
// stored German names; an existing field is known under either name.
void TestFelderwahl::englisch() {
  sprache::waehlen(u"en"_s);
  const auto zurueck = qScopeGuard([] { sprache::waehlen(u"de"_s); });
  FelderWaehlenDialog dlg(nullptr, {u"Preis"_s});
  QStringList gezeigt;
  for (const auto& [name, preis] : db::FELD_VORSCHLAEGE()) {
    const QString text = kasten(dlg, name)->text();
    QVERIFY2(text == sprache::katalog().value(name), qPrintable(name + u" → "_s + text));
    gezeigt << text;
  }
  QVERIFY(gezeigt.contains(u"Price"_s));
  QVERIFY(!kasten(dlg, u"Preis"_s)->isEnabled());
  kasten(dlg, u"Staffelpreis"_s)->click();
  // "Price" is the existing "Preis"; "Delivery time" is a new own field.
  dlg.findChild<QLineEdit*>(u"eigene_felder"_s)->setText(u"Price, Delivery time"_s);
  QCOMPARE(kurz(dlg.auswahl()), (QStringList{u"Staffelpreis|1"_s, u"Staffelmenge|0"_s, u"Delivery time|0"_s}));
}

QTEST_MAIN(TestFelderwahl)
#include "test_felderwahl.moc"
