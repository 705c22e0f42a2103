#include "desktop.h"
#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "db.h"
#include "hilfe.h"
#include "mainwindow.h"
#include "programm.h"
#include "ressourcen.h"
#include "sprache.h"
#include "theme.h"

using namespace Qt::StringLiterals;

namespace {

// A small manual: a heading with inline code, a level-3 heading, a heading glued to its "#",
// a line of "#" only, a code fence holding a "#" line, and two headings of the same wording.
const QString FIXTURE = uR"(# Anfang

Die Milch steht hier. Zweite Code steht auch im Fließtext.

## Zweite `Code`

Milchpulver und MILCH.

### Drittes

```
# kein Kopf
```

##

#Klebend

## Gleich

eins

## Gleich

zwei

# Ende

Mehr [Anfang](#anfang) und [Gleich](#gleich-1).
)"_s;

QString lesen(const QString& pfad) {
  QFile datei(pfad);
  if (!datei.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(datei.readAll());
}

bool schreiben(const QString& pfad, const QString& text) {
  QDir().mkpath(QFileInfo(pfad).absolutePath());
  QFile datei(pfad);
  return datei.open(QIODevice::WriteOnly) && datei.write(text.toUtf8()) >= 0;
}

// The block of the rendered text that starts at this position.
QString block_bei(const HandbuchFenster& fenster, int position) {
  return fenster.text->document()->findBlock(position).text();
}

// Runs `tun` on the modal window once it is up, then closes it if `tun` left it open.
void im_modalen(std::function<void(HandbuchFenster&)> tun, bool* gesehen) {
  QTimer::singleShot(0, [tun = std::move(tun), gesehen] {
    auto* fenster = qobject_cast<HandbuchFenster*>(QApplication::activeModalWidget());
    if (!fenster) return;
    *gesehen = true;
    tun(*fenster);
    if (fenster->isVisible()) fenster->reject();
  });
}

}  // namespace

class TestHilfe : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void handbuch_sprache_data();
  void handbuch_sprache();
  void kein_handbuch();
  void inhalt();
  void anker_sprung();
  void links_lesbar_data();
  void links_lesbar();
  void suche();
  void suche_ohne_treffer();
  void return_schliesst_nicht();
  void links_data();
  void links();
  void aktion_wirft();
  void haendler_sprung();
  void f1_oeffnet();
  void hilfe_menue();
  void mitgeliefert_data();
  void mitgeliefert();
  void erster_start_data();
  void erster_start();

 private:
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<SkriptAntworter> _antworter;
  std::vector<QUrl> _geoeffnet;
};

void TestHilfe::initTestCase() {
  _ordner = std::make_unique<TestDatenordner>();
  sprache::waehlen(u"de"_s);
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
}

void TestHilfe::init() {
  const QDir daten(db::data_dir());
  for (const QString& name : daten.entryList({u"lumeranthe.db*"_s}, QDir::Files)) QVERIFY(QFile::remove(daten.filePath(name)));
  _antworter = std::make_unique<SkriptAntworter>();
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
  _geoeffnet.clear();
  desktop::_oeffner_setzen([this](const QUrl& url) {
    _geoeffnet.push_back(url);
    return true;
  });
}

void TestHilfe::cleanup() {
  desktop::_oeffner_setzen({});
  ressourcen::basis_setzen({});
  sprache::waehlen(u"de"_s);
  programm::anbieter_url_setzen({});
  _antworter.reset();
}

// ---- finding the manual ------------------------------------------------------------------------------

void TestHilfe::handbuch_sprache_data() {
  QTest::addColumn<QString>("sprache");
  QTest::addColumn<QStringList>("dateien");
  QTest::addColumn<QString>("erwartet");
  QTest::newRow("de") << u"de"_s << QStringList{u"de"_s, u"en"_s} << u"de"_s;
  QTest::newRow("en") << u"en"_s << QStringList{u"de"_s, u"en"_s} << u"en"_s;
  QTest::newRow("en ohne englisches") << u"en"_s << QStringList{u"de"_s} << u"de"_s;
  QTest::newRow("de ohne deutsches") << u"de"_s << QStringList{u"en"_s} << u"en"_s;
}

