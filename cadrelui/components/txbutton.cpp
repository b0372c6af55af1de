/*
 * Runs the transmission button through its states, with setState as the one place that sets text,
 * enabled state, style property, cursor and live mark together. The mark is a child widget placed
 * by placeDot, which must run again whenever the text or the button's size changes. An event
 * filter on the mark paints a cached piece of the button's face beneath it before the mark paints
 * itself.
 */
#include "cadrelui/components/txbutton.h"

#include "cadrelui/components/dot.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionButton>

namespace cadrel {

TxButton::TxButton(QWidget *parent)
    : QPushButton(parent)
    , m_dot(new Dot(this, 8))
{
    setProperty("big", true);
    m_dot->setColor(Qt::white);
    // The live mark pulses while transmitting: painting the button's own face under itself
    // first, it is opaque, and a pulse step repaints the mark alone instead of the button, its
    // card and everything under them down to the backdrop.
    m_dot->setAttribute(Qt::WA_OpaquePaintEvent);
    m_dot->installEventFilter(this);
    m_dot->hide();
    // Run last, since it uses the mark and sets the text from which the mark is placed.
    setState(Locked);
}

void TxButton::setState(int state)
{
    m_state = state;
    const QString start = tr("Start transmission");
    switch (state) {
    case Transmitting:
        // The leading spaces push the words to the right to make room for the mark; placeDot trims
        // them before measuring.
        setText(QString(5, QLatin1Char(' ')) + tr("Stop transmission"));
        setEnabled(true);
        setStyleProperty(this, "txState", QStringLiteral("stop"));
        m_dot->setPulsing(true, 1200);
        m_dot->show();
        setCursor(Qt::PointingHandCursor);
        break;
    case Ready:
        setText(start);
        setEnabled(true);
        setStyleProperty(this, "txState", QStringLiteral("go"));
        m_dot->setPulsing(false, 1200);
        m_dot->hide();
        setCursor(Qt::PointingHandCursor);
        break;
    // A value outside the enum also gets the locked look, and the button stays disabled.
    case Locked:
    default:
        setText(start);
        setEnabled(false);
        setStyleProperty(this, "txState", QStringLiteral("locked"));
        m_dot->setPulsing(false, 1200);
        m_dot->hide();
        setCursor(Qt::ForbiddenCursor);
        break;
    }
    placeDot();
}

void TxButton::placeDot()
{
    // In a 300 px wide button with words 160 px wide, the mark's left edge lands at (300 - 160) /
    // 2 - 12 = 58.
    const int advance = QFontMetrics(cadrel::font(15, 600)).horizontalAdvance(text().trimmed());
    m_dot->move((width() - advance) / 2 - 12, (height() - m_dot->height()) / 2);
}

bool TxButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dot && event->type() == QEvent::Paint) {
        QStyleOptionButton option;
        initStyleOption(&option);
        const qreal ratio = m_dot->devicePixelRatioF();
        // The key joins what the cached face is drawn from. Anything new that alters the face must
        // be added, or a stale picture stays under the mark.
        const QString key = QStringLiteral("%1 %2x%3 %4,%5 %6 %7 %8")
                                .arg(int(option.state))
                                .arg(width())
                                .arg(height())
                                .arg(m_dot->x())
                                .arg(m_dot->y())
                                .arg(property("txState").toString())
                                .arg(palette().cacheKey())
                                .arg(ratio);
        if (key != m_faceKey) {
            // The pixmap is sized in device pixels to stay sharp: a 10 px mark at a ratio of 1.5
            // needs 15. Setting the ratio on it lets the painting below go on in logical units.
            m_faceUnderDot = QPixmap((QSizeF(m_dot->size()) * ratio).toSize());
            m_faceUnderDot.setDevicePixelRatio(ratio);
            m_faceUnderDot.fill(Qt::transparent);
            QPainter face(&m_faceUnderDot);
            // Shifts the button's coordinates so that the spot under the mark falls on the
            // pixmap's origin; the rest of the face is clipped away.
            face.translate(-m_dot->pos());
            // Only the bevel is drawn, so no button text ends up under the mark.
            style()->drawControl(QStyle::CE_PushButtonBevel, &option, &face, this);
            m_faceKey = key;
        }
        QPainter painter(m_dot);
        painter.drawPixmap(0, 0, m_faceUnderDot);
    }
    // The base filter does not consume the event, so the mark's own paint follows on top of the
    // face.
    return QPushButton::eventFilter(watched, event);
}

void TxButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    placeDot();
}

} // namespace cadrel
