#pragma once
// The dashboard's action cases: the market position and the price events of one build turned
// into a ranked work list of own articles, with its compact and full tables, the tile and the
// header badges. Everything is computed anew from the records it is handed.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "preisereignis.h"
#include "db.h"

class QDialog;
class QTableWidget;
class QWidget;
struct Farben;

// The strongest price event of one source with the market detail of its own number.
struct Auffaelligkeit {
  Preisereignis ereignis;
  std::optional<Marktpositionsdetail> detail;  // none when its own number has no detail
  double staerke = 0.0;                        // max(|change|, |market deviation|)
};

// One own article that needs attention.
struct Handlungsfall {
  QString kennung;      // own number, or the source id of an event without one
  QString bezeichnung;  // "—" when the first contribution had none
  QStringList probleme;
  QStringList gruende;
  double rang = 0.0;
  int status = 0;  // 2 critical, 1 warning, 0 observe
  QString status_text;
  QString farbe;  // palette colour of the status
};

namespace handlungsfaelle {

// Called with a case's identifier when a row is clicked; empty: rows do not react.
using Sprung = std::function<void(QString)>;

// Cases the tile shows before the button to the full list.
inline constexpr int KACHEL_FAELLE = 5;

// The strongest event per source (key: source id, else own number, else "ereignis-<i>"),
// strongest first; equal strengths keep the order their keys first appeared in.
std::vector<Auffaelligkeit> auffaelligkeits_daten(const Marktpositionsergebnis& mp,
                                                  const std::vector<Preisereignis>& ereignisse);

// The cases in display order: descending rank, then identifier case-folded.
std::vector<Handlungsfall> faelle(const Marktpositionsergebnis& mp, const std::vector<Preisereignis>& ereignisse,
                                  const Farben& farben);

// Four columns "Status", "Aufgabe", "Artikel", "Begründung", one row per case. A compact
// table has the fixed height of its rows; with a jump callback a row click calls it.
QTableWidget* tabelle(const std::vector<Handlungsfall>& faelle, bool kompakt, const Farben& farben,
                      const Sprung& sprung, QWidget* eltern = nullptr);

// The dialog "Gesamter Handlungsbedarf" with the full table, child of eltern, not yet shown.
QDialog* alle_dialog(QWidget* eltern, const std::vector<Handlungsfall>& faelle, const Farben& farben,
                     const Sprung& sprung);
// Shows alle_dialog modally; returns when it closes.
void alle_zeigen(QWidget* eltern, const std::vector<Handlungsfall>& faelle, const Farben& farben,
                 const Sprung& sprung);

// The tile "Handlungsbedarf": the compact table of the first five cases and, beyond five, a
// button opening the full list (a child dialog of fenster); with no case a success text.
QWidget* kachel(QWidget* fenster, const std::vector<Handlungsfall>& faelle, const Farben& farben,
                const Sprung& sprung);
QWidget* kachel(QWidget* fenster, const Marktpositionsergebnis& mp, const std::vector<Preisereignis>& ereignisse,
                const Farben& farben, const Sprung& sprung);

// The tile header's badges: critical and warning counts over all cases, shown also at 0.
QWidget* badges(const std::vector<Handlungsfall>& faelle, const Farben& farben);
QWidget* badges(const Marktpositionsergebnis& mp, const std::vector<Preisereignis>& ereignisse,
                const Farben& farben);

}  // namespace handlungsfaelle
