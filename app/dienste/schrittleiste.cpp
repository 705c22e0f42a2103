/*
 * Works out which set-up stage the article list is in and builds the wording for it. Source rows
 * are reduced to one `Quellenlage` each, these are added up in a `Lage`, and the counts alone
 * decide the `Stand`. Only `ohne_nutzfeld`, `lage_ermitteln` and `stand_ermitteln` read the store;
 * the counting and the choice of stage work on their arguments. No progress is kept between calls,
 * so they may come in any order.
 */
#include "schrittleiste.h"

#include <QStringList>

#include <map>

#include "db.h"
#include "sprache.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace schrittleiste {

namespace {

// The number goes in after translation, so the lookup sees one fixed sentence with its placeholder
// and not a new one per number. The copy is needed because `replace` changes its string in place.
QString mit_zahl(const QString& text, int zahl) { return QString(text).replace(u"{zahl}"_s, QString::number(zahl)); }

// Like its two siblings, called only with `n` of at least 1. One source has its own sentence
// without a placeholder; 3 gives "3 Artikel wissen noch nicht …".
Stand stufe_2(int n) {
  Stand stand;
  stand.nummer = 2;
  stand.anzahl = n;
  stand.titel = n == 1 ? t(u"Ein Artikel weiß noch nicht, wo der Preis steht"_s)
                       : mit_zahl(t(u"{zahl} Artikel wissen noch nicht, wo der Preis steht"_s), n);
  // The button names are translated on their own and then inserted, so the hint quotes the same
  // words as a button labelled with these texts.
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

// Field and status are counted independently, so one source can add to two counts. A source
// without a field and with an empty status raises both `ohne_feld` and `nie_abgefragt`; the two
// status counts exclude each other.
Lage lage_aus(const std::vector<Quellenlage>& quellen) {
  Lage lage;
  lage.quellen = static_cast<int>(quellen.size());
  for (const Quellenlage& quelle : quellen) {
    if (!quelle.nutzfeld) {
      ++lage.ohne_feld;
      if (!lage.erste_ohne_feld) lage.erste_ohne_feld = quelle.id;
    }
    if (quelle.status.isEmpty() || quelle.status == u"neu"_s)
      ++lage.nie_abgefragt;
    else if (quelle.status != u"ok"_s)
      ++lage.mit_problem;
  }
  return lage;
}

// The order of the tests is the order of the work: an earlier stage hides the later ones. With 5
// sources, none without a field, 2 never queried and 1 with a problem, the result is stage 3 with
// `anzahl` 2; the problem only shows once those 2 have been queried.
Stand stand_aus(const Lage& lage) {
  // The default `Stand` is stage 1, with empty texts and no action.
  if (lage.quellen == 0) return {};
  if (lage.ohne_feld) return stufe_2(lage.ohne_feld);
  if (lage.nie_abgefragt) return stufe_3(lage.nie_abgefragt);
  if (lage.mit_problem) return stufe_4(lage.mit_problem);
  Stand fertig;
  fertig.nummer = 5;
  return fertig;
}

Stand stand_aus(const std::vector<Quellenlage>& quellen) { return stand_aus(lage_aus(quellen)); }

std::set<qint64> ohne_nutzfeld(Datenbank& db, const std::vector<Zeile>& quellen) {
  // A source surely has a usable field when one of its fields has a printable ASCII name other
  // than the image field's and a selector holding a printable non-blank ASCII character; the
  // statement leaves those out, and only the fields of the others are judged here, with the
  // same test as everywhere (Unicode blanks, folded names).
  const std::set<qint64> zu_pruefen = db.quellen_ohne_sicheres_feld();
  std::set<qint64> ohne;
  // Saves the second statement when no source is in doubt.
  if (zu_pruefen.empty()) return ohne;
  std::map<qint64, Feldsatz> felder;
  for (const Zeile& zeile : db.felder_ohne_sicheres_feld()) {
    Feld feld;
    feld.name = zeile.wert(1).text();
    feld.selektor = zeile.wert(2).text();
    // The rows arrive one per field; grouping them by source id lets each source be judged once
    // with all its fields.
    felder[zeile.wert(0).ganz().value_or(0)].push_back(std::move(feld));
  }
  for (const Zeile& quelle : quellen) {
    const qint64 id = Datenbank::_wert(quelle, u"id"_s).ganz().value_or(0);
    // An id outside this set surely has a usable field, so it is left out of the result.
    if (!zu_pruefen.count(id)) continue;
    const auto eintrag = felder.find(id);
    // A source without a single field row has no entry in the map and counts as lacking a usable
    // field too.
    if (eintrag == felder.end() || !db::hat_eingerichtete_nutzfelder(eintrag->second)) ohne.insert(id);
  }
  return ohne;
}

Lage lage_ermitteln(Datenbank& db, const std::vector<Zeile>& quellen) {
  const std::set<qint64> ohne = ohne_nutzfeld(db, quellen);
  std::vector<Quellenlage> lage;
  lage.reserve(quellen.size());
  for (const Zeile& quelle : quellen) {
    const qint64 id = Datenbank::_wert(quelle, u"id"_s).ganz().value_or(0);
    // The id is read just as in `ohne_nutzfeld`, so the lookup matches. Membership in that set
    // means no usable field, hence the comparison with 0.
    lage.push_back({ohne.count(id) == 0, Datenbank::_wert(quelle, u"letzter_status"_s).text(), id});
  }
  return lage_aus(lage);
}

Stand stand_ermitteln(Datenbank& db) { return stand_aus(lage_ermitteln(db, db.alle_artikel())); }

// Stages 1 and 5 carry no title or button text, so the bar stays away for them whatever the
// setting says.
bool sichtbar(const Stand& stand, const QString& einstellung) {
  return einstellung == u"1"_s && stand.nummer >= 2 && stand.nummer <= 4;
}

// Stages before the current one get a tick, the current one is bold and later ones are muted. At
// stage 3 that is two ticks, then "3. Abfragen" in bold, then "4. Pflegen".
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
  // All three values go into one `arg` call, which fills the places in a single pass. Chained
  // calls would also replace a "%2" that happens to stand in an inserted text.
  return u"<span style=\"color:%1\">%2</span><br><b>%3</b>"_s.arg(
      farben.schrift_leise, pfad.join(u"&nbsp;&nbsp;\u203a&nbsp;&nbsp;"_s), stand.titel.toHtmlEscaped());
}

}  // namespace schrittleiste
