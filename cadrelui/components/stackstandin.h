#pragma once

class QStackedWidget;
class QWidget;

namespace cadrel {

// Puts `page` into the place of the stand-in at `index` of `stack` and deletes the stand-in: for
// pages built only when first shown. The current page stays current.
void replaceStandIn(QStackedWidget *stack, int index, QWidget *page);

} // namespace cadrel
