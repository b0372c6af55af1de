/*
 * Builds style sheet strings from the current palette and sets them on labels, buttons and number
 * tiles. The colours and heights are written into the string at the time of the call, so a later
 * change of palette or height shows only after styling again. Buttons also go through heightCss,
 * which turns a fixed height into a content height.
 */
#include "stylesheets.h"

#include "numtile.h"
#include "palette.h"
#include "racefont.h"

#include "cadrelui/theme/tokens.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace cadrel::race {

using cadrel::colorName;

QString heightCss(const QWidget *widget, qreal borderWidth)
{
    // A widget with no height limit reports Qt's very large default maximum, so there is nothing
    // to pin and only the minimum is cleared.
    const int maxHeight = widget->maximumHeight();
    if (maxHeight >= 4000)
        return QStringLiteral("min-height: 0;");
    // A 44 pixel button with 1.5 pixel borders gets 44 - 3 = 41. Rounding up keeps a fraction from
    // costing a pixel, and the floor of 0 keeps the CSS valid for very low widgets.
    const int inner = qMax(0, int(std::ceil(maxHeight - 2 * borderWidth)));
    return QStringLiteral("min-height: %1px; max-height: %1px;").arg(inner);
}

void styleLabel(QLabel *label, qreal pixelSize, int weight, const QColor &color, bool raceFamily)
{
    label->setStyleSheet(QStringLiteral("QLabel { %1 color: %2; background: transparent; border: none; }")
                             .arg(fontCss(pixelSize, weight, raceFamily), colorName(color)));
}

// The button's height must be fixed before this call, because heightCss reads it only once.
void styleButton(QPushButton *button, const QString &kind, qreal fontSize, int radius, int weight,
                 bool raceFamily)
{
    const Palette &p = palette();
    const auto solid = [](const QColor &c) { return QStringLiteral("1.5px solid %1").arg(colorName(c)); };
    const QString none = QStringLiteral("none");
    const QString transparent = QStringLiteral("transparent");
    // These defaults are the plain look. Each kind below overrides only what differs, so an
    // unknown kind falls through with no border or background.
    QString text = colorName(p.ink);
    QString background = transparent;
    QString border = none;
    const QString disabledText = colorName(p.muted);
    QString disabledBackground = transparent;
    QString disabledBorder = none;
    if (kind == QLatin1String("ink")) {
        text = colorName(p.onInk);
        background = colorName(p.ink);
        disabledBackground = colorName(p.fill);
    } else if (kind == QLatin1String("outline")) {
        border = solid(p.stroke);
        disabledBorder = solid(p.line);
    } else if (kind == QLatin1String("stopOutline")) {
        text = colorName(p.redText);
        background = colorName(p.fill);
        border = solid(p.red);
        disabledBackground = colorName(p.fill);
        disabledBorder = solid(p.line);
    } else if (kind == QLatin1String("stop")) {
        text = QStringLiteral("#FFFFFF");
        background = colorName(p.red);
        disabledBackground = colorName(p.fill);
    } else if (kind == QLatin1String("amber")) {
        text = colorName(p.onInk);
        background = colorName(p.amber);
        disabledBackground = colorName(p.fill);
    }
    button->setCursor(Qt::PointingHandCursor);
    const QString sheet =
        QStringLiteral("QPushButton { %1 color: %2; background: %3; border: %4; border-radius: %5px; "
                       "padding: 0 14px; %9 }QPushButton:disabled { color: %6; background: %7; border: %8; }");
    // One arg() call fills all nine places in a single pass, by number and not by position: the
    // height is last here but stands before the disabled rule as %9. Only a kind with a border has
    // 1.5 pixels per side taken off.
    button->setStyleSheet(sheet.arg(fontCss(fontSize, weight, raceFamily), text, background, border,
                                    QString::number(radius), disabledText, disabledBackground, disabledBorder,
                                    heightCss(button, border == none ? 0.0 : 1.5)));
}

void styleTile(NumTile *tile, const QString &text, int kind)
{
    const Palette &p = palette();
    QString color = colorName(p.ink);
    QString background = colorName(p.fill);
    if (kind == 1) {
        color = QStringLiteral("#ffffff");
        background = colorName(p.red);
    } else if (kind == 2) {
        color = colorName(p.muted);
        background = colorName(p.page);
    }
    tile->setText(text);
    tile->setStyleSheet(QStringLiteral("QLabel { %1 color: %2; background: %3; border: none; border-radius: %4px; }")
                            .arg(fontCss(tile->fontSize(), 700, true), color, background)
                            .arg(tile->radius()));
}

} // namespace cadrel::race
