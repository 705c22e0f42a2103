// The template manager's two runs: the checking run and the discovery run, their live
// progress, the run end with its boxes, the abort and the lock of the window.

#include "vorlagen.h"

#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <set>

#include "fenster.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "vorlagenlauf.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// How long an abort waits for the run's end when the run does not end at once.
constexpr int ABBRUCH_WARTEN_MS = 5000;

// Plain decimal digits without locale grouping: 12345 becomes "12345". Taking qint64 lets int
// counters and container sizes share the one helper.
QString zahl(qint64 n) { return QString::number(n); }

// The last result per article, in the order the articles first closed: a correction
// replaces the result it corrects.
std::vector<Artikelbefund> letzte_befunde(const std::vector<Artikelbefund>& ergebnisse) {
  // stelle maps an article id to its index in aus, so a later finding overwrites in place.
  // Findings for articles 7, 9, 7 give two entries, 7 first, with the content of the third
  // finding. Callers can then count entries as articles.
  std::vector<Artikelbefund> aus;
  std::map<qint64, std::size_t> stelle;
  for (const Artikelbefund& befund : ergebnisse) {
    const auto gefunden = stelle.find(befund.artikel_id);
    if (gefunden == stelle.end()) {
      stelle[befund.artikel_id] = aus.size();
      aus.push_back(befund);
    } else {
      aus[gefunden->second] = befund;
    }
  }
  return aus;
}

// "  {first}  –  {second}" per entry, at most `hoechstens`, then "  … und {k} weitere".
QString liste(const std::vector<std::pair<QString, QString>>& zeilen, int hoechstens) {
  // An empty input gives an empty string. With 23 entries and hoechstens 20 the result is 20 lines
  // plus "… und 3 weitere"; with exactly 20 the closing line is left out.
  QStringList aus;
  for (int i = 0; i < int(zeilen.size()) && i < hoechstens; ++i)
    aus << u"  "_s + zeilen[std::size_t(i)].first + u"  –  "_s + zeilen[std::size_t(i)].second;
  if (int(zeilen.size()) > hoechstens)
    aus << u"  "_s + t(u"… und {k} weitere"_s).replace(u"{k}"_s, zahl(qint64(zeilen.size()) - hoechstens));
  return aus.join(u'\n');
}

}  // namespace

