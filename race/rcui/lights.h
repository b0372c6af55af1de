#pragma once

#include <QWidget>

namespace cadrel::race {

// Five start lamps that light from the left.
class Lights : public QWidget
{
public:
    Lights(QWidget *parent, int diameter, int gap);

    int lit() const { return m_lit; }
    void setLit(int lit);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_diameter = 0;
    int m_gap = 0;
    int m_lit = 0;
};

} // namespace cadrel::race
