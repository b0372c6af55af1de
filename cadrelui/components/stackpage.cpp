#include "cadrelui/components/stackpage.h"

namespace cadrel {

StackPage::StackPage(QWidget *parent)
    : QWidget(parent)
{
}

int StackPage::heightForWidth(int width) const
{
    // The stack hides every page but the one it shows.
    return isHidden() ? 0 : QWidget::heightForWidth(width);
}

} // namespace cadrel
