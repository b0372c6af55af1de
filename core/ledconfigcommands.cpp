/*
 * Turns LED settings into the receiver's command lines: general values first, then the two clears,
 * then the colours or zones of the chosen mode, and the commit last. Counts and percentages are
 * clamped on the way, so out-of-range settings still give a bounded list. The byte form is a
 * separate step over the finished lines.
 */
#include "core/ledconfigcommands.h"

#include "profiles/ledsettings.h"

#include <algorithm>

namespace rigvane {

int LedConfigCommands::rgb332(const RgbColor &color)
{
    // Red keeps bits 7 to 5, green moves to bits 4 to 2 and blue to bits 1 and 0. For (255, 128,
    // 64) that is 0xE0 | 0x10 | 0x01 = 0xF1, sent as 241.
    return (color.r & 0xE0) | ((color.g & 0xE0) >> 3) | (color.b >> 6);
}

QStringList LedConfigCommands::build(const LedSettings &s)
{
    const int count = std::clamp(s.ledCount, 0, MaxLeds);
    QStringList lines;
    lines << QStringLiteral("LED_ENABLE=1");
    lines << QStringLiteral("LED_COUNT=%1").arg(count);
    lines << QStringLiteral("LED_BRIGHT=%1").arg(std::clamp(s.brightness, 0, 100));
    const int render = s.mode == LedMode::PerLed ? 201 : s.mode == LedMode::Range ? 202 : 200;
    lines << QStringLiteral("LED_RENDER=%1").arg(render);
    lines << QStringLiteral("LED_CLEAR_COLORS");
    lines << QStringLiteral("LED_CLEAR_ZONES");

    if (s.mode == LedMode::PerLed) {
        for (int i = 0; i < count; ++i) {
            // An LED without an entry of its own takes the global colour. With duplicate entries
            // the first one counts, and an entry whose index lies outside 0..count-1 is never
            // sent.
            RgbColor color = s.globalColor;
            for (const LedColorEntry &entry : s.ledColors) {
                if (entry.index == i) {
                    color = entry.color;
                    break;
                }
            }
            lines << QStringLiteral("LED_COLOR %1 %2").arg(i).arg(rgb332(color));
        }
    } else if (s.mode == LedMode::Range) {
        const int zones = std::min(int(s.rangeZones.size()), MaxZones);
        // At least 1 here, although the LED_COUNT line may say 0.
        const int width = std::clamp(s.ledCount, 1, MaxLeds);
        lines << QStringLiteral("LED_ZONE_COUNT=%1").arg(zones);
        for (int k = 0; k < zones; ++k) {
            const LedRangeZone &zone = s.rangeZones.at(k);
            // In 64 bits: a percentage near the int range must not overflow the product.
            const auto position = [width](int percent) {
                // The division rounds down: 33 percent of 30 LEDs is 990 / 100 = 9. Percentages
                // below 0 or above 100 end at 0 or at the full width.
                const qint64 led = qint64(width) * percent / 100;
                return int(std::clamp<qint64>(led, 0, width));
            };
            const int first = position(zone.startPercent);
            // The end never lies before the start. With 30 LEDs, a zone from 50 to 20 percent is
            // sent as 15 and 15.
            const int end = std::max(position(zone.endPercent), first);
            lines << QStringLiteral("LED_ZONE %1 %2 %3 %4")
                         .arg(k)
                         .arg(first)
                         .arg(end)
                         .arg(rgb332(zone.color));
        }
    } else {
        lines << QStringLiteral("LED_COLOR 0 %1").arg(rgb332(s.globalColor));
    }

    lines << QStringLiteral("LED_COMMIT");
    return lines;
}

QByteArray LedConfigCommands::toBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return bytes;
}

} // namespace rigvane
