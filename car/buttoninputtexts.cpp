/*
 * Turns input codes and button mappings into the text the button editor displays. A code is split
 * into a device index and a local input number, the local number gives a button, hat or axis name,
 * and those names are joined into a mapping's summary line. Values in that line go through one
 * formatter, so they share a unit. The object holds just the device count and names and changes no
 * mapping.
 */
#include "car/buttoninputtexts.h"

#include "car/buttoncapture.h"
#include "car/buttonvalueunits.h"
#include "profiles/buttonmapping.h"

namespace rigvane {

ButtonInputTexts::ButtonInputTexts(int deviceCount, const QStringList &deviceNames)
    : m_deviceCount(deviceCount)
    , m_deviceNames(deviceNames)
{
}

// Buttons fill 0..127, hats take four numbers each from 128, and axes two each from 144. Buttons
// keep their zero-based number, while hats and axes are shown counting from 1.
QString ButtonInputTexts::inputName(int local)
{
    if (local < 128)
        return QStringLiteral("Button %1").arg(local);
    if (local < 144) {
        static const char *const directions[] = {"Up", "Right", "Down", "Left"};
        // 133 is 5 into the hat block: 5 / 4 is hat index 1 and 5 % 4 is direction 1, giving "Hat
        // 2 Right".
        const int hat = (local - 128) / 4;
        return QStringLiteral("Hat %1 %2")
            .arg(hat + 1)
            .arg(QLatin1String(directions[(local - 128) % 4]));
    }
    const int axis = (local - 144) / 2;
    const QString sign = (local - 144) % 2 == 0 ? QStringLiteral("+") : QString(QChar(0x2212));
    return QStringLiteral("Axis %1 %2").arg(axis + 1).arg(sign);
}

QString ButtonInputTexts::deviceName(int index) const
{
    if (index >= 0 && index < m_deviceNames.size())
        return m_deviceNames.at(index);
    // Reached when fewer names than devices were given; index 1 then reads "Device 2".
    return tr("Device %1").arg(index + 1);
}

QString ButtonInputTexts::codeName(ButtonCode code) const
{
    const int per = ButtonCapture::CodesPerDevice;
    // A negative code counts as device 0, so the name lookup never gets a negative index from
    // here.
    const int index = code >= 0 ? code / per : 0;
    const QString input = inputName(code - index * per);
    if (m_deviceCount <= 1)
        return input;
    // One pass over the pattern, so a device name holding "%2" stays as it is.
    return tr("%1 · %2").arg(deviceName(index), input);
}

QString ButtonInputTexts::inputsText(const ButtonMapping &mapping) const
{
    QStringList names;
    for (const ButtonCode code : mapping.allButtons())
        names.append(codeName(code));
    return names.isEmpty() ? tr("(none)") : names.join(QStringLiteral(" / "));
}

QString ButtonInputTexts::formatValue(int value, bool crsfUnits)
{
    if (crsfUnits)
        return QString::number(value);
    return QString::number(ButtonValueUnits::crsfToPercent(value)) + QLatin1Char('%');
}

QString ButtonInputTexts::listLine(const ButtonMapping &mapping, bool crsfUnits) const
{
    const QString name = mapping.name;
    const QString inputs = inputsText(mapping);
    // Channels are stored from zero, so 4 reads CH5. Widening first keeps the + 1 from overflowing
    // at the largest int.
    const QString channel = QString::number(qint64(mapping.channel) + 1);
    const auto value = [crsfUnits](int v) { return formatValue(v, crsfUnits); };

    // Every placeholder is filled in one pass: a name holding "%4" is shown as typed.
    QString line;
    switch (mapping.mode) {
    case ButtonMode::HoldToRaise:
        line = tr("%1 - %2 -> CH%3 (+%4/s, %5..%6, start %7)")
                   .arg(name, inputs, channel, value(mapping.rateUnitsPerSec),
                        value(mapping.minValue), value(mapping.maxValue),
                        value(mapping.startValue));
        break;
    case ButtonMode::HoldToLower:
        line = tr("%1 - %2 -> CH%3 (-%4/s, %5..%6, start %7)")
                   .arg(name, inputs, channel, value(mapping.rateUnitsPerSec),
                        value(mapping.minValue), value(mapping.maxValue),
                        value(mapping.startValue));
        break;
    // startValue is the OFF value and outputValue the ON value, so the line reads OFF / ON.
    case ButtonMode::PressToToggle:
        line = tr("%1 - %2 -> CH%3 (Toggle: %4 / %5)")
                   .arg(name, inputs, channel, value(mapping.startValue),
                        value(mapping.outputValue));
        break;
    case ButtonMode::SwitchPosition:
        line = tr("%1 - %2 -> CH%3 (Position: %4)")
                   .arg(name, inputs, channel, value(mapping.outputValue));
        break;
    // Takes Press and also any mode value not named above, so every mapping gets a line.
    default:
        line = tr("%1 - %2 -> CH%3 (press %4, release %5)")
                   .arg(name, inputs, channel, value(mapping.outputValue),
                        value(mapping.startValue));
        break;
    }
    if (mapping.activatesPitLimiter)
        line += QStringLiteral(" [PIT]");
    return line;
}

} // namespace rigvane
