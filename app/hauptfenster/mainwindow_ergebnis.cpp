// The source results of a query run: each source's field outcomes are checked against the
// last known prices, stored with the source's result and history row, and counted in the
// run's bookkeeping; evidence and the product image address are taken over alongside.

#include "mainwindow.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>

#include "bilder.h"
#include "db.h"
#include "detailspalte.h"
#include "jsontext.h"
#include "texte.h"
#include "zahltext.h"
#include "price_parse.h"
#include "runner.h"

using namespace Qt::StringLiterals;

namespace {

constexpr double BESTAETIGT_BIS = 0.005;  // a reference within 0.5 % confirms a jump
// Binary fractions of cent amounts miss their boundaries by a few ulps (0.70 → 0.91 gives
// 30.00000000000001 %); a tolerance far below any real price step keeps exact cases exact.
constexpr double RUNDUNG = 1e-9;
constexpr qsizetype BILDADRESSE_MAX = 2000;

const QString PRUEFEN = u"prüfen"_s;

// The threshold in percent; 0 switches the check off.
double pruefschwelle(Datenbank& db) {
  if (db.einstellung(u"pruefung_aktiv"_s, u"1"_s) != u"1"_s) return 0.0;
  const std::optional<double> zahl = zahltext::lesen(texte::trimmen(db.einstellung(u"pruefschwelle"_s, u"30"_s)));
  return zahl && std::isfinite(*zahl) ? *zahl : 30.0;
}

bool bestaetigt(double neu, const std::vector<double>& bezuege) {
  for (double bezug : bezuege)
    if (bezug > 0 && std::abs(neu - bezug) / bezug <= BESTAETIGT_BIS + RUNDUNG) return true;
  return false;
}

// The texts read under each field name in the source's newest history row.
std::map<QString, QString> letzte_verlaufswerte(Datenbank& db, qint64 artikel_id) {
  std::map<QString, QString> werte;
  const std::vector<Zeile> zeilen = db.verlauf(artikel_id, 1);
  if (zeilen.empty()) return werte;
  const std::optional<nlohmann::ordered_json> json = jsontext::lesen(zeilen.front().text(u"werte_json"_s));
  if (!json || !json->is_object()) return werte;
  for (const auto& [name, wert] : json->items())
    if (wert.is_string()) werte[texte::aus_utf8(name)] = texte::aus_utf8(wert.get<std::string>());
  return werte;
}

// The amount of a text read for a price field: structured data read as a plain number.
std::optional<double> betrag_von(const QString& text, const QString& selektor) {
  if (texte::trimmen(selektor).startsWith(u'@')) return price_parse::zahl_aus_daten(text);
  return price_parse::find_price(text).betrag;
}

}  // namespace

void Hauptfenster::_preisbeleg_merken(qint64 artikel_id, const Preisbeleg& beleg) {
  _laufbuch.preisbelege_offen.insert_or_assign(artikel_id, beleg);
}

