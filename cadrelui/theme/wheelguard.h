#pragma once

#include <QObject>

namespace cadrel {

// Application event filter that keeps the scroll wheel from changing settings by accident:
// combo boxes, spin boxes and sliders (not scroll bars) take the wheel only while they have
// the keyboard focus, and no longer take the focus from the wheel. An unfocused one hands the
// wheel to its parents, so the page or dialog around it scrolls.
class WheelGuard : public QObject
{
    Q_OBJECT
public:
    explicit WheelGuard(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace cadrel
