/*
 * Builds and runs the window in which an article or one of its dealer sources is set up: inputs
 * and the field table on the left, the live shop page on the right. The constructor creates the
 * widgets, fills them from the passed row and then connects the buttons and the page, so filling
 * does not set off those slots. The vector _felder is the shared state behind the table, the
 * status box and the returned values; table row and vector index are the same number, so adding or
 * removing a field must be followed by tabelle_fuellen(). The counter _seitenstand is raised when
 * the profile changes or the window ends, which marks answers of the earlier page as outdated.
 * Results leave through werte(), feldliste() and staffel(), and both ways of ending the window
 * release the page first.
 */
#include "picker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QSizeGrip>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <cmath>

#include "browser.h"
#include "felderwahl.h"
#include "fenster.h"
#include "fuehrung.h"
#include "rueckfrage.h"
#include "texte.h"
#include "zahltext.h"
#include "layouthilfe.h"
#include "price_parse.h"
#include "ressourcen.h"
#include "sprache.h"
#include "symbole.h"
#include "theme.h"
#include "webjs_lesen.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace picker {

// The first character of the selector decides: "@x" gives "daten", ".x" gives "seite" and an empty
// selector gives "offen". These words are internal keys that the text, colour and tooltip code
// compares, so they must stay untranslated.
QString quelle_von(const Feld& feld) {
  if (feld.selektor.startsWith(u'@')) return u"daten"_s;
  if (!feld.selektor.isEmpty()) return u"seite"_s;
  return u"offen"_s;
}

// The same decision for a stored row. The default handed to _wert is an empty text, which ends up
// as "offen".
QString quelle_von(const Zeile& feld) {
  const QString selektor = Datenbank::_wert(feld, u"selektor"_s, QString()).text();
  if (selektor.startsWith(u'@')) return u"daten"_s;
  if (!selektor.isEmpty()) return u"seite"_s;
  return u"offen"_s;
}

// Built on the first call and then kept, so the interface language has to be set before that call.
// The order matters: the table code addresses these columns by the numbers 0 to 3.
const QStringList& FELD_SPALTEN() {
  static const QStringList spalten{t(u"Feld"_s), t(u"als Preis lesen"_s), t(u"Quelle"_s), t(u"zuletzt gelesen"_s)};
  return spalten;
}

// Any key other than the two tested ones reads as not yet set, which includes "offen".
QString QUELLE_TEXT(const QString& art) {
  if (art == u"daten"_s) return t(u"aus Produktdaten"_s);
  if (art == u"seite"_s) return t(u"Stelle auf der Seite"_s);
  return t(u"noch nicht festgelegt"_s);
}

std::optional<QString> webadresse(const QString& eingabe) {
  QString adresse = texte::trimmen(eingabe);
  if (adresse.isEmpty()) return std::nullopt;
  // A scheme is a word before the first colon; "laden.test:8080/p" has none, its colon is
  // followed by a port. Anything but http and https (file:, javascript:, data:) is no page.
  static const QRegularExpression schema(uR"(^([A-Za-z][A-Za-z0-9+.\-]*):(?!\d+(?:[/?#]|$)))"_s);
  // In "laden.test:8080/p" the colon is followed by digits and a slash, so the lookahead refuses
  // the match and the text counts as having no scheme. In "mailto:a" a letter follows, the match
  // succeeds and the name is checked below.
  const QRegularExpressionMatch treffer = schema.match(adresse);
  if (!treffer.hasMatch()) {
    adresse = u"https://"_s + adresse;
  } else {
    const QString name = treffer.captured(1).toLower();
    if (name != u"http"_s && name != u"https"_s) return std::nullopt;
  }
  const QUrl url(adresse);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  return adresse;
}

}  // namespace picker

namespace {

// Pixels per table row. The vertical header and the height calculation in tabelle_fuellen() both
// use it and have to agree, or rows would be cut off or leave a gap.
constexpr int ZEILENHOEHE = 26;
constexpr int BILDADRESSE_MAX = 2000;

// Amounts typed by hand: the own price, tier prices.
std::optional<double> betrag_aus(const QString& text) {
  // Blank input ends here, so "no price" reaches werte() and staffel() as nullopt and not as an
  // amount of 0.
  const QString roh = texte::trimmen(text);
  if (roh.isEmpty()) return std::nullopt;
  return price_parse::find_price(roh).betrag;
}

// Looks at the beginning alone, in any letter case; what follows the scheme is not examined.
bool ist_webadresse(const QString& text) {
  return text.startsWith(u"http://"_s, Qt::CaseInsensitive) || text.startsWith(u"https://"_s, Qt::CaseInsensitive);
}

// An image address is used whole or not at all: a cut address points at nothing.
std::optional<QString> bildadresse(const QString& text) {
  // Length is measured after trimming, and an address of exactly 2000 is still accepted. Longer or
  // schemeless text gives nullopt, on which werte() moves on to its next source for the picture.
  const QString adresse = texte::trimmen(text);
  if (!ist_webadresse(adresse) || texte::laenge(adresse) > BILDADRESSE_MAX) return std::nullopt;
  return adresse;
}

QString spaltentext(const Zeile& zeile, const QString& name) {
  return Datenbank::_wert(zeile, name, QString()).text();
}

// Fields from stored rows: fallbacks are the field's reading ways without its main selector.
// The main selector is taken out by value, so a stored fallback stays when the main selector is
// empty or failed the safety rule and therefore never led the chain.
Feldsatz felder_aus_zeilen(const std::vector<Zeile>& zeilen) {
  // The result keeps the order of the rows, and every entry has its fallbacks and value set, even
  // if empty. With the reading ways A, B, C and the main selector A, the fallbacks become B, C.
  Feldsatz felder;
  for (const Zeile& zeile : zeilen) {
    Feld feld = Feld::aus_zeile(zeile);
    QStringList wege = webjs::wege_von(zeile);
    // removeAll takes out repeated entries too: from A, B, A with the main selector A just B is
    // left, so the main selector is not tried again as its own fallback.
    wege.removeAll(feld.selektor);
    feld.selektor_alt = wege;
    feld.wert = spaltentext(zeile, u"letzter_wert"_s);
    felder.push_back(std::move(feld));
  }
  return felder;
}

// The starting list of a new article: one price field whose selector is still empty. Fallbacks and
// value are set to empty instead of being left unset, the shape that felder_aus_zeilen() also
// delivers.
Feldsatz standardfelder() {
  Feld preis;
  preis.name = u"Preis"_s;
  preis.selektor_alt = QStringList{};
  preis.ist_preis = true;
  preis.wert = QString();
  return {preis};
}

// The input is returned without a parent; the layout that takes it in makes its widget the owner.
// The object name lets findChild and style sheets address it.
QLineEdit* eingabe(const QString& name, const QString& platzhalter = {}) {
  auto* feld = new QLineEdit;
  feld->setObjectName(name);
  feld->setPlaceholderText(platzhalter);
  return feld;
}

// One labelled input: label (with "  *" when required), the input, and an optional hint.
QWidget* block(const QString& titel, bool pflicht, QWidget* eingabe, const QString& hinweis = {}) {
  // The parameter "eingabe" hides the factory function of the same name inside this body. The
  // container becomes the owner of the input and the labels, and the caller has to put the
  // container into a layout of its own.
  auto* behaelter = new QWidget;
  auto* layout = new QVBoxLayout(behaelter);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  layout->addWidget(picker::beschriftung(pflicht ? titel + u"  *"_s : titel));
  layout->addWidget(eingabe);
  if (!hinweis.isEmpty()) layout->addWidget(picker::beschriftung(hinweis, u"hinweis"_s));
  return behaelter;
}

// A small tile of the wrapping rows: label above its controls.
QWidget* kachel(const QString& titel, const QList<QWidget*>& teile) {
  // The parts share one inner row, so they stay side by side under their label when the
  // surrounding area wraps whole tiles.
  auto* behaelter = new QWidget;
  auto* layout = new QVBoxLayout(behaelter);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  layout->addWidget(picker::beschriftung(titel));
  auto* reihe = new QHBoxLayout;
  reihe->setSpacing(6);
  for (QWidget* teil : teile) reihe->addWidget(teil);
  layout->addLayout(reihe);
  return behaelter;
}

// A click outside the area suggestions closes them and still reaches what was clicked. The
// completer's own filter swallows it, so the focus stayed in the area field and the next
// input typed for the field clicked ended up there.
class Vorschlagsklick : public QObject {
 public:
  // The list is the parent, so the filter is deleted together with it and the creator needs to
  // keep no pointer.
  explicit Vorschlagsklick(QWidget* liste) : QObject(liste), _liste(liste) {
    // Installed after the completer's filter, so this one sees the press first.
    liste->installEventFilter(this);
    // The press is handed on here; a platform replay would deliver it twice.
    liste->setAttribute(Qt::WA_NoMouseReplay);
  }

