/*
 * Paints the curve from its stored points: setPoints() replaces them and asks for a repaint, and
 * paintEvent() maps them through plotPoint() and draws the ground, frame, grid, line and dots in
 * that order, later layers covering earlier ones. Colours are remapped at every paint rather than
 * kept.
 */
#include "heli/curvepreviewwidget.h"

#include "cadrelui/theme/colorremap.h"
#include "heli/helidialogstyle.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace rigvane {

namespace {

constexpr int Inset = 6;

QColor remapped(QLatin1String colour)
{
    return QColor(cadrel::remapColors(colour));
}

} // namespace

CurvePreviewWidget::CurvePreviewWidget(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(200, 130);
}

void CurvePreviewWidget::setPoints(const Points &points)
{
    m_points = points;
    update();
}

QSize CurvePreviewWidget::sizeHint() const
{
    return QSize(200, 130);
}

// Needs i in 0..4, as the array access is unchecked. In a 200 x 130 widget the plot runs from x 6
// to 194 and y 6 to 124, so point 1 at 0.25 lands at x = 6 + 188 * 0.25 = 53 and y = 124 - 0.25 *
// 118 = 94.5.
QPointF CurvePreviewWidget::plotPoint(const QRectF &plot, const Points &points, int i)
{
    return QPointF(plot.left() + plot.width() * i * 0.25,
                   plot.bottom() - double(std::clamp(points[std::size_t(i)], 0.0f, 1.0f)) * plot.height());
}

void CurvePreviewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The plot follows the theme like its lines do; a fixed light ground hid the dark-theme curve.
    painter.fillRect(rect(), remapped(QLatin1String("#F3F5F8")));

    const QRectF plot = QRectF(rect()).adjusted(Inset, Inset, -Inset, -Inset);
    painter.setPen(QPen(remapped(helistyle::Line), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    painter.setPen(QPen(remapped(helistyle::Inset), 1, Qt::DashLine));
    for (int i = 1; i <= 3; ++i) {
        const double x = plot.left() + plot.width() * i * 0.25;
        const double y = plot.top() + plot.height() * i * 0.25;
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    const QColor curve = remapped(helistyle::Text);
    QPolygonF line;
    for (int i = 0; i < int(m_points.size()); ++i)
        line << plotPoint(plot, m_points, i);
    painter.setPen(QPen(curve, 2));
    painter.drawPolyline(line);

    // Without a pen the dots are plain discs of radius 3, with no outline to widen them.
    painter.setPen(Qt::NoPen);
    painter.setBrush(curve);
    for (const QPointF &point : line)
        painter.drawEllipse(point, 3.0, 3.0);
}

} // namespace rigvane
