#pragma once
// The chooser that adds several fields to a source at once: tick boxes for the suggested
// fields and free names typed as a comma-separated list. It only returns the new fields;
// the editor appends them.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <set>
#include <vector>

#include "db.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// Makes a label for a text and a style role (see picker::beschriftung).
using Beschriftungsfabrik = std::function<QLabel*(const QString& text, const QString& rolle)>;

class FelderWaehlenDialog : public QDialog {
  Q_OBJECT

 public:
  // `vorhanden`: the names of the fields the source already has. Without a label factory the
  // dialog uses picker::beschriftung.
  FelderWaehlenDialog(QWidget* parent, const QStringList& vorhanden, Beschriftungsfabrik beschriftung = {});

  // The new fields: the ticked, enabled suggestions in table order with their price flag, then
  // the own names in typed order as text fields. Every entry has an empty selector, no
  // fallbacks and no value. Possibly empty.
  std::vector<Feld> auswahl() const;

 private:
  struct Vorschlag {
    QString name;
    bool ist_preis;
    QCheckBox* kasten;
  };

  void _staffel_koppeln();
  void _alle_setzen(bool an);
  void _nur_preisfelder();
  QCheckBox* _kasten(const QString& name) const;

  std::set<QString> _vorhanden;  // lower-cased and trimmed
  std::vector<Vorschlag> _vorschlaege;
  QLineEdit* _eigene = nullptr;
};
