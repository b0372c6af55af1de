#include "cadrelui/components/layoutitems.h"

#include <QLayoutItem>
#include <QWidget>

#include <algorithm>

namespace cadrel {

bool isPlacedItem(QLayoutItem *item)
{
    if (!item)
        return false;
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

} // namespace cadrel
