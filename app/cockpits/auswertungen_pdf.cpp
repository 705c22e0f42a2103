// The dashboard as a PDF of 16:9 slides, saved to a file or sent by mail. Every element sits at
// fixed coordinates of a 1600 × 900 slide and is painted directly; texts from the store are
// drawn with drawText, which never reads them as markup.

#include "auswertungen_pdf.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <set>

#include "auswertungen.h"
#include "dashformat.h"
#include "dateischreiber.h"
#include "diagramme.h"
#include "fehler.h"
#include "fenster.h"
#include "haendler.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "texte.h"
#include "zahltext.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace auswertungen_pdf {

// Turns the analysis results held by the window into a slide deck and hands it out as a file or a
// mail attachment. The free functions at the top derive figures, table rows, status colours and
// the file name from plain data. Folien then paints frames, cards and tables on a QPainter, and
// _pdf_erzeugen drives both, collecting the finished PDF in a byte array. _pdf_schreiben and
// _per_mail both start from that array, so the saved and the mailed report are built by the same
// code. Status words tie the halves together: rows carry the translated word, and colour and
// counts are found by comparing it again.
Kennzahlen kennzahlen(const Marktpositionsergebnis& mp, const std::vector<Preisereignis>& ereignisse,
                      const Zuverlaessigkeitsergebnis& health, qint64 quellen_gesamt) {
  Kennzahlen k;
  k.quellen_gesamt = quellen_gesamt;
  k.quellen_aktiv = static_cast<qint64>(health.shops.size());
  // With 40 articles of which 3 were not checked this gives 37 * 100 / 40 = 92.5. No articles at
  // all gives 0 instead of a division by zero, and the overview then shows the figure in the
  // warning colour, as it is below 95.
  k.abdeckung = health.artikel > 0
                    ? double(health.artikel - health.ohne_pruefung) * 100.0 / double(health.artikel)
                    : 0.0;
  // Without a rate the figure becomes 0, which the slides cannot tell from a real rate of 0 %.
  k.quote = health.quote.value_or(0.0);
  k.markt_kritisch = auswertungen::kritische(mp);
  // fabs makes drops and rises count alike: -25 % and +25 % are two critical movements, -19.9 % is
  // none.
  k.bewegung_kritisch = int(std::count_if(ereignisse.begin(), ereignisse.end(),
                                          [](const Preisereignis& e) { return std::fabs(e.prozent) >= 20.0; }));
  // A plain sum: a product that is far off the market and also had a large price movement counts
  // in both parts.
  k.auffaellig = k.markt_kritisch + k.bewegung_kritisch;
  return k;
}

QString oder_strich(const QString& text) { return text.isEmpty() ? u"—"_s : text; }

namespace {

// The bounds are inclusive: 20.0 is already critical and 10.0 already a warning. The word is
// returned translated, which statusfarbe and the counts per slide rely on.
QString status_nach_staerke(double staerke) {
  if (staerke >= 20.0) return t(u"Kritisch"_s);
  if (staerke >= 10.0) return t(u"Warnung"_s);
  return t(u"Beobachten"_s);
}

}  // namespace

// Events and market details are joined by the folded article number. The nine cells of a row must
// keep the order of the column headings in _pdf_erzeugen, with the status last.
std::vector<Auffaelligkeit> auffaelligkeiten(const Marktpositionsergebnis& mp,
                                             const std::vector<Preisereignis>& ereignisse) {
  using dashformat::geld;
  using dashformat::proz;
  std::vector<Auffaelligkeit> zeilen;
  std::set<QString> mit_ereignis;
  for (const Preisereignis& e : ereignisse) {
    const QString nummer = texte::falten(e.eigene_nummer);
    // Remembered even when no market detail matches; the second loop uses the set to avoid listing
    // a product again that already has an event row.
    mit_ereignis.insert(nummer);
    const Marktpositionsdetail* d = nullptr;
    for (const Marktpositionsdetail& detail : mp.details)
      if (texte::falten(detail.eigene_nummer) == nummer) {
        // The first matching detail wins. The pointer refers into mp.details, which stays
        // unchanged while the rows are built.
        d = &detail;
        break;
      }
    const std::optional<double> v = d ? d->abstand_prozent : std::nullopt;
    // The stronger of the two signals decides the status: a change of -4 % on a product 23 % off
    // the market gives 23, hence critical. A missing deviation counts as 0, so the event alone
    // decides then.
    const double staerke = std::max(std::fabs(e.prozent), std::fabs(v.value_or(0.0)));
    zeilen.push_back({oder_strich(e.bezeichnung), oder_strich(e.shop), auswertungen::kanal(e.shop), geld(e.jetzt),
                      geld(e.vorher), d ? geld(d->markt_median) : geld(std::nullopt), proz(e.prozent), proz(v),
                      status_nach_staerke(staerke)});
  }
  for (const Marktpositionsdetail& d : mp.details) {
    // A detail without a deviation counts as 0 and is dropped by the bound of 10 below.
    const double v = std::fabs(d.abstand_prozent.value_or(0.0));
    if (v < 10.0 || mit_ereignis.count(texte::falten(d.eigene_nummer))) continue;
    zeilen.push_back({oder_strich(d.bezeichnung), t(u"Marktvergleich"_s), u"—"_s, geld(d.eigener_preis), u"—"_s,
                      geld(d.markt_median), u"—"_s, proz(d.abstand_prozent),
                      v >= 20.0 ? t(u"Kritisch"_s) : t(u"Warnung"_s)});
  }
  if (zeilen.empty()) {
    // One text, seven dashes and the status make up the nine cells of a normal row, so the table
    // code needs no special case. The result is therefore never empty, and the report has at least
    // one slide of records.
    Auffaelligkeit leer{t(u"Keine Auffälligkeiten im Zeitraum"_s)};
    for (int i = 0; i < 7; ++i) leer << u"—"_s;
    leer << t(u"Normal"_s);
    zeilen.push_back(leer);
  }
  return zeilen;
}

