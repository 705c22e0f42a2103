// The settings of table einstellungen: read on every call (nothing is cached, so every later
// reader sees a change at once), each write committed at once.

#include "db.h"

using namespace Qt::StringLiterals;
namespace tabelle = einstellungstabelle;

namespace {

// The stored text, nothing when the table holds no row for the key.
std::optional<QString> gespeichert(Verbindung& con, const QString& schluessel) {
  // A row holding an empty text is a stored value and is returned as such; callers use their
  // default only when the row is absent.
  const std::optional<Zeile> zeile = con.eine(u"SELECT wert FROM einstellungen WHERE schluessel = ?"_s, {schluessel});
  if (!zeile) return std::nullopt;
  return zeile->text(u"wert"_s);
}

void schreiben(Verbindung& con, const QString& schluessel, const QString& wert) {
  // Needs a unique schluessel in the table, otherwise the conflict clause has nothing to act on.
  // It does not commit, so a caller can put several writes into one transaction.
  con.ausfuehren(
      u"INSERT INTO einstellungen (schluessel, wert) VALUES (?, ?) "
      "ON CONFLICT (schluessel) DO UPDATE SET wert = excluded.wert"_s,
      {schluessel, wert});
}

}  // namespace

// The default applies only to a missing row; a text deliberately stored as empty stays empty.
QString Datenbank::einstellung(const tabelle::Textwert& e) {
  return gespeichert(con, e.schluessel()).value_or(tabelle::standardtext(e));
}
// The typed readers pass a missing row on as "nothing" and leave both the conversion and the
// choice of the fallback to wert_aus(), so the rules stay with the settings table.
bool Datenbank::einstellung(const tabelle::Schalter& e) { return tabelle::wert_aus(e, gespeichert(con, e.schluessel())); }
int Datenbank::einstellung(const tabelle::Ganzzahl& e) { return tabelle::wert_aus(e, gespeichert(con, e.schluessel())); }
double Datenbank::einstellung(const tabelle::Kommazahl& e) {
  return tabelle::wert_aus(e, gespeichert(con, e.schluessel()));
}
QString Datenbank::einstellung(const tabelle::Auswahl& e) {
  return tabelle::wert_aus(e, gespeichert(con, e.schluessel()));
}
QTime Datenbank::einstellung(const tabelle::Uhrzeit& e) { return tabelle::wert_aus(e, gespeichert(con, e.schluessel())); }
// A family has one key per zusatz and no default of its own: an entry never stored reads as empty
// text.
QString Datenbank::einstellung(const tabelle::Familie& f, const QString& zusatz) {
  return gespeichert(con, f.schluessel(zusatz)).value_or(QString());
}

// The typed setters turn the value into its stored text and hand it to the overload taking a key,
// which writes and commits.
void Datenbank::einstellung_setzen(const tabelle::Textwert& e, const QString& wert) {
  einstellung_setzen(e.schluessel(), tabelle::text(e, wert));
}
void Datenbank::einstellung_setzen(const tabelle::Schalter& e, bool wert) { einstellung_setzen(e.schluessel(), tabelle::text(e, wert)); }
void Datenbank::einstellung_setzen(const tabelle::Ganzzahl& e, int wert) { einstellung_setzen(e.schluessel(), tabelle::text(e, wert)); }
void Datenbank::einstellung_setzen(const tabelle::Kommazahl& e, double wert) {
  einstellung_setzen(e.schluessel(), tabelle::text(e, wert));
}
void Datenbank::einstellung_setzen(const tabelle::Auswahl& e, const QString& wert) {
  einstellung_setzen(e.schluessel(), tabelle::text(e, wert));
}
void Datenbank::einstellung_setzen(const tabelle::Uhrzeit& e, const QTime& wert) {
  einstellung_setzen(e.schluessel(), tabelle::text(e, wert));
}
// Unlike the other typed setters, the text is stored as given, without passing through
// tabelle::text().
void Datenbank::einstellung_setzen(const tabelle::Familie& f, const QString& zusatz, const QString& wert) {
  einstellung_setzen(f.schluessel(zusatz), wert);
}

void Datenbank::einstellungen_setzen(const std::vector<std::pair<QString, QString>>& werte) {
  // Nothing of another step may ride along in this transaction, and a failed write leaves
  // every setting as it was.
  con.commit();
  try {
    // Written in the given order, so of two entries with the same key the later one remains.
    for (const auto& [schluessel, wert] : werte) schreiben(con, schluessel, wert);
    con.commit();
  } catch (...) {
    con.rollback();
    // Passed on after the rollback, so the caller learns that none of the values was stored.
    throw;
  }
}

QString Datenbank::einstellung(const QString& schluessel, const QString& standard) {
  return gespeichert(con, schluessel).value_or(standard);
}

// Stored text that yields no whole number falls back to standard instead of raising an error.
int Datenbank::einstellung_ganz(const QString& schluessel, int standard) {
  return tabelle::ganzzahl_aus(einstellung(schluessel)).value_or(standard);
}

// The commit also closes whatever else is pending on this connection. Settings that must change
// together belong in einstellungen_setzen().
void Datenbank::einstellung_setzen(const QString& schluessel, const Wert& wert) {
  schreiben(con, schluessel, wert.text());
  con.commit();
}

std::optional<QString> Datenbank::einstellung_aus_datei(const QString& pfad, const QString& schluessel) {
  // Uses a connection of its own, opened for reading only, so the open database and its
  // transaction are not touched. The caller gets the raw text, or nothing when the file has no row
  // for the key; no default is applied.
  Verbindung verbindung;
  verbindung.oeffnen_nur_lesen(pfad);
  if (const auto zeile = verbindung.eine(u"SELECT wert FROM einstellungen WHERE schluessel = ?"_s, {schluessel}))
    return zeile->text(u"wert"_s);
  return std::nullopt;
}
