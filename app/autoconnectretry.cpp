/*
 * Drives a one-second timer whose ticks run the reconnect, ask whether everything is connected,
 * and emit finished() when it is or the budget is spent.
 */
#include "app/autoconnectretry.h"

#include <QScopedValueRollback>
#include <QTimer>

namespace rigvane {

AutoConnectRetry::AutoConnectRetry(std::function<void()> reconnect,
                                   std::function<bool()> allConnected, int budget, QObject *parent)
    : QObject(parent)
    , m_reconnect(std::move(reconnect))
    , m_allConnected(std::move(allConnected))
    , m_timer(new QTimer(this))
    , m_remaining(budget)
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &AutoConnectRetry::tick);
}

void AutoConnectRetry::start()
{
    // A spent budget stays spent: after finished(), another start() does nothing.
    if (m_remaining > 0)
        m_timer->start();
}

void AutoConnectRetry::stop()
{
    m_timer->stop();
}

bool AutoConnectRetry::isActive() const
{
    return m_timer->isActive();
}

int AutoConnectRetry::intervalMs() const
{
    return m_timer->interval();
}

void AutoConnectRetry::tick()
{
    if (m_inReconnect || m_remaining <= 0)
        return;
    if (m_reconnect) {
        // Set only while the callback runs; the rollback clears it on every way out.
        const QScopedValueRollback<bool> guard(m_inReconnect, true);
        m_reconnect();
    }
    // The reconnect may have run a local event loop in which the window stopped the retry.
    if (!m_timer->isActive())
        return;
    // Success zeroes the budget, so both endings share the exit below. With a budget of 15, the
    // fifteenth failed tick ends it.
    if (m_allConnected()) {
        m_remaining = 0;
    } else {
        --m_remaining;
    }
    if (m_remaining <= 0) {
        m_timer->stop();
        emit finished();
    }
}

} // namespace rigvane
