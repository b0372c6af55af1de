#pragma once

#include <QList>

class QLayoutItem;

namespace cadrel {

// Whether a layout item takes part in placement: not a hidden widget, and not an empty item
// unless it is a (possibly empty) nested layout.
bool isPlacedItem(QLayoutItem *item);

// The height an item wants at a width: its height-for-width when it has one, else its size-hint
// height; never below its minimum height.
int itemHeightFor(QLayoutItem *item, int width);

// An item placed as a column of a line: its share of the line's width by stretch, never below
// its minimum width.
struct LayoutColumn
{
    QLayoutItem *item = nullptr;
    int stretch = 1;
    int minimumWidth = 0;
};

// Places the columns side by side in one line from (left, top), spacing apart, each its share
// of the width and the last what is left (never negative); a nested layout takes the line's
// height, a widget its own height at its width. Only measures when testOnly. Returns the line's
// height.
int placeColumns(const QList<LayoutColumn> &columns, int left, int top, int width, int spacing,
                 bool testOnly);

} // namespace cadrel
