#pragma once

#include <QObject>

#include <functional>

class QTimer;

namespace rigvane {

// Retries the reconnect of the profile's saved devices once a second for a limited number of
// ticks, and stops as soon as everything saved is connected. A reconnect may wait in a local
// event loop (a busy serial port is retried for seconds); a tick that fires meanwhile is skipped
// rather than starting a second reconnect inside the first, and does not count.
class AutoConnectRetry : public QObject
{
    Q_OBJECT

public:
    // `reconnect` is not called when null (snapshot mode keeps its hands off the devices but
    // still lets the timer run its course).
    AutoConnectRetry(std::function<void()> reconnect, std::function<bool()> allConnected,
                     int budget = 15, QObject *parent = nullptr);

    void start();
    void stop();
    bool isActive() const;
    int remaining() const { return m_remaining; }
    int intervalMs() const;

    // One timer tick; public so tests step it without waiting.
    void tick();

Q_SIGNALS:
    void finished();

private:
    std::function<void()> m_reconnect;
    std::function<bool()> m_allConnected;
    QTimer *m_timer = nullptr;
    int m_remaining = 0;
    bool m_inReconnect = false;
};

} // namespace rigvane
