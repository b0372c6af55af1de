/*
 * Paints a capsule in two layers: a cached face with the background and texts, and a dot drawn
 * over it at the pulse's opacity. Setters that affect the look request a repaint, and paintEvent
 * prepares the text layouts, fetches the face under a key made of the visible state, blends the
 * exposed part and adds the dot. The pulse timer feeds setPulsePhase, which repaints the dot's
 * rectangle alone, so a pulse step leaves the cached face as it is. Sizes and text positions are
 * computed separately in sizeHint and paintFace and have to agree.
 */
#include "cadrelui/components/pill.h"

#include "cadrelui/components/paintcache.h"
#include "cadrelui/components/pulsetimer.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/theme/tone.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace cadrel {

namespace {

QFont headerLabelFont() { return cadrel::font(13, 400); }
QFont headerValueFont() { return cadrel::font(13, 500); }

QStaticText plainLayout(const QString &text, const QFont &font)
{
    QStaticText layout(text);
    // Outside texts reach the pills: never read as markup.
    layout.setTextFormat(Qt::PlainText);
    layout.setPerformanceHint(QStaticText::AggressiveCaching);
    // Prepared with the font that drawLayout later sets on the painter; another font there would
    // force a new layout while drawing.
    layout.prepare(QTransform(), font);
    return layout;
}

// As drawText with AlignLeft | AlignVCenter in the box, from the layout made once: the line
// centred on the box's height, and cut at the box's right edge if it does not fit.
void drawLayout(QPainter &p, const QRectF &box, const QStaticText &layout, const QFont &font)
{
    if (layout.text().isEmpty())
        return;
    const QFontMetricsF metrics(font);
    const QPointF topLeft(box.x(), box.y() + (box.height() - metrics.height()) / 2);
    p.setFont(font);
    if (layout.size().width() <= box.width()) {
        p.drawStaticText(topLeft, layout);
        return;
    }
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.drawStaticText(topLeft, layout);
    p.restore();
}

} // namespace

