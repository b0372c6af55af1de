#pragma once

#include <QWidget>

namespace rigvane {

// The live road-feel force level as a bar growing left or right from a centre mark.
class FfbBar : public QWidget
{
    Q_OBJECT

public:
    explicit FfbBar(QWidget *parent = nullptr);

    float value() const { return m_value; }
    // Clamped to -1..1; repaints only when the clamped value changes.
    void setValue(float level);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_value = 0.0f;
};

} // namespace rigvane
