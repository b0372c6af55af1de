#include "cadrelui/components/flowlayout.h"

#include "cadrelui/components/layoutitems.h"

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
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : m_items) {
        if (!isPlacedItem(item))
            continue;
        const QSize hint = item->sizeHint();
        width += m_horizontalSpacing + hint.width();
        height = std::max(height, hint.height());
    }
    return {std::max(0, width - m_horizontalSpacing), height};
}

QSize FlowLayout::minimumSize() const
{
    // Hidden items count here too, so the layout does not shrink below them when they reappear.
    QSize size;
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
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

    for (QLayoutItem *item : m_items) {
        if (!isPlacedItem(item))
            continue;
        const QSize hint = item->sizeHint();
        if (x + hint.width() > effective.right() + 1 && lineHeight > 0) {
            x = effective.left();
            y += lineHeight + m_verticalSpacing;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        lineHeight = std::max(lineHeight, hint.height());
        x += hint.width() + m_horizontalSpacing;
    }
    return y + lineHeight + margins.bottom() - rect.top();
}

} // namespace cadrel
