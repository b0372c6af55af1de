#pragma once

#include <QColor>

namespace cadrel::race {

// The race screens' own colours, one fixed table per theme.
struct Palette
{
    QColor page;
    QColor card;
    QColor ink;
    QColor muted;
    QColor line;
    QColor stroke;
    QColor fill;
    QColor red;
    QColor redText;
    QColor greenText;
    QColor green;
    QColor amber;
    QColor onInk;
    QColor onInkMuted;
};

extern const Palette lightPalette;
extern const Palette darkPalette;

// The table of the theme chosen at start-up.
const Palette &palette();

} // namespace cadrel::race
