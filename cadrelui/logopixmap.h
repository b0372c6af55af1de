#pragma once

#include <QPixmap>

namespace cadrel {

// The embedded logo recoloured for the theme: its grey parts take the inverse colour, its red mark
// keeps its own. Width in logical pixels; with crop, only the mark. Empty when the image is missing.
QPixmap logoPixmap(int width, bool cropToMark);

} // namespace cadrel
