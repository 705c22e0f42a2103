// The English interface, window by window: every window is opened under the shipped English
// catalogue with real data, every text it shows is collected (widgets, item views, painted
// texts, tooltips, message boxes, the picker's bar on the page) and none may still be German.
//
// German is told in two ways. A text that is a catalogue key whose English differs was not
// passed through t(). A text built at run time is German when one of its words occurs only in
// the German keys and in no English text of the catalogue; the fixture's own data (names,
// brands, field names, profile names, shop domains) are taken out first, since shop data stay
// as they are in every language.

#include "unterstuetzung/antworter.h"
#include "unterstuetzung/datenordner.h"
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPaintEngine>
#include <QPaintDevice>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <memory>

#include "db.h"
#include "felderwahl.h"
#include "laufbuch.h"
#include "listenexport.h"
#include "texte.h"
#include "zeit.h"
#include "detailspalte.h"
#include "mainwindow.h"
#include "einstellungen.h"
#include "maerkte.h"
#include "shopfenster.h"
#include "listentabelle.h"
#include "picker.h"
#include "programm.h"
#include "schrittleiste.h"
#include "sprache.h"
#include "stammdaten.h"
#include "start.h"
#include "verlaufsdiagramm.h"
#include "webjs.h"
#include "websuche.h"
#include "websuche_fenster.h"
#include "vorlagen.h"
#include "vorlagenlauf.h"

using namespace Qt::StringLiterals;
using Art = rueckfrage::Art;

namespace {

// The fixed "now" of every test: init() sets the program's clock to it, and bestand_anlegen()
// counts its check times and history back from it. Ages and dates in the windows therefore read
// the same on whatever day the tests run.
const QDateTime JETZT(QDate(2026, 3, 10), QTime(12, 0, 0));

// ---- painted texts --------------------------------------------------------------------------

// A paint engine that keeps the texts drawn on it and nothing else.
class Textmaschine : public QPaintEngine {
 public:
  // AllFeatures tells QPainter that the engine can do everything itself, so drawing calls arrive
  // here directly instead of being emulated by other means.
  Textmaschine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  // Must return true: QPainter::begin() fails otherwise, the widget paints nothing and its texts
  // go unchecked.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  // A text that the layout breaks into lines or runs arrives in several pieces, and each piece
  // becomes an entry of its own, in drawing order.
  void drawTextItem(const QPointF&, const QTextItem& eintrag) override { texte << eintrag.text(); }
  Type type() const override { return QPaintEngine::User; }
  QStringList texte;
};

// The paint device that belongs to Textmaschine: it pretends to be a surface of the given size, so
// a widget can paint on it without any pixels being stored.
class Textflaeche : public QPaintDevice {
 public:
  explicit Textflaeche(QSize groesse) : _groesse(groesse) {}
  // paintEngine() is const in QPaintDevice but hands out a changeable pointer, hence the mutable
  // member. The engine lives inside the device, so the collected texts go when the device does.
  QPaintEngine* paintEngine() const override { return &_maschine; }
  QStringList texte() const { return _maschine.texte; }

