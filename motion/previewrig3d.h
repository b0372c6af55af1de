#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <array>
#include <vector>

namespace rigvane {

// The preview's shaded drawing of a motion platform on four actuators, with seat and steering
// wheel: an oblique projection of flat faces drawn back to front, tilted and raised by the
// actuator commands.
class PreviewRig3D : public QWidget
{
    Q_OBJECT

public:
    // Where the actuator heights put the platform: its mean height in rig units and its
    // pitch (nose up positive) and roll (left side up positive) in radians.
    struct Pose
    {
        float heave = 0.0f;
        float pitch = 0.0f;
        float roll = 0.0f;
    };

    explicit PreviewRig3D(QWidget *parent = nullptr);

    // Commands -1..1 in the order FL, FR, RL, RR; cues in degrees, heave -1..1.
    void setState(const std::array<float, 4> &commands, float wheelAngleDeg, float pitchCueDeg,
                  float rollCueDeg, float heaveCue, bool live);

    static Pose poseFor(const std::array<float, 4> &commands);

    const std::array<float, 4> &commands() const { return m_commands; }
    float wheelAngle() const { return m_wheelAngle; }
    float pitchCue() const { return m_pitchCue; }
    float rollCue() const { return m_rollCue; }
    float heaveCue() const { return m_heaveCue; }
    bool isLive() const { return m_live; }
    QString valueText() const;

    // What the last paint used: pixels per rig unit and the screen point of the world origin.
    float scale() const { return m_scale; }
    QPointF origin() const { return QPointF(m_originX, m_originY); }

    QColor actuatorColor(int index) const;
    QColor frameColor() const;
    QColor deckColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Vec3
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };
    struct Face
    {
        std::array<Vec3, 4> corners;
        QColor color;
        float depth = 0.0f;
    };

    Vec3 toWorld(const Pose &pose, const Vec3 &platformPoint) const;
    QPointF project(const Vec3 &world) const;
    static float depthOf(const Vec3 &world);
    void addBox(const Pose &pose, const Vec3 &min, const Vec3 &max, const QColor &base);
    void drawFaces(QPainter &painter);
    void drawQuad(QPainter &painter, const Face &face) const;

    std::array<float, 4> m_commands{};
    float m_wheelAngle = 0.0f;
    float m_pitchCue = 0.0f;
    float m_rollCue = 0.0f;
    float m_heaveCue = 0.0f;
    bool m_live = false;
    float m_scale = 60.0f;
    double m_originX = 0.0;
    double m_originY = 0.0;
    std::vector<Face> m_faces;
};

} // namespace rigvane
