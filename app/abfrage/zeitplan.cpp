/*
 * Computes when the automatic query is next due and registers the program with the system for
 * starts outside a running session. The due time is worked out afresh on each call from the
 * settings, the clock and the stored stamp of the last run, and lauf_vermerken moves that stamp on
 * after a run. Intervals for the system task go through rhythmus, while naechster_lauf adds the
 * stored hours directly: 30 hours stay 30 here but become one day in the task.
 */
#include "zeitplan.h"

#include <QCoreApplication>
#include <QDir>
#include <QTime>
#include <algorithm>

#include "db.h"
#include "texte.h"
#include "zeit.h"
#include "programm.h"
#include "sprache.h"

using namespace Qt::StringLiterals;

namespace zeitplan {

namespace {

QString tagesform(const QDateTime& zeitpunkt) { return zeitpunkt.toString(u"dd.MM. HH:mm"_s); }

QString programmdatei() { return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()); }

// Blank input, spaces included, falls back to the default time from the settings table, so the
// task gets a time even when the field was left empty.
QString uhrzeit_oder_standard(const QString& uhrzeit) {
  const QString zeit = texte::trimmen(uhrzeit);
  return zeit.isEmpty() ? einstellungstabelle::standardtext(einstellungstabelle::zeitplan_uhrzeit) : zeit;
}

QString aus(const std::string& text) { return texte::aus_utf8(text); }

}  // namespace

// Creating, finding and removing the task all go by this name. Changing it would leave a task that
// is already set up unfound under its old name.
QString AUFGABENNAME() { return QString::fromUtf8(programm::PROGRAMM) + u"_Abfrage"_s; }

std::optional<QDateTime> naechster_lauf(Datenbank& db) {
  if (!db.einstellung(einstellungstabelle::zeitplan_aktiv)) return std::nullopt;
  const QDateTime jetzt = zeit::jetzt();
  const QString letzter_text = db.einstellung(einstellungstabelle::letzter_lauf);
  // An empty stamp and an unreadable one both give no value here; the daily branch still tells
  // them apart by looking at the text itself.
  const std::optional<QDateTime> letzter =
      texte::ist_leer(letzter_text) ? std::nullopt : zeit::lesen(texte::trimmen(letzter_text));

  if (db.einstellung(einstellungstabelle::zeitplan_modus) == u"taeglich"_s) {
    const QTime uhrzeit = db.einstellung(einstellungstabelle::zeitplan_uhrzeit);
    const QDateTime heute(jetzt.date(), uhrzeit);
    const QDateTime morgen(jetzt.date().addDays(1), uhrzeit);
    // Without any stamp a time already past is not made up today: at 10:00 with 06:00 set the
    // answer is tomorrow 06:00.
    if (texte::ist_leer(letzter_text)) return heute >= jetzt ? heute : morgen;
    // A stamp that is there but unreadable counts as an earlier run, so today's time stands even
    // if it has passed.
    if (!letzter) return heute;
    // The result may lie in the past, which is how a missed run becomes due. With 06:00 set and
    // the last run three days ago, 10:00 today gives today 06:00: one run, not three.
    return *letzter >= heute ? morgen : heute;
  }

  // At least one hour, whatever a file brought.
  const qint64 stunden = std::max(1, db.einstellung(einstellungstabelle::zeitplan_stunden));
  // No usable stamp means a run is due at once, since ist_faellig reads the clock again after this
  // value was taken.
  if (!letzter) return jetzt;
  return letzter->addSecs(stunden * 3600);
}

bool ist_faellig(Datenbank& db) {
  const std::optional<QDateTime> naechster = naechster_lauf(db);
  return naechster && zeit::jetzt() >= *naechster;
}

void lauf_vermerken(Datenbank& db) { db.einstellung_setzen(einstellungstabelle::letzter_lauf, zeit::jetzt_text()); }

QString beschreibung(Datenbank& db) {
  const std::optional<QDateTime> naechster = naechster_lauf(db);
  if (!naechster) return sprache::t(u"Automatische Abfrage: aus"_s);
  // The user's setting goes in last, so braces inside it cannot be taken for the other
  // placeholder.
  if (db.einstellung(einstellungstabelle::zeitplan_modus) == u"taeglich"_s)
    return sprache::t(u"Automatische Abfrage: täglich um {uhrzeit} (nächster Lauf {wann})"_s)
        .replace(u"{wann}"_s, tagesform(*naechster))
        .replace(u"{uhrzeit}"_s, db.einstellung_text(einstellungstabelle::zeitplan_uhrzeit));
  return sprache::t(u"Automatische Abfrage: alle {stunden} Std. (nächster Lauf {wann})"_s)
      .replace(u"{wann}"_s, tagesform(*naechster))
      .replace(u"{stunden}"_s, db.einstellung_text(einstellungstabelle::zeitplan_stunden));
}

// Off Windows /opt/a$b/x becomes "/opt/a\$b/x". The option stays outside the quotes so that it is
// read as a separate argument.
QString befehl_fuer(const QString& programmdatei, bool mit_auto, bool windows) {
  QString pfad = programmdatei;
  if (!windows) {
    // Inside double quotes a desktop entry's Exec line escapes these four with a backslash;
    // Windows paths never hold a double quote, and their backslashes are separators.
    QString geschuetzt;
    for (const QChar zeichen : pfad) {
      if (zeichen == u'\\' || zeichen == u'"' || zeichen == u'`' || zeichen == u'$') geschuetzt += u'\\';
      geschuetzt += zeichen;
    }
    pfad = geschuetzt;
  }
  return u"\""_s + pfad + u"\""_s + (mit_auto ? u" --auto"_s : QString());
}

