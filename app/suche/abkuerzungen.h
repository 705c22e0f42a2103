#pragma once
// The user's own dictionary for the matcher: abbreviations that only the own article names
// use, synonyms that apply to both sides. Every change goes to the store at once and is loaded
// into the matcher at once, so the dialog holds nothing unsaved and closing it in any way keeps
// what was done; callers look at `geaendert` to know whether to rebuild what depends on it.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "verbindung.h"

class Datenbank;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace abkuerzungen {

// Shown name of a stored kind; a kind not listed is shown as stored.
const std::map<QString, QString>& ART_NAME();
QString art_name(const QString& art);
// The list's column captions, shown untranslated like the kind names and origin texts.
const QStringList& SPALTEN();

}  // namespace abkuerzungen

class AbkuerzungenDialog : public QDialog {
  Q_OBJECT

 public:
  // Makes a label for a text and a style role ("feldname", "hinweis", "ueberschrift", ...).
  using Beschriftungsfabrik = std::function<QLabel*(const QString& text, const QString& rolle)>;

  // Without a label factory the dialog makes word-wrapping plain-text labels of its own.
  // `probetext` presets the try-out field (the search dialog passes the article's name).
  explicit AbkuerzungenDialog(Datenbank* datenbank, QWidget* parent = nullptr, Beschriftungsfabrik beschriftung = {},
                              const QString& probetext = {});

  Datenbank* datenbank = nullptr;
  // True once a change reached the store.
  bool geaendert = false;
  // The entries shown in the list, in list order (columns kurz, art, lang, eigen).
  std::vector<Zeile> _eintraege;

  void tabelle_laden();
  void probe_aktualisieren();
  void eintrag_speichern();
  void eintrag_loeschen();
  void standard_auffuellen();
  void _auswahl_uebernehmen();
  void _woerterbuch_uebernehmen();

  // The controls, for callers' tours and for tests.
  QLineEdit* probe = nullptr;
  QLabel* probe_ergebnis = nullptr;
  QLineEdit* kurz = nullptr;
  QLineEdit* lang = nullptr;
  QComboBox* art = nullptr;
  QPushButton* btn_uebernehmen = nullptr;
  QLineEdit* filter = nullptr;
  QLabel* zaehler = nullptr;
  QTableWidget* liste = nullptr;
  QPushButton* btn_loeschen = nullptr;
  QPushButton* btn_auffuellen = nullptr;
  QFrame* status_rahmen = nullptr;
  QLabel* status = nullptr;
  QPushButton* btn_schliessen = nullptr;

 private:
  // The entry of the selected list row, or null.
  const Zeile* _gewaehlt() const;
};
