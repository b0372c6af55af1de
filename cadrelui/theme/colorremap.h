#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace cadrel {

// The light-to-dark pairs of colour texts ("#RRGGBB", upper case), in lookup order. No dark value
// is also a light value, so rewriting twice gives the same text as rewriting once.
const QList<QPair<QString, QString>> &darkColorMap();

// Rewrites the light hex colours (#RGB or #RRGGBB) of a stylesheet into their dark values; the
// text comes back unchanged unless the dark theme is installed. Colours outside the map, rgb(),
// named colours and four- or eight-digit hex stay as written.
QString remapColors(const QString &styleSheet);

} // namespace cadrel
