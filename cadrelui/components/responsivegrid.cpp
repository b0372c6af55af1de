/*
 * Lays items out row by row in columns of equal width. Measuring and placing share doLayout():
 * heightForWidth() runs it as a trial that moves nothing, setGeometry() runs it to place the
 * items, so the height promised and the height used follow the same rules. The column count comes
 * from the width alone, and items that isPlacedItem() turns down take no cell.
 */
#include "cadrelui/components/responsivegrid.h"

#include "cadrelui/components/layoutitems.h"

#include <algorithm>
#include <cmath>

namespace cadrel {

ResponsiveGrid::ResponsiveGrid(int minimumColumnWidth, int spacing, QWidget *parent)
    : QLayout(parent)
    , m_minimumColumnWidth(minimumColumnWidth)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ResponsiveGrid::~ResponsiveGrid()
{
    // The layout owns its items; takeAt() returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ResponsiveGrid::setMaxColumns(int columns)
{
    m_maxColumns = std::max(0, columns);
    invalidate();
}

int ResponsiveGrid::columnsFor(int width) const
{
    // A zero column width with zero spacing would divide by zero: treat it as one pixel.
    const int step = std::max(1, m_minimumColumnWidth + m_spacing);
    // The last column needs no spacing after it, so one spacing is added to the width before
    // dividing: with a minimum of 200 and spacing 16, a width of 632 gives 648 / 216 = 3 columns.
    // A width too small for one column still gives 1.
    int columns = std::max(1, (width + m_spacing) / step);
    if (m_maxColumns >= 1)
        columns = std::min(columns, m_maxColumns);
    return columns;
}

void ResponsiveGrid::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *ResponsiveGrid::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *ResponsiveGrid::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int ResponsiveGrid::count() const
{
    return int(m_items.size());
}

QSize ResponsiveGrid::sizeHint() const
{
    const int columns = m_items.size() >= 2 ? 2 : 1;
    const int width = columns * m_minimumColumnWidth + m_spacing;
    return {width, heightForWidth(width)};
}

QSize ResponsiveGrid::minimumSize() const
{
    // The tallest single item sets the minimum height, not the sum of the rows.
    int height = 0;
    for (QLayoutItem *item : m_items) {
        if (isPlacedItem(item))
            height = std::max(height, item->minimumSize().height());
    }
    return {std::min(m_minimumColumnWidth, 240), height};
}

Qt::Orientations ResponsiveGrid::expandingDirections() const
{
    return Qt::Horizontal;
}

void ResponsiveGrid::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

bool ResponsiveGrid::hasHeightForWidth() const
{
    return true;
}

int ResponsiveGrid::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

int ResponsiveGrid::doLayout(const QRect &rect, bool testOnly) const
{
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : m_items) {
        if (isPlacedItem(item))
            visible.append(item);
    }
    if (visible.isEmpty())
        return 0;

    const int columns = columnsFor(rect.width());
    const double columnWidth = double(rect.width() - (columns - 1) * m_spacing) / columns;
    int y = rect.top();
    for (int start = 0; start < visible.size(); start += columns) {
        const int end = std::min<int>(start + columns, int(visible.size()));
        int rowHeight = 0;
        for (int k = start; k < end; ++k)
            rowHeight = std::max(rowHeight, itemHeightFor(visible[k], int(columnWidth)));
        if (!testOnly) {
            for (int k = start; k < end; ++k) {
                const int column = k - start;
                // Both edges are rounded from the exact position, so rounding errors don't add up
                // along the row: 100 pixels in three columns without spacing give edges 0, 33, 67
                // and 100.
                const long left = rect.left() + std::lround((m_spacing + columnWidth) * column);
                const long right =
                    rect.left() + std::lround((m_spacing + columnWidth) * column + columnWidth);
                visible[k]->setGeometry(QRect(int(left), y, int(right - left), rowHeight));
            }
        }
        y += rowHeight + m_spacing;
    }
    // The loop adds a spacing after each row; the one after the last row is taken off.
    return y - m_spacing - rect.top();
}

} // namespace cadrel
