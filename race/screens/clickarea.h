#pragma once

#include <QWidget>

#include <functional>

namespace rigvane {

// A clickable patch for the race view's rows and tiles: a left-button release inside it runs
// onClick; a drag that ends outside or any other button does nothing.
class ClickArea : public QWidget
{
public:
    explicit ClickArea(QWidget *parent);

    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace rigvane
