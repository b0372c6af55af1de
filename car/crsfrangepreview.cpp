/*
 * Draws three labelled horizontal bars whose filled part shows each stored value as a share of
 * 2047. setValues replaces the numbers and schedules a repaint; paintEvent then derives the track
 * width from the widget's width, and fillWidth scales each value to it. The column positions used
 * here must agree with the 114 pixels that trackWidth subtracts.
 */
#include "car/crsfrangepreview.h"

#include "cadrelui/theme/tokens.h"

#include <QPainter>

namespace rigvane {

namespace {

constexpr int RowHeight = 22;
constexpr int TrackLeft = 62;

} // namespace

CrsfRangePreview::CrsfRangePreview(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(60);
}

CrsfRangePreview::~CrsfRangePreview() = default;

void CrsfRangePreview::setValues(int fullReverse, int neutral, int fullForward)
{
    m_fullReverse = fullReverse;
    m_neutral = neutral;
    m_fullForward = fullForward;
    update();
}

// Scales in float and cuts off the fraction: on a 286 pixel track, 992 gives 138.6 and is drawn as
// 138. Nothing is clamped, so the bar stays inside its track only for values from 0 to 2047.
int CrsfRangePreview::fillWidth(int trackWidth, int value)
{
    return int(float(trackWidth) * float(value) / 2047.0f);
}

QSize CrsfRangePreview::sizeHint() const
{
    return QSize(400, 80);
}

QSize CrsfRangePreview::minimumSizeHint() const
{
    return QSize(200, 60);
}

void CrsfRangePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At a width of 400 the track is 286 pixels, from 62 to 348, which leaves 2 pixels before the
    // value column at 350.
    const int track = trackWidth(width());
    QFont small = font();
    small.setPointSize(8);
    painter.setFont(small);

    struct Row
    {
        const char *name;
        int value;
        QColor colour;
    };
    // The names are drawn as they stand, like the numbers beside them.
    const Row rows[] = {
        {"Reverse", m_fullReverse, QColor(229, 38, 43)},
        {"Neutral", m_neutral, QColor(76, 194, 255)},
        {"Forward", m_fullForward, QColor(18, 166, 106)},
    };
    for (int i = 0; i < 3; ++i) {
        const Row &row = rows[i];
        const int y = RowHeight * i;
        painter.setPen(cadrel::Tokens::faint);
        painter.drawText(QRect(2, y, 60, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromLatin1(row.name));
        painter.setPen(Qt::NoPen);
        painter.setBrush(cadrel::Tokens::subtle);
        painter.drawRoundedRect(QRect(TrackLeft, y + 8, track, 6), 3, 3);
        painter.setBrush(row.colour);
        painter.drawRoundedRect(QRect(TrackLeft, y + 8, fillWidth(track, row.value), 6), 3, 3);
        painter.setPen(row.colour);
        // Right-aligned inside the widget, so the last digit is never clipped.
        painter.drawText(QRect(width() - 50, y, 48, RowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(row.value));
    }
}

} // namespace rigvane
