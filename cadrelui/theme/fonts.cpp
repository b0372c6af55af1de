/*
 * Builds the kit's two font families through one helper, so both get the same size conversion,
 * weight and hinting.
 */
#include "cadrelui/theme/fonts.h"

namespace cadrel {

namespace {

QFont makeFont(const QString &family, qreal pixelSize, int weight)
{
    QFont f(family);
    // 12.5 pixels become 9.375 points; setPixelSize takes only whole pixels.
    f.setPointSizeF(pixelSize * 0.75);
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace

QFont font(qreal pixelSize, int weight)
{
    return makeFont(QStringLiteral("Geist"), pixelSize, weight);
}

QFont monoFont(qreal pixelSize, int weight)
{
    QFont f = makeFont(QStringLiteral("Geist Mono"), pixelSize, weight);
    f.setStyleHint(QFont::Monospace);
    return f;
}

} // namespace cadrel
