// The store's functions that need no open store: the data folders, the shop identity of an
// address, the price basis with net and gross conversion, and the automatic image field.

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "db.h"
#include "grundlagen/texte.h"
#include "programm.h"

using namespace Qt::StringLiterals;

namespace {

// The program's folder under the base named by `variable` (else the home folder); a folder
// of an earlier program name is renamed to it once.
QString ordner_mit_uebernahme(const char* variable) {
  QString basis = qEnvironmentVariable(variable);
  if (basis.isEmpty()) basis = QDir::homePath();
  const QDir basisordner(basis);
  const QString ziel = basisordner.filePath(QString::fromUtf8(programm::PROGRAMM));
  if (!QFileInfo::exists(ziel)) {
    for (const char* frueher : programm::FRUEHERE_NAMEN) {
      const QString alt = basisordner.filePath(QString::fromUtf8(frueher));
      if (!QFileInfo(alt).isDir()) continue;
      // Only the newest former folder is taken; when the move fails, it stays where it was.
      QDir().rename(alt, ziel);
      break;
    }
  }
  QDir().mkpath(ziel);
  return ziel;
}

// Endings under which a shop identity keeps three labels.
const QStringList& ZWEITEILIGE_ENDUNGEN() {
  static const QStringList endungen{u"ac.uk"_s,  u"co.jp"_s,  u"co.kr"_s,  u"co.nz"_s,  u"co.uk"_s,  u"co.za"_s,
                                    u"com.au"_s, u"com.br"_s, u"com.cn"_s, u"com.es"_s, u"com.mx"_s, u"com.pl"_s,
                                    u"com.tr"_s, u"gov.uk"_s, u"net.au"_s, u"org.au"_s, u"org.uk"_s};
  return endungen;
}

// The URL reader writes every IPv4 form (short, octal, hexadecimal) as four decimal numbers.
bool ist_ipv4(const QStringList& teile) {
  if (teile.size() != 4) return false;
  return std::all_of(teile.begin(), teile.end(), [](const QString& teil) {
    bool zahl = false;
    const int wert = teil.toInt(&zahl);
    return zahl && teil.size() <= 3 && wert >= 0 && wert <= 255 &&
           std::all_of(teil.begin(), teil.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  });
}

// The rate of a stored value in percent, clamped to 0..100: null or empty is 0 %, a value
// that is no number 19 %.
double satz_aus(const Wert& mwst_satz) {
  if (mwst_satz.ist_null()) return 0.0;
  if (mwst_satz.art() == Wert::Art::text && mwst_satz.text().isEmpty()) return 0.0;
  std::optional<double> satz = mwst_satz.art() == Wert::Art::blob ? std::nullopt : mwst_satz.zahl();
  if (!satz || std::isnan(*satz)) satz = 19.0;
  return std::clamp(*satz, 0.0, 100.0);
}

}  // namespace

namespace db {

// Two invented wholesale shops: the program ships no real trade partner here; a business
// that buys at a net-priced shop sets the basis of those sources to "netto" instead.
const QStringList& NETTO_DOMAINS() {
  static const QStringList domains{u"grossmarkt-lumen.de"_s, u"fachhandel-meridor.de"_s};
  return domains;
}

QString data_dir() { return ordner_mit_uebernahme("APPDATA"); }

QString lokal_dir() { return ordner_mit_uebernahme("LOCALAPPDATA"); }

QString domain_von(const QString& url) {
  if (url.isEmpty()) return {};
  const QUrl adresse(url.contains(u"://"_s) ? url : u"https://"_s + url);
  if (!adresse.isValid()) return {};
  QString host = texte::klein(adresse.host());
  // An address host is its own shop: its last labels name nothing. The URL reader leaves a
  // colon in the host only for IPv6, which keeps the brackets it is written with in addresses,
  // so "https://" + the identity is an address again.
  if (host.contains(u':')) return u'[' + host + u']';
  const QStringList teile = host.split(u'.', Qt::SkipEmptyParts);
  if (ist_ipv4(teile)) return teile.join(u'.');
  if (teile.size() <= 2) return teile.join(u'.');
  const QString letzte_zwei = teile.mid(teile.size() - 2).join(u'.');
  const qsizetype behalten = ZWEITEILIGE_ENDUNGEN().contains(letzte_zwei) ? 3 : 2;
  return teile.mid(teile.size() - behalten).join(u'.');
}

QString effektive_preisbasis(const QString& basis, const QString& url) {
  const QString b = texte::falten(texte::trimmen(basis));
  if (b == u"netto"_s || b == u"brutto"_s) return b;
  return NETTO_DOMAINS().contains(domain_von(url)) ? u"netto"_s : u"brutto"_s;
}

std::optional<double> preis_als_brutto(std::optional<double> preis, const QString& basis, const Wert& mwst_satz,
                                       const QString& url) {
  if (!preis) return std::nullopt;
  if (effektive_preisbasis(basis, url) != u"netto"_s) return *preis;
  return *preis * (1.0 + satz_aus(mwst_satz) / 100.0);
}

std::optional<double> preis_als_netto(std::optional<double> preis, const QString& basis, const Wert& mwst_satz,
                                      const QString& url) {
  if (!preis) return std::nullopt;
  if (effektive_preisbasis(basis, url) == u"netto"_s) return *preis;
  return *preis / (1.0 + satz_aus(mwst_satz) / 100.0);
}

bool ist_produktbild_feld(const Feld& feld) { return texte::falten(texte::trimmen(feld.name)) == u"produktbild"_s; }

Feldsatz nutzfelder(const Feldsatz& felder) {
  Feldsatz ergebnis;
  std::copy_if(felder.begin(), felder.end(), std::back_inserter(ergebnis),
               [](const Feld& feld) { return !ist_produktbild_feld(feld); });
  return ergebnis;
}

bool hat_eingerichtete_nutzfelder(const Feldsatz& felder) {
  return std::any_of(felder.begin(), felder.end(),
                     [](const Feld& feld) { return !ist_produktbild_feld(feld) && !texte::ist_leer(feld.selektor); });
}

Feldsatz produktbild_ergaenzen(const Feldsatz& felder) {
  Feldsatz ergebnis;
  bool gefunden = false;
  for (Feld feld : felder) {
    if (ist_produktbild_feld(feld)) {
      gefunden = true;
      feld.name = QString::fromUtf8(PRODUKTBILD_NAME);
      feld.ist_preis = false;
      if (texte::ist_leer(feld.selektor)) feld.selektor = u"@image"_s;
      if (!feld.selektor_alt) feld.selektor_alt = QStringList{};
      if (!feld.wert) feld.wert = QString();
    }
    ergebnis.push_back(std::move(feld));
  }
  if (!gefunden) {
    Feld bild;
    bild.name = QString::fromUtf8(PRODUKTBILD_NAME);
    bild.selektor = u"@image"_s;
    bild.selektor_alt = QStringList{};
    bild.ist_preis = false;
    bild.wert = QString();
    ergebnis.push_back(std::move(bild));
  }
  return ergebnis;
}

const std::vector<std::pair<QString, bool>>& FELD_VORSCHLAEGE() {
  static const std::vector<std::pair<QString, bool>> vorschlaege = {
      {u"Preis"_s, true},
      {u"Grundpreis"_s, true},
      {u"Staffelpreis"_s, true},
      {u"Staffelmenge"_s, false},
      {u"Bezeichnung beim Händler"_s, false},
      {u"Artikelnummer des Händlers"_s, false},
      {u"Inhalt / Einheit"_s, false},
      {u"Verfügbarkeit"_s, false},
  };
  return vorschlaege;
}

}  // namespace db