void Hauptfenster::_ergebnis(qint64 artikel_id, const std::vector<Feldergebnis>& ergebnisse,
                             const std::optional<Zusatzeintrag>& zusatz) {
  _laufbuch.bearbeitet_ids.insert(artikel_id);
  std::optional<Preisbeleg> beleg;
  if (const auto it = _laufbuch.preisbelege_offen.find(artikel_id); it != _laufbuch.preisbelege_offen.end()) {
    beleg = std::move(it->second);
    _laufbuch.preisbelege_offen.erase(it);
  }
  if (!_datenbank_offen()) return;

  // Runs inside the run's emission: a store failure must not escape into the run. The source's
  // uncommitted writes are rolled back and it counts as a problem, unless the disk is full:
  // then every further source would fail the same way, so the run stops with what it has.
  bool voll = false;
  try {
    const std::optional<Quelle> quelle = db->artikel(artikel_id);
    // A source deleted while the run went on gets no history row and no evidence.
    if (!quelle) return;

    std::map<qint64, Zeile> felder;
    for (const Zeile& zeile : db->felder(artikel_id)) felder.emplace(zeile.ganz(u"id"_s).value_or(0), zeile);
    const auto ist_preisfeld = [](const Zeile& feld) { return feld.ganz(u"ist_preis"_s).value_or(0) != 0; };

    if (_laufbuch.schnell) {
      bool preis_da = false;
      for (const Feldergebnis& eintrag : ergebnisse)
        if (const auto it = felder.find(eintrag.feld_id); it != felder.end())
          if (ist_preisfeld(it->second) && eintrag.status == runner::OK && eintrag.zahl) preis_da = true;
      if (!preis_da) {
        ++_laufbuch.schnell_fehler;
        _laufbuch.problem_ids.insert(artikel_id);
        return;
      }
    }

    std::vector<double> staffelbezuege;
    if (zusatz) {
      const price_parse::Staffeln stufen = price_parse::staffeln_aus_text(zusatz->staffelpreis, zusatz->staffelmenge);
      for (const price_parse::Staffel& stufe : stufen) staffelbezuege.push_back(stufe.preis);
    }
    const std::optional<double> frueherer_preis = Datenbank::_wert(*quelle, u"vorheriger_preis"_s).zahl();
    const double schwelle = pruefschwelle(*db);
    // Read before this run's history row exists: the values the previous run refused.
    std::optional<std::map<QString, QString>> vorige_werte;

    std::optional<double> preis;
    QString waehrung, rohtext, preisstatus;
    std::vector<std::pair<QString, QString>> werte;
    QStringList hinweise;
    QString bildadresse;
    bool geaendert = false;

    for (const Feldergebnis& eintrag : ergebnisse) {
      const auto it = felder.find(eintrag.feld_id);
      if (it == felder.end()) continue;
      const Zeile& feld = it->second;
      const QString name = feld.text(u"name"_s);
      const bool preisfeld = ist_preisfeld(feld);
      QString status = eintrag.status;

      const std::optional<double> letzte = Datenbank::_wert(feld, u"letzte_zahl"_s).zahl();
      if (schwelle > 0 && status == runner::OK && eintrag.zahl && preisfeld && letzte && *letzte != 0) {
        const double neu = *eintrag.zahl;
        const double abweichung = std::abs(neu - *letzte) / std::abs(*letzte) * 100.0;
        if (abweichung > schwelle + RUNDUNG) {
          std::vector<double> bezuege = staffelbezuege;
          if (const auto vorher = Datenbank::_wert(feld, u"vorherige_zahl"_s).zahl()) bezuege.push_back(*vorher);
          if (frueherer_preis) bezuege.push_back(*frueherer_preis);
          // A jump refused last time and read again now is a real change: take it over.
          if (feld.text(u"letzter_status"_s) == PRUEFEN) {
            if (!vorige_werte) vorige_werte = letzte_verlaufswerte(*db, artikel_id);
            if (const auto alt = vorige_werte->find(name); alt != vorige_werte->end())
              if (const auto betrag = betrag_von(alt->second, feld.text(u"selektor"_s))) bezuege.push_back(*betrag);
          }
          if (!bestaetigt(neu, bezuege)) {
            status = PRUEFEN;
            hinweise << name + u": "_s + price_parse::format_de(*letzte) + u" → "_s + price_parse::format_de(neu) +
                            u" ("_s + zahltext::fest(zahltext::runden_ganz(abweichung), 0) + u" %)"_s;
          }
        }
      }

      // Only a value that was finally taken over makes its fallback the main way; a refused
      // value may come from a base or promotion price the fallback happened to hit.
      if (status == runner::OK && !texte::ist_leer(eintrag.ausweichweg)) {
        db->selektor_heilen(eintrag.feld_id, eintrag.ausweichweg);
        ++_laufbuch.ausweichwege;
      }

      if (db->feldwert_speichern(eintrag.feld_id, eintrag.wert, eintrag.zahl, status)) geaendert = true;
      werte.emplace_back(name, eintrag.wert);
      if (db::ist_produktbild_feld(Feld::aus_zeile(feld)) && bildadresse.isEmpty()) bildadresse = eintrag.wert;

      if (preisfeld) {
        if (eintrag.zahl && status == runner::OK) {
          if (!preis) {
            preis = eintrag.zahl;
            waehrung = eintrag.waehrung.value_or(QString());
            rohtext = eintrag.wert;
            preisstatus = runner::OK;
          }
        } else if (eintrag.zahl && status == PRUEFEN) {
          if (preisstatus != runner::OK) preisstatus = PRUEFEN;
        } else if (preisstatus.isEmpty()) {
          preisstatus = status;
        }
      }
    }

    if (preisstatus.isEmpty()) {
      preisstatus = runner::OK;
      for (const Feldergebnis& eintrag : ergebnisse)
        if (felder.count(eintrag.feld_id) && eintrag.status != runner::OK) {
          preisstatus = eintrag.status;
          break;
        }
    }

    if (zusatz && !texte::ist_leer(zusatz->staffelpreis) && !texte::ist_leer(zusatz->staffelmenge)) {
      if (db->staffelwerte_automatisch_speichern(artikel_id, zusatz->staffelpreis, zusatz->staffelmenge))
        geaendert = true;
      werte.emplace_back(u"Staffelpreis"_s, zusatz->staffelpreis);
      werte.emplace_back(u"Staffelmenge"_s, zusatz->staffelmenge);
    }

    _bild_uebernehmen(artikel_id, bildadresse);

    price_parse::Aktionsbefund aktion;
    if (zusatz)
      aktion = price_parse::aktion_erkennen(preis, zusatz->streichpreis, zusatz->aktion_text,
                                            !zusatz->staffel.isEmpty());
    db->ergebnis_speichern(artikel_id, preis, waehrung, rohtext, preisstatus, werte, geaendert, aktion.aktion,
                           aktion.streichpreis, aktion.hinweis, aktion.staffel);

    // Counted once stored: a result the store refused is rolled back and counts as a problem.
    if (!hinweise.isEmpty()) {
      _laufbuch.pruefliste.emplace_back(artikel_id, hinweise.join(u"; "_s));
      _laufbuch.auffaellig_ids.insert(artikel_id);
    }
    if (preisstatus == runner::OK)
      _laufbuch.erfolgreich_ids.insert(artikel_id);
    else if (preisstatus != PRUEFEN)
      _laufbuch.problem_ids.insert(artikel_id);
    if (geaendert) _laufbuch.geaendert_ids.insert(artikel_id);

    if (beleg) {
      // Evidence is a by-product: the result above is stored whatever happens here.
      try {
        db->preisbeleg_speichern(artikel_id, *beleg, db->einstellung_ganz(u"preisbeleg_max"_s, 10),
                                 db->einstellung_ganz(u"preisbeleg_speicher_mb"_s, 250));
      } catch (const std::exception&) {
        db->con.rollback();
      }
    }

    db->verlauf_kuerzen(artikel_id, db->einstellung_ganz(u"verlauf_max"_s, 200));
  } catch (const DbFehler& fehler) {
    if (_datenbank_offen()) db->con.rollback();
    voll = fehler.voll();
    if (!voll) _laufbuch.problem_ids.insert(artikel_id);
  } catch (const std::exception&) {
    if (_datenbank_offen()) db->con.rollback();
    _laufbuch.problem_ids.insert(artikel_id);
  }
  if (voll) {
    _laufbuch.datentraeger_voll = true;
    // The run checks after this signal whether it was stopped; its end runs from here.
    if (lauf) lauf->abbrechen();
  }
}

