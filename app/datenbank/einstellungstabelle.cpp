/*
 * Converts settings between their typed values and the text kept in the store. Reading goes
 * through the wert_aus overloads, which fall back to the entry's default when the row is missing
 * or its text does not fit; writing goes through the text overloads. The defaults are turned into
 * text by the same functions, so a seeded value looks just like a saved one. Code that handles
 * entries as rows uses the variant overloads, which dispatch on the entry's type.
 */
#include "einstellungstabelle.h"

#include <stdexcept>

#include "texte.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;

namespace einstellungstabelle {

// The array has a fixed size and its unused places are null, so they are skipped; fromUtf16 would
// turn them into empty words.
std::vector<QString> Auswahl::liste() const {
  std::vector<QString> aus;
  for (const char16_t* wert : werte)
    if (wert) aus.push_back(QString::fromUtf16(wert));
  return aus;
}

// An entry declared in the header is seeded only if it is listed here as well. The table is built
// on the first call and shared afterwards.
const std::vector<Eintrag>& GESAET() {
  static const std::vector<Eintrag> tabelle{
      warte_ms,          timeout_s,         user_agent,
      thema,             pause_ms,          nachfassen_ms,
      bilder_laden,      verlauf_max,       csv_trenner,
      zeitplan_aktiv,    zeitplan_modus,    zeitplan_stunden,
      zeitplan_uhrzeit,  pruefung_aktiv,    pruefschwelle,
      letzter_lauf,      sprache,           schrittleiste,
      details_sichtbar,  listen_zoom,       hilfe_beim_start,
      vergleich_suchmaschine, vergleich_vorschau, in_ablage_minimieren,
      mit_windows_starten, mail_aktiv,      mail_intervall,
      mail_schwelle,     mail_nur_wichtige, mail_empfaenger,
      mail_server,       mail_port,         mail_sicherheit,
      mail_benutzer,     mail_absender,     mail_letzter_versand,
      sicherung_aktiv,   sicherung_intervall, sicherung_ordner,
      sicherung_max,     sicherung_letzte,  haendler_praxistests,
      preisbeleg_modus,  preisbeleg_schwelle, preisbeleg_max,
      preisbeleg_speicher_mb,
  };
  return tabelle;
}

QString schluessel(const Eintrag& eintrag) {
  return std::visit([](const auto& e) { return e.schluessel(); }, eintrag);
}

QString standardtext(const Textwert& e) { return QString::fromUtf16(e.standard); }
QString standardtext(const Schalter& e) { return text(e, e.standard); }
QString standardtext(const Ganzzahl& e) { return text(e, e.standard); }
QString standardtext(const Kommazahl& e) { return text(e, e.standard); }
QString standardtext(const Auswahl& e) { return e.standard(); }
QString standardtext(const Uhrzeit& e) { return text(e, QTime(e.stunde, e.minute)); }
// Each type in Eintrag needs its own overload: without one, the value would convert back to
// Eintrag and this function would call itself without end.
QString standardtext(const Eintrag& eintrag) {
  return std::visit([](const auto& e) { return standardtext(e); }, eintrag);
}

// ---- reading ----------------------------------------------------------------------------

std::optional<int> ganzzahl_aus(const QString& text) {
  // toInt clears ok for empty text, decimals such as "4.5" and numbers beyond the range of int.
  bool ok = false;
  const int wert = texte::trimmen(text).toInt(&ok);
  return ok ? std::optional<int>(wert) : std::nullopt;
}

std::optional<double> kommazahl_aus(const QString& text) {
  return zahltext::lesen(texte::trimmen(text).replace(u',', u'.'));
}

// Takes exactly two parts: "6:5" reads as 06:05, while "24:00" and "06:00:00" give nothing.
std::optional<QTime> uhrzeit_aus(const QString& text) {
  const QStringList teile = texte::trimmen(text).split(u':');
  if (teile.size() != 2) return std::nullopt;
  const std::optional<int> stunde = ganzzahl_aus(teile[0]);
  const std::optional<int> minute = ganzzahl_aus(teile[1]);
  if (!stunde || !minute || *stunde < 0 || *stunde > 23 || *minute < 0 || *minute > 59) return std::nullopt;
  return QTime(*stunde, *minute);
}

bool wert_aus(const Schalter& e, const std::optional<QString>& text) { return text ? *text == u"1"_s : e.standard; }

int wert_aus(const Ganzzahl& e, const std::optional<QString>& text) {
  return text ? ganzzahl_aus(*text).value_or(e.standard) : e.standard;
}

double wert_aus(const Kommazahl& e, const std::optional<QString>& text) {
  return text ? kommazahl_aus(*text).value_or(e.standard) : e.standard;
}

// Compares exactly and without trimming, since a tab is a valid word of csv_trenner and trimming
// would remove it.
QString wert_aus(const Auswahl& e, const std::optional<QString>& text) {
  if (text)
    for (const char16_t* wert : e.werte)
      if (wert && *text == QStringView(wert)) return *text;
  return e.standard();
}

QTime wert_aus(const Uhrzeit& e, const std::optional<QString>& text) {
  const std::optional<QTime> zeit = text ? uhrzeit_aus(*text) : std::nullopt;
  return zeit ? *zeit : QTime(e.stunde, e.minute);
}

// ---- stored form ------------------------------------------------------------------------

QString text(const Textwert&, const QString& wert) { return wert; }
QString text(const Schalter&, bool wert) { return wert ? u"1"_s : u"0"_s; }
QString text(const Ganzzahl&, int wert) { return QString::number(wert); }
QString text(const Kommazahl&, double wert) { return zahltext::fest(wert, 1); }

// An unknown word comes back from wert_aus as the default and so differs: "blau" for thema gives
// "hell" and throws.
QString text(const Auswahl& e, const QString& wert) {
  if (wert_aus(e, wert) != wert)
    throw std::invalid_argument("einstellungstabelle: " + e.schluessel().toStdString() + " kennt den Wert nicht");
  return wert;
}

// An invalid QTime becomes an empty text, which reads back as the default.
QString text(const Uhrzeit&, const QTime& wert) { return wert.toString(u"HH:mm"_s); }

}  // namespace einstellungstabelle
