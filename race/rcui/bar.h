#pragma once

#include <QColor>
#include <QWidget>

namespace cadrel::race {

// A level bar (0..1 fill) or, centred, a marker on a -1..1 track.
class Bar : public QWidget
{
public:
    Bar(const QColor &color, QWidget *parent, bool centred = false);

    double value() const { return m_value; }
    void setValue(double value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_centred = false;
    double m_value = 0;
};

} // namespace cadrel::race
