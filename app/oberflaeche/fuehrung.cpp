#include "fuehrung.h"

#include <QRegion>

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "db.h"
#include "sprache.h"

namespace {

constexpr int BLASE_BREITE = 360;
constexpr int TEXT_HOEHE_MAX = 220;
constexpr int RAND = 16;            // bubble's distance from target and window edges
constexpr int LOCH_ZUGABE = 6;      // the bright hole is this much larger than the target
constexpr int LOCH_RADIUS = 8;
constexpr int ABDUNKLUNG = 150;     // alpha of the black veil
constexpr int NACHMESSEN_MS = 80;   // late layouts (tabs, scroll areas) settle within this

int halb_abgerundet(int wert) { return wert >= 0 ? wert / 2 : -((-wert + 1) / 2); }

// The bubble: title, scrollable explanation, counter and the three buttons.
class Sprechblase : public QFrame {
 public:
  explicit Sprechblase(QWidget* eltern) : QFrame(eltern) {
    setObjectName(QStringLiteral("rundgangBlase"));
    setFrameShape(QFrame::NoFrame);
    setFixedWidth(BLASE_BREITE);

    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(16, 14, 16, 12);
    spalte->setSpacing(8);

    titel = new QLabel(this);
    titel->setObjectName(QStringLiteral("rundgangTitel"));
    titel->setWordWrap(true);
    titel->setTextFormat(Qt::PlainText);
    QFont schrift = titel->font();
    schrift.setPixelSize(15);
    schrift.setWeight(QFont::Bold);
    titel->setFont(schrift);
    spalte->addWidget(titel);

    textbereich = new QScrollArea(this);
    textbereich->setObjectName(QStringLiteral("rundgangTextbereich"));
    textbereich->setWidgetResizable(true);
    textbereich->setFrameShape(QFrame::NoFrame);
    textbereich->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textbereich->setMaximumHeight(TEXT_HOEHE_MAX);
    text = new QLabel;
    text->setObjectName(QStringLiteral("rundgangText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textbereich->setWidget(text);
    textbereich->viewport()->setAutoFillBackground(false);
    text->setAutoFillBackground(false);
    spalte->addWidget(textbereich);

    auto* zeile = new QHBoxLayout;
    zaehler = new QLabel(this);
    zaehler->setObjectName(QStringLiteral("rundgangZaehler"));
    zeile->addWidget(zaehler);
    zeile->addStretch(1);
    ende = knopf(sprache::t(QStringLiteral("Beenden")), QStringLiteral("rundgangBeenden"));
    zurueck = knopf(sprache::t(QStringLiteral("◂ Zurück")), QStringLiteral("rundgangZurueck"));
    weiter = knopf(sprache::t(QStringLiteral("Weiter ▸")), QStringLiteral("rundgangWeiter"));
    weiter->setDefault(true);
    zeile->addWidget(ende);
    zeile->addWidget(zurueck);
    zeile->addWidget(weiter);
    spalte->addLayout(zeile);
  }

  QLabel* titel = nullptr;
  QLabel* text = nullptr;
  QScrollArea* textbereich = nullptr;
  QLabel* zaehler = nullptr;
  QPushButton* ende = nullptr;
  QPushButton* zurueck = nullptr;
  QPushButton* weiter = nullptr;

 private:
  // A click must not take the keyboard focus from the overlay, or the arrow keys would move
  // between the buttons instead of paging; Tab still reaches the buttons.
  QPushButton* knopf(const QString& beschriftung, const QString& name) {
    auto* k = new QPushButton(beschriftung, this);
    k->setObjectName(name);
    k->setFocusPolicy(Qt::TabFocus);
    return k;
  }
};

QString blasen_stil(const Farben& f) {
  return QStringLiteral(
             "QFrame#rundgangBlase { background: %1; border: 1px solid %2; border-radius: 10px; }"
             "QFrame#rundgangBlase QLabel { color: %3; background: transparent; }"
             "QLabel#rundgangTitel { font-size: 15px; font-weight: 700; }"
             "QScrollArea#rundgangTextbereich, QScrollArea#rundgangTextbereich > QWidget"
             " { background: transparent; border: none; }")
      .arg(f.flaeche, f.akzent, f.schrift);
}

}  // namespace

Rundgang::Rundgang(QWidget* wirt, std::vector<Rundgangschritt> schritte, const Farben& farben,
                   std::function<void()> fertig)
    : QWidget(wirt), _wirt(wirt), _schritte(std::move(schritte)), _farben(farben), _fertig(std::move(fertig)) {
  // Explicitly hidden, so that showing a not yet shown host does not show the overlay too.
  hide();
  setFocusPolicy(Qt::StrongFocus);

  auto* blase = new Sprechblase(this);
  blase->setStyleSheet(blasen_stil(_farben));
  _blase = blase;
  _titel = blase->titel;
  _text = blase->text;
  _textbereich = blase->textbereich;
  _zaehler = blase->zaehler;
  _zurueck = blase->zurueck;
  _weiter = blase->weiter;
  _ende = blase->ende;

  connect(_weiter, &QPushButton::clicked, this, [this] { _blaettern(1); });
  connect(_zurueck, &QPushButton::clicked, this, [this] { _blaettern(-1); });
  connect(_ende, &QPushButton::clicked, this, [this] { beenden(); });

  if (_wirt) _wirt->installEventFilter(this);
}

void Rundgang::starten() {
  if (_schritte.empty() || _beendet || !_wirt) return;
  _gestartet = true;
  _index = 0;
  setGeometry(_wirt->rect());
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
  _schritt_zeigen();
}

void Rundgang::beenden() {
  if (_beendet) return;
  _beendet = true;
  if (_wirt) _wirt->removeEventFilter(this);
  hide();
  deleteLater();
  if (_fertig) _fertig();
}

void Rundgang::_blaettern(int richtung) {
  if (!laeuft()) return;
  const int neu = _index + richtung;
  if (neu < 0) return;
  if (neu >= int(_schritte.size())) {
    beenden();
    return;
  }
  _index = neu;
  _schritt_zeigen();
}

void Rundgang::_schritt_zeigen() {
  const Rundgangschritt& schritt = _schritte[size_t(_index)];
  if (schritt.vor) {
    try {
      schritt.vor();
    } catch (...) {
      // A step whose preparation failed is still worth showing.
    }
  }
  // `vor` may have moved the focus (a tab switch); the keys belong to the tour.
  if (isVisible()) setFocus(Qt::OtherFocusReason);
  _ziel = schritt.ziel;

  _textbereich->verticalScrollBar()->setValue(0);
  _titel->setText(schritt.titel);
  _text->setText(schritt.text);

  const int anzahl = int(_schritte.size());
  _zaehler->setText(sprache::t(QStringLiteral("{a} von {b}"))
                        .replace(QStringLiteral("{a}"), QString::number(_index + 1))
                        .replace(QStringLiteral("{b}"), QString::number(anzahl)));
  _zurueck->setEnabled(_index > 0);
  _weiter->setText(_index == anzahl - 1 ? sprache::t(QStringLiteral("Fertig"))
                                        : sprache::t(QStringLiteral("Weiter ▸")));

  if (!_wirt) return;
  setGeometry(_wirt->rect());
  // Layouts triggered by `vor` arrive as posted events; user input waits, so no click can
  // end the tour underneath this call.
  const QPointer<Rundgang> selbst(this);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (!selbst || !laeuft()) return;
  _neu_vermessen();
  if (!selbst) return;
  if (_mitmachen && !_ziel_rechteck.isEmpty() && _ziel) {
    try {
      QWidget* ziel = _ziel();
      if (ziel && ziel->focusPolicy() != Qt::NoFocus) ziel->setFocus(Qt::OtherFocusReason);
    } catch (...) {
      // No target to hand the keys to: they stay with the tour.
    }
  }
  QTimer::singleShot(0, this, [this] { _neu_vermessen(); });
  QTimer::singleShot(NACHMESSEN_MS, this, [this] { _neu_vermessen(); });
}

void Rundgang::_neu_vermessen() {
  if (!isVisible() || !laeuft()) return;

  QWidget* ziel = nullptr;
  if (_ziel) {
    try {
      ziel = _ziel();
    } catch (...) {
      ziel = nullptr;
    }
  }

  if (ziel) {
    for (QWidget* w = ziel->parentWidget(); w; w = w->parentWidget()) {
      if (auto* bereich = qobject_cast<QScrollArea*>(w)) {
        bereich->ensureWidgetVisible(ziel, 40, 60);
        const QPointer<Rundgang> selbst(this);
        const QPointer<QWidget> gehalten(ziel);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!selbst || !laeuft()) return;
        if (!gehalten) ziel = nullptr;
        break;
      }
      if (w == _wirt) break;
    }
  }

