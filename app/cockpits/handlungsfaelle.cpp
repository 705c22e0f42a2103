#include "handlungsfaelle.h"

#include <QTableWidget>

#include "dashformat.h"
#include "theme.h"

namespace handlungsfaelle {

std::vector<Auffaelligkeit> auffaelligkeits_daten(const Marktpositionsergebnis&, const std::vector<Preisereignis>&) {
  return {};
}
std::vector<Handlungsfall> faelle(const Marktpositionsergebnis&, const std::vector<Preisereignis>&, const Farben&) {
  return {};
}
QTableWidget* tabelle(const std::vector<Handlungsfall>&, bool, const Farben& farben, const Sprung&, QWidget* eltern) {
  return dashformat::tabelle({}, farben, eltern);
}
void alle_zeigen(QWidget*, const std::vector<Handlungsfall>&, const Farben&, const Sprung&) {}
QWidget* kachel(QWidget*, const std::vector<Handlungsfall>&, const Farben&, const Sprung&) { return new QWidget; }
QWidget* kachel(QWidget* fenster, const Marktpositionsergebnis& mp, const std::vector<Preisereignis>& ereignisse,
                const Farben& farben, const Sprung& sprung) {
  return kachel(fenster, faelle(mp, ereignisse, farben), farben, sprung);
}
QWidget* badges(const std::vector<Handlungsfall>&, const Farben&) { return new QWidget; }
QWidget* badges(const Marktpositionsergebnis& mp, const std::vector<Preisereignis>& ereignisse, const Farben& farben) {
  return badges(faelle(mp, ereignisse, farben), farben);
}

}  // namespace handlungsfaelle
