/*
 * Turns a query run's progress reports and counters into the German texts on screen: status line,
 * tooltip, time left, undo description and run-end message. Each progress report passes through
 * fortschritt, which words the position and feeds the same report to the estimate of the time
 * left. That estimate keeps state from report to report, so reports have to arrive in order and
 * carry times from the clock that gave the start. Translatable texts are looked up with their
 * placeholders still in them and filled in afterwards.
 */
#include "laufbuch.h"

#include <QElapsedTimer>

#include <algorithm>

#include "db.h"
#include "sprache.h"
#include "texte.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// The smoothing weights (old value, new sample) of the seconds per source and of the time left;
// written out, as 1 − 0.82 is not exactly 0.18 in binary.
constexpr double PRO_ARTIKEL_ALT = 0.82, PRO_ARTIKEL_NEU = 0.18;
constexpr double REST_ALT = 0.72, REST_NEU = 0.28;
// A sample below this is a clock that barely moved, not a source that took no time.
constexpr double KUERZESTE_PROBE_S = 0.05;
// Before these the estimate rests on too little to be shown.
constexpr int ERST_AB_ERLEDIGT = 2;
constexpr double ERST_NACH_S = 3.0;

QString spalte(const Zeile& zeile, const QString& name) { return zeile.hat(name) ? zeile.text(name) : QString(); }

QString zahl(qint64 n) { return QString::number(n); }

}  // namespace

double laufbuch::monoton_s() {
  // The clock starts on the first call, so the values count from there and only differences
  // between two of them mean anything.
  static QElapsedTimer uhr = [] {
    QElapsedTimer u;
    u.start();
    return u;
  }();
  return double(uhr.nsecsElapsed()) / 1e9;
}

// Below 90 s the figure moves in steps of 5 s: 47 gives 45, and 89 gives 90 seconds. A rest of 2 s
// would round to 0 and is lifted to 1. From 90 s on it counts whole minutes, so 100 s reads as 2.
QString laufbuch::restzeit_text(double rest_s) {
  if (rest_s < 90.0) {
    const double sekunden = std::max(1.0, zahltext::runden_ganz(rest_s / 5.0) * 5.0);
    return t(u"ca. {sekunden} Sek. verbleibend"_s).replace(u"{sekunden}"_s, zahl(qint64(sekunden)));
  }
  const double minuten = std::max(1.0, zahltext::runden_ganz(rest_s / 60.0));
  return t(u"ca. {minuten} Min. verbleibend"_s).replace(u"{minuten}"_s, zahl(qint64(minuten)));
}

QString laufbuch::geaendert_text(qint64 anzahl) {
  return anzahl == 1 ? t(u"1 Artikel mit geändertem Wert"_s)
                     : t(u"{n} Artikel mit geändertem Wert"_s).replace(u"{n}"_s, zahl(anzahl));
}

Schritttext laufbuch::schritt_text(bool schnell, qint64 quellen, qint64 artikel) {
  // Every source belongs to an article: one source means one article.
  QString vorlage;
  if (quellen == 1)
    vorlage = schnell ? u"Schnelle Preisabfrage von 1 Quelle (1 Artikel)"_s : u"Abfrage von 1 Quelle (1 Artikel)"_s;
  else if (artikel == 1)
    vorlage = schnell ? u"Schnelle Preisabfrage von {n} Quellen (1 Artikel)"_s : u"Abfrage von {n} Quellen (1 Artikel)"_s;
  else
    vorlage = schnell ? u"Schnelle Preisabfrage von {n} Quellen ({m} Artikel)"_s
                      : u"Abfrage von {n} Quellen ({m} Artikel)"_s;
  // The template goes in untranslated with its values beside it, unlike the other texts here. Both
  // values are handed over even when the wording chosen has no {n} or {m}.
  return Schritttext(vorlage, {{u"{n}"_s, zahl(quellen)}, {u"{m}"_s, zahl(artikel)}});
}

// ---- the estimate of the time left ---------------------------------------------------------

Restzeitschaetzung::Restzeitschaetzung(double start_s) : _start_s(start_s), _letzte_zeit_s(start_s) {}

// Example with start 0 and 10 sources: the first finishes at 4 s, giving 4 s per source and a rest
// of 36 s, not shown yet. The second finishes at 6 s: the pace becomes 0.82 · 4 + 0.18 · 2 = 3.64,
// the target 8 · 3.64 = 29.12, and the rest 0.72 · 34 + 0.28 · 29.12, about 32.6 s. A further
// report at 8 s with the count still 2 gives about 30.6 s.
std::optional<double> Restzeitschaetzung::melden(int erledigt, int gesamt, double jetzt_s) {
  // A repeated or lower count leaves the smoothed values alone; only newly finished sources make a
  // sample.
  if (erledigt > _letzter_erledigt) {
    const double seit = std::max(0.0, jetzt_s - _letzte_zeit_s);
    // Sources finished since the last update share the elapsed time evenly: 3 sources in 6 s make
    // one sample of 2 s.
    const double probe = std::max(KUERZESTE_PROBE_S, seit / double(erledigt - _letzter_erledigt));
    _sek_pro_artikel = _sek_pro_artikel ? PRO_ARTIKEL_ALT * *_sek_pro_artikel + PRO_ARTIKEL_NEU * probe : probe;
    const double ziel = *_sek_pro_artikel * double(std::max(0, gesamt - erledigt));
    if (_rest_s) {
      // The old estimate has run down by the time since it was made.
      const double verringert = std::max(0.0, *_rest_s - seit);
      _rest_s = std::max(0.0, REST_ALT * verringert + REST_NEU * ziel);
    } else {
      _rest_s = ziel;
    }
    _letzter_erledigt = erledigt;
    _letzte_zeit_s = jetzt_s;
  }

  // Tested after the update, so the early samples already shape the estimate while nothing is
  // shown.
  if (!_rest_s || erledigt < ERST_AB_ERLEDIGT || erledigt >= gesamt || jetzt_s - _start_s < ERST_NACH_S)
    return std::nullopt;
  // Between two finished sources the stored rest stays as it is and only the answer counts down,
  // stopping at 0.
  return std::max(0.0, *_rest_s - (jetzt_s - _letzte_zeit_s));
}

