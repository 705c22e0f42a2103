#include "schrittleiste.h"

#include <QStringList>

#include "db.h"
#include "sprache.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace schrittleiste {

namespace {

QString mit_zahl(const QString& text, int zahl) { return QString(text).replace(u"{zahl}"_s, QString::number(zahl)); }

Stand stufe_2(int n) {
  Stand stand;
  stand.nummer = 2;
  stand.anzahl = n;
  stand.titel = n == 1 ? t(u"Ein Artikel weiß noch nicht, wo der Preis steht"_s)
                       : mit_zahl(t(u"{zahl} Artikel wissen noch nicht, wo der Preis steht"_s), n);
  stand.erklaerung = t(u"Eine Händlerquelle auswählen und „{bearbeiten}“ drücken, dort „{erkennen}“. Liefert der Shop "
                       "seine Produktdaten mit, ist es damit erledigt."_s)
                         .replace(u"{bearbeiten}"_s, t(u"Händlerquelle bearbeiten"_s))
                         .replace(u"{erkennen}"_s, t(u"Felder automatisch erkennen"_s));
  stand.knopf = t(u"Ersten offenen Artikel öffnen"_s);
  stand.aktion = Aktion::ersten_offenen_oeffnen;
  return stand;
}

Stand stufe_3(int n) {
  Stand stand;
  stand.nummer = 3;
  stand.anzahl = n;
  stand.titel = n == 1 ? t(u"Bereit – ein Artikel wurde noch nie abgefragt"_s)
                       : mit_zahl(t(u"Bereit – {zahl} Artikel wurden noch nie abgefragt"_s), n);
  stand.erklaerung = t(u"Die Abfrage öffnet jede Seite und schreibt die Preise in die Liste. Fehlt danach etwas, "
                       "hilft meist „{maerkte}“ → „{anmelden}“."_s)
                         .replace(u"{maerkte}"_s, t(u"Märkte / Profile"_s))
                         .replace(u"{anmelden}"_s, t(u"Händler öffnen und anmelden …"_s));
  stand.knopf = t(u"Jetzt alle abfragen"_s);
  stand.aktion = Aktion::alle_abfragen;
  return stand;
}

Stand stufe_4(int n) {
  Stand stand;
  stand.nummer = 4;
  stand.anzahl = n;
  stand.titel = n == 1 ? t(u"Ein Artikel liefert keinen Wert"_s) : mit_zahl(t(u"{zahl} Artikel liefern keinen Wert"_s), n);
  stand.erklaerung = t(u"Meist ist die Anmeldung beim Shop abgelaufen oder die Seite wurde umgebaut. Zuerst den Shop "
                       "öffnen und anmelden, dann erneut abfragen."_s);
  stand.knopf = t(u"Nur die Problemfälle zeigen"_s);
  stand.aktion = Aktion::problemfilter;
  return stand;
}

}  // namespace

Stand stand_aus(const std::vector<Quellenlage>& quellen) {
  if (quellen.empty()) return {};
  int ohne_feld = 0, nie_abgefragt = 0, mit_problem = 0;
  for (const Quellenlage& quelle : quellen) {
    if (!quelle.nutzfeld) ++ohne_feld;
    if (quelle.status.isEmpty() || quelle.status == u"neu"_s)
      ++nie_abgefragt;
    else if (quelle.status != u"ok"_s)
      ++mit_problem;
  }
  if (ohne_feld) return stufe_2(ohne_feld);
  if (nie_abgefragt) return stufe_3(nie_abgefragt);
  if (mit_problem) return stufe_4(mit_problem);
  Stand fertig;
  fertig.nummer = 5;
  return fertig;
}

Stand stand_ermitteln(Datenbank& db) {
  std::vector<Quellenlage> lage;
  for (const Quelle& quelle : db.alle_artikel()) {
    Feldsatz felder;
    if (const std::optional<qint64> id = quelle.ganz(u"id"_s))
      for (const Zeile& zeile : db.felder(*id)) felder.push_back(Feld::aus_zeile(zeile));
    lage.push_back({db::hat_eingerichtete_nutzfelder(felder), quelle.text(u"letzter_status"_s)});
  }
  return stand_aus(lage);
}

bool sichtbar(const Stand& stand, const QString& einstellung) {
  return einstellung == u"1"_s && stand.nummer >= 2 && stand.nummer <= 4;
}

QString text(const Stand& stand, const Farben& farben) {
  const QString namen[] = {t(u"Artikel anlegen"_s), t(u"Preis festlegen"_s), t(u"Abfragen"_s), t(u"Pflegen"_s)};
  QStringList pfad;
  for (int nummer = 1; nummer <= 4; ++nummer) {
    const QString name = namen[nummer - 1].toHtmlEscaped();
    if (nummer < stand.nummer)
      pfad << u"<span style=\"color:%1\">\u2713 %2</span>"_s.arg(farben.gut, name);
    else if (nummer == stand.nummer)
      pfad << u"<b>%1. %2</b>"_s.arg(nummer).arg(name);
    else
      pfad << u"<span style=\"color:%1\">%2. %3</span>"_s.arg(farben.schrift_leise).arg(nummer).arg(name);
  }
  return u"<span style=\"color:%1\">%2</span><br><b>%3</b>"_s.arg(
      farben.schrift_leise, pfad.join(u"&nbsp;&nbsp;\u203a&nbsp;&nbsp;"_s), stand.titel.toHtmlEscaped());
}

}  // namespace schrittleiste
