/*
 * Keeps its items in insertion order and breaks them into lines at the width it is given.
 * Measuring (heightForWidth) and placing (setGeometry) run the same doLayout, so the height
 * promised for a width is the height then used. Each line goes to placeLine, which hands it to
 * placeColumns if it holds a column and otherwise sets the items at their size hints. Hidden
 * widgets are skipped when lines are built but still count in the minimum size.
 */
#include "cadrelui/components/flowlayout.h"

#include "cadrelui/components/layoutitems.h"

#include <QWidget>

#include <algorithm>

namespace cadrel {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent)
    , m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items. For a widget this deletes just the wrapping QWidgetItem, for a
    // nested layout the layout itself; takeAt returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addColumn(QWidget *widget, int stretch, int minimumWidth)
{
    if (!widget)
        return;
    // addWidget would end in addItem and lose the stretch and minimum width, so the widget is
    // adopted and its entry appended by hand.
    addChildWidget(widget);
    m_entries.append({new QWidgetItem(widget), true, stretch, minimumWidth});
    invalidate();
}

void FlowLayout::addColumn(QLayout *layout, int stretch, int minimumWidth)
{
    if (!layout)
        return;
    addChildLayout(layout);
    // A layout is itself a layout item, so it needs no wrapper.
    m_entries.append({layout, true, stretch, minimumWidth});
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_entries.append({item, false, 0, 0});
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).item : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_entries.size() ? m_entries.takeAt(index).item : nullptr;
}

int FlowLayout::count() const
{
    return int(m_entries.size());
}

int FlowLayout::baseWidth(const Entry &entry)
{
    return entry.column ? entry.minimumWidth : entry.item->sizeHint().width();
}

QList<FlowLayout::Entry> FlowLayout::placedEntries() const
{
    // Filtered anew on each call, since widgets may be shown or hidden between two passes.
    QList<Entry> placed;
    for (const Entry &entry : m_entries) {
        if (isPlacedItem(entry.item))
            placed.append(entry);
    }
    return placed;
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const Entry &entry : placedEntries()) {
        const int base = baseWidth(entry);
        width += m_horizontalSpacing + base;
        height = std::max(height, entry.column ? itemHeightFor(entry.item, base)
                                               : entry.item->sizeHint().height());
    }
    // All items on one line, less the spacing counted once too often: columns of 200 and 300 with
    // spacing 8 give 208 + 308 - 8 = 508. With nothing placed the sum would be -8, hence the
    // clamp.
    return {std::max(0, width - m_horizontalSpacing), height};
}

QSize FlowLayout::minimumSize() const
{
    // Hidden items count here too, so the layout does not shrink below them when they reappear.
    QSize size;
    // The largest item decides, not the sum, because items can wrap down to one per line.
    for (const Entry &entry : m_entries)
        size = size.expandedTo(entry.item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    const bool columns = std::any_of(m_entries.begin(), m_entries.end(),
                                     [](const Entry &entry) { return entry.column; });
    return columns ? Qt::Horizontal : Qt::Orientations();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

int FlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QMargins margins = contentsMargins();
    const QRect effective = rect.marginsRemoved(margins);
    int x = effective.left();
    int y = effective.top();
    int lineHeight = 0;
    QList<Entry> line;

    for (const Entry &entry : placedEntries()) {
        const int base = baseWidth(entry);
        // QRect::right() is the last pixel inside, so right() + 1 is the line's end. In a width of
        // 400 with spacing 8, two items of 196 end at exactly 400 and share the line; two of 197
        // would end at 402, so the second wraps. The first item of a line is accepted at any
        // width, or an oversized one would leave an empty line before it.
        if (!line.isEmpty() && x + base > effective.right() + 1) {
            lineHeight = placeLine(line, effective.left(), y, effective.width(), testOnly);
            y += lineHeight + m_verticalSpacing;
            x = effective.left();
            line.clear();
        }
        line.append(entry);
        x += base + m_horizontalSpacing;
    }
    lineHeight = line.isEmpty() ? 0 : placeLine(line, effective.left(), y, effective.width(), testOnly);
    // y started below the top margin, so the result includes both margins; two lines of 40 and 30
    // with spacing 8 and no margins give 78.
    return y + lineHeight + margins.bottom() - rect.top();
}

int FlowLayout::placeLine(const QList<Entry> &line, int left, int top, int width, bool testOnly) const
{
    const bool columns = std::any_of(line.begin(), line.end(),
                                     [](const Entry &entry) { return entry.column; });
    if (columns) {
        // A plain item on a line of columns joins them at its size hint's width.
        QList<LayoutColumn> placed;
        for (const Entry &entry : line)
            placed.append({entry.item, entry.stretch, baseWidth(entry)});
        return placeColumns(placed, left, top, width, m_horizontalSpacing, testOnly);
    }

    int lineHeight = 0;
    for (const Entry &entry : line)
        lineHeight = std::max(lineHeight, entry.item->sizeHint().height());
    if (!testOnly) {
        int x = left;
        for (const Entry &entry : line) {
            const QSize hint = entry.item->sizeHint();
            entry.item->setGeometry(QRect(x, top, hint.width(), hint.height()));
            x += hint.width() + m_horizontalSpacing;
        }
    }
    return lineHeight;
}

} // namespace cadrel
