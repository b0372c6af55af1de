/*
 * Stores the road-feel gains as JSON and restores them, limiting them on reading but not on
 * writing.
 */
#include "profiles/ffbfeel.h"

#include "profiles/jsonread.h"

#include <QJsonObject>

#include <algorithm>

namespace rigvane {

QJsonObject FfbFeel::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("cornering"), double(cornering));
    o.insert(QStringLiteral("weight"), double(weight));
    o.insert(QStringLiteral("bumps"), double(bumps));
    o.insert(QStringLiteral("smoothing"), double(smoothing));
    o.insert(QStringLiteral("slide"), double(slide));
    return o;
}

FfbFeel FfbFeel::fromJson(const QJsonObject &o, const FfbFeel &fallback)
{
    using jsonread::readFloat;
    FfbFeel f;
    // The clamp comes after the fallback is chosen, so it limits both: a stored 3.5 gives 2.0, and
    // so does a missing key with a fallback of 2.5.
    f.cornering = std::clamp(readFloat(o, QStringLiteral("cornering"), fallback.cornering), 0.0f, 2.0f);
    f.weight = std::clamp(readFloat(o, QStringLiteral("weight"), fallback.weight), 0.0f, 2.0f);
    f.bumps = std::clamp(readFloat(o, QStringLiteral("bumps"), fallback.bumps), 0.0f, 2.0f);
    f.slide = std::clamp(readFloat(o, QStringLiteral("slide"), fallback.slide), 0.0f, 2.0f);
    // Smoothing stops at 1, where the other gains reach 2.
    f.smoothing = std::clamp(readFloat(o, QStringLiteral("smoothing"), fallback.smoothing), 0.0f, 1.0f);
    return f;
}

bool FfbFeel::operator==(const FfbFeel &o) const
{
    // Exact float comparison, with no tolerance: the smallest difference makes two records
    // unequal.
    return cornering == o.cornering && weight == o.weight && bumps == o.bumps
        && smoothing == o.smoothing && slide == o.slide;
}

} // namespace rigvane
