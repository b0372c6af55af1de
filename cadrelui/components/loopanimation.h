#pragma once

class QObject;
class QVariantAnimation;

namespace cadrel {

// A linear 0 → 1 animation that loops forever, owned by the parent and not yet started; the
// pulses, ripples and spinners of the kit run on it.
QVariantAnimation *makeLoopAnimation(QObject *parent, int durationMs);

} // namespace cadrel
