// The template manager: the shop table and the panes, the commands on variants with scripted
// answers, the copy without checking as one transaction, the two runs' start, live counters,
// run end and abort, and the main window's undo step around the window.

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

#include "db.h"
#include "mainwindow.h"
#include "rueckgaengig.h"
#include "sprache.h"
#include "vorlagen.h"
#include "vorlagenlauf.h"
#include "zeit.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;
using sprache::t;

// Lets bilanz_data() put whole Laufbilanz values into a QTest column and bilanz() fetch them back
// by type.
Q_DECLARE_METATYPE(Laufbilanz)

namespace {

// The moment each test starts at. The seconds matter: stored check times are compared in full as
// 2026-03-05T14:07:09, while the window shows the same moment as 05.03.2026  14:07.
const QDateTime UHR(QDate(2026, 3, 5), QTime(14, 7, 9));

// The last member stays unset throughout. The third one, alt, is only filled by daten_maskiert(),
// which needs markup in it.
Feld feld(const QString& name, const QString& selektor, bool ist_preis = false,
          std::optional<QStringList> alt = std::nullopt) {
  return Feld{name, selektor, std::move(alt), ist_preis, std::nullopt};
}

// The store adds an image field with the selector @image, so these two-field sets come back as
// three fields. That is why later tests expect "3 Felder" and a third entry Produktbild|@image.
const Feldsatz EINZEL{feld(u"Preis"_s, u".preis"_s, true), feld(u"Bezeichnung"_s, u"h1.titel"_s)};
const Feldsatz STAFFEL{feld(u"Preis"_s, u".preis"_s, true), feld(u"Staffelpreis"_s, u"table.staffel td"_s, true)};
// A price field with an empty selector is what makes a source count as not set up. The image
// selector added by the store does not change that.
const Feldsatz LEER{feld(u"Preis"_s, {}, true)};

QStringList texte_von(const QListWidget* liste) {
  QStringList aus;
  for (int i = 0; i < liste->count(); ++i) aus << liste->item(i)->text();
  return aus;
}

// Flattens the stored fields to "name|selector" in the order the database returns them, so one
// list comparison covers content, order and number of fields.
QStringList feldbild(Datenbank& db, qint64 id) {
  QStringList aus;
  for (const Zeile& z : db.felder(id)) aus << z.text(u"name"_s) + u'|' + z.text(u"selektor"_s);
  return aus;
}

// Builds a result as a run would report it. It counts as complete exactly when a variant is given;
// the tests set the other flags, such as vorgemerkt or korrektur, themselves afterwards.
Artikelbefund befund(qint64 id, const QString& nummer, const QString& variante, const QString& grund = {}) {
  Artikelbefund b;
  b.artikel_id = id;
  b.nummer = nummer;
  b.variante = variante;
  b.grund = grund;
  b.vollstaendig = !variante.isEmpty();
  return b;
}

}  // namespace