void TestHilfe::handbuch_sprache() {
  QFETCH(QString, sprache);
  QFETCH(QStringList, dateien);
  QFETCH(QString, erwartet);
  QTemporaryDir basis;
  for (const QString& code : dateien)
    QVERIFY(schreiben(basis.filePath(u"app/handbuch/handbuch_"_s + code + u".md"_s), u"# Handbuch "_s + code + u"\n"_s));
  ressourcen::basis_setzen(basis.path());
  sprache::waehlen(sprache);
  QCOMPARE(hilfe::handbuch_text(), u"# Handbuch "_s + erwartet + u"\n"_s);
}

void TestHilfe::kein_handbuch() {
  QTemporaryDir basis;
  ressourcen::basis_setzen(basis.path());
  QCOMPARE(hilfe::handbuch_text(), QString());
  HandbuchFenster fenster(nullptr, {});
  QCOMPARE(fenster.text->toPlainText(), u"Das Handbuch wurde nicht gefunden."_s);
  QCOMPARE(fenster.inhalt->count(), 0);
  fenster.suchfeld->setText(u"handbuch"_s);
  fenster._suchen();
  QCOMPARE(fenster.zaehler->text(), u"1 von 1"_s);
}

// ---- contents ----------------------------------------------------------------------------------------

// Levels 1 and 2 in file order; a heading with inline markup is placed and does not push the
// headings after it to the top; a body line with a heading's wording is not taken for it.
void TestHilfe::inhalt() {
  HandbuchFenster fenster(nullptr, {});
  fenster._anzeigen(FIXTURE);
  QStringList texte;
  for (int i = 0; i < fenster.inhalt->count(); ++i) texte << fenster.inhalt->item(i)->text();
  QCOMPARE(texte, (QStringList{u"Anfang"_s, u"      Zweite Code"_s, u"Klebend"_s, u"      Gleich"_s,
                               u"      Gleich"_s, u"Ende"_s}));
  QVERIFY(fenster.inhalt->item(0)->font().bold());
  QVERIFY(!fenster.inhalt->item(1)->font().bold());
  QVERIFY(fenster.inhalt->item(2)->font().bold());

  const auto& e = fenster.eintraege;
  QCOMPARE(e.size(), size_t(6));
  const QStringList bloecke{u"Anfang"_s, u"Zweite Code"_s, u"#Klebend"_s, u"Gleich"_s, u"Gleich"_s, u"Ende"_s};
  for (size_t i = 0; i < e.size(); ++i) {
    QVERIFY2(e[i].gefunden, qPrintable(e[i].titel));
    QCOMPARE(block_bei(fenster, e[i].position), bloecke[static_cast<qsizetype>(i)]);
    if (i > 0) QVERIFY(e[i].position > e[i - 1].position);
  }
  // The two equal headings stand before their own paragraphs.
  QCOMPARE(fenster.text->document()->findBlock(e[3].position).next().text(), u"eins"_s);
  QCOMPARE(fenster.text->document()->findBlock(e[4].position).next().text(), u"zwei"_s);
  // The heading with inline code is the block right after the first paragraph, not the
  // paragraph that merely contains its words.
  QVERIFY(!block_bei(fenster, e[1].position).contains(u"Fließtext"_s));

  // Choosing an entry puts its heading at the top of the view.
  fenster.resize(800, 300);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  fenster.inhalt->setCurrentRow(1);
  QCOMPARE(fenster.text->textCursor().position(), e[1].position);
  QVERIFY(fenster.text->verticalScrollBar()->value() > 0);
  const QRect oben = fenster.text->cursorRect();
  QVERIFY2(oben.top() < 40, qPrintable(QString::number(oben.top())));
  // Near the end the heading stands as high as the remaining text allows.
  fenster.inhalt->setCurrentRow(5);
  QCOMPARE(fenster.text->verticalScrollBar()->value(), fenster.text->verticalScrollBar()->maximum());
  fenster.inhalt->setCurrentRow(0);
  QCOMPARE(fenster.text->verticalScrollBar()->value(), 0);
}

