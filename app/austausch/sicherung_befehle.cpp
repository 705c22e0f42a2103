// Automatic backup, monthly storage care and the restore's profile map.

#include "sicherung_befehle.h"

#include <QDesktopServices>
#include <QUrl>

#include "bilder.h"
#include "browser.h"
#include "db.h"
#include "fehler.h"
#include "sicherungen.h"
#include "texte.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the store's silent upkeep and turns exceptions into text for the caller through
// fehlertext(). automatisch_sichern() and pflegen() catch what their steps throw; pflegen() stamps
// the time that pflege_faellig() later reads, which links the two. The opener kept here is shared
// state: _oeffner_setzen() fills it, ordner_oeffnen() asks it first and turns to the desktop while
// it is empty.
std::function<bool(const QString&)>& oeffner() {
  static std::function<bool(const QString&)> gesetzt;
  return gesetzt;
}

QDateTime jetzt_oder(const std::optional<QDateTime>& jetzt) { return jetzt ? jetzt->toLocalTime() : zeit::jetzt(); }

}  // namespace

namespace sicherung_befehle {

QString fehlertext(const std::exception& fehler) {
  // The type is looked up at run time because callers catch the std::exception base; a
  // Meldungsfehler hands over its own message instead of what().
  if (const auto* deutsch = dynamic_cast<const Meldungsfehler*>(&fehler)) return deutsch->meldung();
  return QString::fromUtf8(fehler.what());
}

Ergebnis automatisch_sichern(Datenbank& db, const std::optional<QDateTime>& jetzt) {
  Ergebnis ergebnis;
  try {
    if (!sicherungen::faellig(db, jetzt)) return ergebnis;
    ergebnis.pfad = sicherungen::erstellen(db, jetzt, true);
  } catch (const std::exception& fehler) {
    ergebnis.fehler = fehlertext(fehler);
  }
  return ergebnis;
}

bool pflege_faellig(Datenbank& db, const std::optional<QDateTime>& jetzt) {
  if (!db.einstellung(einstellungstabelle::speicher_auto)) return false;
  const std::optional<QDateTime> zuletzt =
      zeit::lesen(texte::trimmen(db.einstellung(einstellungstabelle::speicher_auto_zuletzt)));
  if (!zuletzt) return true;
  // With PFLEGE_TAGE at 30, a stamp of 1 March, 10:00 comes due on 31 March at 10:00, that moment
  // included.
  return jetzt_oder(jetzt) >= zuletzt->addDays(PFLEGE_TAGE);
}

QString pflegen(Datenbank& db, const std::optional<QDateTime>& jetzt) {
  try {
    QStringList adressen;
    for (const Quelle& quelle : db.alle_artikel()) adressen << quelle.text(u"bild_url"_s);
    bilder::bereinigen(adressen);
    browser::cache_leeren();
    db.preisbelege_platz();
    db.datenbank_optimieren();
    db.einstellung_setzen(einstellungstabelle::speicher_auto_zuletzt, zeit::stempel(jetzt_oder(jetzt)));
  } catch (const std::exception& fehler) {
    return fehlertext(fehler);
  }
  return {};
}

bool ordner_oeffnen(const QString& pfad) {
  if (oeffner()) return oeffner()(pfad);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(pfad));
}

void _oeffner_setzen(std::function<bool(const QString&)> neu) { oeffner() = std::move(neu); }

}  // namespace sicherung_befehle
