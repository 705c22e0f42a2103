#include "layouthilfe.h"

#include "db.h"

#include <QDialog>
#include <QSplitter>
#include <QTimer>
#include <QWidget>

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
QString lesen(Datenbank* db, const QString& schluessel) {
  try {
    return db->einstellung(schluessel, QString());
  } catch (const std::exception& e) {
    qWarning("layouthilfe: Einstellung nicht lesbar: %s", e.what());
    return {};
  }
}

void schreiben(Datenbank* db, const QString& schluessel, const QByteArray& zustand) {
  try {
    db->einstellung_setzen(schluessel, hex_text(zustand));
  } catch (const std::exception& e) {
    qWarning("layouthilfe: Einstellung nicht gespeichert: %s", e.what());
  }
}

// Left on a window so that its geometry can be saved later by name.
class GroessenMerker : public QObject {
 public:
  GroessenMerker(QWidget* fenster, Datenbank* db, const QString& schluessel)
      : QObject(fenster), _fenster(fenster), _db(db), _schluessel(schluessel) {
    setObjectName(QString::fromLatin1(GROESSE_SPEICHERN_NAME));
  }
  void speichern() const { schreiben(_db, _schluessel, _fenster->saveGeometry()); }

 private:
  QWidget* _fenster;
  Datenbank* _db;
  QString _schluessel;
};

}  // namespace

void teiler_merken(QSplitter* teiler, Datenbank* db, const QString& schluessel, const QList<int>& standard) {
  if (!teiler) return;
  if (!db) {
    if (!standard.isEmpty()) teiler->setSizes(standard);
    return;
  }
  bool wiederhergestellt = false;
  const QString gespeichert = lesen(db, schluessel);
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
                   [teiler, db, schluessel] { schreiben(db, schluessel, teiler->saveState()); });
  // splitterMoved comes only from the user's drags, never from setSizes.
  QObject::connect(teiler, &QSplitter::splitterMoved, takt, [takt] { takt->start(); });
}

void fenster_groesse_merken(QWidget* fenster, Datenbank* db, const QString& schluessel) {
  if (!fenster || !db) return;
  const QString gespeichert = lesen(db, schluessel);
  if (!gespeichert.isEmpty()) {
    // Qt reads a cut-off geometry record past its end and shrinks the window to a dot; only a
    // record at least as long as the one this Qt writes is handed over.
    const auto bytes = hex_lesen(gespeichert);
    if (bytes && bytes->size() >= fenster->saveGeometry().size()) fenster->restoreGeometry(*bytes);
  }
  delete fenster->findChild<QObject*>(QString::fromLatin1(GROESSE_SPEICHERN_NAME), Qt::FindDirectChildrenOnly);
  auto* merker = new GroessenMerker(fenster, db, schluessel);
  if (auto* dialog = qobject_cast<QDialog*>(fenster))
    QObject::connect(dialog, &QDialog::finished, merker, [merker] { merker->speichern(); });
}

void _groesse_speichern(QWidget* fenster) {
  if (!fenster) return;
  auto* merker = dynamic_cast<GroessenMerker*>(
      fenster->findChild<QObject*>(QString::fromLatin1(GROESSE_SPEICHERN_NAME), Qt::FindDirectChildrenOnly));
  if (merker) merker->speichern();
}

}  // namespace layouthilfe
