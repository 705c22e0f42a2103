#include "unterstuetzung/antworter.h"

#include <QTest>
#include <QtGlobal>

SkriptAntworter::SkriptAntworter() {
  rueckfrage::antworter_setzen([this](const rueckfrage::Anfrage& anfrage) { return beantworten(anfrage); });
}

SkriptAntworter::~SkriptAntworter() {
  rueckfrage::antworter_entfernen();
  // An unexpected dialog must not pass unnoticed, even when the test forgot to look.
  if (!_unerwartet.isEmpty() && QTest::currentTestFunction() && !QTest::currentTestFailed()) {
    const QByteArray text = ("Unerwartete Dialoge: " + _unerwartet.join(QStringLiteral("; "))).toUtf8();
    QTest::qFail(text.constData(), __FILE__, __LINE__);
  }
}

QString SkriptAntworter::art_name(Art art) {
  switch (art) {
    case Art::information: return QStringLiteral("information");
    case Art::warnung: return QStringLiteral("warnung");
    case Art::kritisch: return QStringLiteral("kritisch");
    case Art::frage: return QStringLiteral("frage");
    case Art::text: return QStringLiteral("text");
    case Art::zahl: return QStringLiteral("zahl");
    case Art::kommazahl: return QStringLiteral("kommazahl");
    case Art::auswahl: return QStringLiteral("auswahl");
    case Art::datei_oeffnen: return QStringLiteral("datei_oeffnen");
    case Art::dateien_oeffnen: return QStringLiteral("dateien_oeffnen");
    case Art::datei_speichern: return QStringLiteral("datei_speichern");
    case Art::ordner: return QStringLiteral("ordner");
  }
  return QStringLiteral("?");
}

SkriptAntworter& SkriptAntworter::einreihen(rueckfrage::Antwort antwort, std::optional<Art> art,
                                            const QString& titel_enthaelt) {
  _warteschlange.push_back({std::move(antwort), art, titel_enthaelt});
  return *this;
}

SkriptAntworter& SkriptAntworter::knopf(QMessageBox::StandardButton knopf, std::optional<Art> art,
                                        const QString& titel_enthaelt) {
  rueckfrage::Antwort antwort;
  antwort.angenommen = true;
  antwort.knopf = knopf;
  return einreihen(antwort, art, titel_enthaelt);
}

SkriptAntworter& SkriptAntworter::index(int knopf_index, std::optional<Art> art, const QString& titel_enthaelt) {
  rueckfrage::Antwort antwort;
  antwort.angenommen = true;
  antwort.knopf_index = knopf_index;
  return einreihen(antwort, art, titel_enthaelt);
}

SkriptAntworter& SkriptAntworter::text(const QString& text, std::optional<Art> art, const QString& titel_enthaelt) {
  rueckfrage::Antwort antwort;
  antwort.angenommen = true;
  antwort.text = text;
  return einreihen(antwort, art, titel_enthaelt);
}

SkriptAntworter& SkriptAntworter::zahl(double zahl, std::optional<Art> art, const QString& titel_enthaelt) {
  rueckfrage::Antwort antwort;
  antwort.angenommen = true;
  antwort.zahl = zahl;
  return einreihen(antwort, art, titel_enthaelt);
}

SkriptAntworter& SkriptAntworter::datei(const QString& pfad, std::optional<Art> art, const QString& titel_enthaelt) {
  return dateien({pfad}, art, titel_enthaelt);
}

SkriptAntworter& SkriptAntworter::dateien(const QStringList& pfade, std::optional<Art> art,
                                          const QString& titel_enthaelt) {
  rueckfrage::Antwort antwort;
  antwort.angenommen = true;
  antwort.dateien = pfade;
  return einreihen(antwort, art, titel_enthaelt);
}

SkriptAntworter& SkriptAntworter::abbrechen(std::optional<Art> art, const QString& titel_enthaelt) {
  return einreihen(rueckfrage::Antwort{}, art, titel_enthaelt);
}

SkriptAntworter& SkriptAntworter::antwort(const rueckfrage::Antwort& antwort, std::optional<Art> art,
                                          const QString& titel_enthaelt) {
  return einreihen(antwort, art, titel_enthaelt);
}

QStringList SkriptAntworter::unerwartet_abholen() {
  QStringList liste;
  liste.swap(_unerwartet);
  return liste;
}

rueckfrage::Antwort SkriptAntworter::beantworten(const rueckfrage::Anfrage& anfrage) {
  _anfragen << anfrage;
  QString fehler;
  if (_warteschlange.empty()) {
    fehler = QStringLiteral("keine Antwort vorgesehen");
  } else {
    const Eintrag& naechster = _warteschlange.front();
    if (naechster.art && *naechster.art != anfrage.art)
      fehler = QStringLiteral("erwartet war die Art %1").arg(art_name(*naechster.art));
    else if (!naechster.titel_enthaelt.isEmpty() && !anfrage.titel.contains(naechster.titel_enthaelt))
      fehler = QStringLiteral("erwartet war ein Titel mit „%1“").arg(naechster.titel_enthaelt);
  }
  if (!fehler.isEmpty()) {
    const QString beschreibung =
        QStringLiteral("%1 „%2“: %3").arg(art_name(anfrage.art), anfrage.titel, fehler);
    _unerwartet << beschreibung;
    qWarning("SkriptAntworter: unerwarteter Dialog %s", qUtf8Printable(beschreibung));
    return rueckfrage::Antwort{};  // cancel, so the code under test goes on
  }
  const rueckfrage::Antwort antwort = _warteschlange.front().antwort;
  _warteschlange.pop_front();
  return antwort;
}
