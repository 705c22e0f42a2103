// The template run's free detection, learning and layout discovery.

#include "vorlagenlauf.h"

#include <QWebEnginePage>

using namespace Qt::Literals::StringLiterals;
using namespace vorlagenlauf;

void Vorlagenlauf::_automatisch_suchen() {
  if (abgebrochen || _beendet || index >= int(artikel.size()) || _auto_laeuft || !seite) return;
  if (!_auto_versucht) ++_freie_suchen;
  _auto_versucht = true;
  _abschliessen(QString(), u"weder Vorlage noch automatische Preisfindung erfolgreich"_s);
}

void Vorlagenlauf::_automatisch_gelesen(const QString&) {}
void Vorlagenlauf::_entdeckung_auswerten(const webjs::Erkennungsergebnis&, const std::map<QString, webjs::Stellenfund>&) {}
void Vorlagenlauf::_reparieren(const webjs::Erkennungsergebnis&, const std::map<QString, webjs::Stellenfund>&) {}
std::optional<int> Vorlagenlauf::_vorhandene_layoutvariante(const std::vector<Fundfeld>&) const { return std::nullopt; }
std::pair<QString, QString> Vorlagenlauf::_neues_layout_lernen(const QString&, const std::vector<Fundfeld>&) { return {}; }
QString Vorlagenlauf::_auto_vorlagenname() const { return {}; }
bool Vorlagenlauf::_layout_ohne_preis_zuordnen(const webjs::Erkennungsergebnis&, const std::map<QString, webjs::Stellenfund>&) { return false; }
QString Vorlagenlauf::_sitzungsweg_merken(const QString&, const std::optional<Fund>&) { return {}; }
QString Vorlagenlauf::_lernweg_bestaetigen(const QString&, const std::optional<Fund>&) { return {}; }
QString Vorlagenlauf::_aus_exaktem_treffer_lernen(int) { return {}; }
void Vorlagenlauf::_felder_setzen(const Feldsatz&) {}
