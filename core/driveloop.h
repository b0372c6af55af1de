#pragma once

#include "core/drivecommandqueue.h"
#include "core/drivedevices.h"
#include "core/driveframebuilder.h"
#include "core/drivehandover.h"
#include "core/drivelive.h"
#include "core/driveportoutput.h"
#include "core/drivesettings.h"
#include "core/drivesettingsinbox.h"
#include "core/drivethreading.h"
#include "core/idlerefreshgate.h"
#include "core/portwriter.h"
#include "core/rigvaneserialport.h"
#include "core/tickcpumeter.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace rigvane {

class PeriodicTick;
class SteeringMonitor;
class TransmitterLink;
class TransmitterReader;

// The car's control loop, from reading the input devices to writing the frame: the 7 ms
// tick, the device checks, the race hold, CRSF encoding, and every byte written to the
// transmitter port; what goes in each frame (the polls, steering and drive shaping, the
// helicopter mix, the button mappings, the gear, the reverse toggle and the watchdog's hold)
// its DriveFrameBuilder makes, and the bytes leave through its DrivePortOutput. Its owner
// chooses whether it runs on a thread of its own or on the owner's thread (where a test drives
// its tick by hand), and destroys it in both. What crosses into it is listed below under
// "Commands" and nothing else: settings as snapshots, the heartbeat as a stamp, and one method
// per command. What it learns goes out as signals: state changes at once, a notice of every
// frame written, and live values at most every 16 ms.
class DriveLoop : public QObject
{
    Q_OBJECT

public:
    static constexpr int ChannelCount = 16;
    static constexpr int TransmitIntervalMs = DriveFrameBuilder::TickMs;
    static constexpr int LiveIntervalMs = 16;
    static constexpr int StartRepeatMs = 2000;

    // On a thread of its own the tick is the most precise periodic clock there is; on the
    // caller's thread it is a timer a test holds.
    using Threading = DriveThreading;
    // Why the loop stopped itself inside a tick.
    enum class SafetyStop { WheelBaseLost, PedalsLost, JoystickLost, ThrottleSpike };
    Q_ENUM(SafetyStop)

    using Clock = std::function<qint64()>;
    using Devices = DriveDevices;

    // The devices, the link and the monitor belong to the caller and outlive the loop; the
    // loop reads the devices under their own locks and touches only the link's write counter.
    // The loop has no parent: its owner deletes it, in both forms of threading.
    DriveLoop(Clock clock, const Devices &devices, TransmitterLink *link,
              SteeringMonitor *monitor, Threading threading);
    ~DriveLoop() override;

    PeriodicTick *tick() const { return m_tick; }
    // Takes what the port the loop writes read, on the loop's thread; its signals carry no
    // values.
    TransmitterReader *transmitterReader() const { return m_reader; }
    // Where the transmitter port lives: opened, read and closed on the loop's thread, what it
    // read going to the reader there. Its owner leaves it before the loop is deleted.
    RigvaneSerialPort::Home portHome();
    bool hasOwnThread() const { return m_thread != nullptr; }

    // ---- Commands, from any thread -----------------------------------------------------
    // The settings snapshot and the heartbeat stamp are read where the loop next needs them
    // (every tick does). Every other command runs on the loop's thread after the commands
    // sent before it (at once when sent from the loop's own thread, or when the loop runs on
    // the caller's).
    //
    // Without waiting:
    void publish(DriveSettingsPtr settings);
    // Race control was last heard at ms (on the loop's clock); an earlier time than one noted
    // already changes nothing (a stamp from the network thread can beat the GUI's copy).
    void noteHeartbeat(qint64 ms);
    // Race control's request seq, applied by the lounge rules to the state the loop enforces
    // before the GUI thread has served it. The loop keeps it on top of every state the GUI
    // thread publishes until that thread reports seq served. Ignored for a helicopter, where
    // the GUI thread refuses race control's commands.
    void postLoungeRequest(quint64 seq, const LoungeRequest &request);
    // Runs work as the loop ends, on its thread after every command (at once on the caller's
    // thread): for whoever reaches the loop from a thread of its own and must stop.
    void atEnd(std::function<void()> work);
    void start(quint64 generation);
    void writeText(const QByteArray &data);
    // A duplicate descriptor of the opened port (-1: closed), owned from here on: written on
    // the loop's thread.
    void attachPort(int fd);
    void setChannel(int channel, int value);
    void setReverseToggled(bool toggled);
    // Race control released a stop: the drive protections start over.
    void restartProtections();
    void resetSteeringMonitor();
    // Polls the devices and, while nothing is sent, reads the controls the tick would read,
    // then delivers the live values: the screens' one source while stopped. With no device
    // connected, the same settings and no other command since the last refresh it would read
    // what it read then: it sends nothing. Called from one thread.
    void refreshIdle();
    // One tick now, as the transmit clock would run it.
    void stepTick();
    //
    // Waiting for the answer, which takes at most the tick in progress (the loop never
    // waits for its caller):
    // Whether the stop disarmed the helicopter's motor.
    bool stop();
    // Writes what waits and waits for it to leave the port, for at most timeoutMs; true when
    // it all left.
    bool drainPort(int timeoutMs);
    HelicopterMixer::ArmResult setHeliArmed(bool armed);
    // The mode now flown.
    int setHeliRateMode(int mode);
    // The controls with the newest settings and readings, without a poll: the tick's own
    // values while running.
    DriveLive readControlsNow();
    // How the writer sees the kernel's output queue (a test's peer in place of the port's).
    void setKernelQueue(const PortWriter::KernelQueue &queue);
    // Runs look on the loop's thread and waits for it: for tests and benchmarks that measure
    // or watch the loop from inside; the product sends only the commands above.
    void inspect(const std::function<void()> &look);

