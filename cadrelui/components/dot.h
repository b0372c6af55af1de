#pragma once

#include <QColor>
#include <QWidget>

namespace cadrel {

class PulseTimer;

// A round status mark that can pulse (its alpha breathes) or ripple (a halo spreads behind it).
class Dot : public QWidget
{
    Q_OBJECT
public:
    explicit Dot(QWidget *parent = nullptr, int size = 8);

    QColor color() const { return m_color; }
    int dotSize() const { return m_size; }
    bool isPulsing() const { return m_pulsing; }
    bool hasRipple() const { return m_ripple; }
    int ripplePeriod() const { return m_ripplePeriod; }
    qreal phase() const { return m_phase; }

    void setColor(const QColor &color);
    void setPulsing(bool on, int periodMs = 1200);
    void setRipple(bool on, int periodMs = 2400);
    // The opaque colour the dot sits on, where its owner knows it: the dot then paints it
    // under itself and says it is opaque, so a pulse step repaints the dot alone instead of
    // every see-through widget under it down to the window's backdrop. An invalid colour (the
    // default) leaves it see-through.
    void setUnderColor(const QColor &color);
    QColor underColor() const { return m_under; }
    // The animation at a phase from 0 to 1; its clock calls it, and tests step it directly.
    void setPhase(qreal phase);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateAnimation();
    bool animating() const;

    QColor m_color;
    QColor m_under;
    int m_size;
    bool m_pulsing = false;
    bool m_ripple = false;
    int m_pulsePeriod = 1200;
    int m_ripplePeriod = 2400;
    qreal m_phase = 0;
    PulseTimer *m_animation = nullptr;
};

} // namespace cadrel
