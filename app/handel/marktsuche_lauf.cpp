// Placeholder bodies of the market comparison run, so the window compiles and links; the run
// itself replaces this file.

#include "marktsuche.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "browser.h"
#include "markt_filter.h"

using namespace Qt::StringLiterals;

void MarktSucheDialog::suchen() {}
void MarktSucheDialog::abbrechen() {}
void MarktSucheDialog::_naechster_shop() {}
void MarktSucheDialog::_fertig(bool) {}
void MarktSucheDialog::_lauf_beenden() {}
QString MarktSucheDialog::_such_url(const QString&) { return {}; }
QString MarktSucheDialog::_basis_url(const QString& domain) { return u"https://www."_s + domain + u"/"_s; }
QString MarktSucheDialog::_profil_fuer_domain(const QString&) { return _profil; }

void MarktSucheDialog::_seite_aufsetzen(const QString& name) {
  const QString profil = name.isEmpty() ? _profil : name;
  QWebEnginePage* alt = seite;
  seite = browser::neue_seite(ansicht, profil);
  _seiten_profil = profil;
  if (seite) ansicht->setPage(seite);
  if (alt && alt != seite) alt->deleteLater();
}

void MarktSucheDialog::_laden(const QString&) {}
void MarktSucheDialog::_warten_auf_seite() {}
QStringList MarktSucheDialog::_rewe_profil_reihenfolge() { return {browser::STANDARD}; }
void MarktSucheDialog::_geladen(bool) {}
void MarktSucheDialog::_nach_settle() {}
void MarktSucheDialog::_tippen_und_absenden() {}
void MarktSucheDialog::_auslesen() {}
void MarktSucheDialog::_auslesen_fertig(const QVariant&) {}
void MarktSucheDialog::_shop_zeit_aus() {}
void MarktSucheDialog::_render_tot() {}
void MarktSucheDialog::_rewe_http_starten() {}
void MarktSucheDialog::_rewe_http_fertig(const std::vector<Markttreffer>&, int) {}
std::vector<Markttreffer> MarktSucheDialog::_filtern(const std::vector<Markttreffer>& roh) {
  return markt_filter::_filtern(roh, _begriff, _domain);
}
void MarktSucheDialog::_diagnose(const QString&) {}