    // ---- Results, from any thread ------------------------------------------------------
    // Now on the loop's clock; any thread while the loop has a thread of its own.
    qint64 clockMs() const { return m_clock(); }
    qint64 lastHeardMs() const { return m_lastHeardMs.load(); }
    // Frames written since construction, the tick's mean CPU time, and the part of it the
    // frame's write to the port took (the system call into the serial driver).
    quint64 framesWritten() const { return m_framesWritten.load(); }
    double meanTickCpuUs() const;
    double meanFrameWriteCpuUs() const;
    // Idle refreshes the loop has run since construction (each one a wake-up of its thread).
    quint64 idleRefreshesRun() const { return m_idleRefreshesRun.load(); }
    // The newest live values; each liveAvailable has one take, however late it is handled.
    DriveLive takeLive();
    // Every frame written since the last take, oldest first; each framesAvailable has one.
    std::vector<FrameNotice> takeFrames();

private Q_SLOTS:
    void runPosted();

Q_SIGNALS:
    // New live values wait in takeLive(). Across threads one notice stands for every report
    // made until it is handled: a GUI thread that was busy gets the newest values once, and
    // nothing is replayed.
    void liveAvailable();
    // New frame notices wait in takeFrames(). Sent for every frame the GUI thread has taken
    // the notices before; a busy GUI thread gets all it missed at once, none lost or repeated.
    void framesAvailable();
    // The loop stopped itself (and sent STOP); generation names the run it stopped.
    // why is a SafetyStop. Across threads every signal carries plain values only.
    void safetyStopped(quint64 generation, int why);
    void reverseToggleChanged(bool toggled, int gear);
    // presses: the wheel's LED power presses since construction, this one included.
    void ledPowerToggled(bool on, quint64 presses);
    // A safety stop disarmed the motor.
    void heliDisarmed();
    // The station's watchdog ran out: the car is held from this tick on.
    void watchdogExpired();

private:
    // The commands' bodies, on the loop's thread; every command crosses through m_commands.
    void runStart(quint64 generation);
    bool runStop();
    void runSetChannel(int channel, int value);
    HelicopterMixer::ArmResult runSetHeliArmed(bool armed);
    void runRestartProtections();
    void runRefreshIdle();
    DriveLive runReadControls();
    void onTick();

    void takeSettings();
    // The loop lets its own watchdog hold go once race control stops the car or drops the watchdog.
    void releaseWatchdogHoldIfTakenOver();
    void applyLoungeRequest(quint64 seq, const LoungeRequest &request);
    void sendFrame();
    void stopForSafety(SafetyStop why);
    void deliverLive(qint64 now, bool force);
    void noteFrame();

    Clock m_clock;
    Devices m_devices;
    SteeringMonitor *m_monitor = nullptr;
    PeriodicTick *m_tick = nullptr;
    TransmitterReader *m_reader = nullptr;
    std::unique_ptr<QThread> m_thread;

    DriveCommandQueue m_commands;
    DriveSettingsInbox m_inbox;
    std::atomic<qint64> m_lastHeardMs{-1};
    std::atomic<quint64> m_framesWritten{0};
    std::atomic<quint64> m_idleRefreshesRun{0};
    IdleRefreshGate m_idleGate;
    TickCpuMeter m_cpu;
    DriveHandover m_handover;

    // Everything below belongs to the loop's thread.
    DrivePortOutput m_output;
    DriveLive m_live;
    DriveFrameBuilder m_frame;
    bool m_running = false;
    quint64 m_generation = 0;
    qint64 m_lastStartMs = -1;
    qint64 m_lastLiveMs = -1;
    bool m_spikeStopPending = false;
    bool m_pedalsSeen = false;
};

} // namespace rigvane
