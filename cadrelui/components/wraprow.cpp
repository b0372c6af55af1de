/*
 * Lays items out side by side while their minimum widths fit, else one below the other. Measuring
 * and placing both go through doLayout, so the height promised by heightForWidth comes from the
 * same branch that setGeometry later uses. Both work on placedEntries, which drops the entries
 * that isPlacedItem rejects, while count, itemAt and takeAt index the full list.
 */
#include "cadrelui/components/wraprow.h"

#include <QWidget>

#include <algorithm>

namespace cadrel {

WrapRow::WrapRow(int spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapRow::~WrapRow()
{
    // takeAt removes the entry before its item is deleted, and returns null once the list is
    // empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapRow::addWidget(QWidget *widget, int stretch, int minimumWidth)
{
    if (!widget)
        return;
    addChildWidget(widget);
    m_entries.append({new QWidgetItem(widget), stretch, minimumWidth});
    invalidate();
}

void WrapRow::addLayout(QLayout *layout, int stretch, int minimumWidth)
{
    if (!layout)
        return;
    addChildLayout(layout);
    m_entries.append({layout, stretch, minimumWidth});
    invalidate();
}

void WrapRow::addItem(QLayoutItem *item)
{
    m_entries.append({item, 1, 0});
}

QLayoutItem *WrapRow::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).item : nullptr;
}

QLayoutItem *WrapRow::takeAt(int index)
{
    return index >= 0 && index < m_entries.size() ? m_entries.takeAt(index).item : nullptr;
}

int WrapRow::count() const
{
    return int(m_entries.size());
}

QList<WrapRow::Entry> WrapRow::placedEntries() const
{
    QList<Entry> placed;
    for (const Entry &entry : m_entries) {
        if (isPlacedItem(entry.item))
            placed.append(entry);
    }
    return placed;
}

QSize WrapRow::sizeHint() const
{
    // Counts one spacing per item, one more than the gaps between them, so the hinted width is
    // enough for the side-by-side branch and the height is measured there.
    int width = 0;
    for (const Entry &entry : placedEntries())
        width += entry.minimumWidth + m_spacing;
    return QSize(width, heightForWidth(width));
}

QSize WrapRow::minimumSize() const
{
    // The largest single item, not the sum, so the row can be narrowed until it stacks.
    QSize size;
    for (const Entry &entry : placedEntries())
        size = size.expandedTo(entry.item->minimumSize());
    return size;
}

Qt::Orientations WrapRow::expandingDirections() const
{
    return Qt::Horizontal;
}

void WrapRow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

bool WrapRow::hasHeightForWidth() const
{
    return true;
}

int WrapRow::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

int WrapRow::doLayout(const QRect &rect, bool testOnly) const
{
    const QList<Entry> entries = placedEntries();
    if (entries.isEmpty())
        return 0;
    const int n = int(entries.size());
    int minimumSum = 0;
    for (const Entry &entry : entries)
        minimumSum += entry.minimumWidth;

    // Two items of minimum 200 with spacing 16 need 416: at 415 they stack.
    if (rect.width() < minimumSum + std::max(0, n - 1) * m_spacing) {
        int y = rect.top();
        for (const Entry &entry : entries) {
            const int h = itemHeightFor(entry.item, rect.width());
            if (!testOnly)
                entry.item->setGeometry(QRect(rect.left(), y, rect.width(), h));
            y += h + m_spacing;
        }
        // Takes back the spacing added after the last item: heights 40 and 60 with spacing 16 give
        // 116.
        return y - m_spacing - rect.top();
    }

    return placeColumns(entries, rect.left(), rect.top(), rect.width(), m_spacing, testOnly);
}

} // namespace cadrel