 protected:
  // QPainter and the widget's painting ask for size, resolution and pixel ratio here. The values
  // must agree with one another, since fonts and layout are scaled by them.
  int metric(PaintDeviceMetric art) const override {
    switch (art) {
      case PdmWidth: return _groesse.width();
      case PdmHeight: return _groesse.height();
      // Pixels to millimetres at the 96 dpi given below: 96 px are 25.4 mm, so 960 px give 254.
      // The division is in whole numbers, so 100 px give 26.
      case PdmWidthMM: return _groesse.width() * 254 / 960;
      case PdmHeightMM: return _groesse.height() * 254 / 960;
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      // The fixed-point form of the ratio 1: Qt divides this value by the same scale to get the
      // fractional pixel ratio.
      case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  QSize _groesse;
  mutable Textmaschine _maschine;
};

// The texts a widget paints itself, without its children.
QStringList gemalte_texte(QWidget* widget) {
  // A widget that was never laid out may have no area, and rendering an empty area paints nothing;
  // one pixel each way is the least that still triggers painting.
  const QSize groesse = widget->size().expandedTo(QSize(1, 1));
  Textflaeche flaeche(groesse);
  // The empty flags leave out DrawChildren, which is on by default. Children are visited by
  // Textpruefung::fenster() themselves, so their texts would otherwise be reported twice and under
  // the parent's name.
  widget->render(&flaeche, QPoint(), QRegion(), QWidget::RenderFlags());
  return flaeche.texte();
}

// ---- the check ------------------------------------------------------------------------------

QStringList woerter(const QString& text) {
  // Runs of letters, umlauts included; digits, hyphens and punctuation separate.
  // "Händler-Art.-Nr." gives "Händler", "Art" and "Nr". The catalogue and the shown texts are
  // split by this same rule, so their words can be compared.
  static const QRegularExpression wort = texte::muster(u"\\p{L}+"_s);
  QStringList liste;
  for (auto treffer = wort.globalMatch(text); treffer.hasNext();) liste << treffer.next().captured();
  return liste;
}

// Shop data as a German retailer's pages give them; they stay German in every language.
const QStringList DATEN{
    u"Vollmilch 3,5 % Fett, 1 l, länger haltbar"_s, u"Pflanzenmargarine 2,5 kg"_s, u"Beispielartikel"_s,
    u"Molkerei"_s, u"Hofgut Sonnenwiese"_s, u"Großhandel Nord"_s, u"Standard"_s, u"Händler-Art.-Nr."_s,
    u"Einzelpreis"_s, u"Staffel Nord"_s, u"Kaffee Crema 1 kg"_s, u"statt 1,19 €"_s, u"Marke Sonnfeld"_s,
    u"Mindestbestellmenge"_s, u"Lieferzeit"_s, u"Milch"_s, u"Editor-Probe"_s,
};
// The standard field names of the fixture, stored German.
const QStringList FELDNAMEN{u"Preis"_s,        u"Originalpreis"_s, u"Grundpreis"_s,   u"Verfügbarkeit"_s,
                            u"Produktbild"_s,  u"Marke"_s,         u"Staffelpreis"_s, u"Staffelmenge"_s};

// Whether the standard field names count as data. The windows of the article set-up show them
// in the interface language; elsewhere they may still stand as stored.
enum class Feldnamen { daten, uebersetzt };

// Collects the German texts found in any number of windows. A test creates one, names its data
// with daten(), feeds it through fenster(), anfragen() or pruefen(), and finally reads funde().
// Nothing fails while texts are fed in, so one run reports every finding of the test.
class Textpruefung {
 public:
  // Builds the word lists from the catalogue as it is at this moment, so the language must be set
  // beforehand, as initTestCase() does. Keys are the German texts and values the English ones;
  // words are stored in lower case.
  explicit Textpruefung(Feldnamen feldnamen = Feldnamen::daten) {
    QSet<QString> deutsch, englisch;
    const auto& katalog = sprache::katalog();
    for (auto eintrag = katalog.cbegin(); eintrag != katalog.cend(); ++eintrag) {
      for (const QString& w : woerter(eintrag.key())) deutsch.insert(texte::klein(w));
      for (const QString& w : woerter(eintrag.value())) englisch.insert(texte::klein(w));
    }
    // A word spelled alike in both languages proves nothing, so a word counts as German only if no
    // English text holds it.
    for (const QString& w : deutsch)
      if (!englisch.contains(w)) _deutsche_woerter.insert(w);
    // Kept as well, because pruefen() also suspects words with an umlaut that are in no key, and
    // needs to know which of those the English texts use.
    _englische_woerter = englisch;
    // Written without umlauts, so no key holds them.
    for (const char* w : {"gewaehlt", "waehlen", "fuer", "ueber", "naechste"}) _deutsche_woerter.insert(QString::fromUtf8(w));
    // A field name the user typed stays as written; the standard ones may be data here too.
    if (feldnamen == Feldnamen::daten) {
      // With Feldnamen::uebersetzt these names are left out, so a stored field name that reaches
      // the screen untranslated is judged like any other text.
      for (const auto& [name, preis] : db::FELD_VORSCHLAEGE()) _daten << name;
      for (const webjs::Datenschluessel& schluessel : webjs::DATEN_SCHLUESSEL()) _daten << schluessel.feldname;
      _daten << FELDNAMEN;
    }
    // Adds nothing, but removes the duplicates and sorts the names just added, an order that
    // pruefen() relies on.
    daten({});
  }

  // Texts of the fixture's data, which stay as they are in every language.
  void daten(const QStringList& texte) {
    // May be called repeatedly; new data join what is there. They must be added before the texts
    // that contain them are checked, since earlier findings are not taken back.
    _daten << texte;
    _daten.removeDuplicates();
    // Longest first, because pruefen() cuts the data out one after another. If "Marke" went before
    // "Marke Sonnfeld", "Sonnfeld" would be left behind and the longer text could no longer match.
    std::sort(_daten.begin(), _daten.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  }

  // Runs the tests from the surest to the vaguest and stops at the first finding, so a text yields
  // at most one per call. Blank text is ignored, which lets callers pass unset tooltips, prefixes
  // and the like without asking first.
  void pruefen(const QString& wo, const QString& roh) {
    const QString text = roh.trimmed();
    if (text.isEmpty()) return;
    const auto& katalog = sprache::katalog();
    // The whole text and each of its lines are looked up, since a key may itself span lines or
    // stand among others: "Feld\nSpeichern" is caught by its second line.
    QStringList stuecke{text};
    for (const QString& zeile : text.split(u'\n')) stuecke << zeile.trimmed();
    for (const QString& stueck : stuecke) {
      // Data are spared the key lookup alone; the text still goes through the tests below.
      if (_daten.contains(stueck)) continue;
      const auto eintrag = katalog.constFind(stueck);
      // A key whose English is the same cannot be told from its translation, so it is no finding.
      if (eintrag != katalog.cend() && eintrag.value() != stueck) {
        melden(wo, text, u"ist der Katalogschlüssel zu „%1“"_s.arg(eintrag.value()));
        return;
      }
    }
    // A count of one with an English plural: "1 sources".
    static const QRegularExpression eins_mehrzahl(u"(?<![\\d,.])1 (?:\\w+ )?\\w{3,}s\\b"_s);
    // The lookbehind keeps "0,1 %" and "11 items" out. One word may stand between, so "1 further
    // articles" is caught. The last word needs at least three letters before its s, so "1 article
    // is" and "1 article has" pass. Here data are exempt only when they make up the whole text.
    if (const auto treffer = eins_mehrzahl.match(text); treffer.hasMatch() && !_daten.contains(text)) {
      melden(wo, text, u"zählt „%1“"_s.arg(treffer.captured()));
      return;
    }
    // A plural left open: "2 source(s)".
    static const QRegularExpression offene_mehrzahl(u"\\w\\((?:s|es)\\)"_s);
    if (const auto treffer = offene_mehrzahl.match(text); treffer.hasMatch() && !_daten.contains(text)) {
      melden(wo, text, u"lässt die Mehrzahl offen: „%1“"_s.arg(treffer.captured()));
      return;
    }
    // The word test works on a copy from which data and addresses are cut, while the report quotes
    // the full text.
    QString rest = text;
    // Addresses, shop domains and selectors are data too.
    static const QRegularExpression adresse(
        u"https?://\\S+|\\b[\\w-]+(?:\\.[\\w-]+)*\\.test\\b|(?<![\\w])[#.@][\\w-]+"_s);
    // Data come out wherever they stand, matching upper and lower case exactly: "“Preis” detected:
    // 1,99 €" becomes "“” detected: 1,99 €", which has no German word left.
    for (const QString& datum : _daten) rest.remove(datum);
    // Without this, the selector in "Gewaehlt: #preis" or a German path in an address would be
    // taken for a word of the interface.
    rest.remove(adresse);
    static const QRegularExpression umlaut(u"[äöüÄÖÜß]"_s);
    // A word is German if it is in the German list, or if it has an umlaut and no English text
    // uses it. The second rule catches words that are in no key at all. The first hit ends the
    // check.
    for (const QString& w : woerter(rest))
      if (_deutsche_woerter.contains(texte::klein(w)) ||
          (w.contains(umlaut) && !_englische_woerter.contains(texte::klein(w)))) {
        melden(wo, text, u"enthält das deutsche Wort „%1“"_s.arg(w));
        return;
      }
  }

  // Every text of the widget and its children, visible or waiting to be shown.
  void fenster(const QString& wo, QWidget* wurzel) {
    // findChildren() goes through all levels and also returns hidden widgets, so pages of a stack,
    // closed sections and menus owned by the window are checked without being opened.
    QList<QWidget*> alle = wurzel->findChildren<QWidget*>();
    // The root is not among its own children, and its window title would be missed without this.
    alle.prepend(wurzel);
    for (QWidget* w : alle) widget(wo, w);
  }

  // Message boxes are gone by the time a test ends, so they are judged from the requests the
  // answerer recorded: title, text, button labels and list entries. The title is part of the
  // reported place.
  void anfragen(const QString& wo, const QList<rueckfrage::Anfrage>& anfragen) {
    for (const rueckfrage::Anfrage& a : anfragen) {
      const QString box = wo + u" [Box „"_s + a.titel + u"“]"_s;
      pruefen(box, a.titel);
      pruefen(box, a.text);
      for (const QString& knopf : a.knoepfe) pruefen(box + u" Knopf"_s, knopf);
      for (const QString& eintrag : a.eintraege) pruefen(box + u" Eintrag"_s, eintrag);
    }
  }

  QStringList funde() const { return _funde; }

 private:
  void melden(const QString& wo, const QString& text, const QString& warum) {
    // The line break becomes a visible sign so that a finding stays on one line of output. The
    // form of arg() with several arguments fills all places at once, so a "%1" inside the shown
    // text is not replaced again.
    const QString fund = u"%1: „%2“ %3"_s.arg(wo, QString(text).replace(u'\n', u"⏎"_s), warum);
    // The same text can turn up in many cells or unnamed widgets of one window; it is reported
    // once per place.
    if (!_funde.contains(fund)) _funde << fund;
  }

  // The double ampersand is parked as a private-use character while the single ones are removed:
  // "Save && &close" ends as "Save & close". Without this, a shortcut mark in the middle of a word
  // would split it and hide it from the lookup.
  static QString ohne_kuerzel(QString text) {
    // "&&" is a shown ampersand, a single "&" marks the shortcut letter.
    text.replace(u"&&"_s, QChar(0xE000));
    text.remove(u'&');
    return text.replace(QChar(0xE000), u'&');
  }

  static QString als_text(const QString& text) {
    // Tags and style names are not shown to the user, so they must not be checked as words. Plain
    // text is passed on untouched.
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
  }

  // Walks a table or tree model below one parent, checking the shown text and tooltip of each
  // cell, and calls itself for child rows.
  void modell(const QString& wo, const QAbstractItemModel* m, const QModelIndex& eltern, int tiefe) {
    // At most 60 rows per level keep large lists quick to walk; fixtures must put what they want
    // checked within these rows.
    const int zeilen = std::min(m->rowCount(eltern), 60);
    for (int z = 0; z < zeilen; ++z)
      for (int s = 0; s < m->columnCount(eltern); ++s) {
        const QModelIndex i = m->index(z, s, eltern);
        pruefen(wo + u" Zelle"_s, i.data(Qt::DisplayRole).toString());
        pruefen(wo + u" Zellhinweis"_s, als_text(i.data(Qt::ToolTipRole).toString()));
        // By Qt's convention child rows hang under the first column. Starting at depth 0, the
        // limit lets four levels be checked, and it ends the walk in a model that nests without
        // end.
        if (s == 0 && tiefe < 3 && m->hasChildren(i)) modell(wo, m, i, tiefe + 1);
      }
  }

  // Reads every text that one widget holds, by its type; several branches can apply to the same
  // widget. Classes whose name starts with Q are read through their properties alone, while the
  // others are also rendered, which catches what they draw in their own paint code.
  void widget(const QString& wo, QWidget* w) {
    // The object name makes the finding easy to locate; unnamed widgets go by their class.
    const QString ort = wo + u' ' + (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                : w->objectName());
    // A title on a child widget is not displayed, so only real windows are checked for one.
    if (w->isWindow()) pruefen(ort + u" Titel"_s, w->windowTitle());
    pruefen(ort + u" Hinweis"_s, als_text(w->toolTip()));
    pruefen(ort + u" Name"_s, w->accessibleName());
    // A label set to plain text shows tags literally, so it is checked as it is; otherwise the
    // label may interpret them, and they are removed first.
    if (auto* l = qobject_cast<QLabel*>(w))
      pruefen(ort, l->textFormat() == Qt::PlainText ? l->text() : als_text(l->text()));
    if (auto* k = qobject_cast<QAbstractButton*>(w)) pruefen(ort, ohne_kuerzel(k->text()));
    if (auto* g = qobject_cast<QGroupBox*>(w)) pruefen(ort, ohne_kuerzel(g->title()));
    if (auto* e = qobject_cast<QLineEdit*>(w)) pruefen(ort + u" Platzhalter"_s, e->placeholderText());
    // QSpinBox and QDoubleSpinBox share no base class that has these texts, hence the two equal
    // blocks.
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
      pruefen(ort, s->suffix());
      pruefen(ort, s->prefix());
      pruefen(ort, s->specialValueText());
    }
    if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) {
      pruefen(ort, s->suffix());
      pruefen(ort, s->prefix());
      pruefen(ort, s->specialValueText());
    }
    // The entries are read from the combo box itself, so the list need not be opened.
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) {
        pruefen(ort + u" Eintrag"_s, c->itemText(i));
        pruefen(ort + u" Eintragshinweis"_s, c->itemData(i, Qt::ToolTipRole).toString());
      }
    // The bar of a QTabWidget is one of its children, so tab titles are covered here for both
    // kinds.
    if (auto* b = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < b->count(); ++i) {
        pruefen(ort + u" Reiter"_s, ohne_kuerzel(b->tabText(i)));
        pruefen(ort + u" Reiterhinweis"_s, b->tabToolTip(i));
      }
    if (auto* m = qobject_cast<QMenu*>(w))
      for (QAction* a : m->actions()) {
        pruefen(ort + u" Menü"_s, ohne_kuerzel(a->text()));
        // An action without a tooltip of its own returns its text, which was checked on the line
        // before.
        pruefen(ort + u" Menühinweis"_s, a->toolTip() == ohne_kuerzel(a->text()) ? QString() : a->toolTip());
      }
    if (auto* t = qobject_cast<QTextEdit*>(w)) pruefen(ort, t->toPlainText());
    // A header view shows its table's model, which the table itself walks.
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model() && !qobject_cast<QHeaderView*>(w)) {
      // Column titles are read from the model, so hidden columns are checked too.
      const QAbstractItemModel* m = v->model();
      for (int s = 0; s < m->columnCount(); ++s) {
        pruefen(ort + u" Spaltentitel"_s, m->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString());
        pruefen(ort + u" Spaltenhinweis"_s, als_text(m->headerData(s, Qt::Horizontal, Qt::ToolTipRole).toString()));
      }
      // Starts at the view's own root, so a view that shows a branch of a model is checked for
      // that branch.
      modell(ort, m, v->rootIndex(), 0);
    }
    // Widgets of the program that paint their own texts.
    if (!QByteArray(w->metaObject()->className()).startsWith('Q'))
      for (const QString& gemalt : gemalte_texte(w)) pruefen(ort + u" gemalt"_s, gemalt);
  }