// Builds one line from left to right: a needed login, the hit rate with its breakdown by variant,
// then the counters that are not zero, and last the abort and the reason for a halt. The order of
// the statements is the order the user reads.
QString vorlagen::bilanztext(const Laufbilanz& b) {
  // A login comes first: it is the one thing the user has to do before anything else works.
  QString text;
  // The singular text has no {n}, so the first replace leaves it untouched. {grund} is filled in
  // last, so a "{n}" that happens to stand inside the reason is not replaced by the count.
  if (b.anmeldung)
    text = (b.anmeldung == 1 ? t(u"Anmeldung nötig bei 1 Artikel: {grund}"_s)
                             : t(u"Anmeldung nötig bei {n} Artikeln: {grund}"_s))
               .replace(u"{n}"_s, zahl(b.anmeldung))
               .replace(u"{grund}"_s, b.anmeldung_grund) +
           u" · "_s;
  text += t(u"Bei {zugeordnet} von {geprueft} Artikeln Preisstellen-Vorlage erkannt"_s)
              .replace(u"{zugeordnet}"_s, zahl(b.zugeordnet))
              .replace(u"{geprueft}"_s, zahl(b.geprueft));
  // Turns the map into a list such as: 4× „A“, 3× „B“. With no assigned variant neither the list
  // nor its colon appears.
  QStringList je;
  for (const auto& [name, anzahl] : b.je_variante) je << zahl(anzahl) + u"× „"_s + name + u"“"_s;  // map: by name
  if (!je.isEmpty()) text += u": "_s + je.join(u", "_s);
  // Adds a counter with its separator and stays silent at zero, so a plain run keeps a short line.
  // muster is taken by value because replace changes the string in place.
  const auto teil = [&text](qint64 n, QString muster) {
    if (n) text += u" · "_s + muster.replace(u"{n}"_s, zahl(n));
  };
  teil(b.automatisch, t(u"{n} automatisch angepasst"_s));
  teil(b.layout_ohne_preis, t(u"{n} im aktuellen Markt ohne bestätigten Preis/Verfügbarkeit"_s));
  teil(b.bekannte_treffer, t(u"{n} sicher über vorhandene Vorlagen erkannt"_s));
  teil(b.freie_suchen, t(u"{n} frei analysiert"_s));
  if (!b.vorlagen_neu.isEmpty()) text += u" · "_s + t(u"neu gelernt: {namen}"_s).replace(u"{namen}"_s, b.vorlagen_neu.join(u", "_s));
  // The singular text carries no {n}; the replace in teil then does nothing, and the size only
  // decides whether the part is shown.
  teil(b.vorlagen_optimiert.size(), b.vorlagen_optimiert.size() == 1 ? t(u"1 Vorlage selbst optimiert"_s)
                                                                     : t(u"{n} Vorlagen selbst optimiert"_s));
  teil(b.vorgemerkt, t(u"{n} einmalige Seitenmuster vorgemerkt, noch nicht als Vorlage gespeichert"_s));
  teil(b.ohne_treffer, t(u"{n} ohne passende Vorlage"_s));
  if (b.abgebrochen) text += u" "_s + t(u"(abgebrochen)"_s);
  if (!b.blockiert.isEmpty()) text += u" · "_s + t(u"angehalten: {grund}"_s).replace(u"{grund}"_s, b.blockiert);
  return text;
}

// ---- start -----------------------------------------------------------------------------------------

void VorlagenDialog::pruefend_uebertragen() {
  // Does nothing without a chosen shop or while a run exists: lauf holds one run at a time, and
  // _lauf_starten overwrites it without a look at the old one.
  const QString domain = gewaehlte_domain();
  if (domain.isEmpty() || lauf) return;
  // The variants read here are both the ones named in the question and the ones handed to the run.
  // Without a variant there is nothing to check against, so no question is asked.
  std::vector<Variante> varianten = db->varianten(domain);
  if (varianten.empty()) return;

  // alle holds every source of the shop, offen the subset whose setup the database still reports
  // as open. Both are collected before the question so that the buttons can show their counts.
  std::vector<Quelle> alle = db->artikel_mit_domain(domain), offen;
  for (const Quelle& quelle : alle)
    if (db->artikel_einrichtung_offen(quelle)) offen.push_back(quelle);
  QStringList namen;
  for (const Variante& variante : varianten) namen << u"„"_s + variante.name + u"“"_s;

  // The answer is an index into knoepfe, and the buttons vary, so each index is noted as its
  // button is added. With 5 open of 12 sources: open 0, all 1, cancel 2. With none open:
  // nur_offene stays -1, all 0, cancel 1.
  QStringList knoepfe;
  int nur_offene = -1, jede = -1;
  if (!offen.empty()) {
    nur_offene = int(knoepfe.size());
    knoepfe << t(u"Nur die {n} noch nicht erfolgreich geprüften"_s).replace(u"{n}"_s, zahl(qint64(offen.size())));
  }
  if (!alle.empty()) {
    jede = int(knoepfe.size());
    knoepfe << t(u"Alle {n} Artikel"_s).replace(u"{n}"_s, zahl(qint64(alle.size())));
  }
  const int abbruch = int(knoepfe.size());
  knoepfe << t(u"Abbrechen"_s);
  const QString text = t(u"Artikelseiten von {domain} öffnen und die passende Vorlage ermitteln."_s)
                           .replace(u"{domain}"_s, domain) +
                       u"\n\n"_s + t(u"Geprüft wird gegen: {namen}."_s).replace(u"{namen}"_s, namen.join(u", "_s)) +
                       u"\n\n"_s +
                       t(u"Jede Seite wird einmal geladen. Bei vielen Artikeln dauert das entsprechend lange – der "
                         u"Vorgang lässt sich jederzeit abbrechen, bereits geprüfte Artikel bleiben zugeordnet."_s);
  const int wahl = rueckfrage::wahl(this, rueckfrage::Art::frage, t(u"Prüfend übertragen"_s), text, knoepfe,
                                    knoepfe.size() > 1 ? 0 : abbruch, abbruch);
  // The test for a negative answer has to come first: a button that was not offered has index -1,
  // and a negative answer would otherwise count as a choice of it.
  if (wahl < 0 || (wahl != nur_offene && wahl != jede)) return;
  // Only the vector that was chosen is moved from. false means that the run checks against the
  // given variants without discovering new ones; the pause is the configured one, uncapped.
  _lauf_starten(wahl == nur_offene ? std::move(offen) : std::move(alle), std::move(varianten), false, u"pruefend"_s,
                db->einstellung(einstellungstabelle::pause_ms));
}

