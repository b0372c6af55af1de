#pragma once

#include "motion/motionsystemcontroller.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QTimer;

namespace rigvane {

// The platform tests of one motion controller link: the tests the board runs itself (an
// actuator, the whole rig, a haptic buzz), the DOF waves streamed from here as set-points every
// tick, and the full system test that walks a queue of both for a set time. Owned by the
// controller, which forwards its signals and tells it when the board reports or the link goes.
class MotionTestRunner : public QObject
{
    Q_OBJECT

public:
    using Dof = MotionSystemController::Dof;
    using FullTestStep = MotionSystemController::FullTestStep;
    using SendFrame = std::function<void(const QByteArray &payload)>;

    // link is read for its port, the board's state, the map's confirmation, the settings and
    // the platform; sendFrame writes one framed command on it.
    MotionTestRunner(const MotionSystemController *link, SendFrame sendFrame,
                     MotionSystemController::Clock clock, QObject *parent);
    ~MotionTestRunner() override;

    bool startActuatorTest(int actuator, int travelPct, int hzCenti, int seconds);
    bool startDofTest(Dof dof, int travelPct, int hzCenti, int seconds);
    bool startStreamedDofTest(Dof dof, int travelPct, int hzCenti, int seconds);
    bool startHapticTest(int actuator, int amplitudeTenthMm, int hz, int seconds);
    bool startFullSystemTest(int minutes);
    bool isTestRunning() const;
    // A wave is being streamed: nothing else may move the actuators.
    bool isStreaming() const;

    // Stops every kind of test without a word.
    void stopAll();
    // The link is going: every test ends, and whoever shows one running hears that it did.
    void endForDisconnect();
    // A "#TST" line from the board: a board test that says it is done ends.
    void handleTestReport(const QString &line);

    void onTestTick();
    void onBoardTestTimeout();
    void runFullTestStep();

Q_SIGNALS:
    void statusLine(const QString &line);
    void errorOccurred(const QString &message);
    void testStarted(rigvane::MotionSystemController::Dof dof, int forcePct);
    void testFinished();

private:
    void sendPositions(const std::array<quint16, 6> &setPoints);
    void sendBoardTest(int actuator, int travelPct, int hzCenti, int seconds);
    void startBoardTestWatchdog(int seconds);
    // A board test has ended: the full system test goes on after its pause, else it is over.
    void continueAfterBoardTest();
    bool checkBoardTestPreconditions();
    void appendFullTestCycle();

    const MotionSystemController *m_link;
    SendFrame m_sendFrame;
    MotionSystemController::Clock m_clock;
    QTimer *m_testTimer = nullptr;
    QTimer *m_boardTestWatchdog = nullptr;
    QTimer *m_fullTestStepTimer = nullptr;
    Dof m_testDof = MotionSystemController::Pitch;
    int m_testPct = 30;
    double m_testHz = 0.5;
    int m_testDurationMs = 5000;
    int m_testElapsedMs = 0;
    bool m_boardTestRunning = false;
    bool m_streamedFullTestStep = false;
    bool m_fullTestRunning = false;
    QList<FullTestStep> m_fullTestQueue;
    qint64 m_fullTestStartMs = 0;
    int m_fullTestEndMs = 0;
};

} // namespace rigvane