  // In lower case, like the English list; lookups must lower the word first.
  QSet<QString> _deutsche_woerter;
  QSet<QString> _englische_woerter;
  // Always without duplicates and longest first, see daten().
  QStringList _daten;
  QStringList _funde;
};

// ---- fixture data ---------------------------------------------------------------------------

void spalten(Datenbank& db, qint64 id, const std::map<QString, Wert>& werte) {
  // A placeholder cannot stand for a column name, so the name goes into the statement as text;
  // callers pass literals. The values themselves are bound.
  for (const auto& [name, wert] : werte)
    db.con.ausfuehren(u"UPDATE artikel SET "_s + name + u" = ? WHERE id = ?"_s, {wert, id});
  db.con.commit();
}

// Sets columns of one field of an article. The field must already belong to the article: with an
// unknown name the UPDATE matches no row and the call changes nothing.
void feld(Datenbank& db, qint64 id, const QString& name, const std::map<QString, Wert>& werte) {
  for (const auto& [spalte, wert] : werte)
    db.con.ausfuehren(u"UPDATE feld SET "_s + spalte + u" = ? WHERE artikel_id = ? AND name = ?"_s, {wert, id, name});
  db.con.commit();
}

// The ids of the three sources of the own article M-100, named after their shops.
struct Bestand {
  qint64 frisch = 0, gross = 0, hof = 0;
};

// One own article with three sources, a quarter of weekly history with promotions and tier
// prices, fields with values and problems, evidence; beside it two plain articles.
Bestand bestand_anlegen(Datenbank& db) {
  Bestand b;
  // Most fields have a selector; "Händler-Art.-Nr." has an empty one, so the windows also show a
  // field for which no spot was marked.
  Feldsatz felder{
      Feld{u"Preis"_s, u".price .amount"_s, std::nullopt, true, std::nullopt},
      Feld{u"Originalpreis"_s, u".price .old"_s, std::nullopt, true, std::nullopt},
      Feld{u"Grundpreis"_s, u".base-price"_s, std::nullopt, false, std::nullopt},
      Feld{u"Verfügbarkeit"_s, u".stock"_s, std::nullopt, false, std::nullopt},
      Feld{u"Händler-Art.-Nr."_s, QString(), std::nullopt, false, std::nullopt},
  };
  Quellangaben a;
  // The three sources share this number, which is what makes them one own article in the grouped
  // list.
  a.eigene_nummer = u"M-100"_s;
  a.bezeichnung = u"Vollmilch 3,5 % Fett, 1 l, länger haltbar"_s;
  a.bereich = u"Molkerei"_s;
  a.ean = u"4012345678901"_s;
  a.marke = u"Hofgut Sonnenwiese"_s;
  a.eigener_preis = 1.29;
  a.wichtig = true;
  // The same Quellangaben object is used for all three sources. What is not assigned again carries
  // over, so the price basis "netto" of the second has to be put back to "auto" for the third.
  a.url = u"https://www.frischmarkt.test/milch/vollmilch-1l"_s;
  a.felder = felder;
  b.frisch = db.artikel_anlegen(a);
  a.url = u"https://shop.grossmarkt.test/p/100200"_s;
  a.quell_preisbasis = u"netto"_s;
  b.gross = db.artikel_anlegen(a);
  a.url = u"https://hofladen-online.test/vollmilch"_s;
  a.quell_preisbasis = u"auto"_s;
  b.hof = db.artikel_anlegen(a);

  // One transaction for the 39 history rows (13 weeks times 3 sources), ended by the commit after
  // the loop.
  db.con.ausfuehren(u"BEGIN"_s);
  // 84 days are 12 weeks, so the loop runs 13 times, from week 0 to week 12, and the first entry
  // falls on 16 December 2025.
  const QDateTime beginn = JETZT.addDays(-84);
  for (int woche = 0; woche <= 12; ++woche) {
    const QDateTime wann = beginn.addDays(7 * woche).addSecs(6 * 3600);
    // Week 5 is the promotion: the price drops by 0.20 and the row is marked. With the sine term,
    // 1.19 - 0.05 * 0.959 - 0.20 gives 0.94 after rounding.
    const bool aktion = woche == 5;
    // Writes one history row. A null price stands for a failed query and changes the status along
    // with it; an empty value text is stored as NULL.
    const auto eintragen = [&](qint64 id, const Wert& preis, bool mit_aktion, const QString& werte) {
      db.con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, preis, waehrung, status, werte_json, aktion) "
                        "VALUES (?, ?, ?, 'EUR', ?, ?, ?)"_s,
                        {id, zeit::stempel(wann), preis, preis.ist_null() ? u"Seite nicht erreichbar"_s : u"ok"_s,
                         werte.isEmpty() ? Wert() : Wert(werte), mit_aktion ? 1 : 0});
    };
    eintragen(b.frisch, std::round((1.19 + 0.05 * std::sin(woche) - (aktion ? 0.2 : 0.0)) * 100) / 100, aktion, {});
    // Week 7 has no price, so the history contains a gap with an error. From week 9 on, the
    // entries also carry two price tiers.
    eintragen(b.gross, woche == 7 ? Wert() : Wert(0.99), false,
              woche > 8 ? u"{\"Staffelpreis\":\"0,95 € | 0,89 €\",\"Staffelmenge\":\"1 | 12+\"}"_s : QString());
    // Whole-number division makes a price that rises in steps: 1.45 for weeks 0 to 3, then 1.46
    // and 1.47, and 1.48 in week 12.
    eintragen(b.hof, 1.45 + 0.01 * (woche / 4), false, {});
  }
  db.con.commit();

  // The three sources get different states, so that the windows have more to say: this one has a
  // fallen price and the change mark, the second a browser profile, the third an unchanged price,
  // the status "prüfen" and a check two days old.
  spalten(db, b.frisch, {{u"letzter_preis"_s, 0.99}, {u"vorheriger_preis"_s, 1.19}, {u"letzte_waehrung"_s, u"EUR"_s},
                         {u"letzter_status"_s, u"ok"_s}, {u"letzte_pruefung"_s, zeit::stempel(JETZT.addSecs(-3 * 3600))},
                         {u"geaendert"_s, 1}});
  spalten(db, b.gross, {{u"letzter_preis"_s, 0.89}, {u"vorheriger_preis"_s, 0.95}, {u"letzte_waehrung"_s, u"EUR"_s},
                        {u"letzter_status"_s, u"ok"_s}, {u"letzte_pruefung"_s, zeit::stempel(JETZT.addSecs(-3 * 3600))},
                        {u"browserprofil"_s, u"Großhandel Nord"_s}});
  spalten(db, b.hof, {{u"letzter_preis"_s, 1.49}, {u"vorheriger_preis"_s, 1.49}, {u"letzte_waehrung"_s, u"EUR"_s},
                      {u"letzter_status"_s, u"prüfen"_s}, {u"letzte_pruefung"_s, zeit::stempel(JETZT.addDays(-2))}});
  feld(db, b.frisch, u"Preis"_s, {{u"letzter_wert"_s, u"0,99 €"_s}, {u"letzte_zahl"_s, 0.99}, {u"letzter_status"_s, u"ok"_s}});
  feld(db, b.frisch, u"Originalpreis"_s,
       {{u"letzter_wert"_s, u"statt 1,19 €"_s}, {u"letzte_zahl"_s, 1.19}, {u"letzter_status"_s, u"ok"_s}});
  // A field with a problem status and no value, for the texts that report problems.
  feld(db, b.frisch, u"Verfügbarkeit"_s, {{u"letzter_status"_s, u"auf der Seite nicht gefunden"_s}});
  Preisbeleg beleg;
  beleg.alter_preis = 1.19;
  beleg.neuer_preis = 0.99;
  // Matches the two prices above: (0.99 - 1.19) / 1.19 is -16.8 percent.
  beleg.aenderung_prozent = -16.8;
  beleg.waehrung = u"EUR"_s;
  db.preisbeleg_speichern(b.frisch, beleg);

  // A-1 has a selector for its price and A-2 has none. Both are at the shop of the first source,
  // which editor_speichern() needs: A-2 is the one source there that a template can still be
  // carried over to.
  for (int n = 1; n <= 2; ++n) {
    Quellangaben e;
    e.eigene_nummer = u"A-"_s + QString::number(n);
    e.bezeichnung = u"Beispielartikel "_s + QString::number(n);
    e.url = u"https://www.frischmarkt.test/p/"_s + QString::number(n);
    e.felder = Feldsatz{Feld{u"Preis"_s, n == 1 ? u".preis"_s : QString(), std::nullopt, true, std::nullopt}};
    const qint64 id = db.artikel_anlegen(e);
    spalten(db, id, {{u"letzter_preis"_s, 1.0 + n}, {u"letzter_status"_s, u"ok"_s},
                     {u"letzte_pruefung"_s, zeit::stempel(JETZT.addSecs(-3600))}});
  }
  return b;
}

// Finds a table row by the data stored in its checkbox column. Rows without an item there are
// skipped. Returns -1 if nothing matches, so callers check the result before they use it as a row.
int zeile_mit(Hauptfenster& fenster, int rolle, const QVariant& wert) {
  for (int zeile = 0; zeile < fenster.tabelle->rowCount(); ++zeile)
    if (const QTableWidgetItem* eintrag = fenster.tabelle->item(zeile, liste::SPALTE_HAKEN))
      if (eintrag->data(rolle) == wert) return zeile;
  return -1;
}

}  // namespace

