// The dictionary dialog over a real store: saving and refusing entries, what the list, the
// counter and the try-out show, deleting with the question, and the refill that brings a
// shipped entry back without touching own ones. Every change must also reach the matcher.

#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "abkuerzungen.h"
#include "db.h"
#include "einstellungen.h"
#include "matcher.h"
#include "texte.h"
#include "theme.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"

using namespace Qt::StringLiterals;

namespace {

using Tafel = std::vector<std::pair<QString, QString>>;

// A shipped abbreviation that expands to another word, so replacing it is visible.
std::pair<QString, QString> mitgelieferte_abkuerzung() {
  for (const auto& [kurz, lang] : matcher::ABKUERZUNGEN())
    if (kurz != lang && kurz.size() >= 3) return {kurz, lang};
  return {};
}

// The list row as "kurz|lang|Art|Herkunft", with "*" behind a bold origin.
QStringList zeilen(const AbkuerzungenDialog& dlg) {
  QStringList aus;
  for (int r = 0; r < dlg.liste->rowCount(); ++r) {
    QStringList zelle;
    for (int s = 0; s < 4; ++s) zelle << dlg.liste->item(r, s)->text();
    if (dlg.liste->item(r, 3)->font().bold()) zelle.last() += u'*';
    aus << zelle.join(u'|');
  }
  return aus;
}

bool waehlen(AbkuerzungenDialog& dlg, const QString& kurz, const QString& art) {
  for (int r = 0; r < static_cast<int>(dlg._eintraege.size()); ++r)
    if (dlg._eintraege[r].text(u"kurz"_s) == kurz && dlg._eintraege[r].text(u"art"_s) == art) {
      dlg.liste->selectRow(r);
      return true;
    }
  return false;
}

// The long form of a short form, or "(fehlt)", so a missing entry fails the comparison.
QString lang_von(const Woerterbuch& woerterbuch, const QString& kurz) {
  const auto treffer = woerterbuch.find(kurz);
  return treffer == woerterbuch.end() ? u"(fehlt)"_s : treffer->second;
}

int anzahl_mit(const QString& suchtext) {
  const QString s = texte::klein(suchtext);
  int n = 0;
  for (const Tafel* tafel : {&matcher::ABKUERZUNGEN(), &matcher::SYNONYME()})
    for (const auto& [kurz, lang] : *tafel) n += kurz.contains(s) || lang.contains(s);
  return n;
}

}  // namespace

class TestAbkuerzungen : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void speichern_liest_neu_und_laedt_matcher();
  void enter_im_langfeld_speichert_und_schliesst_nicht();
  void abgelehnt_data();
  void abgelehnt();
  void kurzform_je_art_einmal();
  void mitgelieferter_wird_eigen_und_kommt_zurueck();
  void loeschen_ohne_auswahl_und_unbekannte_art();
  void filter_und_zaehler_data();
  void filter_und_zaehler();
  void probe_data();
  void probe();
  void liste_zeigt_genug_zeilen();
  void knopf_nicht_unter_sicherung();

 private:
  void speichern(AbkuerzungenDialog& dlg, const QString& kurz, const QString& lang, const QString& art) {
    dlg.kurz->setText(kurz);
    dlg.lang->setText(lang);
    dlg.art->setCurrentIndex(dlg.art->findData(art));
    QTest::mouseClick(dlg.btn_uebernehmen, Qt::LeftButton);
  }

  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
};

void TestAbkuerzungen::init() {
  _ordner = std::make_unique<TestDatenordner>();
  _db = std::make_unique<Datenbank>();
  matcher::woerterbuch_setzen(_db->woerterbuch(u"abkuerzung"_s), _db->woerterbuch(u"synonym"_s));
}

void TestAbkuerzungen::cleanup() {
  _db.reset();
  _ordner.reset();
}

void TestAbkuerzungen::speichern_liest_neu_und_laedt_matcher() {
  int fabrik_aufrufe = 0;
  AbkuerzungenDialog dlg(_db.get(), nullptr,
                         [&](const QString& text, const QString& rolle) {
                           ++fabrik_aufrufe;
                           auto* label = new QLabel(text);
                           label->setProperty("rolle", rolle);
                           return label;
                         },
                         u"TKK Erbsen"_s);
  QVERIFY(fabrik_aufrufe > 0);
  QCOMPARE(dlg.probe->text(), u"TKK Erbsen"_s);
  QVERIFY(!dlg.probe_ergebnis->text().contains(u"tiefkuehlkost"_s));
  QVERIFY(!dlg.geaendert);

  speichern(dlg, u" TKK "_s, u"Tiefkühlkost"_s, u"abkuerzung"_s);
  QCOMPARE(dlg.status->text(), u"„tkk“ wird jetzt als „tiefkühlkost“ gelesen."_s);
  QCOMPARE(lang_von(_db->woerterbuch(u"abkuerzung"_s), u"tkk"_s), u"tiefkühlkost"_s);
  QCOMPARE(lang_von(matcher::abkuerzungen_aktiv(), u"tkk"_s), u"tiefkühlkost"_s);
  QCOMPARE(dlg.probe_ergebnis->text(), u"tiefkuehlkost · erbsen"_s);
  QVERIFY(dlg.geaendert);
  QVERIFY(dlg.kurz->text().isEmpty());
  QVERIFY(dlg.lang->text().isEmpty());
  dlg.filter->setText(u"tkk"_s);
  QCOMPARE(zeilen(dlg), QStringList{u"tkk|tiefkühlkost|Abkürzung|eigener Eintrag*"_s});
}

