#pragma once

namespace rigvane {

// The dashboard's display unit and the three numbers that shape its simulated speed, kept in
// the "dashboard" group of the application's settings store.
struct DashboardSettings
{
    bool useMph = false;
    int topSpeedKmh = 120;
    int accel = 45;
    int decel = 90;

    // Reads the four keys with the current values as defaults; values a hand-edited store gives
    // outside what the dialog can set are brought back into range.
    void load();
    void save() const;

    static constexpr double MphPerKmh = 0.621371;
    // Halves away from zero.
    static int kmhToMph(int kmh);
    static int mphToKmh(int mph);
};

} // namespace rigvane
