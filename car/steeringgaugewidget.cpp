#include "car/steeringgaugewidget.h"

#include "cadrelui/components/paintcache.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QFontMetricsF>
#include <QPaintEvent>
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
    , m_still(new cadrel::PaintCache(this))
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

void SteeringGaugeWidget::placeParts()
{
    // The circle is a square of side s - t centred on the smaller side s, t the stroke.
    m_placedFor = size();
    const QRectF area = rect();
    const qreal s = qMin(area.width(), area.height());
    m_stroke = s * 8.0 / 140.0;
    m_circle = QRectF(0, 0, s - m_stroke, s - m_stroke);
    m_circle.moveCenter(area.center());
    m_numberFont = cadrel::font(s * 30.0 / 140.0, 600);
    m_numberFont.setStyleStrategy(QFont::PreferAntialias);
    const qreal h = QFontMetricsF(m_numberFont).height();
    m_numberRect = QRectF(0, area.center().y() - 0.62 * h, area.width(), h);
}

void SteeringGaugeWidget::paintStillParts(QPainter &p) const
{
    const qreal s = qMin(width(), height());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(cadrel::Tokens::subtle, m_stroke, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.drawEllipse(m_circle);
    // The caption lies under the number, clear of the ring and the arc: drawn before the arc it
    // looks as drawn after it.
    p.setFont(cadrel::font(s * 12.0 / 140.0, 400));
    p.setPen(cadrel::Tokens::faint);
    p.drawText(QRectF(0, m_numberRect.bottom() - 2, width(), s * 0.14), Qt::AlignHCenter | Qt::AlignTop,
               m_caption);
}

int SteeringGaugeWidget::stillPartBuilds() const
{
    return m_still->picturesMade();
}

void SteeringGaugeWidget::paintEvent(QPaintEvent *event)
{
    if (m_placedFor != size())
        placeParts();
    // The ring and the caption come from a picture kept until the size, the pixel ratio or the
    // theme's colours change.
    const QString key = QString::number(cadrel::Tokens::subtle.rgba(), 16) + QLatin1Char('/')
        + QString::number(cadrel::Tokens::faint.rgba(), 16) + QLatin1Char('/') + m_caption;
    m_still->picture(size(), key, [this](QPainter &picture) { paintStillParts(picture); });
    QPainter p(this);
    m_still->draw(p, event->region());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);

    if (std::fabs(m_value) > 0.002f) {
        p.setPen(QPen(cadrel::Tokens::accent, m_stroke, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        p.drawArc(m_circle, 90 * 16, int(-m_value * 180.0f * 16.0f));
    }
    p.setFont(m_numberFont);
    p.setPen(cadrel::Tokens::ink);
    p.drawText(m_numberRect, Qt::AlignHCenter | Qt::AlignVCenter, angleText());
}

} // namespace rigvane
