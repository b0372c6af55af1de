#pragma once

namespace rigvane {

// Registers the resources embedded in the static ui layer (stylesheet, fonts, images) at once,
// so the application icon can be read before the theme is installed. Harmless to call again.
void registerResources();

} // namespace rigvane
