#pragma once

#include "motion/motionsystemsettings.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QTimer;

namespace rigvane {

class MotionTestRunner;

// The link to the motion platform's controller board over its USB serial port: framed binary
// commands out, text lines in (heartbeats, positions, test and configuration echoes). It
// watches the heartbeat and keeps the platform settings (stored by MotionSettingsStore); its
// MotionTestRunner runs the platform tests, whose signals come out as this link's own.
class MotionSystemController : public QObject
{
    Q_OBJECT

public:
    enum Dof {
        Surge = 0,
        Yaw = 1,
        Pitch = 2,
        Roll = 3,
        Heave = 4,  // also the whole rig, for tests the board runs itself
    };
    Q_ENUM(Dof)

    // One step of the full system test: a streamed DOF step, or a test the board runs.
    struct FullTestStep
    {
        bool streamed = false;
        Dof dof = Heave;
        int actuator = -1;  // -1 for all
        int travelPct = 0;
        int hzCenti = 0;    // hundredths of a hertz
        int seconds = 0;
    };

    using Clock = std::function<qint64()>;  // monotonic milliseconds

    static constexpr int BaudRate = 115200;
    static constexpr int FirstHeartbeatMs = 3500;
    static constexpr int HeartbeatTimeoutMs = 5000;
    static constexpr int MapResendMs = 1500;
    static constexpr int TestTickMs = 20;
    static constexpr int FullTestPauseMs = 800;
    static constexpr int BoardTestGraceMs = 2500;
    static constexpr int MaxPartialLine = 4096;
    static constexpr quint16 Centre = 32767;

    explicit MotionSystemController(QObject *parent = nullptr);
    MotionSystemController(Clock clock, QObject *parent);
    ~MotionSystemController() override;

    // One label per serial port of the system; motion-controller candidates are marked.
    static QStringList availablePorts();

    bool connectPort(const QString &portName);
    void disconnectPort();
    bool isConnected() const;
    // The port is open and the board has told its state in a heartbeat that is still current:
    // an open port alone may have nothing on it.
    bool isAlive() const { return isConnected() && !m_controllerState.isEmpty(); }

    // The board's state word ("ready", "FAIL", "released", "calibrate", …); empty while unknown.
    QString state() const { return m_controllerState; }
    MotionSystemSettings settings() const { return m_currentSettings; }
    bool isMapConfirmed() const { return m_mapConfirmed; }
    // 'z' asleep, 'd' landing, 'a' awake, '-' sleep off on the board, '?' not reported.
    QChar sleepFlag() const { return m_lastSleepFlag; }
    bool hasLivePositions() const { return m_livePositions; }
    QMap<int, int> axisPositions() const { return m_lastPositions; }
    int platformDof() const { return m_platform; }
    void setPlatformDof(int dof);

    void home();
    void release();
    void calibrate();
    bool moveActuator(int actuator, int mm);

    static MotionSystemSettings clampSettings(const MotionSystemSettings &settings);
    void loadSettings();
    void saveSettings();
    void applySettings(const MotionSystemSettings &settings);

    bool startActuatorTest(int actuator, int travelPct, int hzCenti, int seconds);
    bool startDofTest(Dof dof, int travelPct, int hzCenti, int seconds);
    bool startStreamedDofTest(Dof dof, int travelPct, int hzCenti, int seconds);
    bool startHapticTest(int actuator, int amplitudeTenthMm, int hz, int seconds);
    bool startFullSystemTest(int minutes);
    bool isTestRunning() const;

    static QString dofName(Dof dof);
    static QString actuatorName(int position, int platformDof);

Q_SIGNALS:
    void connectedChanged(bool connected);
    void controllerStateChanged(const QString &state);
    void heartbeat(const QString &line);
    void axisPositionsUpdated(const QMap<int, int> &mmByAxis);
    void statusLine(const QString &line);
    void settingsEchoed(const rigvane::MotionSystemSettings &s);
    void settingsApplied(const rigvane::MotionSystemSettings &s);
    void mapConfirmedChanged(bool confirmed);
    void sleepFlagChanged(QChar flag);
    void testStarted(rigvane::MotionSystemController::Dof dof, int forcePct);
    void testFinished();
    void errorOccurred(const QString &message);

public Q_SLOTS:
    void onReadyRead();
    void onTestTick();

private Q_SLOTS:
    void onSerialError(QSerialPort::SerialPortError error);
    void onFirstHeartbeatTimeout();
    void onHeartbeatTimeout();
    void resendMapIfUnconfirmed();
    void onBoardTestTimeout();
    void runFullTestStep();

private:
    QTimer *makeTimer(const char *name, int intervalMs, bool singleShot);
    void sendFrame(const QByteArray &payload);
    void sendActuatorMap();
    // The 'A' frame's bytes: for each rig position, the actuator that sits there, 0xFF if none.
    std::array<quint8, 6> actuatorMapBytes() const;

    void handleLine(const QString &line);
    void handleHeartbeat(const QString &line);
    void handlePositionReport(const QString &line);
    void handleConfigEcho(const QString &line);
    void handleMapEcho(const QString &line);

    QSerialPort *m_port = nullptr;
    QByteArray m_rxBuffer;
    QString m_controllerState;
    MotionSystemSettings m_currentSettings;
    bool m_mapConfirmed = false;
    QChar m_lastSleepFlag = QLatin1Char('?');
    bool m_livePositions = false;
    bool m_awaitingFirstHeartbeat = false;
    QTimer *m_firstHeartbeatTimer = nullptr;
    QTimer *m_heartbeatWatchdog = nullptr;
    QTimer *m_mapResendTimer = nullptr;
    int m_platform = 5;
    QMap<int, int> m_lastPositions;
    MotionTestRunner *m_tests = nullptr;
};

} // namespace rigvane
