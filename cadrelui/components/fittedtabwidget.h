#pragma once

#include <QTabWidget>

namespace cadrel {

// A tab widget as tall as the page it shows rather than its tallest page, so a short page
// leaves no empty band under it; it grows and shrinks as the pages change.
class FittedTabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit FittedTabWidget(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize fitted(QSize full, QSize (QWidget::*hint)() const) const;
};

} // namespace cadrel
