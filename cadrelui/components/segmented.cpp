/*
 * Draws a row of segments with a thumb that slides to the chosen one, and handles the pointer on
 * them. segmentWidths() is the single source of the geometry: hit testing, painting and the
 * thumb's target all derive from it. A press or setCurrentIndex() ends in choose(), which moves
 * the index at once and lets the animation carry only m_thumbX after it. Whatever changes the
 * widths, such as new items or a resize, stops the slide and puts the thumb straight on its
 * segment.
 */
#include "cadrelui/components/segmented.h"

#include "cadrelui/components/shadow.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace cadrel {

namespace {

QString titleOf(const QString &item)
{
    const int lineBreak = int(item.indexOf(QLatin1Char('\n')));
    return lineBreak < 0 ? item : item.left(lineBreak);
}

QString subtitleOf(const QString &item)
{
    const int lineBreak = int(item.indexOf(QLatin1Char('\n')));
    return lineBreak < 0 ? QString() : item.mid(lineBreak + 1);
}

} // namespace

Segmented::Segmented(const QStringList &items, QWidget *parent)
    : QWidget(parent)
{
    // Runs before the animation exists, which is why setItems() tests m_animation for null.
    setItems(items);
    setCursor(Qt::PointingHandCursor);
    // Without tracking, moves arrive only while a button is held, and hovering would light no
    // segment.
    setAttribute(Qt::WA_MouseTracking);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(kitEasingCurve());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_thumbX = v.toDouble();
        update();
    });
}

bool Segmented::isItemEnabled(int index) const
{
    return index >= 0 && index < m_enabled.size() && m_enabled.at(index);
}

void Segmented::setItems(const QStringList &items)
{
    m_items = items;
    m_enabled = QList<bool>(items.size(), true);
    if (m_current >= count())
        m_current = 0;
    if (m_hovered >= count())
        m_hovered = -1;
    // A slide still running would go on writing m_thumbX towards a place worked out from the old
    // items.
    if (m_animation)
        m_animation->stop();
    m_thumbX = segmentRect(m_current).x();
    updateGeometry();
    update();
}

void Segmented::setCurrentIndex(int index, bool animate)
{
    if (index < 0 || index >= count())
        return;
    choose(index, animate);
}

void Segmented::setItemEnabled(int index, bool enabled)
{
    if (index < 0 || index >= count())
        return;
    m_enabled[index] = enabled;
    update();
}

// Shares out the width left after a margin of 4 pixels on each side. An item needs the width of
// its text, or of the wider of its two lines, measured in the fonts that paintEvent() uses; a font
// changed there must change here too.
QList<qreal> Segmented::segmentWidths() const
{
    const qreal available = width() - 8;
    const int n = count();
    QList<qreal> widths(n, available / qreal(std::max(1, n)));
    if (n == 0)
        return widths;
    // Equal segments unless one of them would cut its text; then every segment gets its
    // text's width and an equal share of what is left, so long labels are not cut.
    const QFontMetricsF single(cadrel::font(14, 600));
    const QFontMetricsF title(cadrel::font(14.5, 600));
    const QFontMetricsF subtitle(cadrel::font(12, 400));
    QList<qreal> needed(n);
    bool cut = false;
    qreal total = 0;
    for (int i = 0; i < n; ++i) {
        const QString &item = m_items.at(i);
        needed[i] = item.contains(QLatin1Char('\n'))
                        ? std::max(title.horizontalAdvance(titleOf(item)),
                                   subtitle.horizontalAdvance(subtitleOf(item)))
                        : single.horizontalAdvance(item);
        cut = cut || needed.at(i) > widths.at(i);
        total += needed.at(i);
    }
    if (!cut)
        return widths;
    // Too little room for all the texts: each segment shrinks in proportion to its need. Needs of
    // 100 and 300 in 300 pixels become 75 and 225.
    if (total >= available) {
        for (int i = 0; i < n; ++i)
            widths[i] = total > 0 ? available * needed.at(i) / total : widths.at(i);
        return widths;
    }
    // Needs of 40, 60 and 140 in 300 pixels: an equal 100 would cut the last, so the 60 left over
    // give 20 to each, making 60, 80 and 160.
    const qreal share = (available - total) / n;
    for (int i = 0; i < n; ++i)
        widths[i] = needed.at(i) + share;
    return widths;
}

QRectF Segmented::segmentRect(int index) const
{
    return segmentRectIn(segmentWidths(), index);
}

QRectF Segmented::segmentRectIn(const QList<qreal> &widths, int index) const
{
    // With no items the current index is 0 and still out of range; the thumb then gets a place at
    // the left margin.
    if (index < 0 || index >= widths.size())
        return QRectF(4, 4, widths.isEmpty() ? width() - 8 : widths.value(0), height() - 8);
    qreal x = 4;
    for (int i = 0; i < index; ++i)
        x += widths.at(i);
    return QRectF(x, 4, widths.at(index), height() - 8);
}

