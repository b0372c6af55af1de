/*
 * Buffers evdev events until their frame ends, then converts the committed values into joystick
 * state on request. feed gathers changes in the pending members and copies them to m_abs and
 * m_keys at SYN_REPORT; state reads those committed members through the layout's tables. When
 * needsResync turns true, the owner writes the full state with the setters and then calls
 * resynced.
 */
#include "core/evdevstatetranslator.h"

#include <algorithm>

namespace rigvane {

EvdevStateTranslator::EvdevStateTranslator(const EvdevLayout &layout, const EvdevCapabilities &capabilities)
    : m_layout(layout)
{
    // Axes start at the positions captured with the capabilities, while keys start released until
    // an event or setKeyPressed says otherwise.
    for (size_t code = 0; code < size_t(ABS_CNT); ++code) {
        m_absMin[code] = capabilities.absInfo[code].minimum;
        m_absMax[code] = capabilities.absInfo[code].maximum;
        m_abs[code] = capabilities.absInfo[code].value;
    }
    m_outMin.fill(0);
    m_outMax.fill(65535);
}

void EvdevStateTranslator::feed(const input_event &event)
{
    if (event.type == EV_SYN) {
        if (event.code == SYN_DROPPED) {
            m_dropping = true;
            m_absChanged.reset();
            m_keysChanged.reset();
        } else if (event.code == SYN_REPORT) {
            // The report that ends a dropped stretch commits nothing; it only raises the resync
            // flag, which stays set until resynced is called.
            if (m_dropping) {
                m_dropping = false;
                m_needsResync = true;
            } else {
                for (size_t code = 0; code < size_t(ABS_CNT); ++code) {
                    if (m_absChanged.test(code))
                        m_abs[code] = m_pendingAbs[code];
                }
                for (size_t code = 0; code < size_t(KEY_CNT); ++code) {
                    if (m_keysChanged.test(code))
                        m_keys.set(code, m_pendingKeys.test(code));
                }
            }
            m_absChanged.reset();
            m_keysChanged.reset();
        }
        return;
    }
    if (m_dropping)
        return;
    if (event.type == EV_ABS && event.code < ABS_CNT) {
        m_pendingAbs[event.code] = event.value;
        m_absChanged.set(event.code);
    } else if (event.type == EV_KEY && event.code < KEY_CNT) {
        m_pendingKeys.set(event.code, event.value != 0); // 2 is auto-repeat: still held
        m_keysChanged.set(event.code);
    }
}

// Writes the committed value directly, bypassing the pending frame, and does not clear needsResync
// itself.
void EvdevStateTranslator::setAbsValue(int code, qint32 value)
{
    if (code >= 0 && code < ABS_CNT)
        m_abs[size_t(code)] = value;
}

void EvdevStateTranslator::setKeyPressed(int code, bool pressed)
{
    if (code >= 0 && code < KEY_CNT)
        m_keys.set(size_t(code), pressed);
}

void EvdevStateTranslator::setFieldRange(int field, qint32 minimum, qint32 maximum)
{
    if (field < 0 || field >= EvdevLayout::FieldCount || minimum > maximum)
        return;
    m_outMin[size_t(field)] = minimum;
    m_outMax[size_t(field)] = maximum;
}

qint32 EvdevStateTranslator::scaled(int field) const
{
    const int code = m_layout.absForField[size_t(field)];
    if (code < 0)
        return 0; // an axis the device lacks reads 0, as the platform reports it
    const qint64 outMin = m_outMin[size_t(field)];
    const qint64 outMax = m_outMax[size_t(field)];
    const qint64 inMin = m_absMin[size_t(code)];
    const qint64 inMax = m_absMax[size_t(code)];
    // An empty input range would divide by zero below, so the field reports the middle of its
    // output range, 32767 for 0..65535.
    if (inMax <= inMin)
        return qint32(outMin + (outMax - outMin) / 2);
    const qint64 value = std::clamp<qint64>(m_abs[size_t(code)], inMin, inMax);
    // Rounded to the nearest step of the output range.
    const qint64 span = inMax - inMin;
    // Adding span before dividing by twice the span does the rounding: input 512 of 0..1023 onto
    // 0..65535 gives 67108863 / 2046 = 32800, where plain truncation gives 32799. The operands are
    // 64-bit because the product exceeds 32 bits when both ranges are wide.
    return qint32(outMin + ((value - inMin) * (outMax - outMin) * 2 + span) / (span * 2));
}

quint32 EvdevStateTranslator::hatValue(int hat) const
{
    const int xCode = m_layout.hatXCode[size_t(hat)];
    if (xCode < 0)
        return 0xFFFFFFFFu;
    const qint32 x = m_abs[size_t(xCode)];
    const qint32 y = m_abs[size_t(xCode + 1)];
    const int dx = x > 0 ? 1 : (x < 0 ? -1 : 0);
    const int dy = y > 0 ? 1 : (y < 0 ? -1 : 0); // evdev: negative is up
    // Hundredths of a degree clockwise from up.
    static constexpr quint32 angles[3][3] = {
        // dx = -1, 0, +1
        {31500, 0, 4500},       // up
        {27000, 0xFFFFFFFFu, 9000}, // centre row
        {22500, 18000, 13500},  // down
    };
    // Only the signs of the hat axes matter: x = 1 with y = -1 picks row 0, column 2, which is
    // 4500, up and right.
    return angles[dy + 1][dx + 1];
}

RawJoystickState EvdevStateTranslator::state() const
{
    RawJoystickState s;
    s.x = scaled(EvdevLayout::X);
    s.y = scaled(EvdevLayout::Y);
    s.z = scaled(EvdevLayout::Z);
    s.rx = scaled(EvdevLayout::Rx);
    s.ry = scaled(EvdevLayout::Ry);
    s.rz = scaled(EvdevLayout::Rz);
    s.slider[0] = scaled(EvdevLayout::Slider0);
    s.slider[1] = scaled(EvdevLayout::Slider1);
    for (int hat = 0; hat < EvdevLayout::MaxHats; ++hat)
        s.pov[size_t(hat)] = hatValue(hat);
    // Stops at buttonCount because the later keyForButton slots hold -1, which is no valid bit
    // index.
    for (int button = 0; button < m_layout.buttonCount; ++button) {
        const int code = m_layout.keyForButton[size_t(button)];
        s.buttons[size_t(button)] = m_keys.test(size_t(code)) ? 0x80 : 0x00;
    }
    return s;
}

} // namespace rigvane
