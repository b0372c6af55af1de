/*
 * Fixes the tile's size and keeps font size and radius readable for later styling; it starts with
 * an empty text.
 */
#include "numtile.h"

#include "stylesheets.h"

namespace cadrel::race {

NumTile::NumTile(QWidget *parent, int width, int height, int fontSize, int radius)
    : QLabel(parent)
    , m_fontSize(fontSize)
    , m_radius(radius)
{
    setTextFormat(Qt::PlainText);
    setFixedSize(width, height);
    setAlignment(Qt::AlignCenter);
    styleTile(this, QString(), 0);
}

} // namespace cadrel::race