 protected:
  // Handles two events: a press on the list that lies outside its area, and the activation of the
  // window that was clicked. Returning true swallows the event, returning false lets it travel on
  // to the completer or the window.
  bool eventFilter(QObject* ziel, QEvent* ereignis) override {
    if (ziel == _fenster && ereignis->type() == QEvent::WindowActivate) {
      // With a window system that grabbed the input for the suggestions, the window gets it
      // back only now, and right after this event hands the focus to the field that had it
      // before: the area. The clicked field takes it back on the next turn.
      QTimer::singleShot(0, this, [geklickt = _geklickt] {
        // The lambda holds its own guarded pointer, which is empty when the field was deleted
        // before this turn.
        if (geklickt) geklickt->setFocus(Qt::MouseFocusReason);
      });
      // Clears _geklickt at once. The timer above still works because it took its copy before this
      // call.
      nachfassen_beenden();
      return false;
    }
    if (ziel != _liste || ereignis->type() != QEvent::MouseButtonPress) return false;
    const auto* maus = static_cast<QMouseEvent*>(ereignis);
    const QPointF global = maus->globalPosition();
    // An open popup also receives presses outside itself, so the position tells the two cases
    // apart. A press inside is a choice from the list and is left to the completer.
    if (_liste->rect().contains(_liste->mapFromGlobal(global.toPoint()))) return false;
    // The press is swallowed below, so the completer does not get to close its list; that has to
    // happen here.
    _liste->hide();
    QWidget* getroffen = QApplication::widgetAt(global.toPoint());
    QWindow* fenster = getroffen ? getroffen->window()->windowHandle() : nullptr;
    // Nothing of this program lies under the pointer, or its window has no native handle yet. The
    // click has then closed the suggestions and has no receiver.
    if (!fenster) return true;
    // Qt gives the focus on a click only for presses that come from the system; the one handed
    // on below does not, so the clicked field takes it here.
    if (QWidget* nehmer = fokusnehmer(getroffen)) {
      nehmer->setFocus(Qt::MouseFocusReason);
      // Ends a follow-up still running from an earlier click, so that the filter does not stay
      // installed on a different window when _fenster is overwritten.
      nachfassen_beenden();
      _geklickt = nehmer;
      _fenster = getroffen->window();
      _fenster->installEventFilter(this);
      // Without this limit, an activation much later, such as a return from another program, would
      // pull the focus back to a field clicked long ago.
      QTimer::singleShot(NACHFASSEN_MS, this, [this] { nachfassen_beenden(); });
    }
    // The event goes to the native window and not to the widget, so its local position must be in
    // window coordinates; Qt then finds the widget beneath it. postEvent takes ownership of the
    // event.
    const QPointF lokal = fenster->mapFromGlobal(global);
    QCoreApplication::postEvent(fenster, new QMouseEvent(QEvent::MouseButtonPress, lokal, lokal, global, maus->button(),
                                                         maus->buttons(), maus->modifiers()));
    return true;
  }

 private:
  // How long a returning window activation may still move the focus to the clicked field.
  static constexpr int NACHFASSEN_MS = 600;

  // Climbs from the widget that was hit to the nearest enabled one that accepts focus by click; a
  // press on a plain label may so reach its container. The window itself is still tested, but the
  // climb does not go on into a parent window. Nullptr means the focus stays where it is.
  static QWidget* fokusnehmer(QWidget* getroffen) {
    for (QWidget* w = getroffen; w; w = w->parentWidget()) {
      if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) return w;
      if (w->isWindow()) break;
    }
    return nullptr;
  }

  // May be called when nothing is pending; the timer, the activation and a new click all end here.
  // Removing the filter has to come before the pointer is cleared.
  void nachfassen_beenden() {
    if (_fenster) _fenster->removeEventFilter(this);
    _fenster = nullptr;
    _geklickt = nullptr;
  }

  QWidget* _liste;
  // Guarded pointers, because window and field can be deleted while the follow-up waits. _liste
  // needs no guard since it is the parent of this object.
  QPointer<QWidget> _fenster;
  QPointer<QWidget> _geklickt;
};

// The address field keeps its Return: it loads the page, and the key must not travel on to the
// dialog, which would press the default button "Speichern" while the page loads.
class Adressfeld : public QLineEdit {
 protected:
  // The base class goes first: it emits returnPressed, which starts the load. accept() comes
  // afterwards so that it overrides whatever state the base class left on the event. Key_Enter is
  // the key of the number pad.
  void keyPressEvent(QKeyEvent* ereignis) override {
    QLineEdit::keyPressEvent(ereignis);
    if (ereignis->key() == Qt::Key_Return || ereignis->key() == Qt::Key_Enter) ereignis->accept();
  }
};

// Header titles of the stretching columns break at their blanks, so a squeezed column still
// shows its whole title; the others fit their contents anyway.
QStringList kopftitel(const QStringList& titel, const QList<int>& dehnend) {
  // With the columns 0 and 3, "Feld" has no blank and stays as it is, while "zuletzt gelesen" is
  // split into two lines. Column numbers beyond the list are skipped.
  QStringList aus = titel;
  for (const int spalte : dehnend)
    if (spalte < aus.size()) aus[spalte].replace(u' ', u'\n');
  return aus;
}

// The tier quantity: 0 shows blank and means "no tier".
class Mengenfeld : public QSpinBox {
 public:
  // QSpinBox shows the special text at the minimum, here 0. It is a blank because an empty text
  // would switch this feature off. The upper limit is repeated where stored tiers are filled in.
  Mengenfeld() {
    setRange(0, 999999);
    setSpecialValueText(u" "_s);
  }

 protected:
  QString textFromValue(int wert) const override { return wert == 0 ? QString() : QSpinBox::textFromValue(wert); }
};

// The factor in German form; more than two decimals stay whole, so saving never changes it.
QString faktortext(double faktor) {
  // 0.5 times 100 is the whole number 50 and takes the short form; 0.125 gives 12.5 and is written
  // in full as "0,125". The tolerance absorbs binary rounding. Grouping dots are removed because
  // werte() turns the comma into a dot when reading back, and "1.250,00" would then hold two dots.
  if (std::abs(faktor * 100.0 - std::round(faktor * 100.0)) < 1e-9) return price_parse::format_de(faktor).remove(u'.');
  return zahltext::allgemein(faktor, 12).replace(u'.', u',');
}

// Column 3's colour for a source kind.
QColor quellfarbe(const Farben& farben, const QString& art) {
  if (art == u"daten"_s) return QColor(farben.gut);
  if (art == u"seite"_s) return QColor(farben.schrift);
  return QColor(farben.warnung);
}

// Kinds other than the three named ones get the accent colour. _melden() relies on this when it
// stores "neutral" and passes it in again later.
QString meldefarbe(const Farben& farben, const QString& art) {
  if (art == u"gut"_s) return farben.gut;
  if (art == u"warnung"_s) return farben.warnung;
  if (art == u"fehler"_s) return farben.fehler;
  return farben.akzent;
}

