// The dialog door with the scripted answerer: every kind of dialog is answered from
// the script, answers outside what a real dialog could give are brought back into
// its bounds, and unexpected dialogs are caught. No real dialog is ever opened.

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "rueckfrage.h"
#include "unterstuetzung/antworter.h"

using rueckfrage::Art;
using Knopf = QMessageBox::StandardButton;
using Knoepfe = QMessageBox::StandardButtons;

Q_DECLARE_METATYPE(rueckfrage::Antwort)
Q_DECLARE_METATYPE(rueckfrage::Art)

namespace {

rueckfrage::Antwort knopf_antwort(Knopf knopf) {
  rueckfrage::Antwort antwort;
  antwort.angenommen = true;
  antwort.knopf = knopf;
  return antwort;
}

rueckfrage::Antwort index_antwort(int index) {
  rueckfrage::Antwort antwort;
  antwort.angenommen = true;
  antwort.knopf_index = index;
  return antwort;
}

rueckfrage::Antwort zahl_antwort(double zahl) {
  rueckfrage::Antwort antwort;
  antwort.angenommen = true;
  antwort.zahl = zahl;
  return antwort;
}

rueckfrage::Antwort text_antwort(const QString& text) {
  rueckfrage::Antwort antwort;
  antwort.angenommen = true;
  antwort.text = text;
  return antwort;
}

}  // namespace

class TestRueckfrage : public QObject {
  Q_OBJECT

 private slots:
  void meldung_data();
  void meldung();
  void meldung_traegt_die_anfrage();
  void wahl_data();
  void wahl();
  void text_eingeben();
  void zahl_eingeben_data();
  void zahl_eingeben();
  void kommazahl_eingeben();
  void auswahl_data();
  void auswahl();
  void dateidialoge();
  void erwartung_und_leere_schlange();
  void unerwartetes_laesst_den_test_scheitern();
  void antworter_geht_mit_dem_objekt();
  void fremder_thread_ist_ein_fehler();
};

void TestRueckfrage::meldung_data() {
  QTest::addColumn<Art>("art");
  QTest::addColumn<Knoepfe>("knoepfe");
  QTest::addColumn<rueckfrage::Antwort>("antwort");
  QTest::addColumn<Knopf>("erwartet");

  const Knoepfe ja_nein = QMessageBox::Yes | QMessageBox::No;
  QTest::newRow("ja") << Art::frage << ja_nein << knopf_antwort(QMessageBox::Yes) << QMessageBox::Yes;
  QTest::newRow("nein") << Art::frage << ja_nein << knopf_antwort(QMessageBox::No) << QMessageBox::No;
  // Closing a box is its escape button, as Escape would be.
  QTest::newRow("ja/nein abgebrochen") << Art::frage << ja_nein << rueckfrage::Antwort{} << QMessageBox::No;
  QTest::newRow("mit Abbrechen abgebrochen")
      << Art::frage << (ja_nein | QMessageBox::Cancel) << rueckfrage::Antwort{} << QMessageBox::Cancel;
  QTest::newRow("nur Ok abgebrochen") << Art::warnung << Knoepfe(QMessageBox::Ok) << rueckfrage::Antwort{}
                                      << QMessageBox::Ok;
  QTest::newRow("Speichern/Verwerfen abgebrochen")
      << Art::warnung << (QMessageBox::Save | QMessageBox::Discard) << rueckfrage::Antwort{} << QMessageBox::NoButton;
  // A button the box does not offer cannot be the answer.
  QTest::newRow("nicht angebotener Knopf")
      << Art::kritisch << (QMessageBox::Ok | QMessageBox::Cancel) << knopf_antwort(QMessageBox::Yes)
      << QMessageBox::Cancel;
}

