#pragma once

#include "core/evdevlayout.h"
#include "core/inputtypes.h"

#include <linux/input.h>

#include <array>
#include <bitset>

namespace rigvane {

// Turns the event stream of one evdev node into the joystick state of the device layer.
// Events take effect as a frame at each SYN_REPORT; after SYN_DROPPED everything up to the
// next SYN_REPORT is discarded and the owner must read the full state again (needsResync).
class EvdevStateTranslator
{
public:
    explicit EvdevStateTranslator(const EvdevLayout &layout, const EvdevCapabilities &capabilities);

    const EvdevLayout &layout() const { return m_layout; }

    void feed(const input_event &event);
    bool needsResync() const { return m_needsResync; }
    // Full state read from the node (EVIOCGABS, EVIOCGKEY); clears needsResync.
    void setAbsValue(int code, qint32 value);
    void setKeyPressed(int code, bool pressed);
    void resynced() { m_needsResync = false; }

    // The range a field reports in; every field starts at 0..65535.
    void setFieldRange(int field, qint32 minimum, qint32 maximum);

    RawJoystickState state() const;

private:
    qint32 scaled(int field) const;
    quint32 hatValue(int hat) const;

    EvdevLayout m_layout;
    std::array<qint32, ABS_CNT> m_absMin{};
    std::array<qint32, ABS_CNT> m_absMax{};
    std::array<qint32, ABS_CNT> m_abs{};
    std::bitset<KEY_CNT> m_keys;
    std::array<qint32, ABS_CNT> m_pendingAbs{};
    std::bitset<ABS_CNT> m_absChanged;
    std::bitset<KEY_CNT> m_pendingKeys;
    std::bitset<KEY_CNT> m_keysChanged;
    std::array<qint32, EvdevLayout::FieldCount> m_outMin{};
    std::array<qint32, EvdevLayout::FieldCount> m_outMax{};
    bool m_dropping = false;
    bool m_needsResync = false;
};

} // namespace rigvane
