/*
 * Shows the terms of use and lets the program start only with consent. The gate asks whether
 * consent is needed, picks the terms, runs the modal AGBDialog and stores the consent after it was
 * accepted. In that dialog a one-way flag, set when the end of the text is reached, unlocks the
 * tick box, and the ticked box unlocks the consent button. The viewer and the reader share the
 * text field with the dialog, and its links go through one address check before they reach the
 * opener.
 */
#include "agb_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include "db.h"
#include "desktop.h"
#include "fenster.h"
#include "netz.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "texte.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace agb_dialog {

namespace {

// The end counts as reached within this many pixels of the scroll bar's maximum.
constexpr int ENDE_TOLERANZ = 4;

// Legal texts are shown, never followed: no image or other resource they name is loaded,
// and raw HTML in the Markdown stays text.
class Rechtstextfeld : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Links in the theme's accent colour: the default blue is hard to read on the dark theme.
QString linkfarbe() { return theme::palette(theme::dunkel_aktiv()).akzent; }

// Must run after the document was filled, because the colour is written into the text fragments
// themselves. Merging sets only the foreground, so a link keeps its address and its other
// formatting.
void links_faerben(QTextDocument* dokument) {
  QTextCharFormat farbe;
  farbe.setForeground(QColor(linkfarbe()));
  for (QTextBlock block = dokument->begin(); block.isValid(); block = block.next()) {
    for (auto stueck = block.begin(); !stueck.atEnd(); ++stueck) {
      const QTextFragment teil = stueck.fragment();
      if (!teil.isValid() || !teil.charFormat().isAnchor()) continue;
      QTextCursor cursor(dokument);
      cursor.setPosition(teil.position());
      // Keeping the anchor selects the whole fragment: position 40 with length 6 selects 40 to 46.
      // Without it nothing would be selected and the link would keep its old colour.
      cursor.setPosition(teil.position() + teil.length(), QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(farbe);
    }
  }
}

// The href is a mere placeholder: a click only emits linkActivated, and the caller connects what
// should happen. The text is escaped because the label is rich text, so an ampersand or angle
// bracket in it stays visible.
QLabel* verweis(const QString& text, QWidget* eltern, const QString& tooltip = {}) {
  auto* label = new QLabel(u"<a href=\"#\" style=\"color: "_s + linkfarbe() + u"\">"_s + text.toHtmlEscaped() + u"</a>"_s,
                           eltern);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  if (!tooltip.isEmpty()) label->setToolTip(tooltip);
  return label;
}

QLabel* ueberschrift(QWidget* eltern) {
  auto* label = new QLabel(t(u"Allgemeine Geschäftsbedingungen"_s), eltern);
  label->setProperty("rolle", u"ueberschrift"_s);
  label->setStyleSheet(u"font-size: 15pt; font-weight: 700;"_s);
  return label;
}

// Called from the set-up of a window, before it is shown: changing the window flags of a visible
// widget hides it.
void ohne_hilfeknopf(QDialog* dialog) { dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false); }

const QString GRUND_NICHT_LESBAR = u"Die mitgelieferte AGB-Datei ist nicht lesbar."_s;

// The gate's box is German in both languages, like the document's own messages.
void nicht_anzeigbar(QWidget* eltern, const QString& grund) {
  rueckfrage::kritisch(eltern, u"AGB konnten nicht geöffnet werden"_s,
                       u"Die erforderlichen AGB konnten nicht sicher angezeigt werden. Lumeranthe wird deshalb nicht "
                       "gestartet.\n\n"_s +
                           grund);
}

// The terms and both English texts are read once, while the dialog is built. The German privacy
// policy is read from the store at the click, so the store must outlive the dialog.
class RechtstexteDialog : public QDialog {
 public:
  RechtstexteDialog(Datenbank& db, QWidget* eltern, const Oeffner& oeffner) : QDialog(eltern) {
    setWindowTitle(t(u"AGB & Datenschutz"_s));
    ohne_hilfeknopf(this);
    resize(720, 640);
    const AGBFassung dokument = agb::aktuelle(db);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(ueberschrift(this));

    QStringList teile;
    if (!dokument.stand.isEmpty()) teile << t(u"Stand"_s) + u": "_s + sprache::datum(dokument.stand);
    // The version setting alone decides whether consent is mentioned. The date is an extra:
    // without it the line shows the bare word.
    if (!db.einstellung(agb::ZUGESTIMMT_VERSION).isEmpty()) {
      QString zugestimmt = t(u"Zugestimmt"_s);
      const QString am = db.einstellung(agb::ZUGESTIMMT_AM);
      // Ten characters are the length of an ISO date, so a value such as 2024-05-03T10:15:00 is
      // shown as 2024-05-03.
      if (!am.isEmpty()) zugestimmt += u" "_s + t(u"am"_s) + u" "_s + am.left(10);
      teile << zugestimmt;
    }
    if (!teile.isEmpty()) {
      auto* kopf = new QLabel(teile.join(u"   "_s), this);
      kopf->setObjectName(u"kopfzeile"_s);
      // By default a label guesses whether its text is rich text. The date comes from the document
      // and the store, so markup in it must stay plain characters.
      kopf->setTextFormat(Qt::PlainText);
      kopf->setProperty("rolle", u"hinweis"_s);
      kopf->setWordWrap(true);
      layout->addWidget(kopf);
    }
    layout->addWidget(textfeld(dokument.text, oeffner, this), 1);

    auto* reihe = new QHBoxLayout;
    reihe->setSpacing(14);
    QLabel* datenschutz = verweis(t(u"Datenschutzerklärung ansehen"_s), this);
    datenschutz->setObjectName(u"link_datenschutz"_s);
    // The opener is copied into the closure, since the constructor only holds a reference to it;
    // the store is captured by reference.
    connect(datenschutz, &QLabel::linkActivated, this, [this, &db, oeffner] {
      rechtstext_leser(this, t(u"Datenschutzerklärung"_s), agb::datenschutz_text(&db), t(u"Schließen"_s), oeffner);
    });
    reihe->addWidget(datenschutz);
    // The link appears only when there is a text to show. The closure keeps that text, so the
    // click does not read the store again.
    if (const QString en = agb::agb_text_en(&db); !texte::ist_leer(en)) {
      QLabel* link = verweis(u"Terms in English"_s, this);
      link->setObjectName(u"link_en"_s);
      connect(link, &QLabel::linkActivated, this, [this, en, oeffner] {
        rechtstext_leser(this, u"Terms and Conditions (English)"_s, en, u"Close"_s, oeffner);
      });
      reihe->addWidget(link);
    }
    if (const QString en = agb::datenschutz_text_en(&db); !texte::ist_leer(en)) {
      QLabel* link = verweis(u"Privacy Policy (English)"_s, this);
      link->setObjectName(u"link_datenschutz_en"_s);
      connect(link, &QLabel::linkActivated, this, [this, en, oeffner] {
        rechtstext_leser(this, u"Privacy Policy (English)"_s, en, u"Close"_s, oeffner);
      });
      reihe->addWidget(link);
    }
    reihe->addStretch(1);
    layout->addLayout(reihe);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    auto* schliessen = new QPushButton(t(u"Schließen"_s), this);
    connect(schliessen, &QPushButton::clicked, this, &QDialog::accept);
    knoepfe->addWidget(schliessen);
    layout->addLayout(knoepfe);
  }
};

}  // namespace