  if (!ziel || !ziel->isVisible() || ziel->width() <= 0 || ziel->height() <= 0) {
    _ziel_rechteck = QRect();
  } else {
    const QPoint oben_links = mapFromGlobal(ziel->mapToGlobal(QPoint(0, 0)));
    _ziel_rechteck = QRect(oben_links, ziel->size())
                         .adjusted(-LOCH_ZUGABE, -LOCH_ZUGABE, LOCH_ZUGABE, LOCH_ZUGABE);
  }

  _blase_platzieren();
  _loch_durchlaessig();
  update();
}

// Widgets under a masked-out part of the overlay get the mouse; the frame along the hole's
// edge stays on the overlay, so it is still painted.
void Rundgang::_loch_durchlaessig() {
  if (!_mitmachen || _ziel_rechteck.isEmpty()) {
    clearMask();
    return;
  }
  setMask(QRegion(rect()).subtracted(QRegion(_ziel_rechteck.adjusted(LOCH_ZUGABE, LOCH_ZUGABE, -LOCH_ZUGABE,
                                                                      -LOCH_ZUGABE))));
}

void Rundgang::_blase_platzieren() {
  QSize groesse = _blase->sizeHint();
  if (_blase->hasHeightForWidth())
    groesse.setHeight(std::max(groesse.height(), _blase->heightForWidth(groesse.width())));
  _blase->resize(groesse);

  const int W = width(), H = height();
  const int w = _blase->width(), h = _blase->height();
  const QRect& r = _ziel_rechteck;
  const auto waagrecht = [&] { return std::min(std::max(r.left(), RAND), W - w - RAND); };

  int x = 0, y = 0;
  if (r.isEmpty()) {
    x = halb_abgerundet(W - w);
    y = halb_abgerundet(H - h);
  } else if (r.bottom() + RAND + h <= H) {
    y = r.bottom() + RAND;
    x = waagrecht();
  } else if (r.top() - RAND - h >= 0) {
    y = r.top() - RAND - h;
    x = waagrecht();
  } else {
    y = H - h - RAND;
    x = halb_abgerundet(W - w);
  }
  // On a small window this may cover the target; staying readable matters more.
  _blase->move(std::max(RAND, x), std::max(RAND, y));
  _blase->raise();
}

void Rundgang::paintEvent(QPaintEvent*) {
  QPainter maler(this);
  maler.setRenderHint(QPainter::Antialiasing);

  QPainterPath schleier;
  schleier.addRect(QRectF(rect()));
  const bool mit_ziel = !_ziel_rechteck.isEmpty();
  if (mit_ziel) {
    QPainterPath loch;
    loch.addRoundedRect(QRectF(_ziel_rechteck), LOCH_RADIUS, LOCH_RADIUS);
    schleier = schleier.subtracted(loch);
  }
  maler.fillPath(schleier, QColor(0, 0, 0, ABDUNKLUNG));

  if (mit_ziel) {
    maler.setPen(QPen(QColor(_farben.akzent), 2));
    maler.setBrush(Qt::NoBrush);
    maler.drawRoundedRect(QRectF(_ziel_rechteck), LOCH_RADIUS, LOCH_RADIUS);
  }
}

void Rundgang::mousePressEvent(QMouseEvent* ereignis) {
  // Neither the veil nor the bright hole passes a click on to the host's controls.
  ereignis->accept();
}

bool Rundgang::eventFilter(QObject* objekt, QEvent* ereignis) {
  if (objekt == _wirt && laeuft()) {
    const auto art = ereignis->type();
    // Show as well: a host closed and reopened during the tour needs the hole again.
    if (art == QEvent::Resize || art == QEvent::Move || art == QEvent::Show) {
      setGeometry(_wirt->rect());
      _neu_vermessen();
    }
  }
  return false;
}

void Rundgang::keyPressEvent(QKeyEvent* ereignis) {
  switch (ereignis->key()) {
    case Qt::Key_Escape:
      beenden();
      break;
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      _blaettern(1);
      break;
    case Qt::Key_Left:
      _blaettern(-1);
      break;
    default:
      QWidget::keyPressEvent(ereignis);
      return;
  }
  ereignis->accept();
}

namespace fuehrung {

QPushButton* tour_knopf(QWidget* dialog, Datenbank* db, std::function<std::vector<Rundgangschritt>()> schritte_fn,
                        const QString& tooltip) {
  auto* knopf = new QPushButton(QStringLiteral("?"), dialog);
  knopf->setProperty("rolle", QStringLiteral("tour"));  // narrow padding: else the "?" finds no room in 30 px
  knopf->setFixedWidth(30);
  knopf->setToolTip(!tooltip.isEmpty()
                        ? tooltip
                        : sprache::t(QStringLiteral(
                              "Geführte Tour durch dieses Fenster – hebt die Bedienelemente Schritt für Schritt hervor.")));
  if (db && !db->einstellung(einstellungstabelle::hilfe_knoepfe))
    knopf->hide();

  const QPointer<QWidget> ziel_dialog(dialog);
  QObject::connect(knopf, &QPushButton::clicked, knopf, [ziel_dialog, db, schritte_fn = std::move(schritte_fn)] {
    if (!ziel_dialog || !schritte_fn) return;
    if (ziel_dialog->property(LAUFENDE_TOUR).value<QObject*>()) return;

    const bool dunkel = db && db->einstellung(einstellungstabelle::thema) == QStringLiteral("dunkel");
    auto* tour = new Rundgang(ziel_dialog, schritte_fn(), theme::palette(dunkel), [ziel_dialog] {
      if (ziel_dialog) ziel_dialog->setProperty(LAUFENDE_TOUR, QVariant());
    });
    ziel_dialog->setProperty(LAUFENDE_TOUR, QVariant::fromValue<QObject*>(tour));
    // A tour deleted some other way must not block the button for good.
    QObject::connect(tour, &QObject::destroyed, ziel_dialog, [ziel_dialog, tour] {
      if (ziel_dialog && ziel_dialog->property(LAUFENDE_TOUR).value<QObject*>() == tour)
        ziel_dialog->setProperty(LAUFENDE_TOUR, QVariant());
    });
    tour->starten();
    // Without steps the tour never starts, so it must not hold the dialog's place either.
    if (!tour->laeuft()) tour->beenden();
  });
  return knopf;
}

}  // namespace fuehrung