void VorlagenDialog::automatisch_erkennen() {
  // Unlike the checking run this one also starts for a shop without variants, since discovery can
  // create them. Only a missing shop, a running run or a shop without sources stops it.
  const QString domain = gewaehlte_domain();
  if (domain.isEmpty() || lauf) return;
  std::vector<Quelle> alle = db->artikel_mit_domain(domain), offen;
  if (alle.empty()) return;
  for (const Quelle& quelle : alle)
    if (db->artikel_einrichtung_offen(quelle)) offen.push_back(quelle);

  // alle is not empty here, so the button for all sources is always present and only the one for
  // open sources can be missing. With 3 open of 8: open 0, all 1, cancel 2; with none open: all 0,
  // cancel 1.
  QStringList knoepfe;
  int nur_offene = -1;
  if (!offen.empty()) {
    nur_offene = int(knoepfe.size());
    knoepfe << t(u"Nur die {n} offenen / nicht geprüften"_s).replace(u"{n}"_s, zahl(qint64(offen.size())));
  }
  const int jede = int(knoepfe.size());
  knoepfe << t(u"Alle {n} Artikel neu untersuchen"_s).replace(u"{n}"_s, zahl(qint64(alle.size())));
  const int abbruch = int(knoepfe.size());
  knoepfe << t(u"Abbrechen"_s);
  const QString text =
      t(u"Lumeranthe soll die Seitenaufbauten von {domain} selbst erkennen."_s).replace(u"{domain}"_s, domain) +
      u"\n\n"_s +
      t(u"Vorhandene Vorlagen werden zuerst in einem schnellen, geprüften Durchgang getestet. Nur bei Abweichungen "
        u"oder Mehrdeutigkeit sucht Lumeranthe Preis sowie Bezeichnung oder Artikelnummer frei. Gleiche Feldwege "
        u"werden gruppiert. Eine neue Vorlage entsteht erst, wenn mindestens zwei verschiedene Artikel denselben "
        u"Aufbau bestätigen."_s) +
      u"\n\n"_s +
      t(u"Artikel mit einem einmaligen oder nicht eindeutig erkennbaren Aufbau bleiben unter „Offen / nicht geprüft“ "
        u"und können von Hand geöffnet werden."_s);
  const int wahl =
      rueckfrage::wahl(this, rueckfrage::Art::frage, t(u"Vorlagen automatisch erkennen"_s), text, knoepfe, 0, abbruch);
  if (wahl < 0 || (wahl != nur_offene && wahl != jede)) return;
  // Discovery reads the variants fresh and keeps its pauses short.
  _lauf_starten(wahl == nur_offene ? std::move(offen) : std::move(alle), db->varianten(domain), true,
                u"automatisch"_s, std::min(300, db->einstellung(einstellungstabelle::pause_ms)));
}

