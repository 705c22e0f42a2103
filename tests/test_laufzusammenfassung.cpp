#include "laufzusammenfassung.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>
#include <stdexcept>

#include "db.h"
#include "laufbuch.h"
#include "sprache.h"

using namespace Qt::StringLiterals;

namespace {

// The strip with a closed store and callbacks that record what reaches the window.
struct Aufbau {
  std::unique_ptr<Datenbank> db;
  std::optional<Laufzusammenfassung::Gruppen> gruppen;
  QStringList filter;
  int abgefangen = 0;
  bool filter_wirft = false;
  std::unique_ptr<Laufzusammenfassung> leiste;

  Aufbau() {
    Laufzusammenfassung::Anbindung anbindung;
    anbindung.datenbank_offen = [] { return false; };
    anbindung.abfangen = [this](const std::function<void()>& tun) {
      ++abgefangen;
      try {
        tun();
        return true;
      } catch (const std::exception&) {
        return false;
      }
    };
    anbindung.gruppen_setzen = [this](const Laufzusammenfassung::Gruppen& neu) { gruppen = neu; };
    anbindung.lauf_filter_setzen = [this](const QString& schluessel) {
      filter << schluessel;
      if (filter_wirft) throw std::runtime_error("Datenbank geschlossen");
    };
    leiste = std::make_unique<Laufzusammenfassung>(db, std::move(anbindung));
  }
};

Laufbuch buch_mit_ergebnissen() {
  Laufbuch buch;
  buch.bearbeitet_ids = {1, 2, 3};
  buch.erfolgreich_ids = {1, 2};
  buch.problem_ids = {3};
  return buch;
}

}  // namespace

class TestLaufzusammenfassung : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sprache::waehlen(u"de"_s); }

  // Hidden at the start and without processed sources; a run with results shows every group,
  // hands the groups to the window and captions the chips; the × hides the strip again.
  void zeigen_und_verbergen() {
    Aufbau a;
    Laufzusammenfassung& leiste = *a.leiste;
    QVERIFY(leiste.isHidden());
    QCOMPARE(leiste.laufzusammenfassung_knopfe.size(), size_t(6));

    leiste.anzeigen(Laufbuch{});
    QVERIFY(leiste.isHidden());
    QVERIFY(!a.gruppen);

    leiste.anzeigen(buch_mit_ergebnissen());
    QVERIFY(!leiste.isHidden());
    QVERIFY(a.gruppen);
    // A closed store leaves the image group empty instead of failing.
    const Laufzusammenfassung::Gruppen erwartet = {
        {u"alle"_s, {1, 2, 3}}, {u"erfolgreich"_s, {1, 2}}, {u"geaendert"_s, {}},
        {u"auffaellig"_s, {}},  {u"probleme"_s, {3}},       {u"bild_fehlt"_s, {}},
    };
    QCOMPARE(*a.gruppen, erwartet);
    QCOMPARE(leiste.chip_text(u"alle"_s), u"Geprüft  3"_s);
    QCOMPARE(leiste.chip_text(u"probleme"_s), u"Mit Problemen  1"_s);
    QCOMPARE(leiste.chip_text(u"gibt_es_nicht"_s), QString());
    QVERIFY(leiste.laufzusammenfassung_knopfe.at(u"erfolgreich"_s)->isEnabled());
    QVERIFY(!leiste.laufzusammenfassung_knopfe.at(u"geaendert"_s)->isEnabled());
    QCOMPARE(leiste.laufzusammenfassung_titel->text(), u"Letzte Abfrage"_s);

    leiste.btn_laufzusammenfassung_weg->click();
    QVERIFY(leiste.isHidden());

    // A later run without processed sources takes a shown strip away and keeps the groups.
    leiste.anzeigen(buch_mit_ergebnissen());
    QVERIFY(!leiste.isHidden());
    leiste.anzeigen(Laufbuch{});
    QVERIFY(leiste.isHidden());
    QCOMPARE(*a.gruppen, erwartet);
  }

  // A chip's click asks the window for its group's filter, behind the window's boundary, so a
  // failing filter does not leave the slot.
  void chip_filtert_hinter_der_grenze() {
    Aufbau a;
    a.leiste->anzeigen(buch_mit_ergebnissen());
    a.leiste->laufzusammenfassung_knopfe.at(u"erfolgreich"_s)->click();
    QCOMPARE(a.filter, QStringList{u"erfolgreich"_s});
    QCOMPARE(a.abgefangen, 1);

    a.filter_wirft = true;
    a.leiste->laufzusammenfassung_knopfe.at(u"probleme"_s)->click();
    QCOMPARE(a.filter, (QStringList{u"erfolgreich"_s, u"probleme"_s}));
    QCOMPARE(a.abgefangen, 2);
  }
};

QTEST_MAIN(TestLaufzusammenfassung)
#include "test_laufzusammenfassung.moc"