// Searches the data of the entries and not their translated texts. A value that is not in the
// list, such as a profile that no longer exists, selects the first entry.
void waehlen(QComboBox* liste, const QString& wert) {
  const int index = liste->findData(wert);
  liste->setCurrentIndex(index >= 0 ? index : 0);
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------

ArtikelDialog::ArtikelDialog(QWidget* eltern, const std::optional<Quelle>& artikel,
                             const std::optional<std::variant<std::vector<Zeile>, Feldsatz>>& felder, bool dunkel,
                             Datenbank* datenbank, bool nur_quelle, bool tutorial)
    : QDialog(eltern), _datenbank(datenbank), _artikel(artikel), _nur_quelle(nur_quelle), _dunkel(dunkel),
      _thema_stand(theme::dunkel_aktiv()), _tutorial(tutorial) {
  // _dunkel is the look the caller asked for, while _thema_stand is the theme of the application
  // at this moment. changeEvent() compares with the second, so a window opened in a differing look
  // keeps it until the application really switches.
  const Farben& farben = theme::palette(_dunkel);
  const bool bearbeiten = _artikel.has_value();
  // Assigned when a row was passed; for a new article the member keeps its initial value.
  if (bearbeiten) artikel_id = _artikel->ganz(u"id"_s);

  // Field list.
  if (felder && std::holds_alternative<std::vector<Zeile>>(*felder)) {
    _felder = felder_aus_zeilen(std::get<std::vector<Zeile>>(*felder));
  } else if (felder) {
    for (Feld feld : std::get<Feldsatz>(*felder)) {
      // Ready-made fields may arrive with unset options. They are set to empty here, so the list
      // looks the same whether it came from stored rows or from the caller.
      if (!feld.selektor_alt) feld.selektor_alt = QStringList{};
      if (!feld.wert) feld.wert = QString();
      _felder.push_back(std::move(feld));
    }
  }
  // The standard price field stands in for an absent list, not for an empty one: a caller who
  // passes zero fields does not get a price field from here.
  if (!felder) _felder = standardfelder();
  // Runs after all three branches, whichever filled the list, and before the first
  // tabelle_fuellen() turns the entries into rows.
  _felder = db::produktbild_ergaenzen(_felder);

  // Window.
  if (_nur_quelle)
    setWindowTitle(bearbeiten ? t(u"Händlerquelle bearbeiten"_s) : t(u"Händlerquelle anlegen"_s));
  else
    setWindowTitle(bearbeiten ? t(u"Artikel bearbeiten"_s) : t(u"Artikel anlegen"_s));
  setWindowIcon(ressourcen::programm_icon());
  // The existing flags are kept and extended. This belongs before the first show, because changing
  // the flags of a visible window hides it.
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  // The default size has to come before the helper below; set afterwards, it would overwrite a
  // remembered size.
  resize(1280, 940);
  layouthilfe::fenster_groesse_merken(this, _datenbank, einstellungstabelle::picker_fenster);

  auto* aussen = new QVBoxLayout(this);

  // 1. Head row.
  _kurzinfo = picker::beschriftung(QString(), u"hinweis"_s);
  _kurzinfo->setObjectName(u"kurzinfo"_s);
  btn_ganze_seite = new QPushButton(t(u"Ganze Seite"_s));
  btn_ganze_seite->setObjectName(u"btn_ganze_seite"_s);
  btn_ganze_seite->setCheckable(true);
  btn_ganze_seite->setIcon(symbole::symbol(u"vollbild"_s, u"#8a94a6"_s, 16));
  btn_ganze_seite->setToolTip(
      t(u"Blendet die linke Datenspalte aus, damit die Shopseite den ganzen Platz bekommt. Erneut klicken holt die Eingaben zurück."_s));
  btn_tour = new QPushButton(u"?"_s);
  btn_tour->setObjectName(u"btn_tour"_s);
  btn_tour->setFixedWidth(30);
  btn_tour->setToolTip(t(u"Geführte Tour durch dieses Fenster – hebt die Felder Schritt für Schritt hervor."_s));
  // Without a database there is no setting to ask, and the button stays visible.
  if (_datenbank && !_datenbank->einstellung(einstellungstabelle::hilfe_knoepfe)) btn_tour->hide();
  auto* kopf = new QHBoxLayout;
  kopf->addWidget(_kurzinfo, 1);
  kopf->addWidget(btn_ganze_seite);
  kopf->addWidget(btn_tour);
  aussen->addLayout(kopf);

  // Step 1.
  feld_nummer = eingabe(u"feld_nummer"_s, t(u"z. B. 100482"_s));
  feld_bezeichnung = eingabe(u"feld_bezeichnung"_s, t(u"z. B. Pflanzenmargarine 2,5 kg"_s));
  feld_bereich = eingabe(u"feld_bereich"_s, t(u"z. B. Molkerei"_s));
  // The database pointer may be null. The area is then a plain input without suggestions, and the
  // profile list below holds just the standard profile.
  if (_datenbank) {
    auto* vervollstaendigung = new QCompleter(_datenbank->alle_bereiche(), feld_bereich);
    vervollstaendigung->setCaseSensitivity(Qt::CaseInsensitive);
    feld_bereich->setCompleter(vervollstaendigung);
    // popup() has created the list and its own filter by now. Qt calls the filter installed last
    // first, so this object must not be created any earlier.
    new Vorschlagsklick(vervollstaendigung->popup());
  }
  feld_profil = new QComboBox;
  feld_profil->setObjectName(u"feld_profil"_s);
  const QStringList profile = _datenbank ? _datenbank->profilnamen() : QStringList{browser::STANDARD};
  for (const QString& name : profile) feld_profil->addItem(name, name);
  feld_profil->setToolTip(
      t(u"Legt fest, mit welcher Anmeldung und welcher Marktauswahl dieser\nArtikel abgefragt wird. Profile werden über „{knopf}“\neingerichtet."_s)
          .replace(u"{knopf}"_s, t(u"Märkte / Profile"_s)));
  // Preselected long before currentIndexChanged is connected. After that point the same call would
  // count as a change of profile and reload the page.
  waehlen(feld_profil, bearbeiten ? Datenbank::profil_von(*_artikel) : browser::STANDARD);
  theme::klappliste_einrichten(feld_profil);

  feld_url = new Adressfeld;
  feld_url->setObjectName(u"feld_url"_s);
  feld_url->setPlaceholderText(u"https://www.beispielshop.de/produkt/12345"_s);
  btn_websuche = new QPushButton(t(u"Im Web suchen …"_s));
  btn_websuche->setToolTip(
      t(u"Artikelnamen eintippen statt die Adresse zu suchen.\nDie Treffer werden aufgelistet; ein Klick übernimmt die Adresse."_s));
  btn_adresse = new QPushButton(t(u"Adresse übernehmen"_s));
  btn_adresse->setToolTip(
      t(u"Übernimmt die Adresse der Seite, die gerade rechts im Fenster steht.\nNützlich, wenn man sich von Hand zur Produktseite durchgeklickt hat."_s));
  btn_laden = new QPushButton(t(u"Seite laden"_s));
  btn_laden->setProperty("rolle", u"haupt"_s);
  // The field gets the column's full width; its three buttons wrap in a row right below it.
  auto* adresszeile = new QWidget;
  auto* adresslayout = new QVBoxLayout(adresszeile);
  adresslayout->setContentsMargins(0, 0, 0, 0);
  adresslayout->setSpacing(6);
  adresslayout->addWidget(feld_url);
  _adresshinweis = new QLabel;
  _adresshinweis->setObjectName(u"adresshinweis"_s);
  // The messages shown here may contain typed text; as plain text, angle brackets in it are
  // displayed and not read as markup.
  _adresshinweis->setTextFormat(Qt::PlainText);
  _adresshinweis->setWordWrap(true);
  _adresshinweis->hide();
  adresslayout->addWidget(_adresshinweis);
  adresslayout->addWidget(theme::knopfzeile(btn_websuche, btn_adresse, btn_laden));

  feld_vk = eingabe(u"feld_vk"_s, t(u"z. B. 12,49"_s));
  feld_vk->setMaximumWidth(120);
  feld_vk->setToolTip(
      t(u"Optional. Damit zeigt die Übersicht den Abstand zum günstigsten\nWettbewerber. Lässt sich auch über den Import pflegen."_s));
  feld_vk_basis = new QComboBox;
  feld_vk_basis->setObjectName(u"feld_vk_basis"_s);
  // The first text is translated for display; the second is the key that werte() reads and
  // waehlen() looks up, and must not change with the language.
  feld_vk_basis->addItem(t(u"Brutto"_s), u"brutto"_s);
  feld_vk_basis->addItem(t(u"Netto"_s), u"netto"_s);
  feld_vk_basis->setToolTip(t(u"Ist der eigene VK netto oder inklusive MwSt. eingetragen?"_s));
  feld_mwst = new QDoubleSpinBox;
  feld_mwst->setObjectName(u"feld_mwst"_s);
  feld_mwst->setRange(0.0, 100.0);
  feld_mwst->setDecimals(1);
  feld_mwst->setSingleStep(1.0);
  feld_mwst->setSuffix(u" %"_s);
  // The rate for new articles, and for edited rows without a rate column. The range above matches
  // the limits in werte().
  feld_mwst->setValue(19.0);
  feld_mwst->setToolTip(t(u"MwSt.-Satz dieses Artikels für den Brutto-Marktvergleich."_s));
  feld_ean = eingabe(u"feld_ean"_s, t(u"z. B. 8710426110126"_s));
  feld_ean->setMaximumWidth(150);
  feld_ean->setToolTip(
      t(u"Verbessert die Artikelsuche erheblich – eine übereinstimmende EAN\ngilt als sicherster Treffer."_s));
  feld_marke = eingabe(u"feld_marke"_s, t(u"z. B. Markenname"_s));
  feld_marke->setMaximumWidth(130);
  feld_inhalt = eingabe(u"feld_inhalt"_s, t(u"z. B. 2,5 kg"_s));
  feld_inhalt->setMaximumWidth(110);
  feld_notiz = eingabe(u"feld_notiz"_s, t(u"frei, z. B. „Aktionsware bis KW 12“"_s));
  feld_notiz->setMinimumWidth(200);

  auto* reihe1 = new Flussbereich;
  reihe1->addWidget(kachel(t(u"Eigener VK"_s), {feld_vk, feld_vk_basis, feld_mwst}));
  reihe1->addWidget(kachel(t(u"EAN"_s), {feld_ean}));
  reihe1->addWidget(kachel(t(u"Marke"_s), {feld_marke}));
  reihe1->addWidget(kachel(t(u"Inhalt"_s), {feld_inhalt}));
  reihe1->addWidget(kachel(t(u"Notiz"_s), {feld_notiz}));

  btn_staffel = new QToolButton;
  btn_staffel->setObjectName(u"btn_staffel"_s);
  btn_staffel->setText(t(u"Eigene VK-Staffel (optional)"_s));
  btn_staffel->setCheckable(true);
  btn_staffel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btn_staffel->setArrowType(Qt::RightArrow);
  btn_staffel->setToolTip(
      t(u"Ihre eigenen mengenabhängigen Verkaufspreise (z. B. ab 6 Stück günstiger). Händler-Staffelpreise und Staffelmenge werden dagegen unten als Seitenfelder automatisch erkannt."_s));
  _staffelbereich = new QWidget;
  _staffelbereich->setObjectName(u"staffelbereich"_s);
  auto* staffelgitter = new QGridLayout(_staffelbereich);
  staffelgitter->setContentsMargins(0, 0, 0, 0);
  // Three tiers are a fixed size: the two arrays, the filling from the database and the loop in
  // staffel() all count to 3 and have to be changed together.
  for (int i = 0; i < 3; ++i) {
    _staffel_menge[i] = new Mengenfeld;
    _staffel_menge[i]->setObjectName(u"staffel_menge_%1"_s.arg(i));
    _staffel_menge[i]->setToolTip(t(u"Ab welcher Menge dieser Preis gilt (leer = keine Stufe)."_s));
    _staffel_preis[i] = eingabe(u"staffel_preis_%1"_s.arg(i), t(u"z. B. 5,99"_s));
    staffelgitter->addWidget(new QLabel(t(u"ab"_s)), i, 0);
    staffelgitter->addWidget(_staffel_menge[i], i, 1);
    staffelgitter->addWidget(new QLabel(t(u"Stück  →"_s)), i, 2);
    staffelgitter->addWidget(_staffel_preis[i], i, 3);
    theme::zahlfelder_einrichten(_staffel_menge[i]);
  }
  // Column 4 holds nothing and takes the spare width, which keeps the four used columns together
  // at the left.
  staffelgitter->setColumnStretch(4, 1);
  _staffelbereich->hide();

  feld_quell_basis = new QComboBox;
  feld_quell_basis->setObjectName(u"feld_quell_basis"_s);
  feld_quell_basis->addItem(t(u"Automatisch (bekannter Großhandel netto)"_s), u"auto"_s);
  feld_quell_basis->addItem(t(u"Brutto"_s), u"brutto"_s);
  feld_quell_basis->addItem(t(u"Netto"_s), u"netto"_s);
  feld_quell_basis->setToolTip(
      t(u"Automatisch erkennt bekannte Großhändler als Nettoquelle. Für Sonderfälle kann die Angabe je Händlerquelle überschrieben werden."_s));
  feld_faktor = eingabe(u"feld_faktor"_s, u"1"_s);
  feld_faktor->setMaximumWidth(80);
  feld_faktor->setToolTip(
      t(u"Nur nötig, wenn dieser Händler eine andere Gebindegröße führt.\n\nBeispiel: Sie vergleichen auf 1 kg, dieser Shop verkauft 2 kg.\nDann hier 0,5 eintragen – die zusammengefasste Ansicht rechnet\nden Preis damit um, statt dass Sie jedes Mal selbst rechnen.\n\nDer gelesene Preis bleibt unverändert; umgerechnet wird nur für\nden Vergleich."_s));
  auto* reihe2 = new Flussbereich;
  reihe2->addWidget(kachel(t(u"Händlerpreis"_s), {feld_quell_basis}));
  reihe2->addWidget(kachel(t(u"Umrechnung"_s), {feld_faktor}));
  theme::klappliste_einrichten(feld_vk_basis, feld_quell_basis);
  theme::zahlfelder_einrichten(feld_mwst);

  auto* schritt1 = new QGroupBox(t(u"Schritt 1  –  Artikel benennen und Seite laden"_s));
  auto* s1 = new QVBoxLayout(schritt1);
  s1->addWidget(block(t(u"Eigene Artikelnummer"_s), true, feld_nummer, t(u"Ihre Nummer aus dem eigenen System"_s)));
  s1->addWidget(block(t(u"Bezeichnung"_s), false, feld_bezeichnung, t(u"Optional, zur Wiedererkennung in der Liste"_s)));
  s1->addWidget(block(t(u"Bereich"_s), false, feld_bereich, t(u"Optional, z. B. Warengruppe"_s)));
  s1->addWidget(block(t(u"Markt / Anmeldung"_s), false, feld_profil, t(u"Browser-Profil dieses Artikels"_s)));
  s1->addWidget(block(
      t(u"Adresse der Produktseite"_s), true, adresszeile,
      t(u"Die Seite des Artikels beim Lieferanten – nicht die Suchergebnisseite. Adresse unbekannt? „Im Web suchen“ drücken."_s)));
  s1->addWidget(reihe1);
  s1->addWidget(btn_staffel);
  s1->addWidget(_staffelbereich);
  s1->addWidget(reihe2);

  // Step 2.
  feldtabelle = new QTableWidget(0, 4);
  feldtabelle->setObjectName(u"feldtabelle"_s);
  feldtabelle->setHorizontalHeaderLabels(kopftitel(picker::FELD_SPALTEN(), {0, 3}));
  feldtabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
  // _gewaehlte_zeile() takes the top row of the first selected range, which identifies the field
  // because no more than one row can be selected.
  feldtabelle->setSelectionMode(QAbstractItemView::SingleSelection);
  feldtabelle->verticalHeader()->hide();
  feldtabelle->verticalHeader()->setDefaultSectionSize(ZEILENHOEHE);
  feldtabelle->horizontalHeader()->setMinimumSectionSize(80);
  feldtabelle->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  feldtabelle->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  feldtabelle->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  feldtabelle->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
  // A double click is left out on purpose here: it starts marking on the page, so names are edited
  // by the edit key or by clicking a selected cell again.
  feldtabelle->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);

  btn_markieren = new QPushButton(t(u"Stelle auf der Seite festlegen"_s));
  btn_markieren->setProperty("rolle", u"haupt"_s);
  btn_felder = new QPushButton(t(u"Felder hinzufügen …"_s));
  btn_felder->setToolTip(
      t(u"Mehrere Felder auf einmal auswählen: Bezeichnung, Staffelpreis, Staffelmenge, Artikelnummer und weitere"_s));
  btn_umbenennen = new QPushButton(t(u"Umbenennen"_s));
  btn_entfernen = new QPushButton(t(u"Feld entfernen"_s));
  btn_auto = new QPushButton(t(u"Felder automatisch erkennen"_s));
  btn_auto->setToolTip(
      t(u"Sucht die Felder selbständig. Liefert der Shop seine Produktdaten\nmaschinenlesbar mit (die meisten tun das), werden sie von dort\ngenommen – das ist genauer als jedes Anklicken und geht auch\ndann nicht kaputt, wenn der Shop sein Aussehen ändert."_s));
  btn_testen = new QPushButton(t(u"Alle Felder testen"_s));
  btn_vorlage = new QPushButton(t(u"Als Shop-Vorlage speichern"_s));
  btn_vorlage->setToolTip(
      t(u"Merkt sich diesen Feldaufbau für alle Artikel desselben Shops.\nNeue Artikel dieses Shops übernehmen ihn dann automatisch."_s));
  feld_warte = new QSpinBox;
  feld_warte->setObjectName(u"feld_warte"_s);
  feld_warte->setRange(0, 60000);
  feld_warte->setSingleStep(500);
  feld_warte->setSuffix(u" ms"_s);
  feld_warte->setToolTip(
      t(u"Nur nötig, wenn dieser Shop besonders langsam nachlädt.\n0 = Standardwert aus den Einstellungen verwenden."_s));
  theme::zahlfelder_einrichten(feld_warte);
  Flussbereich* knoepfe = theme::knopfzeile(btn_markieren, btn_felder, btn_umbenennen, btn_entfernen, btn_auto,
                                            btn_testen, btn_vorlage,
                                            picker::beschriftung(t(u"Zusätzliche Wartezeit"_s), u"hinweis"_s),
                                            feld_warte);

  _statusrahmen = new QFrame;
  // The style sheet in _melden() selects the frame by this name, so both have to be renamed
  // together.
  _statusrahmen->setObjectName(u"statusrahmen"_s);
  _statusrahmen->setProperty("rolle", u"statusfeld"_s);
  _status_titel = picker::beschriftung(QString(), u"titel"_s);
  _status_titel->setObjectName(u"status_titel"_s);
  _status_text = picker::beschriftung(QString(), u"hinweis"_s);
  _status_text->setObjectName(u"status_text"_s);
  auto* statuslayout = new QVBoxLayout(_statusrahmen);
  statuslayout->addWidget(_status_titel);
  statuslayout->addWidget(_status_text);

  auto* schritt2 = new QGroupBox(t(u"Schritt 2  –  Felder auf der Seite markieren"_s));
  auto* s2 = new QVBoxLayout(schritt2);
  s2->addWidget(feldtabelle);
  s2->addWidget(knoepfe);
  s2->addWidget(_statusrahmen);

  auto* spalte = new QWidget;
  auto* spaltenlayout = new QVBoxLayout(spalte);
  spaltenlayout->addWidget(schritt1);
  spaltenlayout->addWidget(schritt2);
  spaltenlayout->addStretch(1);
  _links = new QScrollArea;
  _links->setObjectName(u"links"_s);
  _links->setFrameShape(QFrame::NoFrame);
  _links->setWidgetResizable(true);
  _links->setMinimumWidth(360);
  _links->setWidget(spalte);

  // 2. Splitter with the live page.
  ansicht = new QWebEngineView;
  ansicht->setObjectName(u"ansicht"_s);
  ansicht->setMinimumHeight(180);
  // Needs the filled profile list, because the page is made for the chosen profile. When none is
  // returned, the view keeps the page it creates by itself.
  if (QWebEnginePage* seite = browser::bedienseite(ansicht, _profilname())) ansicht->setPage(seite);
  _teiler = new QSplitter(Qt::Horizontal);
  _teiler->addWidget(_links);
  _teiler->addWidget(ansicht);
  // The user may push the left column shut but not the page. With the stretch factors 0 and 1, a
  // growing window gives its extra width to the page.
  _teiler->setCollapsible(0, true);
  _teiler->setCollapsible(1, false);
  _teiler->setStretchFactor(0, 0);
  _teiler->setStretchFactor(1, 1);
  aussen->addWidget(_teiler, 1);
  // Called after both panes were added, because the sizes refer to them in order. 580 and 700 add
  // up to the default window width of 1280.
  layouthilfe::teiler_merken(_teiler, _datenbank, einstellungstabelle::picker_teiler, {580, 700});

  // 3. Bottom row.
  btn_abbrechen = new QPushButton(t(u"Abbrechen"_s));
  btn_speichern = new QPushButton(t(u"Speichern"_s));
  btn_speichern->setProperty("rolle", u"haupt"_s);
  btn_speichern->setDefault(true);
  auto* fuss = new QHBoxLayout;
  fuss->addWidget(picker::beschriftung(t(u"*  Pflichtangabe"_s), u"hinweis"_s), 1);
  fuss->addWidget(btn_abbrechen);
  fuss->addWidget(btn_speichern);
  aussen->addLayout(fuss);
  theme::beschriftung_sichern(btn_laden, btn_websuche, btn_adresse, btn_speichern, btn_abbrechen);

  // Prefill from the edited row.
  if (bearbeiten) {
    const Quelle& zeile = *_artikel;
    feld_nummer->setText(spaltentext(zeile, u"eigene_nummer"_s));
    feld_bezeichnung->setText(spaltentext(zeile, u"bezeichnung"_s));
    feld_url->setText(spaltentext(zeile, u"url"_s));
    feld_bereich->setText(spaltentext(zeile, u"bereich"_s));
    feld_ean->setText(spaltentext(zeile, u"ean"_s));
    feld_marke->setText(spaltentext(zeile, u"marke"_s));
    feld_inhalt->setText(spaltentext(zeile, u"inhalt"_s));
    feld_notiz->setText(spaltentext(zeile, u"notiz"_s));
    const Wert preis = Datenbank::_wert(zeile, u"eigener_preis"_s);
    // A missing or empty price leaves the input blank. A number is shown in German form; text that
    // does not read as a number is shown unchanged, so the user can see and correct it.
    if (!preis.ist_null() && !preis.text().isEmpty()) {
      const std::optional<double> zahl = preis.zahl();
      feld_vk->setText(zahl ? price_parse::format_de(*zahl) : preis.text());
    }
    waehlen(feld_vk_basis, Datenbank::_wert(zeile, u"vk_preisbasis"_s, u"brutto"_s).text());
    // A row with this column sets the rate, and to 0.0 if the column holds no number. A row
    // without it keeps the 19.0 from above.
    if (zeile.hat(u"mwst_satz"_s)) {
      const Wert satz = zeile.wert(u"mwst_satz"_s);
      feld_mwst->setValue(satz.zahl().value_or(0.0));
    }
    waehlen(feld_quell_basis, Datenbank::_wert(zeile, u"quell_preisbasis"_s, u"auto"_s).text());
    // A factor within 0.0001 of 1 is the normal case and leaves the input empty with its
    // placeholder "1"; werte() falls back to 1.0 for it. Other factors are written out.
    if (const std::optional<double> faktor = Datenbank::_wert(zeile, u"faktor"_s).zahl();
        faktor && std::abs(*faktor - 1.0) > 0.0001)
      feld_faktor->setText(faktortext(*faktor));
    feld_warte->setValue(int(Datenbank::_wert(zeile, u"warte_ms"_s, 0).ganz().value_or(0)));
  }

  // Own tiers.
  connect(btn_staffel, &QToolButton::toggled, this, [this](bool an) {
    btn_staffel->setArrowType(an ? Qt::DownArrow : Qt::RightArrow);
    _staffelbereich->setVisible(an);
  });
  // Own tiers are stored under the article number, so they can be fetched just for an existing
  // article with a number. In source-only mode they belong to the shared data and are not loaded.
  if (_datenbank && bearbeiten && !_nur_quelle && !texte::ist_leer(feld_nummer->text())) {
    Eigenstaffel stufen;
    try {
      stufen = _datenbank->eigene_staffel_holen(texte::trimmen(feld_nummer->text()));
    } catch (const std::exception&) {
      stufen.clear();  // unreadable tiers count as none
    }
    for (int i = 0; i < 3 && i < int(stufen.size()); ++i) {
      // The limit is applied while the value is still 64 bits wide; converting a huge quantity to
      // int first could yield a wrong or negative number.
      _staffel_menge[i]->setValue(int(std::min<qint64>(stufen[i].ab_menge, 999999)));
      _staffel_preis[i]->setText(price_parse::format_de(stufen[i].preis));
    }
    if (!stufen.empty()) btn_staffel->setChecked(true);
  }

  // Source-only mode: the shared master data belong to the article and stay read-only here.
  if (_nur_quelle) {
    const QString erklaerung =
        t(u"Grau dargestellte Angaben gehören zum Oberartikel und gelten für alle Quellen. Hier bearbeiten Sie nur Händleradresse, Marktprofil, Umrechnung und Preisstellen."_s);
    // Read-only inputs still let the user select and copy their text. A combo box has no such
    // state, so it and the tax rate are disabled. Either way the values stay in the widgets and
    // werte() returns them unchanged.
    for (QLineEdit* feld :
         {feld_nummer, feld_bezeichnung, feld_bereich, feld_vk, feld_ean, feld_marke, feld_inhalt, feld_notiz}) {
      feld->setReadOnly(true);
      feld->setToolTip(erklaerung);
    }
    feld_vk_basis->setEnabled(false);
    feld_mwst->setEnabled(false);
    btn_staffel->hide();
    _staffelbereich->hide();
    QLabel* hinweis = picker::beschriftung(erklaerung, u"hinweis"_s);
    // No member points to this label; _farben_auffrischen() finds it by this name.
    hinweis->setObjectName(u"nur_quelle_hinweis"_s);
    hinweis->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(farben.akzent));
    s1->addWidget(hinweis);
  }

  // Wiring: every slot runs behind the windows' boundary.
  const auto sicher = [this](auto tun) { return fenster::grenze(this, _datenbank, std::move(tun)); };
  connect(btn_laden, &QPushButton::clicked, this, sicher([this] { seite_laden(); }));
  connect(feld_url, &QLineEdit::returnPressed, this, sicher([this] { seite_laden(); }));
  // The hint spoke of the address as it was; a changed address is judged at the next load.
  connect(feld_url, &QLineEdit::textEdited, this, [this] { _adresshinweis_verbergen(); });
  connect(btn_websuche, &QPushButton::clicked, this, sicher([this] { websuche_oeffnen(); }));
  connect(btn_adresse, &QPushButton::clicked, this, sicher([this] { adresse_uebernehmen(); }));
  connect(feld_profil, &QComboBox::currentIndexChanged, this, sicher([this] { _profil_gewechselt(); }));
  connect(btn_markieren, &QPushButton::clicked, this, sicher([this] { markieren_starten(); }));
  connect(btn_felder, &QPushButton::clicked, this, sicher([this] { _felder_hinzufuegen(); }));
  connect(btn_umbenennen, &QPushButton::clicked, this, sicher([this] { _umbenennen(); }));
  connect(btn_entfernen, &QPushButton::clicked, this, sicher([this] { _entfernen(); }));
  connect(btn_auto, &QPushButton::clicked, this, sicher([this] { auto_suchen(); }));
  connect(btn_testen, &QPushButton::clicked, this, sicher([this] { testen(); }));
  connect(btn_vorlage, &QPushButton::clicked, this, sicher([this] { als_vorlage_speichern(); }));
  connect(btn_speichern, &QPushButton::clicked, this, sicher([this] { pruefen_und_schliessen(); }));
  // reject() ends in done(), which releases the page, so cancelling needs no extra step.
  connect(btn_abbrechen, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_ganze_seite, &QPushButton::toggled, this, sicher([this](bool an) { _ganze_seite(an); }));
  connect(btn_tour, &QPushButton::clicked, this, sicher([this] { tour_starten(); }));
  // The signal also fires while code fills the table; _sperre tells the slot which changes to
  // ignore.
  connect(feldtabelle, &QTableWidget::cellChanged, this, sicher([this](int zeile, int spalte_) {
    _zelle_geaendert(zeile, spalte_);
  }));
  connect(feldtabelle, &QTableWidget::cellDoubleClicked, this, sicher([this](int zeile, int) {
    // markieren_starten() takes no row, so the clicked one has to become the selected one first.
    feldtabelle->selectRow(zeile);
    markieren_starten();
  }));
  connect(ansicht, &QWebEngineView::loadStarted, this, sicher([this] { _laden_begonnen(); }));
  connect(ansicht, &QWebEngineView::loadFinished, this, sicher([this](bool ok) { _geladen(ok); }));
  // Connects the first page. A page set later by a change of profile is connected in
  // _profil_gewechselt().
  _seite_verbinden(ansicht->page());
  _poll = new QTimer(this);
  _poll->setObjectName(u"poll"_s);
  _poll->setInterval(150);
  connect(_poll, &QTimer::timeout, this, sicher([this] { _abfragen(); }));
  _bereitschaft = new QTimer(this);
  _bereitschaft->setInterval(bereit_takt_ms);
  connect(_bereitschaft, &QTimer::timeout, this, sicher([this] { _bereit_pruefen(); }));
  // Fires once per start, in contrast to the two repeating timers above, and ends the waiting for
  // a page. None of the three is started here.
  _ladefrist = new QTimer(this);
  _ladefrist->setSingleShot(true);
  connect(_ladefrist, &QTimer::timeout, this, sicher([this] { _bereit_machen(true); }));

  // The table is already connected at this point; the lock inside keeps the filling from being
  // taken for edits.
  tabelle_fuellen();
  _seitenknoepfe(false);
  _melden(t(u"Adresse eintragen und auf „Seite laden“ drücken."_s));
  // The short delay lets the window appear before the load begins. Because the dialog is the
  // timer's context, the call is dropped if the dialog is gone by then.
  if (bearbeiten && !texte::ist_leer(feld_url->text()))
    QTimer::singleShot(200, this, sicher([this] { seite_laden(); }));
}