// Common start of both runs. The order matters: lock the window, reset the progress state, create
// the run and store it in lauf, connect its signals, and only then start it.
void VorlagenDialog::_lauf_starten(std::vector<Quelle> ziele, std::vector<Variante> varianten, bool entdecken,
                                   const QString& modus, int pause_ms) {
  const QString domain = gewaehlte_domain();
  // Has to be read before ziele is moved into the run; afterwards the vector no longer holds a
  // dependable size.
  const int gesamt = int(ziele.size());
  const int warte_ms = db->einstellung(einstellungstabelle::warte_ms);
  const int timeout_s = db->einstellung(einstellungstabelle::timeout_s);
  const int nachfassen_ms = db->einstellung(einstellungstabelle::nachfassen_ms);

  // Locks the shop table too. The live updates ask gewaehlte_domain() again each time, so the user
  // must not switch to another shop while results for this one arrive.
  _sperren(true);
  balken->setRange(0, gesamt);
  balken->setValue(0);
  balken->show();
  // Fresh counters for each run. _lauf_artikel_fertig ignores results while _lauf_live is empty,
  // so this has to be set before the run can report anything.
  _lauf_live = Lauflive{};
  _lauf_live->gesamt = gesamt;
  _lauf_modus = modus;
  _erstes_ergebnis = false;

  // The run becomes a child of the window through the last argument, so Qt deletes it with the
  // window if nothing else has done so before.
  auto* neu = new Vorlagenlauf(*db, domain, std::move(ziele), std::move(varianten), warte_ms, timeout_s, pause_ms,
                               nachfassen_ms, entdecken, this);
  // Set before connecting and starting: the handlers below compare lauf with their own run and
  // would drop even the first signal if it were still null.
  lauf = neu;
  // Signals of a run that is no longer this window's current one are dropped.
  connect(neu, &Vorlagenlauf::fortschritt, this,
          fenster::grenze(this, db, [this, neu](int erledigt, int anzahl, const QString& text) {
            // neu is only compared, not dereferenced, so a late call for a dropped run ends here
            // without touching that run.
            if (lauf == neu) _lauf_fortschritt(erledigt, anzahl, text);
          }));
  connect(neu, &Vorlagenlauf::artikel_fertig, this,
          fenster::grenze(this, db, [this, neu](const Artikelbefund& befund) {
            if (lauf == neu) _lauf_artikel_fertig(befund);
          }));
  connect(neu, &Vorlagenlauf::fertig, this, fenster::grenze(this, db, [this, neu](const Laufbilanz& bilanz) {
            if (lauf == neu) _lauf_fertig(bilanz);
          }));
  // Last on purpose: a run that reports or even finishes during this call already finds its
  // handlers and the complete progress state.
  neu->starten();
}

// ---- live progress -----------------------------------------------------------------------------------

void VorlagenDialog::_lauf_fortschritt(int erledigt, int, const QString& text) {
  // The bar follows each progress signal, but the text is shown only until the first article
  // result. After that the status holds the counters and the last article, which a progress text
  // would overwrite.
  balken->setValue(erledigt);
  if (!_erstes_ergebnis) _status(text);
}

