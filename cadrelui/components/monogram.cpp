/*
 * Paints a fixed-size square tile with a short text in its middle. The corner radius is derived
 * once from the size at construction, while the colours are chosen at each paint from the style,
 * with the text colour open to an override.
 */
#include "cadrelui/components/monogram.h"

#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QPainter>

namespace cadrel {

namespace {

// Steps rather than a proportion: 56 and up gives 16, 52 to 55 gives 15, and anything smaller
// gives 12.
int radiusForSize(int size)
{
    if (size >= 56)
        return 16;
    if (size >= 52)
        return 15;
    return 12;
}

} // namespace

Monogram::Monogram(const QString &text, int style, int size, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_style(style)
    , m_size(size)
    , m_radius(radiusForSize(size))
{
    setFixedSize(size, size);
}

void Monogram::setTextColor(const QColor &color)
{
    // The device rows set their colour on every status refresh: only a new one repaints.
    if (color == m_textColor)
        return;
    // Setting an invalid colour brings the style's own ink back at the next paint.
    m_textColor = color;
    update();
}

void Monogram::paintEvent(QPaintEvent *)
{
    QColor background;
    QColor ink;
    switch (m_style) {
    case Red:
        background = Tokens::redSoft;
        ink = Tokens::redText;
        break;
    case Blue:
        background = Tokens::blueSoft;
        ink = Tokens::blueText;
        break;
    case Outline:
        background = Tokens::surface;
        ink = Tokens::ink;
        break;
    case Neutral:
    // The style is a plain int, so a number outside the enum lands here and looks neutral.
    default:
        background = Tokens::neutralSoft;
        ink = Tokens::faint;
        break;
    }
    if (m_textColor.isValid())
        ink = m_textColor;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_style == Outline)
        p.setPen(QPen(Tokens::line, 1));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(background);
    // The half-pixel inset puts the one-pixel outline on pixel centres, inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);

    // Below 40 the font size is 12, from 40 to 51 it is 13, and from 52 it is 18.
    QFont f = cadrel::font(m_size < 40 ? 12 : m_size < 52 ? 13 : 18, 700);
    f.setLetterSpacing(QFont::PercentageSpacing, 98);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace cadrel
