#include "verlaufsdiagramm.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>

#include "zahltext.h"
#include "price_parse.h"
#include "sprache.h"

namespace {

// Plot margins inside the widget.
constexpr double RAND_LINKS = 62.0;
constexpr double RAND_RECHTS = 14.0;
constexpr double RAND_OBEN = 20.0;
constexpr double RAND_UNTEN = 40.0;
constexpr double PLOT_MINDESTENS = 10.0;

constexpr double LINIENBREITE = 2.2;
constexpr double PUNKTRADIUS = 2.6;
constexpr double RINGRADIUS = 5.0;
constexpr double AUSSENRING = 7.2;  // promotion ring around a tier ring
// Legend rows: the first starts 20 px below the plot, each further one 16 px lower and takes
// that much from the plot, which keeps at least this height.
constexpr double LEGENDE_ZEILE = 16.0;
constexpr double PLOT_MIT_LEGENDE = 60.0;
// An entry: a pen sample, then its name 24 px from the entry's start; the next entry follows
// 12 px after the name.
constexpr double LEGENDE_TEXT = 24.0;
constexpr double LEGENDE_LUECKE = 12.0;

// Prices closer than this count as equal in the tooltip.
constexpr double GLEICH = 0.0001;

QColor farbe_oder(const QString& wert, const char* vorgabe) {
  const QColor farbe(wert);
  return wert.isEmpty() || !farbe.isValid() ? QColor(QString::fromLatin1(vorgabe)) : farbe;
}

QString geld(double betrag) { return price_parse::format_de(betrag); }

QString leer_hinweis() { return sprache::t(QStringLiteral("Für den gewählten Zeitraum liegen noch keine Werte vor.")); }

QString spannen_teil(const QString& name, double min, double max, double schnitt) {
  // The name comes from data: it goes in last, so nothing in it is taken for a placeholder.
  if (max - min < 0.005)
    return sprache::t(QStringLiteral("{shop}: durchgehend {preis}"))
        .replace(QStringLiteral("{preis}"), geld(min))
        .replace(QStringLiteral("{shop}"), name);
  return sprache::t(QStringLiteral("{shop}: {min} bis {max} (ø {schnitt})"))
      .replace(QStringLiteral("{min}"), geld(min))
      .replace(QStringLiteral("{max}"), geld(max))
      .replace(QStringLiteral("{schnitt}"), geld(schnitt))
      .replace(QStringLiteral("{shop}"), name);
}

// The line comparing a point with its predecessor.
QString aenderung(double preis, double vorher) {
  const double differenz = preis - vorher;
  if (!(std::abs(differenz) > GLEICH)) return sprache::t(QStringLiteral("unverändert"));
  QString zeile = (differenz > 0 ? QStringLiteral("▲ ") : QStringLiteral("▼ ")) + geld(std::abs(differenz));
  // A share of a zero price is undefined: the line then gives the amounts alone.
  if (std::abs(vorher) > GLEICH) {
    const double anteil = differenz / vorher * 100.0;
    zeile += QStringLiteral(" (") + (anteil < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
             zahltext::fest(std::abs(anteil), 1) + QStringLiteral(" %)");
  }
  return sprache::t(QStringLiteral("{aenderung} gegenüber {vorher}"))
      .replace(QStringLiteral("{vorher}"), geld(vorher))
      .replace(QStringLiteral("{aenderung}"), zeile);
}

// Places one legend entry per name, in order, left to right from `links` and wrapping before
// `rechts`, in at most `hoechstens` rows: when the names do not fit that way, every entry gets
// a column of equal width and a name longer than its column is elided.
struct Legendenplatz {
  QString name;  // as shown
  double x = 0.0;
  int zeile = 0;
  double breite = 0.0;  // sample and name
};

struct Gelegt {
  std::vector<Legendenplatz> plaetze;
  int zeilen = 1;
};

Gelegt legende_legen(const std::vector<QString>& namen, const QFontMetricsF& masse, double links, double rechts,
                     int hoechstens) {
  Gelegt gelegt;
  const double breite = std::max(1.0, rechts - links);
  const auto setzen = [&](const QString& name, double platz, double x, int zeile) {
    const QString gezeigt = masse.elidedText(name, Qt::ElideRight, std::max(1.0, platz - LEGENDE_TEXT));
    gelegt.plaetze.push_back({gezeigt, x, zeile, LEGENDE_TEXT + masse.horizontalAdvance(gezeigt)});
  };
  double x = links;
  int zeile = 0;
  for (const QString& name : namen) {
    if (x > links && x + LEGENDE_TEXT + masse.horizontalAdvance(name) > rechts) {
      x = links;
      ++zeile;
    }
    setzen(name, breite, x, zeile);
    x += gelegt.plaetze.back().breite + LEGENDE_LUECKE;
  }
  gelegt.zeilen = zeile + 1;
  if (gelegt.zeilen <= hoechstens || namen.empty()) return gelegt;

  const std::size_t spalten = (namen.size() + std::size_t(hoechstens) - 1) / std::size_t(hoechstens);
  const double spalte = breite / double(spalten);
  gelegt.plaetze.clear();
  for (std::size_t i = 0; i < namen.size(); ++i)
    setzen(namen[i], spalte - LEGENDE_LUECKE, links + double(i % spalten) * spalte, int(i / spalten));
  gelegt.zeilen = int((namen.size() + spalten - 1) / spalten);
  return gelegt;
}

}  // namespace

namespace verlaufsdiagramm {

QPen linienstift(int n) {
  const int i = std::max(n, 0);
  QPen stift(QColor(QString::fromLatin1(LINIENFARBEN[i % LINIENFARBEN.size()])), LINIENBREITE);
  stift.setStyle(LINIENMUSTER[i % LINIENMUSTER.size()]);
  return stift;
}

std::optional<std::pair<double, double>> wertebereich(const Preisreihen& daten, std::optional<double> eigener_preis) {
  double tief = std::numeric_limits<double>::infinity();
  double hoch = -std::numeric_limits<double>::infinity();
  bool punkte = false;
  for (const auto& [name, reihe] : daten)
    for (const Preispunkt& punkt : reihe) {
      tief = std::min(tief, punkt.preis);
      hoch = std::max(hoch, punkt.preis);
      punkte = true;
    }
  if (!punkte) return std::nullopt;
  if (eigener_preis) {
    tief = std::min(tief, *eigener_preis);
    hoch = std::max(hoch, *eigener_preis);
  }
  if (hoch - tief < 0.01) {
    tief -= 0.5;
    hoch += 0.5;
  }
  const double zugabe = (hoch - tief) * 0.12;
  return std::make_pair(tief - zugabe, hoch + zugabe);
}

QString spanne_einzeln(const QString& shop, const Preisreihe& reihe) {
  if (reihe.empty()) return leer_hinweis();
  double min = reihe.front().preis, max = reihe.front().preis, summe = 0.0;
  for (const Preispunkt& punkt : reihe) {
    min = std::min(min, punkt.preis);
    max = std::max(max, punkt.preis);
    summe += punkt.preis;
  }
  return spannen_teil(shop, min, max, summe / double(reihe.size()));
}

QString spanne_gruppe(const std::map<QString, Spanne>& spannen, const QString& zeitraum) {
  if (spannen.empty()) return leer_hinweis();
  QStringList teile;
  for (const auto& [name, spanne] : spannen) teile << spannen_teil(name, spanne.min, spanne.max, spanne.schnitt);
  return sprache::t(QStringLiteral("Spanne über {zeitraum} – ")).replace(QStringLiteral("{zeitraum}"), zeitraum) +
         teile.join(QStringLiteral("   ·   "));
}

}  // namespace verlaufsdiagramm

Verlaufsdiagramm::Verlaufsdiagramm(QWidget* parent, const std::optional<Farben>& farben_)
    : QWidget(parent), farben(farben_.value_or(Farben{})) {
  setMinimumHeight(160);
  setMouseTracking(true);
  setToolTip(QString());
}

void Verlaufsdiagramm::setzen(const std::optional<Preisreihen>& daten, std::optional<double> eigener_preis) {
  _schwebepunkte.clear();
  _legende.clear();
  _daten.clear();
  if (daten)
    for (const auto& [name, reihe] : *daten)
      if (!reihe.empty()) _daten.emplace(name, reihe);
  _eigener_preis = eigener_preis;
  update();
}

void Verlaufsdiagramm::farben_setzen(const Farben& neu) {
  farben = neu;
  update();
}

void Verlaufsdiagramm::paintEvent(QPaintEvent*) {
  QPainter maler(this);
  maler.setRenderHint(QPainter::Antialiasing);
  _schwebepunkte.clear();
  _legende.clear();
  maler.fillRect(rect(), farbe_oder(farben.flaeche, "#FFFFFF"));
  const QColor rand = farbe_oder(farben.rand, "#E1E6F0");
  const QColor leise = farbe_oder(farben.schrift_leise, "#5B6B8C");
  const QColor schrift = farbe_oder(farben.schrift, "#12183F");

  QFont schriftart = font();
  if (schriftart.pointSizeF() > 0) schriftart.setPointSizeF(std::max(7.5, schriftart.pointSizeF() - 1.5));
  maler.setFont(schriftart);
  const QFontMetricsF masse(schriftart, this);

  const auto bereich = verlaufsdiagramm::wertebereich(_daten, _eigener_preis);
  if (!bereich) {
    _plot = QRectF();
    maler.setPen(leise);
    maler.drawText(rect(), Qt::AlignCenter,
                   sprache::t(QStringLiteral("Noch kein Verlauf vorhanden.\nNach der zweiten Abfrage entsteht "
                                             "hier eine Kurve.")));
    return;
  }
  const auto [tief, hoch] = *bereich;

  qint64 beginn = std::numeric_limits<qint64>::max(), ende = std::numeric_limits<qint64>::min();
  for (const auto& [name, reihe] : _daten)
    for (const Preispunkt& punkt : reihe) {
      beginn = std::min(beginn, punkt.zeit.toMSecsSinceEpoch());
      ende = std::max(ende, punkt.zeit.toMSecsSinceEpoch());
    }
  const double dauer = ende > beginn ? double(ende - beginn) : 1000.0;

  // Every series is drawn and listed: the legend wraps into as many rows as the plot can
  // spare, and elides names beyond that.
  const double plotbreite = std::max(PLOT_MINDESTENS, width() - RAND_LINKS - RAND_RECHTS);
  std::vector<QString> namen;
  for (const auto& [name, reihe] : _daten) namen.push_back(name);
  const int zeilen_moeglich =
      1 + std::max(0, int((height() - RAND_OBEN - RAND_UNTEN - PLOT_MIT_LEGENDE) / LEGENDE_ZEILE));
  const Gelegt gelegt = legende_legen(namen, masse, RAND_LINKS, RAND_LINKS + plotbreite, zeilen_moeglich);
  const double unten = RAND_UNTEN + LEGENDE_ZEILE * (gelegt.zeilen - 1);
  _plot = QRectF(RAND_LINKS, RAND_OBEN, plotbreite, std::max(PLOT_MINDESTENS, height() - RAND_OBEN - unten));
  const QRectF plot = _plot;
  auto x_von = [&](const QDateTime& zeit) {
    return plot.left() + double(zeit.toMSecsSinceEpoch() - beginn) / dauer * plot.width();
  };
  auto y_von = [&](double preis) { return plot.bottom() - (preis - tief) / (hoch - tief) * plot.height(); };

  // Grid with the price of each line.
  for (int i = 0; i <= 4; ++i) {
    const double preis = tief + (hoch - tief) * i / 4.0;
    const double y = y_von(preis);
    QPen gitter(rand, 1.0, Qt::DotLine);
    maler.setPen(gitter);
    maler.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    maler.setPen(leise);
    maler.drawText(QRectF(0, y - 8, plot.left() - 8, 16), Qt::AlignRight | Qt::AlignVCenter, geld(preis));
  }

  // Time axis: first and last date only.
  maler.setPen(leise);
  const QString datumsform = QStringLiteral("dd.MM.yy");
  maler.drawText(QRectF(plot.left(), plot.bottom() + 4, 90, 14), Qt::AlignLeft | Qt::AlignVCenter,
                 QDateTime::fromMSecsSinceEpoch(beginn).toString(datumsform));
  maler.drawText(QRectF(plot.right() - 90, plot.bottom() + 4, 90, 14), Qt::AlignRight | Qt::AlignVCenter,
                 QDateTime::fromMSecsSinceEpoch(ende).toString(datumsform));

  if (_eigener_preis) {
    const double y = y_von(*_eigener_preis);
    maler.setPen(QPen(leise, 1.4, Qt::DashLine));
    maler.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    maler.setPen(leise);
    maler.drawText(QRectF(plot.left() + 4, y - 15, 130, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   sprache::t(QStringLiteral("eigener VK {betrag}"))
                       .replace(QStringLiteral("{betrag}"), geld(*_eigener_preis)));
  }

  const double legende_y = plot.bottom() + 20;
  int n = 0;
  for (const auto& [name, reihe] : _daten) {
    const QPen stift = verlaufsdiagramm::linienstift(n);
    const QColor farbe = stift.color();

    QPolygonF linie;
    std::optional<double> vorher;
    for (const Preispunkt& punkt : reihe) {
      const QPointF stelle(x_von(punkt.zeit), y_von(punkt.preis));
      linie << stelle;
      _schwebepunkte.push_back({stelle, name, punkt.zeit, punkt.preis, vorher, farbe, punkt.aktion, punkt.staffel});
      vorher = punkt.preis;
    }
    maler.setPen(stift);
    maler.setBrush(Qt::NoBrush);
    maler.drawPolyline(linie);

    if (reihe.size() <= std::size_t(verlaufsdiagramm::PUNKTE_HOECHSTENS)) {
      for (std::size_t i = 0; i < reihe.size(); ++i) {
        const QPointF& stelle = linie[qsizetype(i)];
        maler.setPen(QPen(farbe, 1.0));
        maler.setBrush(farbe);
        maler.drawEllipse(stelle, PUNKTRADIUS, PUNKTRADIUS);
        maler.setBrush(Qt::NoBrush);
        if (reihe[i].staffel) {
          maler.setPen(QPen(QColor(QString::fromLatin1(verlaufsdiagramm::STAFFELFARBE)), 2.0));
          maler.drawEllipse(stelle, RINGRADIUS, RINGRADIUS);
        }
        if (reihe[i].aktion) {
          const double radius = reihe[i].staffel ? AUSSENRING : RINGRADIUS;
          maler.setPen(QPen(QColor(QString::fromLatin1(verlaufsdiagramm::AKTIONSFARBE)), 2.0));
          maler.drawEllipse(stelle, radius, radius);
        }
      }
    }

    const QPointF letzter = linie.back();
    maler.setPen(farbe);
    maler.drawText(QRectF(letzter.x() - 4 - 70, letzter.y() - 17, 70, 14), Qt::AlignRight | Qt::AlignVCenter,
                   geld(reihe.back().preis));

    // Legend entry: pen sample with a dot, then the name as plain text.
    const Legendenplatz& platz = gelegt.plaetze[std::size_t(n)];
    const double lx = platz.x, ly = legende_y + LEGENDE_ZEILE * platz.zeile;
    maler.setPen(stift);
    maler.drawLine(QPointF(lx, ly + 5), QPointF(lx + 18, ly + 5));
    maler.setPen(QPen(farbe, 1.0));
    maler.setBrush(farbe);
    maler.drawEllipse(QPointF(lx + 9, ly + 5), 2.4, 2.4);
    maler.setBrush(Qt::NoBrush);
    const QRectF textfeld(lx + LEGENDE_TEXT, ly - 2, platz.breite - LEGENDE_TEXT + 2, 14);
    maler.setPen(schrift);
    maler.drawText(textfeld, Qt::AlignLeft | Qt::AlignVCenter, platz.name);
    _legende.push_back({platz.name, textfeld});
    ++n;
  }
}

const Schwebepunkt* Verlaufsdiagramm::_punkt_bei(const QPointF& stelle, double umkreis) const {
  const Schwebepunkt* bester = nullptr;
  double beste_entfernung = umkreis * umkreis;
  for (const Schwebepunkt& punkt : _schwebepunkte) {
    const double dx = punkt.stelle.x() - stelle.x();
    const double dy = punkt.stelle.y() - stelle.y();
    const double entfernung = dx * dx + dy * dy;
    // On a tie the point drawn later (on top) wins.
    if (entfernung <= beste_entfernung) {
      bester = &punkt;
      beste_entfernung = entfernung;
    }
  }
  return bester;
}

QString Verlaufsdiagramm::hinweis_bei(const QPointF& stelle) const {
  const Schwebepunkt* punkt = _punkt_bei(stelle, verlaufsdiagramm::FANGRADIUS);
  if (!punkt) return QString();
  // Rich text: everything that comes from data is escaped.
  QStringList zeilen;
  zeilen << QStringLiteral("<b>") + punkt->reihe.toHtmlEscaped() + QStringLiteral("</b>");
  zeilen << punkt->zeit.toString(QStringLiteral("dd.MM.yyyy  HH:mm")).toHtmlEscaped();
  QString preiszeile = QStringLiteral("<b>") + geld(punkt->preis).toHtmlEscaped() + QStringLiteral("</b>");
  QStringList marken;
  if (punkt->staffel) marken << sprache::t(QStringLiteral("Staffelpreis")).toHtmlEscaped();
  if (punkt->aktion) marken << sprache::t(QStringLiteral("Aktion")).toHtmlEscaped();
  if (!marken.isEmpty()) preiszeile += QStringLiteral("  · ") + marken.join(QStringLiteral(" · "));
  zeilen << preiszeile;
  if (punkt->vorher) zeilen << aenderung(punkt->preis, *punkt->vorher).toHtmlEscaped();
  if (_eigener_preis) {
    const double differenz = punkt->preis - *_eigener_preis;
    if (std::abs(differenz) < GLEICH)
      zeilen << sprache::t(QStringLiteral("entspricht dem eigenen VK")).toHtmlEscaped();
    else
      zeilen << sprache::t(differenz < 0 ? QStringLiteral("{betrag} günstiger als eigener VK")
                                         : QStringLiteral("{betrag} teurer als eigener VK"))
                    .toHtmlEscaped()
                    .replace(QStringLiteral("{betrag}"), geld(std::abs(differenz)).toHtmlEscaped());
  }
  return zeilen.join(QStringLiteral("<br>"));
}

void Verlaufsdiagramm::mouseMoveEvent(QMouseEvent* ereignis) {
  _angezeigt = hinweis_bei(ereignis->position());
  if (_angezeigt.isEmpty()) {
    QToolTip::hideText();
    setCursor(Qt::ArrowCursor);
  } else {
    setCursor(Qt::PointingHandCursor);
    QToolTip::showText(ereignis->globalPosition().toPoint(), _angezeigt, this);
  }
  QWidget::mouseMoveEvent(ereignis);
}

void Verlaufsdiagramm::leaveEvent(QEvent* ereignis) {
  _angezeigt.clear();
  QToolTip::hideText();
  setCursor(Qt::ArrowCursor);
  QWidget::leaveEvent(ereignis);
}