void TestRueckfrage::meldung() {
  QFETCH(Art, art);
  QFETCH(Knoepfe, knoepfe);
  QFETCH(rueckfrage::Antwort, antwort);
  QFETCH(Knopf, erwartet);
  SkriptAntworter antworter;
  antworter.antwort(antwort, art);
  QCOMPARE(rueckfrage::meldung(nullptr, art, QStringLiteral("Titel"), QStringLiteral("Text"), knoepfe), erwartet);
  QVERIFY(antworter.alles_beantwortet());
}

void TestRueckfrage::meldung_traegt_die_anfrage() {
  QWidget eltern;
  SkriptAntworter antworter;
  antworter.knopf(QMessageBox::Ok).knopf(QMessageBox::Ok).knopf(QMessageBox::Ok).knopf(QMessageBox::Yes);
  rueckfrage::information(&eltern, QStringLiteral("Info"), QStringLiteral("<b>kein Markup</b>"));
  rueckfrage::warnung(nullptr, QStringLiteral("Achtung"), QStringLiteral("w"));
  rueckfrage::kritisch(nullptr, QStringLiteral("Fehler"), QStringLiteral("k"));
  QCOMPARE(rueckfrage::frage(nullptr, QStringLiteral("Löschen?"), QStringLiteral("Wirklich?")), QMessageBox::Yes);
  QVERIFY(antworter.alles_beantwortet());

  const auto& anfragen = antworter.anfragen();
  QCOMPARE(anfragen.size(), 4);
  QCOMPARE(anfragen[0].art, Art::information);
  QCOMPARE(anfragen[0].eltern, &eltern);
  QCOMPARE(anfragen[0].text, QStringLiteral("<b>kein Markup</b>"));
  QCOMPARE(anfragen[0].standardknoepfe, Knoepfe(QMessageBox::Ok));
  QCOMPARE(anfragen[1].art, Art::warnung);
  QCOMPARE(anfragen[2].art, Art::kritisch);
  QCOMPARE(anfragen[3].art, Art::frage);
  QCOMPARE(anfragen[3].titel, QStringLiteral("Löschen?"));
  QCOMPARE(anfragen[3].standardknoepfe, QMessageBox::Yes | QMessageBox::No);
  QCOMPARE(anfragen[3].standard_vorgabe, QMessageBox::No);
}

void TestRueckfrage::wahl_data() {
  QTest::addColumn<rueckfrage::Antwort>("antwort");
  QTest::addColumn<int>("abbruch");
  QTest::addColumn<int>("erwartet");

  QTest::newRow("erster Knopf") << index_antwort(0) << 2 << 0;
  QTest::newRow("Abbruchknopf gedrückt") << index_antwort(2) << 2 << 2;
  QTest::newRow("geschlossen") << rueckfrage::Antwort{} << 2 << 2;
  QTest::newRow("geschlossen ohne Abbruchknopf") << rueckfrage::Antwort{} << -1 << -1;
  QTest::newRow("Index zu groß") << index_antwort(3) << 1 << 1;
  QTest::newRow("Index negativ") << index_antwort(-1) << 1 << 1;
}

void TestRueckfrage::wahl() {
  QFETCH(rueckfrage::Antwort, antwort);
  QFETCH(int, abbruch);
  QFETCH(int, erwartet);
  const QStringList knoepfe = {QStringLiteral("Übernehmen"), QStringLiteral("Verwerfen"), QStringLiteral("Abbrechen")};
  SkriptAntworter antworter;
  antworter.antwort(antwort, Art::warnung);
  QCOMPARE(rueckfrage::wahl(nullptr, Art::warnung, QStringLiteral("T"), QStringLiteral("X"), knoepfe, 1, abbruch),
           erwartet);
  QVERIFY(antworter.alles_beantwortet());
  const auto& anfrage = antworter.anfragen().at(0);
  QCOMPARE(anfrage.knoepfe, knoepfe);
  QCOMPARE(anfrage.vorgabe_index, 1);
  QCOMPARE(anfrage.abbruch_index, abbruch);
}

