#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>

namespace cadrel {

class Dot;

// The large start/stop transmission button: locked, ready to start, or transmitting with a
// pulsing live mark before its text.
class TxButton : public QPushButton
{
    Q_OBJECT
public:
    enum State : int { Locked = 0, Ready = 1, Transmitting = 2 };

    explicit TxButton(QWidget *parent = nullptr);

    int state() const { return m_state; }
    Dot *dot() const { return m_dot; }

    void setState(int state);
    // Puts the live mark 12 px left of the centred text.
    void placeDot();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_state = Locked;
    Dot *m_dot;
    // The button's face under the live mark, drawn by the style once per look of the face
    // (its state, hover, size and the mark's place) rather than at every pulse step.
    QPixmap m_faceUnderDot;
    QString m_faceKey;
};

} // namespace cadrel