// Each test opens windows, collects their texts in a Textpruefung and ends with auswerten(), or
// compares single texts directly. Qt Test calls init() and cleanup() around every test and every
// data row, so each starts with its own empty store, clock and answerer; folder, server and
// catalogue are shared by the whole run.
class TestEnglisch : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

  void pruefung_data();
  void pruefung();
  void hauptfenster_leer();
  void hauptfenster_mit_daten();
  void vorlagen_fragen();
  void liste_exportieren();
  void editor_neu();
  void editor_vorlage_angebot();
  void editor_produktdaten();
  void editor_quelle();
  void editor_speichern();
  void stammdaten();
  void preisangaben();
  void felderwahl();
  void websuche();
  void statuswoerter();
  void vorlagen_lauf();
  void maerkte_und_einstellungen();
  void befehle_rueckgaengig();
  void rueckgaengig_data();
  void rueckgaengig();
  void knopfnamen();

 private:
  // Ends a test: adds the boxes recorded so far to the findings, then fails if there are any. It
  // has to come last, since boxes raised later would not be checked.
  void auswerten(Textpruefung& pruefung);
  std::unique_ptr<ArtikelDialog> editor(const std::optional<Quelle>& artikel, Datenbank* db, bool nur_quelle = false);
  // True if the page loaded successfully; a failed load and a timeout both give false.
  bool laden(ArtikelDialog& dlg, const QString& pfad);

  // Members are destroyed in reverse order, so the data folder declared first outlives the server
  // and the answerer.
  std::unique_ptr<TestDatenordner> _ordner;
  std::unique_ptr<TestServer> _server;
  std::unique_ptr<SkriptAntworter> _antworter;
};

void TestEnglisch::initTestCase() {
  // Comes before the first Datenbank: that one is opened without a path, so the test folder has to
  // be in place by then.
  _ordner = std::make_unique<TestDatenordner>();
  QCoreApplication::setApplicationName(QString::fromUtf8(programm::PROGRAMM));
  {
    // The block closes this connection before sprache_festlegen() reads the setting.
    Datenbank db;
    db.einstellung_setzen(u"sprache"_s, u"en"_s);
  }
  // As at start: the language comes from the store's setting before any window exists.
  QCOMPARE(start::sprache_festlegen(), u"en"_s);
  // With an empty catalogue there would be no keys and no German words from them, and nearly every
  // window test would pass without having checked anything.
  QVERIFY(sprache::katalog().size() > 100);
  sprache::qt_uebersetzung_laden(*QCoreApplication::instance());

  _server = std::make_unique<TestServer>();
  QVERIFY(_server->datei(u"/produkt"_s, u"editor/produkt.html"_s, u"text/html; charset=utf-8"_s));
  QVERIFY(_server->datei(u"/daten"_s, u"editor/daten.html"_s, u"text/html; charset=utf-8"_s));
  QVERIFY(_server->datei(u"/einzel"_s, u"vorlagen_dialog/einzel.html"_s, u"text/html; charset=utf-8"_s));
  // A page with a heading and no price, for the run in vorlagen_lauf(); the next route answers
  // with an error for the failed load in knopfnamen().
  _server->route(u"/ohne_preis"_s,
                 TestServer::Antwort(200, {{u"Content-Type"_s, u"text/html; charset=utf-8"_s}},
                                     "<!doctype html><meta charset=\"utf-8\"><h1>Beispielartikel</h1>"));
  _server->route(u"/kaputt"_s, TestServer::Antwort(500, {{u"Content-Type"_s, u"text/html"_s}}, "<p>500</p>"));
  // These delays are static and hold for every editor. They are cut to 10 ms so that the steps an
  // editor takes by itself follow soon after a page has loaded.
  ArtikelDialog::angebot_verzoegerung_ms = 10;
  ArtikelDialog::erkennung_verzoegerung_ms = 10;
  ArtikelDialog::test_verzoegerung_ms = 10;
  // Ten minutes, far longer than a test takes, so the delayed start does not interfere with the
  // searches that websuche() starts itself.
  WebsucheDialog::start_verzoegerung_ms = 600000;
  // The one search engine is the test server, at a path that has no route, so a search never
  // leaves this machine.
  websuche::maschinen_setzen({{u"DuckDuckGo"_s, _server->adresse(u"suche.test"_s, u"/nirgends?q={suche}"_s)}});
}

void TestEnglisch::init() {
  // Removes what the previous test stored. The language setting goes with it and is therefore
  // written again below.
  QVERIFY(TestDatenordner::store_entfernen());
  {
    Datenbank db;
    db.einstellung_setzen(u"sprache"_s, u"en"_s);
    db.einstellung_setzen(u"tour_gemacht"_s, u"1"_s);
  }
  // A new answerer per test, so anfragen() holds this test's boxes alone.
  _antworter = std::make_unique<SkriptAntworter>();
  // A port on the local machine, so nothing a test sets off reaches a real provider.
  programm::anbieter_url_setzen(u"http://127.0.0.1:9"_s);
  zeit::uhr_stellen(JETZT);
}

void TestEnglisch::cleanup() {
  // editor_vorlage_angebot() raises this value. It is put back here because a failed QVERIFY
  // leaves the test at once and would skip a reset at its end.
  ArtikelDialog::test_verzoegerung_ms = 10;
  zeit::uhr_freigeben();
  programm::anbieter_url_setzen({});
  _antworter->unerwartet_abholen();
  _antworter.reset();
}

void TestEnglisch::cleanupTestCase() {
  // The search engine entry holds an address of the test server, so it is taken back before the
  // server goes.
  websuche::maschinen_zuruecksetzen();
  _server.reset();
}

void TestEnglisch::auswerten(Textpruefung& pruefung) {
  // Boxes are added here and not in the tests, so no test can forget them.
  pruefung.anfragen(u"Box"_s, _antworter->anfragen());
  // The findings are printed one by one; the failure message below gives only their number.
  for (const QString& fund : pruefung.funde()) qWarning("%s", qPrintable(fund));
  // QVERIFY2 returns from this function alone, not from the calling test, which is another reason
  // why the call stands at the end.
  QVERIFY2(pruefung.funde().isEmpty(), qPrintable(u"%1 deutsche Texte in der englischen Oberfläche (oben)"_s
                                                       .arg(pruefung.funde().size())));
}

// Opens and shows an editor without a parent; the caller owns it. Without an article it is the
// editor for a new one.
std::unique_ptr<ArtikelDialog> TestEnglisch::editor(const std::optional<Quelle>& artikel, Datenbank* db,
                                                     bool nur_quelle) {
  std::optional<std::variant<std::vector<Zeile>, Feldsatz>> felder;
  // Stored fields exist only for an article that is in the database; otherwise the dialog gets
  // none and starts with its own.
  if (artikel && db) felder = db->felder(*Datenbank::_wert(*artikel, u"id"_s).ganz());
  auto dlg = std::make_unique<ArtikelDialog>(nullptr, artikel, felder, false, db, nur_quelle);
  dlg->show();
  // A warning and no QVERIFY, because that macro returns without a value and so cannot be used in
  // a function that has a result.
  if (!QTest::qWaitForWindowExposed(dlg.get())) qWarning("editor not exposed");
  return dlg;
}

// Loads a page of the test server under the host laden.test. Templates for these pages must be
// stored under that name, as editor_vorlage_angebot() does.
bool TestEnglisch::laden(ArtikelDialog& dlg, const QString& pfad) {
  // The spy is connected before loading starts, so the signal cannot slip by.
  QSignalSpy fertig(dlg.ansicht, &QWebEngineView::loadFinished);
  dlg.feld_url->setText(_server->adresse(u"laden.test"_s, pfad));
  dlg.seite_laden();
  // The signal's argument tells success. The last one counts, in case a load is reported more than
  // once.
  return fertig.wait(15000) && fertig.last().value(0).toBool();
}

// ---- the check itself ----

void TestEnglisch::pruefung_data() {
  // The check is tested in both directions: rows with true must be found, rows with false must
  // pass. If it silently found nothing, every window test would pass too.
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("deutsch");
  QTest::newRow("key") << u"Speichern"_s << true;
  QTest::newRow("key on a line of its own") << u"Feld\nSpeichern"_s << true;
  QTest::newRow("built with a German word") << u"„Preis“ erkannt: 1,99 €"_s << true;
  QTest::newRow("umlaut word") << u"3 Felder übernommen"_s << true;
  // The translation of the key from the first row, taken from the catalogue so that the row holds
  // whatever its English wording is.
  QTest::newRow("English") << sprache::t(u"Speichern"_s) << false;
  // "Gewaehlt" is caught by the words added by hand in the constructor; it has no umlaut. The
  // selector behind it is cut out first.
  QTest::newRow("German beside a selector") << u"Gewaehlt: #preis"_s << true;
  // Passes only because the default mode counts field names as data.
  QTest::newRow("field name alone") << u"Preis"_s << false;
  QTest::newRow("English with data") << u"“Preis” detected: 1,99 €"_s << false;
  QTest::newRow("shop data") << u"Vollmilch 3,5 % Fett, 1 l, länger haltbar · frischmarkt.test"_s << false;
  QTest::newRow("one with a plural") << u"1 pages found."_s << true;
  QTest::newRow("one with an adjective and a plural") << u"Transferred to 1 further articles."_s << true;
  QTest::newRow("plural left open") << u"The article has 3 retailer source(s)."_s << true;
  // Four ones that are no count with a plural: one in brackets, one after a comma, one inside 11,
  // and one with a proper singular.
  QTest::newRow("one in an amount") << u"Evidence (1) · 0,1 % · 11 items · 1 page"_s << false;
  QTest::newRow("numbers and symbols") << u"0,99 € · −16,8 % · 10.03.2026 12:00"_s << false;
}

void TestEnglisch::pruefung() {
  QFETCH(QString, text);
  QFETCH(bool, deutsch);
  Textpruefung pruefung;
  pruefung.daten(DATEN);
  pruefung.pruefen(u"Probe"_s, text);
  // Whether there is a finding is compared, not its wording.
  QCOMPARE(!pruefung.funde().isEmpty(), deutsch);
}

// ---- main window ----

