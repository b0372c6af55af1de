#pragma once

#include "profiles/ffbfeel.h"

#include <QString>

namespace rigvane {

// The road-feel styles the force-feedback dialog offers and the texts it shows per effect.
// Effects are numbered in display order: 0 cornering, 1 braking and power (weight), 2 slides,
// 3 bumps and kerbs, 4 smoothness.
struct RoadFeelPresets
{
    enum Effect { Cornering, Weight, Slide, Bumps, Smoothing, EffectCount };
    enum Style { Soft, Normal, Sporty, Custom };
    static constexpr int StyleCount = 3;

    // Soft, Normal or Sporty; Normal for any other index.
    static FfbFeel preset(int style);
    static QString styleName(int style);
    // The first style whose five values (× 100, rounded) all match; Custom when none does.
    static int match(const FfbFeel &feel);

    // x × 100 rounded half away from zero.
    static int percent(float x);
    static float field(const FfbFeel &feel, int effect);
    static void setField(FfbFeel &feel, int effect, float value);

    static QString title(int effect);
    static QString description(int effect);
    static QString caption(int effect);
    static int maximum(int effect);
    // Which of the effect's four help texts a slider value picks (smoothness never picks 0).
    static int helpLevel(int effect, int value);
    static QString helpText(int effect, int level);
};

} // namespace rigvane
