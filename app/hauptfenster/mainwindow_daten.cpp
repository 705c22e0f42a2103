// Import, export, packages, backups and storage care of the main window, and the run end's
// reporting: the change report, the automatic export and the e-mail report job. Commands that
// have no work of their own yet do nothing and report nothing.

#include "mainwindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "benachrichtigungen.h"
#include "db.h"
#include "fehler.h"
#include "mailauftrag.h"
#include "price_parse.h"
#include "sprache.h"
#include "texte.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;

const QStringList& Hauptfenster::MASCHINEN_SPALTEN() {
  // Machine-readable: never translated.
  static const QStringList namen{u"item_no"_s,        u"description"_s,    u"category"_s,  u"shop"_s,
                                 u"market"_s,         u"url"_s,            u"price"_s,     u"currency"_s,
                                 u"previous_price"_s, u"difference"_s,     u"change_percent"_s,
                                 u"own_price"_s,      u"gap_to_cheapest"_s, u"factor"_s,   u"status"_s,
                                 u"checked_at"_s,     u"action_type"_s};
  return namen;
}

std::optional<QString> Hauptfenster::_automatische_sicherung_pruefen() { return std::nullopt; }

void Hauptfenster::_automatische_speicherpflege_pruefen() {}

void Hauptfenster::artikel_importieren() { meldung->setText(mainwindow::unverfuegbar(u"btn_import"_s)); }

void Hauptfenster::import_menue() { meldung->setText(mainwindow::unverfuegbar(u"btn_import"_s)); }

void Hauptfenster::export_menue() { meldung->setText(mainwindow::unverfuegbar(u"btn_export"_s)); }

void Hauptfenster::_export_schnell() {
  reiter_waehlen(u"import"_s);
  export_menue();
}

QStringList Hauptfenster::aenderungsbericht(int hoechstens) {
  struct Eintrag {
    QString zeile;
    double betrag = 0.0;  // absolute percentage, 0 without one
  };
  std::vector<Eintrag> eintraege;
  for (const Quelle& quelle : db->alle_artikel()) {
    if (quelle.ganz(u"geaendert"_s).value_or(0) == 0) continue;
    const std::optional<double> vorher = quelle.zahl(u"vorheriger_preis"_s);
    const std::optional<double> jetzt = quelle.zahl(u"letzter_preis"_s);
    if (!vorher || !jetzt) continue;
    std::optional<double> prozent;
    if (*vorher != 0.0) prozent = (*jetzt - *vorher) / *vorher * 100.0;
    QString name = quelle.text(u"bezeichnung"_s);
    if (name.isEmpty()) name = quelle.text(u"eigene_nummer"_s);
    QString zeile = (*jetzt > *vorher ? u"↑"_s : u"↓"_s) + u' ' + db::domain_von(quelle.text(u"url"_s)) + u"  "_s +
                    name + u": "_s + price_parse::format_de(*vorher) + u" → "_s + price_parse::format_de(*jetzt);
    if (prozent) zeile += u"  ("_s + mainwindow::prozent_de(*prozent, true) + u')';
    eintraege.push_back({zeile, prozent ? std::abs(*prozent) : 0.0});
  }
  std::stable_sort(eintraege.begin(), eintraege.end(),
                   [](const Eintrag& a, const Eintrag& b) { return a.betrag > b.betrag; });
  QStringList zeilen;
  for (const Eintrag& e : eintraege) {
    if (zeilen.size() >= hoechstens) break;
    zeilen << e.zeile;
  }
  if (qsizetype(eintraege.size()) > zeilen.size())
    zeilen << u"… und "_s + QString::number(qsizetype(eintraege.size()) - zeilen.size()) + u" weitere"_s;
  return zeilen;
}

void Hauptfenster::_bericht_melden() {
  const QStringList zeilen = aenderungsbericht(8);
  if (zeilen.isEmpty()) return;
  if (still) {
    QStringList ausgabe{u"Preisänderungen:"_s};
    for (const QString& zeile : zeilen) ausgabe << u"    "_s + zeile;
    mainwindow::ausgeben(ausgabe.join(u'\n'));
    return;
  }
  if (ablage && !isVisible())
    ablage->meldung_zeigen(t(u"Preise haben sich geändert"_s), zeilen.mid(0, 5).join(u'\n'),
                           QSystemTrayIcon::Information, 12000);
}

QStringList Hauptfenster::automatischer_export() { return {}; }

bool Hauptfenster::_mailbericht_starten() {
  // One report job at a time: a second would send the same period again and race the first
  // for the stamp.
  if (_mailauftrag) return false;
  std::optional<Versandauftrag> auftrag;
  try {
    if (!benachrichtigungen::faellig(*db)) return false;
    auftrag = benachrichtigungen::versand_vorbereiten(*db, db::data_dir());
  } catch (const std::exception& fehler) {
    const auto* deutsch = dynamic_cast<const Meldungsfehler*>(&fehler);
    const QString text =
        t(u"E-Mail-Bericht nicht versendet: "_s) + (deutsch ? deutsch->meldung() : QString::fromUtf8(fehler.what()));
    if (still)
      mainwindow::ausgeben(text);
    else
      if (meldung) meldung->setText(text);
    return false;
  }
  if (!auftrag) return false;
  auto job = std::make_shared<MailAuftrag>(std::move(*auftrag), _mail_sender);
  job->setAutoDelete(false);
  connect(&job->signale, &MailSignale::fertig, this,
          [this](bool erfolg, const QString& fehler, int anzahl, const QString& zeitpunkt) {
            _mailbericht_fertig(erfolg, fehler, anzahl, zeitpunkt);
          },
          Qt::QueuedConnection);
  job->laeuft = true;
  _mailauftrag = job;
  // The pool's copy keeps the job alive while it sends, even when the window goes first.
  QThreadPool::globalInstance()->start([job] { job->run(); });
  return true;
}

void Hauptfenster::_mailbericht_fertig(bool erfolg, const QString& fehler, int anzahl, const QString& zeitpunkt) {
  _mailauftrag.reset();
  // The silent run ends whatever happens below.
  if (lauf_fertig_beenden) {
    const std::function<void()> beenden =
        _programm_beenden ? _programm_beenden : std::function<void()>([] { QCoreApplication::quit(); });
    QTimer::singleShot(500, QCoreApplication::instance(), beenden);
  }
  _abfangen([&] {
    QString text;
    if (erfolg) {
      // The stamp only moves forward: a late result of an older period must not reopen a
      // period that a newer report already covered.
      const std::optional<QDateTime> neu = zeit::lesen(zeitpunkt);
      const std::optional<QDateTime> bisher = zeit::lesen(texte::trimmen(db->einstellung(u"mail_letzter_versand"_s)));
      if (neu && (!bisher || *neu > *bisher)) {
        db->einstellung_setzen(u"mail_letzter_versand"_s, zeit::stempel(*neu));
      }
      text = t(u"E-Mail-Bericht versendet – {anzahl} Preisänderung(en)."_s).replace(u"{anzahl}"_s, QString::number(anzahl));
    } else {
      text = t(u"E-Mail-Bericht nicht versendet: "_s) + fehler;
    }
    if (still)
      mainwindow::ausgeben(text);
    else
      if (meldung) meldung->setText(text);
  });
}

bool Hauptfenster::datenbank_wiederherstellen(const QString&, QWidget*) { return false; }

void Hauptfenster::vollpaket_einlesen() {}

std::optional<QString> Hauptfenster::_letzte_uebernahme_sicherung() { return std::nullopt; }