// True means that the address was handed over, not that a browser opened it. A refused link does
// nothing further; the caller decides whether to react.
bool link_oeffnen(const QUrl& link, const Oeffner& oeffner) {
  // A relative link would be resolved against nothing we control; file: and script schemes
  // would run or reveal local things.
  const std::optional<QUrl> adresse = netz::web_adresse(link.toString(QUrl::FullyEncoded));
  if (!adresse) return false;
  // Calling an empty std::function would throw, so the desktop services take over when no opener
  // was given.
  if (oeffner)
    oeffner(*adresse);
  else
    desktop::oeffnen(*adresse);
  return true;
}

QTextBrowser* textfeld(const QString& markdown, const Oeffner& oeffner, QWidget* eltern) {
  auto* feld = new Rechtstextfeld(eltern);
  feld->setObjectName(u"textfeld"_s);
  feld->setReadOnly(true);
  // With open links the browser would load the target in place of the legal text. Switched off, a
  // click still emits anchorClicked, which is the way to link_oeffnen.
  feld->setOpenLinks(false);
  feld->setOpenExternalLinks(false);
  feld->document()->setMarkdown(
      markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
  // Some Markdown renders to nothing, for example a text made up of link definitions alone. The
  // raw source is then shown, so the reader never faces an empty page where a text exists.
  if (feld->document()->isEmpty() && !texte::ist_leer(markdown)) feld->setPlainText(markdown);
  // Comes after both ways of filling the field, as each replaces the content along with its
  // formats.
  links_faerben(feld->document());
  // Filling the document moves the cursor behind the text, and showing the field would then
  // scroll to the end: the reader would be at the end without having read anything.
  feld->moveCursor(QTextCursor::Start);
  // The field is the context, so the connection ends with it. The opener is copied because the
  // field lives on after this function returns.
  QObject::connect(feld, &QTextBrowser::anchorClicked, feld, [oeffner](const QUrl& link) { link_oeffnen(link, oeffner); });
  return feld;
}

// Blocks in its own event loop until the reader is closed. The dialog lives on the stack and owns
// the field and the button, so they go with it; the result is ignored because reading decides
// nothing.
void rechtstext_leser(QWidget* eltern, const QString& titel, const QString& text, const QString& schliessen_text,
                      const Oeffner& oeffner) {
  QDialog leser(eltern);
  leser.setObjectName(u"rechtstext_leser"_s);
  leser.setWindowTitle(titel);
  ohne_hilfeknopf(&leser);
  leser.resize(700, 620);
  auto* layout = new QVBoxLayout(&leser);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->addWidget(textfeld(text, oeffner, &leser), 1);
  auto* reihe = new QHBoxLayout;
  reihe->addStretch(1);
  auto* knopf = new QPushButton(schliessen_text, &leser);
  QObject::connect(knopf, &QPushButton::clicked, &leser, &QDialog::accept);
  reihe->addWidget(knopf);
  layout->addLayout(reihe);
  leser.exec();
}

void rechtstexte_zeigen(Datenbank& db, QWidget* eltern, const Oeffner& oeffner) {
  RechtstexteDialog dialog(db, eltern, oeffner);
  dialog.exec();
}

// Gives true in two cases only: no consent is needed, or it was given just now and stored without
// an exception. The terms are checked for being showable before the dialog is built.
bool zustimmung_einholen(Datenbank& db, QWidget* eltern, const Oeffner& oeffner) {
  // A store that cannot tell whether consent is on record asks for it again.
  bool noetig = true;
  try {
    noetig = agb::braucht_zustimmung(db);
  } catch (const std::exception&) {
  }
  if (!noetig) return true;

  AGBFassung dokument;
  bool erneut = false;
  try {
    dokument = agb::aktuelle(db);
    // An earlier version above 0 means the user has agreed before. This only decides whether the
    // change notice may appear, not whether consent is asked for.
    erneut = agb::zugestimmte_version(db) > 0;
  } catch (const std::exception&) {
    // Either read above may have thrown. Even if the terms had been read by then, they are
    // replaced by the shipped ones, which need no store.
    dokument = agb::_bundled();
    try {
      // Tried once more because the first attempt may have failed at the terms, before the version
      // was read. If it fails again, the user is treated as new and sees no change notice.
      erneut = agb::zugestimmte_version(db) > 0;
    } catch (const std::exception&) {
      erneut = false;
    }
  }
  // Nobody can agree to a notice or a blank page, so the start ends here without a dialog.
  if (dokument.ersatztext || texte::ist_leer(dokument.text)) {
    nicht_anzeigbar(eltern, GRUND_NICHT_LESBAR);
    return false;
  }

  try {
    AGBDialog dialog(dokument, erneut, eltern, oeffner);
    if (qgetenv(ABLEHNEN_VARIABLE) == "1") {
      // Queued before exec, the timer fires inside the dialog's event loop. The key event takes
      // the path of a real Esc, so exec returns the ordinary rejection.
      QTimer::singleShot(0, &dialog, [&dialog] {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &esc);
      });
    }
    // The decline button, Esc and closing the window all end up here, and nothing is recorded.
    if (dialog.exec() != QDialog::Accepted) return false;
    // Records the very document that was shown instead of asking for the current terms again. If
    // storing throws, the handler below returns false: consent that could not be recorded does not
    // open the gate.
    agb::zustimmung_speichern(db, dokument);
    return true;
  } catch (const std::exception&) {
    nicht_anzeigbar(eltern, fenster::fehlertext(std::current_exception()));
    return false;
  }
}

}  // namespace agb_dialog

