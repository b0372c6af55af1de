/*
 * Turns the state of several controllers into a growing list of freshly pressed inputs. Each tick
 * polls the devices, scans the whole code range and compares it with m_held, the inputs known to
 * be down; only an input that is active but not held can join m_captured. The first tick with a
 * connected device merely fills m_held.
 */
#include "car/buttoncapture.h"

#include "core/inputdevice.h"

#include <algorithm>

namespace rigvane {

void ButtonCapture::setDevices(const QList<InputDevice *> &devices)
{
    m_devices.clear();
    for (InputDevice *device : devices)
        m_devices.append(QPointer<InputDevice>(device));
}

// An entry is null once its device is destroyed; the slot stays, so later devices keep their
// codes.
QList<InputDevice *> ButtonCapture::devices() const
{
    QList<InputDevice *> list;
    for (const QPointer<InputDevice> &device : m_devices)
        list.append(device.data());
    return list;
}

bool ButtonCapture::anyDeviceConnected() const
{
    for (const QPointer<InputDevice> &device : m_devices) {
        if (device && device->isConnected())
            return true;
    }
    return false;
}

void ButtonCapture::pollDevices()
{
    for (const QPointer<InputDevice> &device : m_devices) {
        if (device && device->isConnected())
            device->poll();
    }
}

bool ButtonCapture::isCodeActive(ButtonCode code) const
{
    if (code < 0)
        return false;
    // Code 165 belongs to device 1 (165 / 160) and is its local code 5 (165 - 160).
    const int index = code / CodesPerDevice;
    if (index >= m_devices.size())
        return false;
    const InputDevice *device = m_devices.at(index).data();
    if (!device || !device->isConnected())
        return false;
    return device->isButtonCodeActive(code - index * CodesPerDevice);
}

int ButtonCapture::scanEnd() const
{
    return CodesPerDevice * std::max(1, int(m_devices.size()));
}

void ButtonCapture::holdActiveCodes()
{
    const int end = scanEnd();
    for (ButtonCode code = 0; code < end; ++code) {
        if (isCodeActive(code))
            m_held.insert(code);
    }
}

bool ButtonCapture::tick()
{
    if (!anyDeviceConnected())
        return false;
    pollDevices();
    if (m_baselinePending) {
        m_baselinePending = false;
        holdActiveCodes();
        return false;
    }

    bool added = false;
    const int end = scanEnd();
    for (ButtonCode code = 0; code < end; ++code) {
        // A release frees the code for a new press, but a code already captured is not appended
        // twice.
        if (!isCodeActive(code)) {
            m_held.remove(code);
            continue;
        }
        if (m_held.contains(code))
            continue;
        m_held.insert(code);
        if (!m_captured.contains(code)) {
            m_captured.append(code);
            added = true;
        }
    }
    return added;
}

void ButtonCapture::setCaptured(const QList<ButtonCode> &codes)
{
    m_captured.clear();
    for (const ButtonCode code : codes) {
        if (!m_captured.contains(code))
            m_captured.append(code);
    }
}

// m_captured is left alone, so an edit can go on with the inputs it already has.
void ButtonCapture::rebaseline()
{
    m_held.clear();
    if (!anyDeviceConnected())
        return;
    pollDevices();
    holdActiveCodes();
}

} // namespace rigvane
