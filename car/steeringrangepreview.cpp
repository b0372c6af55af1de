/*
 * Draws a steering range as coloured markers on a track. setValues stores the three channel values
 * and asks for a repaint, and paintEvent turns them into pixels through trackWidth and markerX, so
 * the markers and the filled range share one scale.
 */
#include "car/steeringrangepreview.h"

#include "cadrelui/theme/tokens.h"

#include <QPainter>

namespace rigvane {

namespace {

const QColor kRange(76, 194, 255);
const QColor kCentre(18, 166, 106);

} // namespace

SteeringRangePreview::SteeringRangePreview(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(30);
    setFixedHeight(30);
}

SteeringRangePreview::~SteeringRangePreview() = default;

void SteeringRangePreview::setValues(int left, int center, int right)
{
    m_left = left;
    m_center = center;
    m_right = right;
    update();
}

int SteeringRangePreview::markerX(int trackWidth, int value)
{
    // On a 400 px widget the track is 396 px, so 0 gives 0, 1024 gives 198 and 2047 gives 396,
    // where the 4 px marker still ends inside the widget.
    return int(float(value) / 2047.0f * float(trackWidth));
}

QSize SteeringRangePreview::sizeHint() const
{
    return QSize(400, 40);
}

QSize SteeringRangePreview::minimumSizeHint() const
{
    return QSize(200, 30);
}

void SteeringRangePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int track = trackWidth(width());

    painter.setPen(Qt::NoPen);
    painter.setBrush(cadrel::Tokens::subtle);
    painter.drawRoundedRect(QRect(2, 4, track, 6), 3, 3);

    const int xl = markerX(track, m_left);
    const int xr = markerX(track, m_right);
    QColor selected = kRange;
    selected.setAlpha(80);
    painter.setBrush(selected);
    // The 2 px shift starts and ends the fill at the middle of the 4 px markers.
    painter.drawRect(QRect(xl + 2, 5, xr - xl, 4));

    painter.setBrush(kRange);
    painter.drawRoundedRect(QRect(xl, 1, 4, 12), 2, 2);
    painter.drawRoundedRect(QRect(xr, 1, 4, 12), 2, 2);

    // Drawn after the range markers, so the centre stays visible where they overlap.
    painter.setBrush(kCentre);
    painter.drawRoundedRect(QRect(markerX(track, m_center), 1, 4, 12), 2, 2);

    QFont small = font();
    small.setPointSize(8);
    painter.setFont(small);
    painter.setPen(cadrel::Tokens::faint);
    painter.drawText(QRect(width() - 42, 14, 40, 16), Qt::AlignRight, QString::number(m_right));
}

} // namespace rigvane