void TestEnglisch::hauptfenster_leer() {
  // init() has left nothing but settings in the store, so the window opens without articles.
  Hauptfenster fenster(false);
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  QCOMPARE(fenster.stapel->currentIndex(), 0);  // the start page
  Textpruefung pruefung;
  pruefung.daten(DATEN);
  pruefung.fenster(u"Hauptfenster leer"_s, &fenster);
  auswerten(pruefung);
}

// Takes one window through the grouped list, a single source and the column commands, collecting
// texts at each stage. The stages share window and database, so their order matters.
void TestEnglisch::hauptfenster_mit_daten() {
  Hauptfenster fenster(false);
  // The data go straight into the window's own database, past the window itself, so the filter
  // lists and the table are reloaded by hand before anything is shown.
  const Bestand b = bestand_anlegen(*fenster.db);
  fenster._filterlisten_fuellen();
  fenster.tabelle_laden();
  fenster.show();
  QVERIFY(QTest::qWaitForWindowExposed(&fenster));
  Textpruefung pruefung;
  pruefung.daten(DATEN);

  // Grouped view, the own article chosen: master card, sources, the chart of every source.
  fenster.artikelliste->ansichtswahl->setCurrentIndex(fenster.artikelliste->ansichtswahl->findData(u"gruppe"_s));
  // The key of a group is the own number in lower case, hence "m-100" for M-100.
  const int gruppe = zeile_mit(fenster, liste::ROLLE_SCHLUESSEL, u"m-100"_s);
  QVERIFY(gruppe >= 0);
  // The old selection is cleared so that the details belong to this row alone; detail_anzeigen()
  // is then called directly.
  fenster.tabelle->clearSelection();
  fenster.tabelle->setCurrentCell(gruppe, 2);
  fenster.detail_anzeigen();
  // An empty chart would paint no texts, and the checks below would pass without having seen any.
  QVERIFY(!fenster.detailbereich->diagramm->daten().empty());
  fenster.detailbereich->detail_reiter->setCurrentIndex(2);
  QApplication::processEvents();
  // Painted at once, before the hover points are read below.
  fenster.detailbereich->diagramm->repaint();
  pruefung.fenster(u"Hauptfenster Gruppe"_s, &fenster);
  // Hover hints are made for a position on the chart and belong to no widget property, so they are
  // fetched point by point.
  for (const Schwebepunkt& punkt : fenster.detailbereich->diagramm->schwebepunkte())
    pruefung.pruefen(u"Verlauf Hinweis"_s,
                     QTextDocumentFragment::fromHtml(fenster.detailbereich->diagramm->hinweis_bei(punkt.stelle)).toPlainText());

  // Flat view, one source chosen: its fields and history entries.
  fenster.artikelliste->ansichtswahl->setCurrentIndex(fenster.artikelliste->ansichtswahl->findData(u"einzeln"_s));
  const int quelle = zeile_mit(fenster, liste::ROLLE_ID, b.frisch);
  QVERIFY(quelle >= 0);
  fenster.tabelle->clearSelection();
  fenster.tabelle->setCurrentCell(quelle, 2);
  fenster.detail_anzeigen();
  fenster.detailbereich->_plausi_umschalten(true);
  QApplication::processEvents();
  pruefung.fenster(u"Hauptfenster Quelle"_s, &fenster);

  // Field names are shown in the interface language (the stored names stay), and so is a
  // schema.org availability, in the field table as in the group row; the shop's own texts
  // stay as they are.
  feld(*fenster.db, b.gross, u"Verfügbarkeit"_s, {{u"letzter_wert"_s, u"InStock"_s}, {u"letzter_status"_s, u"ok"_s}});
  feld(*fenster.db, b.gross, u"Grundpreis"_s, {{u"letzter_wert"_s, u"0,89 € / 1 l"_s}, {u"letzter_status"_s, u"ok"_s}});
  // The new field values were written past the window as well. Rows may have moved after the
  // reload, so the row is looked up again.
  fenster.tabelle_laden();
  const int grosshandel = zeile_mit(fenster, liste::ROLLE_ID, b.gross);
  QVERIFY(grosshandel >= 0);
  fenster.tabelle->clearSelection();
  fenster.tabelle->setCurrentCell(grosshandel, 2);
  fenster.detail_anzeigen();
  const QTableWidget& felder = *fenster.detailbereich->feldtabelle;
  QStringList namen, werte;
  for (int zeile = 0; zeile < felder.rowCount(); ++zeile) {
    namen << felder.item(zeile, 0)->text();
    werte << felder.item(zeile, 1)->text();
  }
  // Five names come from the fixture's fields, the sixth, the product image, does not. The order
  // is also what the two indexes below depend on: 2 is the base price, 3 the availability.
  QCOMPARE(namen, (QStringList{u"Price"_s, u"Original price"_s, u"Base price"_s, u"Availability"_s,
                               u"Retailer item no."_s, u"Product image"_s}));
  QCOMPARE(werte.at(2), u"0,89 € / 1 l"_s);
  QCOMPARE(werte.at(3), u"In stock"_s);
  fenster.artikelliste->ansichtswahl->setCurrentIndex(fenster.artikelliste->ansichtswahl->findData(u"gruppe"_s));
  const int milch = zeile_mit(fenster, liste::ROLLE_SCHLUESSEL, u"m-100"_s);
  QVERIFY(milch >= 0);
  // The value was stored for one of the three sources and shows in the row of their group.
  QCOMPARE(fenster.tabelle->item(milch, liste::GRUPPE_VERFUEGBAR)->text(), u"In stock"_s);

  // Status lines of the column commands; the column title is the table's own (translated) one.
  const QString titel = fenster.tabelle->horizontalHeaderItem(liste::SPALTE_BEREICH)->text();
  // The status line is read after each command, before the next one replaces its text.
  fenster.spalte_markieren(liste::SPALTE_BEREICH);
  pruefung.pruefen(u"Statuszeile"_s, fenster.meldung->text());
  fenster._spalte_sichtbar_setzen(titel, false);
  pruefung.pruefen(u"Statuszeile"_s, fenster.meldung->text());
  fenster._spalte_sichtbar_setzen(titel, true);
  pruefung.pruefen(u"Statuszeile"_s, fenster.meldung->text());
  auswerten(pruefung);
}

// The list as shown goes out with the own price as a bare amount: the basis the list names in
// English is cut off as the German one is; the status line says where it went in English.
void TestEnglisch::liste_exportieren() {
  Hauptfenster fenster(false);
  bestand_anlegen(*fenster.db);
  // Gives the fixture a second price basis: M-100 shows its 1.29 as gross, A-1 its 2.50 as net.
  // Written directly, so it is committed and the table reloaded.
  fenster.db->con.ausfuehren(u"UPDATE artikel SET eigener_preis = 2.5, vk_preisbasis = 'netto' WHERE eigene_nummer = 'A-1'"_s);
  fenster.db->con.commit();
  fenster.tabelle_laden();
  fenster.artikelliste->ansichtswahl->setCurrentIndex(fenster.artikelliste->ansichtswahl->findData(u"gruppe"_s));
  const listenexport::Liste liste = fenster._tabelle_wie_angezeigt();
  // The column is found by its translated title. If it is missing, indexOf() gives -1 and the
  // titles there are get printed.
  const qsizetype vk = liste.kopf.indexOf(sprache::t(u"Eigener VK"_s));
  QVERIFY2(vk >= 0, qPrintable(liste.kopf.join(u" | "_s)));
  QStringList angezeigt, exportiert;
  // The table's column is matched by title and not by the index in the export, since the two need
  // not count columns alike.
  for (int spalte = 0; spalte < fenster.tabelle->columnCount(); ++spalte)
    if (fenster.tabelle->horizontalHeaderItem(spalte)->text() == liste.kopf.value(vk))
      for (int zeile = 0; zeile < fenster.tabelle->rowCount(); ++zeile)
        angezeigt << fenster.tabelle->item(zeile, spalte)->text();
  for (const QStringList& zeile : liste.zeilen) exportiert << zeile.value(vk);
  // The list shows both bases; the export has the amounts alone.
  QVERIFY2(angezeigt.contains(u"1,29 gross"_s) && angezeigt.contains(u"2,50 net"_s), qPrintable(angezeigt.join(u" | "_s)));
  QVERIFY2(exportiert.contains(u"1,29"_s) && exportiert.contains(u"2,50"_s), qPrintable(exportiert.join(u" | "_s)));
  // "1,29 gross" contains a blank and "1,29" does not, so any basis left in the export shows up
  // here.
  for (const QString& wert : exportiert) QVERIFY2(!wert.contains(u' '), qPrintable(wert));

  QTemporaryDir ziel;
  const QString pfad = ziel.filePath(u"list.csv"_s);
  // Answers are set before the call that asks, because the box expects its answer while the call
  // is running.
  _antworter->datei(pfad, Art::datei_speichern);
  fenster.export_liste_csv();
  QCOMPARE(fenster.meldung->text(), u"Saved to "_s + pfad);
}

