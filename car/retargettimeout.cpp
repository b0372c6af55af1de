/*
 * Swaps the time-out's listener before restarting the timer, since start() on a running QTimer
 * begins the full interval again.
 */
#include "car/retargettimeout.h"

#include <QTimer>

namespace rigvane {

void retargetTimeout(QTimer *timer, QObject *receiver, std::function<void()> onTimeout, int ms)
{
    QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(timer, &QTimer::timeout, receiver, std::move(onTimeout));
    timer->setSingleShot(true);
    timer->start(ms);
}

} // namespace rigvane
