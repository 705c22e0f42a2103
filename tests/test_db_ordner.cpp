#include <QDir>
#include <QFile>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "db.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/umgebung.h"

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Wert)
Q_DECLARE_METATYPE(Feldsatz)

namespace {

Feld feld(const QString& name, const QString& selektor, bool ist_preis = false,
          std::optional<QStringList> alt = std::nullopt, std::optional<QString> wert = std::nullopt) {
  Feld f;
  f.name = name;
  f.selektor = selektor;
  f.ist_preis = ist_preis;
  f.selektor_alt = alt;
  f.wert = wert;
  return f;
}

QString beschreiben(const Feldsatz& felder) {
  QStringList teile;
  for (const Feld& f : felder)
    teile << f.name + u'|' + f.selektor + u'|' + (f.ist_preis ? u"1"_s : u"0"_s) + u'|' +
                 (f.selektor_alt ? u'[' + f.selektor_alt->join(u',') + u']' : u"-"_s) + u'|' +
                 (f.wert ? u'"' + *f.wert + u'"' : u"-"_s);
  return teile.join(u" ; "_s);
}

void marke_anlegen(const QString& ordner, const QString& inhalt) {
  QDir().mkpath(ordner);
  QFile datei(ordner + u"/marke.txt"_s);
  QVERIFY(datei.open(QIODevice::WriteOnly));
  datei.write(inhalt.toUtf8());
}

QString marke_von(const QString& ordner) {
  QFile datei(ordner + u"/marke.txt"_s);
  return datei.open(QIODevice::ReadOnly) ? QString::fromUtf8(datei.readAll()) : QString();
}

}  // namespace