ArtikelDialog::~ArtikelDialog() {
  // The page runs its pending script callbacks while the view tears it down: they must find
  // the dialog finished, not ask its half-destroyed view.
  _laedt = false;
  // Raising both counters makes everything noted under an earlier number recognisable as outdated.
  ++_seitenstand;
  ++_ladung;
  if (_poll) _poll->stop();
  if (_bereitschaft) _bereitschaft->stop();
  if (_ladefrist) _ladefrist->stop();
  // Ended while the members still exist, because the callback handed to the tour writes to _tour.
  if (_tour) _tour->beenden();
}

// ---- small helpers ---------------------------------------------------------------------------


std::optional<int> ArtikelDialog::_gewaehlte_zeile() const {
  // The result is a valid index into _felder as long as that list is not changed. Nullopt covers a
  // table not yet built, no selection and a row beyond the list.
  if (!feldtabelle) return std::nullopt;
  const QList<QTableWidgetSelectionRange> bereiche = feldtabelle->selectedRanges();
  if (bereiche.isEmpty()) return std::nullopt;
  const int zeile = bereiche.first().topRow();
  if (zeile < 0 || zeile >= int(_felder.size())) return std::nullopt;
  return zeile;
}

// Reads the data of the entry, and falls back to the standard profile when there is no list or no
// choice.
QString ArtikelDialog::_profilname() const {
  const QString name = feld_profil ? feld_profil->currentData().toString() : QString();
  return name.isEmpty() ? browser::STANDARD : name;
}