// Counts one result, refreshes the variant list, the open count and the source lists, then writes
// the status. Each refresh touches existing entries rather than reloading the window.
void VorlagenDialog::_lauf_artikel_fertig(const Artikelbefund& ergebnis) {
  if (!_lauf_live) return;
  _erstes_ergebnis = true;
  Lauflive& live = *_lauf_live;
  // A correction concerns an article that is already counted. Example: a noted article gives
  // geprueft 1, ohne 1, vorgemerkt 1; its correction with a variant leaves geprueft at 1, raises
  // zugeordnet to 1 and brings the other two back to 0.
  if (!ergebnis.korrektur) ++live.geprueft;
  if (!ergebnis.variante.isEmpty()) {
    ++live.zugeordnet;
    ++live.je_variante[ergebnis.variante];
    if (ergebnis.automatisch) ++live.automatisch;
    if (ergebnis.preis_fehlt) ++live.ohne_preis;
  } else {
    ++live.ohne;
    if (ergebnis.vorgemerkt) ++live.vorgemerkt;
  }
  // Runs after the normal counting, so a correction that again has no variant first adds one to
  // ohne and then takes it away: the total stays the same. The lower bound keeps the display from
  // going negative.
  if (ergebnis.korrektur) {
    // The article was counted before as a noted pattern without a hit.
    live.ohne = std::max(0, live.ohne - 1);
    live.vorgemerkt = std::max(0, live.vorgemerkt - 1);
  }
  balken->setValue(live.geprueft);

  // Only a variant learned with this result is passed on by name and gets selected; for other
  // results the user's current selection is left alone.
  _varianten_auffrischen(ergebnis.gelernt ? ergebnis.variante : QString());
  _offen_zelle_auffrischen();
  _artikellisten_artikel_aktualisieren(ergebnis.artikel_id);

  // One line on the article just handled, e.g. "4711 → Standard (automatisch angepasst): geprüft".
  // The additions are independent of each other, so several can follow one another.
  QString zeile = (ergebnis.nummer.isEmpty() ? t(u"Artikel"_s) : ergebnis.nummer) +
                  (ergebnis.variante.isEmpty() ? u" → "_s + t(u"ohne Treffer"_s) : u" → "_s + ergebnis.variante);
  if (ergebnis.automatisch) zeile += u" ("_s + t(u"automatisch angepasst"_s) + u")"_s;
  if (ergebnis.preis_fehlt) zeile += u" ("_s + t(u"Layout erkannt, Preis fehlt"_s) + u")"_s;
  if (ergebnis.gelernt) zeile += u" ("_s + t(u"Vorlage gelernt"_s) + u")"_s;
  if (ergebnis.vorgemerkt) zeile += u" ("_s + t(u"wartet auf zweiten gleichen Aufbau"_s) + u")"_s;
  zeile += u": "_s + (ergebnis.grund.isEmpty() ? t(u"geprüft"_s) : ergebnis.grund);
  _status(t(u"{geprueft} von {gesamt} geprüft   ·   {zugeordnet} zugeordnet   ·   {automatisch} automatisch angepasst   ·   "
            u"{ohne_preis} Layout erkannt/Preis fehlt   ·   {vorgemerkt} Muster vorgemerkt   ·   {ohne} ohne Treffer"_s)
              .replace(u"{geprueft}"_s, zahl(live.geprueft))
              .replace(u"{gesamt}"_s, zahl(live.gesamt))
              .replace(u"{zugeordnet}"_s, zahl(live.zugeordnet))
              .replace(u"{automatisch}"_s, zahl(live.automatisch))
              .replace(u"{ohne_preis}"_s, zahl(live.ohne_preis))
              .replace(u"{vorgemerkt}"_s, zahl(live.vorgemerkt))
              .replace(u"{ohne}"_s, zahl(live.ohne)) +
          u"\n"_s + zeile);
}

