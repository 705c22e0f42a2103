// Undo snapshots of the sources an operation may touch, and their restore.

#include "rueckgaengig.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "texte.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace {

// Column names come from the table itself, and only plain identifiers are written: a
// restored backup brings its own schema, and a name from there is never spliced as it stands.
bool ist_bezeichner(const QString& name) {
  static const QRegularExpression muster(u"\\A[A-Za-z_][A-Za-z0-9_]*\\z"_s);
  return muster.match(name).hasMatch();
}

// Writes row copies back into one table, column by column: the columns are the table's
// own that the copy holds, so a key of the copy that the table lacks is never written.
class Zeilenschreiber {
 public:
  Zeilenschreiber(Verbindung& con, const QString& tabelle) : _con(con), _tabelle(tabelle) {
    for (const QString& spalte : con.tabellen_spalten(tabelle))
      if (ist_bezeichner(spalte)) _spalten << spalte;
  }

  // Inserts the copy with all its columns, its id included.
  void einfuegen(const Zeile& kopie) {
    QStringList namen;
    Verbindung::Parameter werte;
    for (const QString& spalte : _spalten) {
      if (!kopie.hat(spalte)) continue;
      namen << spalte;
      werte.push_back(kopie.wert(spalte));
    }
    if (namen.isEmpty()) return;
    _con.ausfuehren(u"INSERT INTO "_s + _tabelle + u" ("_s + namen.join(u", "_s) + u") VALUES ("_s +
                        QStringList(namen.size(), u"?"_s).join(u", "_s) + u')',
                    werte);
  }

  // Sets every copied column but the id on the row with that id.
  void aktualisieren(const Zeile& kopie, qint64 id) {
    QStringList zuweisungen;
    Verbindung::Parameter werte;
    for (const QString& spalte : _spalten) {
      if (spalte.compare(u"id"_s, Qt::CaseInsensitive) == 0 || !kopie.hat(spalte)) continue;
      zuweisungen << spalte + u" = ?"_s;
      werte.push_back(kopie.wert(spalte));
    }
    if (zuweisungen.isEmpty()) return;
    werte.push_back(id);
    _con.ausfuehren(u"UPDATE "_s + _tabelle + u" SET "_s + zuweisungen.join(u", "_s) + u" WHERE id = ?"_s, werte);
  }

 private:
  Verbindung& _con;
  QString _tabelle;
  QStringList _spalten;
};

qint64 id_von(const Zeile& zeile) { return zeile.ganz(u"id"_s).value_or(0); }

// The rows of a source that a restore replaces. A copy below its cap holds every row the
// source had, so all rows go. A full copy holds only the newest rows (newest first by time,
// then id): rows older than its oldest one were never copied and stay, or undoing anything
// would cut a long history down to the cap for good.
QString ersetzbar_bedingung(const std::vector<Zeile>& kopie, int grenze, Verbindung::Parameter& werte) {
  if (kopie.size() < static_cast<std::size_t>(grenze)) return {};
  const Zeile& aelteste = kopie.back();
  const QString zeitpunkt = aelteste.text(u"zeitpunkt"_s);
  werte.push_back(zeitpunkt);
  werte.push_back(zeitpunkt);
  werte.push_back(id_von(aelteste));
  return u" AND (zeitpunkt > ? OR (zeitpunkt = ? AND id >= ?))"_s;
}

}  // namespace

Schrittverlauf::Schrittverlauf(Datenbank& datenbank) : db(datenbank) {}

Schritttext::Schritttext(QString vorlage_, std::vector<std::pair<QString, QString>> werte_)
    : vorlage(std::move(vorlage_)), werte(std::move(werte_)) {}

QString Schritttext::ausgefuellt(const QString& muster) const {
  QString aus;
  aus.reserve(muster.size());
  for (qsizetype i = 0; i < muster.size();) {
    bool ersetzt = false;
    if (muster.at(i) == u'{')
      for (const auto& [platzhalter, wert] : werte)
        if (!platzhalter.isEmpty() && QStringView(muster).mid(i).startsWith(platzhalter)) {
          aus += wert;
          i += platzhalter.size();
          ersetzt = true;
          break;
        }
    if (!ersetzt) aus += muster.at(i++);
  }
  return aus;
}