// Copies the terms, so the text on screen, the linked texts and the closures rest on the same
// document. The tick box and the consent button start locked, and the scroll bar is connected
// last, once every widget that _ende_pruefen touches exists.
AGBDialog::AGBDialog(const AGBFassung& dokument, bool erneut, QWidget* eltern, agb_dialog::Oeffner oeffner)
    : QDialog(eltern), _dokument(dokument), _oeffner(std::move(oeffner)) {
  setWindowTitle(t(u"Allgemeine Geschäftsbedingungen"_s));
  setModal(true);
  agb_dialog::ohne_hilfeknopf(this);
  resize(720, 640);
  setMinimumSize(520, 460);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 18, 20, 16);
  layout->setSpacing(12);
  layout->addWidget(agb_dialog::ueberschrift(this));

  QString kopf = t(u"Bitte lesen Sie die AGB und stimmen Sie zu, um Lumeranthe zu nutzen."_s);
  if (!_dokument.stand.isEmpty()) kopf += u"   ("_s + t(u"Stand"_s) + u": "_s + sprache::datum(_dokument.stand) + u")"_s;
  kopfzeile = new QLabel(kopf, this);
  kopfzeile->setTextFormat(Qt::PlainText);
  kopfzeile->setProperty("rolle", u"hinweis"_s);
  kopfzeile->setWordWrap(true);
  layout->addWidget(kopfzeile);

  // No store is passed, so the cache is left out and a translation from another cached version
  // cannot appear beside these terms. The same holds for the privacy texts below.
  if (const QString en = agb::agb_text_en(nullptr, &_dokument); !texte::ist_leer(en)) {
    QLabel* link = agb_dialog::verweis(
        u"Read these terms in English"_s, this,
        u"Convenience translation for information only – the German version remains legally binding."_s);
    link->setObjectName(u"link_en"_s);
    connect(link, &QLabel::linkActivated, this, [this, en] {
      agb_dialog::rechtstext_leser(this, u"Terms and Conditions (English)"_s, en, u"Close"_s, _oeffner);
    });
    layout->addWidget(link);
  }

  // A first-time reader has no older version to compare with, so the notice is left out even if
  // the document has one. The member hinweisbox then stays null.
  if (erneut && !texte::ist_leer(_dokument.aenderungshinweis)) {
    hinweisbox = new QFrame(this);
    hinweisbox->setObjectName(u"hinweisbox"_s);
    hinweisbox->setProperty("rolle", u"statusfeld"_s);
    // The selector names the object because QLabel derives from QFrame: a bare QFrame rule would
    // also frame both labels inside. The background is light in every theme, so the labels set
    // their own dark text colours.
    hinweisbox->setStyleSheet(
        u"QFrame#hinweisbox { background-color: #fff8e1; border: 1px solid #f0c000; border-radius: 6px; }"_s);
    auto* innen = new QVBoxLayout(hinweisbox);
    innen->setContentsMargins(12, 9, 12, 9);
    innen->setSpacing(3);
    auto* titel = new QLabel(t(u"Die AGB wurden aktualisiert – das ist neu:"_s), hinweisbox);
    titel->setStyleSheet(u"color: #7a5b00; font-weight: bold;"_s);
    titel->setWordWrap(true);
    auto* text = new QLabel(texte::trimmen(_dokument.aenderungshinweis), hinweisbox);
    text->setObjectName(u"hinweistext"_s);
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet(u"color: #5a4600;"_s);
    text->setWordWrap(true);
    innen->addWidget(titel);
    innen->addWidget(text);
    layout->addWidget(hinweisbox);
  }

  textfeld = agb_dialog::textfeld(_dokument.text, _oeffner, this);
  layout->addWidget(textfeld, 1);

  endhinweis = new QLabel(t(u"Bitte lesen Sie die AGB vollständig – der Bestätigungshaken wird am Ende freigegeben."_s),
                          this);
  endhinweis->setProperty("rolle", u"hinweis"_s);
  endhinweis->setStyleSheet(u"color: #a05a00;"_s);
  endhinweis->setWordWrap(true);
  layout->addWidget(endhinweis);

  haken = new QCheckBox(t(u"Ich habe die AGB gelesen und stimme ihnen zu."_s), this);
  haken->setEnabled(false);
  layout->addWidget(haken);

  auto* reihe = new QHBoxLayout;
  reihe->setSpacing(14);
  QLabel* datenschutz = agb_dialog::verweis(t(u"Datenschutzerklärung ansehen"_s), this,
                                            t(u"Zur Information – eine Zustimmung ist hier nicht erforderlich."_s));
  datenschutz->setObjectName(u"link_datenschutz"_s);
  connect(datenschutz, &QLabel::linkActivated, this, [this] {
    agb_dialog::rechtstext_leser(this, t(u"Datenschutzerklärung"_s), agb::datenschutz_text(nullptr, &_dokument),
                                 t(u"Schließen"_s), _oeffner);
  });
  reihe->addWidget(datenschutz);
  if (const QString en = agb::datenschutz_text_en(nullptr, &_dokument); !texte::ist_leer(en)) {
    QLabel* link = agb_dialog::verweis(
        u"View in English"_s, this,
        u"Convenience translation for information only – the German version remains authoritative."_s);
    link->setObjectName(u"link_datenschutz_en"_s);
    connect(link, &QLabel::linkActivated, this, [this, en] {
      agb_dialog::rechtstext_leser(this, u"Privacy Policy (English)"_s, en, u"Close"_s, _oeffner);
    });
    reihe->addWidget(link);
  }
  reihe->addStretch(1);
  layout->addLayout(reihe);

  auto* knoepfe = new QHBoxLayout;
  ablehnen = new QPushButton(t(u"Ablehnen und beenden"_s), this);
  // Push buttons in a QDialog are auto-default, so Enter could press one of them. With this off
  // for both buttons, Enter neither declines nor agrees by accident.
  ablehnen->setAutoDefault(false);
  zustimmen = new QPushButton(t(u"Zustimmen und fortfahren"_s), this);
  zustimmen->setProperty("rolle", u"haupt"_s);
  zustimmen->setAutoDefault(false);
  zustimmen->setEnabled(false);
  knoepfe->addWidget(ablehnen);
  knoepfe->addStretch(1);
  knoepfe->addWidget(zustimmen);
  layout->addLayout(knoepfe);

  connect(ablehnen, &QPushButton::clicked, this, &QDialog::reject);
  connect(zustimmen, &QPushButton::clicked, this, &QDialog::accept);
  connect(haken, &QCheckBox::toggled, this, [this] { _knopf_anpassen(); });
  QScrollBar* leiste = textfeld->verticalScrollBar();
  connect(leiste, &QScrollBar::valueChanged, this, [this] { _ende_pruefen(); });
  // Enlarging the window can make the rest of the text fit without any scrolling, so a changed
  // range is checked as well as a changed value.
  connect(leiste, &QScrollBar::rangeChanged, this, [this] { _ende_pruefen(); });
}

