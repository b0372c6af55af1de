#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace cadrel {

// An on/off switch: a rounded track whose colour follows a sliding white knob.
class Toggle : public QAbstractButton
{
    Q_OBJECT
public:
    explicit Toggle(QWidget *parent = nullptr);

    // 0 with the knob on the left (off) to 1 on the right (on).
    qreal knobPosition() const { return m_knob; }

    // Moves the knob toward on or off, animated when motion allows and the toggle is visible.
    void animateKnob(bool on);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    qreal m_knob = 0;
    QVariantAnimation *m_animation;
};

} // namespace cadrel
