#pragma once

#include <QWidget>

namespace rigvane {

// Three bars, reverse, neutral and forward, each filled to its ESC channel value out of 2047.
class CrsfRangePreview : public QWidget
{
    Q_OBJECT

public:
    explicit CrsfRangePreview(QWidget *parent = nullptr);
    ~CrsfRangePreview() override;

    // Stores the three values and repaints.
    void setValues(int fullReverse, int neutral, int fullForward);
    int fullReverse() const { return m_fullReverse; }
    int neutral() const { return m_neutral; }
    int fullForward() const { return m_fullForward; }

    // The track is the width less the name column (62 px) and the value column.
    static int trackWidth(int widgetWidth) { return widgetWidth - 114; }
    static int fillWidth(int trackWidth, int value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_fullReverse = 172;
    int m_neutral = 992;
    int m_fullForward = 1811;
};

} // namespace rigvane