// "#…" links reach the anchors the window sets on its headings (a second equal heading gets "-1").
void TestHilfe::anker_sprung() {
  HandbuchFenster fenster(nullptr, {});
  fenster._anzeigen(FIXTURE);
  QCOMPARE(fenster.anker.count(u"anfang"_s), size_t(1));
  QCOMPARE(fenster.anker.count(u"zweite-code"_s), size_t(1));
  QCOMPARE(fenster.anker[u"gleich-1"_s], fenster.eintraege[4].position);
  fenster._link_geklickt(QUrl(u"#gleich-1"_s));
  QCOMPARE(fenster.text->textCursor().position(), fenster.eintraege[4].position);
  // The rendered document carries the anchor names too.
  const QTextBlock block = fenster.text->document()->findBlock(fenster.eintraege[1].position);
  QVERIFY(block.begin().fragment().charFormat().anchorNames().contains(u"zweite-code"_s));
}

void TestHilfe::links_lesbar_data() {
  QTest::addColumn<bool>("dunkel");
  QTest::newRow("hell") << false;
  QTest::newRow("dunkel") << true;
}

// Links take the theme's accent: the importer's palette blue is unreadable on the dark background.
void TestHilfe::links_lesbar() {
  QFETCH(bool, dunkel);
  auto* anwendung = qobject_cast<QApplication*>(QCoreApplication::instance());
  theme::anwenden(anwendung, dunkel);
  HandbuchFenster fenster(nullptr, {});
  fenster._anzeigen(FIXTURE);
  theme::anwenden(anwendung, false);
  int links = 0;
  for (QTextBlock block = fenster.text->document()->begin(); block.isValid(); block = block.next())
    for (auto teil = block.begin(); !teil.atEnd(); ++teil) {
      const QTextCharFormat format = teil.fragment().charFormat();
      if (format.anchorHref().isEmpty()) continue;
      ++links;
      QCOMPARE(format.foreground().color(), QColor(theme::palette(dunkel).akzent));
    }
  QCOMPARE(links, 2);
}

// ---- search ------------------------------------------------------------------------------------------

void TestHilfe::suche() {
  HandbuchFenster fenster(nullptr, {});
  fenster._anzeigen(FIXTURE);
  // "Milch", "Milchpulver", "MILCH": case and longer words do not matter.
  QTest::keyClicks(fenster.suchfeld, u"milch"_s);
  QVERIFY(fenster.zaehler->text().isEmpty());  // typing alone does not search
  QTest::keyClick(fenster.suchfeld, Qt::Key_Return);
  QCOMPARE(fenster.treffer.size(), size_t(3));
  QCOMPARE(fenster.zaehler->text(), u"1 von 3"_s);
  QVERIFY(fenster.btn_vor->isEnabled());
  QVERIFY(fenster.btn_zurueck->isEnabled());
  QCOMPARE(fenster.text->textCursor().position(), fenster.treffer[0].selectionEnd());
  QVERIFY(!fenster.text->textCursor().hasSelection());
  QCOMPARE(fenster.text->extraSelections().size(), 3);
  QCOMPARE(fenster.text->extraSelections()[0].format.background().color(), QColor(u"#ff9800"_s));
  QCOMPARE(fenster.text->extraSelections()[1].format.background().color(), QColor(u"#ffe082"_s));
  QCOMPARE(fenster.text->extraSelections()[1].format.foreground().color(), QColor(u"#1b1b1b"_s));

  QTest::keyClick(fenster.suchfeld, Qt::Key_Return);
  QCOMPARE(fenster.zaehler->text(), u"2 von 3"_s);
  QCOMPARE(fenster.text->extraSelections()[1].format.background().color(), QColor(u"#ff9800"_s));
  QTest::keyClick(fenster.suchfeld, Qt::Key_Return);
  QCOMPARE(fenster.zaehler->text(), u"3 von 3"_s);
  QTest::keyClick(fenster.suchfeld, Qt::Key_Return);
  QCOMPARE(fenster.zaehler->text(), u"1 von 3"_s);  // wraps to the first
  fenster.btn_zurueck->click();
  QCOMPARE(fenster.zaehler->text(), u"3 von 3"_s);  // and back to the last
  fenster.btn_vor->click();
  QCOMPARE(fenster.zaehler->text(), u"1 von 3"_s);

  // Emptying the field removes the marks and goes back to the start.
  fenster.suchfeld->clear();
  QVERIFY(fenster.text->extraSelections().isEmpty());
  QVERIFY(fenster.zaehler->text().isEmpty());
  QVERIFY(!fenster.btn_vor->isEnabled());
  QCOMPARE(fenster.text->textCursor().position(), 0);
}

