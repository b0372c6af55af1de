#pragma once

#include <QObject>
#include <QString>

#include <bitset>
#include <functional>

class QTimer;

namespace rigvane {

class InputDevice;

// Waits for the next button pressed on one device, for the phone app's "press a button" step:
// polls every PollIntervalMs, gives up after TimeoutMs. A button already held at the start is
// ignored until it has been released, so the press that started the detection is not reported.
class ButtonDetector : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollIntervalMs = 25;
    static constexpr int TimeoutMs = 10000;
    // The device behind a name, or null for a name that names none.
    using DeviceLookup = std::function<InputDevice *(const QString &deviceName)>;

    explicit ButtonDetector(DeviceLookup lookup, QObject *parent = nullptr);

    // A name without a connected device gives finished(-1, false) and leaves a detection
    // under way running; otherwise any detection under way is replaced.
    void start(const QString &deviceName);
    // Stops without a result.
    void cancel();
    bool isDetecting() const { return m_detecting; }
    QString deviceName() const { return m_deviceName; }
    int pollIntervalMs() const;
    int timeoutMs() const;
    bool isPolling() const;

public Q_SLOTS:
    void poll();
    void onTimeout();

Q_SIGNALS:
    void started(const QString &deviceName);
    void finished(int buttonIndex, bool success);

private:
    void ensureTimers();
    void finish(int buttonIndex, bool success);

    DeviceLookup m_lookup;
    QTimer *m_pollTimer = nullptr;
    QTimer *m_timeoutTimer = nullptr;
    bool m_detecting = false;
    QString m_deviceName;
    std::bitset<128> m_heldAtStart;
};

} // namespace rigvane