// Goes through the questions that follow when a template is stored. Each call depends on what the
// earlier ones left in the database, so the steps cannot be reordered.
void TestEnglisch::vorlagen_fragen() {
  Hauptfenster fenster(false);
  Datenbank& db = *fenster.db;
  Textpruefung pruefung;
  pruefung.daten(DATEN);
  const QString url = u"https://www.frischmarkt.test/p/neu"_s;
  Feldsatz felder{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, u"1,99 €"_s},
                  Feld{u"Produktbild"_s, u"@image"_s, std::nullopt, false, std::nullopt}};
  // Other sources of the shop, one set up and one not: the carry-over question with both numbers.
  for (int n = 1; n <= 2; ++n) {
    // V-1 has a selector and a template named "Alt", V-2 has neither, so the question has both a
    // set-up and an empty source to count.
    Quellangaben e;
    e.eigene_nummer = u"V-"_s + QString::number(n);
    e.bezeichnung = u"Beispielartikel "_s + QString::number(n);
    e.url = u"https://www.frischmarkt.test/p/"_s + QString::number(n);
    e.felder = Feldsatz{Feld{u"Preis"_s, n == 1 ? u".alt"_s : QString(), std::nullopt, true, std::nullopt}};
    const qint64 id = db.artikel_anlegen(e);
    if (n == 1) db.artikel_variante_merken(id, u"Alt"_s, true);
  }
  Quellangaben neu;
  neu.eigene_nummer = u"V-9"_s;
  neu.url = url;
  neu.bezeichnung = u"Pflanzenmargarine 2,5 kg"_s;
  neu.felder = felder;
  const qint64 id = db.artikel_anlegen(neu);

  // Refused first, so V-2 is still empty and the same question comes up again for the next call.
  _antworter->index(2, Art::frage);  // not carried over
  fenster._vorlage_verteilen(url, felder, {}, db.artikel(id));
  pruefung.pruefen(u"Statuszeile"_s, fenster.meldung->text());
  _antworter->index(0, Art::frage);  // carried over to the empty ones
  fenster._vorlage_verteilen(url, felder, {}, db.artikel(id));
  pruefung.pruefen(u"Statuszeile"_s, fenster.meldung->text());
  // The carry-over is an undo step: the button and the undo question name it in English.
  pruefung.pruefen(u"Zurück Hinweis"_s, fenster.btn_zurueck->toolTip());
  // Refusing records the question for auswerten() and leaves the carry-over in place for the next
  // step.
  _antworter->knopf(QMessageBox::No, Art::frage);
  fenster.schritt_zurueck();

  // A second layout: the shop has several templates now.
  felder[0].selektor = u".anders"_s;
  _antworter->knopf(QMessageBox::No, Art::frage);
  fenster._vorlage_verteilen(url, felder, {}, db.artikel(id));
  pruefung.pruefen(u"Statuszeile"_s, fenster.meldung->text());
  // Every prepared answer was used, so each expected question did appear.
  QVERIFY(_antworter->alles_beantwortet());

  // One source of a new shop: the template is only updated.
  const QString allein = u"https://hofladen-online.test/butter"_s;
  // A different host with no other source, so there is nothing to carry over to and no answer is
  // prepared.
  neu.url = allein;
  const qint64 einzig = db.artikel_anlegen(neu);
  fenster._vorlage_verteilen(allein, felder, {}, db.artikel(einzig));
  pruefung.pruefen(u"Statuszeile"_s, fenster.meldung->text());
  auswerten(pruefung);
}

// ---- article editor ----

void TestEnglisch::editor_neu() {
  Datenbank db;
  auto dlg = editor(std::nullopt, &db);
  // The article editor shows field names in the interface language, so here a stored "Preis" on
  // screen is a finding.
  Textpruefung pruefung(Feldnamen::uebersetzt);
  pruefung.daten(DATEN);
  pruefung.fenster(u"Editor neu"_s, dlg.get());
  QVERIFY(laden(*dlg, u"/produkt"_s));
  // The editor looks for a template after loading; the status is read once that has ended.
  QTRY_VERIFY(dlg->_vorlage_geprueft);
  pruefung.pruefen(u"Editor Status"_s, dlg->_status_titel->text());

  // Marking the price by a click on the page: the status message and the picker's bar.
  dlg->feldtabelle->selectRow(0);
  dlg->markieren_starten();
  pruefung.pruefen(u"Editor Status"_s, dlg->_status_titel->text());
  QWebEnginePage& seite = *dlg->ansicht->page();
  // The picker runs in a script world of its own, whose variables the page's world does not see,
  // so the world's number is passed along.
  QTRY_VERIFY(skript(seite, u"window.__wkActive === true"_s, 5000, quint32(webjs::welt())).toBool());
  pruefung.pruefen(u"Auswahlleiste"_s, skript(seite, u"window.__wkLeiste.textContent"_s, 5000,
                                              quint32(webjs::welt())).toString());
  // The click runs in the default world, which works because all worlds share the same document.
  // The closing "true" gives the script a plain result.
  skript(seite, u"document.querySelector('#preis').click(); true"_s);
  // The click reaches the editor with a delay. The target is cleared once it has been taken, and
  // the status follows, so both are waited for.
  QTRY_VERIFY(!dlg->_ziel);
  QTRY_COMPARE(dlg->_status_art, u"gut"_s);
  pruefung.pruefen(u"Editor Status"_s, dlg->_status_titel->text());
  pruefung.pruefen(u"Auswahlleiste"_s, skript(seite, u"window.__wkLeiste.textContent"_s, 5000,
                                              quint32(webjs::welt())).toString());

  // A spot without a number for the price, then the field test.
  dlg->feldtabelle->selectRow(0);
  dlg->markieren_starten();
  QTRY_VERIFY(skript(seite, u"window.__wkActive === true"_s, 5000, quint32(webjs::welt())).toBool());
  skript(seite, u"document.querySelector('#marke').click(); true"_s);
  // The last accepted click left "gut", so waiting for "warnung" makes sure that the answer to
  // this click is read.
  QTRY_COMPARE(dlg->_status_art, u"warnung"_s);
  pruefung.pruefen(u"Editor Status"_s, dlg->_status_titel->text());
  // The field test announces its end through the status text alone, so the old text is kept to
  // notice the change.
  const QString vor_dem_test = dlg->_status_titel->text();
  dlg->testen();
  QTRY_VERIFY(dlg->_status_titel->text() != vor_dem_test);
  pruefung.pruefen(u"Editor Status"_s, dlg->_status_titel->text());
  dlg->_ganze_seite(true);
  pruefung.fenster(u"Editor geladen"_s, dlg.get());
  auswerten(pruefung);
}

void TestEnglisch::editor_vorlage_angebot() {
  Datenbank db;
  // Stored under the host that laden() uses; that match is what makes the editor offer the
  // template.
  db.variante_speichern(u"laden.test"_s, u"Einzelpreis"_s,
                        Feldsatz{Feld{u"Preis"_s, u"#preis"_s, std::nullopt, true, std::nullopt}});
  Textpruefung pruefung(Feldnamen::uebersetzt);
  pruefung.daten(DATEN);
  _antworter->knopf(QMessageBox::Yes, Art::frage);
  // Long enough to read the take-over message before the field test replaces it.
  ArtikelDialog::test_verzoegerung_ms = 600;
  auto dlg = editor(std::nullopt, &db);
  QVERIFY(laden(*dlg, u"/produkt"_s));
  QTRY_COMPARE(dlg->_vorlage_name, u"Einzelpreis"_s);
  // Kept at once: it is checked itself and then serves to notice when the field test has replaced
  // it.
  const QString uebernommen = dlg->_status_titel->text();
  pruefung.pruefen(u"Editor Status"_s, uebernommen);
  // The field test follows the take-over.
  QTRY_VERIFY(dlg->_status_titel->text() != uebernommen);
  pruefung.pruefen(u"Editor Status"_s, dlg->_status_titel->text());
  pruefung.fenster(u"Editor Vorlage"_s, dlg.get());
  QVERIFY(_antworter->alles_beantwortet());
  auswerten(pruefung);
}

// The box that offers the shop's product data names the fields as the editor does, and the
// fields taken over keep their stored names.
void TestEnglisch::editor_produktdaten() {
  Datenbank db;
  Textpruefung pruefung(Feldnamen::uebersetzt);
  pruefung.daten(DATEN);
  // The first choice of the box, prepared before the page is searched.
  _antworter->index(0, Art::information);
  auto dlg = editor(std::nullopt, &db);
  QVERIFY(laden(*dlg, u"/daten"_s));
  dlg->auto_suchen();
  QTRY_VERIFY(_antworter->alles_beantwortet());
  const QString box = _antworter->anfragen().first().text;
  // The line breaks and the indent are part of the comparison, so the whole line is fixed and not
  // just its words.
  QVERIFY2(box.contains(u"\n    Price:  7,49 EUR\n"_s), qPrintable(box));
  QVERIFY2(box.contains(u"\n    Name at the retailer:  Kaffee Crema 1 kg\n"_s), qPrintable(box));
  QTRY_COMPARE(dlg->_status_art, u"gut"_s);
  pruefung.pruefen(u"Editor Status"_s, dlg->_status_titel->text());
  pruefung.pruefen(u"Editor Status"_s, dlg->_status_text->text());
  pruefung.fenster(u"Editor Produktdaten"_s, dlg.get());
  QStringList namen;
  for (const Feld& feld : dlg->feldliste()) namen << feld.name;
  // The same two fields the box named in English: translation is for display, the stored names
  // stay German.
  QVERIFY2(namen.contains(u"Preis"_s) && namen.contains(u"Bezeichnung beim Händler"_s), qPrintable(namen.join(u", "_s)));
  // Table rows and feldliste() run in the same order, so one index serves both.
  const int zeile = int(namen.indexOf(u"Preis"_s));
  QTableWidgetItem* zelle = dlg->feldtabelle->item(zeile, 0);
  QCOMPARE(zelle->text(), u"Price"_s);
  // Edited cells: the shown name left as it is keeps the stored one, a new one is stored.
  zelle->setText(u" Price "_s);
  // Blanks around the name are ignored. "Price" is recognised as the shown form of "Preis", so the
  // stored name stays and the cell is written back without the blanks.
  QCOMPARE(dlg->feldliste()[std::size_t(zeile)].name, u"Preis"_s);
  QCOMPARE(dlg->feldtabelle->item(zeile, 0)->text(), u"Price"_s);
  dlg->feldtabelle->item(zeile, 0)->setText(u"Offer price"_s);
  QCOMPARE(dlg->feldliste()[std::size_t(zeile)].name, u"Offer price"_s);
  auswerten(pruefung);
}

