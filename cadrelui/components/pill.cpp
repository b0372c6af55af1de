#include "cadrelui/components/pill.h"

#include "cadrelui/components/loopanimation.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/theme/tone.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace cadrel {

namespace {

QFont headerLabelFont() { return cadrel::font(13, 400); }
QFont headerValueFont() { return cadrel::font(13, 500); }

} // namespace

Pill::Pill(QWidget *parent, int kind)
    : QWidget(parent)
    , m_kind(kind)
    , m_height(kind == Header ? 34 : 28)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setTone(int tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    update();
}

void Pill::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void Pill::setLabelValue(const QString &label, const QString &value)
{
    if (label == m_label && value == m_value)
        return;
    m_label = label;
    m_value = value;
    updateGeometry();
    update();
}

void Pill::setPulsing(bool pulsing)
{
    if (pulsing == m_pulsing)
        return;
    m_pulsing = pulsing;
    updateAnimation();
    update();
}

void Pill::setPulsePeriod(int ms)
{
    m_pulsePeriod = ms;
    if (m_pulse)
        m_pulse->setDuration(ms);
}

void Pill::setDotVisible(bool visible)
{
    m_dotVisible = visible;
    updateGeometry();
    update();
}

void Pill::setHeight(int pixels)
{
    m_height = pixels;
    updateGeometry();
    update();
}

void Pill::setClickable(bool clickable)
{
    m_clickable = clickable;
    setAttribute(Qt::WA_Hover, clickable);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

int Pill::statusStartX() const
{
    return m_height < 25 ? 9 : 11;
}

QFont Pill::statusFont() const
{
    return m_height > 24 ? cadrel::font(12.5, 500) : cadrel::font(12, 500);
}

QSize Pill::sizeHint() const
{
    if (m_kind == Header) {
        int width = (m_dotVisible ? 29 : 14) + QFontMetrics(headerLabelFont()).horizontalAdvance(m_label);
        if (!m_value.isEmpty())
            width += 6 + QFontMetrics(headerValueFont()).horizontalAdvance(m_value);
        return QSize(width + 14, m_height);
    }
    const int width = 2 * statusStartX() + (m_dotVisible ? 13 : 0)
        + QFontMetrics(statusFont()).horizontalAdvance(m_text);
    return QSize(width, m_height);
}

QSize Pill::minimumSizeHint() const
{
    return sizeHint();
}

void Pill::updateAnimation()
{
    const bool active = m_pulsing && isVisible() && Motion::enabled();
    if (active && !m_pulse) {
        m_pulse = makeLoopAnimation(this, m_pulsePeriod);
        connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_dotOpacity = 1.0 - 0.65 * std::sin(v.toDouble() * M_PI);
            update();
        });
    }
    if (!m_pulse)
        return;
    if (!active) {
        m_pulse->stop();
        m_dotOpacity = 1.0;
    } else if (m_pulse->state() != QAbstractAnimation::Running) {
        m_pulse->start();
    }
}

void Pill::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_clickable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void Pill::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void Pill::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    const qreal cy = r.center().y();

    if (m_kind == Header) {
        const bool lit = m_clickable && m_hovered;
        QColor fill = Tokens::surface;
        fill.setAlphaF(lit ? 1.0f : 0.8f);
        p.setPen(QPen(lit ? Tokens::borderHover : Tokens::line, 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, radius, radius);

        qreal x = 14;
        if (m_dotVisible) {
            QColor dot = toneDot(m_tone);
            dot.setAlphaF(float(m_dotOpacity));
            p.setPen(Qt::NoPen);
            p.setBrush(dot);
            p.drawEllipse(QPointF(17.5, cy), 3.5, 3.5);
            x = 29;
        }
        const int labelAdvance = QFontMetrics(headerLabelFont()).horizontalAdvance(m_label);
        p.setFont(headerLabelFont());
        p.setPen(Tokens::muted);
        p.drawText(QRectF(x, 0, labelAdvance + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
        if (!m_value.isEmpty()) {
            const qreal valueX = x + labelAdvance + 6;
            p.setFont(headerValueFont());
            p.setPen(Tokens::ink);
            p.drawText(QRectF(valueX, 0, width() - valueX, height()), Qt::AlignLeft | Qt::AlignVCenter, m_value);
        }
        return;
    }

    p.setPen(Qt::NoPen);
    p.setBrush(toneBackground(m_tone));
    p.drawRoundedRect(r, radius, radius);

    const QColor textColor = toneForeground(m_tone);
    qreal x = statusStartX();
    if (m_dotVisible) {
        QColor dot = textColor;
        dot.setAlphaF(float(m_dotOpacity));
        p.setBrush(dot);
        p.drawEllipse(QPointF(x + 3, cy), 3, 3);
        x += 13;
    }
    p.setFont(statusFont());
    p.setPen(textColor);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

void Pill::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateAnimation();
}

void Pill::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateAnimation();
}

} // namespace cadrel
