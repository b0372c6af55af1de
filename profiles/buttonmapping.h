#pragma once

#include "profiles/buttoncode.h"
#include "profiles/buttonmode.h"

#include <QList>
#include <QString>

#include <functional>

class QJsonObject;

namespace rigvane {

// One input (or several) assigned to drive a free RC channel.
struct ButtonMapping
{
    QString name;
    ButtonCode buttonIndex = -1;
    QList<ButtonCode> extraButtons;
    // Zero-based channel index: 0 is CH1.
    int channel = 3;
    ButtonMode mode = ButtonMode::Press;
    int outputValue = 2047;
    int rateUnitsPerSec = 1024;
    int minValue = 0;
    int maxValue = 2047;
    int startValue = 0;
    bool activatesPitLimiter = false;

    QJsonObject toJson() const;
    static ButtonMapping fromJson(const QJsonObject &object);

    bool operator==(const ButtonMapping &other) const;
    bool operator!=(const ButtonMapping &other) const { return !(*this == other); }

    // The mapping's codes: the primary one when assigned, then the assigned extra ones.
    QList<ButtonCode> allButtons() const;
    // Any of the codes pressed.
    bool isHeld(const std::function<bool(ButtonCode)> &isPressed) const;
};

} // namespace rigvane