// Brings the list up to date in place instead of clearing it, so selection and scroll position
// survive the many calls during a run. Entries are matched by name; one whose name the database no
// longer returns stays as it is.
void VorlagenDialog::_varianten_auffrischen(const QString& gelernt) {
  const QString domain = gewaehlte_domain();
  if (domain.isEmpty()) return;
  const std::vector<Variante> frisch = db->varianten(domain);
  std::set<QString> gezeigt;
  for (int i = 0; i < variantenliste->count(); ++i) {
    QListWidgetItem* eintrag = variantenliste->item(i);
    const QString name = eintrag->data(vorlagen::ROLLE_VARIANTE).value<Variante>().name;
    gezeigt.insert(name);
    for (const Variante& variante : frisch)
      if (variante.name == name) {
        // Text and data are replaced together: the text shows the usage count, while other methods
        // read the Variante from the item data, so both must come from the same reading.
        eintrag->setText(vorlagen::variantentext(variante));
        eintrag->setData(vorlagen::ROLLE_VARIANTE, QVariant::fromValue(variante));
      }
  }
  // Variants not yet shown go to the end of the list, which leaves the rows of the existing
  // entries unchanged.
  for (const Variante& variante : frisch)
    if (!gezeigt.count(variante.name)) {
      auto* eintrag = new QListWidgetItem(vorlagen::variantentext(variante));
      eintrag->setData(vorlagen::ROLLE_VARIANTE, QVariant::fromValue(variante));
      variantenliste->addItem(eintrag);
    }
  if (gelernt.isEmpty()) return;
  // Must follow the appending above, because a variant learned just now has no entry before it.
  for (int i = 0; i < variantenliste->count(); ++i)
    if (variantenliste->item(i)->data(vorlagen::ROLLE_VARIANTE).value<Variante>().name == gelernt) {
      variantenliste->setCurrentRow(i);
      break;
    }
}

// Counts the open sources anew from the database instead of subtracting one per result, so
// corrections and articles that remain open come out right. The result goes into the row of the
// selected shop.
void VorlagenDialog::_offen_zelle_auffrischen() {
  const QString domain = gewaehlte_domain();
  const QList<QTableWidgetItem*> gewaehlt = shoptabelle->selectedItems();
  if (domain.isEmpty() || gewaehlt.isEmpty()) return;
  qint64 offen = 0;
  for (const Quelle& quelle : db->artikel_mit_domain(domain))
    if (db->artikel_einrichtung_offen(quelle)) ++offen;
  // The cell may be missing, hence the test. Zero is shown as a dash.
  if (QTableWidgetItem* zelle = shoptabelle->item(gewaehlt.first()->row(), vorlagen::SPALTE_ZU_PRUEFEN))
    zelle->setText(offen == 0 ? u"—"_s : zahl(offen));
}

// ---- end -----------------------------------------------------------------------------------------------

