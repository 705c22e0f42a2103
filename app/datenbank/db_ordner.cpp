// The store's functions that need no open store: the data folders, the shop identity of an
// address, the price basis with net and gross conversion, and the automatic image field.

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "db.h"
#include "plattform.h"
#include "texte.h"
#include "programm.h"

using namespace Qt::StringLiterals;

namespace {

// Moves the first former folder that exists to `ziel` while `ziel` is not there; the search
// stops at the first one found, whether the move works or not (it then stays where it was).
// A target that exists already is used as it is and nothing is moved onto it, so when both
// exist neither loses anything. The target is created when missing.
QString ordner_mit_uebernahme(const QString& ziel, const QStringList& frueher) {
  if (!QFileInfo::exists(ziel)) {
    for (const QString& alt : frueher) {
      if (!QFileInfo(alt).isDir()) continue;
      QDir().mkpath(QFileInfo(ziel).absolutePath());
      QDir().rename(alt, ziel);
      break;
    }
  }
  QDir().mkpath(ziel);
  return ziel;
}

QString name_in(const QString& basis, const char* name) { return QDir(basis).filePath(QString::fromUtf8(name)); }

// The program's folder under the base named by `variable` (else the home folder); folders of
// the earlier program names in that base are taken over.
QString ordner_in_basis(const char* variable) {
  QString basis = qEnvironmentVariable(variable);
  if (basis.isEmpty()) basis = QDir::homePath();
  QStringList frueher;
  for (const char* name : programm::FRUEHERE_NAMEN) frueher << name_in(basis, name);
  return ordner_mit_uebernahme(name_in(basis, programm::PROGRAMM), frueher);
}

// An XDG base folder: the variable when it holds an absolute path, else its default under the
// home folder.
QString xdg_basis(const char* variable, const char* vorgabe) {
  const QString wert = qEnvironmentVariable(variable);
  if (!wert.isEmpty() && QDir::isAbsolutePath(wert)) return QDir::cleanPath(wert);
  return QDir(QDir::homePath()).filePath(QString::fromUtf8(vorgabe));
}

// Linux: the folder under an XDG base. Until now both folders lay in the home folder (the one
// whose variable was unset, or both as one folder); with `heim_uebernehmen` that folder, or one
// of an earlier name, moves here, newest name first and, within a name, the new base first.
QString xdg_ordner(const QString& basis, bool heim_uebernehmen) {
  const QString heim = QDir::homePath();
  QStringList frueher;
  if (heim_uebernehmen) frueher << name_in(heim, programm::PROGRAMM);
  for (const char* name : programm::FRUEHERE_NAMEN) {
    frueher << name_in(basis, name);
    if (heim_uebernehmen) frueher << name_in(heim, name);
  }
  return ordner_mit_uebernahme(name_in(basis, programm::PROGRAMM), frueher);
}

bool gesetzt(const char* variable) { return !qEnvironmentVariable(variable).isEmpty(); }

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

// APPDATA and LOCALAPPDATA set in the environment win everywhere, so that tests and a
// Windows-like layout keep working.
QString data_dir() {
  if (plattform::ist_windows() || gesetzt("APPDATA")) return ordner_in_basis("APPDATA");
  return xdg_ordner(xdg_basis("XDG_DATA_HOME", ".local/share"), true);
}

// The earlier home folder goes to the local folder only when the data folder lay elsewhere:
// otherwise it was one folder for both and holds the store, which belongs to the data folder.
QString lokal_dir() {
  if (plattform::ist_windows() || gesetzt("LOCALAPPDATA")) return ordner_in_basis("LOCALAPPDATA");
  return xdg_ordner(xdg_basis("XDG_STATE_HOME", ".local/state"), gesetzt("APPDATA"));
}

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

QString Shopkennungen::von(const QString& url) {
  const qsizetype trenner = url.indexOf(u"://"_s);
  qsizetype ende = trenner < 0 ? 0 : trenner + 3;
  while (ende < url.size()) {
    const QChar z = url.at(ende);
    if (z == u'/' || z == u'?' || z == u'#') break;
    ++ende;
  }
  const QStringView kopf = QStringView(url).left(ende);
  const auto it = _kennungen.find(kopf);
  if (it != _kennungen.end()) return it->second;
  const QString kopf_text = kopf.toString();
  return _kennungen.emplace(kopf_text, domain_von(kopf_text)).first->second;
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