class TestVorlagen : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<Datenbank> _db;
  std::unique_ptr<SkriptAntworter> _antworter;

  Datenbank& db() { return *_db; }

  qint64 quelle(const QString& nummer, const QString& url, const Feldsatz& felder, const QString& name = u"Artikel"_s) {
    Quellangaben a;
    a.eigene_nummer = nummer;
    a.bezeichnung = name;
    a.url = url;
    a.felder = felder;
    return db().artikel_anlegen(a);
  }
  // Gives "variant|check time" of a source, with an empty part for whatever is unset. So "|" means
  // no variant at all and "Staffelpreis|" means assigned but never checked. The id must exist,
  // because the optional is dereferenced without a test.
  QString marke(qint64 id) {
    const Quelle q = *db().artikel(id);
    return q.text(u"vorlage_name"_s) + u'|' + q.text(u"vorlage_geprueft"_s);
  }
  // laden.test: two variants, three sources (set up and checked, set up with a variant but
  // never checked, not set up).
  struct Laden {
    // The ids of sources 100, 200 and 300, in that order.
    qint64 geprueft, ungeprueft, offen;
  };
  // The common starting point. The expected counts follow from it: of 3 sources, 1 is not set up
  // (300), and 2 are not successfully checked (200 and 300). The quick copy offers the first
  // group, the two runs offer the second.
  Laden laden() {
    Laden l{quelle(u"100"_s, u"https://www.laden.test/p/1"_s, EINZEL, u"Milch"_s),
            quelle(u"200"_s, u"https://www.laden.test/p/2"_s, STAFFEL, u"Butter"_s),
            quelle(u"300"_s, u"https://www.laden.test/p/3"_s, LEER, {})};
    // The last argument makes source 100 the origin shown for this variant. Staffelpreis is saved
    // without an origin.
    db().variante_speichern(u"laden.test"_s, u"Einzelpreis"_s, EINZEL, std::nullopt, db().artikel(l.geprueft));
    db().variante_speichern(u"laden.test"_s, u"Staffelpreis"_s, STAFFEL);
    db().artikel_variante_merken(l.geprueft, u"Einzelpreis"_s);
    // The false leaves the check time empty, so 200 carries a variant and still belongs to the
    // open list.
    db().artikel_variante_merken(l.ungeprueft, u"Staffelpreis"_s, false);
    return l;
  }
  // An empty domain leaves the window without a chosen shop. The window keeps a plain pointer to
  // the database, so it has to be gone before cleanup() releases _db; as a local of the test it
  // is.
  std::unique_ptr<VorlagenDialog> dialog(const QString& domain = u"laden.test"_s) {
    auto d = std::make_unique<VorlagenDialog>(_db.get());
    if (!domain.isEmpty()) d->shop_waehlen(domain);
    return d;
  }
  // Compares the Variante stored in the item and not its text, because the text also carries the
  // field and article counts. If no name matches, the selection stays as it was.
  static void variante_waehlen(VorlagenDialog& d, const QString& name) {
    for (int i = 0; i < d.variantenliste->count(); ++i)
      if (d.variantenliste->item(i)->data(vorlagen::ROLLE_VARIANTE).value<Variante>().name == name)
        d.variantenliste->setCurrentRow(i);
  }
  // Starts a checking run over every source; the run is real, its pages never get to load
  // before the test emits for it.
  void lauf_starten(VorlagenDialog& d) {
    // Index 1 is the button for all articles, so the run covers 200 and 300 as well as the already
    // checked 100. This question also takes place 0 in the recorded requests, which is why later
    // boxes are read from place 1 on.
    _antworter->index(1, Art::frage, u"Prüfend"_s);
    d.pruefend_uebertragen();
    // A failing QVERIFY leaves only this helper, not the test that called it.
    QVERIFY(d.lauf);
  }

 private slots:
  // The folder is set up before the database opens, and cleanup() releases them in the opposite
  // order, so the database does not outlive its folder. The clock is stopped before the test
  // stores anything, which makes the stored times predictable.
  void init() {
    _ordner = std::make_unique<TestDatenordner>();
    _db = std::make_unique<Datenbank>();
    _antworter = std::make_unique<SkriptAntworter>();
    zeit::uhr_stellen(UHR);
  }
  // The clock is released first because a failing QVERIFY2 returns at once. The check on the
  // answers is also what proves silence: where a test expects no box, it scripts no answer, and a
  // box that still appears is reported here as unexpected.
  void cleanup() {
    zeit::uhr_freigeben();
    QVERIFY2(_antworter->alles_beantwortet(), qPrintable(_antworter->unerwartet().join(u"; "_s)));
    _antworter.reset();
    _db.reset();
    _ordner.reset();
  }

  // ---- loading -------------------------------------------------------------------------------

  void shoptabelle() {
    laden();
    db().variante_speichern(u"nur-vorlage.test"_s, u"Einzelpreis"_s, EINZEL);
    // An old single template without variants becomes one, named after its kind.
    db().vorlage_speichern(u"alt.test"_s, STAFFEL);
    // Opened without a shop so that the status line and the buttons can be checked in their
    // unselected state. Building the window is also what turns the old template of alt.test into a
    // variant.
    auto d = dialog({});
    QCOMPARE(d->shoptabelle->rowCount(), 3);
    QStringList zeilen;
    for (int z = 0; z < 3; ++z)
      zeilen << d->shoptabelle->item(z, 0)->text() + u'|' + d->shoptabelle->item(z, 1)->text() + u'|' +
                    d->shoptabelle->item(z, 2)->text();
    // The last column counts the sources not yet checked successfully, not the templates: for
    // laden.test one not set up plus one never checked makes 2. A count of zero shows as a dash.
    // The rows are in alphabetical order.
    QCOMPARE(zeilen, (QStringList{u"alt.test|0|—"_s, u"laden.test|3|2"_s, u"nur-vorlage.test|0|—"_s}));
    QCOMPARE(d->shoptabelle->item(1, 2)->toolTip(),
             u"laden.test\n3 Artikel\n2 Vorlagen\n1 noch nicht eingerichtet\n1 eingerichtet, aber nie geprüft"_s);
    QCOMPARE(db().varianten(u"alt.test"_s).size(), std::size_t(1));
    QCOMPARE(db().varianten(u"alt.test"_s).front().name, u"Staffelpreis"_s);
    // Converting the old template is not a change by the user, so the window must not report one;
    // the main window keeps an undo step only for real changes.
    QVERIFY(!d->geaendert);
    QCOMPARE(d->status->text(), t(u"Einen Shop in der Liste auswählen."_s));
    QVERIFY(!d->btn_aus_artikel->isEnabled());
    // An unknown domain is refused through the return value, and the next line shows that a valid
    // choice still works afterwards.
    QVERIFY(!d->shop_waehlen(u"fehlt.test"_s));
    QVERIFY(d->shop_waehlen(u"laden.test"_s));
    QCOMPARE(d->status->text(),
             u"laden.test: 3 Artikel, davon 2 noch nicht erfolgreich geprüft. 2 Vorlagen hinterlegt."_s);
    QVERIFY(d->shop_waehlen(u"alt.test"_s));
    QCOMPARE(d->status->text(), u"alt.test: 0 Artikel, davon 0 noch nicht erfolgreich geprüft. 1 Vorlage hinterlegt."_s);
    QVERIFY(d->btn_pruefend->isEnabled());
  }

  void variante_und_listen() {
    const Laden l = laden();
    // A second checked source of the variant, checked later: it comes first.
    const qint64 spaeter = quelle(u"400"_s, u"https://www.laden.test/p/4"_s, EINZEL, u"Quark"_s);
    // One hour later, so source 400 gets the check time 15:07 and source 100 keeps 14:07. With
    // equal times the order of the assigned list would prove nothing.
    zeit::uhr_stellen(UHR.addSecs(3600));
    db().artikel_variante_merken(spaeter, u"Einzelpreis"_s);
    auto d = dialog();
    QCOMPARE(texte_von(d->variantenliste),
             (QStringList{u"Einzelpreis   ·   3 Felder   ·   2 Artikel"_s, u"Staffelpreis   ·   3 Felder   ·   1 Artikel"_s}));
    QCOMPARE(d->variantenliste->item(1)->toolTip(), t(u"Staffelpreis-Seite"_s));
    QCOMPARE(d->ueberschrift_varianten->text(), t(u"Vorlagen dieses Shops"_s) + u" (2)"_s);
    // The change time stays at 14:07 although 400 was assigned at 15:07: assigning a source
    // updates its own check time, not the variant. The count of users does follow and reads 2.
    QCOMPARE(d->herkunft->text(),
             u"<b>Einzelpreis</b> – "_s + t(u"Einzelpreis-Seite"_s) +
                 u"<br>Angelegt anhand von Artikel <b>100</b><br><span>https://www.laden.test/p/1</span>"
                 u"<br>Zuletzt geändert: 05.03.2026  14:07<br>Benutzt von 2 Artikeln"_s);
    QCOMPARE(d->feldtabelle->rowCount(), 3);
    QCOMPARE(d->feldtabelle->item(0, 2)->text(), u"von einer markierten Stelle der Seite"_s);
    QCOMPARE(d->feldtabelle->item(2, 2)->text(), t(u"aus den Produktdaten des Shops"_s));
    QCOMPARE(d->feldtabelle->item(0, 1)->text(), u"ja"_s);
    // Sources without a set-up come before those that are set up but unchecked, so 300 stands
    // above 200. A missing name is replaced by a text instead of leaving a gap.
    QCOMPARE(texte_von(d->offen_liste), (QStringList{u"300  ·  ohne Bezeichnung"_s, u"200  ·  Butter"_s}));
    QCOMPARE(texte_von(d->zugeordnet_liste),
             (QStringList{u"400  ·  Quark  ·  05.03.2026  15:07"_s, u"100  ·  Milch  ·  05.03.2026  14:07"_s}));
    QCOMPARE(d->reiter->tabText(vorlagen::REITER_OFFEN), t(u"Offen / nicht geprüft"_s) + u" (2)"_s);
    QCOMPARE(d->reiter->tabText(vorlagen::REITER_MIT_VORLAGE), t(u"Mit dieser Vorlage"_s) + u" (2)"_s);
    // Open button and opening: nothing chosen, then the chosen source.
    QVERIFY(!d->btn_oeffnen->isEnabled());
    // Called directly because the disabled button would swallow a click. The method has to cope
    // with an empty selection by itself.
    d->artikel_oeffnen();
    QCOMPARE(d->status->text(), t(u"Bitte zuerst einen Artikel auswählen."_s));
    d->offen_liste->setCurrentRow(1);
    QVERIFY(d->btn_oeffnen->isEnabled());
    // The button follows the list on the visible tab. The row chosen in the open list does not
    // count while the other tab, with nothing chosen, is in front; going back brings the choice
    // and the button back.
    d->reiter->setCurrentIndex(vorlagen::REITER_MIT_VORLAGE);
    QVERIFY(!d->btn_oeffnen->isEnabled());
    d->reiter->setCurrentIndex(vorlagen::REITER_OFFEN);
    d->btn_oeffnen->click();
    // The window does not open the article itself. It leaves the id in artikel_oeffnen_id and
    // closes as accepted, so the caller can act on it.
    QCOMPARE(d->artikel_oeffnen_id, std::optional<qint64>(l.ungeprueft));
    QCOMPARE(d->result(), int(QDialog::Accepted));
  }

  // Names, addresses and selectors from the store never reach a label or tooltip as markup.
  void daten_maskiert() {
    // Markup is planted in each value that reaches the window here: selector, alternative
    // selector, number, address, article name and variant name.
    const Feldsatz felder{feld(u"Preis"_s, u"span[data-x='<img src=x>']"_s, true, QStringList{u"<b>alt</b>"_s})};
    const qint64 id = quelle(u"<i>7</i>"_s, u"https://www.laden.test/p/<img src=file:x>"_s, felder, u"<b>X</b>"_s);
    db().variante_speichern(u"laden.test"_s, u"<img src=\"file:///x\">"_s, felder, std::nullopt, db().artikel(id));
    auto d = dialog();
    const QString herkunft = d->herkunft->text();
    // The label is rich text and has tags of its own, such as b, br and span. The test therefore
    // looks for img and i, which can only come from the data.
    QVERIFY2(!herkunft.contains(u"<img"_s) && !herkunft.contains(u"<i>"_s), qPrintable(herkunft));
    QVERIFY(herkunft.contains(u"&lt;img src=&quot;file:///x&quot;&gt;"_s));
    QVERIFY(herkunft.contains(u"&lt;i&gt;7&lt;/i&gt;"_s));
    // A tooltip either reads as plain text or comes escaped.
    for (const QString& tipp : {d->feldtabelle->item(0, 2)->toolTip(), d->offen_liste->item(0)->toolTip()})
      QVERIFY2(!Qt::mightBeRichText(tipp) || !tipp.contains(u"<img"_s), qPrintable(tipp));
    QVERIFY(Qt::mightBeRichText(d->offen_liste->item(0)->toolTip()));  // the address with markup got escaped
    // These two labels show text as it is, so names placed in them need no escaping.
    QCOMPARE(d->status->textFormat(), Qt::PlainText);
    QCOMPARE(d->ueberschrift_varianten->textFormat(), Qt::PlainText);
  }

  // ---- commands ------------------------------------------------------------------------------------

  void umbenennen_data() {
    // An unset value stands for a cancelled input box, which differs from confirming a blank name:
    // cancelling ends quietly, while a blank or taken name brings up an information box. The
    // column erster is the name expected in first place afterwards.
    QTest::addColumn<std::optional<QString>>("eingabe");
    QTest::addColumn<bool>("abgelehnt");
    QTest::addColumn<QString>("erster");
    // The spaces around the name check that it is trimmed before it is stored.
    QTest::newRow("neu") << std::optional<QString>(u"  Aktionsware "_s) << false << u"Aktionsware"_s;
    QTest::newRow("vergeben") << std::optional<QString>(u"Staffelpreis"_s) << true << u"Einzelpreis"_s;
    QTest::newRow("leer") << std::optional<QString>(u"  "_s) << true << u"Einzelpreis"_s;
    QTest::newRow("abgebrochen") << std::optional<QString>() << false << u"Einzelpreis"_s;
  }
  void umbenennen() {
    QFETCH(std::optional<QString>, eingabe);
    QFETCH(bool, abgelehnt);
    QFETCH(QString, erster);
    const Laden l = laden();
    auto d = dialog();
    if (eingabe)
      _antworter->text(*eingabe, Art::text, t(u"Vorlage umbenennen"_s));
    else
      _antworter->abbrechen(Art::text);
    // Scripted only for refused names. In the other rows a box would be unexpected and fail in
    // cleanup().
    if (abgelehnt) _antworter->knopf(QMessageBox::Ok, Art::information, t(u"Name nicht möglich"_s));
    d->btn_umbenennen->click();
    QCOMPARE(_antworter->anfragen().at(0).vorgabe, u"Einzelpreis"_s);
    QStringList namen;
    for (const Variante& v : db().varianten(u"laden.test"_s)) namen << v.name;
    QCOMPARE(namen, (QStringList{erster, u"Staffelpreis"_s}));
    const bool umbenannt = eingabe && !abgelehnt;
    QCOMPARE(d->geaendert, umbenannt);
    // Sources refer to their variant by name, so a rename has to be carried over to them or 100
    // would point to a variant that no longer exists. Only the name part of the mark is compared.
    QCOMPARE(marke(l.geprueft).section(u'|', 0, 0), umbenannt ? u"Aktionsware"_s : u"Einzelpreis"_s);
    if (umbenannt) QCOMPARE(d->status->text(), u"Vorlage heißt jetzt „Aktionsware“."_s);
  }

  void aus_artikel_holen_data() {
    QTest::addColumn<QString>("wahl");      // the source chosen in the open list, "" for none
    QTest::addColumn<QString>("vorschlag");
    QTest::addColumn<QStringList>("felder");
    QTest::addColumn<QString>("herkunft");
    // The open source's only selector is the image's: the shop's fallback template, origin the
    // first set-up source.
    // The fallback template is the last set-up source's (200), the origin the first (100).
    const QStringList staffel{u"Preis|.preis"_s, u"Staffelpreis|table.staffel td"_s, u"Produktbild|@image"_s};
    QTest::newRow("nur_bild") << u"300"_s << u"Staffelpreis 2"_s << staffel << u"100"_s;
    QTest::newRow("keine_wahl") << QString() << u"Staffelpreis 2"_s << staffel << u"100"_s;
    QTest::newRow("eingerichtet") << u"200"_s << u"Staffelpreis 2"_s << staffel << u"200"_s;
  }
  void aus_artikel_holen() {
    QFETCH(QString, wahl);
    QFETCH(QString, vorschlag);
    QFETCH(QStringList, felder);
    QFETCH(QString, herkunft);
    laden();
    auto d = dialog();
    // The list text begins with the article number, so the prefix finds the row. With an empty
    // choice the list is left without a selection, which must lead to the same fallback as
    // choosing 300.
    for (int i = 0; i < d->offen_liste->count(); ++i)
      if (!wahl.isEmpty() && d->offen_liste->item(i)->text().startsWith(wahl)) d->offen_liste->setCurrentRow(i);
    _antworter->text(u"Neu"_s, Art::text, t(u"Neue Vorlage"_s));
    d->btn_aus_artikel->click();
    QCOMPARE(_antworter->anfragen().at(0).vorgabe, vorschlag);
    const std::optional<Feldsatz> neu = db().variante_holen(u"laden.test"_s, u"Neu"_s);
    QVERIFY(neu);
    QStringList bild;
    for (const Feld& f : *neu) bild << f.name + u'|' + f.selektor;
    QCOMPARE(bild, felder);
    for (const Variante& v : db().varianten(u"laden.test"_s))
      if (v.name == u"Neu"_s) QCOMPARE(v.herkunft_nr, herkunft);
    QVERIFY(d->geaendert);
    QVERIFY(d->status->text().startsWith(u"Vorlage „Neu“ für laden.test angelegt: Preis, "_s));
  }

  void aus_artikel_ohne_muster() {
    // The shop's only source has no set-up, so neither the choice nor the fallback yields a
    // pattern. No name is asked for: the information box is the only answer scripted.
    quelle(u"1"_s, u"https://leer.test/p/1"_s, LEER);
    auto d = dialog(u"leer.test"_s);
    _antworter->knopf(QMessageBox::Ok, Art::information, t(u"Kein Muster gefunden"_s));
    d->aus_artikel_holen();
    QVERIFY(_antworter->anfragen().at(0).text.startsWith(u"Für leer.test ist noch kein Artikel eingerichtet.\n\n"_s));
    QVERIFY(db().varianten(u"leer.test"_s).empty());
    QVERIFY(!d->geaendert);
  }

  void loeschen_data() {
    QTest::addColumn<int>("antwort");
    QTest::newRow("ja") << int(QMessageBox::Yes);
    QTest::newRow("nein") << int(QMessageBox::No);
  }
  void loeschen() {
    QFETCH(int, antwort);
    const Laden l = laden();
    auto d = dialog();
    _antworter->knopf(QMessageBox::StandardButton(antwort), Art::frage, t(u"Vorlage löschen"_s));
    d->btn_loeschen->click();
    // The default is No, so pressing Enter by mistake deletes nothing.
    QCOMPARE(_antworter->anfragen().at(0).standard_vorgabe, QMessageBox::No);
    const bool ja = antwort == QMessageBox::Yes;
    QCOMPARE(db().varianten(u"laden.test"_s).size(), std::size_t(ja ? 1 : 2));
    // Deleting clears both the name and the check time of the sources that used the variant,
    // because a check against a deleted variant no longer says anything.
    QCOMPARE(marke(l.geprueft), ja ? u"|"_s : u"Einzelpreis|2026-03-05T14:07:09"_s);
    QCOMPARE(feldbild(db(), l.geprueft).size(), 3);  // its fields stay
    QCOMPARE(d->geaendert, ja);
    if (ja) QCOMPARE(d->status->text(), u"Vorlage „Einzelpreis“ gelöscht."_s);
  }

  void zusammenfuehren() {
    const Laden l = laden();
    // The same selectors as Einzelpreis under another name are what makes the two mergeable.
    // Giving the copy to source 300 lets the test see an assignment move.
    db().variante_speichern(u"laden.test"_s, u"Kopie"_s, EINZEL);
    db().artikel_variante_merken(l.offen, u"Kopie"_s);
    auto d = dialog();
    QVERIFY(d->btn_bereinigen->isEnabled());
    _antworter->knopf(QMessageBox::Yes, Art::frage, t(u"Ähnliche Vorlagen zusammenführen"_s));
    d->btn_bereinigen->click();
    const rueckfrage::Anfrage& box = _antworter->anfragen().at(0);
    QCOMPARE(box.standard_vorgabe, QMessageBox::Yes);
    // The two articles are 100, already with Einzelpreis, and 300, coming from the copy.
    // Staffelpreis has other selectors and is counted separately as the one left unchanged.
    QVERIFY2(box.text.contains(t(u"Einzelpreis"_s) + u": 2 → 1 Vorlage „Einzelpreis“ · 2 Artikel"_s), qPrintable(box.text));
    QVERIFY(box.text.contains(u"\n  Kopie\n"_s));
    QVERIFY(box.text.contains(u"  Technischer Nachweis: Preisstelle, Produktüberschrift"_s));
    QVERIFY(box.text.contains(u"1 technisch abweichende Vorlage bleiben unverändert"_s));
    QVERIFY(box.text.endsWith(t(u"Jetzt zusammenführen?"_s)));
    QCOMPARE(d->status->text(), u"1 doppelte/ähnliche Vorlage zusammengeführt · 1 Artikelzuordnung übernommen."_s);
    QCOMPARE(marke(l.offen).section(u'|', 0, 0), u"Einzelpreis"_s);
    // The button is enabled only while there is something to merge, so the calls below go to the
    // method directly.
    QVERIFY(!d->btn_bereinigen->isEnabled());
    // Nothing left to merge: asked by the user, a box says so.
    _antworter->knopf(QMessageBox::Ok, Art::information, t(u"Keine ähnlichen Vorlagen"_s));
    d->aehnliche_zusammenfuehren();
    d->aehnliche_zusammenfuehren(true);  // after a discovery run: silent
  }

  // The choice is the index of the button: 0 reaches only source 300, 1 reaches all three, 2 is
  // cancel. The second column is the number of sources written.
  void schnell_uebertragen_data() {
    QTest::addColumn<int>("wahl");
    QTest::addColumn<int>("kopiert");
    QTest::newRow("nur_offene") << 0 << 1;
    QTest::newRow("alle") << 1 << 3;
    QTest::newRow("abbrechen") << 2 << 0;
  }
  void schnell_uebertragen() {
    QFETCH(int, wahl);
    QFETCH(int, kopiert);
    const Laden l = laden();
    auto d = dialog();
    variante_waehlen(*d, u"Staffelpreis"_s);
    _antworter->index(wahl, Art::frage, t(u"Ohne Prüfen übertragen"_s));
    d->btn_kopieren->click();
    const rueckfrage::Anfrage& box = _antworter->anfragen().at(0);
    // Only 300 counts as not set up here. Source 200 has never been checked but has selectors of
    // its own, so the copy treats it as set up; the checking run would count it among its 2.
    QCOMPARE(box.knoepfe, (QStringList{u"Nur die 1 noch nicht eingerichteten"_s, u"Alle 3 – auch eingerichtete"_s,
                                       t(u"Abbrechen"_s)}));
    QCOMPARE(box.vorgabe_index, 0);
    const QStringList staffel{u"Preis|.preis"_s, u"Staffelpreis|table.staffel td"_s, u"Produktbild|@image"_s};
    QCOMPARE(feldbild(db(), l.offen) == staffel, kopiert >= 1);
    // Compared in both directions: the fields of 100 must change when everything is copied and
    // must stay when only the open source is.
    QCOMPARE(feldbild(db(), l.geprueft) == staffel, kopiert == 3);
    QCOMPARE(marke(l.offen), kopiert ? u"Staffelpreis|"_s : u"|"_s);
    // An unchecked copy also removes the old check time of 100. Otherwise the source would look
    // checked against a variant that was never tried on its page.
    QCOMPARE(marke(l.geprueft), kopiert == 3 ? u"Staffelpreis|"_s : u"Einzelpreis|2026-03-05T14:07:09"_s);
    QCOMPARE(d->geaendert, kopiert > 0);
    if (kopiert)
      QCOMPARE(d->status->text(), u"Vorlage „Staffelpreis“ auf "_s + QString::number(kopiert) +
                                      u" Artikel kopiert – ungeprüft. Mit „Auf alle Artikel dieses Händlers anwenden“ lässt sich das nachholen."_s);
  }

  // With every source set up, Enter must not overwrite them all.
  void schnell_uebertragen_schont_eingerichtete() {
    const Laden l = laden();
    // Gives 300 selectors, so no source is left without a set-up. The first button then
    // disappears, and the default moves to cancel at index 1 instead of sliding onto the button
    // that overwrites all.
    db().felder_ersetzen(l.offen, EINZEL);
    auto d = dialog();
    variante_waehlen(*d, u"Staffelpreis"_s);
    _antworter->abbrechen(Art::frage, t(u"Ohne Prüfen übertragen"_s));
    d->btn_kopieren->click();
    const rueckfrage::Anfrage& box = _antworter->anfragen().at(0);
    QCOMPARE(box.knoepfe, (QStringList{u"Alle 3 – auch eingerichtete"_s, t(u"Abbrechen"_s)}));
    QCOMPARE(box.vorgabe_index, 1);
    QCOMPARE(box.abbruch_index, 1);
    QCOMPARE(marke(l.geprueft), u"Einzelpreis|2026-03-05T14:07:09"_s);
    QVERIFY(!d->geaendert);
  }

  // A failure in the middle leaves every target as it was, and the window says so.
  void schnell_uebertragen_ganz_oder_gar_nicht() {
    const Laden l = laden();
    // The trigger makes the database refuse the variant name for source 300 only, so the copy over
    // all three sources breaks partway with the text "klemmt", which the error box must pass on.
    db().con.ausfuehren(u"CREATE TRIGGER klemmt BEFORE UPDATE OF vorlage_name ON artikel WHEN NEW.id = "_s +
                        QString::number(l.offen) + u" BEGIN SELECT RAISE(ABORT, 'klemmt'); END"_s);
    // Committed beforehand so that the trigger is not part of the transaction that the failing
    // copy rolls back.
    db().con.commit();
    auto d = dialog();
    variante_waehlen(*d, u"Staffelpreis"_s);
    _antworter->index(1, Art::frage, t(u"Ohne Prüfen übertragen"_s));
    _antworter->knopf(QMessageBox::Ok, Art::kritisch);
    d->btn_kopieren->click();
    QVERIFY(_antworter->anfragen().at(1).text.contains(u"klemmt"_s));
    // Source 100 is the telling one: a copy that had kept its first writes would leave the
    // Staffelpreis fields here. Source 200 already had that variant before, so its mark alone
    // would prove little.
    QCOMPARE(feldbild(db(), l.geprueft), (QStringList{u"Preis|.preis"_s, u"Bezeichnung|h1.titel"_s, u"Produktbild|@image"_s}));
    QCOMPARE(marke(l.geprueft), u"Einzelpreis|2026-03-05T14:07:09"_s);
    QCOMPARE(marke(l.ungeprueft), u"Staffelpreis|"_s);
    QVERIFY(!d->geaendert);
  }

  // ---- the runs --------------------------------------------------------------------------------------

  void pruefend_start_und_sperre() {
    laden();
    db().einstellung_setzen(u"pause_ms"_s, u"900"_s);
    auto d = dialog();
    _antworter->index(0, Art::frage, t(u"Prüfend übertragen"_s));
    d->btn_pruefend->click();
    const rueckfrage::Anfrage& box = _antworter->anfragen().at(0);
    QCOMPARE(box.knoepfe, (QStringList{u"Nur die 2 noch nicht erfolgreich geprüften"_s, u"Alle 3 Artikel"_s,
                                       t(u"Abbrechen"_s)}));
    QVERIFY(box.text.contains(u"Geprüft wird gegen: „Einzelpreis“, „Staffelpreis“."_s));
    QVERIFY(d->lauf);
    // The checking run takes the pause from the setting as it is; the discovery run in
    // erkennen_start() uses 300 with the same setting of 900.
    QCOMPARE(d->lauf->pause_ms(), 900);
    QCOMPARE(d->_lauf_modus, u"pruefend"_s);
    // Index 0 limits the run to the sources not successfully checked, 200 and 300, so the progress
    // bar also ends at 2.
    QCOMPARE(d->_lauf_live->gesamt, 2);
    QVERIFY(!d->balken->isHidden());
    QCOMPARE(d->balken->maximum(), 2);
    // While a run goes, the shop and its variants must not change under it, so everything that
    // edits, switches or closes is locked. Only the abort button stays usable.
    for (QWidget* w : std::initializer_list<QWidget*>{d->btn_erkennen, d->btn_pruefend, d->btn_kopieren,
                                                      d->btn_umbenennen, d->btn_loeschen, d->btn_aus_artikel,
                                                      d->btn_bereinigen, d->btn_oeffnen, d->shoptabelle,
                                                      d->btn_schliessen})
      QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(d->btn_abbrechen->isEnabled());
    // A second start while one runs does nothing, and neither does a rename.
    d->pruefend_uebertragen();
    // No answers are scripted for these two calls. If either of them asked its question, cleanup()
    // would report it.
    d->umbenennen();
    // The window drops its own pointer at once on abort, but the run object is deleted later
    // through the event loop. The QPointer watches that second step, and QTRY_VERIFY at the end
    // lets events run until it is empty.
    QPointer<Vorlagenlauf> lauf = d->lauf;
    d->btn_abbrechen->click();
    QVERIFY(!d->lauf);
    QVERIFY(d->btn_schliessen->isEnabled() && d->shoptabelle->isEnabled() && d->btn_pruefend->isEnabled());
    QVERIFY(d->balken->isHidden());
    // An aborted run may already have stored results, so the window reports a change even though
    // no article was finished here.
    QVERIFY(d->geaendert);
    QVERIFY2(d->status->text().endsWith(u" (abgebrochen)"_s), qPrintable(d->status->text()));
    QTRY_VERIFY(!lauf);
  }

  void erkennen_start() {
    laden();
    db().einstellung_setzen(u"pause_ms"_s, u"900"_s);
    auto d = dialog();
    _antworter->index(1, Art::frage, t(u"Vorlagen automatisch erkennen"_s));
    d->btn_erkennen->click();
    QCOMPARE(_antworter->anfragen().at(0).knoepfe,
             (QStringList{u"Nur die 2 offenen / nicht geprüften"_s, u"Alle 3 Artikel neu untersuchen"_s,
                          t(u"Abbrechen"_s)}));
    QVERIFY(d->lauf);
    // The setting says 900, yet the discovery run works with 300.
    QCOMPARE(d->lauf->pause_ms(), 300);
    QCOMPARE(d->_lauf_modus, u"automatisch"_s);
    QCOMPARE(d->_lauf_live->gesamt, 3);
    d->lauf_abbrechen();
    QVERIFY(!d->lauf);
    // A shop without sources has nothing to discover.
    db().variante_speichern(u"ohne.test"_s, u"Einzelpreis"_s, EINZEL);
    // The shop was stored after the window was built, so the table has to be read again before
    // shop_waehlen() can find it. The call below must then return without a question and without a
    // run.
    d->tabelle_laden();
    d->shop_waehlen(u"ohne.test"_s);
    d->automatisch_erkennen();
  }

  // The live counters with a learnt layout and its correction, and the status lines.
  void live_zaehler() {
    const Laden l = laden();
    auto d = dialog();
    _antworter->index(1, Art::frage);
    d->pruefend_uebertragen();
    QVERIFY(d->lauf);
    emit d->lauf->fortschritt(0, 3, u"Lade 100 …"_s);
    QCOMPARE(d->status->text(), u"Lade 100 …"_s);

    // The first page of an unknown layout: no variant yet, only noted. It raises both the noted
    // counter and the one for no match, and the correction further down has to take both back.
    Artikelbefund erst = befund(l.offen, u"300"_s, {}, u"Muster vorgemerkt"_s);
    erst.vorgemerkt = true;
    emit d->lauf->artikel_fertig(erst);
    // Written to the database before the signal, because the window reads its lists again from
    // there when a learnt result arrives. It then selects the new variant, which has one source at
    // that moment.
    db().variante_speichern(u"laden.test"_s, u"Automatisch erkannt 1"_s, EINZEL);
    db().artikel_variante_merken(l.ungeprueft, u"Automatisch erkannt 1"_s);
    Artikelbefund zweit = befund(l.ungeprueft, u"200"_s, u"Automatisch erkannt 1"_s);
    zweit.gelernt = true;
    emit d->lauf->artikel_fertig(zweit);
    QCOMPARE(d->gewaehlte_variante()->name, u"Automatisch erkannt 1"_s);
    QCOMPARE(d->variantenliste->count(), 3);
    QCOMPARE(d->zugeordnet_liste->count(), 1);
    emit d->lauf->fortschritt(2, 3, u"Lade 100 …"_s);  // after a result the panel keeps the counts
    // The second result for 300 replaces the first. It is not counted as another article, so four
    // results still give 3 of 3 checked, with 0 noted and 0 without a match.
    Artikelbefund korrektur = befund(l.offen, u"300"_s, u"Automatisch erkannt 1"_s);
    korrektur.korrektur = true;
    emit d->lauf->artikel_fertig(korrektur);
    // The empty number checks the fallback: the status line says "Artikel" in its place.
    Artikelbefund letzt = befund(l.geprueft, {}, u"Einzelpreis"_s, u"Preis verschoben"_s);
    letzt.automatisch = true;
    emit d->lauf->artikel_fertig(letzt);
    QCOMPARE(d->balken->value(), 3);
    // Automatisch erkannt 1 has 2 because source 200 was learnt with it and the correction
    // assigned 300 to it. Einzelpreis has source 100.
    QCOMPARE(d->_lauf_live->je_variante, (std::map<QString, int>{{u"Automatisch erkannt 1"_s, 2}, {u"Einzelpreis"_s, 1}}));
    QCOMPARE(d->status->text(),
             u"3 von 3 geprüft   ·   3 zugeordnet   ·   1 automatisch angepasst   ·   0 Layout erkannt/Preis fehlt   ·   "
             u"0 Muster vorgemerkt   ·   0 ohne Treffer\nArtikel → Einzelpreis (automatisch angepasst): Preis verschoben"_s);
    d->lauf_abbrechen();
  }

  void live_zeile_data() {
    // The three flags lead to the text in brackets behind the arrow. The reason is empty in each
    // row, so the line ends with the default word "geprüft".
    QTest::addColumn<bool>("variante");
    QTest::addColumn<bool>("preis_fehlt");
    QTest::addColumn<bool>("vorgemerkt");
    QTest::addColumn<QString>("zeile");
    QTest::newRow("geprueft") << true << false << false << u"300 → Einzelpreis: geprüft"_s;
    QTest::newRow("preis_fehlt") << true << true << false << u"300 → Einzelpreis (Layout erkannt, Preis fehlt): geprüft"_s;
    QTest::newRow("ohne") << false << false << false << u"300 → ohne Treffer: geprüft"_s;
    QTest::newRow("vorgemerkt") << false << false << true
                                << u"300 → ohne Treffer (wartet auf zweiten gleichen Aufbau): geprüft"_s;
  }
  void live_zeile() {
    QFETCH(bool, variante);
    QFETCH(bool, preis_fehlt);
    QFETCH(bool, vorgemerkt);
    QFETCH(QString, zeile);
    const Laden l = laden();
    auto d = dialog();
    lauf_starten(*d);
    Artikelbefund b = befund(l.offen, u"300"_s, variante ? u"Einzelpreis"_s : QString());
    b.preis_fehlt = preis_fehlt;
    b.vorgemerkt = vorgemerkt;
    emit d->lauf->artikel_fertig(b);
    // The status has two lines, the counters first and the last article second; only the second is
    // compared here, and the counters are read from _lauf_live.
    QCOMPARE(d->status->text().section(u'\n', 1), zeile);
    QCOMPARE(d->_lauf_live->ohne_preis, int(preis_fehlt));
    QCOMPARE(d->_lauf_live->vorgemerkt, int(vorgemerkt));
    // A noted layout also counts as without a match, since it has no variant. A layout without a
    // price has one and does not.
    QCOMPARE(d->_lauf_live->ohne, int(!variante));
    d->lauf_abbrechen();
  }

  void bilanz_data() {
    QTest::addColumn<Laufbilanz>("bilanz");
    QTest::addColumn<QString>("text");
    // Counters at zero leave no trace in the text; only the first clause is printed, even for 0 of
    // 0.
    Laufbilanz leer;
    QTest::newRow("nichts") << leer << u"Bei 0 von 0 Artikeln Preisstellen-Vorlage erkannt"_s;
    // The 5 assigned articles are the 2 and 3 of the two variants. Staffelpreis is entered first,
    // but the text has to name Einzelpreis with its 3 first. This row also fixes the order of the
    // clauses and the dot between them.
    Laufbilanz voll;
    voll.geprueft = 9;
    voll.zugeordnet = 5;
    voll.je_variante = {{u"Staffelpreis"_s, 2}, {u"Einzelpreis"_s, 3}};
    voll.automatisch = 1;
    voll.layout_ohne_preis = 2;
    voll.bekannte_treffer = 4;
    voll.freie_suchen = 3;
    voll.vorlagen_neu = {u"Automatisch erkannt 1"_s, u"Automatisch erkannt 2"_s};
    voll.vorlagen_optimiert = {u"Einzelpreis"_s};
    voll.vorgemerkt = 1;
    voll.ohne_treffer = 2;
    QTest::newRow("alles") << voll
                           << u"Bei 5 von 9 Artikeln Preisstellen-Vorlage erkannt: 3× „Einzelpreis“, 2× „Staffelpreis“ · "
                              u"1 automatisch angepasst · 2 im aktuellen Markt ohne bestätigten Preis/Verfügbarkeit · 4 "
                              u"sicher über vorhandene Vorlagen erkannt · 3 frei analysiert · neu gelernt: Automatisch "
                              u"erkannt 1, Automatisch erkannt 2 · 1 Vorlage selbst optimiert · 1 einmalige "
                              u"Seitenmuster vorgemerkt, noch nicht als Vorlage gespeichert · 2 ohne passende Vorlage"_s;
    // The note about the abort belongs right behind the first clause, while the reason for the
    // stop comes last.
    Laufbilanz halt;
    halt.geprueft = 1;
    halt.abgebrochen = true;
    halt.blockiert = u"Anmeldung nötig"_s;
    // A login wall goes first, before what was found.
    Laufbilanz anmeldung;
    anmeldung.geprueft = 3;
    anmeldung.zugeordnet = 2;
    anmeldung.je_variante = {{u"Einzelpreis"_s, 2}};
    anmeldung.ohne_treffer = 1;
    anmeldung.anmeldung = 1;
    anmeldung.anmeldung_grund = u"Anmeldung abgelaufen oder erforderlich"_s;
    QTest::newRow("anmeldung zuerst") << anmeldung
                                      << u"Anmeldung nötig bei 1 Artikel: Anmeldung abgelaufen oder erforderlich · Bei "
                                         u"2 von 3 Artikeln Preisstellen-Vorlage erkannt: 2× „Einzelpreis“ · 1 ohne passende "
                                         u"Vorlage"_s;
    QTest::newRow("angehalten") << halt
                                << u"Bei 0 von 1 Artikeln Preisstellen-Vorlage erkannt (abgebrochen) · angehalten: "
                                   u"Anmeldung nötig"_s;
  }
  void bilanz() {
    QFETCH(Laufbilanz, bilanz);
    QFETCH(QString, text);
    // The text depends on the summary alone, so no window or database content is needed.
    QCOMPARE(vorlagen::bilanztext(bilanz), text);
  }

  // The end boxes list at most 20 layouts without price and 15 failures; a correction
  // replaces the result it corrects.
  void lauf_ende_boxen() {
    const Laden l = laden();
    auto d = dialog();
    lauf_starten(*d);
    Laufbilanz b;
    // Two more than the box lists, so exactly 20 lines and "2 weitere" must appear. The first
    // entry has a reason and no name, the others a name and no reason, which covers both texts
    // that can follow the number.
    for (int i = 0; i < 22; ++i) {
      Artikelbefund e = befund(1000 + i, u"P"_s + QString::number(i), u"Einzelpreis"_s);
      e.preis_fehlt = true;
      e.bezeichnung = i == 0 ? QString() : u"Name "_s + QString::number(i);
      e.grund = i == 0 ? u"kein Preis im Markt"_s : QString();
      b.ergebnisse.push_back(e);
    }
    // Again two above the limit, here 15. The numbers are empty, so each line starts with a dash
    // in place of the number.
    for (int i = 0; i < 17; ++i) b.ergebnisse.push_back(befund(2000 + i, {}, {}, u"Grund "_s + QString::number(i)));
    Artikelbefund vorgemerkt = befund(3000, u"V"_s, {});
    // A noted layout is still waiting for a second page and is no failure. If it were counted, the
    // second box would speak of 18 articles.
    vorgemerkt.vorgemerkt = true;
    b.ergebnisse.push_back(vorgemerkt);
    // Without a variant first, then corrected: counts as assigned.
    b.ergebnisse.push_back(befund(l.offen, u"300"_s, {}, u"erst nichts"_s));
    // The later result for the same id wins, so 300 must be missing from the failures although its
    // first result had no variant.
    Artikelbefund korrektur = befund(l.offen, u"300"_s, u"Einzelpreis"_s);
    korrektur.korrektur = true;
    b.ergebnisse.push_back(korrektur);
    _antworter->knopf(QMessageBox::Ok, Art::warnung, t(u"Im aktuellen Markt nicht bestätigt"_s));
    _antworter->knopf(QMessageBox::Ok, Art::information, t(u"Nicht überall passte eine Vorlage"_s));
    // The signal is sent by hand in place of a real end. The window handles it directly, so both
    // boxes are answered and the run is gone when emit returns.
    emit d->lauf->fertig(b);
    QVERIFY(!d->lauf);
    const QStringList preis = _antworter->anfragen().at(1).text.split(u'\n');
    QVERIFY(preis.at(0).startsWith(u"Bei 22 Artikeln wurde der Seitenaufbau erkannt"_s));
    QCOMPARE(std::count_if(preis.begin(), preis.end(), [](const QString& z) { return z.startsWith(u"  P"_s); }), 20);
    QVERIFY(preis.contains(u"  P0  –  kein Preis im Markt"_s));
    QVERIFY(preis.contains(u"  P1  –  Name 1"_s));
    QCOMPARE(preis.last(), u"  … und 2 weitere"_s);
    const QStringList ohne = _antworter->anfragen().at(2).text.split(u'\n');
    QVERIFY(ohne.at(0).startsWith(u"Bei 17 Artikeln hat keine der Vorlagen Werte geliefert"_s));
    QCOMPARE(std::count_if(ohne.begin(), ohne.end(), [](const QString& z) { return z.startsWith(u"  —  –  Grund"_s); }), 15);
    QVERIFY(ohne.contains(u"  … und 2 weitere"_s));
    QVERIFY(!ohne.contains(u"  300  –  erst nichts"_s));
    QVERIFY(d->geaendert);  // even without an assignment the main window keeps its step
  }

  // An article behind a login opens the boxes with the login and is not counted as a failure.
  void lauf_ende_anmeldung() {
    laden();
    auto d = dialog();
    _antworter->index(1, Art::frage);
    d->automatisch_erkennen();
    QVERIFY(d->lauf);
    Laufbilanz b;
    b.anmeldung = 1;
    b.anmeldung_grund = u"Anmeldung abgelaufen oder erforderlich"_s;
    // The result has no variant and would look like a failure by that alone; the flag anmeldung
    // moves it to the login box. Of the two results only article 2 remains for the second box,
    // hence "Bei 1 Artikel".
    Artikelbefund an = befund(1, u"1"_s, {}, b.anmeldung_grund);
    an.anmeldung = true;
    an.bezeichnung = u"Vollmilch"_s;
    b.ergebnisse.push_back(an);
    b.ergebnisse.push_back(befund(2, u"2"_s, {}, u"kein Preis"_s));
    _antworter->knopf(QMessageBox::Ok, Art::warnung, t(u"Anmeldung nötig"_s));
    _antworter->knopf(QMessageBox::Ok, Art::information, t(u"Nicht überall passte eine Vorlage"_s));
    emit d->lauf->fertig(b);
    QVERIFY(_antworter->anfragen().at(1).text.startsWith(u"Anmeldung abgelaufen oder erforderlich\n\n"_s));
    QVERIFY(_antworter->anfragen().at(1).text.contains(u"  1  –  Vollmilch"_s));
    const QString ohne = _antworter->anfragen().at(2).text;
    QVERIFY2(ohne.startsWith(u"Bei 1 Artikel hat keine der Vorlagen"_s), qPrintable(ohne));
    QVERIFY(!ohne.contains(u"  1  –"_s));
  }

  void lauf_ende_blockiert() {
    laden();
    auto d = dialog();
    _antworter->index(1, Art::frage);
    d->automatisch_erkennen();
    QVERIFY(d->lauf);
    Laufbilanz b;
    // A block by the dealer explains the missing results on its own, so one warning replaces the
    // list of failures and the offer to merge.
    b.blockiert = u"Der Händler verlangt eine Anmeldung."_s;
    b.ergebnisse.push_back(befund(1, u"1"_s, {}, u"Anmeldung"_s));
    _antworter->knopf(QMessageBox::Ok, Art::warnung, t(u"Händler muss erneut eingerichtet werden"_s));
    emit d->lauf->fertig(b);
    QVERIFY(_antworter->anfragen().at(1).text.startsWith(u"Der Händler verlangt eine Anmeldung.\n\n"_s));
    QCOMPARE(_antworter->anfragen().size(), 2);  // no failure box, no merge offer
  }

  // After a discovery run the merge is offered, but not after an aborted one.
  void erkennen_ende_zusammenfuehren_data() {
    QTest::addColumn<bool>("abgebrochen");
    QTest::newRow("fertig") << false;
    QTest::newRow("abgebrochen") << true;
  }
  void erkennen_ende_zusammenfuehren() {
    QFETCH(bool, abgebrochen);
    laden();
    // Has the same fields as Einzelpreis, so there is something to merge. Without it the offer
    // would be missing in both rows and the test would show nothing.
    db().variante_speichern(u"laden.test"_s, u"Automatisch erkannt 1"_s, EINZEL);
    auto d = dialog();
    _antworter->index(1, Art::frage);
    d->automatisch_erkennen();
    QVERIFY(d->lauf);
    Laufbilanz b;
    b.abgebrochen = abgebrochen;
    if (!abgebrochen) _antworter->knopf(QMessageBox::No, Art::frage, t(u"Ähnliche Vorlagen zusammenführen"_s));
    emit d->lauf->fertig(b);
    // The first request is the question at the start of the run. The offer to merge adds a second
    // one only after a run that was not aborted.
    QCOMPARE(_antworter->anfragen().size(), abgebrochen ? 1 : 2);
    QCOMPARE(d->status->text().endsWith(u" (abgebrochen)"_s), abgebrochen);
  }

  // Every way of closing aborts the run first; its end still runs.
  void schliessen_bricht_ab_data() {
    QTest::addColumn<int>("weg");
    QTest::newRow("escape") << 0;
    QTest::newRow("fensterknopf") << 1;
    QTest::newRow("annehmen") << 2;
  }
  void schliessen_bricht_ab() {
    QFETCH(int, weg);
    laden();
    auto d = dialog();
    // The window has to be visible, since the test sends a key press to it and afterwards checks
    // that it is hidden.
    d->show();
    lauf_starten(*d);
    QPointer<Vorlagenlauf> lauf = d->lauf;
    if (weg == 0)
      QTest::keyClick(d.get(), Qt::Key_Escape);
    else if (weg == 1)
      d->close();
    else
      d->accept();
    QVERIFY(!d->isVisible());
    QVERIFY(!d->lauf);
    // The closing line of the summary is there although the window is already closed: the run's
    // end was handled before the window went away.
    QVERIFY(d->status->text().endsWith(u" (abgebrochen)"_s));
    QTRY_VERIFY(!lauf);
  }

  // A window destroyed while its run goes takes the run with it; nothing of the run outlives it.
  void fenster_weg_waehrend_lauf() {
    laden();
    auto d = dialog();
    lauf_starten(*d);
    QPointer<Vorlagenlauf> lauf = d->lauf;
    d.reset();
    // No waiting here, unlike after an abort: the run must be gone together with the window. The
    // short wait that follows gives leftover timers and queued calls a chance to fire while
    // nothing is there to receive them.
    QVERIFY(!lauf);
    QTest::qWait(50);
  }

  // The real run over two loopback pages of one shop: each page gets its variant, the window
  // follows live and sums up at the end.
  void echter_lauf() {
    TestServer server;
    QVERIFY(server.datei(u"/p/1"_s, u"vorlagen_dialog/einzel.html"_s, u"text/html; charset=utf-8"_s));
    QVERIFY(server.datei(u"/p/2"_s, u"vorlagen_dialog/staffel.html"_s, u"text/html; charset=utf-8"_s));
    // Both sources start without a set-up, so the assignments at the end can only come from the
    // run. The shop is hof.test although the address has www in front.
    const qint64 milch = quelle(u"M-1"_s, server.adresse(u"www.hof.test"_s, u"/p/1"_s), LEER, u"Vollmilch"_s);
    const qint64 butter = quelle(u"B-2"_s, server.adresse(u"www.hof.test"_s, u"/p/2"_s), LEER, u"Butter"_s);
    db().variante_speichern(u"hof.test"_s, u"Einzelpreis"_s, EINZEL);
    db().variante_speichern(u"hof.test"_s, u"Staffelpreis"_s,
                            {feld(u"Preis"_s, u"td.stufe"_s, true), feld(u"Staffelpreis"_s, u"table.staffel td.stufe"_s, true)});
    // The waiting times are set to zero to keep the test quick, and the page limit to 10 seconds.
    // They are stored before the run starts so that it picks them up.
    for (const auto& [schluessel, wert] : {std::pair{u"warte_ms"_s, u"0"_s}, {u"nachfassen_ms"_s, u"0"_s},
                                           {u"pause_ms"_s, u"0"_s}, {u"timeout_s"_s, u"10"_s}})
      db().einstellung_setzen(schluessel, wert);
    auto d = dialog(u"hof.test"_s);
    QStringList zwischenstaende;
    _antworter->index(1, Art::frage, t(u"Prüfend übertragen"_s));
    d->btn_pruefend->click();
    QVERIFY(d->lauf);
    // Slots run in the order they were connected. The window connected its own when the run
    // started, so the status already includes the article when this lambda reads it.
    connect(d->lauf, &Vorlagenlauf::artikel_fertig, this, [&] { zwischenstaende << d->status->text(); });
    // The window clears its pointer when the run ends, which makes it the sign to wait for. The
    // limit of 60 seconds leaves room above the 10 seconds for each page.
    QTRY_VERIFY_WITH_TIMEOUT(!d->lauf, 60000);
    QCOMPARE(zwischenstaende.size(), 2);
    QVERIFY2(zwischenstaende.last().startsWith(u"2 von 2 geprüft   ·   2 zugeordnet"_s), qPrintable(zwischenstaende.last()));
    QVERIFY2(d->status->text().startsWith(
                 u"Bei 2 von 2 Artikeln Preisstellen-Vorlage erkannt: 1× „Einzelpreis“, 1× „Staffelpreis“"_s),
             qPrintable(d->status->text()));
    QCOMPARE(marke(milch), u"Einzelpreis|2026-03-05T14:07:09"_s);
    QCOMPARE(marke(butter), u"Staffelpreis|2026-03-05T14:07:09"_s);
    // Both sources are now checked, so the count of open ones is zero and shows as a dash.
    QCOMPARE(d->shoptabelle->item(0, 2)->text(), u"—"_s);
    QCOMPARE(d->offen_liste->count(), 0);
    QVERIFY(d->geaendert);
    QVERIFY(d->btn_pruefend->isEnabled());
  }

  // ---- the main window -------------------------------------------------------------------------------

  // A copy over the shop through the main window is one undo step that restores everything.
  void hauptfenster_rueckgaengig() {
    const Laden l = laden();
    const QStringList vorher = feldbild(db(), l.geprueft);
    // The main window opens the database itself, so the test gives up its own handle first. From
    // here on db() must not be used; the checks go through f.db.
    _db.reset();
    Hauptfenster f(true);
    bool gesehen = false;
    // vorlagen_verwalten() blocks until its window is closed. The timer is set beforehand and
    // fires inside that window's event loop, where the lambda can work the buttons and close it.
    // The flag gesehen proves that this really happened.
    QTimer::singleShot(0, &f, [&] {
      auto* d = qobject_cast<VorlagenDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      gesehen = d->gewaehlte_domain() == u"laden.test"_s;
      variante_waehlen(*d, u"Staffelpreis"_s);
      _antworter->index(1, Art::frage, t(u"Ohne Prüfen übertragen"_s));
      d->btn_kopieren->click();
      d->btn_schliessen->click();
    });
    f.vorlagen_verwalten(u"laden.test"_s);
    QVERIFY(gesehen);
    QCOMPARE(f.meldung->text(), t(u"Vorlagen aktualisiert."_s));
    QCOMPARE(f.schritte->naechste_beschreibung(), u"Änderungen an Shop-Vorlagen"_s);
    QCOMPARE(f.db->artikel(l.geprueft)->text(u"vorlage_name"_s), u"Staffelpreis"_s);
    // Undoing asks for confirmation first.
    _antworter->knopf(QMessageBox::Yes, Art::frage);
    f.schritt_zurueck();
    QCOMPARE(f.db->artikel(l.geprueft)->text(u"vorlage_name"_s), u"Einzelpreis"_s);
    // The copy had cleared the check time. Its return, together with the fields below, shows that
    // the step restores the whole state and not just the variant name.
    QCOMPARE(f.db->artikel(l.geprueft)->text(u"vorlage_geprueft"_s), u"2026-03-05T14:07:09"_s);
    QStringList nachher;
    for (const Zeile& z : f.db->felder(l.geprueft)) nachher << z.text(u"name"_s) + u'|' + z.text(u"selektor"_s);
    QCOMPARE(nachher, vorher);
    // The copy over three sources was one step, so nothing is left after undoing it once.
    QVERIFY(!f.schritte->moeglich());

    // Closed without a change: no step is left behind.
    QTimer::singleShot(0, &f, [] {
      if (auto* d = qobject_cast<VorlagenDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    // Emptied so that a leftover message from the first part cannot be mistaken for a new one;
    // closing without a change must not write any.
    f.meldung->clear();
    f.vorlagen_verwalten();
    QVERIFY(!f.schritte->moeglich());
    QCOMPARE(f.meldung->text(), QString());
  }
};

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
LU_WEBENGINE_TEST_MAIN(TestVorlagen)
#include "test_vorlagen.moc"
