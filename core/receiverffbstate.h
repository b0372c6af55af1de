#pragma once

#include <QMetaType>

namespace rigvane {

// Whether the car's receiver sends the motion data that road-feel force feedback needs.
enum class ReceiverFfbState {
    Unknown = 0,
    Checking = 1,
    Detected = 2,
    Missing = 3,
};

} // namespace rigvane

Q_DECLARE_METATYPE(rigvane::ReceiverFfbState)