void TestEnglisch::editor_quelle() {
  Datenbank db;
  const Bestand b = bestand_anlegen(db);
  Textpruefung pruefung(Feldnamen::uebersetzt);
  pruefung.daten(DATEN);
  {
    // Once as the full editor for an article, then below with nur_quelle set, which limits it to
    // the source; the first is closed before the second opens.
    auto dlg = editor(db.artikel(b.frisch), &db);
    pruefung.fenster(u"Editor bearbeiten"_s, dlg.get());
  }
  auto dlg = editor(db.artikel(b.gross), &db, true);
  pruefung.fenster(u"Editor Quelle"_s, dlg.get());
  auswerten(pruefung);
}

void TestEnglisch::editor_speichern() {
  Datenbank db;
  // Supplies the conflicts this test needs: M-100 already exists at this shop, and A-2 there has
  // no selector.
  bestand_anlegen(db);
  Textpruefung pruefung(Feldnamen::uebersetzt);
  pruefung.daten(DATEN);
  auto dlg = editor(std::nullopt, &db);
  // Missing number, then the own number of an existing article at the same shop.
  _antworter->knopf(QMessageBox::Ok, Art::warnung);
  dlg->pruefen_und_schliessen();
  dlg->feld_nummer->setText(u"M-100"_s);
  dlg->feld_url->setText(u"https://www.frischmarkt.test/milch/andere"_s);
  // Going back leaves the editor open, so the same dialog can be used for the following steps.
  _antworter->index(3, Art::frage);  // back
  dlg->pruefen_und_schliessen();
  // Saving as a template: the name box and the carry-over question.
  Feldsatz felder = dlg->feldliste();
  felder[0].selektor = u".preis"_s;
  // The selector is set in the field list and the table is refilled from it, so that both agree
  // before saving.
  dlg->_felder = felder;
  dlg->tabelle_fuellen();
  // Two answers for two boxes, in the order they appear: the name, then the question about
  // carrying over.
  _antworter->text(u"Einzelpreis"_s, Art::text).knopf(QMessageBox::Yes, Art::frage);
  dlg->als_vorlage_speichern();  // carried over to the one source of the shop without a spot
  pruefung.pruefen(u"Editor Status"_s, dlg->_status_titel->text());
  // After the carry-over no source of the shop is without a spot, so just the name is asked for.
  _antworter->text(u"Staffel Nord"_s, Art::text);
  dlg->als_vorlage_speichern();
  pruefung.pruefen(u"Editor Status"_s, dlg->_status_titel->text());
  // Fields without a spot when saving.
  dlg->feld_nummer->setText(u"N-1"_s);
  // The new number avoids the question about the existing article; the added field has no selector
  // and brings up the one about missing spots. Answering No keeps the editor open.
  dlg->_felder.push_back(Feld{u"Grundpreis"_s, QString(), std::nullopt, true, std::nullopt});
  _antworter->knopf(QMessageBox::No, Art::frage);
  dlg->pruefen_und_schliessen();
  QVERIFY(_antworter->alles_beantwortet());
  auswerten(pruefung);
}

// ---- master data, bulk settings, chooser, web search ----

void TestEnglisch::stammdaten() {
  Datenbank db;
  bestand_anlegen(db);
  StammdatenDialog dlg(&db, u"M-100"_s);
  Textpruefung pruefung;
  pruefung.daten(DATEN);
  pruefung.fenster(u"Stammdaten"_s, &dlg);
  // The refusals of the form.
  _antworter->knopf(QMessageBox::Ok, Art::warnung);
  // The fields come in the order of the widget tree. The first input must remain one that accept()
  // refuses when empty, or the prepared warning is never asked for.
  dlg.findChildren<QLineEdit*>().value(0)->clear();
  dlg.accept();
  auswerten(pruefung);
}

void TestEnglisch::preisangaben() {
  Preisangaben ausgang;
  ausgang.vk_preisbasis = u"netto"_s;
  PreisangabenMehrfachDialog dlg(3, ausgang);
  Textpruefung pruefung;
  pruefung.daten(DATEN);
  pruefung.fenster(u"Preisangaben"_s, &dlg);
  _antworter->knopf(QMessageBox::Ok, Art::information);
  dlg.accept();
  auswerten(pruefung);
}

void TestEnglisch::felderwahl() {
  // The dialog gets the stored German names and a function that labels them; the check demands
  // that the labels are what is shown.
  FelderWaehlenDialog dlg(nullptr, {u"Preis"_s, u"Produktbild"_s}, picker::beschriftung);
  Textpruefung pruefung(Feldnamen::uebersetzt);
  pruefung.daten(DATEN);
  pruefung.fenster(u"Felderwahl"_s, &dlg);
  auswerten(pruefung);
}

// Hints that send the user to a button name it as the English interface shows it.
void TestEnglisch::knopfnamen() {
  const auto genannt = [](const QString& knopf) { return u"“"_s + knopf + u"”"_s; };
  Hauptfenster fenster(false);
  Quellangaben quelle;
  quelle.eigene_nummer = u"K-1"_s;
  quelle.bezeichnung = u"Kaffee"_s;
  quelle.url = u"https://www.frischmarkt.test/kaffee"_s;
  fenster.db->artikel_anlegen(quelle);
  fenster.tabelle_laden();
  fenster.artikelliste->ansichtswahl->setCurrentIndex(fenster.artikelliste->ansichtswahl->findData(u"einzeln"_s));
  fenster.tabelle->selectRow(0);
  // Called by hand after the selection, so that the buttons are up to date when their texts are
  // read.
  fenster.band_zustand();
  const QString bearbeiten = genannt(fenster.btn_bearbeiten->text());
  const QString maerkte = genannt(fenster.btn_maerkte->text());
  ProfileDialog profile(fenster.db.get());
  const QString anmelden = genannt(profile.btn_oeffnen->text());
  auto dlg = editor(std::nullopt, fenster.db.get());
  const QString erkennen = genannt(dlg->btn_auto->text());

  // One source that is not set up: the explanation must name both the button that edits it and the
  // one that detects the fields.
  const QString stufe_2 = schrittleiste::stand_aus({{false, u"neu"_s}}).erklaerung;
  QVERIFY2(stufe_2.contains(bearbeiten) && stufe_2.contains(erkennen), qPrintable(stufe_2));
  // A source that is set up but still new: the explanation gives the way through two windows,
  // joined by an arrow.
  const QString stufe_3 = schrittleiste::stand_aus({{true, u"neu"_s}}).erklaerung;
  QVERIFY2(stufe_3.contains(maerkte + u" → "_s + anmelden), qPrintable(stufe_3));

  FelderWaehlenDialog waehler(nullptr, {}, picker::beschriftung);
  QStringList hinweise;
  for (QLabel* l : waehler.findChildren<QLabel*>()) hinweise << l->text();
  // One label that names the button is enough; the others may say anything.
  QVERIFY2(!hinweise.filter(erkennen).isEmpty(), qPrintable(hinweise.join(u" | "_s)));

  QVERIFY2(dlg->feld_profil->toolTip().contains(maerkte), qPrintable(dlg->feld_profil->toolTip()));
  // The error page must count as a failed load, since the hint checked next belongs to that case.
  QVERIFY(!laden(*dlg, u"/kaputt"_s));
  QTRY_VERIFY2(dlg->_status_titel->text().contains(maerkte), qPrintable(dlg->_status_titel->text()));
}