void Hauptfenster::_bild_uebernehmen(qint64 artikel_id, const QString& adresse) {
  // Kept whole: a cut address is a broken one. One that long is no image address at all.
  const QString bild = texte::trimmen(adresse);
  if (bild.isEmpty() || texte::laenge(bild) > BILDADRESSE_MAX) return;
  // An empty or unusable read never clears a stored image.
  if (!bild.startsWith(u"http://"_s, Qt::CaseInsensitive) && !bild.startsWith(u"https://"_s, Qt::CaseInsensitive))
    return;
  const QUrl url(bild);
  if (!url.isValid() || url.host().isEmpty()) return;
  if (!_datenbank_offen()) return;

  const std::optional<Quelle> quelle = db->artikel(artikel_id);
  if (!quelle || Datenbank::_wert(*quelle, u"bild_url"_s).text() == bild) return;
  // Committed with the source's other writes: a result the store refuses takes it back too.
  db->con.ausfuehren(u"UPDATE artikel SET bild_url = ? WHERE id = ?"_s, {bild, artikel_id});

  // The preview is a matter of looks and may take seconds: the run goes on without it, and
  // a failed download changes nothing.
  if (bilder::vorhanden(bild)) return;
  if (!_bildabholung) {
    _bildabholung = new Bildabholung(this);
    connect(_bildabholung, &Bildabholung::angekommen, this, &Hauptfenster::_bild_angekommen);
  }
  _bildabholung->anfordern(bild, artikel_id);
}

void Hauptfenster::_bild_angekommen(const QString& adresse, const QByteArray& vorschau,
                                    const QList<qint64>& artikel_ids) {
  if (vorschau.isEmpty() || !_datenbank_offen()) return;
  try {
    const bool gewollt = std::any_of(artikel_ids.begin(), artikel_ids.end(), [&](qint64 id) {
      const std::optional<Quelle> quelle = db->artikel(id);
      return quelle && Datenbank::_wert(*quelle, u"bild_url"_s).text() == adresse;
    });
    if (!gewollt) return;
  } catch (const std::exception&) {
    return;  // a store that cannot be asked wants nothing
  }
  const std::optional<QString> pfad = bilder::ablegen(adresse, vorschau);
  // The details pane may be waiting for just this picture.
  if (pfad && detailbereich->_bild_gewuenscht == adresse) {
    detailbereich->_bild_gewuenscht.clear();
    detailbereich->_bild_setzen(*pfad);
  }
}