QString ArtikelDialog::_preisbasis() const {
  const QString basis = feld_quell_basis ? feld_quell_basis->currentData().toString() : QString();
  // The address goes along because the choice "auto" names no basis by itself; it depends on the
  // shop.
  return db::effektive_preisbasis(basis, feld_url ? texte::trimmen(feld_url->text()) : QString());
}

// ---- values handed back ----------------------------------------------------------------------

picker::Artikelwerte ArtikelDialog::werte() const {
  // A snapshot of the inputs as they stand. Nothing is refused here: a missing number or address
  // comes back as empty text, and unusable optional values are replaced by defaults.
  picker::Artikelwerte w;
  w.eigene_nummer = texte::trimmen(feld_nummer->text());
  w.bezeichnung = texte::trimmen(feld_bezeichnung->text());
  w.bereich = texte::trimmen(feld_bereich->text());
  w.browserprofil = _profilname();
  w.eigener_preis = betrag_aus(feld_vk->text());
  // Anything other than "netto" counts as "brutto", so no third value can leave the dialog.
  w.vk_preisbasis = feld_vk_basis->currentData().toString() == u"netto"_s ? u"netto"_s : u"brutto"_s;
  w.mwst_satz = std::clamp(feld_mwst->value(), 0.0, 100.0);
  w.notiz = texte::trimmen(feld_notiz->text());
  w.ean = texte::trimmen(feld_ean->text());
  w.marke = texte::trimmen(feld_marke->text());
  w.inhalt = texte::trimmen(feld_inhalt->text());
  w.url = texte::trimmen(feld_url->text());
  w.warte_ms = std::clamp(feld_warte->value(), 0, 60000);

  QString faktor_text = texte::trimmen(feld_faktor->text());
  // "0,5" becomes "0.5", the form the number reader is given.
  faktor_text.replace(u',', u'.');
  const std::optional<double> faktor = zahltext::lesen(faktor_text);
  // A factor multiplies prices, so it has to be finite and above zero. Empty text, words, "0" and
  // "-2" therefore all yield 1.0, which leaves prices as they are.
  w.faktor = faktor && std::isfinite(*faktor) && *faktor > 0.0 ? *faktor : 1.0;

  const QString basis = feld_quell_basis->currentData().toString();
  w.quell_preisbasis = basis == u"brutto"_s || basis == u"netto"_s ? basis : u"auto"_s;

  // Three sources in order of preference: the value of the image field, the address in _bild_url,
  // and the one stored with the article. If an earlier one is not a usable web address, the next
  // one is asked.
  std::optional<QString> bild;
  for (const Feld& feld : _felder)
    if (feld.name == QString::fromUtf8(db::PRODUKTBILD_NAME)) {
      bild = bildadresse(feld.wert.value_or(QString()));
      // The first field with this name decides, even if its value turns out unusable; later ones
      // of the same name are not looked at.
      break;
    }
  if (!bild && _bild_url) bild = bildadresse(*_bild_url);
  if (!bild && _artikel) {
    // Keeps the stored picture when this session found none, so editing an article for another
    // reason does not lose it.
    const QString gespeichert = texte::trimmen(spaltentext(*_artikel, u"bild_url"_s));
    if (!gespeichert.isEmpty()) bild = gespeichert;
  }
  w.bild_url = bild.value_or(QString());
  return w;
}

