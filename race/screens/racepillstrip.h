#pragma once

#include <QScrollArea>

class QHBoxLayout;

namespace rigvane {

// The race pills of race control's top bar as a strip that scrolls sideways once there are
// more than the bar holds: no scroll bar (the pills stay centred in the bar like the pills
// beside them), the mouse wheel scrolls it, and the chosen race's pill is brought into view.
class RacePillStrip : public QScrollArea
{
    Q_OBJECT

public:
    explicit RacePillStrip(QWidget *parent = nullptr);

    // The row the pills go in.
    QHBoxLayout *row() const { return m_row; }
    // Scrolls the strip so that this pill (one of the row's) shows whole, once it is laid out.
    void bringIntoView(QWidget *pill);

    // As wide as all its pills; it gives way below that where the bar has no room.
    QSize sizeHint() const override;

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    bool viewportEvent(QEvent *event) override;

private:
    QHBoxLayout *m_row = nullptr;
};

} // namespace rigvane
