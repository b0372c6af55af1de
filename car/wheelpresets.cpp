/*
 * Builds each preset by handing its table entry's product string to the input layer, so the table
 * itself holds no axis numbers.
 */
#include "car/wheelpresets.h"

#include "core/inputdevice.h"

namespace rigvane {

namespace {

struct PresetSource
{
    const char *name;
    // A product name the input layer answers with this preset.
    const char *product;
};

constexpr PresetSource kPresets[] = {
    {"MOZA / Fanatec", "moza"},
    {"Logitech", "logitech"},
    {"Logitech (PS3/PS4)", "logitech ps3"},
    {"Thrustmaster", "thrustmaster"},
    {"Generic", ""},
};

} // namespace

QStringList wheelPresetNames()
{
    QStringList names;
    for (const PresetSource &p : kPresets)
        names << QString::fromLatin1(p.name);
    return names;
}

std::optional<AxisMapping> wheelPreset(const QString &name)
{
    for (const PresetSource &p : kPresets) {
        // The match is exact, so a differently cased name falls through to no preset.
        if (name != QLatin1String(p.name))
            continue;
        AxisMapping mapping = InputDevice::presetForProductName(QString::fromLatin1(p.product));
        // Replaces whatever name the lookup set, so the two Logitech entries stay distinguishable.
        mapping.presetName = name;
        mapping.combinedPedalsCenter = 0.0f;
        return mapping;
    }
    return std::nullopt;
}

} // namespace rigvane
