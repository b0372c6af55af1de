#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QTimer;

namespace rigvane {

class MotionTelemetrySender;
class PreviewActuators;
class PreviewGBall;
class PreviewHeading;
class PreviewRig3D;
class PreviewWheel;
class RigvaneController;

// Shows live what the car's telemetry does to the steering wheel (the road-feel force) and to a
// three-actuator motion platform (pitch, roll, g-forces and heave mixed onto four actuators),
// with neither attached. Holds the motion sender's filters running while it exists and closes
// itself should the controller go first.
class FfbMotionPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int TickMs = 33;

    explicit FfbMotionPreviewDialog(RigvaneController *controller, QWidget *parent = nullptr);
    ~FfbMotionPreviewDialog() override;

    PreviewWheel *wheel() const { return m_wheel; }
    PreviewRig3D *rig() const { return m_rig; }
    PreviewHeading *heading() const { return m_heading; }
    PreviewGBall *gBall() const { return m_gBall; }
    PreviewActuators *actuators() const { return m_actuators; }
    QLabel *forceLabel() const { return m_forceLabel; }
    QLabel *noteLabel() const { return m_note; }
    QLabel *statusLabel() const { return m_status; }
    QTimer *tickTimer() const { return m_timer; }

public Q_SLOTS:
    void tick();

private:
    void stepHandsOffWheel(float force);
    void showMotion(MotionTelemetrySender &sender);

    QPointer<RigvaneController> m_controller;
    // The sender this window holds a preview on; released only while it still exists.
    QPointer<MotionTelemetrySender> m_sender;
    QTimer *m_timer = nullptr;
    PreviewWheel *m_wheel = nullptr;
    PreviewRig3D *m_rig = nullptr;
    PreviewHeading *m_heading = nullptr;
    PreviewGBall *m_gBall = nullptr;
    PreviewActuators *m_actuators = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_forceLabel = nullptr;
    QLabel *m_status = nullptr;
    float m_level = 0.0f;
    float m_wheelAngle = 0.0f;
    float m_wheelVelocity = 0.0f;
};

} // namespace rigvane