Feldsatz ArtikelDialog::feldliste() const {
  Feldsatz kopie;
  // Copies entry by entry, so filling the unset options here does not touch the dialog's own list,
  // and the caller may change the result freely.
  for (Feld feld : _felder) {
    if (!feld.selektor_alt) feld.selektor_alt = QStringList{};
    if (!feld.wert) feld.wert = QString();
    kopie.push_back(std::move(feld));
  }
  return kopie;
}

std::vector<Staffelstufe> ArtikelDialog::staffel() const {
  std::vector<Staffelstufe> stufen;
  for (int i = 0; i < 3; ++i) {
    const int menge = _staffel_menge[i]->value();
    const std::optional<double> preis = betrag_aus(_staffel_preis[i]->text());
    // A tier starts at 2 pieces, since a price for one piece is the normal price. 6 with "5,99" is
    // kept; 1 with "5,99", or 6 without a price, is skipped. Skipped rows leave no gap, and the
    // order is that of the inputs, not sorted by quantity.
    if (menge >= 2 && preis && *preis > 0.0) stufen.push_back({Wert(qint64(menge)), Wert(*preis)});
  }
  return stufen;
}

// ---- field table -----------------------------------------------------------------------------

void ArtikelDialog::tabelle_fuellen() {
  // Rebuilds all rows from _felder, so it can be called after any change to the list.
  const Farben& farben = theme::palette(_dunkel);
  // Setting items fires cellChanged. Without the lock, _zelle_geaendert() would write half-built
  // rows back into _felder.
  _sperre = true;
  feldtabelle->setRowCount(int(_felder.size()));
  for (int zeile = 0; zeile < int(_felder.size()); ++zeile) {
    const Feld& feld = _felder[zeile];
    const bool bild = db::ist_produktbild_feld(feld);

    auto* name = new QTableWidgetItem(sprache::feldname(feld.name));
    if (bild) {
      name->setFlags(name->flags() & ~Qt::ItemIsEditable);
      name->setToolTip(t(u"Standardfeld: wird automatisch aus den Produktdaten oder dem Vorschaubild der Seite gelesen."_s));
    }
    // The table owns its items: setItem takes the new one and deletes the one that was in the cell
    // before.
    feldtabelle->setItem(zeile, 0, name);

    auto* preis = new QTableWidgetItem;
    preis->setFlags((preis->flags() & ~Qt::ItemIsEditable) | Qt::ItemIsUserCheckable);
    // The box of the image field is greyed out as well, because a picture address is not read as a
    // price.
    if (bild) preis->setFlags(preis->flags() & ~Qt::ItemIsUserCheckable & ~Qt::ItemIsEnabled);
    preis->setCheckState(feld.ist_preis ? Qt::Checked : Qt::Unchecked);
    preis->setToolTip(t(u"Aus dem Text wird eine Zahl gelesen (für Preise, Grundpreise, Staffelpreise)."_s));
    feldtabelle->setItem(zeile, 1, preis);

    const QString art = picker::quelle_von(feld);
    auto* quelle = new QTableWidgetItem(picker::QUELLE_TEXT(art));
    quelle->setFlags(quelle->flags() & ~Qt::ItemIsEditable);
    quelle->setForeground(quellfarbe(farben, art));
    if (art == u"daten"_s) {
      quelle->setToolTip(
          t(u"Der Wert kommt aus den Produktdaten, die der Shop\nmaschinenlesbar mitliefert. Diese Quelle geht auch\ndann nicht kaputt, wenn der Shop sein Aussehen ändert."_s));
    } else if (art == u"seite"_s) {
      quelle->setToolTip(
          t(u"Der Wert wird an einer angeklickten Stelle der Seite\nabgelesen. Baut der Shop die Seite um, muss die Stelle\nneu markiert werden."_s));
    } else {
      quelle->setToolTip(
          t(u"Für dieses Feld ist noch nichts festgelegt – es wird\nbei der Abfrage übersprungen."_s));
    }
    feldtabelle->setItem(zeile, 2, quelle);

    // Item texts are plain text: values read from shop pages never render as markup. The cell
    // may show the field test's verdict, which is never the value.
    auto* wertzelle = new QTableWidgetItem(_anzeige(zeile));
    wertzelle->setFlags(wertzelle->flags() & ~Qt::ItemIsEditable);
    wertzelle->setToolTip(feld.selektor.isEmpty() ? t(u"noch nichts festgelegt"_s) : layouthilfe::tipp(feld.selektor));
    feldtabelle->setItem(zeile, 3, wertzelle);
  }
  _sperre = false;

  const int kopf = feldtabelle->horizontalHeader()->sizeHint().height();
  // With a header of 40 pixels, three fields give 40 + 3 * 26 + 10 = 128. Fewer than two fields
  // count as two, and seven would give 232 and are held at 210. Equal minimum and maximum fix the
  // height, so further rows scroll inside the table.
  const int hoehe = std::clamp(kopf + ZEILENHOEHE * std::max(2, int(_felder.size())) + 10, 96, 210);
  feldtabelle->setMinimumHeight(hoehe);
  feldtabelle->setMaximumHeight(hoehe);
  // Selects a field when none is selected, so the buttons that work on the selected row have one
  // from the start. An existing selection is left alone.
  if (!_felder.empty() && !_gewaehlte_zeile()) feldtabelle->selectRow(0);
}

