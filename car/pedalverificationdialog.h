#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace rigvane {

class RigvaneController;

// The last check before the car may move: live bars for throttle, brake and clutch so the user
// sees each pedal drive the right axis, and a confirmation that must be ticked before "Start
// Transmission". It only reads the controller; the opener starts transmission on Accepted.
class PedalVerificationDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int PollIntervalMs = 33;

    // The controller may be null: the dialog then works as a plain confirmation.
    explicit PedalVerificationDialog(RigvaneController *controller, QWidget *parent = nullptr);

    QProgressBar *throttleBar() const { return m_throttleBar; }
    QProgressBar *brakeBar() const { return m_brakeBar; }
    QProgressBar *clutchBar() const { return m_clutchBar; }
    QLabel *throttleBadge() const { return m_throttleBadge; }
    QLabel *brakeBadge() const { return m_brakeBadge; }
    QLabel *clutchBadge() const { return m_clutchBadge; }
    QCheckBox *confirmBox() const { return m_confirm; }
    QPushButton *startButton() const { return m_startButton; }

public Q_SLOTS:
    void onPollTimer();
    void onConfirmToggled(bool checked);

private:
    void buildUi();
    QProgressBar *makeBarRow(const QString &caption, const char *tone, QLabel **badge);
    void updateBar(QProgressBar *bar, QLabel *badge, bool *moved, float fraction);

    RigvaneController *m_controller = nullptr;
    QTimer *m_pollTimer = nullptr;
    QProgressBar *m_throttleBar = nullptr;
    QProgressBar *m_brakeBar = nullptr;
    QProgressBar *m_clutchBar = nullptr;
    QLabel *m_throttleBadge = nullptr;
    QLabel *m_brakeBadge = nullptr;
    QLabel *m_clutchBadge = nullptr;
    QCheckBox *m_confirm = nullptr;
    QPushButton *m_startButton = nullptr;
    bool m_throttleMoved = false;
    bool m_brakeMoved = false;
    bool m_clutchMoved = false;
};

} // namespace rigvane
