#pragma once
// An error that carries a finished German message for the user: the caller shows
// meldung() in a box unchanged.

#include <QString>
#include <stdexcept>

class Meldungsfehler : public std::runtime_error {
 public:
  explicit Meldungsfehler(const QString& meldung)
      : std::runtime_error(meldung.toStdString()), _meldung(meldung) {}
  const QString& meldung() const { return _meldung; }

 private:
  QString _meldung;
};
