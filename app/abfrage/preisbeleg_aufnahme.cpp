/*
 * Decides whether a price change deserves evidence and prepares it: the figures, an optional text
 * and the selector of the price on the page. The mode is first brought to one of its fixed words
 * by modus_normieren, because bauen compares it exactly and gives nothing for other spellings.
 * Pictures are handled apart from the draft, with a script for showing the price and a JPEG
 * encoder.
 */
#include "preisbeleg_aufnahme.h"

#include "texte.h"
#include "zahltext.h"
#include "webjs.h"

#include <QBuffer>
#include <cmath>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace preisbeleg_aufnahme {

namespace {

const Zeile* feld_von(const Posten& posten, qint64 feld_id) {
  // The pointer leads into the work item's own rows and holds only while they stay unchanged. A
  // row with a null id matches nothing.
  for (const Zeile& feld : posten.felder)
    if (feld.hat(u"id"_s) && feld.ganz(u"id"_s) == feld_id) return &feld;
  return nullptr;
}

bool ist_preisfeld(const Zeile& feld) { return feld.hat(u"ist_preis"_s) && feld.ganz(u"ist_preis"_s).value_or(0) != 0; }

QString spalte(const Zeile& zeile, const QString& name) { return zeile.hat(name) ? zeile.text(name) : QString(); }

}  // namespace

QString modus_normieren(const QString& modus, bool schnell) {
  const QString m = texte::klein(texte::trimmen(modus));
  // Quick mode switches evidence off whatever is configured, and an unknown word does the same
  // further down.
  if (schnell || m.isEmpty()) return u"aus"_s;
  if (m == u"text"_s || m == u"bild"_s || m == u"beides"_s) return m;
  return u"aus"_s;
}

bool mit_text(const QString& modus) { return modus == u"text"_s || modus == u"beides"_s; }
bool mit_bild(const QString& modus) { return modus == u"bild"_s || modus == u"beides"_s; }

QString belegtext(const Posten& posten, const std::vector<Feldergebnis>& ergebnisse, const QString& titel) {
  QStringList zeilen{u"Seitentitel: "_s + titel, u"Adresse: "_s + spalte(posten.artikel, u"url"_s)};
  for (const Feldergebnis& eintrag : ergebnisse) {
    const Zeile* feld = feld_von(posten, eintrag.feld_id);
    // Results whose field is not among the work item's rows are left out of the text.
    if (!feld) continue;
    QString wert = eintrag.wert;
    wert.replace(QChar(u'\0'), QChar(u' '));
    // Each value is cut on its own before the whole is cut, so one long value cannot use up all
    // the room.
    wert = texte::anfang(texte::trimmen(wert), MAX_WERT);
    zeilen << spalte(*feld, u"name"_s) + u": "_s + (wert.isEmpty() ? OHNE_WERT : wert);
  }
  return texte::anfang(zeilen.join(u'\n'), MAX_TEXT);
}

std::optional<Entwurf> bauen(const Posten& posten, const std::vector<Feldergebnis>& ergebnisse,
                             const QString& modus, double schwelle, const QString& titel) {
  if (modus != u"text"_s && modus != u"bild"_s && modus != u"beides"_s) return std::nullopt;

  const Quelle& artikel = posten.artikel;
  // NaN when missing: every test below then fails.
  const double alt = artikel.hat(u"letzter_preis"_s) ? artikel.zahl(u"letzter_preis"_s).value_or(NAN) : NAN;
  // The old price is the divisor of the percentage below, so zero must not get through.
  if (!std::isfinite(alt) || alt <= 0.0) return std::nullopt;
  if (spalte(artikel, u"letzter_status"_s) != u"ok"_s) return std::nullopt;

  const Feldergebnis* neu = nullptr;
  const Zeile* preisfeld = nullptr;
  // The first verified price in result order decides; later price fields are not looked at, even
  // if their change is larger.
  for (const Feldergebnis& eintrag : ergebnisse) {
    const Zeile* feld = feld_von(posten, eintrag.feld_id);
    if (!feld || !ist_preisfeld(*feld) || eintrag.status != u"ok"_s || !eintrag.zahl) continue;
    neu = &eintrag;
    preisfeld = feld;
    break;
  }
  if (!neu || !std::isfinite(*neu->zahl)) return std::nullopt;

  const double differenz = *neu->zahl - alt;
  // Needed besides the percentage: with a threshold of 0 an unchanged price would pass the test
  // below.
  if (std::abs(differenz) <= db::PREIS_TOLERANZ) return std::nullopt;
  const double prozent = differenz / alt * 100.0;
  // A negative threshold counts as 0, one that is not finite as 5 %. With 5 %, 20.00 to 20.50 is
  // 2.5 % and gives nothing, 20.00 to 22.00 is 10 % and gives a draft. The unrounded value is
  // compared; rounding comes only for the record.
  if (std::abs(prozent) < (std::isfinite(schwelle) ? std::max(0.0, schwelle) : 5.0)) return std::nullopt;

  Entwurf entwurf;
  Preisbeleg& beleg = entwurf.beleg;
  beleg.alter_preis = alt;
  beleg.neuer_preis = *neu->zahl;
  beleg.aenderung_prozent = zahltext::runden(prozent, 3);
  beleg.waehrung = neu->waehrung.value_or(QString());
  beleg.url = spalte(artikel, u"url"_s);
  beleg.titel = titel;
  if (mit_text(modus)) beleg.text = belegtext(posten, ergebnisse, titel);
  // A fallback that worked goes before the field's own selector, since the price was read through
  // it.
  entwurf.preis_selektor = !neu->ausweichweg.isEmpty() ? neu->ausweichweg : spalte(*preisfeld, u"selektor"_s);
  return entwurf;
}

QByteArray jpeg(const QImage& bild) {
  if (bild.isNull()) return {};
  QImage klein = bild;
  // Only shrinks: an image within both limits keeps its size, a larger one keeps its proportions.
  if (bild.width() > BILD_BREITE || bild.height() > BILD_HOEHE)
    klein = bild.scaled(BILD_BREITE, BILD_HOEHE, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QByteArray daten;
  QBuffer puffer(&daten);
  if (!puffer.open(QIODevice::WriteOnly)) return {};
  // An empty array stands for every failure as well as for a null image, so callers have one case
  // to test.
  if (!klein.save(&puffer, "JPEG", JPEG_QUALITAET)) return {};
  return daten;
}

QString preis_zeigen_js(const QString& selektor) {
  return webjs::fuellen(webjs::skript(u"lauf_preis_zeigen"_s), {{u"__SELEKTOR__"_s, texte::nach_utf8(selektor)}});
}

}  // namespace preisbeleg_aufnahme
