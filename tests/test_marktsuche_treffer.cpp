// The market comparison's hits as the matcher judges them: a run over two retailers' result
// pages for one own article lists the same product however the shops write it, ranks it by
// the matcher's points, and keeps every look-alike below "wahrscheinlich".

#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/marktsuche_zeiten.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>

#include <memory>

#include "db.h"
#include "marktsuche.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray fixture(const QString& name) {
  QFile datei(QStringLiteral(LU_FIXTURES "/marktsuche_treffer/") + name);
  return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

using marktsuche_zeiten::kurz;

}  // namespace

class TestMarktsucheTreffer : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestDatenordner> _daten;
  std::unique_ptr<TestServer> _server;
  std::unique_ptr<Datenbank> _db;

 private slots:
  void initTestCase() {
    _daten = std::make_unique<TestDatenordner>();
    _server = std::make_unique<TestServer>();
    _db = std::make_unique<Datenbank>();
    MarktSucheDialog::laufzeiten() = kurz();
    for (const QString& laden : {u"laden_a"_s, u"laden_b"_s}) {
      const QString domain = QString(laden).replace(u'_', u'-') + u".test"_s;
      _server->route(u"/suche"_s,
                     TestServer::Antwort(200, {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}},
                                         fixture(laden + u".html"_s)),
                     domain);
      QVERIFY(_db->haendler_setzen(domain, laden, _server->adresse(domain, u"/suche?q={suche}"_s), false, true, true));
    }
  }
  void cleanupTestCase() {
    _db.reset();
    _server.reset();
    _daten.reset();
  }

  void pommes_bei_zwei_haendlern() {
    Quellangaben angaben;
    angaben.eigene_nummer = u"4711"_s;
    angaben.bezeichnung = u"Pommes Frites Julienne tiefgekühlt 2,5 kg"_s;
    angaben.url = u"https://www.eigen.test/p/4711"_s;
    const std::optional<Quelle> artikel = _db->artikel(_db->artikel_anlegen(angaben));
    QVERIFY(artikel);

    MarktSucheDialog dlg(_db.get(), nullptr, artikel);
    const QStringList domains{u"laden-a.test"_s, u"laden-b.test"_s};
    for (auto& [domain, kreuz] : dlg.kreuze) kreuz->setChecked(domains.contains(domain));
    dlg.opt_google->setChecked(false);
    QCOMPARE(dlg.suchfeld->text(), angaben.bezeichnung);
    dlg.suchen();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg._laeuft, 60000);

    QStringList wahrscheinlich, andere;
    for (const Markttreffer& hit : dlg._sichtbar)
      (hit.stufe == u"wahrscheinlich"_s || hit.stufe == u"sehr sicher"_s ? wahrscheinlich : andere)
          << hit.shop + u": "_s + hit.titel;
    wahrscheinlich.sort();
    andere.sort();
    // The cheapest offer on both pages says "TK" and "2500 g"; another shop says "tiefgefroren".
    QCOMPARE(wahrscheinlich, (QStringList{u"laden-a.test: Krosso Pommes Frites Julienne TK 2500 g"_s,
                                          u"laden-a.test: Pommes Frites Julienne tiefgekühlt 2,5 kg"_s,
                                          u"laden-b.test: Krosso Pommes Frites Julienne TK 2500 g"_s,
                                          u"laden-b.test: Pommes Frites Julienne tiefgefroren 2500g"_s}));
    // Other pack sizes are listed, judged as what they are; vegetables are not fries.
    QCOMPARE(andere, (QStringList{u"laden-a.test: Pommes Frites Julienne tiefgekühlt 1 kg"_s,
                                  u"laden-b.test: Pommes Frites Julienne tiefgekühlt 4 x 2,5 kg"_s,
                                  u"laden-b.test: Süßkartoffel-Pommes Frites Julienne tiefgekühlt 1 kg"_s}));
    // Ranked by the matcher's points: every likely match comes before every look-alike.
    for (std::size_t i = 0; i < dlg._sichtbar.size(); ++i)
      QCOMPARE(dlg._sichtbar[i].stufe == u"wahrscheinlich"_s, i < std::size_t(wahrscheinlich.size()));
    for (std::size_t i = 1; i < dlg._sichtbar.size(); ++i)
      QVERIFY(dlg._sichtbar[i - 1].punkte >= dlg._sichtbar[i].punkte);
    dlg.close();
  }
};

LU_WEBENGINE_TEST_MAIN(TestMarktsucheTreffer)
#include "test_marktsuche_treffer.moc"