void TestHilfe::suche_ohne_treffer() {
  HandbuchFenster fenster(nullptr, {});
  fenster._anzeigen(FIXTURE);
  QTest::keyClicks(fenster.suchfeld, u"Zebra"_s);
  QTest::keyClick(fenster.suchfeld, Qt::Key_Return);
  QCOMPARE(fenster.suchfeld->styleSheet(), u"border: 1.5px solid #c0392e;"_s);
  QCOMPARE(fenster.suchfeld->toolTip(), u"Kein Treffer im Handbuch."_s);
  QVERIFY(!fenster.btn_vor->isEnabled());
  QVERIFY(!fenster.btn_zurueck->isEnabled());
  QVERIFY(fenster.zaehler->text().isEmpty());
  QTest::keyClick(fenster.suchfeld, Qt::Key_E);
  QVERIFY(fenster.suchfeld->styleSheet().isEmpty());
  QVERIFY(fenster.suchfeld->toolTip().isEmpty());
}

void TestHilfe::return_schliesst_nicht() {
  HandbuchFenster fenster(nullptr, {});
  fenster._anzeigen(FIXTURE);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  fenster.suchfeld->setFocus();
  QTest::keyClicks(fenster.suchfeld, u"Ende"_s);
  QTest::keyClick(fenster.suchfeld, Qt::Key_Return);
  QTest::keyClick(fenster.suchfeld, Qt::Key_Return);
  QTest::keyClick(&fenster, Qt::Key_Enter);
  QVERIFY(fenster.isVisible());
  QCOMPARE(fenster.result(), 0);
  QVERIFY(!fenster.btn_schliessen->isDefault());
  QVERIFY(!fenster.btn_schliessen->autoDefault());
}

// ---- links -------------------------------------------------------------------------------------------

void TestHilfe::links_data() {
  QTest::addColumn<QString>("link");
  QTest::addColumn<QString>("lief");        // the action that ran, "" for none
  QTest::addColumn<bool>("offen");          // the window stays open
  QTest::addColumn<QString>("browser");     // what went to the desktop's browser
  QTest::newRow("lu:") << u"lu:haendler"_s << u"haendler"_s << false << QString();
  QTest::newRow("lu://") << u"lu://haendler"_s << u"haendler"_s << false << QString();
  QTest::newRow("LU gross") << u"LU:haendler"_s << u"haendler"_s << false << QString();
  QTest::newRow("lu:/// Pfad") << u"lu:///haendler"_s << u"haendler"_s << false << QString();
  QTest::newRow("unbekannt") << u"lu:format_c"_s << QString() << true << QString();
  QTest::newRow("leer") << u"lu:"_s << QString() << true << QString();
  QTest::newRow("https") << u"https://beispiel.example/hilfe"_s << QString() << true
                         << u"https://beispiel.example/hilfe"_s;
  QTest::newRow("javascript") << u"javascript:alert(1)"_s << QString() << true << QString();
  QTest::newRow("file") << u"file:///etc/passwd"_s << QString() << true << QString();
  QTest::newRow("mailto") << u"mailto:a@b.example"_s << QString() << true << QString();
  QTest::newRow("http ohne host") << u"http:relativ"_s << QString() << true << QString();
}

// Only listed keys run, and the window is closed before; web addresses only when absolute http(s);
// any other scheme does nothing.
void TestHilfe::links() {
  QFETCH(QString, link);
  QFETCH(QString, lief);
  QFETCH(bool, offen);
  QFETCH(QString, browser);
  QString gelaufen;
  bool offen_beim_lauf = true;
  HandbuchFenster* selbst = nullptr;
  Hilfeaktionen aktionen;
  for (const QString& schluessel : {u"haendler"_s, u"aktualisieren"_s})
    aktionen[schluessel] = [&, schluessel] {
      gelaufen = schluessel;
      offen_beim_lauf = selbst->isVisible();
    };
  HandbuchFenster fenster(nullptr, aktionen);
  selbst = &fenster;
  fenster._anzeigen(FIXTURE);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  fenster._link_geklickt(QUrl(link));
  QCOMPARE(gelaufen, lief);
  if (!lief.isEmpty()) QVERIFY(!offen_beim_lauf);
  QCOMPARE(fenster.isVisible(), offen);
  QCOMPARE(_geoeffnet.size(), browser.isEmpty() ? size_t(0) : size_t(1));
  if (!browser.isEmpty()) QCOMPARE(_geoeffnet.front().toString(), browser);
}

