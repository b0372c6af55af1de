#pragma once

#include <QLabel>

namespace cadrel::race {

// A fixed-size number tile; its text and look are set through styleTile.
class NumTile : public QLabel
{
public:
    NumTile(QWidget *parent, int width, int height, int fontSize, int radius);

    int fontSize() const { return m_fontSize; }
    int radius() const { return m_radius; }

private:
    int m_fontSize = 0;
    int m_radius = 0;
};

} // namespace cadrel::race
