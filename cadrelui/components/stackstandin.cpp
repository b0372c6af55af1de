/*
 * Swaps a stack's placeholder for the real page.
 */
#include "cadrelui/components/stackstandin.h"

#include <QStackedWidget>

namespace cadrel {

void replaceStandIn(QStackedWidget *stack, int index, QWidget *page)
{
    // Fetched before the insertion shifts it to index + 1.
    QWidget *standIn = stack->widget(index);
    stack->insertWidget(index, page);
    stack->removeWidget(standIn);
    // removeWidget does not delete it.
    delete standIn;
}

} // namespace cadrel
