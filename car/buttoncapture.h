#pragma once

#include "profiles/buttoncode.h"

#include <QList>
#include <QPointer>
#include <QSet>

namespace rigvane {

class InputDevice;

// Captures a combination of inputs (buttons, hat directions, axis halves) across a list of
// game controllers. An input counts only on its press: whatever is active when the first
// connected device is seen, or when the capture is rebaselined, is ignored until released.
// Code = device index × 160 + the device's local code.
class ButtonCapture
{
public:
    static constexpr int CodesPerDevice = 160;

    // The devices are not owned; a device that goes away simply stops producing inputs.
    void setDevices(const QList<InputDevice *> &devices);
    QList<InputDevice *> devices() const;
    int deviceCount() const { return int(m_devices.size()); }

    bool anyDeviceConnected() const;
    // Polls every connected device of the list.
    void pollDevices();
    // The same test the transmit tick applies, on the device the code names.
    bool isCodeActive(ButtonCode code) const;

    // One poll tick; true when an input was newly appended to the capture.
    bool tick();

    QList<ButtonCode> captured() const { return m_captured; }
    void setCaptured(const QList<ButtonCode> &codes);
    void clearCaptured() { m_captured.clear(); }

    // Forgets the held inputs and, with a device connected, polls and holds what is active now,
    // so only fresh presses are captured from here on.
    void rebaseline();

    bool baselinePending() const { return m_baselinePending; }
    bool isHeld(ButtonCode code) const { return m_held.contains(code); }

private:
    int scanEnd() const;
    void holdActiveCodes();

    QList<QPointer<InputDevice>> m_devices;
    bool m_baselinePending = true;
    QList<ButtonCode> m_captured;
    QSet<ButtonCode> m_held;
};

} // namespace rigvane