void TestAbkuerzungen::enter_im_langfeld_speichert_und_schliesst_nicht() {
  AbkuerzungenDialog dlg(_db.get());
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  dlg.kurz->setText(u"sfl"_s);
  dlg.lang->setText(u"sonnenblumenöl"_s);
  dlg.lang->setFocus();
  QTest::keyClick(dlg.lang, Qt::Key_Return);
  QVERIFY(dlg.isVisible());
  QCOMPARE(dlg.status->text(), u"„sfl“ wird jetzt als „sonnenblumenöl“ gelesen."_s);
  QCOMPARE(_db->woerterbuch(u"abkuerzung"_s).count(u"sfl"_s), size_t(1));
  // Enter in the other fields neither saves nor closes.
  const auto vorher = _db->abkuerzungen_anzahl();
  dlg.filter->setFocus();
  QTest::keyClick(dlg.filter, Qt::Key_Return);
  dlg.kurz->setText(u"xyz"_s);
  QTest::keyClick(dlg.kurz, Qt::Key_Return);
  QVERIFY(dlg.isVisible());
  QCOMPARE(_db->abkuerzungen_anzahl(), vorher);
  QCOMPARE(dlg.kurz->text(), u"xyz"_s);

  QTest::mouseClick(dlg.btn_schliessen, Qt::LeftButton);
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

void TestAbkuerzungen::abgelehnt_data() {
  QTest::addColumn<QString>("kurz");
  QTest::addColumn<QString>("lang");
  QTest::addColumn<QString>("meldung");
  QTest::newRow("Kurzform leer") << u"  "_s << u"kilo"_s << u"Bitte beide Felder ausfüllen."_s;
  QTest::newRow("Langform leer") << u"kg"_s << QString() << u"Bitte beide Felder ausfüllen."_s;
  QTest::newRow("gleich bis auf Groß und Leer") << u"Brot"_s << u" brot "_s << u"Kurz- und Langform sind identisch."_s;
}

void TestAbkuerzungen::abgelehnt() {
  QFETCH(QString, kurz);
  QFETCH(QString, lang);
  QFETCH(QString, meldung);
  AbkuerzungenDialog dlg(_db.get());
  const auto vorher = _db->abkuerzungen_anzahl();
  speichern(dlg, kurz, lang, u"synonym"_s);
  QCOMPARE(dlg.status->text(), meldung);
  QCOMPARE(_db->abkuerzungen_anzahl(), vorher);
  QVERIFY(!dlg.geaendert);
  // The form keeps the text for the correction.
  QCOMPARE(dlg.kurz->text(), kurz);
  QCOMPARE(dlg.lang->text(), lang);
}

void TestAbkuerzungen::kurzform_je_art_einmal() {
  AbkuerzungenDialog dlg(_db.get());
  speichern(dlg, u"qwx"_s, u"quarkwaffel"_s, u"abkuerzung"_s);
  speichern(dlg, u"qwx"_s, u"quarkwaffeln"_s, u"synonym"_s);
  speichern(dlg, u"QWX"_s, u"quarkwaffel extra"_s, u"synonym"_s);  // replaces, no third row
  dlg.filter->setText(u"qwx"_s);
  QCOMPARE(zeilen(dlg), (QStringList{u"qwx|quarkwaffel|Abkürzung|eigener Eintrag*"_s,
                                     u"qwx|quarkwaffel extra|Synonym|eigener Eintrag*"_s}));
  QCOMPARE(lang_von(matcher::synonyme_aktiv(), u"qwx"_s), u"quarkwaffel extra"_s);
  QCOMPARE(lang_von(matcher::abkuerzungen_aktiv(), u"qwx"_s), u"quarkwaffel"_s);
}

void TestAbkuerzungen::mitgelieferter_wird_eigen_und_kommt_zurueck() {
  const auto [kurz, lang] = mitgelieferte_abkuerzung();
  QVERIFY(!kurz.isEmpty());
  AbkuerzungenDialog dlg(_db.get());
  const qint64 gesamt = _db->abkuerzungen_anzahl().first;

  // Selecting copies the entry into the form.
  QVERIFY(waehlen(dlg, kurz, u"abkuerzung"_s));
  QCOMPARE(dlg.kurz->text(), kurz);
  QCOMPARE(dlg.lang->text(), lang);
  QCOMPARE(dlg.art->currentData().toString(), u"abkuerzung"_s);
  QCOMPARE(dlg.status->text(), u"„"_s + kurz + u"“ ausgewählt – oben ändern und übernehmen, oder unten löschen."_s);

  // Changing it makes it the user's own.
  dlg.lang->setText(u"eigene langform"_s);
  QTest::mouseClick(dlg.btn_uebernehmen, Qt::LeftButton);
  dlg.filter->setText(kurz);
  QVERIFY(zeilen(dlg).contains(kurz + u"|eigene langform|Abkürzung|eigener Eintrag*"_s));
  QCOMPARE(_db->abkuerzungen_anzahl(), std::make_pair(gesamt, qint64(1)));

  // The refill leaves an own entry alone.
  QTest::mouseClick(dlg.btn_auffuellen, Qt::LeftButton);
  QCOMPARE(lang_von(_db->woerterbuch(u"abkuerzung"_s), kurz), u"eigene langform"_s);

  // Deleting asks; No keeps it, Yes removes it from store and matcher.
  SkriptAntworter antworter;
  antworter.knopf(QMessageBox::No, rueckfrage::Art::frage, u"Eintrag löschen"_s)
      .knopf(QMessageBox::Yes, rueckfrage::Art::frage, u"Eintrag löschen"_s);
  QVERIFY(waehlen(dlg, kurz, u"abkuerzung"_s));
  QTest::mouseClick(dlg.btn_loeschen, Qt::LeftButton);
  QCOMPARE(_db->woerterbuch(u"abkuerzung"_s).count(kurz), size_t(1));
  QVERIFY(waehlen(dlg, kurz, u"abkuerzung"_s));
  QTest::mouseClick(dlg.btn_loeschen, Qt::LeftButton);
  QVERIFY(antworter.alles_beantwortet());
  QCOMPARE(antworter.anfragen().at(0).text, u"„"_s + kurz + u"“ → „eigene langform“ löschen?"_s);
  QCOMPARE(antworter.anfragen().at(0).standard_vorgabe, QMessageBox::No);
  QCOMPARE(dlg.status->text(), u"„"_s + kurz + u"“ gelöscht."_s);
  QCOMPARE(_db->woerterbuch(u"abkuerzung"_s).count(kurz), size_t(0));
  QCOMPARE(matcher::abkuerzungen_aktiv().count(kurz), size_t(0));
  QCOMPARE(_db->abkuerzungen_anzahl(), std::make_pair(gesamt - 1, qint64(0)));

  // The refill brings the shipped entry back, with its own long form and as shipped.
  QTest::mouseClick(dlg.btn_auffuellen, Qt::LeftButton);
  QCOMPARE(dlg.status->text(),
           u"143 mitgelieferte Einträge geprüft und fehlende ergänzt. Eigene Einträge blieben unverändert."_s);
  QCOMPARE(lang_von(_db->woerterbuch(u"abkuerzung"_s), kurz), lang);
  QCOMPARE(lang_von(matcher::abkuerzungen_aktiv(), kurz), lang);
  QVERIFY(zeilen(dlg).contains(kurz + u'|' + lang + u"|Abkürzung|mitgeliefert"_s));
  QCOMPARE(_db->abkuerzungen_anzahl(), std::make_pair(gesamt, qint64(0)));
}

void TestAbkuerzungen::loeschen_ohne_auswahl_und_unbekannte_art() {
  // A kind the dialog does not offer, as an older file may hold it.
  _db->con.ausfuehren(u"INSERT INTO abkuerzung (kurz, art, lang, eigen) VALUES ('zzq', 'marke', 'zauberquark', 1)"_s);
  _db->con.commit();
  SkriptAntworter antworter;  // no question may come without a selection
  AbkuerzungenDialog dlg(_db.get());
  dlg.art->setCurrentIndex(1);
  QTest::mouseClick(dlg.btn_loeschen, Qt::LeftButton);
  QCOMPARE(dlg.status->text(), u"Bitte zuerst einen Eintrag in der Liste auswählen."_s);
  QVERIFY(antworter.alles_beantwortet());

  dlg.filter->setText(u"zzq"_s);
  QCOMPARE(zeilen(dlg), QStringList{u"zzq|zauberquark|marke|eigener Eintrag*"_s});
  QVERIFY(waehlen(dlg, u"zzq"_s, u"marke"_s));
  QCOMPARE(dlg.art->currentIndex(), 0);
  // The entry's own kind is deleted, not the one in the chooser.
  antworter.knopf(QMessageBox::Yes, rueckfrage::Art::frage);
  QTest::mouseClick(dlg.btn_loeschen, Qt::LeftButton);
  QVERIFY(antworter.alles_beantwortet());
  QVERIFY(zeilen(dlg).isEmpty());
  QCOMPARE(_db->con.wert(u"SELECT count(*) FROM abkuerzung WHERE kurz = 'zzq'"_s).ganz(), qint64(0));
}

void TestAbkuerzungen::filter_und_zaehler_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<int>("angezeigt");
  QTest::newRow("leer") << QString() << -1;
  QTest::newRow("nur Leerzeichen") << u"   "_s << -1;
  QTest::newRow("nichts passt") << u"qqqzzz"_s << 0;
  QTest::newRow("Groß geschrieben und umrahmt") << u" KG "_s << anzahl_mit(u"kg"_s);
  // Typed wildcards are plain characters.
  QTest::newRow("Prozent") << u"%"_s << 0;
  QTest::newRow("Unterstrich") << u"_"_s << 0;
}

