#pragma once

#include "profiles/buttoncode.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace rigvane {

struct ButtonMapping;

// The texts the button editor shows for inputs and mappings: input names, the inputs of a
// mapping and the one-line summary of a mapping in the mapping list.
class ButtonInputTexts
{
    Q_DECLARE_TR_FUNCTIONS(ButtonInputTexts)

public:
    // deviceCount devices are listed; names holds their display names (it may be shorter).
    ButtonInputTexts(int deviceCount, const QStringList &deviceNames);

    // A device's local input (0..159): "Button 0", "Hat 1 Up", "Axis 2 +", "Axis 2 −".
    // Fixed patterns, never translated.
    static QString inputName(int local);
    // An input code, with its device's name in front when several devices are listed.
    QString codeName(ButtonCode code) const;
    // Every input of the mapping joined by " / ", or "(none)".
    QString inputsText(const ButtonMapping &mapping) const;
    // A CRSF value as the editor shows it: the number, or the rounded percent with "%".
    static QString formatValue(int value, bool crsfUnits);
    // The mapping list's line for a mapping.
    QString listLine(const ButtonMapping &mapping, bool crsfUnits) const;

private:
    QString deviceName(int index) const;

    int m_deviceCount = 0;
    QStringList m_deviceNames;
};

} // namespace rigvane
