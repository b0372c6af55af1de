#pragma once

#include <QPushButton>

namespace rigvane {

// The motion page's "Run test" button: while a test runs it fills from the left with the
// share of the test already done.
class MotionRunButton : public QPushButton
{
    Q_OBJECT

public:
    explicit MotionRunButton(const QString &text, QWidget *parent = nullptr);

    // 0 for no running test, otherwise the fraction done (0..1).
    double progress = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace rigvane