int Segmented::segmentAt(const QPointF &point) const
{
    // The text is measured once for all the segments.
    const QList<qreal> widths = segmentWidths();
    for (int i = 0; i < count(); ++i) {
        if (segmentRectIn(widths, i).contains(point))
            return i;
    }
    return -1;
}

// Each title gets 32 pixels of room beside it, and the 8 are the outer margins. One item with a
// subtitle makes the whole row taller.
QSize Segmented::sizeHint() const
{
    const QFontMetrics metrics(cadrel::font(14, 600));
    int width = 8;
    bool twoLines = false;
    for (const QString &item : m_items) {
        width += metrics.horizontalAdvance(titleOf(item)) + 32;
        twoLines = twoLines || item.contains(QLatin1Char('\n'));
    }
    return QSize(width, twoLines ? 60 : 52);
}

QSize Segmented::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return QSize(std::min(hint.width(), 240), hint.height());
}

void Segmented::choose(int index, bool animate)
{
    // The common end of pointer and program choices; callers have checked the index. The signal
    // goes out last, when index and thumb are already updated, and only if the index changed.
    const int previous = m_current;
    m_current = index;
    const qreal target = segmentRect(index).x();
    m_animation->stop();
    if (isVisible() && Motion::enabled() && animate) {
        m_animation->setDuration(380);
        // Starts from where the thumb is now, so a choice made during a slide turns it around
        // without a jump.
        m_animation->setStartValue(m_thumbX);
        m_animation->setEndValue(target);
        m_animation->start();
    } else {
        m_thumbX = target;
        update();
    }
    if (index != previous)
        emit currentIndexChanged(index);
}

void Segmented::mousePressEvent(QMouseEvent *event)
{
    const int index = segmentAt(event->position());
    // segmentAt() gives −1 in the margins, so a press there chooses nothing.
    if (index < 0 || !isEnabled() || !isItemEnabled(index))
        return;
    choose(index, true);
}

void Segmented::mouseMoveEvent(QMouseEvent *event)
{
    const int index = segmentAt(event->position());
    // Repaints only when the pointer crosses into another segment, not at each move.
    if (index != m_hovered) {
        m_hovered = index;
        update();
    }
}

void Segmented::leaveEvent(QEvent *event)
{
    m_hovered = -1;
    update();
    QWidget::leaveEvent(event);
}

void Segmented::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The target of a running slide belongs to the old width, so the thumb jumps to its new place.
    m_animation->stop();
    m_thumbX = segmentRect(m_current).x();
}

void Segmented::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Tokens::bg);
    p.drawRoundedRect(QRectF(rect()), 14, 14);

    if (count() == 0)
        return;

    // The text is measured once for the thumb and every segment.
    const QList<qreal> widths = segmentWidths();
    QRectF thumb = segmentRectIn(widths, m_current);
    // The thumb takes the chosen segment's width at once; only its left edge follows the
    // animation.
    thumb.moveLeft(m_thumbX);
    if (isEnabled()) {
        QColor soft = Tokens::shadow;
        soft.setAlphaF(0.08f);
        drawShadow(&p, thumb, 11, 1, 2, 0, soft);
        QColor deep = Tokens::shadow;
        deep.setAlphaF(0.2f);
        drawShadow(&p, thumb, 11, 6, 14, -6, deep);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(isDark() ? Tokens::borderHover : Tokens::segmentThumb);
    p.drawRoundedRect(thumb, 11, 11);

    for (int i = 0; i < count(); ++i) {
        const bool enabled = isEnabled() && isItemEnabled(i);
        QColor color;
        // The order matters: a disabled item looks disabled even when it is current or hovered,
        // and the current one ignores hovering.
        if (!enabled)
            color = Tokens::disabled;
        else if (i == m_current)
            color = Tokens::ink;
        else if (i == m_hovered)
            color = Tokens::inkSoft;
        else
            color = Tokens::muted;

        const QRectF r = segmentRectIn(widths, i);
        const QString title = titleOf(m_items.at(i));
        if (!m_items.at(i).contains(QLatin1Char('\n'))) {
            p.setFont(cadrel::font(14, 600));
            p.setPen(color);
            p.drawText(r, Qt::AlignCenter, title);
            continue;
        }
        // The title's box ends 2 pixels below the middle and the subtitle's starts 3 below it, so
        // the two lines meet there whatever the height.
        const qreal c = r.center().y();
        p.setFont(cadrel::font(14.5, 600));
        p.setPen(color);
        p.drawText(QRectF(r.left(), r.top(), r.width(), c - r.top() + 2), Qt::AlignHCenter | Qt::AlignBottom, title);
        p.setFont(cadrel::font(12, 400));
        p.setPen(enabled ? Tokens::faint : Tokens::disabled);
        p.drawText(QRectF(r.left(), c + 3, r.width(), r.bottom() - c - 3), Qt::AlignHCenter | Qt::AlignTop,
                   subtitleOf(m_items.at(i)));
    }
}

} // namespace cadrel