void TestAbkuerzungen::filter_und_zaehler() {
  QFETCH(QString, filter);
  QFETCH(int, angezeigt);
  AbkuerzungenDialog dlg(_db.get());
  speichern(dlg, u"ölf"_s, u"ölfilter"_s, u"abkuerzung"_s);
  const auto [gesamt, eigene] = _db->abkuerzungen_anzahl();
  QCOMPARE(eigene, qint64(1));
  QCOMPARE(gesamt, qint64(anzahl_mit(QString()) + 1));
  dlg.filter->setText(filter);
  const QString eigen_teil = u"   ·   1 eigene"_s;
  if (angezeigt < 0) {
    QCOMPARE(dlg.liste->rowCount(), int(gesamt));
    QCOMPARE(dlg.zaehler->text(), QString::number(gesamt) + u" Einträge"_s + eigen_teil);
  } else {
    QCOMPARE(dlg.liste->rowCount(), angezeigt);
    QCOMPARE(dlg.zaehler->text(),
             QString::number(angezeigt) + u" von "_s + QString::number(gesamt) + u" angezeigt"_s + eigen_teil);
  }
  QCOMPARE(int(dlg._eintraege.size()), dlg.liste->rowCount());
}

void TestAbkuerzungen::probe_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("ergebnis");
  QTest::newRow("leer") << QString() << u"—"_s;
  QTest::newRow("nur Leerzeichen") << u"   "_s << u"—"_s;
  QTest::newRow("nur Zahlen und Einheiten") << u"2,5 kg 12 x 500 g"_s << u"(nichts Verwertbares erkannt)"_s;
}

