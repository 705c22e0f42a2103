/*
 * Finds the Markdown manual, splits out its headings and shows the rendered text in a dialog with
 * a contents list, a text search and links. Text flows from hilfe::handbuch_text into _anzeigen,
 * which renders it, recolours the links and then matches each heading with its block in the
 * rendered document. The positions found there feed both the contents list and the anchor map, so
 * list clicks and "#…" links end in the same scroll routine, _zu_stelle. The search keeps its
 * state in treffer, treffer_index and letzter_begriff; the marks, the counter and the two arrow
 * buttons are derived from these and have to be refreshed with them.
 */
#include "hilfe.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop.h"
#include "fenster.h"
#include "layouthilfe.h"
#include "netz.h"
#include "ressourcen.h"
#include "sprache.h"
#include "symbole.h"
#include "texte.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// A heading line's title as the Markdown importer renders it, so that inline markup
// ("Zweite `Code`") compares with the rendered block ("Zweite Code").
QString gerendert(const QString& titel) {
  // The "# " in front makes the importer read the text as a heading: "1. Start" alone would become
  // a list item and lose its number, "# 1. Start" gives "1. Start".
  QTextDocument dokument;
  dokument.setMarkdown(u"# "_s + titel);
  return texte::trimmen(dokument.toPlainText());
}

// Trimmed first, so an indented fence counts, and so does one with a language name after the
// marks.
bool ist_zaun(const QString& zeile) {
  const QString ohne = zeile.trimmed();
  return ohne.startsWith(u"```"_s) || ohne.startsWith(u"~~~"_s);
}

}  // namespace

// ---- the manual file -----------------------------------------------------------------------------

QString hilfe::_handbuchpfad() {
  // With "en" current the order is en, de, en: the repeated code costs one more file test and
  // changes nothing.
  for (const QString& code : {sprache::aktuell(), u"de"_s, u"en"_s}) {
    // Only the two shipped codes make a file name; the language setting is never joined as it is.
    if (code != u"de"_s && code != u"en"_s) continue;
    // An existing file ends the search, even if it later turns out to be unreadable; handbuch_text
    // then returns "" and does not try the next language.
    const QString pfad = ressourcen::pfad("app", "handbuch", u"handbuch_"_s + code + u".md"_s);
    if (QFile::exists(pfad)) return pfad;
  }
  return {};
}

