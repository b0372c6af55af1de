#pragma once

#include "core/polldetector.h"

#include <QObject>
#include <QString>

#include <bitset>
#include <functional>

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
    PollDetector::Step pollStep();
    void finish(int buttonIndex, bool success);

    DeviceLookup m_lookup;
    PollDetector *m_run;
    bool m_detecting = false;
    QString m_deviceName;
    std::bitset<128> m_heldAtStart;
    int m_button = -1;
};

} // namespace rigvane
