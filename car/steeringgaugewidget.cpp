#include "car/steeringgaugewidget.h"

#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace rigvane {

namespace {

// Half away from zero, as the angle text is read.
int roundHalfAway(float v)
{
    return int(std::lround(double(v)));
}

} // namespace

SteeringGaugeWidget::SteeringGaugeWidget(QWidget *parent)
    : QWidget(parent)
    , m_caption(QStringLiteral("Steering"))
{
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize SteeringGaugeWidget::sizeHint() const
{
    return QSize(140, 140);
}

QSize SteeringGaugeWidget::minimumSizeHint() const
{
    return QSize(120, 120);
}

void SteeringGaugeWidget::setValue(float value)
{
    // NaN fails both comparisons and ends at the left stop: a broken reading never shows centre.
    float v = value;
    if (v > 1.0f)
        v = 1.0f;
    else if (!(v >= -1.0f))
        v = -1.0f;
    if (qFuzzyCompare(v, m_value))
        return;
    m_value = v;
    update();
}

void SteeringGaugeWidget::setValue(float value, float degrees)
{
    if (!m_hasDegrees || roundHalfAway(degrees) != roundHalfAway(m_degrees)) {
        m_degrees = degrees;
        m_hasDegrees = true;
        update();
    }
    setValue(value);
}

QString SteeringGaugeWidget::angleText() const
{
    const int number = m_hasDegrees ? roundHalfAway(m_degrees) : int(m_value * 180.0f);
    return QString::number(number) + QChar(0x00B0);
}

void SteeringGaugeWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);

    const QRectF area = rect();
    const qreal s = qMin(area.width(), area.height());
    const qreal t = s * 8.0 / 140.0;
    QRectF circle(0, 0, s - t, s - t);
    circle.moveCenter(area.center());

    p.setPen(QPen(cadrel::Tokens::subtle, t, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.drawEllipse(circle);

    if (std::fabs(m_value) > 0.002f) {
        p.setPen(QPen(cadrel::Tokens::accent, t, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        p.drawArc(circle, 90 * 16, int(-m_value * 180.0f * 16.0f));
    }

    QFont numberFont = cadrel::font(s * 30.0 / 140.0, 600);
    numberFont.setStyleStrategy(QFont::PreferAntialias);
    const qreal h = QFontMetricsF(numberFont).height();
    const QRectF numberRect(0, area.center().y() - 0.62 * h, area.width(), h);
    p.setFont(numberFont);
    p.setPen(cadrel::Tokens::ink);
    p.drawText(numberRect, Qt::AlignHCenter | Qt::AlignVCenter, angleText());

    p.setFont(cadrel::font(s * 12.0 / 140.0, 400));
    p.setPen(cadrel::Tokens::faint);
    p.drawText(QRectF(0, numberRect.bottom() - 2, area.width(), s * 0.14),
               Qt::AlignHCenter | Qt::AlignTop, m_caption);
}

} // namespace rigvane