QString programmpfad() { return befehl_fuer(programmdatei(), true); }

QString autostart_befehl() { return befehl_fuer(programmdatei(), false); }

Rhythmus rhythmus(int stunden) {
  // Zero has to be replaced before the clamp, which would otherwise turn it into one hour.
  if (stunden == 0) stunden = einstellungstabelle::zeitplan_stunden.standard;
  stunden = std::clamp(stunden, 1, STUNDEN_MAX);
  Rhythmus ergebnis;
  if (stunden < 24) {
    ergebnis.taeglich = false;
    ergebnis.anzahl = stunden;
  } else {
    ergebnis.taeglich = true;
    // Integer division gives the full days, and a remainder above 12 adds one: 60 h is 2 days, 61
    // h is 3. The clamp to 168 keeps the result at 7 or less.
    ergebnis.anzahl = stunden / 24 + (stunden % 24 > 12 ? 1 : 0);
  }
  return ergebnis;
}

// Any mode other than "taeglich" is treated as an interval: 6 hours give HOURLY with /MO 6, 48
// hours give DAILY with /MO 2.
QStringList aufgabe_argumente(const QString& modus, int stunden, const QString& uhrzeit, const QString& befehl) {
  QStringList liste = {u"/Create"_s, u"/F"_s, u"/TN"_s, AUFGABENNAME(), u"/TR"_s, befehl};
  if (modus == u"taeglich"_s) {
    liste << u"/SC"_s << u"DAILY"_s << u"/ST"_s << uhrzeit_oder_standard(uhrzeit);
    return liste;
  }
  const Rhythmus r = rhythmus(stunden);
  liste << u"/SC"_s << (r.taeglich ? u"DAILY"_s : u"HOURLY"_s) << u"/MO"_s << QString::number(r.anzahl);
  return liste;
}

plattform::Zeitplan aufgabe_plan(const QString& modus, int stunden, const QString& uhrzeit) {
  plattform::Zeitplan plan;
  if (modus == u"taeglich"_s) {
    plan.taeglich = true;
    plan.uhrzeit = texte::nach_utf8(uhrzeit_oder_standard(uhrzeit));
    return plan;
  }
  const Rhythmus r = rhythmus(stunden);
  // Here the flag stands for a fixed time of day, unlike the one in Rhythmus. Whole days are
  // therefore passed as minutes too: 48 h becomes 2 * 1440 = 2880.
  plan.taeglich = false;
  plan.minuten = r.anzahl * (r.taeglich ? 1440 : 60);
  return plan;
}

bool aufgabe_vorhanden() { return plattform::aufgabe_vorhanden(texte::nach_utf8(AUFGABENNAME())); }

// The path goes over unquoted with "--auto" as its own list entry, unlike the ready-made command
// line that autostart_setzen passes.
std::pair<bool, QString> aufgabe_einrichten(const QString& modus, int stunden, const QString& uhrzeit) {
  const plattform::Ergebnis ergebnis =
      plattform::aufgabe_einrichten(texte::nach_utf8(AUFGABENNAME()), texte::nach_utf8(programmdatei()),
                                    {"--auto"}, aufgabe_plan(modus, stunden, uhrzeit));
  const QString meldung = texte::trimmen(aus(ergebnis.meldung));
  // This is tested before ok, because a call that did not start gets its own message instead of
  // one presented as the scheduler's answer.
  if (!ergebnis.gestartet)
    return {false, sprache::t(u"Die Aufgabe ließ sich nicht anlegen: {fehler}"_s).replace(u"{fehler}"_s, meldung)};
  if (ergebnis.ok) {
    if (plattform::ist_windows())
      return {true, sprache::t(u"Die Aufgabe wurde eingerichtet. Windows startet die Abfrage künftig auch dann, "
                               "wenn das Programm geschlossen ist."_s)};
    return {true, sprache::t(u"Die Aufgabe wurde eingerichtet. Der Zeitplan des Systems (crontab) startet die "
                             "Abfrage künftig auch dann, wenn das Programm geschlossen ist."_s)};
  }
  const QString grund = meldung.isEmpty() ? sprache::t(u"unbekannter Fehler"_s) : meldung;
  if (plattform::ist_windows())
    return {false, sprache::t(u"Windows meldet: {fehler}"_s).replace(u"{fehler}"_s, grund)};
  return {false, sprache::t(u"Die crontab meldet: {fehler}"_s).replace(u"{fehler}"_s, grund)};
}

std::pair<bool, QString> aufgabe_entfernen() {
  const plattform::Ergebnis ergebnis = plattform::aufgabe_entfernen(texte::nach_utf8(AUFGABENNAME()));
  const QString meldung = texte::trimmen(aus(ergebnis.meldung));
  if (!ergebnis.gestartet)
    return {false, sprache::t(u"Die Aufgabe ließ sich nicht entfernen: {fehler}"_s).replace(u"{fehler}"_s, meldung)};
  if (ergebnis.ok) return {true, sprache::t(u"Die Aufgabe wurde entfernt."_s)};
  return {false, meldung.isEmpty() ? sprache::t(u"unbekannter Fehler"_s) : meldung};
}

bool autostart_gesetzt() { return plattform::autostart_gesetzt(programm::PROGRAMM); }

bool autostart_setzen(bool an) {
  return plattform::autostart_setzen(programm::PROGRAMM, texte::nach_utf8(autostart_befehl()), an);
}

}  // namespace zeitplan
