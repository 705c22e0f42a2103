#pragma once
// The user manual: one Markdown file per language in app/handbuch beside the program, shown by
// HandbuchFenster with its contents list, a search and "lu:" jump links into the program.

#include <QDialog>
#include <QString>
#include <QTextCursor>
#include <QUrl>

#include <functional>
#include <map>
#include <vector>

#include "hilfeaktionen.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextBrowser;
class QToolButton;

namespace hilfe {

// The manual file of the current language, else the German, else the English one; "" for none.
QString _handbuchpfad();
// The manual's Markdown, or "" when no manual file exists or it cannot be read.
QString handbuch_text();

struct Ueberschrift {
  int ebene = 1;   // 1 or 2
  QString titel;   // as it reads once rendered: "## Zweite `Code`" gives "Zweite Code"
  QString anker;   // the anchor name that "#…" links inside the manual use
  QString zeile;   // the source line, trimmed: "#Titel" without a blank renders as a paragraph
};
// The headings of levels 1 and 2 in file order; lines inside fenced code blocks are not headings.
std::vector<Ueberschrift> ueberschriften(const QString& markdown);
// A heading's anchor name: lower case, blanks and dashes as one "-", other punctuation dropped.
QString anker_name(const QString& titel);

}  // namespace hilfe

class HandbuchFenster : public QDialog {
  Q_OBJECT

 public:
  // A row of the contents list: its place in eintraege.
  static constexpr int ROLLE_NUMMER = Qt::UserRole;

  explicit HandbuchFenster(QWidget* parent = nullptr, Hilfeaktionen aktionen = {});

  struct Inhaltseintrag {
    QString text;      // as listed: level 2 indented by six blanks
    QString titel;
    int ebene = 1;
    int position = 0;  // where the heading's block begins in the rendered text; 0 when not found
    bool gefunden = false;
  };

  QLineEdit* suchfeld = nullptr;
  QToolButton* btn_zurueck = nullptr;
  QToolButton* btn_vor = nullptr;
  QLabel* zaehler = nullptr;
  QListWidget* inhalt = nullptr;
  QTextBrowser* text = nullptr;
  QPushButton* btn_schliessen = nullptr;
  std::vector<Inhaltseintrag> eintraege;
  std::map<QString, int> anker;  // anchor name -> position

  QString letzter_begriff;
  std::vector<QTextCursor> treffer;
  int treffer_index = -1;

  // Shows this Markdown (the constructor shows the manual); "" shows the not-found sentence.
  void _anzeigen(const QString& markdown);
  void _link_geklickt(const QUrl& link);
  void _suchen();
  void _treffer_gehen(int richtung);

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;

 private:
  Hilfeaktionen _aktionen;

  void _links_faerben();
  void _inhalt_aufbauen(const QString& markdown);
  void _springen(QListWidgetItem* eintrag);
  void _zu_stelle(int position);
  void _zu_treffer();
  void _treffer_zaehler_setzen();
  void _treffer_hervorheben();
  void _suchen_wenn_leer(const QString& neu);
  void _treffer_leeren();
};
