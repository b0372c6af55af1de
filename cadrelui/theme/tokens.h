#pragma once

#include <QColor>
#include <QString>

namespace cadrel {

// The theme's named colours, one process-wide value each. They hold the light values until the
// dark theme is installed at start; painted widgets and inline stylesheets read them, never
// literals of their own.
struct Tokens
{
    static QColor bg;
    static QColor border;
    static QColor ink;
    static QColor muted;
    static QColor faint;
    static QColor disabled;
    static QColor inverse;
    static QColor accent;
    static QColor red;
    static QColor green;
    static QColor surface;
    static QColor surfaceAlt;
    static QColor line;
    static QColor lineHover;
    static QColor borderHover;
    static QColor subtle;
    static QColor handle;
    static QColor inkSoft;
    static QColor inverseHover;
    static QColor blueText;
    static QColor blueSoft;
    static QColor redText;
    static QColor redSoft;
    static QColor greenText;
    static QColor greenSoft;
    static QColor greenLine;
    static QColor amber;
    static QColor amberText;
    static QColor amberSoft;
    static QColor amberWash;
    static QColor neutralSoft;
    static QColor shadow;
    static QColor onInverse;
    static QColor toggleOn;
    static QColor segmentThumb;
};

// Writes the dark values into the tokens. Only the theme installation calls it, before any
// widget exists; the four shared colours (accent, red, green, amber) stay as they are.
void applyDarkColors();

// "#rrggbb" (lower case) for use in inline stylesheets such as "color: %1;".
QString colorName(const QColor &color);

} // namespace cadrel
