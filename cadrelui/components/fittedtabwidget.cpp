#include "cadrelui/components/fittedtabwidget.h"

#include <QStackedWidget>
#include <QTabBar>

namespace cadrel {

FittedTabWidget::FittedTabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, [this] { updateGeometry(); });
}

QSize FittedTabWidget::fitted(QSize full, QSize (QWidget::*hint)() const) const
{
    // Qt's hint takes the tallest page; the part of it that is not a page (tab bar, frame) is
    // kept and the current page's own hint put in the page's place.
    int tallest = 0;
    for (int i = 0; i < count(); ++i)
        tallest = std::max(tallest, (widget(i)->*hint)().height());
    const QWidget *shown = currentWidget();
    if (!shown)
        return full;
    full.setHeight(full.height() - tallest + (shown->*hint)().height());
    return full;
}

QSize FittedTabWidget::sizeHint() const
{
    return fitted(QTabWidget::sizeHint(), &QWidget::sizeHint);
}

QSize FittedTabWidget::minimumSizeHint() const
{
    return fitted(QTabWidget::minimumSizeHint(), &QWidget::minimumSizeHint);
}

} // namespace cadrel
