#pragma once
// The modal wizard that decides which retailers the market comparison compares: the user
// picks a country and an area, the matching catalogue retailers come ticked, and only the
// ticked ones are taken over; the others count as declined. Retailers missing from the
// catalogue are added as own retailers by their search address. Callers read nothing back:
// everything it decides is in the store when it closes.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

class Datenbank;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace markt_onboarding {

struct Land {
  QString name;
  QString code;
};
// The country choice in its order; "XX" stands for any other country. Named in the current
// language at each call.
std::vector<Land> LAENDER();
// The codes with catalogue suggestions.
const QStringList& LAENDER_MIT_HAENDLERN();

}  // namespace markt_onboarding

class MarktOnboarding : public QDialog {
  Q_OBJECT

 public:
  // A given `startland` fixes the country; `dunkel` picks the dark palette.
  MarktOnboarding(Datenbank* datenbank, QWidget* parent = nullptr, bool dunkel = false,
                  const std::optional<QString>& startland = std::nullopt);

  QComboBox* land_wahl() const { return _land; }
  QComboBox* bereich_wahl() const { return _bereich; }
  QLabel* hinweis() const { return _hinweis; }
  QPushButton* annehmen_knopf() const { return _annehmen; }
  QPushButton* ueberspringen_knopf() const { return _ueberspringen; }
  QPushButton* eigener_knopf() const { return _eigener; }
  // The suggestion boxes by domain, as the list shows them now.
  const std::map<QString, QCheckBox*>& vorschlaege() const { return _kaesten; }
  QString gewaehltes_land() const;
  QString gewaehlter_bereich() const;

  // `haken_behalten`: the suggestions keep the ticks the user gave them in this list.
  void liste_bauen(bool haken_behalten = false);
  void eigener_haendler();
  void alle_setzen(bool an);

 private:
  struct Eigener {
    QString domain, name;
  };

  void _abschliessen(bool annehmen);
  void _hinweis_zeigen(const QString& text);

  Datenbank* _db;
  std::optional<QString> _festes_land;
  QComboBox* _land = nullptr;
  QComboBox* _bereich = nullptr;
  QLabel* _hinweis = nullptr;
  QWidget* _liste = nullptr;
  QVBoxLayout* _zeilen = nullptr;
  QScrollArea* _rollbereich = nullptr;
  QPushButton* _eigener = nullptr;
  QPushButton* _annehmen = nullptr;
  QPushButton* _ueberspringen = nullptr;
  std::map<QString, QCheckBox*> _kaesten;
  std::vector<Eigener> _eigene;
};
