#pragma once
// A scripted answerer for the dialog door: installs itself for its life and answers
// every dialog from a queue, so no test ever waits on a modal box.
//
//   SkriptAntworter antworter;
//   antworter.knopf(QMessageBox::Yes, rueckfrage::Art::frage, "Löschen").text("neu");
//   ... code under test ...
//   QVERIFY(antworter.alles_beantwortet());
//
// A dialog that finds the queue empty, or whose kind or title does not match the
// expectation of the next answer, is unexpected: it is recorded, answered with
// cancel (the queued answer stays for the dialog it was meant for) and reported with
// a warning. Unexpected dialogs that the test did not collect with
// unerwartet_abholen() fail the running test when the answerer goes.

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "rueckfrage.h"

class SkriptAntworter {
 public:
  using Art = rueckfrage::Art;

  SkriptAntworter();
  ~SkriptAntworter();
  SkriptAntworter(const SkriptAntworter&) = delete;
  SkriptAntworter& operator=(const SkriptAntworter&) = delete;

  // Answers, in the order the dialogs come. `art` and `titel_enthaelt` are optional
  // expectations for the dialog that gets this answer.
  SkriptAntworter& knopf(QMessageBox::StandardButton knopf, std::optional<Art> art = {},
                         const QString& titel_enthaelt = {});
  SkriptAntworter& index(int knopf_index, std::optional<Art> art = {}, const QString& titel_enthaelt = {});
  SkriptAntworter& text(const QString& text, std::optional<Art> art = {}, const QString& titel_enthaelt = {});
  SkriptAntworter& zahl(double zahl, std::optional<Art> art = {}, const QString& titel_enthaelt = {});
  SkriptAntworter& datei(const QString& pfad, std::optional<Art> art = {}, const QString& titel_enthaelt = {});
  SkriptAntworter& dateien(const QStringList& pfade, std::optional<Art> art = {},
                           const QString& titel_enthaelt = {});
  SkriptAntworter& abbrechen(std::optional<Art> art = {}, const QString& titel_enthaelt = {});
  SkriptAntworter& antwort(const rueckfrage::Antwort& antwort, std::optional<Art> art = {},
                           const QString& titel_enthaelt = {});

  // Every request that arrived, answered or not.
  const QList<rueckfrage::Anfrage>& anfragen() const { return _anfragen; }
  // Descriptions of the unexpected dialogs so far.
  QStringList unerwartet() const { return _unerwartet; }
  // Returns them and forgets them, for tests that provoke one on purpose.
  QStringList unerwartet_abholen();
  // True when every queued answer was used and nothing unexpected happened.
  bool alles_beantwortet() const { return _warteschlange.empty() && _unerwartet.isEmpty(); }
  int offen() const { return static_cast<int>(_warteschlange.size()); }

  // The kind's name as written in code, for messages.
  static QString art_name(Art art);

 private:
  struct Eintrag {
    rueckfrage::Antwort antwort;
    std::optional<Art> art;
    QString titel_enthaelt;
  };

  SkriptAntworter& einreihen(rueckfrage::Antwort antwort, std::optional<Art> art, const QString& titel_enthaelt);
  rueckfrage::Antwort beantworten(const rueckfrage::Anfrage& anfrage);

  std::deque<Eintrag> _warteschlange;
  QList<rueckfrage::Anfrage> _anfragen;
  QStringList _unerwartet;
};
