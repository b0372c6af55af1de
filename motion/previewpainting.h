#pragma once

#include <QColor>
#include <QString>

class QPainter;
class QRect;

namespace rigvane {

// The drawing steps the preview views share: the rounded panel behind each view, its caption
// and value line, signed numbers and a colour blend.

// The view's background card: a rounded rectangle in the alternate surface colour.
void drawPreviewPanel(QPainter &painter, const QRect &rect);
// The caption at the top left (muted) and the value at the top right (ink, monospaced).
// The width a view needs for its header's caption and value side by side.
int previewHeaderWidth(const QString &caption, const QString &value);
// The caption as the header draws it in a view of that width: whole where it fits, else elided.
QString previewCaptionText(const QString &caption, const QString &value, int width);
void drawPreviewHeader(QPainter &painter, const QRect &rect, const QString &caption,
                       const QString &value);
// x with the given decimals, "+" in front of positive values from 0.05 up, then the suffix.
// Halves round away from zero; a value that only rounds to zero from below keeps no minus.
QString signedNumber(float x, int decimals, const QString &suffix = QString());
// a blended towards b by t (clamped to 0..1), fully opaque.
QColor mixColor(const QColor &a, const QColor &b, float t);
// A coloured dot as rich text: green when on, faint otherwise.
QString previewStatusDot(bool on);

} // namespace rigvane
