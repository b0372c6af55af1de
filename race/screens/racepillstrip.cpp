#include "race/screens/racepillstrip.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace rigvane {

RacePillStrip::RacePillStrip(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("rcRacePillScroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as the bar's row, so the pills centre in it as the others do.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto *pills = new QWidget(this);
    pills->setObjectName(QStringLiteral("rcRacePills"));
    m_row = new QHBoxLayout(pills);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    setWidget(pills);
    viewport()->setAutoFillBackground(false);
    pills->setAutoFillBackground(false);
}

void RacePillStrip::bringIntoView(QWidget *pill)
{
    // A pill just made has no place yet: the strip scrolls once the row is laid out.
    const QPointer<QWidget> guard(pill);
    QTimer::singleShot(0, this, [this, guard] {
        if (guard && widget()->isAncestorOf(guard))
            ensureWidgetVisible(guard, 0, 0);
    });
}

bool RacePillStrip::eventFilter(QObject *watched, QEvent *event)
{
    // Pills added or renamed change what the strip asks of the bar.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

QSize RacePillStrip::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return widget()->sizeHint() + QSize(frame, frame);
}

bool RacePillStrip::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        // The strip has only one way to go: a wheel turned up or down scrolls it sideways.
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        int delta = !pixels.isNull() ? (pixels.x() != 0 ? pixels.x() : pixels.y())
                                     : (angle.x() != 0 ? angle.x() : angle.y()) / 2;
        QScrollBar *bar = horizontalScrollBar();
        const int before = bar->value();
        bar->setValue(before - delta);
        // At an end the wheel belongs to whatever holds the strip.
        event->setAccepted(bar->value() != before);
        return bar->value() != before;
    }
    return QScrollArea::viewportEvent(event);
}

} // namespace rigvane