// An action that fails does not end the program: the manual is closed and the error is shown.
void TestHilfe::aktion_wirft() {
  QWidget eltern;
  Hilfeaktionen aktionen{{u"aktualisieren"_s, [] { throw std::runtime_error("Platte voll"); }}};
  HandbuchFenster fenster(&eltern, aktionen);
  fenster._anzeigen(FIXTURE);
  fenster.show();
  _antworter->knopf(QMessageBox::Ok, rueckfrage::Art::kritisch, u"Befehl nicht ausgeführt"_s);
  fenster._link_geklickt(QUrl(u"lu:aktualisieren"_s));
  QVERIFY(!fenster.isVisible());
  QVERIFY(_antworter->alles_beantwortet());
  QVERIFY(_antworter->anfragen().front().text.contains(u"Platte voll"_s));
}

// The jump link of the real main window: the manual closes and the retailers tab shows.
void TestHilfe::haendler_sprung() {
  Hauptfenster fenster(true);
  fenster.reiter_waehlen(u"artikel"_s);
  QVERIFY(fenster.btn_handbuch->isEnabled());
  bool gesehen = false;
  bool offen_danach = true;
  im_modalen(
      [&](HandbuchFenster& handbuch) {
        QVERIFY(handbuch.inhalt->count() > 0);  // the shipped manual
        handbuch._link_geklickt(QUrl(u"lu:haendler"_s));
        offen_danach = handbuch.isVisible();
      },
      &gesehen);
  fenster.btn_handbuch->click();
  QVERIFY(gesehen);
  QVERIFY(!offen_danach);
  QCOMPARE(fenster._reiter, u"shops"_s);
  QVERIFY(fenster.reiter.at(u"shops"_s)->isChecked());
  QVERIFY(!QApplication::activeModalWidget());
}

void TestHilfe::f1_oeffnet() {
  Hauptfenster fenster(true);
  fenster.show();
  QApplication::setActiveWindow(&fenster);
  QVERIFY(QTest::qWaitForWindowActive(&fenster));
  bool gesehen = false;
  QString titel;
  im_modalen([&](HandbuchFenster& handbuch) { titel = handbuch.windowTitle(); }, &gesehen);
  QTest::keyClick(&fenster, Qt::Key_F1);
  QVERIFY(gesehen);
  QCOMPARE(titel, u"Benutzerhandbuch"_s);
}

void TestHilfe::hilfe_menue() {
  Hauptfenster fenster(true);
  QStringList texte;
  for (const auto& eintrag : fenster._hilfe_menue_eintraege()) {
    texte << (eintrag ? eintrag->text : u"—"_s);
    if (eintrag) QVERIFY(std::get<bool>(eintrag->zustand));
  }
  QCOMPARE(texte, (QStringList{u"Benutzerhandbuch …"_s, u"Erste Schritte …"_s, u"—"_s, u"Nach Updates suchen …"_s, u"—"_s,
                               u"Datenschutzarmes Supportpaket erstellen …"_s}));
  bool gesehen = false;
  im_modalen([](HandbuchFenster&) {}, &gesehen);
  fenster._hilfe_menue_eintraege().front()->aktion();
  QVERIFY(gesehen);
}

// ---- the shipped manuals -------------------------------------------------------------------------

void TestHilfe::mitgeliefert_data() {
  QTest::addColumn<QString>("sprache");
  QTest::newRow("de") << u"de"_s;
  QTest::newRow("en") << u"en"_s;
}

