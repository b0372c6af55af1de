#pragma once

#include <array>

class QJsonObject;

namespace rigvane {

// Which shifter button stands for each gear position.
struct ShifterMapping
{
    // Position 0 neutral, 1 reverse, 2..8 gears 1..7; -1: no button for that position.
    std::array<int, 9> buttonIndex{{-1, 7, 0, 1, 2, 3, 4, 5, 6}};

    // {"buttonIndex": [nine integers]}
    QJsonObject toJson() const;
    // Starts from the defaults; entries the array does not reach keep them.
    static ShifterMapping fromJson(const QJsonObject &object);

    bool operator==(const ShifterMapping &other) const { return buttonIndex == other.buttonIndex; }
    bool operator!=(const ShifterMapping &other) const { return !(*this == other); }
};

} // namespace rigvane
