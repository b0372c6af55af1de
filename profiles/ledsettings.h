#pragma once

#include "profiles/ledcolorentry.h"
#include "profiles/ledconfigstate.h"
#include "profiles/ledmode.h"
#include "profiles/ledrangezone.h"
#include "profiles/rgbcolor.h"

#include <QList>

class QJsonObject;

namespace rigvane {

// The receiver's LED strip: size, brightness, power and colours. The three config fields
// track a configuration push at run time and are never saved.
struct LedSettings
{
    int ledCount = 8;
    int brightness = 99;
    int activePercentage = 100;
    bool powerOn = true;
    int powerButtonIndex = -1;
    LedMode mode = LedMode::Global;
    RgbColor globalColor;
    int selectedLedIndex = 0;
    QList<LedColorEntry> ledColors;
    int selectedZoneIndex = 0;
    QList<LedRangeZone> rangeZones;
    LedConfigState configState = LedConfigState::Idle;
    bool configPending = false;
    int configLedIndex = 0;

    // Sets the colour of one LED: replaces the colour of the first entry with that index, or
    // appends a new entry at the end. No range check against ledCount, no sorting.
    void setLedColor(int ledIndex, const RgbColor &color);

    QJsonObject toJson() const;
    static LedSettings fromJson(const QJsonObject &object);

    // Compares the saved fields and the run-time ones.
    bool operator==(const LedSettings &other) const;
    bool operator!=(const LedSettings &other) const { return !(*this == other); }
};

} // namespace rigvane
