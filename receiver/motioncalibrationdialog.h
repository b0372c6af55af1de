#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

namespace rigvane {

class CarPoseWidget;
class ReceiverConfigManager;
class RigvaneController;

// Guides the user through teaching the receiver how it sits in the car and zeroing its gyro:
// the car flat, the front lifted, flat and still again. The manager does the work and reports
// each step; the dialog only asks, waits and says what happened.
class MotionCalibrationDialog : public QDialog
{
    Q_OBJECT

public:
    MotionCalibrationDialog(RigvaneController *controller, QWidget *parent = nullptr);

    int step() const { return m_step; }
    bool isWaiting() const { return m_waiting; }
    QString errorText() const { return m_errorText; }

    void setStep(int step);
    void onPrimaryClicked();
    void onBackClicked();
    void onMountingChanged();
    void onGyroCalChanged();
    void refresh();

private:
    RigvaneController *m_controller = nullptr;
    QPointer<ReceiverConfigManager> m_manager;
    int m_step = 0;
    bool m_waiting = false;
    QString m_errorText;

    QLabel *m_caption = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
    CarPoseWidget *m_carView = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_primaryButton = nullptr;
    QTimer *m_refreshTimer = nullptr;
};

} // namespace rigvane