void ArtikelDialog::_zelle_geaendert(int zeile, int spalte) {
  // Takes the user's edits over into _felder. The lock marks changes made by code, and the range
  // check keeps a row without a field from being used as an index.
  if (_sperre || zeile < 0 || zeile >= int(_felder.size())) return;
  Feld& feld = _felder[zeile];
  QTableWidgetItem* zelle = feldtabelle->item(zeile, spalte);
  if (!zelle) return;
  if (db::ist_produktbild_feld(feld)) {
    // The image field keeps its name and is never a price.
    _sperre = true;
    // The fixed constant is stored, while the cell shows its translation.
    feld.name = QString::fromUtf8(db::PRODUKTBILD_NAME);
    feld.ist_preis = false;
    if (spalte == 0) zelle->setText(sprache::feldname(feld.name));
    if (spalte == 1) zelle->setCheckState(Qt::Unchecked);
    _sperre = false;
    return;
  }
  if (spalte == 0) {
    const QString neu = texte::trimmen(zelle->text());
    const QString gezeigt = sprache::feldname(feld.name);
    // The setText() calls below fire cellChanged again; the lock ends that second call at the top.
    _sperre = true;
    // The cell shows the name in the interface language; left as shown, the stored name stays.
    if (neu.isEmpty() || neu == gezeigt) {
      if (zelle->text() != gezeigt) zelle->setText(gezeigt);
    } else {
      feld.name = neu;
      if (zelle->text() != neu) zelle->setText(neu);
    }
    _sperre = false;
    _melden(_status_titel->text(), _status_art);  // the open-field list may name it
  } else if (spalte == 1) {
    // Changes how the text will be read; the value read last stays as it is.
    feld.ist_preis = zelle->checkState() == Qt::Checked;
  }
}

void ArtikelDialog::_umbenennen() {
  const std::optional<int> zeile = _gewaehlte_zeile();
  if (!zeile) {
    _melden(t(u"Bitte zuerst ein Feld in der Liste auswählen."_s), u"warnung"_s);
    return;
  }
  if (db::ist_produktbild_feld(_felder[*zeile])) {
    _melden(t(u"Produktbild ist ein festes Standardfeld."_s), u"warnung"_s);
    return;
  }
  // The user sees and edits the translated name, so the comparison below must use this text and
  // not the stored name.
  const QString gezeigt = sprache::feldname(_felder[*zeile].name);
  const std::optional<QString> antwort =
      rueckfrage::text_eingeben(this, t(u"Feld umbenennen"_s), t(u"Neuer Name:"_s), gezeigt);
  // Cancelled, blank and unchanged answers all leave the field alone. Without the last test,
  // pressing OK at once would replace the stored name by its translation.
  if (!antwort || texte::ist_leer(*antwort) || texte::trimmen(*antwort) == gezeigt) return;
  _felder[*zeile].name = texte::trimmen(*antwort);
  tabelle_fuellen();
  feldtabelle->selectRow(*zeile);
  // Repeats the current message with its kind, which rebuilds the list of open fields with the new
  // name.
  _melden(_status_titel->text(), _status_art);
}

void ArtikelDialog::_entfernen() {
  const std::optional<int> zeile = _gewaehlte_zeile();
  if (!zeile) {
    _melden(t(u"Bitte zuerst ein Feld in der Liste auswählen."_s), u"warnung"_s);
    return;
  }
  if (db::ist_produktbild_feld(_felder[*zeile])) {
    _melden(t(u"Produktbild bleibt als Standardfeld bestehen. Wird kein Bild gefunden, bleibt sein Wert einfach leer."_s),
            u"warnung"_s);
    return;
  }
  if (_felder.size() <= 1) {
    _melden(t(u"Mindestens ein Feld muss bestehen bleiben."_s), u"warnung"_s);
    return;
  }
  // Copied before the erase, because the message below still needs it.
  const QString name = sprache::feldname(_felder[*zeile].name);
  _felder.erase(_felder.begin() + *zeile);
  // The test verdicts run parallel to _felder but may be fewer. Erasing the same position keeps
  // the later verdicts beside their own fields.
  if (*zeile < int(_testanzeige.size())) _testanzeige.erase(_testanzeige.begin() + *zeile);
  if (_ziel) _ziel.reset();  // row numbers moved; a running mark must not land on another field
  tabelle_fuellen();
  _melden(t(u"Feld „{name}“ entfernt."_s).replace(u"{name}"_s, name));
}

void ArtikelDialog::_felder_hinzufuegen() {
  QStringList namen;
  // The stored names are passed, not the translated ones.
  for (const Feld& feld : _felder) namen << feld.name;
  FelderWaehlenDialog waehler(this, namen, [](const QString& text, const QString& rolle) {
    return picker::beschriftung(text, rolle);
  });
  // exec() blocks until the chooser closes. Cancelling and choosing nothing both leave the list
  // and the status text untouched.
  if (waehler.exec() != QDialog::Accepted) return;
  const std::vector<Feld> neu = waehler.auswahl();
  if (neu.empty()) return;
  QStringList angelegt;
  for (const Feld& eintrag : neu) {
    // Name and price flag are taken over; the other parts start empty, so a new field is open
    // until a place for it is set.
    Feld feld;
    feld.name = eintrag.name;
    feld.selektor_alt = QStringList{};
    feld.ist_preis = eintrag.ist_preis;
    feld.wert = QString();
    _felder.push_back(feld);
    angelegt << sprache::feldname(feld.name);
  }
  tabelle_fuellen();
  // New fields go to the end, so the last one added becomes the selected row.
  feldtabelle->selectRow(int(_felder.size()) - 1);
  // The singular text has no {anzahl}, and replacing it there simply does nothing. That is why
  // both texts can share the same chain.
  _melden((angelegt.size() == 1 ? t(u"1 Feld angelegt: {namen}. Jetzt „{knopf}“ drücken oder auf der Seite markieren."_s)
                                : t(u"{anzahl} Felder angelegt: {namen}. Jetzt „{knopf}“ drücken oder einzeln markieren."_s))
              .replace(u"{anzahl}"_s, QString::number(angelegt.size()))
              .replace(u"{namen}"_s, angelegt.join(u", "_s))
              .replace(u"{knopf}"_s, btn_auto->text()));
}

void ArtikelDialog::feld_anlegen(const QString& name, bool ist_preis) {
  // The name is appended as given, neither trimmed nor compared with the names already in the
  // list. The new row is selected, ready for marking.
  Feld feld;
  feld.name = name;
  feld.selektor_alt = QStringList{};
  feld.ist_preis = ist_preis;
  feld.wert = QString();
  _felder.push_back(feld);
  tabelle_fuellen();
  feldtabelle->selectRow(int(_felder.size()) - 1);
  _melden(t(u"Feld „{name}“ angelegt – jetzt auf der Seite markieren."_s).replace(u"{name}"_s, sprache::feldname(name)));
}

// ---- status box, full-page mode, profile -----------------------------------------------------

void ArtikelDialog::_melden(const QString& titel, const QString& art) {
  const QString farbe = meldefarbe(theme::palette(_dunkel), art);
  // Unknown kinds are stored as "neutral". Storing the kind lets other methods repeat the current
  // message after a rename or a change of colours.
  _status_art = art == u"gut"_s || art == u"warnung"_s || art == u"fehler"_s ? art : u"neutral"_s;
  // The selector names the frame, so its border does not spread to the labels inside.
  _statusrahmen->setStyleSheet(u"QFrame#statusrahmen { border-left: 4px solid %1; }"_s.arg(farbe));
  _status_titel->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(farbe));
  _status_titel->setText(titel);

  // Collected anew with each message, so callers that changed a selector or a name just have to
  // report something to bring this line up to date.
  QStringList offen;
  for (const Feld& feld : _felder)
    if (feld.selektor.isEmpty()) offen << sprache::feldname(feld.name);
  _status_text->setText(offen.isEmpty() ? t(u"Alle Felder sind markiert."_s)
                                        : t(u"Noch nicht festgelegt: "_s) + offen.join(u", "_s));
  _kurzinfo_auffrischen();
}

void ArtikelDialog::_adresse_melden(const QString& text, const QString& art) {
  _melden(text, art);
  // Remembered apart from the status kind, because the status box may show a newer message when
  // the theme changes while this hint still stands.
  _adresshinweis_art = art;
  _adresshinweis->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(meldefarbe(theme::palette(_dunkel), art)));
  _adresshinweis->setText(text);
  _adresshinweis->show();
}

void ArtikelDialog::_adresshinweis_verbergen() {
  // Touches the hint alone; the same message in the status box remains until the next one.
  _adresshinweis->hide();
  _adresshinweis->clear();
}

