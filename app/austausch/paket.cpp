// The article package: building, writing, reading and merging.

#include "paket.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <set>

#include "fehler.h"
#include "jsontext.h"
#include "netz.h"
#include "programm.h"
#include "texte.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace paket {

namespace {

// A package is carried by hand; this is far above any real backup and keeps a foreign file
// from taking all memory.
constexpr qint64 DATEI_MAX = 512LL * 1024 * 1024;

std::string u8(const QString& text) { return texte::nach_utf8(text); }
QString qs(const Json& wert) { return wert.is_string() ? texte::aus_utf8(wert.get<std::string>()) : QString(); }

Json text_oder_null(const Wert& wert) { return wert.ist_null() ? Json(nullptr) : Json(u8(wert.text())); }
Json zahl_oder_null(const Wert& wert) {
  const std::optional<double> zahl = wert.zahl();
  return zahl ? Json(*zahl) : Json(nullptr);
}

// A member of an entry as text, number or flag; anything of another kind counts as missing.
QString text_von(const Json& objekt, const char* schluessel, const QString& standard = {}) {
  const auto it = objekt.find(schluessel);
  if (it == objekt.end() || !it->is_string()) return standard;
  return qs(*it);
}
std::optional<double> zahl_von(const Json& objekt, const char* schluessel) {
  const auto it = objekt.find(schluessel);
  if (it == objekt.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}
std::optional<bool> wahr_von(const Json& objekt, const char* schluessel) {
  const auto it = objekt.find(schluessel);
  if (it == objekt.end() || it->is_null()) return std::nullopt;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0.0;
  return std::nullopt;
}

Json feldsatz_json(const Feldsatz& felder) {
  Json liste = Json::array();
  for (const Feld& feld : felder) {
    Json alt = Json::array();
    for (const QString& weg : feld.selektor_alt.value_or(QStringList())) alt.push_back(u8(weg));
    Json objekt = {{"name", u8(feld.name)},
                   {"selektor", u8(feld.selektor)},
                   {"selektor_alt", alt},
                   {"ist_preis", feld.ist_preis}};
    if (feld.wert) objekt["wert"] = u8(*feld.wert);
    liste.push_back(std::move(objekt));
  }
  return liste;
}

Feldsatz feldsatz_aus(const Json& liste, bool mit_alt) {
  Feldsatz felder;
  if (!liste.is_array()) return felder;
  for (const Json& objekt : liste) {
    if (!objekt.is_object()) continue;
    Feld feld;
    feld.name = texte::trimmen(text_von(objekt, "name", u"Preis"_s));
    if (feld.name.isEmpty()) feld.name = u"Preis"_s;
    feld.selektor = text_von(objekt, "selektor");
    feld.ist_preis = wahr_von(objekt, "ist_preis").value_or(false);
    const auto alt = objekt.find("selektor_alt");
    if (mit_alt && alt != objekt.end() && alt->is_array()) {
      QStringList wege;
      for (const Json& weg : *alt)
        if (weg.is_string()) wege << qs(weg);
      feld.selektor_alt = wege;
    }
    felder.push_back(std::move(feld));
  }
  return felder;
}

QString einer_von(const QString& wert, const QStringList& erlaubt, const QString& standard) {
  const QString klein = texte::klein(texte::trimmen(wert));
  return erlaubt.contains(klein) ? klein : standard;
}

// A shop domain as the store keys templates: a plain lower-case host name.
bool ist_domain(const QString& domain) {
  static const QRegularExpression muster(u"^[a-z0-9](?:[a-z0-9-]*[a-z0-9])?(?:\\.[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)*$"_s);
  return domain.size() <= 253 && muster.match(domain).hasMatch();
}

std::optional<QString> pruefadresse(const Json& eintrag) {
  const QString url = texte::trimmen(text_von(eintrag, "url"));
  if (url.isEmpty() || !netz::web_adresse(url)) return std::nullopt;
  return url;
}

}  // namespace

const QStringList& PAKET_ART_FRUEHER() {
  static const QStringList arten{u"orbintaler-artikelpaket"_s};
  return arten;
}

const QStringList& VORSCHAU_SPALTEN() {
  static const QStringList spalten{u"Nummer"_s, u"Bezeichnung"_s, u"Bereich"_s,
                                   u"Shop"_s,   u"Felder"_s,      u"Status"_s};
  return spalten;
}

const QStringList& EINSTELLUNGEN_ERLAUBT() {
  // The waits, the schedule and the look – what the export dialog promises, nothing more.
  static const QStringList schluessel{
      u"warte_ms"_s,         u"timeout_s"_s,      u"pause_ms"_s,         u"nachfassen_ms"_s,
      u"zeitplan_aktiv"_s,   u"zeitplan_modus"_s, u"zeitplan_stunden"_s, u"zeitplan_uhrzeit"_s,
      u"thema"_s,            u"listen_zoom"_s,    u"details_sichtbar"_s, u"schrittleiste"_s,
  };
  return schluessel;
}

std::optional<Quelle> gleicher_shop(Datenbank& db, const QString& nummer, const QString& url) {
  const QString shop = db::domain_von(url);
  // The store compares the numbers trimmed and case-insensitively and orders by id.
  for (Quelle& quelle : db.quellen_der_nummer(nummer))
    if (db::domain_von(quelle.text(u"url"_s)) == shop) return std::move(quelle);
  return std::nullopt;
}

Json paket_bauen(Datenbank& db, const std::vector<Quelle>& artikel_liste, const QString& absender, bool mit_preisen,
                 bool mit_verlauf, bool mit_vorlagen, bool mit_einstellungen) {
  const auto w = [](const Quelle& q, const QString& name, const Wert& standard = {}) {
    return Datenbank::_wert(q, name, standard);
  };
  Json artikel = Json::array();
  std::set<QString> domains;
  for (const Quelle& q : artikel_liste) {
    const qint64 id = q.ganz(u"id"_s).value_or(0);
    Json felder = Json::array();
    const std::vector<Zeile> feldzeilen = db.felder(id);
    for (const Zeile& feld : feldzeilen)
      felder.push_back({{"name", u8(feld.text(u"name"_s))},
                        {"selektor", u8(feld.text(u"selektor"_s))},
                        {"ist_preis", feld.ganz(u"ist_preis"_s).value_or(0) != 0}});
    Json objekt = {
        {"eigene_nummer", u8(q.text(u"eigene_nummer"_s))},
        {"bezeichnung", u8(w(q, u"bezeichnung"_s).text())},
        {"bereich", u8(w(q, u"bereich"_s).text())},
        {"url", u8(q.text(u"url"_s))},
        {"warte_ms", w(q, u"warte_ms"_s).ganz().value_or(0)},
        {"browserprofil", u8(Datenbank::profil_von(q))},
        {"eigener_preis", zahl_oder_null(w(q, u"eigener_preis"_s))},
        {"vk_preisbasis", u8(w(q, u"vk_preisbasis"_s, u"brutto"_s).text())},
        {"mwst_satz", w(q, u"mwst_satz"_s).zahl().value_or(19.0)},
        {"quell_preisbasis", u8(w(q, u"quell_preisbasis"_s, u"auto"_s).text())},
        {"faktor", w(q, u"faktor"_s).zahl().value_or(1.0)},
        {"wichtig", w(q, u"wichtig"_s).ganz().value_or(0) != 0},
        {"notiz", u8(w(q, u"notiz"_s).text())},
        {"felder", felder},
    };
    if (mit_preisen) {
      objekt["letzter_preis"] = zahl_oder_null(w(q, u"letzter_preis"_s));
      objekt["letzte_waehrung"] = text_oder_null(w(q, u"letzte_waehrung"_s));
      objekt["letzte_pruefung"] = text_oder_null(w(q, u"letzte_pruefung"_s));
      objekt["letzter_status"] = u8(w(q, u"letzter_status"_s, u"neu"_s).text());
      Json feldwerte = Json::object();
      for (const Zeile& feld : db.felder(id))
        feldwerte[u8(feld.text(u"name"_s))] = {{"wert", text_oder_null(feld.wert(u"letzter_wert"_s))},
                                               {"zahl", zahl_oder_null(feld.wert(u"letzte_zahl"_s))}};
      objekt["feldwerte"] = std::move(feldwerte);
    }
    if (mit_verlauf) {
      Json verlauf = Json::array();
      for (const Zeile& zeile : db.verlauf(id, VERLAUF_MAX))
        verlauf.push_back({{"zeitpunkt", u8(zeile.text(u"zeitpunkt"_s))},
                           {"preis", zahl_oder_null(zeile.wert(u"preis"_s))},
                           {"waehrung", text_oder_null(zeile.wert(u"waehrung"_s))},
                           {"status", text_oder_null(zeile.wert(u"status"_s))}});
      objekt["verlauf"] = std::move(verlauf);
    }
    const QString domain = db::domain_von(q.text(u"url"_s));
    if (!domain.isEmpty()) domains.insert(domain);
    artikel.push_back(std::move(objekt));
  }

  Json vorlagen = Json::object();
  if (mit_vorlagen) {
    for (const QString& domain : domains)
      if (const std::optional<Feldsatz> felder = db.vorlage_holen(domain)) vorlagen[u8(domain)] = feldsatz_json(*felder);
  }
  Json einstellungen = Json::object();
  if (mit_einstellungen) {
    for (const Zeile& zeile : db.con.abfragen(u"SELECT schluessel, wert FROM einstellungen ORDER BY schluessel"_s)) {
      const QString schluessel = zeile.text(u"schluessel"_s);
      if (EINSTELLUNGEN_ERLAUBT().contains(schluessel)) einstellungen[u8(schluessel)] = u8(zeile.text(u"wert"_s));
    }
  }
  return Json{
      {"art", u8(PAKET_ART)},
      {"fassung", PAKET_FASSUNG},
      {"programm", programm::PROGRAMM},
      {"programmfassung", programm::VERSION},
      {"erstellt", u8(zeit::jetzt_text())},
      {"absender", u8(absender)},
      {"artikel", std::move(artikel)},
      {"shop_vorlagen", std::move(vorlagen)},
      {"einstellungen", std::move(einstellungen)},
      {"enthaelt",
       {{"preise", mit_preisen}, {"verlauf", mit_verlauf}, {"vorlagen", mit_vorlagen}, {"einstellungen", mit_einstellungen}}},
  };
}

void paket_schreiben(const QString& pfad, const Json& daten) {
  QSaveFile datei(pfad);
  if (!datei.open(QIODevice::WriteOnly)) throw Meldungsfehler(datei.errorString());
  const QByteArray text = jsontext::kompakt(daten).toUtf8();
  if (datei.write(text) != text.size() || !datei.commit()) throw Meldungsfehler(datei.errorString());
}

Json paket_lesen(const QString& pfad) {
  QFile datei(pfad);
  if (!datei.open(QIODevice::ReadOnly)) throw Meldungsfehler(datei.errorString());
  if (datei.size() > DATEI_MAX) throw Meldungsfehler(u"Die Datei ist zu groß für ein Artikelpaket."_s);
  QByteArray roh = datei.read(DATEI_MAX + 1);
  if (roh.startsWith("\xEF\xBB\xBF")) roh.remove(0, 3);
  QStringDecoder dekoder(QStringConverter::Utf8);
  const QString text = dekoder.decode(roh);
  if (dekoder.hasError()) throw Meldungsfehler(u"Die Datei ist kein gültiger UTF-8-Text."_s);

  std::optional<Json> gelesen = jsontext::lesen(roh);
  if (!gelesen) {
    const std::string utf8 = roh.toStdString();
    qint64 zeile = 1;
    QString nachricht = u"zu tief verschachtelt"_s;
    try {
      [[maybe_unused]] const Json probe = Json::parse(utf8);
    } catch (const Json::parse_error& fehler) {
      const std::size_t bis = std::min<std::size_t>(fehler.byte, utf8.size());
      zeile += std::count(utf8.begin(), utf8.begin() + qsizetype(bis), '\n');
      nachricht = QString::fromUtf8(fehler.what());
      const qsizetype ende = nachricht.indexOf(u"] "_s);
      if (nachricht.startsWith(u'[') && ende > 0) nachricht = nachricht.mid(ende + 2);
    }
    throw Meldungsfehler(u"Die Datei ließ sich nicht lesen – sie ist beschädigt oder gar keine Paketdatei.\n\n"
                         u"Technische Angabe: Zeile "_s +
                         QString::number(zeile) + u", "_s + nachricht);
  }
  const Json& daten = *gelesen;
  const QString art = daten.is_object() ? text_von(daten, "art") : QString();
  if (art != PAKET_ART && !PAKET_ART_FRUEHER().contains(art))
    throw Meldungsfehler(u"Das ist keine Lumeranthe-Paketdatei. Erwartet wird eine Datei, die über „Artikel "
                         u"weitergeben“ aus {PROGRAMM} erzeugt wurde."_s.replace(u"{PROGRAMM}"_s,
                                                                                QString::fromUtf8(programm::PROGRAMM)));
  qint64 fassung = 0;
  const auto f = daten.find("fassung");
  if (f != daten.end()) {
    static const QRegularExpression ziffern(u"^[0-9]{1,9}$"_s);
    if (f->is_number_integer())
      fassung = f->get<qint64>();
    else if (f->is_number_unsigned())
      fassung = qint64(std::min<std::uint64_t>(f->get<std::uint64_t>(), 1u << 30));
    else if (f->is_string() && ziffern.match(qs(*f)).hasMatch())
      fassung = qs(*f).toLongLong();
    else
      throw Meldungsfehler(u"Das Paket ist beschädigt: Die Angabe der Fassung ist keine ganze Zahl."_s);
  }
  if (fassung > PAKET_FASSUNG)
    throw Meldungsfehler(u"Das Paket stammt aus einer neueren Fassung des Programms. Bitte zuerst aktualisieren."_s);
  const auto artikel = daten.find("artikel");
  if (artikel == daten.end() || !artikel->is_array()) throw Meldungsfehler(u"Das Paket enthält keine Artikel."_s);
  return std::move(*gelesen);
}

Paketbericht paket_einspielen(Datenbank& db, const Json& daten, bool aktualisieren, bool vorlagen_uebernehmen,
                              const std::optional<QString>& profil_ziel, bool fehlende_profile_anlegen,
                              bool einstellungen_uebernehmen, bool preise_uebernehmen) {
  Paketbericht bericht;
  QStringList bekannt = db.profilnamen();
  const Json leer_liste = Json::array();
  const auto artikel_it = daten.find("artikel");
  const Json& artikel = artikel_it != daten.end() && artikel_it->is_array() ? *artikel_it : leer_liste;

  for (const Json& e : artikel) {
    if (!e.is_object()) {
      ++bericht.uebersprungen;
      continue;
    }
    const QString nummer = texte::trimmen(text_von(e, "eigene_nummer"));
    const std::optional<QString> url = pruefadresse(e);
    if (nummer.isEmpty() || !url) {
      ++bericht.uebersprungen;
      continue;
    }

    QString profil = profil_ziel ? *profil_ziel : texte::trimmen(text_von(e, "browserprofil"));
    if (profil.isEmpty()) profil = u"Standard"_s;
    if (!bekannt.contains(profil)) {
      if (fehlende_profile_anlegen && db.profil_anlegen(profil, u"Aus einem Artikelpaket übernommen"_s).first) {
        bekannt << profil;
        bericht.profile << profil;
      } else {
        profil = u"Standard"_s;
      }
    }

    Feldsatz felder = feldsatz_aus(e.value("felder", Json::array()), false);
    if (felder.empty()) felder.push_back(Feld{u"Preis"_s, {}, std::nullopt, true, std::nullopt});

    const std::optional<Quelle> vorhanden = gleicher_shop(db, nummer, *url);
    if (vorhanden && !aktualisieren) {
      ++bericht.uebersprungen;
      continue;
    }

    const QString bezeichnung = text_von(e, "bezeichnung");
    const QString bereich = text_von(e, "bereich");
    const QString notiz = text_von(e, "notiz");
    const int warte_ms = int(std::clamp(zahl_von(e, "warte_ms").value_or(0.0), 0.0, 600000.0));
    const QString vk_basis = einer_von(text_von(e, "vk_preisbasis"), {u"brutto"_s, u"netto"_s}, u"brutto"_s);
    const double mwst = std::clamp(zahl_von(e, "mwst_satz").value_or(19.0), 0.0, 100.0);
    const QString quell_basis =
        einer_von(text_von(e, "quell_preisbasis"), {u"auto"_s, u"netto"_s, u"brutto"_s}, u"auto"_s);
    double faktor = zahl_von(e, "faktor").value_or(1.0);
    if (!(faktor > 0.0)) faktor = 1.0;
    const std::optional<bool> wichtig = wahr_von(e, "wichtig");
    const std::optional<double> eigener_preis = zahl_von(e, "eigener_preis");

    qint64 id = 0;
    if (vorhanden) {
      id = vorhanden->ganz(u"id"_s).value_or(0);
      db.artikel_aktualisieren(id, felder,
                               {{u"url"_s, *url},
                                {u"warte_ms"_s, warte_ms},
                                {u"browserprofil"_s, profil},
                                {u"quell_preisbasis"_s, quell_basis},
                                {u"faktor"_s, faktor}});
      Werte stamm{{u"bezeichnung"_s, bezeichnung}, {u"bereich"_s, bereich}, {u"notiz"_s, notiz},
                  {u"vk_preisbasis"_s, vk_basis},  {u"mwst_satz"_s, mwst}};
      if (eigener_preis) stamm[u"eigener_preis"_s] = *eigener_preis;
      db.gruppen_stammdaten_teilsetzen(vorhanden->text(u"eigene_nummer"_s), stamm);
      ++bericht.aktualisiert;
    } else {
      Quellangaben angaben;
      angaben.eigene_nummer = nummer;
      angaben.bezeichnung = bezeichnung;
      angaben.url = *url;
      angaben.felder = felder;
      angaben.bereich = bereich;
      angaben.notiz = notiz;
      angaben.warte_ms = warte_ms;
      angaben.browserprofil = profil;
      angaben.vk_preisbasis = vk_basis;
      angaben.mwst_satz = mwst;
      angaben.quell_preisbasis = quell_basis;
      angaben.faktor = faktor;
      angaben.wichtig = wichtig.value_or(false);
      angaben.eigener_preis = eigener_preis;
      id = db.artikel_anlegen(angaben);
      ++bericht.neu;
    }
    if (wichtig) db.gruppen_prioritaet_setzen(nummer, *wichtig);

    if (preise_uebernehmen) {
      if (const std::optional<double> preis = zahl_von(e, "letzter_preis")) {
        const Json feldwerte = e.value("feldwerte", Json::object());
        if (feldwerte.is_object()) {
          for (const Zeile& feld : db.felder(id)) {
            const auto it = feldwerte.find(u8(feld.text(u"name"_s)));
            if (it == feldwerte.end() || !it->is_object() || it->empty()) continue;
            const auto wert = it->find("wert");
            const std::optional<QString> text =
                wert != it->end() && wert->is_string() ? std::optional<QString>(qs(*wert)) : std::nullopt;
            db.feldwert_speichern(feld.ganz(u"id"_s).value_or(0), text, zahl_von(*it, "zahl"), u"ok"_s);
          }
        }
        QString status = texte::trimmen(text_von(e, "letzter_status"));
        if (status.isEmpty()) status = u"ok"_s;
        db.ergebnis_speichern(id, *preis, text_von(e, "letzte_waehrung"), {}, status);
        ++bericht.preise;
      }
      const auto verlauf = e.find("verlauf");
      if (verlauf != e.end() && verlauf->is_array()) {
        int gezaehlt = 0;
        for (const Json& zeile : *verlauf) {
          if (!zeile.is_object() || ++gezaehlt > VERLAUF_MAX) continue;
          const QString zeitpunkt = text_von(zeile, "zeitpunkt");
          if (!zeit::lesen(zeitpunkt)) continue;
          // A package taken over twice adds its rows once.
          if (db.con.eine(u"SELECT 1 FROM verlauf WHERE artikel_id = ? AND zeitpunkt = ?"_s, {id, zeitpunkt})) continue;
          const auto waehrung = zeile.find("waehrung");
          const auto status = zeile.find("status");
          db.con.ausfuehren(u"INSERT INTO verlauf (artikel_id, zeitpunkt, preis, waehrung, rohtext, status, "
                            u"werte_json, aktion) VALUES (?, ?, ?, ?, '', ?, NULL, 0)"_s,
                            {id, zeitpunkt, zahl_von(zeile, "preis"),
                             waehrung != zeile.end() && waehrung->is_string() ? Wert(qs(*waehrung)) : Wert(),
                             status != zeile.end() && status->is_string() ? Wert(qs(*status)) : Wert()});
        }
        db.con.commit();
      }
    }
  }

  if (vorlagen_uebernehmen) {
    const auto vorlagen = daten.find("shop_vorlagen");
    if (vorlagen != daten.end() && vorlagen->is_object()) {
      for (const auto& [domain_roh, felder] : vorlagen->items()) {
        const QString domain = texte::aus_utf8(domain_roh);
        if (!ist_domain(domain) || !felder.is_array()) continue;
        db.vorlage_speichern(domain, feldsatz_aus(felder, true));
        ++bericht.vorlagen;
      }
    }
  }

  if (einstellungen_uebernehmen) {
    const auto einstellungen = daten.find("einstellungen");
    if (einstellungen != daten.end() && einstellungen->is_object()) {
      for (const auto& [schluessel_roh, wert] : einstellungen->items()) {
        const QString schluessel = texte::aus_utf8(schluessel_roh);
        // Mail, folders, backups, consent, version and cached documents never enter this way.
        if (!EINSTELLUNGEN_ERLAUBT().contains(schluessel)) continue;
        QString text;
        if (wert.is_string())
          text = qs(wert);
        else if (wert.is_number() || wert.is_boolean())
          text = jsontext::kompakt(wert);
        else
          continue;
        db.einstellung_setzen(schluessel, text);
        ++bericht.einstellungen;
      }
    }
  }
  return bericht;
}

QString ergebnis_text(const Paketbericht& b) {
  QStringList teile{u"%1 neu angelegt"_s.arg(b.neu), u"%1 aktualisiert"_s.arg(b.aktualisiert)};
  if (b.vorlagen) teile << u"%1 Shop-Vorlagen übernommen"_s.arg(b.vorlagen);
  if (b.preise) teile << u"%1 Artikel mit Preisen"_s.arg(b.preise);
  if (b.einstellungen) teile << u"%1 Einstellungen"_s.arg(b.einstellungen);
  return teile.join(u", "_s) + u'.';
}

}  // namespace paket
