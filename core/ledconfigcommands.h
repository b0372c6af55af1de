#pragma once

#include <QByteArray>
#include <QStringList>

namespace rigvane {

struct LedSettings;
struct RgbColor;

// The text lines that configure the receiver's LED strip over its USB console, ending with the
// commit the receiver confirms.
class LedConfigCommands
{
public:
    static constexpr int MaxLeds = 100;
    static constexpr int MaxZones = 8;

    // The lines in sending order, without line ends.
    static QStringList build(const LedSettings &settings);
    // The lines as sent: each one's UTF-8 text and one line feed.
    static QByteArray toBytes(const QStringList &lines);
    // One colour byte: the top three bits of red and green, the top two of blue.
    static int rgb332(const RgbColor &color);
};

} // namespace rigvane