// Goes through the states of the search by calling its steps directly, and reads the status after
// each: no term, searching, no hits, one hit, page shown.
void TestEnglisch::websuche() {
  Datenbank db;
  WebsucheDialog dlg(nullptr, {}, u"frischmarkt.test"_s, u"Standard"_s, nullptr, &db);
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  Textpruefung pruefung;
  pruefung.daten(DATEN);
  pruefung.fenster(u"Websuche"_s, &dlg);
  const auto status = [&] { pruefung.pruefen(u"Websuche Status"_s, dlg.status->text()); };
  dlg.suchen();  // no term
  status();
  dlg.begriff->setText(u"Milch"_s);
  dlg.suchen();
  status();
  // Results are handed over as the text a results page would deliver, so no real search is needed.
  // An empty list is the case without hits.
  dlg._treffer_anzeigen(u"[]"_s);
  status();
  dlg._treffer_anzeigen(
      uR"([{"titel": "Vollmilch 3,5 % Fett, 1 l, länger haltbar", "url": "https://www.frischmarkt.test/milch/vollmilch-1l", "shop": "frischmarkt.test"}])"_s);
  status();
  // The first entry exists because the list above holds exactly one hit.
  dlg._treffer_zeigen(dlg.liste->item(0));
  status();
  dlg._seite_gross_schalten(true);
  pruefung.fenster(u"Websuche Treffer"_s, &dlg);
  auswerten(pruefung);
}

// Stored run statuses are shown in the interface language, numbers kept.
void TestEnglisch::statuswoerter() {
  // The number in the stored text must reappear in the English one; the last case has none.
  QCOMPARE(liste::statuswort(u"Seite nicht gefunden (404)"_s), u"Page not found (404)"_s);
  QCOMPARE(liste::statuswort(u"Seite antwortet mit Fehler 503"_s), u"The page answers with error 503"_s);
  QCOMPARE(liste::statuswort(u"Seite nicht erreichbar"_s), u"Page not reachable"_s);
}

// The template manager and a checking run over three sources: one fits a template, one page
// has no source name, one no price. The window, the live lines, each article's reason and the
// closing boxes are English.
void TestEnglisch::vorlagen_lauf() {
  Datenbank db;
  // The price field has an empty selector, so each article still needs a template.
  const auto anlegen = [&](const QString& nummer, const QString& pfad, const QString& name) {
    Quellangaben a;
    a.eigene_nummer = nummer;
    a.bezeichnung = name;
    a.url = _server->adresse(u"www.frischmarkt.test"_s, pfad);
    a.felder = Feldsatz{Feld{u"Preis"_s, QString(), std::nullopt, true, std::nullopt}};
    db.artikel_anlegen(a);
  };
  anlegen(u"V-1"_s, u"/einzel"_s, u"Beispielartikel 1"_s);
  // Has no name for the source, and its page shows no price; the third address has no route on the
  // server. Together with the fitting page these give different reasons.
  anlegen(u"V-2"_s, u"/ohne_preis"_s, QString());
  anlegen(u"V-3"_s, u"/nirgends"_s, u"Beispielartikel 3"_s);
  db.variante_speichern(u"frischmarkt.test"_s, u"Einzelpreis"_s,
                        Feldsatz{Feld{u"Preis"_s, u".preis"_s, std::nullopt, true, std::nullopt},
                                 Feld{u"Bezeichnung beim Händler"_s, u"h1.titel"_s, std::nullopt, false, std::nullopt}});
  // No waiting between pages, and ten seconds at most for one, so the three articles fit into the
  // minute allowed below.
  for (const auto& [schluessel, wert] : {std::pair{u"warte_ms"_s, u"0"_s}, {u"nachfassen_ms"_s, u"0"_s},
                                         {u"pause_ms"_s, u"0"_s}, {u"timeout_s"_s, u"10"_s}})
    db.einstellung_setzen(schluessel, wert);

  Textpruefung pruefung(Feldnamen::uebersetzt);
  pruefung.daten(DATEN);
  VorlagenDialog dlg(&db);
  QVERIFY(dlg.shop_waehlen(u"frischmarkt.test"_s));
  pruefung.fenster(u"Vorlagen"_s, &dlg);
  // All articles, checked; the boxes at the end come unscripted and are collected below.
  _antworter->index(1, Art::frage);
  dlg.pruefend_uebertragen();
  QVERIFY(dlg.lauf);
  QStringList gemeldet;
  // The run object exists from the call above until the run ends, so this is the earliest point to
  // connect.
  connect(dlg.lauf, &Vorlagenlauf::fortschritt, this, [&](int, int, const QString& text) { gemeldet << text; });
  connect(dlg.lauf, &Vorlagenlauf::artikel_fertig, this, [&](const Artikelbefund& befund) {
    // The status is read while the article is being reported, because the next one overwrites it.
    gemeldet << befund.grund << dlg.status->text();
  });
  QTRY_VERIFY_WITH_TIMEOUT(!dlg.lauf, 60000);
  // Three articles give two texts each, the reason and the status, so six is the least if all were
  // reported.
  QVERIFY(gemeldet.size() >= 6);
  for (const QString& text : gemeldet) pruefung.pruefen(u"Vorlagenlauf"_s, text);
  pruefung.pruefen(u"Vorlagen Status"_s, dlg.status->text());
  pruefung.fenster(u"Vorlagen nach dem Lauf"_s, &dlg);
  // The question at the start and at least one closing box.
  QVERIFY(_antworter->anfragen().size() >= 2);
  // The closing boxes had no prepared answer; they are expected here and taken out on purpose.
  _antworter->unerwartet_abholen();
  auswerten(pruefung);
}

// The markets dialog and the shop window for a market without a login, and the settings with
// the schedule off: hints, status lines and the note beside the tray box are English.
void TestEnglisch::maerkte_und_einstellungen() {
  Datenbank db;
  QVERIFY(db.profil_anlegen(u"Filiale Nord"_s).first);
  Textpruefung pruefung;
  pruefung.daten(DATEN);
  // The profile name is made up by this test and appears in several windows, so it counts as data.
  pruefung.daten({u"Filiale Nord"_s});
  // Each language is offered under its own name.
  for (const auto& [code, name] : sprache::SPRACHEN()) pruefung.daten({name});
  {
    // Entries of the retailer choice that carry data are shop names and exempt; an entry without
    // data is a text of the program and stays checked.
    ProfileDialog dialog(&db);
    // The retailer choice lists the retailers by their own names.
    for (int i = 0; i < dialog.haendlerwahl->count(); ++i)
      if (!dialog.haendlerwahl->itemData(i).toString().isEmpty()) pruefung.daten({dialog.haendlerwahl->itemText(i)});
    QVERIFY(dialog.profil_waehlen(u"Filiale Nord"_s));
    pruefung.fenster(u"Märkte"_s, &dialog);
  }
  {
    ShopFenster fenster(nullptr, QString(), &db, u"Filiale Nord"_s);
    pruefung.fenster(u"Händlerfenster"_s, &fenster);
  }
  {
    EinstellungenDialog dialog(db);
    // Confirms that the schedule is off in this store, the state for which the dialog shows its
    // note.
    QVERIFY(!dialog.in_ablage_minimieren->isEnabled());
    pruefung.fenster(u"Einstellungen"_s, &dialog);
  }
  auswerten(pruefung);
}

// The undo steps of the list's commands are named in English, with their plurals, and their
// boxes and status lines are English too.
void TestEnglisch::befehle_rueckgaengig() {
  Hauptfenster fenster(false);
  QVERIFY(fenster.db->profil_anlegen(u"Filiale Nord"_s).first);
  for (int n = 1; n <= 2; ++n) {
    Quellangaben e;
    e.eigene_nummer = u"B-"_s + QString::number(n);
    e.bezeichnung = u"Beispielartikel "_s + QString::number(n);
    e.url = u"https://www.frischmarkt.test/p/"_s + QString::number(n);
    fenster.db->artikel_anlegen(e);
  }
  fenster._filterlisten_fuellen();
  fenster.tabelle_laden();
  fenster.artikelliste->ansichtswahl->setCurrentIndex(fenster.artikelliste->ansichtswahl->findData(u"einzeln"_s));
  // Ticks the first rows and unticks the rest, so no tick is left over from the command before.
  const auto haken = [&](int wie_viele) {
    for (int zeile = 0; zeile < fenster.tabelle->rowCount(); ++zeile)
      fenster.tabelle->item(zeile, liste::SPALTE_HAKEN)->setCheckState(zeile < wie_viele ? Qt::Checked : Qt::Unchecked);
  };
  // The tooltip names the step that would be undone next, so it is read right after each command.
  const auto rueckgaengig = [&] { return fenster.btn_zurueck->toolTip(); };
  Textpruefung pruefung;
  pruefung.daten(DATEN);
  pruefung.daten({u"Filiale Nord"_s});

  haken(2);
  _antworter->text(u"Filiale Nord"_s, Art::auswahl);
  fenster.profil_zuweisen();
  // Two ticked rows give the plural; the deletion below with a single row gives "1 article".
  QCOMPARE(rueckgaengig(), u"Undo: Profile “Filiale Nord” set for 2 articles (Ctrl+Z)"_s);
  pruefung.pruefen(u"Statuszeile"_s, fenster.meldung->text());

  haken(0);
  // Works without any ticked row, and its step has no number in its name.
  fenster.aenderungen_quittieren();
  QCOMPARE(rueckgaengig(), u"Undo: Change marks reset (Ctrl+Z)"_s);
  pruefung.pruefen(u"Statuszeile"_s, fenster.meldung->text());

  haken(1);
  // Deleting asks first. With Yes it really happens, otherwise there would be no step to name.
  _antworter->knopf(QMessageBox::Yes, Art::frage);
  fenster.artikel_loeschen();
  QCOMPARE(rueckgaengig(), u"Undo: 1 article deleted (Ctrl+Z)"_s);
  pruefung.pruefen(u"Statuszeile"_s, fenster.meldung->text());
  QVERIFY(_antworter->alles_beantwortet());
  auswerten(pruefung);
}

// A run's undo step is named in English wherever it shows, with its numbers and plurals.
void TestEnglisch::rueckgaengig_data() {
  QTest::addColumn<bool>("schnell");
  QTest::addColumn<int>("quellen");
  QTest::addColumn<int>("artikel");
  QTest::addColumn<QString>("erwartet");
  // The two numbers take their plural independently, so singular and plural are mixed: three
  // sources of one article must give "3 sources (1 article)".
  QTest::newRow("one source") << false << 1 << 1 << u"Query of 1 source (1 article)"_s;
  QTest::newRow("one article") << false << 3 << 1 << u"Query of 3 sources (1 article)"_s;
  QTest::newRow("several") << false << 3 << 2 << u"Query of 3 sources (2 articles)"_s;
  QTest::newRow("quick") << true << 1 << 1 << u"Quick price query of 1 source (1 article)"_s;
  QTest::newRow("quick, several") << true << 12 << 5 << u"Quick price query of 12 sources (5 articles)"_s;
}

void TestEnglisch::rueckgaengig() {
  QFETCH(bool, schnell);
  QFETCH(int, quellen);
  QFETCH(int, artikel);
  QFETCH(QString, erwartet);
  Hauptfenster fenster(false);
  // The step is recorded and closed with nothing changed in between, as its name is what matters;
  // no query has to run for it.
  const std::shared_ptr<Schritt> schritt = fenster._schritt_merken(laufbuch::schritt_text(schnell, quellen, artikel));
  fenster._schritt_abschliessen(schritt);
  QCOMPARE(fenster.btn_zurueck->toolTip(), u"Undo: "_s + erwartet + u" (Ctrl+Z)"_s);
  _antworter->knopf(QMessageBox::Yes, Art::frage);
  fenster.schritt_zurueck();
  QVERIFY(_antworter->alles_beantwortet());
  // The question ends with the step's name on a line of its own, indented by two blanks after an
  // empty line.
  QVERIFY2(_antworter->anfragen().first().text.endsWith(u"\n\n  "_s + erwartet), qPrintable(_antworter->anfragen().first().text));
  // Read after the confirmed undo, so this is the message about its completion.
  QCOMPARE(fenster.meldung->text(), u"Undone: "_s + erwartet);
}

// Supplies the main function for a test that uses the web engine.
LU_WEBENGINE_TEST_MAIN(TestEnglisch)
#include "test_englisch.moc"
