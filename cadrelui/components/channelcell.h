#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QRect>

class QLayoutItem;

namespace cadrel {

class VMeter;

// The tile of one output channel: its caption, a vertical meter and the value, greyed while the
// channel is idle. The caption and the value are drawn by the tile itself, where two labels
// would stand: a car and a helicopter page hold sixteen tiles each, and each label costs a
// widget's memory and style for a few characters.
class ChannelCell : public QFrame
{
    Q_OBJECT
public:
    explicit ChannelCell(int channel, QWidget *parent = nullptr);

    VMeter *meter() const { return m_meter; }
    QString captionText() const { return m_captionText; }
    QString valueText() const { return m_valueText; }
    QColor captionColor() const;
    QColor valueColor() const;
    QFont captionFont() const { return m_captionFont; }
    QFont valueFont() const { return m_valueFont; }
    // Where the texts are drawn, as a label would stand: the caption across the top, the value
    // at a fixed size for its widest text, centred at the foot.
    QRect captionRect() const;
    QRect valueRect() const;

    // A pulse width in microseconds, 1000..2000 filling the meter; negative makes the cell idle.
    void setPulseWidth(int us);
    // A channel value 0..2047 filling the meter; negative makes the cell idle.
    void setValue(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setActive(bool active);
    // The value's text: the number, or the idle dash for -1.
    void showNumber(int number);

    QString m_captionText;
    QString m_valueText;
    QFont m_captionFont;
    QFont m_valueFont;
    VMeter *m_meter;
    QLayoutItem *m_captionItem;
    QLayoutItem *m_valueItem;
    QSize m_valueSize;
    // Unknown until the first call, so the first one always sets the colours.
    int m_active = -1;
    // The number shown, -1 for the idle dash: the cells are fed every 16 ms and most channels
    // hold still.
    int m_number = -1;
};

} // namespace cadrel
