/*
 * Holds the placement rules of a line: which items count, how tall each is at a width, and how
 * columns divide the space. placeColumns fixes the widths first, because heights may depend on
 * them, and then the line's height, which nested layouts are stretched to.
 */
#include "cadrelui/components/layoutitems.h"

#include <QLayoutItem>
#include <QWidget>

#include <algorithm>

namespace cadrel {

bool isPlacedItem(QLayoutItem *item)
{
    if (!item)
        return false;
    // isHidden rather than isVisible: children of a window not yet shown are not visible, yet need
    // their place.
    if (QWidget *widget = item->widget())
        return !widget->isHidden();
    return !item->isEmpty() || item->layout() != nullptr;
}

int itemHeightFor(QLayoutItem *item, int width)
{
    const int minimum = item->minimumSize().height();
    if (item->hasHeightForWidth())
        return std::max(minimum, item->heightForWidth(width));
    return std::max(minimum, item->sizeHint().height());
}

int placeColumns(const QList<LayoutColumn> &columns, int left, int top, int width, int spacing,
                 bool testOnly)
{
    const int n = int(columns.size());
    if (n == 0)
        return 0;
    int stretchSum = 0;
    for (const LayoutColumn &column : columns)
        stretchSum += column.stretch;
    const int available = width - (n - 1) * spacing;
    QList<int> widths;
    int used = 0;
    for (int k = 0; k < n - 1; ++k) {
        // Width 608 with spacing 8 leaves 600; stretches 1 and 2 give the first column 200 and the
        // last 400. A first minimum of 250 would leave the last 350. The divisor is at least 1 for
        // lines whose stretches are all 0.
        const int share = available * columns[k].stretch / std::max(1, stretchSum);
        widths.append(std::max(columns[k].minimumWidth, share));
        used += widths.last();
    }
    // The last column takes what is left, even below its minimum; never a negative width when
    // the others took it all.
    widths.append(std::max(0, available - used));

    QList<int> heights;
    int lineHeight = 0;
    for (int k = 0; k < n; ++k) {
        heights.append(itemHeightFor(columns[k].item, widths[k]));
        lineHeight = std::max(lineHeight, heights.last());
    }
    if (!testOnly) {
        int x = left;
        for (int k = 0; k < n; ++k) {
            QLayoutItem *item = columns[k].item;
            item->setGeometry(QRect(x, top, widths[k], item->layout() ? lineHeight : heights[k]));
            x += widths[k] + spacing;
        }
    }
    return lineHeight;
}

} // namespace cadrel