void ArtikelDialog::_farben_auffrischen() {
  const Farben& farben = theme::palette(_dunkel);
  // Recolours the existing items instead of refilling the table, which keeps the selection and an
  // open edit. Both lengths are checked because table and list are separate.
  for (int zeile = 0; zeile < feldtabelle->rowCount() && zeile < int(_felder.size()); ++zeile)
    if (QTableWidgetItem* quelle = feldtabelle->item(zeile, 2))
      quelle->setForeground(quellfarbe(farben, picker::quelle_von(_felder[std::size_t(zeile)])));
  _melden(_status_titel->text(), _status_art);
  // isHidden() asks whether the label itself was hidden. isVisible() would also be false while the
  // whole left column is hidden, and the hint would then come back in the old colour.
  if (!_adresshinweis->isHidden())
    _adresshinweis->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(meldefarbe(farben, _adresshinweis_art)));
  if (auto* hinweis = findChild<QLabel*>(u"nur_quelle_hinweis"_s))
    hinweis->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(farben.akzent));
}

void ArtikelDialog::changeEvent(QEvent* ereignis) {
  QDialog::changeEvent(ereignis);
  // A theme switch restyles the application and with it this window; the colours set here
  // from the palette follow only when the application's theme really changed.
  if (ereignis->type() != QEvent::StyleChange || theme::dunkel_aktiv() == _thema_stand) return;
  // Noted before recolouring, so a further style event caused by it finds no difference and ends
  // above.
  _thema_stand = theme::dunkel_aktiv();
  _dunkel = _thema_stand;
  _farben_auffrischen();
}

void ArtikelDialog::_kurzinfo_auffrischen() {
  // The line stands in for the left column, so it is filled just while that column is hidden.
  if (!_browser_an) {
    _kurzinfo->clear();
    return;
  }
  const QString nummer = texte::trimmen(feld_nummer->text());
  QStringList teile{nummer.isEmpty() ? t(u"(ohne Nummer)"_s) : nummer};
  const QString name = texte::trimmen(feld_bezeichnung->text());
  if (!name.isEmpty()) teile << name;
  const QString shop = db::domain_von(texte::trimmen(feld_url->text()));
  if (!shop.isEmpty()) teile << shop;
  QStringList offen;
  for (const Feld& feld : _felder)
    if (feld.selektor.isEmpty()) offen << sprache::feldname(feld.name);
  _kurzinfo->setText(teile.join(u"  ·  "_s) + u"   —   "_s +
                     (offen.isEmpty() ? t(u"alle Felder markiert"_s) : t(u"noch offen: "_s) + offen.join(u", "_s)));
}

void ArtikelDialog::_ganze_seite(bool an) {
  // Set before the refresh at the end, which reads it. The inputs are hidden, not destroyed, so
  // their contents survive the switch.
  _browser_an = an;
  _links->setVisible(!an);
  btn_ganze_seite->setText(an ? t(u"Ansicht verkleinern"_s) : t(u"Ganze Seite"_s));
  _kurzinfo_auffrischen();
}

void ArtikelDialog::_profil_gewechselt() {
  const QString name = _profilname();
  // Fetched before setPage(), after which the view no longer knows the old page.
  QWebEnginePage* alt = ansicht->page();
  ++_seitenstand;  // answers of the old page are dropped
  if (_poll) _poll->stop();
  // A running mark belongs to the old page and cannot be finished on the new one.
  _ziel.reset();
  if (QWebEnginePage* seite = browser::bedienseite(ansicht, name)) {
    ansicht->setPage(seite);
    // The view's own loadStarted and loadFinished follow the new page; connected once in the
    // constructor. The failure reasons come from the page itself.
    _seite_verbinden(seite);
    // Pages that do not belong to the view may be in use elsewhere and are left alone. The
    // deletion is deferred because signals of the old page may still be under way.
    if (alt && alt != seite && alt->parent() == ansicht) alt->deleteLater();
  }
  _seitenknoepfe(false);
  _melden(t(u"Profil „{name}“ gewählt – Seite neu laden, um den passenden Markt zu sehen."_s).replace(u"{name}"_s, name));
  // The new page starts empty, so a known address is loaded again. The delay lets the change of
  // page finish first.
  if (!texte::ist_leer(feld_url->text()))
    QTimer::singleShot(150, this, fenster::grenze(this, _datenbank, [this] { seite_laden(); }));
}

// ---- guided tour -----------------------------------------------------------------------------

std::vector<Rundgangschritt> ArtikelDialog::_tourschritte() {
  // Wraps a widget in a callable that is asked when its step is shown. It returns null if the
  // widget has been deleted by then.
  auto ziel = [](QWidget* w) { return [p = QPointer<QWidget>(w)]() -> QWidget* { return p.data(); }; };
  return {
      {ziel(feld_nummer), t(u"Eigene Artikelnummer"_s),
       t(u"Tragen Sie Ihre Nummer aus dem eigenen System ein – sie verbindet später alle Händlerquellen zu diesem einen Artikel. Pflichtfeld."_s),
       {}},
      {ziel(feld_bezeichnung), t(u"Bezeichnung"_s),
       t(u"Optional, zur Wiedererkennung in der Liste (z. B. „Pflanzenmargarine 2,5 kg“)."_s), {}},
      {ziel(feld_url), t(u"Adresse der Produktseite"_s),
       t(u"Die Seite des Artikels beim Händler – NICHT die Suchergebnisseite. Kennen Sie die Adresse nicht, geht es gleich mit „Im Web suchen“."_s),
       {}},
      {ziel(btn_websuche), t(u"Im Web suchen"_s),
       t(u"Statt die Adresse zu suchen, tippen Sie den Artikelnamen ein; ein Klick auf einen Treffer übernimmt die Adresse."_s),
       {}},
      {ziel(btn_laden), t(u"Seite laden"_s),
       t(u"Lädt die Seite rechts ins Fenster – danach können Sie den Preis darauf markieren."_s), {}},
      {ziel(feld_vk), t(u"Eigener VK (optional)"_s),
       t(u"Ihr Verkaufspreis. Damit zeigt die Übersicht den Abstand zum günstigsten Wettbewerber."_s), {}},
      {ziel(btn_staffel), t(u"Eigene VK-Staffel (optional)"_s),
       t(u"Aufklappbar: Ihre eigenen mengenabhängigen Verkaufspreise. Die Staffel des Händlers erkennt Lumeranthe separat aus der Produktseite."_s),
       {}},
      {ziel(btn_auto), t(u"Felder automatisch erkennen"_s),
       t(u"Nach dem Laden der Seite: erkennt Preis & Co. meist von selbst. Sonst ein Feld auswählen und die Stelle auf der Seite anklicken. Das ist nur beim ERSTEN Artikel eines Shops nötig – daraus wird eine Vorlage."_s),
       {}},
      {ziel(btn_speichern), t(u"Speichern"_s),
       t(u"Zum Schluss speichern: Der Artikel landet in der Liste. Über „Preise aktualisieren“ kommen später die Preise herein."_s),
       {}},
  };
}

void ArtikelDialog::tour_starten() {
  // A second click while the tour runs is ignored, so two tours never highlight at once.
  if (_tour && _tour->laeuft()) return;
  const QPointer<ArtikelDialog> selbst(this);
  _tour = new Rundgang(this, _tourschritte(), theme::palette(_dunkel), [selbst] {
    // The guarded pointer covers the case that the dialog is gone when the tour calls back.
    // Clearing _tour allows the next start.
    if (selbst) selbst->_tour = nullptr;
  });
  // The steps ask for the number, the address and a click on "Seite laden": the user does
  // them in the highlighted field while the tour runs.
  _tour->mitmachen_erlauben(true);
  _tour->starten();
}

void ArtikelDialog::showEvent(QShowEvent* ereignis) {
  QDialog::showEvent(ereignis);
  // A window gets show events repeatedly, for instance after being hidden, so the flag limits the
  // automatic tour to one. The delay gives the layout time to settle before fields are
  // highlighted.
  if (_tutorial && !_tour_geplant) {
    _tour_geplant = true;
    QTimer::singleShot(350, this, fenster::grenze(this, _datenbank, [this] { tour_starten(); }));
  }
}

// ---- end of the window -----------------------------------------------------------------------

void ArtikelDialog::_seite_freigeben() {
  // May run twice: closing a visible dialog leads from closeEvent() through reject() to done().
  // Stopping a stopped timer and repeating deleteLater() have no effect, so the second pass
  // changes nothing but the counter.
  if (_poll) _poll->stop();
  if (_bereitschaft) _bereitschaft->stop();
  if (_ladefrist) _ladefrist->stop();
  _laedt = false;
  _ziel.reset();
  ++_seitenstand;  // late page answers and timers are dropped
  if (!ansicht) return;
  ansicht->stop();
  // Just a page owned by the view is given up; one with another owner outlives the dialog.
  if (QWebEnginePage* seite = ansicht->page(); seite && seite->parent() == ansicht) {
    // Late script callbacks are bound to the page and die with it.
    seite->deleteLater();
  }
}

void ArtikelDialog::closeEvent(QCloseEvent* ereignis) {
  // The page goes first, because the base class may end the dialog within its call.
  _seite_freigeben();
  QDialog::closeEvent(ereignis);
}

void ArtikelDialog::done(int ergebnis) {
  // Accepting and rejecting both arrive here, so saving is covered as well. The inputs and _felder
  // are not touched, which keeps werte(), feldliste() and staffel() usable after the dialog has
  // closed.
  _seite_freigeben();
  QDialog::done(ergebnis);
}
