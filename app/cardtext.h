#pragma once

#include <QString>

class QLabel;

namespace rigvane {

// The title and description labels the chooser cards share.
QLabel *makeCardTitle(const QString &text, qreal pixelSize, qreal letterSpacing);
// Word-wrapped, muted; the line height is a percentage of the font's (100 = normal).
QLabel *makeCardDescription(const QString &text, qreal pixelSize, int lineHeightPercent = 100);

} // namespace rigvane
