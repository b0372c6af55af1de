#include "cadrelui/components/segmented.h"

#include "cadrelui/components/shadow.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/motion.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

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
    setItems(items);
    setCursor(Qt::PointingHandCursor);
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

QRectF Segmented::segmentRect(int index) const
{
    const qreal sw = (width() - 8) / qreal(std::max(1, count()));
    return QRectF(4 + index * sw, 4, sw, height() - 8);
}

int Segmented::segmentAt(const QPointF &point) const
{
    for (int i = 0; i < count(); ++i) {
        if (segmentRect(i).contains(point))
            return i;
    }
    return -1;
}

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
    const int previous = m_current;
    m_current = index;
    const qreal target = segmentRect(index).x();
    m_animation->stop();
    if (isVisible() && Motion::enabled() && animate) {
        m_animation->setDuration(380);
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
    if (index < 0 || !isEnabled() || !isItemEnabled(index))
        return;
    choose(index, true);
}

void Segmented::mouseMoveEvent(QMouseEvent *event)
{
    const int index = segmentAt(event->position());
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

    QRectF thumb = segmentRect(m_current);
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
        if (!enabled)
            color = Tokens::disabled;
        else if (i == m_current)
            color = Tokens::ink;
        else if (i == m_hovered)
            color = Tokens::inkSoft;
        else
            color = Tokens::muted;

        const QRectF r = segmentRect(i);
        const QString title = titleOf(m_items.at(i));
        if (!m_items.at(i).contains(QLatin1Char('\n'))) {
            p.setFont(cadrel::font(14, 600));
            p.setPen(color);
            p.drawText(r, Qt::AlignCenter, title);
            continue;
        }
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
