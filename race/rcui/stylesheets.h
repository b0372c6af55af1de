#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace cadrel::race {

class NumTile;

// Pins a fixed-height widget's content height to its height less both borders, so the
// application style sheet's paddings cannot make it grow.
QString heightCss(const QWidget *widget, qreal borderWidth);

void styleLabel(QLabel *label, qreal pixelSize, int weight, const QColor &color, bool raceFamily);

// Kinds: "ink", "outline", "stopOutline", "stop", "amber"; anything else is drawn "plain".
void styleButton(QPushButton *button, const QString &kind, qreal fontSize, int radius, int weight,
                 bool raceFamily);

// Kinds: 1 red, 2 quiet on the page colour, anything else neutral.
void styleTile(NumTile *tile, const QString &text, int kind);

} // namespace cadrel::race
