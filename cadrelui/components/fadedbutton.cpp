#include "cadrelui/components/fadedbutton.h"

#include "cadrelui/components/paintcache.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyle>
#include <QVariant>

#include <algorithm>

namespace cadrel {

FadedButton::FadedButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , m_face(new PaintCache(this))
{
}

void FadedButton::setOpacity(qreal opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    if (!isFaded())
        m_face->invalidate();
    update();
}

int FadedButton::picturesMade() const
{
    return m_face->picturesMade();
}

void FadedButton::paintEvent(QPaintEvent *event)
{
    if (!isFaded()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    // Everything the style draws from: the state, the texts and icon, and the properties a style
    // sheet may select on (set with a re-polish, which tells the button nothing).
    QString key = QStringLiteral("%1/%2/%3/").arg(int(option.state)).arg(int(option.features))
                      .arg(option.icon.cacheKey())
        + option.text;
    const QList<QByteArray> names = dynamicPropertyNames();
    for (const QByteArray &name : names)
        key += QLatin1Char('|') + QLatin1String(name) + QLatin1Char('=') + property(name).toString();
    m_face->picture(size(), key, [this, &option](QPainter &picture) {
        // As a painter on the button itself starts, and as the button paints itself.
        picture.setFont(font());
        picture.setPen(palette().color(foregroundRole()));
        picture.setBackground(palette().brush(backgroundRole()));
        picture.setLayoutDirection(layoutDirection());
        picture.setRenderHint(QPainter::SmoothPixmapTransform);
        style()->drawControl(QStyle::CE_PushButton, &option, &picture, this);
    });
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    m_face->draw(painter, event->region());
}

} // namespace cadrel