void TestAbkuerzungen::probe() {
  QFETCH(QString, text);
  QFETCH(QString, ergebnis);
  AbkuerzungenDialog dlg(_db.get(), nullptr, {}, u"Start"_s);
  dlg.probe->setText(text);
  QCOMPARE(dlg.probe_ergebnis->text(), ergebnis);
  QCOMPARE(dlg.probe_ergebnis->textFormat(), Qt::PlainText);
}

// On a laptop screen (1366 × 768, a window of 728) the list shows a screenful of entries, not four.
void TestAbkuerzungen::liste_zeigt_genug_zeilen() {
  // Under the program's stylesheet, whose rows and boxes are taller than Qt's own.
  theme::anwenden(qobject_cast<QApplication*>(QCoreApplication::instance()), false);
  const auto zuruecksetzen = qScopeGuard([] { qApp->setStyleSheet(QString()); });
  AbkuerzungenDialog dlg(_db.get());
  dlg.resize(dlg.width(), 728);
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  QVERIFY(dlg.liste->rowCount() > 10);
  const int zeilen = dlg.liste->viewport()->height() / dlg.liste->rowHeight(0);
  if (const QString ziel = qEnvironmentVariable("LU_BILDER"); !ziel.isEmpty())
    dlg.grab().save(ziel + u"/abkuerzungen.png"_s);
  QVERIFY2(zeilen >= 7, qPrintable(QString::number(zeilen)));
}

// The dictionary's button sits with the search, not with the backups.
void TestAbkuerzungen::knopf_nicht_unter_sicherung() {
  EinstellungenDialog einstellungen(*_db);
  QWidget* seite = einstellungen.btn_woerterbuch;
  while (seite && einstellungen.reiter->indexOf(seite) < 0) seite = seite->parentWidget();
  QVERIFY(seite);
  const QString titel = einstellungen.reiter->tabText(einstellungen.reiter->indexOf(seite));
  QVERIFY2(titel != u"Sicherung"_s, qPrintable(titel));
}

QTEST_MAIN(TestAbkuerzungen)
#include "test_abkuerzungen.moc"
