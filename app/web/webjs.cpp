/*
 * Loads page scripts from the Qt resources, fills them with values written as JSON literals, and
 * runs finished script text in a page with a time limit. skript supplies the template, fuellen
 * replaces its placeholder words through literal, and mit_wache runs the result in the world that
 * welt names. A missing script comes back as empty text, and fuellen then returns empty text as
 * well.
 */
#include "webjs.h"

#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtGlobal>
#include <memory>

#include "jsontext.h"

namespace webjs {

int welt() { return QWebEngineScript::ApplicationWorld; }

QString skript(const QString& name) {
  QFile datei(QStringLiteral(":/webjs/") + name + QStringLiteral(".js"));
  if (!datei.open(QIODevice::ReadOnly)) {
    qWarning("Seitenskript fehlt: %s", qPrintable(name));
    return {};
  }
  return QString::fromUtf8(datei.readAll());
}

QString literal(const nlohmann::ordered_json& wert) {
  QString text = jsontext::kompakt(wert);
  // In compact JSON these characters occur only inside strings, where the escaped forms mean the
  // same, so the value does not change.
  text.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
  text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
  text.replace(QChar(0x2029), QStringLiteral("\\u2029"));
  return text;
}

QString fuellen(const QString& vorlage, const std::map<QString, nlohmann::ordered_json>& werte) {
  QString aus;
  aus.reserve(vorlage.size());
  qsizetype pos = 0;
  while (pos < vorlage.size()) {
    // The earliest placeholder from here on; at equal positions the longest word wins.
    qsizetype bester = -1;
    const QString* wort = nullptr;
    const nlohmann::ordered_json* wert = nullptr;
    for (const auto& [name, inhalt] : werte) {
      // An empty word would match at pos without moving it forward, and the loop would never end.
      if (name.isEmpty()) continue;
      const qsizetype fund = vorlage.indexOf(name, pos);
      if (fund < 0) continue;
      // With the words A and AB, the text AB would otherwise become A's value followed by a stray
      // B.
      if (bester < 0 || fund < bester || (fund == bester && name.size() > wort->size())) {
        bester = fund;
        wort = &name;
        wert = &inhalt;
      }
    }
    if (bester < 0) {
      aus += QStringView(vorlage).mid(pos);
      break;
    }
    aus += QStringView(vorlage).mid(pos, bester - pos);
    aus += literal(*wert);
    pos = bester + wort->size();
  }
  return aus;
}

// Returns only the inside of the string; the caller puts the double quotes around it.
QString js_zeichenkette(const QString& text) {
  QString aus;
  aus.reserve(text.size() + 8);
  for (const QChar z : text) {
    switch (z.unicode()) {
      case '\\': aus += QStringLiteral("\\\\"); break;
      case '"': aus += QStringLiteral("\\\""); break;
      case '\n': aus += QStringLiteral("\\n"); break;
      case '\r': aus += QStringLiteral("\\r"); break;
      case 0x2028: aus += QStringLiteral("\\u2028"); break;
      case 0x2029: aus += QStringLiteral("\\u2029"); break;
      default: aus += z;
    }
  }
  return aus;
}

}  // namespace webjs

void webjs::mit_wache(QWebEnginePage* seite, const QString& js, int wache_ms, QObject* kontext,
                      std::function<void(const QString&)> antwort) {
  // The page's answer and the timer share this one slot, so whichever comes first uses it up.
  auto offen = std::make_shared<std::function<void(const QString&)>>(std::move(antwort));
  const QPointer<QObject> wache(kontext);
  const auto geben = [offen, wache](const QString& text) {
    if (!wache || !*offen) return;
    // The slot is emptied before the call, so a further call made from inside the answer function
    // finds nothing left to run.
    const std::function<void(const QString&)> einmal = std::move(*offen);
    *offen = nullptr;
    einmal(text);
  };
  seite->runJavaScript(js, quint32(welt()), [geben](const QVariant& wert) { geben(wert.toString()); });
  QTimer::singleShot(wache_ms, kontext, [geben] { geben(QString()); });
}