QString hilfe::handbuch_text() {
  const QString pfad = _handbuchpfad();
  if (pfad.isEmpty()) return {};
  QFile datei(pfad);
  if (!datei.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(datei.readAll());
}

// Works on the raw source, not on the rendered document. "## Zweite `Code`" gives ebene 2, titel
// "Zweite Code", anker "zweite-code" and the whole trimmed line as zeile, which _inhalt_aufbauen
// needs to find headings the importer did not accept as such.
std::vector<hilfe::Ueberschrift> hilfe::ueberschriften(const QString& markdown) {
  std::vector<Ueberschrift> liste;
  bool im_code = false;
  for (const QString& zeile : markdown.split(u'\n')) {
    if (ist_zaun(zeile)) {
      // The fence line itself is skipped too; without this switch a "# comment" in a code sample
      // would land in the contents list.
      im_code = !im_code;
      continue;
    }
    if (im_code || !zeile.startsWith(u'#')) continue;
    qsizetype ebene = 0;
    while (ebene < zeile.size() && zeile[ebene] == u'#') ++ebene;
    // Counting the leading marks gives the level: "### Detail" gives 3 and is left out of the
    // list, though the text still shows it.
    if (ebene > 2) continue;
    const QString roh = texte::trimmen(zeile.mid(ebene));
    if (roh.isEmpty()) continue;
    const QString titel = gerendert(roh);
    // A heading made only of markup can render to nothing; it would give a blank row without an
    // anchor.
    if (titel.isEmpty()) continue;
    liste.push_back({static_cast<int>(ebene), titel, anker_name(titel), texte::trimmen(zeile)});
  }
  return liste;
}

// A dash is only remembered when a blank or "-" is met and written before the next kept character.
// So runs collapse and none stands at either end: "Preise & Märkte - Teil 2" becomes
// "preise-märkte-teil-2". A title of punctuation alone gives "".
QString hilfe::anker_name(const QString& titel) {
  QString name;
  bool strich = false;
  for (const QChar zeichen : titel.toLower()) {
    if (zeichen.isLetterOrNumber() || zeichen == u'_') {
      if (strich && !name.isEmpty()) name += u'-';
      strich = false;
      name += zeichen;
    } else if (zeichen.isSpace() || zeichen == u'-') {
      strich = true;
    }
  }
  return name;
}

// ---- the window ------------------------------------------------------------------------------------


HandbuchFenster::HandbuchFenster(QWidget* parent, Hilfeaktionen aktionen) : QDialog(parent), _aktionen(std::move(aktionen)) {
  setWindowTitle(t(u"Benutzerhandbuch"_s));
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // The widgets are built first, then filled, then connected; _anzeigen already touches the arrow
  // buttons, the counter and the text, so it cannot move further up.
  setSizeGripEnabled(true);
  resize(1040, 780);
  layouthilfe::auf_schirm_einpassen(this);  // taller than a laptop screen

  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(14, 12, 14, 12);
  aussen->setSpacing(8);

  auto* kopf = new QHBoxLayout;
  auto* ueberschrift = new QLabel(t(u"Benutzerhandbuch"_s));
  ueberschrift->setTextFormat(Qt::PlainText);
  ueberschrift->setProperty("rolle", u"ueberschrift"_s);
  kopf->addWidget(ueberschrift);
  kopf->addStretch(1);
  suchfeld = new QLineEdit;
  suchfeld->setPlaceholderText(t(u"Im Handbuch suchen …"_s));
  suchfeld->setClearButtonEnabled(true);
  suchfeld->setMaximumWidth(260);
  suchfeld->setFocusPolicy(Qt::StrongFocus);
  kopf->addWidget(suchfeld);
  const auto trefferknopf = [&](const QString& symbolname, const QString& tipp) {
    auto* knopf = new QToolButton;
    knopf->setIcon(symbole::symbol(symbolname, u"#8a94a6"_s, 14));
    knopf->setIconSize(QSize(14, 14));
    knopf->setFixedWidth(30);
    knopf->setToolTip(tipp);
    // Off until _suchen has found something; _treffer_leeren switches both buttons off again.
    knopf->setEnabled(false);
    kopf->addWidget(knopf);
    return knopf;
  };
  btn_zurueck = trefferknopf(u"pfeil_links"_s, t(u"Vorheriger Treffer"_s));
  btn_vor = trefferknopf(u"pfeil_rechts"_s, t(u"Nächster Treffer"_s));
  zaehler = new QLabel;
  zaehler->setTextFormat(Qt::PlainText);
  // Keeps room for the counter while it is empty, so that the search field does not shift when the
  // first hit count appears.
  zaehler->setMinimumWidth(78);
  zaehler->setProperty("rolle", u"hinweis"_s);
  kopf->addWidget(zaehler);
  aussen->addLayout(kopf);

  auto* teiler = new QSplitter(Qt::Horizontal);
  inhalt = new QListWidget;
  inhalt->setMinimumWidth(230);
  // Long titles end in "…" and show in full as their tooltip, instead of a sideways scroll bar.
  inhalt->setTextElideMode(Qt::ElideRight);
  inhalt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text = new QTextBrowser;
  // Every link goes through _link_geklickt; the browser itself follows none.
  text->setOpenLinks(false);
  text->setOpenExternalLinks(false);
  teiler->addWidget(inhalt);
  teiler->addWidget(text);
  teiler->setStretchFactor(0, 1);
  teiler->setStretchFactor(1, 3);
  teiler->setSizes({250, 780});
  // Neither pane can be dragged down to nothing, so the contents list cannot vanish by accident.
  teiler->setChildrenCollapsible(false);
  aussen->addWidget(teiler, 1);

  auto* fuss = new QHBoxLayout;
  fuss->addStretch(1);
  auto* knoepfe = new QDialogButtonBox;
  btn_schliessen = knoepfe->addButton(t(u"Schließen"_s), QDialogButtonBox::RejectRole);
  btn_schliessen->setDefault(false);
  // An auto-default button in a dialog is pressed by Return; here Return has to start the search
  // instead.
  btn_schliessen->setAutoDefault(false);
  connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
  fuss->addWidget(knoepfe);
  aussen->addLayout(fuss);

  // Runs before the signals are connected, so filling the contents list cannot call _springen and
  // move the text.
  _anzeigen(hilfe::handbuch_text());

  connect(inhalt, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* eintrag) { _springen(eintrag); });
  connect(suchfeld, &QLineEdit::returnPressed, this, [this] { _suchen(); });
  // Fires on each edit, the clear button included, while the search itself waits for Return.
  connect(suchfeld, &QLineEdit::textChanged, this, [this](const QString& neu) { _suchen_wenn_leer(neu); });
  connect(btn_zurueck, &QToolButton::clicked, this, [this] { _treffer_gehen(-1); });
  connect(btn_vor, &QToolButton::clicked, this, [this] { _treffer_gehen(1); });
  connect(text, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { _link_geklickt(link); });
}

