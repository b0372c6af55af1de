#pragma once

namespace rigvane {

// The button editor shows channel values either in CRSF units (0..2047, stored as they are)
// or in percent; these convert between the two with rounding, so 50 % is 1024 and back.
class ButtonValueUnits
{
public:
    static constexpr int CrsfMax = 2047;

    static int percentToCrsf(int percent);
    static int crsfToPercent(int value);

    // A value as the editor shows it in the given unit, and back to CRSF units.
    static int toShown(int value, bool crsfUnits) { return crsfUnits ? value : crsfToPercent(value); }
    static int fromShown(int shown, bool crsfUnits) { return crsfUnits ? shown : percentToCrsf(shown); }
};

} // namespace rigvane
