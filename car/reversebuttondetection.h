#pragma once

#include "core/polldetector.h"

#include <QObject>
#include <QPointer>

namespace rigvane {

class InputDevice;

// One run of "press a wheel button": polls the device every 33 ms and reports the first button
// that reads pressed; gives up after 5 s, or silently when the device goes away. Each run is its
// own object, so a late time-out can never end a later run.
class ReverseButtonDetection : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollIntervalMs = 33;
    static constexpr int TimeoutMs = 5000;
    static constexpr int ButtonCount = 128;

    ReverseButtonDetection(InputDevice *device, QObject *parent);
    ~ReverseButtonDetection() override;

    void start();
    bool isRunning() const;

public Q_SLOTS:
    // One poll as the timer gives it; public so tests step the run themselves.
    void poll();
    void timeOut();

Q_SIGNALS:
    void detected(int buttonIndex);
    void deviceLost();
    void timedOut();

private:
    PollDetector::Step pollStep();

    QPointer<InputDevice> m_device;
    PollDetector *m_run;
    int m_button = -1;
};

} // namespace rigvane