std::shared_ptr<Schritt> Schrittverlauf::merken(const Schritttext& beschreibung,
                                                const std::optional<std::vector<qint64>>& artikel_ids, bool alle,
                                                bool mit_vorlagen, bool nur_artikel) {
  auto schritt = std::make_shared<Schritt>();
  schritt->beschreibung = beschreibung.ausgefuellt(beschreibung.vorlage);
  schritt->text = beschreibung;
  schritt->nur_artikel = nur_artikel;

  std::vector<Quelle> bestand = db.alle_artikel();
  std::map<qint64, const Quelle*> nach_id;
  std::vector<qint64> betroffen;
  for (const Quelle& quelle : bestand) {
    const qint64 id = id_von(quelle);
    schritt->bestand_vorher.insert(id);
    nach_id.emplace(id, &quelle);
    if (alle) betroffen.push_back(id);
  }
  if (!alle && artikel_ids) betroffen = *artikel_ids;

  for (qint64 id : betroffen) {
    // The list was read a moment ago with all columns; an id without row is skipped.
    const auto gefunden = nach_id.find(id);
    if (gefunden == nach_id.end() || schritt->artikel.contains(id)) continue;
    schritt->artikel.emplace(id, *gefunden->second);
    if (nur_artikel) continue;
    schritt->felder.emplace(id, db.felder(id));
    schritt->verlauf.emplace(
        id, db.con.abfragen(u"SELECT * FROM verlauf WHERE artikel_id = ? ORDER BY zeitpunkt DESC, id DESC LIMIT ?"_s,
                            {id, rueckgaengig::VERLAUF_GRENZE}));
    schritt->preisbelege.emplace(id, db.preisbelege(id, rueckgaengig::BELEG_GRENZE));
  }

  if (mit_vorlagen)
    for (Vorlage& vorlage : db.alle_vorlagen()) schritt->vorlagen[vorlage.domain] = std::move(vorlage.felder);

  stapel.push_back(schritt);
  if (stapel.size() > static_cast<std::size_t>(rueckgaengig::TIEFE))
    stapel.erase(stapel.begin(), stapel.end() - rueckgaengig::TIEFE);
  return schritt;
}

void Schrittverlauf::eigene_staffeln_merken(Schritt& schritt, const QStringList& nummern) {
  for (const QString& roh : nummern) {
    const QString nummer = texte::trimmen(roh);
    if (nummer.isEmpty() || schritt.eigene_staffeln.contains(nummer)) continue;
    schritt.eigene_staffeln.emplace(
        nummer, db.con.abfragen(u"SELECT * FROM eigene_staffel WHERE eigene_nummer = ? ORDER BY ab_menge, id"_s, {nummer}));
  }
}

void Schrittverlauf::abschliessen(const std::shared_ptr<Schritt>& eintrag) {
  if (!eintrag) return;
  std::set<qint64> neu;
  for (const Zeile& zeile : db.con.abfragen(u"SELECT id FROM artikel"_s)) {
    const qint64 id = id_von(zeile);
    if (!eintrag->bestand_vorher.contains(id)) neu.insert(id);
  }
  eintrag->nachher_neu = std::move(neu);
}

QString Schrittverlauf::naechste_beschreibung() const {
  return stapel.empty() ? QString() : stapel.back()->beschreibung;
}

QString Schrittverlauf::zuruecknehmen() {
  if (stapel.empty()) return {};
  const std::shared_ptr<Schritt> schritt = stapel.back();
  stapel.pop_back();
  try {
    zurueckschreiben(*schritt);
  } catch (...) {
    // The step goes back first: a rollback on a closed store throws as well.
    stapel.push_back(schritt);
    try {
      db.con.rollback();
    } catch (...) {
    }
    throw;
  }
  return schritt->beschreibung;
}

