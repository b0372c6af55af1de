#pragma once

#include <QWidget>

namespace rigvane {

// The preview's steering wheel: turned to the wheel angle, with the road-feel level as an arc
// over the rim and the force the wheel gets written on its hub.
class PreviewWheel : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewWheel(QWidget *parent = nullptr);

    // Angle in degrees (clockwise positive), level before shaping, force after it.
    void setState(float angleDeg, float level, float force, bool live);

    float angle() const { return m_angle; }
    float level() const { return m_level; }
    float force() const { return m_force; }
    bool isLive() const { return m_live; }
    // Levels this close to zero draw no force arc.
    bool drawsForceArc() const;

    // "centred", or the rounded angle with its side.
    static QString valueText(float angleDeg);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_angle = 0.0f;
    float m_level = 0.0f;
    float m_force = 0.0f;
    bool m_live = false;
};

} // namespace rigvane