void AGBDialog::showEvent(QShowEvent* ereignis) {
  QDialog::showEvent(ereignis);
  // Once the dialog's own event loop runs, the text has its size: a text that fits unlocks.
  QTimer::singleShot(0, this, [this] { _ende_pruefen(); });
}

void AGBDialog::_ende_pruefen() {
  // Before the dialog is shown the text has no size yet, and every text would seem to fit.
  if (_ende_erreicht || !isVisible()) return;
  const QScrollBar* leiste = textfeld->verticalScrollBar();
  // A maximum of 0 means the whole text fits. With a maximum of 1000 and the tolerance of 4, a
  // value of 995 is still too early and 996 counts as the end.
  if (leiste->maximum() > 0 && leiste->value() < leiste->maximum() - agb_dialog::ENDE_TOLERANZ) return;
  // Never set back: scrolling up again or shrinking the window does not lock the tick box.
  _ende_erreicht = true;
  haken->setEnabled(true);
  endhinweis->setText(t(u"Sie sind am Ende angelangt. Bitte bestätigen Sie unten, dass Sie die AGB gelesen haben."_s));
  endhinweis->setStyleSheet(u"color: #2e7d32;"_s);
  _knopf_anpassen();
}

// Clearing the tick locks the button again. The flag is checked too, so a box ticked by code
// before the end was reached does not unlock consent.
void AGBDialog::_knopf_anpassen() { zustimmen->setEnabled(_ende_erreicht && haken->isChecked()); }