// Every jump link names an action the program knows, every heading is placed, and the manual
// names every ribbon tab, ribbon command and import/export menu entry in its own language.
void TestHilfe::mitgeliefert() {
  QFETCH(QString, sprache);
  sprache::waehlen(sprache);
  const QString pfad = ressourcen::pfad("app", "handbuch", u"handbuch_"_s + sprache + u".md"_s);
  const QString markdown = lesen(pfad);
  QVERIFY2(!markdown.isEmpty(), qPrintable(pfad));
  QCOMPARE(hilfe::_handbuchpfad(), pfad);

  Hauptfenster hauptfenster(true);
  const Hilfeaktionen aktionen = hauptfenster._hilfe_aktionen();
  const QRegularExpression link_muster(u"\\]\\(([a-zA-Z][a-zA-Z0-9+.-]*):([^)\\s]*)\\)"_s);
  int lu_links = 0;
  for (const auto& treffer : link_muster.globalMatch(markdown)) {
    const QString schema = treffer.captured(1).toLower();
    if (schema == u"lu"_s) {
      ++lu_links;
      QVERIFY2(aktionen.count(treffer.captured(2)), qPrintable(treffer.captured(0)));
    } else {
      QVERIFY2(schema == u"https"_s, qPrintable(treffer.captured(0)));
    }
  }
  QVERIFY(static_cast<std::size_t>(lu_links) >= aktionen.size());

  HandbuchFenster fenster(nullptr, aktionen);
  QCOMPARE(fenster.text->toMarkdown().isEmpty(), false);
  QVERIFY(fenster.eintraege.size() > 10);
  int vorher = -1;
  for (const auto& eintrag : fenster.eintraege) {
    QVERIFY2(eintrag.gefunden, qPrintable(eintrag.titel));
    QVERIFY2(eintrag.position > vorher, qPrintable(eintrag.titel));
    vorher = eintrag.position;
  }
  // Every "#…" link inside the manual reaches an anchor.
  const QRegularExpression anker_muster(u"\\]\\(#([^)\\s]+)\\)"_s);
  for (const auto& treffer : anker_muster.globalMatch(markdown))
    QVERIFY2(fenster.anker.count(treffer.captured(1)), qPrintable(treffer.captured(0)));

  const QString gerendert = fenster.text->toPlainText();
  QStringList fehlt;
  for (const Bandreiter& reiter : Hauptfenster::_bandinhalt()) {
    if (!gerendert.contains(reiter.name)) fehlt << reiter.name;
    for (const Bandknopf& knopf : reiter.knoepfe) {
      // A doubled "&" shows as one: a single one would be taken as a shortcut mark.
      const QString name = knopf.beschriftung.section(u"  "_s, 0, 0).trimmed().replace(u"&&"_s, u"&"_s);
      if (!gerendert.contains(name)) fehlt << name;
    }
  }
  for (const auto& menue : {hauptfenster._export_menue_bauen(), hauptfenster._import_menue_bauen()})
    for (QAction* aktion : menue->actions())
      if (!aktion->isSeparator() && !gerendert.contains(aktion->text())) fehlt << aktion->text();
  QVERIFY2(fehlt.isEmpty(), qPrintable(fehlt.join(u" | "_s)));
}

void TestHilfe::erster_start_data() { mitgeliefert_data(); }

// What the manual says the first start opens is what it opens: on a fresh store the window
// shows the choice of tutorials, and the retailer wizard waits for the first market comparison.
void TestHilfe::erster_start() {
  QFETCH(QString, sprache);
  sprache::waehlen(sprache);
  const QString markdown = lesen(ressourcen::pfad("app", "handbuch", u"handbuch_"_s + sprache + u".md"_s));
  QVERIFY(!markdown.isEmpty());

  Hauptfenster fenster(false);
  QString geoeffnet;
  QTimer::singleShot(0, [&geoeffnet] {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      geoeffnet = modal->windowTitle();
      modal->reject();
    }
  });
  fenster._tour_beim_erststart();
  QCOMPARE(geoeffnet, sprache::t(u"Tutorials"_s));

  static const QRegularExpression muster(u"\\b(?:aller)?erste[nm]? Start|\\bfirst start"_s);
  QStringList saetze;
  for (const QString& satz : markdown.split(QRegularExpression(u"(?<=[.!?])\\s+|\\n"_s)))
    if (muster.match(satz).hasMatch()) saetze << satz;
  QVERIFY(saetze.size() >= 2);
  const QString assistent = sprache::t(u"Lumeranthe einrichten – Händler"_s);
  bool tutorials_genannt = false;
  for (const QString& satz : saetze) {
    QVERIFY2(!satz.contains(assistent), qPrintable(satz));
    tutorials_genannt = tutorials_genannt || satz.contains(geoeffnet, Qt::CaseInsensitive);
  }
  QVERIFY2(tutorials_genannt, qPrintable(saetze.join(u'\n')));
}

QTEST_MAIN(TestHilfe)
#include "test_hilfe.moc"