void Schrittverlauf::zurueckschreiben(const Schritt& schritt) {
  Verbindung& con = db.con;
  // Whatever another caller left pending is its own: the restore is one transaction of its own.
  con.commit();

  // Picture files go only once the rows are committed, so a failed restore leaves them.
  QStringList bilder_weg;

  if (schritt.nachher_neu)
    for (qint64 id : *schritt.nachher_neu) {
      for (const Zeile& beleg : con.abfragen(u"SELECT bild_datei FROM preisbeleg WHERE artikel_id = ?"_s, {id}))
        bilder_weg << beleg.text(u"bild_datei"_s);
      con.ausfuehren(u"DELETE FROM preisbeleg WHERE artikel_id = ?"_s, {id});
      if (!schritt.nur_artikel) {
        con.ausfuehren(u"DELETE FROM verlauf WHERE artikel_id = ?"_s, {id});
        con.ausfuehren(u"DELETE FROM feld WHERE artikel_id = ?"_s, {id});
      }
      con.ausfuehren(u"DELETE FROM artikel WHERE id = ?"_s, {id});
    }

  Zeilenschreiber artikel(con, u"artikel"_s);
  Zeilenschreiber felder(con, u"feld"_s);
  Zeilenschreiber verlauf(con, u"verlauf"_s);
  Zeilenschreiber belege(con, u"preisbeleg"_s);
  const std::vector<Zeile> keine;
  const auto kopie_von = [&keine](const std::map<qint64, std::vector<Zeile>>& tafel,
                                  qint64 id) -> const std::vector<Zeile>& {
    const auto it = tafel.find(id);
    return it == tafel.end() ? keine : it->second;
  };

  for (const auto& [id, zeile] : schritt.artikel) {
    const std::vector<Zeile>& beleg_kopie = kopie_von(schritt.preisbelege, id);
    const std::vector<Zeile>& verlauf_kopie = kopie_von(schritt.verlauf, id);

    if (!schritt.nur_artikel) {
      std::set<qint64> kopierte_belege;
      for (const Zeile& beleg : beleg_kopie) kopierte_belege.insert(id_von(beleg));
      Verbindung::Parameter werte{id};
      const QString bedingung = ersetzbar_bedingung(beleg_kopie, rueckgaengig::BELEG_GRENZE, werte);
      for (const Zeile& aktuell :
           con.abfragen(u"SELECT id, bild_datei FROM preisbeleg WHERE artikel_id = ?"_s + bedingung, werte)) {
        if (kopierte_belege.contains(id_von(aktuell))) continue;
        bilder_weg << aktuell.text(u"bild_datei"_s);
        con.ausfuehren(u"DELETE FROM preisbeleg WHERE id = ?"_s, {id_von(aktuell)});
      }

      Verbindung::Parameter verlauf_werte{id};
      const QString verlauf_bedingung = ersetzbar_bedingung(verlauf_kopie, rueckgaengig::VERLAUF_GRENZE, verlauf_werte);
      con.ausfuehren(u"DELETE FROM verlauf WHERE artikel_id = ?"_s + verlauf_bedingung, verlauf_werte);
      con.ausfuehren(u"DELETE FROM feld WHERE artikel_id = ?"_s, {id});
    }

    if (con.wert(u"SELECT 1 FROM artikel WHERE id = ?"_s, {id}).ist_null())
      artikel.einfuegen(zeile);
    else
      artikel.aktualisieren(zeile, id);

    if (schritt.nur_artikel) continue;
    for (const Zeile& feld : kopie_von(schritt.felder, id)) felder.einfuegen(feld);
    // Oldest first, so the rows lie in the file in the order they were written.
    for (auto it = verlauf_kopie.rbegin(); it != verlauf_kopie.rend(); ++it) verlauf.einfuegen(*it);
    for (auto it = beleg_kopie.rbegin(); it != beleg_kopie.rend(); ++it)
      if (con.wert(u"SELECT 1 FROM preisbeleg WHERE id = ?"_s, {id_von(*it)}).ist_null()) belege.einfuegen(*it);
  }

  if (!schritt.eigene_staffeln.empty()) {
    Zeilenschreiber staffeln(con, u"eigene_staffel"_s);
    for (const auto& [nummer, zeilen] : schritt.eigene_staffeln) {
      con.ausfuehren(u"DELETE FROM eigene_staffel WHERE eigene_nummer = ?"_s, {nummer});
      for (const Zeile& stufe : zeilen) staffeln.einfuegen(stufe);
    }
  }

  // Written here rather than through vorlage_speichern, which commits: the whole restore
  // is one transaction.
  for (const auto& [domain, liste] : schritt.vorlagen) {
    if (domain.isEmpty() || liste.empty()) continue;
    con.ausfuehren(u"INSERT INTO shop_vorlage (domain, felder_json, geaendert_am) VALUES (?, ?, ?) "
                   "ON CONFLICT(domain) DO UPDATE SET felder_json = excluded.felder_json, "
                   "geaendert_am = excluded.geaendert_am"_s,
                   {domain, Datenbank::vorlage_json(liste), zeit::jetzt_text()});
  }

  con.commit();
  for (const QString& name : bilder_weg) db._preisbeleg_datei_entfernen(name);
}
