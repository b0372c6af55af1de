#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace rigvane {

class MotionTelemetrySender;
class RigvaneController;

// Points the UDP motion output at the PC running the motion software and switches it on and
// off, showing twice a second whether packets flow and whether the car sends its motion. Keeps
// nothing itself: every change goes straight to the controller's sender, which stores it.
class MotionOutputDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int RefreshMs = 500;

    // The status line's ending for a telemetry age (-1: none yet) and its colour.
    struct TelemetryPhrase
    {
        QString text;
        QString color;
    };
    static TelemetryPhrase telemetryPhrase(qint64 ageMs);

    explicit MotionOutputDialog(RigvaneController *controller, QWidget *parent = nullptr);

    QLineEdit *hostEdit() const { return m_host; }
    QSpinBox *portSpin() const { return m_port; }
    QPushButton *toggleButton() const { return m_toggle; }
    QLabel *statusLabel() const { return m_status; }

public Q_SLOTS:
    void onEnableToggled(bool on);
    void applyTarget();
    void refreshStatus();

private:
    MotionTelemetrySender *sender() const;
    static QString toggleCaption(bool on);

    QPointer<RigvaneController> m_controller;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QPushButton *m_toggle = nullptr;
    QLabel *m_status = nullptr;
    QTimer *m_refreshTimer = nullptr;
};

} // namespace rigvane
