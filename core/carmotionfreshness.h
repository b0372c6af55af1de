#pragma once

#include <QMetaType>

namespace rigvane {

// How old the last car-motion sample is, as the force-feedback tick classes it.
enum class CarMotionFreshness {
    None = 0,  // no sample yet (or since the tick last went idle)
    Fresh = 1, // at most 150 ms old
    Late = 2,  // more than 150, at most 350 ms old
    Lost = 3,  // older
};

} // namespace rigvane

Q_DECLARE_METATYPE(rigvane::CarMotionFreshness)
