#include "csv.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace csv {

namespace {

QChar gueltiger_trenner(QChar trenner) {
  if (trenner == u',' || trenner == u'\t') return trenner;
  return QLatin1Char(';');
}

bool formelartig(const QString& text) {
  if (text.isEmpty()) return false;
  const QChar erstes = text.front();
  return erstes == u'=' || erstes == u'+' || erstes == u'-' || erstes == u'@';
}

}  // namespace

QChar trenner_aus_einstellung(const QString& wert) {
  if (wert == u","_s) return QLatin1Char(',');
  if (wert == u"\t"_s || wert.compare(u"TAB"_s, Qt::CaseInsensitive) == 0 ||
      wert.compare(u"Tabulator"_s, Qt::CaseInsensitive) == 0)
    return QLatin1Char('\t');
  return QLatin1Char(';');
}

QString feld(const Zelle& zelle, const Optionen& optionen) {
  QString text = zelle.text;
  if (optionen.formeln_entschaerfen && !zelle.zahl && formelartig(text)) text.prepend(u'\'');
  const QChar trenner = gueltiger_trenner(optionen.trenner);
  const bool quoten =
      text.contains(trenner) || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
  if (!quoten) return text;
  text.replace(u"\""_s, u"\"\""_s);
  return u'"' + text + u'"';
}

QByteArray schreiben(const std::vector<Zeile>& zeilen, const Optionen& optionen) {
  const QChar trenner = gueltiger_trenner(optionen.trenner);
  QString text;
  for (const Zeile& zeile : zeilen) {
    for (std::size_t i = 0; i < zeile.size(); ++i) {
      if (i) text += trenner;
      text += feld(zeile[i], optionen);
    }
    text += u"\r\n"_s;
  }
  QByteArray bytes = text.toUtf8();
  if (optionen.bom) bytes.prepend("\xEF\xBB\xBF");
  return bytes;
}

QByteArray schreiben(const std::vector<QStringList>& zeilen, const Optionen& optionen) {
  std::vector<Zeile> zellen;
  zellen.reserve(zeilen.size());
  for (const QStringList& zeile : zeilen) {
    Zeile z;
    z.reserve(zeile.size());
    for (const QString& wert : zeile) z.push_back(Zelle::als_text(wert));
    zellen.push_back(std::move(z));
  }
  return schreiben(zellen, optionen);
}

QString datei_schreiben(const QString& pfad, const QByteArray& inhalt) {
  QSaveFile datei(pfad);
  if (!datei.open(QIODevice::WriteOnly)) return datei.errorString();
  if (datei.write(inhalt) != inhalt.size()) {
    const QString fehler = datei.errorString();
    datei.cancelWriting();
    return fehler;
  }
  if (!datei.commit()) return datei.errorString();
  return {};
}

}  // namespace csv
