#pragma once
// The program's control icons and its logo, painted in code in the colour and at the size the
// caller asks for. An icon carries its colour fixed: its owner paints it again after a theme
// switch. Nothing is cached; every call paints anew. GUI thread only.

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QString>

#include <map>

namespace symbole {

// Draws one icon on a painter whose canvas is g × g pixels.
using Zeichner = void (*)(QPainter& maler, int g, const QColor& farbe);

// The icon table: name → drawing (27 names).
const std::map<QString, Zeichner>& ZEICHNER();

// An icon holding one groesse × groesse bitmap; an unknown name gives a transparent one.
QIcon symbol(const QString& name, const QString& farbe = QStringLiteral("#0f1319"), int groesse = 18);

// The logo bitmap. The second colour is accepted for callers that pass one and changes nothing.
QPixmap logo(int groesse = 32, const QString& farbe = QStringLiteral("#0b62d4"), const QString& zweitfarbe = {});
QIcon logo_symbol(int groesse = 32, const QString& farbe = QStringLiteral("#0b62d4"));
// The logo drawing itself, on any painter whose canvas is g × g pixels.
void logo_zeichnen(QPainter& maler, int g, const QColor& farbe);

// A transparent g × g bitmap (device pixel ratio 1) with an antialiased painter on it.
class Leinwand {
 public:
  explicit Leinwand(int groesse);
  Leinwand(const Leinwand&) = delete;
  Leinwand& operator=(const Leinwand&) = delete;

  QPainter& maler() { return _maler; }
  // Ends the painter and hands out the bitmap.
  QPixmap fertig();

 private:
  QPixmap _bild;
  QPainter _maler;
};

Leinwand _leinwand(int groesse);

// The standard pen: width max(1.2, g × staerke / 18), round caps and joins; clears the brush.
void _stift(QPainter& maler, const QColor& farbe, int groesse, double staerke = 1.6);

}  // namespace symbole
