/*
 * Supplies the built-in feel styles, recognises which of them a given feel equals, and provides
 * the texts and slider limits for each effect. Everything is stateless and keyed by an effect or
 * style index. field() and setField() translate an effect index into the matching FfbFeel member,
 * which lets match() compare feels in a loop. For the help line, a slider value goes through
 * helpLevel() first and the resulting level then goes to helpText().
 */
#include "car/roadfeelpresets.h"

#include <QCoreApplication>

namespace rigvane {

namespace {

// The struct is no QObject, so the translation context is spelled out here. It must stay identical
// to the context in the QT_TRANSLATE_NOOP entries of helpText(), or those texts would not be found
// in a translation.
QString tr(const char *text)
{
    return QCoreApplication::translate("rigvane::RoadFeelPresets", text);
}

// The argument order is not the order of the Effect enum: slide comes last here but third there.
// All five are floats, so a mix-up would compile without complaint.
FfbFeel feel(float cornering, float weight, float bumps, float smoothing, float slide)
{
    FfbFeel f;
    f.cornering = cornering;
    f.weight = weight;
    f.bumps = bumps;
    f.smoothing = smoothing;
    f.slide = slide;
    return f;
}

} // namespace

FfbFeel RoadFeelPresets::preset(int style)
{
    switch (style) {
    case Soft:
        return feel(0.7f, 0.6f, 0.4f, 0.8f, 0.6f);
    case Sporty:
        return feel(1.4f, 1.4f, 1.3f, 0.25f, 1.4f);
    // Covers Normal as well as Custom and out-of-range indexes, so a caller gets a usable feel
    // whatever it passes.
    default:
        return feel(1.0f, 1.0f, 1.0f, 0.5f, 1.0f);
    }
}

QString RoadFeelPresets::styleName(int style)
{
    switch (style) {
    case Soft:
        return tr("Soft");
    case Normal:
        return tr("Normal");
    case Sporty:
        return tr("Sporty");
    default:
        return tr("Custom");
    }
}

int RoadFeelPresets::percent(float x)
{
    // The conversion to int cuts toward zero, hence the half added with the sign of v. 0.7f is
    // slightly below 0.7 and gives about 69.999999; adding 0.5 and cutting yields 70, where a
    // plain cast would yield 69.
    const double v = double(x) * 100.0;
    return int(v < 0 ? v - 0.5 : v + 0.5);
}

float RoadFeelPresets::field(const FfbFeel &f, int effect)
{
    switch (effect) {
    case Cornering:
        return f.cornering;
    case Weight:
        return f.weight;
    case Slide:
        return f.slide;
    case Bumps:
        return f.bumps;
    // Smoothing and every unknown index share this branch; setField() does the same, so reading
    // and writing agree on the member.
    default:
        return f.smoothing;
    }
}

void RoadFeelPresets::setField(FfbFeel &f, int effect, float value)
{
    switch (effect) {
    case Cornering:
        f.cornering = value;
        break;
    case Weight:
        f.weight = value;
        break;
    case Slide:
        f.slide = value;
        break;
    case Bumps:
        f.bumps = value;
        break;
    default:
        f.smoothing = value;
        break;
    }
}

int RoadFeelPresets::match(const FfbFeel &f)
{
    // Custom equals StyleCount and is therefore not tried; it is only the answer when the loop
    // finds nothing. Comparing whole percents instead of floats lets a value that came from a
    // percent slider match: 1.4f and 1.404f both count as 140.
    for (int style = 0; style < StyleCount; ++style) {
        const FfbFeel p = preset(style);
        bool same = true;
        for (int e = 0; e < EffectCount && same; ++e)
            same = percent(field(f, e)) == percent(field(p, e));
        if (same)
            return style;
    }
    return Custom;
}

QString RoadFeelPresets::title(int effect)
{
    switch (effect) {
    case Cornering:
        return tr("Cornering");
    case Weight:
        return tr("Braking and power");
    case Slide:
        return tr("Slides");
    case Bumps:
        return tr("Bumps and kerbs");
    default:
        return tr("Smoothness");
    }
}

QString RoadFeelPresets::description(int effect)
{
    switch (effect) {
    case Cornering:
        return tr("Comes from the car leaning into a turn (sideways G). The wheel gets heavier "
                  "and pulls back toward straight, like tyres gripping.");
    case Weight:
        return tr("Comes from the car pitching forward and back. Braking puts weight on the "
                  "front wheels and the steering gets heavier; accelerating takes it off and the "
                  "steering gets lighter.");
    case Slide:
        return tr("Comes from the car rotating more than the grip explains: the back stepping "
                  "out or a spin. The wheel turns into the slide to help you catch it.");
    case Bumps:
        return tr("Comes from the car moving up and down. Short shakes in the wheel when it "
                  "hits a bump, rides a kerb or lands a jump.");
    default:
        return tr("How quickly the wheel follows the car. The car's motion arrives over the "
                  "radio, so a little smoothing hides gaps in the link.");
    }
}

QString RoadFeelPresets::caption(int effect)
{
    return effect == Smoothing ? tr("Sharp ↔ Smooth") : tr("Amount");
}

int RoadFeelPresets::maximum(int effect)
{
    // Smoothing ends at 100, while the strengths go to 200 so that there is room above the Normal
    // style's 100.
    return effect == Smoothing ? 100 : 200;
}

int RoadFeelPresets::helpLevel(int effect, int v)
{
    // Smoothing runs from sharp to smooth and has no "off", so even 0 gives level 1. The limits
    // put the presets' 25, 50 and 80 on levels 1, 2 and 3.
    if (effect == Smoothing)
        return v <= 33 ? 1 : v <= 66 ? 2 : 3;
    if (v <= 0)
        return 0;
    // With these limits the Soft style's strengths (40 to 70) read as light, Normal's 100 as
    // normal and Sporty's 130 and 140 as strong.
    return v <= 74 ? 1 : v <= 125 ? 2 : 3;
}

QString RoadFeelPresets::helpText(int effect, int level)
{
    // Rows follow the Effect enum and columns the levels of helpLevel(), so reordering either
    // means reordering this table. The macro only marks the strings for extraction; the lookup
    // happens on each call below, so the static table holds no translated text.
    static const char *const texts[EffectCount][4] = {
        {QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets", "Off: the wheel stays light in every corner."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Light: you feel corners only a little. Easy, relaxed steering."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Normal: the wheel loads up as the car turns harder."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Strong: heavy steering in corners; you feel the grip clearly.")},
        {QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Off: braking and power don't change the steering."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Light: a small change when you brake or accelerate."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Normal: heavier under braking, lighter on power."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Strong: very heavy when braking into a turn, very light on power.")},
        {QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets", "Off: no pull when the car slides."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Light: a gentle hint when the back steps out."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Normal: the wheel pulls into the slide, like a real car."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets", "Strong: a firm pull into every slide.")},
        {QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Off: no shaking; the wheel stays smooth on rough ground."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets", "Light: a soft buzz on big bumps only."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Normal: you feel kerbs, bumps and landings."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Strong: a hard rattle on every bump and kerb.")},
        {nullptr,
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Sharp: reacts at once; can feel twitchy when the signal is weak."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets", "Balanced: quick, and still steady."),
         QT_TRANSLATE_NOOP("rigvane::RoadFeelPresets",
                           "Smooth: soft and steady; reacts a moment later.")},
    };
    // The range checks must come before the table access. The last test catches smoothness at
    // level 0, whose entry is null.
    if (effect < 0 || effect >= EffectCount || level < 0 || level > 3 || !texts[effect][level])
        return QString();
    return tr(texts[effect][level]);
}

} // namespace rigvane
