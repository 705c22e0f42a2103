// Searching one own article at one retailer, and setting up a retailer's search: the dialogs
// live in app/suche; here the marked article goes in and a taken hit becomes a new source.

#include "mainwindow.h"

#include <QLabel>
#include <QPushButton>

#include "db.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "suchen.h"
#include "suchvorlage.h"
#include "texte.h"

using namespace Qt::StringLiterals;
using sprache::t;

std::variant<bool, QString> Hauptfenster::_suche_bereit(std::size_t markiert) {
  if (markiert == 0) return _grund_auswahl(u"der bei einem Händler gesucht werden soll"_s);
  if (const QString grund = suchen::nicht_bereit(*db); !grund.isEmpty()) return grund;
  return true;
}

void Hauptfenster::_suchknopf_setzen(std::size_t markiert) {
  if (!btn_suchen) return;
  const std::variant<bool, QString> bereit = _suche_bereit(markiert);
  const QString* grund = std::get_if<QString>(&bereit);
  btn_suchen->setEnabled(!grund);
  btn_suchen->setToolTip(grund ? *grund : t(u"Diesen Artikel im Shop eines Händlers suchen und den Treffer als Quelle übernehmen"_s));
}

void Hauptfenster::artikel_suchen() {
  const std::vector<qint64> ids = _markierte_ids();
  if (ids.empty()) {
    meldung->setText(t(u"Bitte einen Artikel markieren, der beim Wettbewerber gesucht werden soll."_s));
    return;
  }
  const std::optional<Quelle> zeile = db->artikel(ids.front());
  if (!zeile) return;
  const auto wert = [&](const QString& spalte) { return Datenbank::_wert(*zeile, spalte, QString()).text(); };
  if (texte::ist_leer(wert(u"bezeichnung"_s)) && texte::ist_leer(wert(u"ean"_s))) {
    rueckfrage::information(this, t(u"Zu wenig Angaben"_s),
                            t(u"Für die Suche werden mindestens eine Bezeichnung oder eine EAN gebraucht."_s) +
                                u"\n\n"_s +
                                t(u"Beides lässt sich im Artikel eintragen oder über den Import pflegen (Spalten "
                                  u"„Bezeichnung“, „EAN“, „Marke“)."_s));
    return;
  }

  SuchDialog suche(db.get(), *zeile, this, dunkel);
  if (_dialog_ausfuehren(suche) != QDialog::Accepted || !suche.uebernommen) return;
  const nlohmann::ordered_json treffer = *suche.uebernommen;
  const QString url = QString::fromStdString(treffer.value("url", std::string()));
  const QString domain = QString::fromStdString(treffer.value("domain", std::string()));
  const QString titel = QString::fromStdString(treffer.value("titel", std::string()));
  const int punkte = treffer.value("punkte", 0);
  const QString nummer = wert(u"eigene_nummer"_s);
  if (url.isEmpty()) return;

  for (const Quelle& quelle : db->quellen_der_nummer(nummer)) {
    if (db::domain_von(Datenbank::_wert(quelle, u"url"_s, QString()).text()) != domain) continue;
    if (rueckfrage::frage(this, t(u"Händler bereits hinterlegt"_s),
                          t(u"Für {nummer} gibt es bereits eine Quelle bei {domain}."_s)
                                  .replace(u"{nummer}"_s, nummer)
                                  .replace(u"{domain}"_s, domain) +
                              u"\n\n"_s + t(u"Trotzdem als weitere Quelle anlegen?"_s)) != QMessageBox::Yes)
      return;
    break;
  }

  std::optional<Feldsatz> felder = db->vorlage_holen(domain);
  if (!felder || felder->empty()) felder = db->vorlage_fuer_domain(domain);
  if (!felder || felder->empty()) {
    Feld preis;
    preis.name = u"Preis"_s;
    preis.ist_preis = true;
    felder = Feldsatz{preis};
  }
  bool eingerichtet = false;
  for (const Feld& feld : *felder)
    if (!texte::ist_leer(feld.selektor)) eingerichtet = true;

  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  angaben.bezeichnung = wert(u"bezeichnung"_s);
  angaben.url = url;
  angaben.warte_ms = static_cast<int>(Datenbank::_wert(*zeile, u"warte_ms"_s).ganz().value_or(0));
  angaben.felder = felder;
  angaben.bereich = wert(u"bereich"_s);
  angaben.browserprofil = Datenbank::profil_von(*zeile);
  angaben.eigener_preis = Datenbank::_wert(*zeile, u"eigener_preis"_s).zahl();
  angaben.ean = wert(u"ean"_s);
  angaben.marke = wert(u"marke"_s);
  angaben.hersteller_nr = wert(u"hersteller_nr"_s);
  angaben.inhalt = wert(u"inhalt"_s);
  angaben.notiz = u"Treffer aus Suche ("_s + QString::number(punkte) + u" Punkte): "_s + texte::anfang(titel, 80);

  const std::shared_ptr<Schritt> schritt = _schritt_merken({u"Treffer für {nummer} übernommen"_s, {{u"{nummer}"_s, nummer}}}, std::nullopt, true);
  db->artikel_anlegen(angaben);
  _schritt_abschliessen(schritt);
  _filterlisten_fuellen();
  tabelle_laden();
  meldung->setText(
      (eingerichtet ? t(u"Quelle bei {domain} angelegt – Felder aus der Shop-Vorlage übernommen. Mit „Auswahl abfragen“ "
                        u"prüfen."_s)
                    : t(u"Quelle bei {domain} angelegt. Für diesen Shop gibt es noch keine Vorlage – bitte den Preis "
                        u"einmal markieren."_s))
          .replace(u"{domain}"_s, domain));
}

void Hauptfenster::shopsuchvorlage_bearbeiten() {
  const QString shop = gewaehlter_shop();
  if (shop.isEmpty()) {
    meldung->setText(t(u"Bitte zuerst einen Shop auswählen."_s));
    return;
  }
  SuchvorlageDialog einrichtung(db.get(), shop, this);
  _dialog_ausfuehren(einrichtung);
  shopliste_laden();
}
