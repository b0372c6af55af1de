/*
 * Declares a page that joins a MotionSystemController to a group of cards and a browser panel. The
 * widget holds the list of test targets, the current selection and the start time of a running
 * test, while its getters hand out the cards and the timer as raw pointers. Time is read through
 * now(), so replacing the clock changes every reading made that way.
 */
#pragma once

#include "motion/motionsystemcontroller.h"

#include <QList>
#include <QMap>
#include <QWidget>

#include <functional>

class QTimer;

namespace rigvane {

// Pointers are all this header needs of these classes, so they are only declared;
// MotionSystemController is included in full because its nested Dof type is used by value.
class MotionActuatorsCard;
class MotionControllerCard;
class MotionLogCard;
class MotionSettingsCard;
class MotionTestCard;
class MotionWebPanel;

// The motion platform's page: connect the controller board, watch its state, run tests, tune
// and save the platform settings, follow the actuators live and read the board's log. It also
// starts the browser panel for a phone.
class MotionSystemWidget : public QWidget
{
    Q_OBJECT

public:
    enum TestKind { DofTest = 0, Free = 1, FullSystem = 2, Haptics = 3 };

    struct TestTarget
    {
        TestKind kind = DofTest;
        MotionSystemController::Dof dof = MotionSystemController::Pitch;
        QString label;
    };

    using Clock = std::function<qint64()>;   // monotonic milliseconds

    explicit MotionSystemWidget(MotionSystemController *controller, QWidget *parent = nullptr);
    ~MotionSystemWidget() override;

    void setPlatformDof(int dof);
    int platformDof() const { return m_platformDof; }

    // Tests step the running test's clock themselves.
    void setClock(Clock clock);

    // Returned by value, so a caller that changes its list leaves m_targets alone.
    QList<TestTarget> testTargets() const { return m_targets; }
    int selectedTarget() const { return m_selectedTarget; }
    MotionSystemController::Dof selectedDof() const { return m_selectedDof; }
    int selectedActuator() const { return m_selectedActuator; }
    QTimer *refreshTimer() const { return m_refreshTimer; }
    MotionWebPanel *webPanel() const { return m_webPanel; }
    MotionControllerCard *controllerCard() const { return m_controllerCard; }
    MotionTestCard *testCard() const { return m_testCard; }
    MotionActuatorsCard *actuatorsCard() const { return m_actuatorsCard; }
    MotionSettingsCard *settingsCard() const { return m_settingsCard; }
    MotionLogCard *logCard() const { return m_logCard; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    void onRefreshPorts();
    void onConnectClicked();
    void onTestClicked();
    void onSaveSettings();

private:
    void refreshConnectionState();
    void refreshTestControls();
    void rebuildTestTargets();
    void selectTestTarget(int index);
    void toggleWebPanel(bool checked);
    void showWebDialog();
    void showSettings(const MotionSystemSettings &s);
    void refreshPositionRows();
    void updateActuatorBars();
    void onAxisPositions(const QMap<int, int> &mmByAxis);
    void appendLog(const QString &text);
    void startTestClock(int seconds);
    void buzz(int actuator);
    void connectController();
    // Calling an empty std::function throws, so m_clock must hold a callable before this runs.
    qint64 now() const { return m_clock(); }

    // Has no initializer, unlike the other pointers here, so the constructor has to set it.
    MotionSystemController *m_controller;
    Clock m_clock;
    int m_platformDof = 5;
    QList<TestTarget> m_targets;
    // -1 is no valid index into m_targets, so check it before indexing.
    int m_selectedTarget = -1;
    MotionSystemController::Dof m_selectedDof = MotionSystemController::Pitch;
    // In MotionTestCard::setActuatorCount, -1 selects All and 0 the actuator labelled 1.
    int m_selectedActuator = -1;
    int m_runningSeconds = 0;
    qint64 m_testStartMs = -1;   // -1 while no test from this page runs
    QTimer *m_refreshTimer = nullptr;
    MotionWebPanel *m_webPanel = nullptr;
    std::function<void()> m_qrCallback;
    MotionControllerCard *m_controllerCard = nullptr;
    MotionTestCard *m_testCard = nullptr;
    MotionActuatorsCard *m_actuatorsCard = nullptr;
    MotionSettingsCard *m_settingsCard = nullptr;
    MotionLogCard *m_logCard = nullptr;
};

} // namespace rigvane