void VorlagenDialog::_lauf_fertig(const Laufbilanz& zusammenfassung) {
  // Kept as a copy because the member is cleared below, while the last step still has to know
  // which kind of run has ended.
  const QString modus = _lauf_modus;
  // lauf is already null when lauf_abbrechen has dropped the run itself; the rest of the end then
  // runs just the same.
  if (lauf) {
    Vorlagenlauf* ende = lauf;
    // Cleared before anything else, so that the boxes below, which process events, already run
    // with no current run, and further signals of the old one fail the comparison in the handlers.
    lauf = nullptr;
    disconnect(ende, nullptr, this, nullptr);
    ende->deleteLater();  // we may be inside its own signal
  }
  _lauf_modus.clear();
  // The window is unlocked and the progress state cleared before the first box opens, so the state
  // behind a box is that of an idle window.
  _sperren(false);
  balken->hide();
  _lauf_live.reset();
  geaendert = true;  // after every run: the main window keeps its undo step
  tabelle_laden();
  // Written after the reload, so that nothing the reload may put into the status panel replaces
  // the summary.
  _status(vorlagen::bilanztext(zusammenfassung));

  // A halted run ends with this one box: the lists per article and the merge offer are skipped,
  // since the access problem has to be solved first.
  if (!zusammenfassung.blockiert.isEmpty()) {
    rueckfrage::warnung(this, t(u"Händler muss erneut eingerichtet werden"_s),
                        zusammenfassung.blockiert + u"\n\n"_s +
                            t(u"Der Lauf wurde beim ersten eindeutigen Zugriffsproblem angehalten, damit nicht alle "
                              u"übrigen Artikel nutzlos durchlaufen. Danach erneut starten und „nur die noch nicht "
                              u"eingerichteten“ wählen."_s));
    return;
  }

  // Works on the last finding per article. An article that was noted at first and assigned by a
  // later correction therefore does not show up among those without a hit.
  const std::vector<Artikelbefund> befunde = letzte_befunde(zusammenfassung.ergebnisse);
  std::vector<std::pair<QString, QString>> ohne_preis, ohne_treffer, anmeldung;
  for (const Artikelbefund& befund : befunde) {
    const QString nummer = befund.nummer.isEmpty() ? u"—"_s : befund.nummer;
    // An article that showed a login goes into that list alone; its missing price or variant says
    // nothing about the templates.
    if (befund.anmeldung) {
      anmeldung.emplace_back(nummer, befund.bezeichnung.isEmpty() ? befund.url : befund.bezeichnung);
      continue;
    }
    // The second column takes the first text available: the article's name, then the reason, then
    // a fixed wording.
    if (befund.preis_fehlt)
      ohne_preis.emplace_back(nummer, !befund.bezeichnung.isEmpty() ? befund.bezeichnung
                                      : !befund.grund.isEmpty()     ? befund.grund
                                                                    : t(u"ohne Preis"_s));
    // Noted articles are left out: they have no variant yet, but their pattern is waiting for a
    // second article with the same layout.
    if (befund.variante.isEmpty() && !befund.vorgemerkt) ohne_treffer.emplace_back(nummer, befund.grund);
  }
  // The login first: until it is done, the rest of the summary cannot get better.
  if (!anmeldung.empty())
    rueckfrage::warnung(this, t(u"Anmeldung nötig"_s),
                        zusammenfassung.anmeldung_grund + u"\n\n"_s +
                            t(u"Diese Artikel zeigten eine Anmeldung statt der Preise; die übrigen wurden weiter "
                              u"geprüft. Nach der Anmeldung den Lauf erneut starten und „nur die noch nicht "
                              u"eingerichteten“ wählen."_s) +
                            u"\n\n"_s + liste(anmeldung, vorlagen::LISTE_OHNE_TREFFER));
  // This box and the next are independent of each other, so one run can show both, one after the
  // other. The counts in the texts are full totals, while liste shortens only the lines below
  // them.
  if (!ohne_preis.empty()) {
    const qint64 n = qint64(ohne_preis.size());
    rueckfrage::warnung(
        this, t(u"Im aktuellen Markt nicht bestätigt"_s),
        (n == 1 ? t(u"Bei 1 Artikel wurde der Seitenaufbau erkannt, aber im aktuell verwendeten Marktprofil kein "
                      u"Preis gefunden."_s)
                : t(u"Bei {n} Artikeln wurde der Seitenaufbau erkannt, aber im aktuell verwendeten Marktprofil kein "
                      u"Preis gefunden."_s)
                      .replace(u"{n}"_s, zahl(n))) +
            u"\n\n"_s +
            t(u"Diese Artikel gelten deshalb nicht als verfügbar. Es wurde kein Preis erfunden oder überschrieben."_s) +
            u"\n\n"_s +
            t(u"Für einen anderen Metro-Markt: Händler > Märkte / Profile öffnen, ein eigenes Profil für den neuen "
              u"Markt anlegen und dort den Markt auswählen. Danach in der Artikelliste die betroffenen Händlerquellen "
              u"markieren, über Markt / Profil diesem Profil zuweisen und die Auswahl aktualisieren."_s) +
            u"\n\n"_s + liste(ohne_preis, vorlagen::LISTE_OHNE_PREIS));
  }
  if (!ohne_treffer.empty()) {
    rueckfrage::information(
        this, t(u"Nicht überall passte eine Vorlage"_s),
        (ohne_treffer.size() == 1
             ? t(u"Bei 1 Artikel hat keine der Vorlagen Werte geliefert und auch die automatische Preisfindung war "
                 u"nicht eindeutig genug:"_s)
             : t(u"Bei {n} Artikeln hat keine der Vorlagen Werte geliefert und auch die automatische Preisfindung war "
                 u"nicht eindeutig genug:"_s)
                   .replace(u"{n}"_s, zahl(qint64(ohne_treffer.size())))) +
            u"\n\n"_s +
            liste(ohne_treffer, vorlagen::LISTE_OHNE_TREFFER) + u"\n\n"_s +
            t(u"Einen dieser Artikel öffnen und prüfen. Ist dort ein Preis sichtbar, die Felder einmal markieren und "
              u"speichern. Ist stattdessen eine Anmeldung, Marktauswahl oder Fehlerseite zu sehen, zuerst den Händler "
              u"im passenden Profil einrichten."_s));
  }
  // Comes after the boxes and only for a discovery run that was not aborted, since only discovery
  // creates variants. With true the step stays silent when there is nothing to merge.
  if (modus == u"automatisch"_s && !zusammenfassung.abgebrochen) aehnliche_zusammenfuehren(true);
}

