#pragma once

#include <QAbstractButton>

namespace cadrel::race {

// A large on/off switch; its state is the button's checked state.
class Switch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Switch(QWidget *parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace cadrel::race