// ---- the tally -------------------------------------------------------------------------------

Fortschrittsanzeige Laufbuch::fortschritt(int erledigt, int gesamt, const QString& text,
                                          const std::vector<Posten>* posten, double jetzt_s) {
  Fortschrittsanzeige anzeige;
  anzeige.tipp = (schnell ? t(u"Schnellmodus · "_s) : QString()) + t(u"{erledigt} von {gesamt} Artikeln"_s)
                                                                       .replace(u"{erledigt}"_s, zahl(erledigt))
                                                                       .replace(u"{gesamt}"_s, zahl(gesamt));

  // The run's own texts for a source being read or waited on are replaced by where the run
  // stands; its text for finished sources is shown as it is.
  anzeige.text = text;
  // The word is looked for in the text as passed in, in any letter case; a text for finished
  // sources without it would be replaced as well.
  if (posten && erledigt < gesamt && !text.contains(u"erledigt"_s, Qt::CaseInsensitive)) {
    QString haendler = t(u"Händler"_s);
    QString artikel = u"—"_s;
    // The finished count doubles as the index of the next work item: with 3 finished, item 3 is
    // shown as number 4. Outside the list the general word and the dash stay.
    if (erledigt >= 0 && size_t(erledigt) < posten->size()) {
      const Quelle& quelle = (*posten)[size_t(erledigt)].artikel;
      const QString domain = db::domain_von(spalte(quelle, u"url"_s));
      if (!domain.isEmpty()) haendler = domain;
      const QString nummer = texte::trimmen(spalte(quelle, u"eigene_nummer"_s));
      const QString name = texte::trimmen(spalte(quelle, u"bezeichnung"_s));
      // The own number wins over the name; the dash remains when both are blank.
      if (!nummer.isEmpty())
        artikel = nummer;
      else if (!name.isEmpty())
        artikel = name;
    }
    // The article goes in last, so braces in its name are not taken for a placeholder.
    anzeige.text = t(u"Artikel {aktuell} von {gesamt} · {haendler} · {artikel}"_s)
                       .replace(u"{aktuell}"_s, zahl(erledigt + 1))
                       .replace(u"{gesamt}"_s, zahl(gesamt))
                       .replace(u"{haendler}"_s, haendler)
                       .replace(u"{artikel}"_s, artikel);
  }

  // Runs on every report, whichever text was chosen above; a report left out would be missing from
  // the smoothing.
  if (const std::optional<double> rest = restzeit.melden(erledigt, gesamt, jetzt_s))
    anzeige.text += u" · "_s + laufbuch::restzeit_text(*rest);
  return anzeige;
}

QStringList Laufbuch::meldungsteile(qint64 geaendert) const {
  QStringList teile;
  auto teil = [&teile](qint64 n, const QString& text) {
    // A count of zero drops its part from the message; a text without {n} passes unchanged.
    if (n != 0) teile << QString(text).replace(u"{n}"_s, zahl(n));
  };
  if (schnell) {
    teile << t(u"Schnellmodus: nur Preise"_s);
    teil(schnell_uebersprungen, t(u"{n} ohne Preisfeld unverändert übersprungen"_s));
    teil(schnell_fehler, t(u"{n} ohne neuen Preis – bisherige Werte beibehalten"_s));
    teil(schnell_bilder_ausgelassen,
         schnell_bilder_ausgelassen == 1
             ? t(u"1 fehlendes Produktbild bewusst ausgelassen – dafür vollständig aktualisieren"_s)
             : t(u"{n} fehlende Produktbilder bewusst ausgelassen – dafür vollständig aktualisieren"_s));
  }
  teil(geaendert, laufbuch::geaendert_text(geaendert));
  // Counts entries of the list, not distinct sources, whereas the problems below come from a set
  // and count each source once.
  teil(qint64(pruefliste.size()), t(u"{n} auffällig"_s));
  teil(ausweichwege, t(u"{n} über Ausweichweg gelesen"_s));
  teil(nachgefasst, t(u"{n} erst nach Nachladen gelesen"_s));
  teil(beschleunigt, t(u"{n} ohne unnötige Zusatzwartezeit"_s));
  teil(qint64(problem_ids.size()), t(u"{n} mit Problemen"_s));
  return teile;
}
