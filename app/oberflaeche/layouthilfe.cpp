#include "layouthilfe.h"

#include "db.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace layouthilfe {

namespace {

QString hex_text(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

// Strict: two hex digits per byte, nothing else. (QByteArray::fromHex skips what it does not
// understand, which would let damaged text through.)
std::optional<QByteArray> hex_lesen(const QString& text) {
  const QString t = text.trimmed();
  if (t.size() % 2 != 0) return std::nullopt;
  for (const QChar c : t) {
    const char16_t u = c.unicode();
    const bool ziffer = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    if (!ziffer) return std::nullopt;
  }
  return QByteArray::fromHex(t.toLatin1());
}

// A failing store must neither stop a window from opening nor escape from a timer or signal
// handler, where an exception would end the program.
QString lesen(Datenbank* db, const einstellungstabelle::Textwert& eintrag) {
  try {
    return db->einstellung(eintrag);
  } catch (const std::exception& e) {
    qWarning("layouthilfe: Einstellung nicht lesbar: %s", e.what());
    return {};
  }
}

void schreiben(Datenbank* db, const einstellungstabelle::Textwert& eintrag, const QByteArray& zustand) {
  try {
    db->einstellung_setzen(eintrag, hex_text(zustand));
  } catch (const std::exception& e) {
    qWarning("layouthilfe: Einstellung nicht gespeichert: %s", e.what());
  }
}

// Left on a window so that its geometry can be saved later by name.
class GroessenMerker : public QObject {
 public:
  GroessenMerker(QWidget* fenster, Datenbank* db, const einstellungstabelle::Textwert& eintrag)
      : QObject(fenster), _fenster(fenster), _db(db), _eintrag(eintrag) {
    setObjectName(QString::fromLatin1(GROESSE_SPEICHERN_NAME));
  }
  void speichern() const { schreiben(_db, _eintrag, _fenster->saveGeometry()); }

 private:
  QWidget* _fenster;
  Datenbank* _db;
  einstellungstabelle::Textwert _eintrag;
};

}  // namespace

void teiler_merken(QSplitter* teiler, Datenbank* db, const einstellungstabelle::Textwert& eintrag,
                   const QList<int>& standard) {
  if (!teiler) return;
  if (!db) {
    if (!standard.isEmpty()) teiler->setSizes(standard);
    return;
  }
  bool wiederhergestellt = false;
  const QString gespeichert = lesen(db, eintrag);
  if (!gespeichert.isEmpty()) {
    if (const auto bytes = hex_lesen(gespeichert)) wiederhergestellt = teiler->restoreState(*bytes);
  }
  if (!wiederhergestellt && !standard.isEmpty()) teiler->setSizes(standard);

  // A second call on the same splitter replaces the first one's timer.
  delete teiler->findChild<QTimer*>(QString::fromLatin1(MERK_TAKT_NAME), Qt::FindDirectChildrenOnly);
  auto* takt = new QTimer(teiler);
  takt->setObjectName(QString::fromLatin1(MERK_TAKT_NAME));
  takt->setSingleShot(true);
  takt->setInterval(MERK_TAKT_MS);
  QObject::connect(takt, &QTimer::timeout, teiler,
                   [teiler, db, eintrag] { schreiben(db, eintrag, teiler->saveState()); });
  // splitterMoved comes only from the user's drags, never from setSizes.
  QObject::connect(teiler, &QSplitter::splitterMoved, takt, [takt] { takt->start(); });
}

void fenster_groesse_merken(QWidget* fenster, Datenbank* db, const einstellungstabelle::Textwert& eintrag) {
  if (!fenster) return;
  if (!db) {
    auf_schirm_einpassen(fenster);
    return;
  }
  const QString gespeichert = lesen(db, eintrag);
  if (!gespeichert.isEmpty()) {
    // Qt reads a cut-off geometry record past its end and shrinks the window to a dot; only a
    // record at least as long as the one this Qt writes is handed over.
    const auto bytes = hex_lesen(gespeichert);
    if (bytes && bytes->size() >= fenster->saveGeometry().size()) fenster->restoreGeometry(*bytes);
  }
  delete fenster->findChild<QObject*>(QString::fromLatin1(GROESSE_SPEICHERN_NAME), Qt::FindDirectChildrenOnly);
  auto* merker = new GroessenMerker(fenster, db, eintrag);
  if (auto* dialog = qobject_cast<QDialog*>(fenster))
    QObject::connect(dialog, &QDialog::finished, merker, [merker] { merker->speichern(); });
  auf_schirm_einpassen(fenster);
}

void _groesse_speichern(QWidget* fenster) {
  if (!fenster) return;
  auto* merker = dynamic_cast<GroessenMerker*>(
      fenster->findChild<QObject*>(QString::fromLatin1(GROESSE_SPEICHERN_NAME), Qt::FindDirectChildrenOnly));
  if (merker) merker->speichern();
}

namespace {
// Room kept for the frame, which is unknown before the window is shown: borders on three
// sides and the title bar on top.
constexpr int RAHMEN_SEITE = 20;
constexpr int RAHMEN_OBEN = 40;
}  // namespace

QRect auf_flaeche(const QRect& fenster, const QRect& flaeche) {
  const QRect innen = flaeche.adjusted(RAHMEN_SEITE, RAHMEN_OBEN, -RAHMEN_SEITE, -RAHMEN_SEITE);
  if (innen.isEmpty()) return fenster;
  QRect ziel = fenster;
  ziel.setSize(fenster.size().boundedTo(innen.size()));
  if (!ziel.intersects(flaeche)) {
    ziel.moveCenter(innen.center());
  } else {
    ziel.moveLeft(std::clamp(ziel.left(), innen.left(), innen.right() - ziel.width() + 1));
    ziel.moveTop(std::clamp(ziel.top(), innen.top(), innen.bottom() - ziel.height() + 1));
  }
  return ziel;
}

void auf_schirm_einpassen(QWidget* fenster) {
  if (fenster->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  // A restored geometry says where the window was; a window never placed opens over its
  // parent, which the dialog itself centres it on when shown.
  const bool platziert = fenster->testAttribute(Qt::WA_Moved);
  QScreen* schirm = platziert ? QGuiApplication::screenAt(fenster->geometry().center()) : nullptr;
  if (!schirm && fenster->parentWidget()) schirm = fenster->parentWidget()->window()->screen();
  if (!schirm) schirm = QGuiApplication::primaryScreen();
  if (!schirm) return;
  const QRect ziel = auf_flaeche(fenster->geometry(), schirm->availableGeometry());
  if (platziert) {
    if (ziel != fenster->geometry()) fenster->setGeometry(ziel);
  } else if (ziel.size() != fenster->size()) {
    fenster->resize(ziel.size());
  }
}

QString tipp(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QLabel* beschriftet(const QString& text, const QString& rolle) {
  auto* etikett = new QLabel(text);
  etikett->setWordWrap(true);
  etikett->setProperty("rolle", rolle);
  return etikett;
}

}  // namespace layouthilfe
