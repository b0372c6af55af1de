#pragma once

#include "receiver/dashboardsettings.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QTimer;

namespace rigvane {

class RigvaneController;

// The full-screen "Dashboard": a game-style car dashboard whose speed is simulated from the
// driver's own pedals (not the car's telemetry), with rev lights, speedometer, pedal bars, the
// shifter gear and the pit limiter.
class DashboardWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int TickMs = 16;

    explicit DashboardWidget(RigvaneController *controller, QWidget *parent = nullptr);

    DashboardSettings settings() const { return m_settings; }
    void setSettings(const DashboardSettings &settings) { m_settings = settings; }
    float speedKmh() const { return m_speed; }
    void setSpeedKmh(float speed) { m_speed = speed; }
    float throttle() const { return m_throttle; }
    float brake() const { return m_brake; }
    int gear() const { return m_gear; }
    // "R", "N" or the gear's number.
    static QString gearText(int gear);

    // One step of the simulation with the values given (tests drive it this way).
    void step(float throttle, float brake);

public Q_SLOTS:
    // One step with the controller's inputs when it has one, every TickMs from construction on.
    // It repaints only when something it shows changed.
    void tick();
    void openSettings();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void advance();

    QPointer<RigvaneController> m_controller;
    DashboardSettings m_settings;
    QTimer *m_timer;
    QPushButton *m_close;
    QPushButton *m_settingsButton;
    float m_speed = 0.0f;
    float m_throttle = 0.0f;
    float m_brake = 0.0f;
    int m_gear = 0;
    bool m_pitLimiter = false;
    float m_runningTime = 0.0f;
};

} // namespace rigvane