class TestDbOrdner : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _ordner;

 private slots:
  void init() { _ordner = std::make_unique<TestDatenordner>(); }
  void cleanup() { _ordner.reset(); }

  // --- data folders -------------------------------------------------------------------------

  void ordner_uebernahme_data() {
    QTest::addColumn<bool>("lokal");
    QTest::addColumn<QStringList>("vorhanden");  // folders in the base before; "datei:" = a plain file
    QTest::addColumn<QString>("marke");          // which folder's content the target then holds
    QTest::addColumn<QStringList>("bleiben");    // former folders still there afterwards
    for (const bool lokal : {false, true}) {
      const char* art = lokal ? "lokal: " : "daten: ";
      QTest::addRow("%sneu", art) << lokal << QStringList{} << QString() << QStringList{};
      QTest::addRow("%snur Welkosandt", art)
          << lokal << QStringList{u"Welkosandt"_s} << u"Welkosandt"_s << QStringList{};
      QTest::addRow("%sbeide: Orbintaler zuerst", art)
          << lokal << QStringList{u"Orbintaler"_s, u"Welkosandt"_s} << u"Orbintaler"_s << QStringList{u"Welkosandt"_s};
      QTest::addRow("%sZiel schon da", art)
          << lokal << QStringList{u"Lumeranthe"_s, u"Orbintaler"_s} << u"Lumeranthe"_s << QStringList{u"Orbintaler"_s};
      QTest::addRow("%sDatei statt Ordner", art)
          << lokal << QStringList{u"datei:Orbintaler"_s, u"Welkosandt"_s} << u"Welkosandt"_s << QStringList{};
    }
  }
  void ordner_uebernahme() {
    QFETCH(bool, lokal);
    QFETCH(QStringList, vorhanden);
    QFETCH(QString, marke);
    QFETCH(QStringList, bleiben);
    const QString basis = lokal ? _ordner->localappdata() : _ordner->appdata();
    for (const QString& eintrag : vorhanden) {
      if (eintrag.startsWith(u"datei:"_s)) {
        QFile datei(basis + u'/' + eintrag.mid(6));
        QVERIFY(datei.open(QIODevice::WriteOnly));
      } else {
        marke_anlegen(basis + u'/' + eintrag, eintrag);
      }
    }
    const QString pfad = lokal ? db::lokal_dir() : db::data_dir();
    QCOMPARE(pfad, basis + u"/Lumeranthe"_s);
    QVERIFY(QFileInfo(pfad).isDir());
    QCOMPARE(marke_von(pfad), marke);
    for (const QString& frueher : {u"Orbintaler"_s, u"Welkosandt"_s}) {
      const QString alt = basis + u'/' + frueher;
      QCOMPARE(QFileInfo(alt).isDir(), bleiben.contains(frueher));
      if (bleiben.contains(frueher)) QCOMPARE(marke_von(alt), frueher);
    }
    // The other folder is neither created nor touched.
    const QString anderer = (lokal ? _ordner->appdata() : _ordner->localappdata()) + u"/Lumeranthe"_s;
    QVERIFY(!QFileInfo::exists(anderer));
    QCOMPARE(lokal ? db::lokal_dir() : db::data_dir(), pfad);  // idempotent
  }

  // Linux without APPDATA / LOCALAPPDATA: the XDG folders, and the earlier home folder taken
  // over once. Paths are relative to the test's root folder; "-" as a value unsets a variable.
  void ordner_nach_xdg_data() {
    QTest::addColumn<bool>("lokal");
    QTest::addColumn<QStringList>("umgebung");   // NAME=wert, the value relative to the root
    QTest::addColumn<QStringList>("vorhanden");  // folders there before, each holding its own name
    QTest::addColumn<QString>("ziel");
    QTest::addColumn<QString>("marke");          // which former folder the target then holds
    QTest::addColumn<QStringList>("bleiben");    // former folders still in their place
    const QStringList ohne{u"APPDATA=-"_s, u"LOCALAPPDATA=-"_s, u"XDG_DATA_HOME=-"_s, u"XDG_STATE_HOME=-"_s};
    const QString daten = u"home/.local/share/Lumeranthe"_s;
    const QString lokal = u"home/.local/state/Lumeranthe"_s;
    QTest::newRow("daten: neu") << false << ohne << QStringList{} << daten << QString() << QStringList{};
    QTest::newRow("daten: APPDATA leer") << false << (ohne + QStringList{u"APPDATA="_s}) << QStringList{} << daten << QString()
                                         << QStringList{};
    QTest::newRow("daten: XDG_DATA_HOME") << false << (ohne + QStringList{u"XDG_DATA_HOME=xdg/daten"_s})
                                          << QStringList{u"home/Lumeranthe"_s} << u"xdg/daten/Lumeranthe"_s
                                          << u"home/Lumeranthe"_s << QStringList{};
    QTest::newRow("daten: XDG_DATA_HOME relativ gilt nicht")
        << false << (ohne + QStringList{u"XDG_DATA_HOME=@relativ"_s}) << QStringList{} << daten << QString() << QStringList{};
    QTest::newRow("daten: früherer Heimordner") << false << ohne << QStringList{u"home/Lumeranthe"_s} << daten
                                                << u"home/Lumeranthe"_s << QStringList{};
    QTest::newRow("daten: Heimordner vor früherem Namen")
        << false << ohne << QStringList{u"home/Orbintaler"_s, u"home/Lumeranthe"_s} << daten << u"home/Lumeranthe"_s
        << QStringList{u"home/Orbintaler"_s};
    QTest::newRow("daten: früherer Name im Heimordner")
        << false << ohne << QStringList{u"home/Welkosandt"_s} << daten << u"home/Welkosandt"_s << QStringList{};
    QTest::newRow("daten: beide da") << false << ohne << QStringList{daten, u"home/Lumeranthe"_s} << daten << daten
                                     << QStringList{u"home/Lumeranthe"_s};
    QTest::newRow("lokal: neu") << true << ohne << QStringList{} << lokal << QString() << QStringList{};
    QTest::newRow("lokal: XDG_STATE_HOME") << true << (ohne + QStringList{u"XDG_STATE_HOME=xdg/zustand"_s}) << QStringList{}
                                           << u"xdg/zustand/Lumeranthe"_s << QString() << QStringList{};
    // One folder held both: it holds the store and goes to the data folder, not here.
    QTest::newRow("lokal: gemeinsamer Heimordner bleibt") << true << ohne << QStringList{u"home/Lumeranthe"_s}
                                                           << lokal << QString() << QStringList{u"home/Lumeranthe"_s};
    QTest::newRow("lokal: Heimordner war nur der lokale")
        << true << (ohne + QStringList{u"APPDATA=appdata"_s}) << QStringList{u"home/Lumeranthe"_s} << lokal
        << u"home/Lumeranthe"_s << QStringList{};
  }
  void ordner_nach_xdg() {
    QFETCH(bool, lokal);
    QFETCH(QStringList, umgebung);
    QFETCH(QStringList, vorhanden);
    QFETCH(QString, ziel);
    QFETCH(QString, marke);
    QFETCH(QStringList, bleiben);
    const QString wurzel = _ordner->wurzel() + u'/';
    std::vector<std::unique_ptr<Umgebung>> variablen;
    for (const QString& eintrag : umgebung) {
      const QString name = eintrag.section(u'=', 0, 0);
      const QString wert = eintrag.section(u'=', 1);
      std::optional<QString> neu;
      if (wert != u"-"_s) neu = wert.isEmpty() ? QString() : wert.startsWith(u'@') ? wert.mid(1) : wurzel + wert;
      variablen.push_back(std::make_unique<Umgebung>(name.toLatin1().constData(), neu));
    }
    for (const QString& ordner : vorhanden) marke_anlegen(wurzel + ordner, ordner);
    const QString pfad = lokal ? db::lokal_dir() : db::data_dir();
    QCOMPARE(pfad, wurzel + ziel);
    QVERIFY(QFileInfo(pfad).isDir());
    QCOMPARE(marke_von(pfad), marke);
    for (const QString& ordner : vorhanden) {
      if (ordner == ziel) continue;
      QCOMPARE(QFileInfo(wurzel + ordner).isDir(), bleiben.contains(ordner));
      if (bleiben.contains(ordner)) QCOMPARE(marke_von(wurzel + ordner), ordner);
    }
    QCOMPARE(lokal ? db::lokal_dir() : db::data_dir(), pfad);  // idempotent
  }

  // --- shop identity ------------------------------------------------------------------------

  void domain_von_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("domain");
    QTest::newRow("leer") << QString() << QString();
    QTest::newRow("www") << u"https://www.shop.de/p/1"_s << u"shop.de"_s;
    QTest::newRow("vier Labels") << u"https://a.b.shop.de/x?y=1"_s << u"shop.de"_s;
    QTest::newRow("co.uk") << u"https://www.shop.co.uk/x"_s << u"shop.co.uk"_s;
    QTest::newRow("co.uk tief") << u"https://a.b.shop.co.uk/"_s << u"shop.co.uk"_s;
    QTest::newRow("com.au") << u"https://shop.com.au"_s << u"shop.com.au"_s;
    QTest::newRow("Ende allein") << u"https://co.uk/"_s << u"co.uk"_s;
    QTest::newRow("com ist nicht zweiteilig") << u"https://www.shop.com/"_s << u"shop.com"_s;
    QTest::newRow("Port") << u"http://www.shop.de:8080/x"_s << u"shop.de"_s;
    QTest::newRow("ohne Schema") << u"www.shop.de/produkt"_s << u"shop.de"_s;
    QTest::newRow("ohne Schema mit Port") << u"shop.de:443"_s << u"shop.de"_s;
    QTest::newRow("Grossbuchstaben") << u"HTTPS://WWW.Shop.DE/Pfad"_s << u"shop.de"_s;
    // An address host is its own shop, whole; IPv6 keeps its brackets.
    QTest::newRow("IPv4") << u"http://192.168.1.20:8080/"_s << u"192.168.1.20"_s;
    QTest::newRow("IPv4 ohne Schema") << u"127.0.0.1:8080/x"_s << u"127.0.0.1"_s;
    QTest::newRow("IPv4 kurz geschrieben") << u"http://127.1/"_s << u"127.0.0.1"_s;
    QTest::newRow("IPv4 mit Punkt am Ende") << u"http://10.0.0.7./"_s << u"10.0.0.7"_s;
    QTest::newRow("Ziffern unter einem Namen") << u"https://1.2.3.4.shop.de/"_s << u"shop.de"_s;
    QTest::newRow("IPv6") << u"http://[::1]:8080/x"_s << u"[::1]"_s;
    QTest::newRow("IPv6 ohne Schema") << u"[2001:DB8::5]/p"_s << u"[2001:db8::5]"_s;
    QTest::newRow("blosser Hostname") << u"http://localhost:3000/x"_s << u"localhost"_s;
    QTest::newRow("Anmeldedaten") << u"https://kunde:geheim@www.shop.de/"_s << u"shop.de"_s;
    QTest::newRow("Punkt am Ende") << u"https://www.shop.de./"_s << u"shop.de"_s;
    QTest::newRow("kein Host") << u"https:///pfad"_s << QString();
    QTest::newRow("IPv6 ohne Klammern") << u"::1"_s << QString();
  }
  void domain_von() {
    QFETCH(QString, url);
    QFETCH(QString, domain);
    QCOMPARE(db::domain_von(url), domain);
  }

  // --- price basis --------------------------------------------------------------------------

  void netto_domains() {
    QCOMPARE(db::NETTO_DOMAINS().size(), 2);
    for (const QString& d : db::NETTO_DOMAINS()) QCOMPARE(db::domain_von(u"https://www."_s + d + u"/x"_s), d);
  }

  void effektive_preisbasis_data() {
    const QString netto_url = u"https://shop."_s + db::NETTO_DOMAINS().first() + u"/artikel/1"_s;
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("netto gemischt mit Blanks") << u"  NeTTo "_s << QString() << u"netto"_s;
    QTest::newRow("brutto schlaegt Netto-Shop") << u"BRUTTO"_s << netto_url << u"brutto"_s;
    QTest::newRow("auto, gewoehnlicher Shop") << u"auto"_s << u"https://www.shop.de/"_s << u"brutto"_s;
    QTest::newRow("auto, Netto-Shop") << u"auto"_s << netto_url << u"netto"_s;
    QTest::newRow("leer, Netto-Shop") << QString() << netto_url << u"netto"_s;
    QTest::newRow("anderes Wort wie auto") << u"netto-preis"_s << netto_url << u"netto"_s;
    QTest::newRow("anderes Wort, ohne Adresse") << u"netto-preis"_s << QString() << u"brutto"_s;
  }
  void effektive_preisbasis() {
    QFETCH(QString, basis);
    QFETCH(QString, url);
    QFETCH(QString, erwartet);
    QCOMPARE(db::effektive_preisbasis(basis, url), erwartet);
  }

  void netto_brutto_data() {
    QTest::addColumn<bool>("brutto");   // preis_als_brutto, else preis_als_netto
    QTest::addColumn<double>("preis");  // NaN = no price
    QTest::addColumn<QString>("basis");
    QTest::addColumn<Wert>("satz");
    QTest::addColumn<QString>("url");
    QTest::addColumn<double>("erwartet");  // NaN = no result
    const double keiner = std::nan("");
    const QString netto_url = u"https://"_s + db::NETTO_DOMAINS().last() + u"/p"_s;
    QTest::newRow("brutto aus netto") << true << 10.0 << u"netto"_s << Wert(19.0) << QString() << 11.9;
    QTest::newRow("Satz über 100") << true << 10.0 << u"netto"_s << Wert(150) << QString() << 20.0;
    QTest::newRow("Satz unter 0") << true << 10.0 << u"netto"_s << Wert(-5) << QString() << 10.0;
    QTest::newRow("Satz keine Zahl") << true << 10.0 << u"netto"_s << Wert(u"viel"_s) << QString() << 11.9;
    QTest::newRow("Satz als Text") << true << 10.0 << u"netto"_s << Wert(u"7"_s) << QString() << 10.7;
    QTest::newRow("Satz null") << true << 10.0 << u"netto"_s << Wert() << QString() << 10.0;
    QTest::newRow("Satz leer") << true << 10.0 << u"netto"_s << Wert(u""_s) << QString() << 10.0;
    QTest::newRow("schon brutto") << true << 10.0 << u"brutto"_s << Wert(19.0) << QString() << 10.0;
    QTest::newRow("auto beim Netto-Shop") << true << 10.0 << u"auto"_s << Wert(7.0) << netto_url << 10.7;
    QTest::newRow("kein Preis") << true << keiner << u"netto"_s << Wert(19.0) << QString() << keiner;
    QTest::newRow("netto aus brutto") << false << 11.9 << u"brutto"_s << Wert(19.0) << QString() << 10.0;
    QTest::newRow("schon netto") << false << 11.9 << u"netto"_s << Wert(19.0) << QString() << 11.9;
    QTest::newRow("netto, Satz 150") << false << 20.0 << u"brutto"_s << Wert(150.0) << QString() << 10.0;
    QTest::newRow("netto, kein Preis") << false << keiner << u"brutto"_s << Wert(19.0) << QString() << keiner;
  }
  void netto_brutto() {
    QFETCH(bool, brutto);
    QFETCH(double, preis);
    QFETCH(QString, basis);
    QFETCH(Wert, satz);
    QFETCH(QString, url);
    QFETCH(double, erwartet);
    const std::optional<double> ein = std::isnan(preis) ? std::nullopt : std::optional<double>(preis);
    const std::optional<double> aus =
        brutto ? db::preis_als_brutto(ein, basis, satz, url) : db::preis_als_netto(ein, basis, satz, url);
    QCOMPARE(aus.has_value(), !std::isnan(erwartet));
    if (aus) QVERIFY2(std::abs(*aus - erwartet) < 1e-9, qPrintable(QString::number(*aus, 'g', 17)));
  }

  void standardwerte_der_umrechnung() {
    // Without arguments the price counts as gross at 19 %.
    QCOMPARE(db::preis_als_brutto(10.0), std::optional<double>(10.0));
    QVERIFY(std::abs(*db::preis_als_netto(11.9) - 10.0) < 1e-9);
    QCOMPARE(db::effektive_preisbasis(), u"brutto"_s);
  }

  // --- the image field ----------------------------------------------------------------------

  void produktbild_ergaenzen_data() {
    QTest::addColumn<Feldsatz>("felder");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("leer") << Feldsatz{} << u"Produktbild|@image|0|[]|\"\""_s;
    QTest::newRow("angehaengt am Ende") << Feldsatz{feld(u"Preis"_s, u".preis"_s, true), feld(u"Marke"_s, u""_s)}
                                        << u"Preis|.preis|1|-|- ; Marke||0|-|- ; Produktbild|@image|0|[]|\"\""_s;
    QTest::newRow("eigener Selektor bleibt")
        << Feldsatz{feld(u"produktbild "_s, u"img.haupt"_s, true), feld(u"Preis"_s, u".p"_s, true)}
        << u"Produktbild|img.haupt|0|[]|\"\" ; Preis|.p|1|-|-"_s;
    QTest::newRow("leerer Selektor wird @image")
        << Feldsatz{feld(u"PRODUKTBILD"_s, u"   "_s)} << u"Produktbild|@image|0|[]|\"\""_s;
    QTest::newRow("Ausweichwege und Wert bleiben")
        << Feldsatz{feld(u"Produktbild"_s, u"@image"_s, false, QStringList{u"img"_s}, u"https://a.test/b.jpg"_s)}
        << u"Produktbild|@image|0|[img]|\"https://a.test/b.jpg\""_s;
    QTest::newRow("zwei Bildfelder, keins dazu")
        << Feldsatz{feld(u"Produktbild"_s, u""_s), feld(u" produktBild"_s, u"x"_s)}
        << u"Produktbild|@image|0|[]|\"\" ; Produktbild|x|0|[]|\"\""_s;
    QTest::newRow("aehnlicher Name zaehlt nicht")
        << Feldsatz{feld(u"Produktbilder"_s, u"img"_s)} << u"Produktbilder|img|0|-|- ; Produktbild|@image|0|[]|\"\""_s;
  }
  void produktbild_ergaenzen() {
    QFETCH(Feldsatz, felder);
    QFETCH(QString, erwartet);
    const Feldsatz vorher = felder;
    QCOMPARE(beschreiben(db::produktbild_ergaenzen(felder)), erwartet);
    QVERIFY(felder == vorher);  // the given list is left as it was
  }

  void nutzfelder_und_einrichtung_data() {
    QTest::addColumn<Feldsatz>("felder");
    QTest::addColumn<QStringList>("nutz");
    QTest::addColumn<bool>("eingerichtet");
    QTest::newRow("leer") << Feldsatz{} << QStringList{} << false;
    QTest::newRow("nur Bildfeld") << Feldsatz{feld(u"Produktbild"_s, u"@image"_s)} << QStringList{} << false;
    QTest::newRow("Preis ohne Selektor") << Feldsatz{feld(u"Preis"_s, u"  "_s, true),
                                                     feld(u"Produktbild"_s, u"@image"_s)}
                                         << QStringList{u"Preis"_s} << false;
    QTest::newRow("Preis mit Selektor") << Feldsatz{feld(u" produktbild"_s, u"img"_s), feld(u"Preis"_s, u".p"_s, true),
                                                    feld(u"Marke"_s, u""_s)}
                                        << QStringList{u"Preis"_s, u"Marke"_s} << true;
  }
  void nutzfelder_und_einrichtung() {
    QFETCH(Feldsatz, felder);
    QFETCH(QStringList, nutz);
    QFETCH(bool, eingerichtet);
    QStringList namen;
    for (const Feld& f : db::nutzfelder(felder)) namen << f.name;
    QCOMPARE(namen, nutz);
    QCOMPARE(db::hat_eingerichtete_nutzfelder(felder), eingerichtet);
  }
};

QTEST_GUILESS_MAIN(TestDbOrdner)
#include "test_db_ordner.moc"