// ---- abort and lock --------------------------------------------------------------------------------------

void VorlagenDialog::lauf_abbrechen() {
  // The local pointer is kept to recognise the run: once _lauf_fertig has run, lauf no longer
  // equals it, and that is how the two checks below detect a finished end.
  Vorlagenlauf* laufend = lauf;
  if (!laufend) return;
  laufend->abbrechen();
  if (lauf != laufend) return;  // its end ran at once
  // A run that ends later is waited for, within a cap; one that still does not end is dropped
  // and ended here, so the window is never left locked.
  QEventLoop warten;
  // Either signal leaves the loop, the run's end or the deadline of 5000 ms. The window's own
  // handler was connected to fertig earlier, so it runs before the loop is told to quit.
  QTimer frist;
  frist.setSingleShot(true);
  connect(&frist, &QTimer::timeout, &warten, &QEventLoop::quit);
  connect(laufend, &Vorlagenlauf::fertig, &warten, &QEventLoop::quit);
  frist.start(ABBRUCH_WARTEN_MS);
  warten.exec();
  // Tells the two outcomes apart: if the end came in time, _lauf_fertig has already cleaned up and
  // must not run a second time.
  if (lauf != laufend) return;
  // Dropping comes first, so that a late fertig of the old run cannot reach the window on top of
  // the end made here. The substitute result carries the abort mark, which also keeps the merge
  // offer away.
  _lauf_loesen();
  Laufbilanz bilanz;
  bilanz.domain = gewaehlte_domain();
  bilanz.abgebrochen = true;
  _lauf_fertig(bilanz);
}

// Cuts the connection before aborting: an end that abbrechen() reports at once would otherwise
// enter _lauf_fertig. Does nothing without a run, and the deletion waits for the event loop
// because the run may still be on the call stack.
void VorlagenDialog::_lauf_loesen() {
  Vorlagenlauf* rest = lauf;
  if (!rest) return;
  lauf = nullptr;
  disconnect(rest, nullptr, this, nullptr);
  try {
    rest->abbrechen();
  } catch (...) {
    // the run goes anyway; its failure has no one left to tell
  }
  rest->deleteLater();
}

// Switches the window between idle and running; the abort button is the exact opposite of the
// others. The variant list and the source lists stay usable during a run.
void VorlagenDialog::_sperren(bool laeuft) {
  for (QPushButton* knopf : {btn_erkennen, btn_pruefend, btn_kopieren, btn_umbenennen, btn_loeschen, btn_aus_artikel,
                             btn_bereinigen})
    knopf->setEnabled(!laeuft);
  btn_abbrechen->setEnabled(laeuft);
  shoptabelle->setEnabled(!laeuft);
  btn_schliessen->setEnabled(!laeuft);
  // After a run the open button is not simply enabled; _oeffnen_knopf_auffrischen decides its
  // state anew.
  if (laeuft)
    btn_oeffnen->setEnabled(false);
  else
    _oeffnen_knopf_auffrischen();
}