void TestRueckfrage::text_eingeben() {
  SkriptAntworter antworter;
  antworter.text(QStringLiteral("Neuer Name"), Art::text, QStringLiteral("umbenennen"))
      .text(QString(), Art::text)
      .abbrechen(Art::text);
  QCOMPARE(rueckfrage::text_eingeben(nullptr, QStringLiteral("Feld umbenennen"), QStringLiteral("Neuer Name:"),
                                     QStringLiteral("Alt")),
           std::optional<QString>(QStringLiteral("Neuer Name")));
  // An accepted empty entry is an answer, not a cancel.
  QCOMPARE(rueckfrage::text_eingeben(nullptr, QStringLiteral("T"), QStringLiteral("L")),
           std::optional<QString>(QString()));
  QCOMPARE(rueckfrage::text_eingeben(nullptr, QStringLiteral("T"), QStringLiteral("L")), std::nullopt);
  QVERIFY(antworter.alles_beantwortet());
  QCOMPARE(antworter.anfragen().at(0).text, QStringLiteral("Neuer Name:"));
  QCOMPARE(antworter.anfragen().at(0).vorgabe, QStringLiteral("Alt"));
}

void TestRueckfrage::zahl_eingeben_data() {
  QTest::addColumn<rueckfrage::Antwort>("antwort");
  QTest::addColumn<std::optional<int>>("erwartet");

  QTest::newRow("im Bereich") << zahl_antwort(7) << std::optional<int>(7);
  QTest::newRow("Grenze") << zahl_antwort(1) << std::optional<int>(1);
  QTest::newRow("über dem Höchstwert") << zahl_antwort(500) << std::optional<int>(168);
  QTest::newRow("unter dem Mindestwert") << zahl_antwort(-3) << std::optional<int>(1);
  QTest::newRow("riesig") << zahl_antwort(1e300) << std::optional<int>(168);
  QTest::newRow("keine Zahl") << zahl_antwort(std::nan("")) << std::optional<int>();
  QTest::newRow("abgebrochen") << rueckfrage::Antwort{} << std::optional<int>();
}

void TestRueckfrage::zahl_eingeben() {
  QFETCH(rueckfrage::Antwort, antwort);
  QFETCH(std::optional<int>, erwartet);
  SkriptAntworter antworter;
  antworter.antwort(antwort, Art::zahl);
  QCOMPARE(rueckfrage::zahl_eingeben(nullptr, QStringLiteral("Intervall"), QStringLiteral("Stunden:"), 24, 1, 168),
           erwartet);
  QVERIFY(antworter.alles_beantwortet());
  const auto& anfrage = antworter.anfragen().at(0);
  QCOMPARE(anfrage.wert, 24.0);
  QCOMPARE(anfrage.minimum, 1.0);
  QCOMPARE(anfrage.maximum, 168.0);
}

void TestRueckfrage::kommazahl_eingeben() {
  SkriptAntworter antworter;
  antworter.zahl(2.3456).zahl(99.0).zahl(std::numeric_limits<double>::infinity()).abbrechen();
  const auto eingeben = [] {
    return rueckfrage::kommazahl_eingeben(nullptr, QStringLiteral("Preis"), QStringLiteral("€:"), 1.5, 0, 10, 2);
  };
  // The box offers two decimals within its range; an answer gets the same bounds.
  const auto gerundet = eingeben();
  QVERIFY(gerundet);
  QCOMPARE(*gerundet, 2.35);
  QCOMPARE(eingeben(), std::optional<double>(10.0));
  QCOMPARE(eingeben(), std::nullopt);
  QCOMPARE(eingeben(), std::nullopt);
  QVERIFY(antworter.alles_beantwortet());
  QCOMPARE(antworter.anfragen().at(0).art, Art::kommazahl);
  QCOMPARE(antworter.anfragen().at(0).nachkommastellen, 2);
}