// Can be called again with other text. Rows, entries, anchors and hits all refer to positions in
// the old document, so they go before the new one is set; the rendering has to come before the two
// helpers, which work on the finished document.
void HandbuchFenster::_anzeigen(const QString& markdown) {
  _treffer_leeren();
  // With the signals connected this can report a change to no current item, which _springen
  // ignores.
  inhalt->clear();
  eintraege.clear();
  anker.clear();
  if (markdown.isEmpty()) {
    text->setPlainText(t(u"Das Handbuch wurde nicht gefunden."_s));
    return;
  }
  text->setMarkdown(markdown);
  _links_faerben();
  _inhalt_aufbauen(markdown);
}

// The importer colours links with the palette's link colour, dark blue on the dark theme's
// background; the theme's accent stays readable in both.
void HandbuchFenster::_links_faerben() {
  const QColor farbe(theme::palette(theme::dunkel_aktiv()).akzent);
  // Collected first: changing a format splits and merges the fragments being walked.
  std::vector<std::pair<int, int>> bereiche;
  for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next())
    for (auto teil = block.begin(); !teil.atEnd(); ++teil) {
      const QTextFragment stueck = teil.fragment();
      if (stueck.isValid() && !stueck.charFormat().anchorHref().isEmpty())
        bereiche.emplace_back(stueck.position(), stueck.position() + stueck.length());
    }
  // Holds nothing but the colour, so merging it leaves the link target and the font of the text as
  // they were. Since no text is inserted or removed, the collected positions stay right through
  // the whole loop.
  QTextCharFormat format;
  format.setForeground(farbe);
  QTextCursor cursor(text->document());
  for (const auto& [anfang, ende] : bereiche) {
    cursor.setPosition(anfang);
    cursor.setPosition(ende, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
  }
}

// The line edit passes Return on to its parent after returnPressed, so it arrives here even when
// it has just started a search.
void HandbuchFenster::keyPressEvent(QKeyEvent* ereignis) {
  // Return belongs to the search field; it never closes the window.
  if (ereignis->key() == Qt::Key_Return || ereignis->key() == Qt::Key_Enter) {
    ereignis->accept();
    return;
  }
  QDialog::keyPressEvent(ereignis);
}

// Each heading is looked for after the block of the last placed one: first as a heading block of
// its level, then as any block of exactly its text. One heading that is not found stays at 0 and
// leaves the search where it was, so the headings after it still find their own blocks.
void HandbuchFenster::_inhalt_aufbauen(const QString& markdown) {
  QTextDocument* dokument = text->document();
  QTextBlock ab = dokument->begin();
  for (const hilfe::Ueberschrift& kopf : hilfe::ueberschriften(markdown)) {
    Inhaltseintrag eintrag;
    eintrag.titel = kopf.titel;
    eintrag.ebene = kopf.ebene;
    eintrag.text = kopf.ebene == 2 ? u"      "_s + kopf.titel : kopf.titel;
    // The second comparison is for a line such as "#Titel": without the blank it is no heading and
    // renders as the paragraph "#Titel", which equals kopf.zeile but not kopf.titel.
    const auto passt = [&](const QTextBlock& block, bool nur_ueberschrift) {
      if (nur_ueberschrift && block.blockFormat().headingLevel() != kopf.ebene) return false;
      const QString inhalt_ = texte::trimmen(block.text());
      return !inhalt_.isEmpty() && (inhalt_ == kopf.titel || inhalt_ == kopf.zeile);
    };
    QTextBlock treffer_;
    // The strict pass runs over the whole rest of the document before the loose one starts. A
    // paragraph "Start" standing ahead of the heading "Start" is therefore passed over as long as
    // the real heading exists.
    for (const bool nur_ueberschrift : {true, false}) {
      for (QTextBlock block = ab; block.isValid() && !treffer_.isValid(); block = block.next())
        if (passt(block, nur_ueberschrift)) treffer_ = block;
      if (treffer_.isValid()) break;
    }
    if (treffer_.isValid()) {
      eintrag.position = treffer_.position();
      eintrag.gefunden = true;
      // Moving past the block gives two headings with the same title two different places, in file
      // order.
      ab = treffer_.next();
      // The importer sets no anchors; "#…" links inside the manual need them.
      QString name = kopf.anker;
      // Repeated titles get a number: three headings "Start" become "start", "start-1" and
      // "start-2".
      for (int nummer = 1; anker.contains(name); ++nummer) name = kopf.anker + u'-' + QString::number(nummer);
      anker[name] = eintrag.position;
      QTextCursor auswahl(treffer_);
      auswahl.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      QTextCharFormat format;
      format.setAnchor(true);
      format.setAnchorNames({name});
      auswahl.mergeCharFormat(format);
    }
    // Giving the list as parent appends the row at once. A heading without a block still gets its
    // row, with position 0, and a click on it leads to the start of the manual.
    auto* zeile = new QListWidgetItem(eintrag.text, inhalt);
    zeile->setToolTip(eintrag.titel);
    if (eintrag.ebene == 1) {
      QFont schrift = zeile->font();
      schrift.setBold(true);
      zeile->setFont(schrift);
    }
    // Taken before the push_back, so the size is the index the entry is about to get; _springen
    // relies on this match.
    zeile->setData(ROLLE_NUMMER, static_cast<int>(eintraege.size()));
    eintraege.push_back(eintrag);
  }
}

