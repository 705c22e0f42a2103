#include "cookiedatei.h"

using namespace Qt::StringLiterals;

namespace cookiedatei {

QStringList spalten(Verbindung& con) {
  const std::vector<Zeile> eintraege =
      con.abfragen(u"SELECT type, rootpage FROM sqlite_schema WHERE name = 'cookies' COLLATE NOCASE"_s);
  if (eintraege.size() != 1 || eintraege.front().text(u"type"_s) != u"table"_s ||
      eintraege.front().ganz(u"rootpage"_s).value_or(0) <= 0)
    return {};
  // The columns as the engine stores them; computed columns are left out of this list.
  return con.tabellen_spalten(u"cookies"_s);
}

std::vector<Zeile> hosts(Verbindung& con, qint64 hoechstens) {
  return con.abfragen(u"SELECT host_key, count(*) AS anzahl FROM "
                      u"(SELECT host_key FROM cookies LIMIT ?) GROUP BY host_key ORDER BY host_key"_s,
                      {hoechstens});
}

std::vector<Zeile> cookies(Verbindung& con, const QStringList& vorhanden, qint64 hoechstens) {
  // Only names this code spells go into the statement: a column the file has, or a constant.
  auto spalte = [&](const QString& name, const QString& ersatz) { return vorhanden.contains(name) ? name : ersatz; };
  const QString sql = u"SELECT host_key, name, "_s + spalte(u"value"_s, u"''"_s) + u" AS wert, "_s +
                      spalte(u"path"_s, u"'/'"_s) + u" AS pfad, "_s + spalte(u"is_secure"_s, u"0"_s) +
                      u" AS sicher, "_s + spalte(u"expires_utc"_s, u"0"_s) + u" AS ablauf FROM cookies LIMIT ?"_s;
  return con.abfragen(sql, {hoechstens});
}

}  // namespace cookiedatei