// Compares against the German words translated at the time of the call, both sides folded, so it
// works in the language the rows were built in. Words not listed, among them the one for merely
// watching, get the accent colour.
QString statusfarbe(const QString& wort) {
  const QString w = texte::falten(wort);
  const auto ist = [&w](const QString& deutsch) { return w == texte::falten(t(deutsch)); };
  if (ist(u"Kritisch"_s) || ist(u"Fehler"_s)) return u"fehler"_s;
  if (ist(u"Warnung"_s) || ist(u"Verzögert"_s)) return u"warn"_s;
  if (ist(u"OK"_s) || ist(u"Normal"_s)) return u"gut"_s;
  return u"akzent"_s;
}

QString dateibasis(const QString& titel, const QDate& heute) {
  QString teil;
  // Walks whole code points, not UTF-16 units: a letter beyond the basic plane would otherwise be
  // seen as two surrogates and turned into two underscores.
  for (const char32_t zeichen : titel.toUcs4()) {
    if (QChar::isLetter(zeichen) || QChar::isDigit(zeichen))
      teil += QString::fromUcs4(&zeichen, 1);
    else
      teil += u'_';
  }
  while (teil.startsWith(u'_')) teil.remove(0, 1);
  while (teil.endsWith(u'_')) teil.chop(1);
  // Umlauts are letters and stay, and inner runs of underscores are not merged: "Markt & Preis"
  // becomes "markt___preis".
  teil = texte::klein(teil);
  if (teil.isEmpty()) teil = u"auswertung"_s;
  return u"lumeranthe_"_s + teil + u"_"_s + heute.toString(u"yyyy-MM-dd"_s);
}

}  // namespace auswertungen_pdf

// Filled by position, so the order here has to follow the order of the fields in PdfFarben.
const AuswertungenFenster::PdfFarben AuswertungenFenster::_PDF{
    u"#1c2430"_s, u"#5b6b82"_s, u"#d7dee8"_s, u"#2f6fdb"_s, u"#1a7f4b"_s, u"#c0392b"_s, u"#b7791f"_s};

