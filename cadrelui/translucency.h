#pragma once

#include <optional>

namespace cadrel {

// Whether top-level windows with a transparent background are composited here, so a frameless
// card can float with its shadow. False on X11 without a compositing manager, where the
// transparent parts would show black. A test may force the answer; nullopt asks the system.
bool translucentWindowsWork();
void setTranslucentWindowsOverride(std::optional<bool> works);

} // namespace cadrel