Pill::Pill(QWidget *parent, int kind)
    : QWidget(parent)
    , m_kind(kind)
    , m_height(kind == Header ? 34 : 28)
    , m_face(new PaintCache(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setTone(int tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    // A tone changes colours only, so the layouts and the geometry stay valid.
    update();
}

void Pill::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The layouts are rebuilt at the next paint, so several changes in a row cost one layout.
    m_textsPrepared = false;
    updateGeometry();
    update();
}

void Pill::setLabelValue(const QString &label, const QString &value)
{
    if (label == m_label && value == m_value)
        return;
    m_label = label;
    m_value = value;
    m_textsPrepared = false;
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
    // Without a timer yet, the stored period is used when updateAnimation creates one.
    if (m_pulse)
        m_pulse->setPeriod(ms);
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
    // The height picks the status font, so crossing the limit between 24 and 25 needs new layouts.
    m_textsPrepared = false;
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
    // Has to switch at the same height as statusStartX: 24 gives the smaller font and margin, 25
    // the larger ones.
    return m_height > 24 ? cadrel::font(12.5, 500) : cadrel::font(12, 500);
}

QSize Pill::sizeHint() const
{
    if (m_kind == Header) {
        // With a dot, the label starts at 29: a margin of 14, the dot's 7 and a gap of 8. A label
        // of 40 and a value of 30 then give 29 + 40 + 6 + 30 + 14 = 119.
        int width = (m_dotVisible ? 29 : 14) + QFontMetrics(headerLabelFont()).horizontalAdvance(m_label);
        if (!m_value.isEmpty())
            width += 6 + QFontMetrics(headerValueFont()).horizontalAdvance(m_value);
        return QSize(width + 14, m_height);
    }
    // The 13 is the dot's 6 plus a gap of 7. At the default height, a text 50 wide with a dot
    // gives 22 + 13 + 50 = 85.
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
    // Pulsing is a wish; the timer runs only while the pill is visible and motion is enabled. The
    // motion setting is read here, so a change to it takes effect at the next call.
    const bool active = m_pulsing && isVisible() && Motion::enabled();
    if (active && !m_pulse) {
        m_pulse = new PulseTimer(m_pulsePeriod, this);
        connect(m_pulse, &PulseTimer::phaseChanged, this, &Pill::setPulsePhase);
    }
    if (!m_pulse)
        return;
    if (!active) {
        m_pulse->stop();
        // Back to full opacity, or the dot would stay at whatever shade the last step left.
        setPulsePhase(0);
    } else {
        m_pulse->start();
    }
}

void Pill::setPulsePhase(qreal phase)
{
    // Half a sine wave: opacity is 1 at phase 0, 0.35 at 0.5 and 1 again at phase 1, so the loop
    // wraps without a jump.
    const qreal opacity = 1.0 - 0.65 * std::sin(phase * M_PI);
    // A shade the eye cannot tell from the last one repaints nothing.
    const bool same = qRound(opacity * 255) == qRound(m_dotOpacity * 255);
    m_dotOpacity = opacity;
    if (same)
        return;
    // The pill is see-through: what lies under the dot is painted with it, in the same frame.
    update(dotRect());
}

QRect Pill::dotRect() const
{
    if (!m_dotVisible)
        return QRect();
    // As the paint: the middle of the outline drawn half a pixel in.
    const qreal cy = height() / 2.0;
    // Both dots with a pixel of antialiasing around them.
    const QRectF dot = m_kind == Header ? QRectF(14, cy - 3.5, 7, 7)
                                        : QRectF(statusStartX(), cy - 3, 6, 6);
    // Must cover what paintDot draws. A status dot in a pill 28 high spans 11 to 17 both ways, so
    // the result starts at 10, 10 and is 8 by 8.
    return dot.adjusted(-1, -1, 1, 1).toAlignedRect();
}

void Pill::prepareTexts()
{
    if (m_textsPrepared)
        return;
    if (m_kind == Header) {
        m_labelLayout = plainLayout(m_label, headerLabelFont());
        m_valueLayout = plainLayout(m_value, headerValueFont());
    } else {
        m_textLayout = plainLayout(m_text, statusFont());
    }
    m_textsPrepared = true;
}

void Pill::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the pill and released outside does not click; such releases go to the
    // base class.
    if (m_clickable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void Pill::enterEvent(QEnterEvent *event)
{
    // Tracked for pills that are not clickable too; the key and the face combine it with
    // m_clickable, so there it changes nothing visible.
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

void Pill::paintEvent(QPaintEvent *event)
{
    // Has to come before the picture is requested: paintFace is const and reads the layouts as
    // they are.
    prepareTexts();
    // Anything paintFace reads that can change must be in this key, or an old face stays on
    // screen. The size is passed separately, and the dot's opacity is left out because the dot is
    // not part of the face.
    const QString key = QStringLiteral("%1/%2/%3/%4|").arg(m_tone).arg(int(m_clickable && m_hovered))
                            .arg(int(m_dotVisible)).arg(m_height)
        + m_text + QLatin1Char('|') + m_label + QLatin1Char('|') + m_value;
    m_face->picture(size(), key, [this](QPainter &p) { paintFace(p); });
    QPainter p(this);
    m_face->draw(p, event->region());
    // The dot pulses over the face.
    if (m_dotVisible && event->region().intersects(dotRect())) {
        if (m_kind == Header)
            paintHeaderDot(p);
        else
            paintStatusDot(p);
    }
}

void Pill::paintFace(QPainter &p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;

    if (m_kind == Header) {
        const bool lit = m_clickable && m_hovered;
        QColor fill = Tokens::surface;
        fill.setAlphaF(lit ? 1.0f : 0.8f);
        p.setPen(QPen(lit ? Tokens::borderHover : Tokens::line, 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, radius, radius);

        // The same offsets as in sizeHint; change both together.
        const qreal x = m_dotVisible ? 29 : 14;
        const int labelAdvance = QFontMetrics(headerLabelFont()).horizontalAdvance(m_label);
        p.setPen(Tokens::muted);
        // The spare pixel leaves room for a fractional layout width, since the advance is a whole
        // number and drawLayout clips a line wider than its box.
        drawLayout(p, QRectF(x, 0, labelAdvance + 1, height()), m_labelLayout, headerLabelFont());
        if (!m_value.isEmpty()) {
            const qreal valueX = x + labelAdvance + 6;
            p.setPen(Tokens::ink);
            drawLayout(p, QRectF(valueX, 0, width() - valueX, height()), m_valueLayout, headerValueFont());
        }
        return;
    }

    p.setPen(Qt::NoPen);
    p.setBrush(toneBackground(m_tone));
    p.drawRoundedRect(r, radius, radius);
    const qreal x = statusStartX() + (m_dotVisible ? 13 : 0);
    p.setPen(toneForeground(m_tone));
    drawLayout(p, QRectF(x, 0, width() - x, height()), m_textLayout, statusFont());
}

void Pill::paintDot(QPainter &p, const QColor &color, qreal x, qreal radius) const
{
    p.setRenderHint(QPainter::Antialiasing);
    // Equals half the height, the same middle line that dotRect uses.
    const qreal cy = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5).center().y();
    QColor dot = color;
    dot.setAlphaF(float(m_dotOpacity));
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QPointF(x, cy), radius, radius);
}

void Pill::paintStatusDot(QPainter &p) const
{
    paintDot(p, toneForeground(m_tone), statusStartX() + 3, 3);
}

void Pill::paintHeaderDot(QPainter &p) const
{
    // Centre 17.5 with radius 3.5 spans 14 to 21, matching dotRect.
    paintDot(p, toneDot(m_tone), 17.5, 3.5);
}

void Pill::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A pill set pulsing while hidden has no running timer until this call.
    updateAnimation();
}

void Pill::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateAnimation();
}

} // namespace cadrel
