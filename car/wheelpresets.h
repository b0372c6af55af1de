#pragma once

#include "profiles/axismapping.h"

#include <QStringList>

#include <optional>

namespace rigvane {

// The wheel presets by name, in the order the axis dialog offers them. The mappings come from
// the input layer's product-name presets, so a preset picked by hand is the one a device of
// that make gets when it is opened.
QStringList wheelPresetNames();
// The preset of that exact (untranslated, case-sensitive) name; none for "Custom" or any other.
std::optional<AxisMapping> wheelPreset(const QString &name);

} // namespace rigvane
