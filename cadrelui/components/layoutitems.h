#pragma once

class QLayoutItem;

namespace cadrel {

// Whether a layout item takes part in placement: not a hidden widget, and not an empty item
// unless it is a (possibly empty) nested layout.
bool isPlacedItem(QLayoutItem *item);

// The height an item wants at a width: its height-for-width when it has one, else its size-hint
// height; never below its minimum height.
int itemHeightFor(QLayoutItem *item, int width);

} // namespace cadrel