void TestRueckfrage::auswahl_data() {
  QTest::addColumn<bool>("editierbar");
  QTest::addColumn<rueckfrage::Antwort>("antwort");
  QTest::addColumn<std::optional<QString>>("erwartet");

  QTest::newRow("Eintrag") << false << text_antwort(QStringLiteral("Beta")) << std::optional<QString>("Beta");
  QTest::newRow("fremder Text, fest") << false << text_antwort(QStringLiteral("Gamma")) << std::optional<QString>();
  QTest::newRow("fremder Text, editierbar")
      << true << text_antwort(QStringLiteral("Gamma")) << std::optional<QString>("Gamma");
  QTest::newRow("abgebrochen") << true << rueckfrage::Antwort{} << std::optional<QString>();
}

void TestRueckfrage::auswahl() {
  QFETCH(bool, editierbar);
  QFETCH(rueckfrage::Antwort, antwort);
  QFETCH(std::optional<QString>, erwartet);
  const QStringList eintraege = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
  SkriptAntworter antworter;
  antworter.antwort(antwort, Art::auswahl);
  QCOMPARE(rueckfrage::auswahl(nullptr, QStringLiteral("Wahl"), QStringLiteral("Profil:"), eintraege, 1, editierbar),
           erwartet);
  QVERIFY(antworter.alles_beantwortet());
  QCOMPARE(antworter.anfragen().at(0).eintraege, eintraege);
  QCOMPARE(antworter.anfragen().at(0).aktuell, 1);
  QCOMPARE(antworter.anfragen().at(0).editierbar, editierbar);
}

void TestRueckfrage::dateidialoge() {
  SkriptAntworter antworter;
  antworter.datei(QStringLiteral("/daten/a.xlsx"), Art::datei_oeffnen)
      .dateien({QStringLiteral("/daten/a.csv"), QString(), QStringLiteral("/daten/b.csv")}, Art::dateien_oeffnen)
      .datei(QStringLiteral("/daten/bericht.pdf"), Art::datei_speichern)
      .datei(QStringLiteral("/daten"), Art::ordner)
      .abbrechen(Art::datei_oeffnen)
      .abbrechen(Art::dateien_oeffnen)
      .abbrechen(Art::datei_speichern)
      .abbrechen(Art::ordner);
  const QString filter = QStringLiteral("Tabellen (*.xlsx *.csv)");
  QCOMPARE(rueckfrage::datei_oeffnen(nullptr, QStringLiteral("Import"), QStringLiteral("/start"), filter),
           QStringLiteral("/daten/a.xlsx"));
  QCOMPARE(rueckfrage::dateien_oeffnen(nullptr, QStringLiteral("Import"), QStringLiteral("/start"), filter),
           QStringList({QStringLiteral("/daten/a.csv"), QStringLiteral("/daten/b.csv")}));
  QCOMPARE(rueckfrage::datei_speichern(nullptr, QStringLiteral("Export"), QStringLiteral("/start/vorschlag.pdf"),
                                       QStringLiteral("PDF (*.pdf)")),
           QStringLiteral("/daten/bericht.pdf"));
  QCOMPARE(rueckfrage::ordner_waehlen(nullptr, QStringLiteral("Ordner"), QStringLiteral("/start")),
           QStringLiteral("/daten"));
  QCOMPARE(rueckfrage::datei_oeffnen(nullptr, QStringLiteral("Import"), QString()), QString());
  QCOMPARE(rueckfrage::dateien_oeffnen(nullptr, QStringLiteral("Import"), QString()), QStringList());
  QCOMPARE(rueckfrage::datei_speichern(nullptr, QStringLiteral("Export"), QString()), QString());
  QCOMPARE(rueckfrage::ordner_waehlen(nullptr, QStringLiteral("Ordner"), QString()), QString());
  QVERIFY(antworter.alles_beantwortet());

  const auto& anfragen = antworter.anfragen();
  QCOMPARE(anfragen[0].ordner, QStringLiteral("/start"));
  QCOMPARE(anfragen[0].filter, filter);
  QCOMPARE(anfragen[2].vorgabe, QStringLiteral("/start/vorschlag.pdf"));
  QCOMPARE(anfragen[2].filter, QStringLiteral("PDF (*.pdf)"));
  QCOMPARE(anfragen[3].ordner, QStringLiteral("/start"));
}