// A null entry means that the list has no current row any more. The range test covers a row whose
// number has no entry, since eintraege is emptied and refilled separately from the list.
void HandbuchFenster::_springen(QListWidgetItem* eintrag) {
  if (!eintrag) return;
  const int nummer = eintrag->data(ROLLE_NUMMER).toInt();
  if (nummer < 0 || nummer >= static_cast<int>(eintraege.size())) return;
  _zu_stelle(eintraege[static_cast<size_t>(nummer)].position);
}

// Scrolled to the end first, the cursor made visible then stands at the top edge of the view.
void HandbuchFenster::_zu_stelle(int position) {
  QTextCursor cursor(text->document());
  // characterCount includes the closing paragraph mark, so the last valid position is one less; an
  // empty document has a count of 1 and allows only 0.
  cursor.setPosition(std::clamp(position, 0, text->document()->characterCount() - 1));
  text->setTextCursor(cursor);
  text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
  text->setTextCursor(cursor);
  text->ensureCursorVisible();
  // Making the cursor visible may stop at the first line; this also shows the margin above it.
  if (position <= 0) text->verticalScrollBar()->setValue(0);
}

// Three kinds of link are told apart by scheme: "lu" runs a program action, http and https go to
// the desktop, and a link without a scheme jumps inside the manual.
void HandbuchFenster::_link_geklickt(const QUrl& link) {
  const QString schema = link.scheme().toLower();
  if (schema == u"lu"_s) {
    QString schluessel = link.host();
    if (schluessel.isEmpty()) {
      schluessel = link.path();
      while (schluessel.startsWith(u'/')) schluessel.remove(0, 1);
    }
    schluessel = texte::trimmen(schluessel);
    const auto aktion = _aktionen.find(schluessel);
    // An unknown key or an empty function leaves the manual open and does nothing.
    if (aktion == _aktionen.end() || !aktion->second) return;
    // Closed first, so that the action's own dialogs open over the main window.
    const std::function<void()> tun = aktion->second;
    accept();
    // Runs inside this window's event loop: what the action lets out stops here as a box.
    fenster::abfangen(parentWidget(), nullptr, tun);
    return;
  }
  if (schema == u"http"_s || schema == u"https"_s) {
    const QString adresse = link.toString();
    if (!netz::ist_webadresse(adresse)) return;
    const QUrl ziel(adresse);
    desktop::oeffnen(ziel);
    return;
  }
  // Any other scheme (javascript:, file:, …) is neither a program action nor a web address.
  if (!schema.isEmpty()) return;
  // "#preise" has the fragment "preise"; a link written as plain "preise" has none, so its whole
  // text is taken as the name. A name that is not in the map is ignored.
  QString name = link.fragment();
  if (name.isEmpty()) {
    name = link.toString();
    while (name.startsWith(u'#')) name.remove(0, 1);
  }
  if (name.isEmpty()) return;
  const auto ziel = anker.find(name);
  if (ziel != anker.end()) _zu_stelle(ziel->second);
}

// ---- search ------------------------------------------------------------------------------------------