namespace {

using P = AuswertungenFenster;

const QColor HINTERGRUND(u"#f4f7fb"_s);
const QColor KARTE(u"#ffffff"_s);
const QColor KOPFBAND(u"#edf3fb"_s);
const QColor STREIFEN(u"#fafbfd"_s);

// Maps the palette keys used throughout the slides to colours. "text" has no branch of its own: it
// and any unlisted key end in the text colour.
QColor farbe(const QString& schluessel) {
  const P::PdfFarben& f = P::_PDF;
  if (schluessel == u"leise"_s) return QColor(f.leise);
  if (schluessel == u"linie"_s) return QColor(f.linie);
  if (schluessel == u"akzent"_s) return QColor(f.akzent);
  if (schluessel == u"gut"_s) return QColor(f.gut);
  if (schluessel == u"fehler"_s) return QColor(f.fehler);
  if (schluessel == u"warn"_s) return QColor(f.warn);
  return QColor(f.text);
}

QFont schrift(double punkte, bool fett = false) {
  QFont f(u"Segoe UI"_s);
  f.setPointSizeF(punkte);
  f.setWeight(fett ? QFont::DemiBold : QFont::Normal);
  // Without ligatures the PDF's text reads, searches and copies as written ("ff", not "ﬀ").
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

QString zahl(qint64 wert) { return QString::number(wert); }

// The decimal comma is set by hand and does not depend on the locale: 92.5 becomes "92,5".
QString komma1(double wert) { return zahltext::fest(wert, 1).replace(u'.', u','); }

// The painter of one report: slide frame and drawing elements in slide units.
class Folien {
 public:
  // Keeps references only. Writer and painter must outlive this object, and the painter must
  // already be active and scaled to slide units before the first slide.
  Folien(QPdfWriter& schreiber, QPainter& p) : schreiber(schreiber), p(p) {}

  // Has to come before any element of a slide, because its background fill covers the whole page.
  void neue_folie(const QString& titel, const QString& untertitel) {
    // The painter's begin already opened the first page, so only later slides ask for a new one;
    // otherwise the report would start with an empty page.
    if (zaehler > 0) schreiber.newPage();
    ++zaehler;
    p.fillRect(QRectF(0, 0, auswertungen_pdf::BREITE, auswertungen_pdf::HOEHE), HINTERGRUND);
    p.fillRect(QRectF(0, 0, 1600, 8), farbe(u"akzent"_s));
    text(QRectF(50, 28, 1040, 48), titel, 25, true);
    if (!untertitel.isEmpty()) text(QRectF(52, 74, 1080, 28), untertitel, 11, false, u"leise"_s);
    // The single quotes inside the format mark literal text, so the letters of "Stand" are not
    // read as date fields.
    text(QRectF(1120, 35, 430, 28), zeit::jetzt().toString(u"'Stand 'dd.MM.yyyy' · 'HH:mm"_s), 10, false,
         u"leise"_s, Qt::AlignRight | Qt::AlignVCenter);
    text(QRectF(50, 862, 300, 20), u"LUMERANTHE"_s, 8, true, u"leise"_s);
    text(QRectF(1450, 862, 100, 20), zahl(zaehler), 9, false, u"leise"_s, Qt::AlignRight | Qt::AlignVCenter);
  }

  // Sets font and pen on each call, so callers need not care what an earlier element left in the
  // painter. Text is not wrapped unless asked for and is cut at the edge of its box.
  void text(const QRectF& r, const QString& inhalt, double punkte = 11, bool fett = false,
            const QString& farbschluessel = u"text"_s, int ausrichtung = Qt::AlignLeft | Qt::AlignVCenter,
            bool umbrechen = false) {
    p.setFont(schrift(punkte, fett));
    p.setPen(farbe(farbschluessel));
    p.drawText(r, ausrichtung | (umbrechen ? int(Qt::TextWordWrap) : 0), inhalt);
  }

  void karte(const QRectF& r, double radius = 14, const QColor& fuellung = KARTE,
             const QColor& rand = farbe(u"linie"_s)) {
    p.setPen(QPen(rand, 1));
    p.setBrush(fuellung);
    p.drawRoundedRect(r, radius, radius);
    // The brush is reset because it would stay in the painter and fill later shapes that are meant
    // to be outlines.
    p.setBrush(Qt::NoBrush);
  }

  // A shape without an outline. A radius of half the height gives fully round ends, as the bars
  // use it: 18 high with radius 9, 14 high with radius 7.
  void fuellen_rund(const QRectF& r, double radius, const QColor& fuellung) {
    p.setPen(Qt::NoPen);
    p.setBrush(fuellung);
    p.drawRoundedRect(r, radius, radius);
    p.setBrush(Qt::NoBrush);
  }

  // Name and value hang from the top edge and the extra line from the bottom edge, so cards of
  // different heights work with the same code. The value is not shortened; long values need a
  // wider card.
  void kennzahl(double x, double y, double w, double h, const QString& name, const QString& wert,
                const QString& zusatz = {}, const QString& farbschluessel = u"text"_s) {
    karte(QRectF(x, y, w, h));
    text(QRectF(x + 16, y + 12, w - 32, 20), name.toUpper(), 8, true, u"leise"_s);
    text(QRectF(x + 16, y + 36, w - 32, 45), wert, 22, true, farbschluessel);
    if (!zusatz.isEmpty()) text(QRectF(x + 16, y + h - 30, w - 32, 18), zusatz, 8, false, u"leise"_s);
  }

  void abschnitt(double x, double y, double w, double h, const QString& titel) {
    karte(QRectF(x, y, w, h));
    text(QRectF(x + 20, y + 12, w - 40, 28), titel, 13, true);
  }

  // The width of a text in slide units. The slide font is often substituted, and a substitute
  // may draw wider than the boxes were laid out for: a box that is too narrow cuts its text.
  double breite(const QString& inhalt, double punkte, bool fett) const {
    // Measuring against the painter's device gives device dots. They equal slide units because the
    // page is 338.667 / 25.4 * 120 = 1600 dots wide; another resolution would need a conversion
    // here.
    return QFontMetricsF(schrift(punkte, fett), p.device()).horizontalAdvance(inhalt);
  }

  // Measures in the regular 9 pt font, the size of table cells and product labels. The floor of 10
  // keeps the width positive for very narrow columns.
  QString gekuerzt(const QString& inhalt, double breite) const {
    return QFontMetricsF(schrift(9), p.device()).elidedText(inhalt, Qt::ElideRight, std::max(10.0, breite));
  }

  // The widths in anteile are fractions of w and should add up to 1. Columns from rechts_ab on are
  // right-aligned; status_spalte is drawn bold in the colour of its word. The height h only
  // influences the row height and does not clip, so the caller limits the number of rows.
  void tabelle(double x, double y, double w, double h, const QStringList& spalten,
               const std::vector<QStringList>& zeilen, const std::vector<double>& anteile, int rechts_ab,
               int status_spalte) {
    const double kopf = 38;
    // Nine rows in a height of 366 get (366 - 38) / 9 = 36.4 each and fill it exactly. Eleven rows
    // in 622 would get 53 and are held at 43, leaving room below. The max avoids a division by
    // zero for an empty table.
    const double zeilenhoehe =
        std::clamp((h - kopf) / double(std::max<std::size_t>(1, zeilen.size())), 30.0, 43.0);
    p.fillRect(QRectF(x, y, w, kopf), KOPFBAND);
    std::vector<double> links;
    double lauf = x;
    for (double anteil : anteile) {
      // Stored before advancing, so each entry is the left edge of its column.
      links.push_back(lauf);
      lauf += w * anteil;
    }
    const auto ausrichtung = [rechts_ab](int spalte) {
      return (spalte >= rechts_ab ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    };
    // Stops at the shorter of the two lists, so a missing width never leads to reading past the
    // end.
    for (int s = 0; s < spalten.size() && s < int(anteile.size()); ++s)
      text(QRectF(links[s] + 9, y, w * anteile[s] - 18, kopf), spalten[s], 8, true, u"leise"_s, ausrichtung(s));
    for (std::size_t r = 0; r < zeilen.size(); ++r) {
      const double zy = y + kopf + double(r) * zeilenhoehe;
      if (r % 2 == 1) p.fillRect(QRectF(x, zy, w, zeilenhoehe), STREIFEN);
      // The separator lies inside the row's last unit and is painted after the stripe, which would
      // otherwise cover it.
      p.fillRect(QRectF(x, zy + zeilenhoehe - 1, w, 1), farbe(u"linie"_s));
      for (int s = 0; s < zeilen[r].size() && s < int(anteile.size()); ++s) {
        const double breite = w * anteile[s] - 18;
        const bool status = s == status_spalte;
        // The colour is looked up with the full word, not the shortened one, so a narrow column
        // cannot change it.
        text(QRectF(links[s] + 9, zy, breite, zeilenhoehe), gekuerzt(zeilen[r][s], breite), 9, status,
             status ? auswertungen_pdf::statusfarbe(zeilen[r][s]) : u"text"_s, ausrichtung(s));
      }
    }
  }

  void bild(const QRectF& r, const QImage& inhalt) { p.drawImage(r, inhalt); }

  QPdfWriter& schreiber;
  QPainter& p;
  int zaehler = 0;
};

}  // namespace

// If no preset has the stored key the title stays empty, and the file name falls back to
// "auswertung".
QString AuswertungenFenster::_dateibasis() const {
  QString titel;
  for (const auswertungen::Preset& preset : _presets())
    if (preset.schluessel == _preset) titel = preset.titel;
  return auswertungen_pdf::dateibasis(titel, zeit::heute());
}

// Resizes the widget it is given and leaves it so. Callers here pass a chart made for this
// purpose, not one shown in the window.
QImage AuswertungenFenster::_chart_bild(QWidget* widget, int w, int h) {
  QImage bild(w, h, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it is filled before the widget paints on it.
  bild.fill(QColor(u"#ffffff"_s));
  if (auto* diagramm = qobject_cast<diagramme::Diagramm*>(widget)) diagramm->vollstaendig();
  widget->resize(w, h);
  widget->render(&bild);
  return bild;
}

// Returns nothing when the buffer cannot be opened, the painter cannot start or finish, or no
// bytes were written; the callers turn that into a message. It reads the window's current results,
// so the report shows the same data state as the dashboard.
std::optional<QByteArray> AuswertungenFenster::_pdf_erzeugen() {
  namespace ap = auswertungen_pdf;
  QByteArray inhalt;
  QBuffer puffer(&inhalt);
  if (!puffer.open(QIODevice::WriteOnly)) return std::nullopt;
  QPdfWriter schreiber(&puffer);
  schreiber.setResolution(ap::AUFLOESUNG);
  // Page size, resolution and margins are set before the painter begins. ExactMatch keeps Qt from
  // replacing the size by a similar standard format, which would distort the 16:9 layout.
  schreiber.setPageSize(QPageSize(QSizeF(ap::SEITE_BREITE_MM, ap::SEITE_HOEHE_MM), QPageSize::Millimeter,
                                  u"Lumeranthe 16:9"_s, QPageSize::ExactMatch));
  // Without margins width() and height() cover the full sheet, so the scale below maps the slide
  // to the page edge to edge.
  schreiber.setPageMargins(QMarginsF(0, 0, 0, 0));
  schreiber.setTitle(t(u"Lumeranthe Preis-Monitoring"_s));
  schreiber.setCreator(u"Lumeranthe"_s);
  QPainter p;
  if (!p.begin(&schreiber)) return std::nullopt;
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(double(schreiber.width()) / ap::BREITE, double(schreiber.height()) / ap::HOEHE);

  const ap::Kennzahlen k = ap::kennzahlen(_mp, _ev, _health, qint64(db.alle_domains().size()));
  const auswertungen::Preisindex reihen = _preisindex_reihen();
  // Taken once, so the ages on the overview and in the source table refer to the same moment.
  const QDateTime jetzt = zeit::jetzt();
  Folien f(schreiber, p);
  // Builds a fresh chart for each use with a fixed theme, independent of the window. The size is
  // cut to whole pixels and the target rectangle uses the same numbers, so one pixel covers one
  // slide unit; at least 20 keeps the image from being empty.
  const auto indexbild = [&](const QRectF& r) {
    diagramme::PreisindexTrend diagramm(theme::HELL());
    diagramm.setzen(reihen);
    const int w = std::max(20, int(r.width())), h = std::max(20, int(r.height()));
    f.bild(QRectF(r.x(), r.y(), w, h), _chart_bild(&diagramm, w, h));
  };

  // Overview.
  f.neue_folie(t(u"Preis-Monitoring"_s), t(u"Preisentwicklung, Datenqualität und Marktauffälligkeiten im Überblick"_s));
  {
    // Six cards of 238 at steps of 252 leave gaps of 14, and the last one ends at 50 + 5 * 252 +
    // 238 = 1548, just inside the right edge of 1550.
    const double x0 = 50, schritt = 252;
    f.kennzahl(x0, 130, 238, 116, t(u"Überwachte Produkte"_s), diagramme::kpi_zahl(double(db.anzahl_gruppen())));
    f.kennzahl(x0 + schritt, 130, 238, 116, t(u"Aktive Quellen"_s),
               zahl(k.quellen_aktiv) + u" / "_s + zahl(k.quellen_gesamt), t(u"im Zeitraum geprüft"_s),
               k.quellen_aktiv < k.quellen_gesamt ? u"warn"_s : u"text"_s);
    f.kennzahl(x0 + 2 * schritt, 130, 238, 116, t(u"Datenabdeckung"_s), komma1(k.abdeckung) + u" %"_s,
               t(u"Quellen mit Messwert"_s), k.abdeckung < 95.0 ? u"warn"_s : u"text"_s);
    f.kennzahl(x0 + 3 * schritt, 130, 238, 116, t(u"Letzter Scrape"_s), auswertungen::relativ(_health.letzte, jetzt),
               komma1(k.quote) + u" % erfolgreich"_s, k.quote < 95.0 ? u"warn"_s : u"text"_s);
    f.kennzahl(x0 + 4 * schritt, 130, 238, 116, t(u"Preisänderungen"_s), zahl(qint64(_ev.size())),
               t(u"im gewählten Zeitraum"_s));
    f.kennzahl(x0 + 5 * schritt, 130, 238, 116, t(u"Auffälligkeiten"_s), zahl(k.auffaellig),
               zahl(k.bewegung_kritisch) + u" kritische Bewegungen"_s, k.auffaellig > 0 ? u"fehler"_s : u"text"_s);

    const bool streifen = _health.fehler > 0 || k.markt_kritisch > 0;
    if (streifen) {
      f.karte(QRectF(50, 264, 1500, 54), 10, QColor(u"#fff8ed"_s), QColor(u"#ead2a8"_s));
      QStringList meldungen;
      if (k.markt_kritisch > 0)
        meldungen << zahl(k.markt_kritisch) + u" Produkte weichen mehr als 20 % vom Markt ab"_s;
      if (_health.fehler > 0) meldungen << zahl(_health.fehler) + u" Abfragen waren nicht erfolgreich"_s;
      // Both messages share one line and one colour; a market message makes it the error colour
      // even when failed queries are listed too.
      f.text(QRectF(70, 264, 1460, 54), meldungen.join(u"  ·  "_s), 11, true,
             k.markt_kritisch > 0 ? u"fehler"_s : u"warn"_s);
    }
    // With the banner the panels start lower and are shorter, but both cases end at the same line:
    // 338 + 468 = 276 + 530 = 806.
    const double y0 = streifen ? 338 : 276, h0 = streifen ? 468 : 530;
    f.abschnitt(50, y0, 990, h0, t(u"Preisentwicklung · Index 100"_s));
    indexbild(QRectF(72, y0 + 52, 946, h0 - 78));
    f.abschnitt(1060, y0, 490, h0, t(u"Handlungsbedarf"_s));
    std::vector<std::pair<QString, QString>> punkte;
    if (_mp.darueber) punkte.emplace_back(zahl(_mp.darueber) + u" Artikel über der Marktmitte"_s, u"fehler"_s);
    if (_mp.ohne_markt) punkte.emplace_back(zahl(_mp.ohne_markt) + u" Artikel ohne Marktpreis"_s, u"warn"_s);
    if (_health.fehler) punkte.emplace_back(zahl(_health.fehler) + u" fehlgeschlagene Abfragen"_s, u"warn"_s);
    if (const qint64 neu = db.anzahl_geaendert())
      punkte.emplace_back(zahl(neu) + u" ungesehene Änderungen"_s, u"akzent"_s);
    // Keeps the panel from being blank when none of the counts above is set.
    if (punkte.empty()) punkte.emplace_back(t(u"Keine dringenden Aufgaben"_s), u"gut"_s);
    for (std::size_t i = 0; i < std::min<std::size_t>(6, punkte.size()); ++i) {
      const double yi = y0 + 62 + double(i) * 62;
      // Painted directly, so pen and brush are handled here: no outline for the dot, and the brush
      // is cleared again afterwards.
      p.setPen(Qt::NoPen);
      p.setBrush(farbe(punkte[i].second));
      p.drawEllipse(QRectF(1084, yi + 10, 10, 10));
      p.setBrush(Qt::NoBrush);
      f.text(QRectF(1110, yi, 410, 34), punkte[i].first, 11, true, u"text"_s, Qt::AlignLeft | Qt::AlignVCenter, true);
    }
  }

  // Data capture.
  f.neue_folie(t(u"Datenerfassung"_s), t(u"Aktualität, Vollständigkeit und Zustand der Quellen"_s));
  {
    // Names and values are matched by index; an added figure needs an entry in both lists and a
    // new loop bound and spacing.
    const QStringList namen{t(u"Erfolgsquote"_s), t(u"Ohne Abfrage"_s), t(u"Fehler"_s), t(u"Plausibilität prüfen"_s)};
    const QStringList werte{komma1(k.quote) + u" %"_s, zahl(_health.ohne_pruefung), zahl(_health.fehler),
                            zahl(_health.auffaellig)};
    for (int i = 0; i < 4; ++i) f.kennzahl(50 + i * 378, 130, 360, 108, namen[i], werte[i]);
    f.karte(QRectF(50, 258, 1500, 78));
    f.text(QRectF(72, 272, 250, 22), t(u"Datenabdeckung"_s), 10, true, u"leise"_s);
    // The figure ends at 1525; a figure wider than its box of 85 takes the room from the track.
    const QString abdeckung = komma1(k.abdeckung) + u" %"_s;
    const double zahlbreite = std::max(85.0, f.breite(abdeckung, 12, true) + 2);
    // A figure 100 wide shortens the track by 15 to 1105. It then ends at 1405 and the figure
    // starts at 1425, the same gap of 20 as with the normal width.
    const double bahn = 1120 - (zahlbreite - 85);
    f.fuellen_rund(QRectF(300, 284, bahn, 18), 9, QColor(u"#e4eaf2"_s));
    // Limits the bar only; the figure beside it shows the unclamped value. At 92.5 a track of 1120
    // is filled for 1036 units, in the warning colour.
    const double anteil = std::clamp(k.abdeckung, 0.0, 100.0);
    if (anteil > 0)
      f.fuellen_rund(QRectF(300, 284, bahn * anteil / 100.0, 18), 9,
                     farbe(k.abdeckung >= 95.0 ? u"akzent"_s : u"warn"_s));
    f.text(QRectF(1525 - zahlbreite, 272, zahlbreite, 40), abdeckung, 12, true, u"text"_s, Qt::AlignRight | Qt::AlignVCenter);
    f.abschnitt(50, 358, 1500, 448, t(u"Quellenstatus"_s));
    if (_health.shops.empty()) {
      f.text(QRectF(70, 430, 1460, 80), t(u"Noch keine Quellen im Zeitraum geprüft."_s), 12, false, u"leise"_s);
    } else {
      std::vector<QStringList> zeilen;
      // Takes the first nine in the order of the results, the number that fits the panel at a
      // readable row height. Further sources are left out without a note.
      for (std::size_t i = 0; i < std::min<std::size_t>(9, _health.shops.size()); ++i) {
        const Shopzuverlaessigkeit& s = _health.shops[i];
        zeilen.push_back({haendler::anzeigename(s.shop), auswertungen::relativ(s.letzte, jetzt),
                          komma1(s.quote) + u" %"_s, zahl(s.artikel), zahl(s.gesamt), auswertungen::statuswort(s.quote)});
      }
      f.tabelle(70, 410, 1460, 366,
                {t(u"Quelle"_s), t(u"Letzte Abfrage"_s), t(u"Erfolgsquote"_s), t(u"Produkte"_s), t(u"Versuche"_s),
                 t(u"Status"_s)},
                zeilen, {0.27, 0.19, 0.15, 0.13, 0.13, 0.13}, 2, 5);
    }
  }

  // Market and price analysis.
  f.neue_folie(t(u"Markt- und Preisanalyse"_s), t(u"Eigene Verkaufspreise im Verhältnis zur Marktmitte"_s));
  {
    f.abschnitt(50, 130, 970, 438, t(u"Preisentwicklung · Index 100"_s));
    indexbild(QRectF(72, 182, 926, 354));
    f.abschnitt(1040, 130, 510, 438, t(u"Größte Artikelabweichungen"_s));
    // Sorted and cut as a copy, because the records slides below still need the details complete
    // and in their own order.
    std::vector<Marktpositionsdetail> details = _mp.details;
    // Largest distance first, regardless of sign. Missing deviations count as 0 and sink to the
    // end; equal ones keep their order.
    std::stable_sort(details.begin(), details.end(), [](const Marktpositionsdetail& a, const Marktpositionsdetail& b) {
      return std::fabs(a.abstand_prozent.value_or(0.0)) > std::fabs(b.abstand_prozent.value_or(0.0));
    });
    if (details.size() > 6) details.resize(6);
    if (details.empty()) {
      f.text(QRectF(1065, 210, 450, 60), t(u"Noch keine vergleichbaren Artikel vorhanden."_s), 11, false, u"leise"_s);
    } else {
      // Starting at 1 avoids a division by zero when all deviations are 0, and keeps tiny ones
      // from filling the track: a largest value of 0.4 % reaches only 40 % of it.
      double groesste = 1.0;
      for (const Marktpositionsdetail& d : details) groesste = std::max(groesste, std::fabs(d.abstand_prozent.value_or(0.0)));
      // The labels end at 1530, 8 right of the tracks; labels wider than their box of 62 take
      // the room from all tracks alike, so the bars stay comparable.
      double beschriftung = 62;
      for (const Marktpositionsdetail& d : details)
        beschriftung = std::max(beschriftung, f.breite(dashformat::proz(d.abstand_prozent.value_or(0.0)), 9, true) + 2);
      // Labels 80 wide leave a track of 190 - 18 = 172, ending at 1442, again 8 before the labels
      // at 1450.
      const double bahn = 190 - (beschriftung - 62);
      for (std::size_t i = 0; i < details.size(); ++i) {
        const double yi = 190 + double(i) * 56;
        const double v = details[i].abstand_prozent.value_or(0.0);
        f.text(QRectF(1062, yi, 205, 22), f.gekuerzt(auswertungen_pdf::oder_strich(details[i].bezeichnung), 200), 9);
        f.fuellen_rund(QRectF(1270, yi + 3, bahn, 14), 7, QColor(u"#e6ebf2"_s));
        // Length shows the size, colour the direction: with a largest deviation of 24, a value of
        // -12 fills 95 of 190 units in the "gut" colour. Within 2 % either way the bar has the
        // warning colour. The minimum of 4 keeps small values visible.
        f.fuellen_rund(QRectF(1270, yi + 3, std::max(4.0, bahn * std::fabs(v) / groesste), 14), 7,
                       farbe(v > 2 ? u"fehler"_s : v < -2 ? u"gut"_s : u"warn"_s));
        f.text(QRectF(1530 - beschriftung, yi - 2, beschriftung, 24), dashformat::proz(v), 9, true, u"text"_s,
               Qt::AlignRight | Qt::AlignVCenter);
      }
    }
    const std::pair<QString, std::pair<qint64, QString>> boxen[] = {
        {t(u"Unter Markt"_s), {_mp.darunter, u"gut"_s}},
        {t(u"Auf Marktniveau"_s), {_mp.marktgleich, u"warn"_s}},
        {t(u"Über Markt"_s), {_mp.darueber, u"fehler"_s}},
        {t(u"Vergleichbar"_s), {_mp.vergleichbar, u"akzent"_s}},
    };
    for (int i = 0; i < 4; ++i) {
      const auto& [name, wert] = boxen[i];
      // A count of zero is drawn in the neutral text colour, so an empty class does not stand out.
      f.kennzahl(50 + i * 378, 592, 360, 144, name, zahl(wert.first), t(u"Artikel"_s),
                 wert.first == 0 ? u"text"_s : wert.second);
    }
    // The value replaces its placeholder after translation, so each language can put it where its
    // sentence needs it.
    f.text(QRectF(50, 758, 1500, 48),
           t(u"Durchschnittlicher Abstand zur Marktmitte: {wert}"_s)
               .replace(u"{wert}"_s, dashformat::proz(_mp.abstand_prozent)),
           12, true);
  }

  // The most conspicuous records, eleven to a slide.
  const std::vector<ap::Auffaelligkeit> zeilen = ap::auffaelligkeiten(_mp, _ev);
  // Integer division rounded up: 23 rows give (23 + 10) / 11 = 3 slides, exactly 11 rows give 1.
  const int seiten = int((zeilen.size() + ap::ZEILEN_JE_SEITE - 1) / ap::ZEILEN_JE_SEITE);
  for (int s = 0; s < seiten; ++s) {
    QString titel = t(u"Top Auffälligkeiten"_s);
    if (zeilen.size() > std::size_t(ap::ZEILEN_JE_SEITE))
      titel += u" · "_s + zahl(s + 1) + u"/"_s + zahl(seiten);
    f.neue_folie(titel, t(u"Konkrete Datensätze mit dem größten Prüfbedarf"_s));
    const auto von = zeilen.begin() + s * ap::ZEILEN_JE_SEITE;
    const std::vector<QStringList> seite(von, std::min(zeilen.end(), von + ap::ZEILEN_JE_SEITE));
    f.karte(QRectF(50, 130, 1500, 676));
    f.tabelle(70, 154, 1460, 622,
              {t(u"Produkt"_s), t(u"Händler"_s), t(u"Kanal"_s), t(u"Aktuell"_s), t(u"Vorher"_s), t(u"Markt"_s),
               t(u"Änderung"_s), t(u"Abweichung"_s), t(u"Status"_s)},
              seite, {0.21, 0.12, 0.1, 0.085, 0.085, 0.085, 0.085, 0.1, 0.13}, 3, 8);
    // Rows here are 43 high, so seven end at 154 + 38 + 301 = 493, well above the boxes at 650.
    // Eleven would end at 665 and run into them.
    if (seite.size() <= 7) {
      const std::pair<QString, QString> boxen[] = {
          {t(u"Kritisch"_s), u"fehler"_s}, {t(u"Warnung"_s), u"warn"_s}, {t(u"Beobachten"_s), u"akzent"_s}};
      for (int i = 0; i < 3; ++i) {
        // Compares with the same translated words that auffaelligkeiten wrote. The placeholder row
        // has another status, so it leaves all three counts at 0.
        const auto anzahl = std::count_if(seite.begin(), seite.end(),
                                          [&](const QStringList& z) { return z.last() == boxen[i].first; });
        f.kennzahl(90 + i * 480, 650, 450, 105, boxen[i].first, zahl(qint64(anzahl)), t(u"Fälle auf dieser Seite"_s),
                   boxen[i].second);
      }
    }
  }
  // The end of the document is written when the painter finishes, so the bytes are complete only
  // after end() and must not be used earlier.
  if (!p.end() || inhalt.isEmpty()) return std::nullopt;
  return inhalt;
}

dateischreiber::Ergebnis AuswertungenFenster::_pdf_schreiben(const QString& pfad) {
  const std::optional<QByteArray> inhalt = _pdf_erzeugen();
  if (!inhalt) return {false, false, t(u"Die PDF-Datei konnte nicht erstellt werden."_s)};
  return dateischreiber::schreiben(pfad, *inhalt);
}

// Asks for the path first, so a cancelled dialog, seen as an empty path, costs no rendering and
// shows no message.
void AuswertungenFenster::_als_pdf() {
  const QString pfad = rueckfrage::datei_speichern(this, t(u"Als PDF speichern"_s), _dateibasis() + u".pdf"_s,
                                                   t(u"PDF-Datei (*.pdf)"_s));
  if (pfad.isEmpty()) return;
  const dateischreiber::Ergebnis ergebnis = _pdf_schreiben(pfad);
  if (ergebnis)
    rueckfrage::information(this, t(u"Gespeichert"_s), t(u"Die PDF-Datei wurde gespeichert."_s));
  else
    rueckfrage::warnung(this, t(u"Fehler"_s),
                        t(u"Die PDF-Datei konnte nicht gespeichert werden."_s) + u"\n\n"_s + t(ergebnis.grund));
}

// Runs in steps that may each end it: read the settings, check that they are complete, ask for
// consent, build the PDF, send. The report is built only after consent.
void AuswertungenFenster::_per_mail() {
  const fenster::Melder versand_fehlgeschlagen = [this](const QString& text) {
    rueckfrage::warnung(this, t(u"Versand fehlgeschlagen"_s), text);
  };
  // Reading the settings fails when the stored password cannot be unlocked or the port is no
  // number; that happens before any box, so it gets the sending's own warning.
  SmtpKonfiguration config;
  if (!fenster::abfangen(
          &db.con, [&] { config = benachrichtigungen::konfiguration(db, db::data_dir()); }, versand_fehlgeschlagen))
    return;
  // The user name stands in for a missing sender, so the check below fails only when both are
  // empty.
  const QString absender = config.absender.isEmpty() ? config.benutzer : config.absender;
  if (config.server.isEmpty() || config.empfaenger.isEmpty() || absender.isEmpty()) {
    const int wahl = rueckfrage::wahl(
        this, rueckfrage::Art::information, t(u"E-Mail nicht eingerichtet"_s),
        t(u"Dieser Button erstellt den PDF-Bericht und versendet ihn direkt per E-Mail."_s),
        {t(u"E-Mail einrichten …"_s), t(u"Abbrechen"_s)}, 0, 1,
        t(u"Bitte hinterlegen Sie zuerst unter Einstellungen > Automatik mindestens einen Empfänger sowie die "
          u"Absender- und SMTP-Zugangsdaten."_s));
    // The settings callback is optional; without one the choice just closes the box.
    if (wahl == 0 && _einstellungen) _einstellungen(u"automatik"_s);
    return;
  }
  const int wahl = rueckfrage::wahl(
      this, rueckfrage::Art::frage, t(u"PDF-Bericht per E-Mail senden?"_s),
      t(u"Der aktuelle Dashboard-Bericht wird als PDF per E-Mail versendet."_s),
      {t(u"Jetzt per E-Mail senden"_s), t(u"Abbrechen"_s)}, 0, 1,
      t(u"Empfänger: {adressen}"_s).replace(u"{adressen}"_s, config.empfaenger.join(u", "_s)));
  // Only the first button sends; any other result, including the cancel index, stops here.
  if (wahl != 0) return;

  // Built in memory: the attachment never touches the disk.
  const std::optional<QByteArray> bytes = _pdf_erzeugen();
  if (!bytes) {
    rueckfrage::warnung(this, t(u"Fehler"_s), t(u"Die PDF-Datei konnte nicht erstellt werden."_s));
    return;
  }
  QString titel;
  for (const auswertungen::Preset& preset : _presets())
    if (preset.schluessel == _preset) titel = preset.titel;
  int empfaenger = 0;
  const bool gesendet = fenster::abfangen(
      nullptr,
      [&] {
        empfaenger = benachrichtigungen::pdf_bericht_senden(
            config, u"Lumeranthe – "_s + titel,
            t(u"Die Lumeranthe-Auswertung {name} ist angehängt."_s).replace(u"{name}"_s, titel), *bytes,
            _dateibasis() + u".pdf"_s);
      },
      versand_fehlgeschlagen);
  // No else branch is needed: a failed sending was already reported through
  // versand_fehlgeschlagen.
  if (gesendet)
    rueckfrage::information(this, t(u"Gesendet"_s),
                            t(u"Die Auswertung wurde an {n} Empfänger gesendet."_s)
                                .replace(u"{n}"_s, QString::number(empfaenger)));
}
