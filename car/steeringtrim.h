#pragma once

#include <QString>

namespace rigvane {

// The steering trim is the centre end point seen as an offset from the channel's middle; the
// trim slider only reaches half a channel each way, a centre beyond that rests it at its end.
class SteeringTrim
{
public:
    static constexpr int Middle = 1024;
    static constexpr int Range = 512;

    // The trim slider's position for a centre, clamped to -Range..Range.
    static int trimForCenter(int center);
    static int centerForTrim(int trim) { return trim + Middle; }
    // "center 1000  (-24)": the true offset, also beyond the slider's range.
    static QString labelText(int center);
};

} // namespace rigvane