void HandbuchFenster::_suchen() {
  const QString begriff = texte::trimmen(suchfeld->text());
  // Return on an unchanged term steps to the next hit instead of starting over at the first. A
  // term without hits is searched for again.
  if (begriff == letzter_begriff && !treffer.empty()) {
    _treffer_gehen(1);
    return;
  }
  letzter_begriff = begriff;
  treffer.clear();
  treffer_index = -1;
  if (begriff.isEmpty()) {
    _treffer_hervorheben();
    _treffer_zaehler_setzen();
    return;
  }
  QTextDocument* dokument = text->document();
  QTextCursor cursor(dokument);
  for (;;) {
    // Each search starts at the end of the previous hit, so hits do not overlap ("aa" is found
    // twice in "aaaa") and the loop ends with a null cursor. The first one starts at the top of
    // the document, not at the visible part. Upper and lower case are treated alike, as no find
    // flag is given.
    cursor = dokument->find(begriff, cursor);
    if (cursor.isNull()) break;
    treffer.push_back(cursor);
  }
  const bool gefunden = !treffer.empty();
  if (gefunden) {
    suchfeld->setStyleSheet({});
    suchfeld->setToolTip({});
    treffer_index = 0;
  } else {
    suchfeld->setStyleSheet(u"border: 1.5px solid #c0392e;"_s);
    suchfeld->setToolTip(t(u"Kein Treffer im Handbuch."_s));
  }
  btn_zurueck->setEnabled(gefunden);
  btn_vor->setEnabled(gefunden);
  // Needed without hits as well: nothing is scrolled then, but the marks of the previous term are
  // taken away.
  _zu_treffer();
  _treffer_zaehler_setzen();
}

void HandbuchFenster::_zu_treffer() {
  if (treffer_index >= 0 && treffer_index < static_cast<int>(treffer.size())) {
    QTextCursor cursor(text->document());
    // Only a position is set and no selection, so the selection colour does not cover the mark of
    // the current hit.
    cursor.setPosition(treffer[static_cast<size_t>(treffer_index)].selectionEnd());
    text->setTextCursor(cursor);
    text->ensureCursorVisible();
  }
  _treffer_hervorheben();
}

void HandbuchFenster::_treffer_gehen(int richtung) {
  if (treffer.empty()) return;
  const int anzahl = static_cast<int>(treffer.size());
  // Wraps round at both ends. C++ keeps the sign in %, hence the added anzahl: with 3 hits, going
  // back from 0 gives -1, then 2; going on from 2 gives 3, then 0.
  treffer_index = ((treffer_index + richtung) % anzahl + anzahl) % anzahl;
  _zu_treffer();
  _treffer_zaehler_setzen();
}

// The index counts from 0 and the display from 1: index 0 of 3 hits reads "1 von 3", before
// translation.
void HandbuchFenster::_treffer_zaehler_setzen() {
  if (treffer.empty() || treffer_index < 0) {
    zaehler->clear();
    return;
  }
  zaehler->setText(t(u"{i} von {n}"_s)
                       .replace(u"{i}"_s, QString::number(treffer_index + 1))
                       .replace(u"{n}"_s, QString::number(treffer.size())));
}

// Marks live beside the document as extra selections; fixed dark text keeps them readable in
// the dark theme too.
void HandbuchFenster::_treffer_hervorheben() {
  QList<QTextEdit::ExtraSelection> marken;
  for (int i = 0; i < static_cast<int>(treffer.size()); ++i) {
    QTextEdit::ExtraSelection marke;
    marke.cursor = treffer[static_cast<size_t>(i)];
    marke.format.setBackground(QColor(i == treffer_index ? u"#ff9800"_s : u"#ffe082"_s));
    marke.format.setForeground(QColor(u"#1b1b1b"_s));
    marken.append(marke);
  }
  // Replaces the whole earlier set, so an empty treffer removes all marks and no old mark has to
  // be undone one by one.
  text->setExtraSelections(marken);
}

void HandbuchFenster::_treffer_leeren() {
  treffer.clear();
  treffer_index = -1;
  // Forgotten as well, so that the same word typed again later counts as a new search.
  letzter_begriff.clear();
  btn_zurueck->setEnabled(false);
  btn_vor->setEnabled(false);
  _treffer_hervorheben();
  _treffer_zaehler_setzen();
}

// Any edit takes back the red frame and tooltip of a failed search. The marks of the last term
// stay while the new one is being typed; only an emptied field clears them and returns to the top.
void HandbuchFenster::_suchen_wenn_leer(const QString& neu) {
  suchfeld->setStyleSheet({});
  suchfeld->setToolTip({});
  if (!texte::ist_leer(neu)) return;
  _treffer_leeren();
  _zu_stelle(0);
}