void TestRueckfrage::erwartung_und_leere_schlange() {
  SkriptAntworter antworter;
  antworter.knopf(QMessageBox::Yes, Art::frage, QStringLiteral("löschen"));

  // Wrong kind: recorded, answered with cancel, the queued answer waits.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unerwarteter Dialog information")));
  rueckfrage::information(nullptr, QStringLiteral("Hinweis"), QStringLiteral("x"));
  QCOMPARE(antworter.offen(), 1);
  // Right kind, wrong title: the same.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unerwarteter Dialog frage „Speichern")));
  QCOMPARE(rueckfrage::frage(nullptr, QStringLiteral("Speichern?"), QStringLiteral("x")), QMessageBox::No);
  // The dialog it was meant for still gets it.
  QCOMPARE(rueckfrage::frage(nullptr, QStringLiteral("Artikel löschen"), QStringLiteral("x")), QMessageBox::Yes);
  // Empty queue: cancel, so the code under test goes on.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("keine Antwort vorgesehen")));
  QCOMPARE(rueckfrage::text_eingeben(nullptr, QStringLiteral("Name"), QStringLiteral("n")), std::nullopt);

  QCOMPARE(antworter.anfragen().size(), 4);
  QVERIFY(!antworter.alles_beantwortet());
  const QStringList unerwartet = antworter.unerwartet_abholen();
  QCOMPARE(unerwartet.size(), 3);
  QVERIFY(unerwartet[0].contains(QStringLiteral("Hinweis")));
  QVERIFY(unerwartet[1].contains(QStringLiteral("löschen")));
  QVERIFY(unerwartet[2].startsWith(QStringLiteral("text")));
  QVERIFY(antworter.unerwartet().isEmpty());
  QVERIFY(antworter.alles_beantwortet());
}

void TestRueckfrage::unerwartetes_laesst_den_test_scheitern() {
  // The answerer's end must fail the running test; an expected failure makes that
  // visible here. Should the answerer not fail, the expectation stays open and the
  // probe below turns into an unexpected pass, which fails this test.
  QEXPECT_FAIL("", "der Antworter meldet den nicht abgeholten Dialog", Continue);
  {
    SkriptAntworter antworter;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unerwarteter Dialog")));
    rueckfrage::warnung(nullptr, QStringLiteral("Überraschung"), QStringLiteral("x"));
  }
  QVERIFY(true);
}

void TestRueckfrage::antworter_geht_mit_dem_objekt() {
  QVERIFY(!rueckfrage::antworter_gesetzt());
  {
    SkriptAntworter antworter;
    QVERIFY(rueckfrage::antworter_gesetzt());
  }
  // Without an answerer the real dialogs would be used; none is opened here.
  QVERIFY(!rueckfrage::antworter_gesetzt());

  int aufrufe = 0;
  rueckfrage::antworter_setzen([&](const rueckfrage::Anfrage&) {
    ++aufrufe;
    rueckfrage::antworter_entfernen();  // an answerer may leave while it answers
    return knopf_antwort(QMessageBox::Ok);
  });
  rueckfrage::information(nullptr, QStringLiteral("T"), QStringLiteral("x"));
  QCOMPARE(aufrufe, 1);
  QVERIFY(!rueckfrage::antworter_gesetzt());
}

void TestRueckfrage::fremder_thread_ist_ein_fehler() {
  SkriptAntworter antworter;
  bool geworfen = false;
  std::thread fremd([&] {
    try {
      rueckfrage::information(nullptr, QStringLiteral("T"), QStringLiteral("x"));
    } catch (const std::logic_error&) {
      geworfen = true;
    }
  });
  fremd.join();
  QVERIFY(geworfen);
  QVERIFY(antworter.anfragen().isEmpty());
}

QTEST_MAIN(TestRueckfrage)
#include "test_rueckfrage.moc"
