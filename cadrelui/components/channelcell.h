#pragma once

#include <QFrame>

class QLabel;

namespace cadrel {

class VMeter;

// The tile of one output channel: its caption, a vertical meter and the value, greyed while the
// channel is idle.
class ChannelCell : public QFrame
{
    Q_OBJECT
public:
    explicit ChannelCell(int channel, QWidget *parent = nullptr);

    QLabel *captionLabel() const { return m_caption; }
    VMeter *meter() const { return m_meter; }
    QLabel *valueLabel() const { return m_value; }

    // A pulse width in microseconds, 1000..2000 filling the meter; negative makes the cell idle.
    void setPulseWidth(int us);
    // A channel value 0..2047 filling the meter; negative makes the cell idle.
    void setValue(int value);

private:
    void setActive(bool active);
    // The value label's text: the number, or the idle dash for -1.
    void showNumber(int number);

    QLabel *m_caption;
    VMeter *m_meter;
    QLabel *m_value;
    // Unknown until the first call, so the first one always sets the colours.
    int m_active = -1;
    // The number the value label shows, -1 for the idle dash: the cells are fed every 16 ms and
    // most channels hold still.
    int m_number = -1;
};

} // namespace cadrel
