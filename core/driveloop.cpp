#include "core/driveloop.h"

#include "core/corelog.h"
#include "core/crsfprotocol.h"
#include "core/inputdevice.h"
#include "core/periodictick.h"
#include "core/precisetimertick.h"
#include "core/steeringmonitor.h"
#include "core/threadpriority.h"
#include "core/transmitterlink.h"
#include "core/transmitterreader.h"

#include <QDebug>
#include <QMetaMethod>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace rigvane {

DriveLoop::DriveLoop(Clock clock, const Devices &devices, TransmitterLink *link,
                     SteeringMonitor *monitor, Threading threading)
    : m_clock(std::move(clock))
    , m_devices(devices)
    , m_monitor(monitor)
    , m_thread(threading == Threading::OwnThread ? std::make_unique<QThread>() : nullptr)
    // One wake-up for everything queued until the loop gets to it, through the slot looked up
    // once (by name it would be looked up at every post; the call Qt makes and frees itself,
    // under its own locks).
    , m_commands(m_thread.get(),
                 [this] {
                     static const QMetaMethod runPostedSlot
                         = staticMetaObject.method(staticMetaObject.indexOfSlot("runPosted()"));
                     runPostedSlot.invoke(this, Qt::QueuedConnection);
                 })
    , m_idleGate(devices, m_commands)
    , m_output(link, m_cpu, this)
    , m_frame(devices, monitor,
              {[this](bool toggled, int gear) { emit reverseToggleChanged(toggled, gear); },
               [this](bool on, quint64 presses) { emit ledPowerToggled(on, presses); },
               [this] { emit watchdogExpired(); },
               [this]() -> const LoungeState & { return m_inbox.lounge(); },
               [this] { return m_lastHeardMs.load(); }})
{
    // The car feels the transmit rhythm, so on a thread of its own the loop runs on the most
    // precise periodic clock there is; on the caller's thread it gets the timer form, whose
    // timer a test holds to drive the ticks itself.
    m_tick = threading == Threading::OwnThread ? PeriodicTick::create(m_clock, this)
                                               : new PreciseTimerTick(m_clock, this);
    m_tick->setObjectName(QStringLiteral("transmitTick"));
    if (auto *timerTick = qobject_cast<PreciseTimerTick *>(m_tick))
        timerTick->timer()->setObjectName(QStringLiteral("transmitTimer"));
    connect(m_tick, &PeriodicTick::ticked, this, &DriveLoop::onTick);
    // A test steps thousands of ticks before its transmitter reads: nothing may be lost there.
    if (threading == Threading::CallerThread)
        m_output.setKeepEveryFrame(true);

    m_reader = new TransmitterReader(this);

    if (m_thread) {
        m_thread->setObjectName(QStringLiteral("driveLoop"));
        moveToThread(m_thread.get());
        m_thread->start();
        m_commands.post([] {
            // Asked for whatever the log lets through; only the report is the log's.
            const QString granted = ThreadPriority::raiseCurrentThread();
            qCInfo(lcLoop).noquote() << "Drive loop thread priority:" << granted;
        });
    }
}

DriveLoop::~DriveLoop()
{
    if (!m_thread) {
        m_commands.runAtEnd();
        return;
    }
    // Everything posted so far runs first; then the loop comes home to be destroyed here.
    QThread *home = QThread::currentThread();
    m_commands.call([this, home] {
        m_commands.runAtEnd();
        m_tick->stop();
        m_output.close();
        moveToThread(home);
    });
    m_thread->quit();
    m_thread->wait();
}

RigvaneSerialPort::Home DriveLoop::portHome()
{
    RigvaneSerialPort::Home home;
    home.thread = m_thread ? m_thread.get() : thread();
    home.run = [this](const std::function<void()> &work) { m_commands.call(work); };
    home.opened = [this] { m_reader->restart(); };
    home.bytes = [this](const QByteArray &bytes) { m_reader->feed(bytes); };
    return home;
}

void DriveLoop::publish(DriveSettingsPtr settings)
{
    m_inbox.publish(std::move(settings));
}

void DriveLoop::noteHeartbeat(qint64 ms)
{
    qint64 seen = m_lastHeardMs.load();
    while (ms > seen && !m_lastHeardMs.compare_exchange_weak(seen, ms)) {
    }
}

void DriveLoop::atEnd(std::function<void()> work)
{
    m_commands.atEnd(std::move(work));
}

void DriveLoop::postLoungeRequest(quint64 seq, const LoungeRequest &request)
{
    m_commands.post([this, seq, request] { applyLoungeRequest(seq, request); });
}

void DriveLoop::applyLoungeRequest(quint64 seq, const LoungeRequest &request)
{
    takeSettings();
    const DriveSettings &s = m_inbox.settings();
    if (s.helicopter || s.loungeServed.has(seq))
        return;
    const unsigned effects = m_inbox.hold(seq, request);
    if (effects & LoungeRules::Heard)
        noteHeartbeat(request.atMs >= 0 ? request.atMs : clockMs());
    releaseWatchdogHoldIfTakenOver();
    if ((effects & LoungeRules::Released) && m_running)
        runRestartProtections();
}

// ---- Commands: each crosses to the loop's thread here, and nowhere else --------------------

void DriveLoop::start(quint64 generation)
{
    m_commands.post([this, generation] { runStart(generation); });
}

void DriveLoop::writeText(const QByteArray &data)
{
    m_commands.post([this, data] { m_output.writeText(data); });
}

void DriveLoop::attachPort(int fd)
{
    m_commands.post([this, fd] { m_output.attach(fd); });
}

void DriveLoop::setChannel(int channel, int value)
{
    m_commands.post([this, channel, value] { runSetChannel(channel, value); });
}

void DriveLoop::setReverseToggled(bool toggled)
{
    m_commands.post([this, toggled] { m_live.reverseToggled = toggled; });
}

void DriveLoop::restartProtections()
{
    m_commands.post([this] { runRestartProtections(); });
}

void DriveLoop::resetSteeringMonitor()
{
    m_commands.post([this] { m_monitor->reset(); });
}

void DriveLoop::refreshIdle()
{
    m_idleGate.send(m_inbox.published(), [this] { runRefreshIdle(); });
}

void DriveLoop::stepTick()
{
    m_commands.post([this] { onTick(); });
}

bool DriveLoop::stop()
{
    bool disarmed = false;
    m_commands.call([this, &disarmed] { disarmed = runStop(); });
    return disarmed;
}

bool DriveLoop::drainPort(int timeoutMs)
{
    bool drained = true;
    m_commands.call([this, timeoutMs, &drained] { drained = m_output.drain(timeoutMs); });
    return drained;
}

HelicopterMixer::ArmResult DriveLoop::setHeliArmed(bool armed)
{
    HelicopterMixer::ArmResult result = HelicopterMixer::ArmResult::Unchanged;
    m_commands.call([this, armed, &result] { result = runSetHeliArmed(armed); });
    return result;
}

int DriveLoop::setHeliRateMode(int mode)
{
    int flown = 0;
    m_commands.call([this, mode, &flown] { flown = m_frame.setHeliRateMode(mode); });
    return flown;
}

DriveLive DriveLoop::readControlsNow()
{
    DriveLive controls;
    m_commands.call([this, &controls] { controls = runReadControls(); });
    return controls;
}

void DriveLoop::setKernelQueue(const PortWriter::KernelQueue &queue)
{
    m_commands.call([this, &queue] { m_output.setKernelQueue(queue); });
}

void DriveLoop::inspect(const std::function<void()> &look)
{
    m_commands.call(look);
}

void DriveLoop::runPosted()
{
    m_commands.runQueued();
}

double DriveLoop::meanTickCpuUs() const
{
    return m_cpu.meanTickUs();
}

double DriveLoop::meanFrameWriteCpuUs() const
{
    return m_cpu.meanWriteUs(m_framesWritten.load());
}

void DriveLoop::takeSettings()
{
    if (!m_inbox.take())
        return;
    m_frame.takeSettings(m_inbox.settings());
    releaseWatchdogHoldIfTakenOver();
}

void DriveLoop::releaseWatchdogHoldIfTakenOver()
{
    // Race control's own stop (or no watchdog) takes over from the loop's hold.
    const LoungeState &lounge = m_inbox.lounge();
    if (lounge.stopped || !lounge.watchdog)
        m_frame.releaseWatchdogHold();
}

// ---- Start, stop and the commands -----------------------------------------------------------

void DriveLoop::runStart(quint64 generation)
{
    takeSettings();
    m_generation = generation;
    m_running = true;
    m_live.generation = generation;
    m_live.frameCount = 0;
    m_spikeStopPending = false;
    m_output.forgetSafetyStop();
    m_monitor->reset();
    m_frame.start(m_inbox.settings());
    m_pedalsSeen = m_devices.pedals->isConnected();
    m_tick->start(TransmitIntervalMs);
    // The START itself follows from the controller, posted right behind this.
    m_lastStartMs = m_clock();
}

bool DriveLoop::runStop()
{
    if (!m_running)
        return false;
    m_tick->stop();
    m_running = false;
    const bool disarmed = m_frame.stop();
    deliverLive(m_clock(), true);
    return disarmed;
}

void DriveLoop::stopForSafety(SafetyStop why)
{
    const quint64 generation = m_generation;
    if (runStop())
        emit heliDisarmed();
    // The STOP the controller writes when it hears of this stop is already out.
    m_output.writeSafetyStop();
    if (why == SafetyStop::ThrottleSpike) {
        // Heard after this tick, as every spike stop always was.
        QMetaObject::invokeMethod(
            this, [this, generation, why] { emit safetyStopped(generation, int(why)); },
            Qt::QueuedConnection);
        return;
    }
    emit safetyStopped(generation, int(why));
}

void DriveLoop::runSetChannel(int channel, int value)
{
    if (channel < 0 || channel >= ChannelCount)
        return;
    m_live.channels[std::size_t(channel)] = std::clamp(value, 0, 2047);
}

HelicopterMixer::ArmResult DriveLoop::runSetHeliArmed(bool armed)
{
    takeSettings();
    return m_frame.setHeliArmed(armed, m_inbox.settings());
}

void DriveLoop::runRestartProtections()
{
    takeSettings();
    m_frame.restartProtections(m_inbox.settings());
}

// ---- The tick -------------------------------------------------------------------------------

void DriveLoop::onTick()
{
    if (!m_running)
        return;
    const double cpuBefore = TickCpuMeter::threadCpuNs();
    takeSettings();
    const DriveSettings &s = m_inbox.settings();

    const qint64 now = m_clock();
    if (m_lastStartMs < 0 || now - m_lastStartMs >= StartRepeatMs) {
        m_output.writeLine(TransmitterLink::StartLine);
        m_lastStartMs = now;
    }

    m_frame.pollDevices(s, m_live);
    // On the caller's thread a device lost during the poll stops transmission from its own
    // handler; on the loop's thread the checks below stop it.
    if (!m_running)
        return;

    if (s.helicopter) {
        if (!m_devices.heliJoystick->isConnected()) {
            stopForSafety(SafetyStop::JoystickLost);
            return;
        }
        m_frame.buildHelicopterChannels(s, m_live);
    } else {
        if (!m_devices.wheelBase->isConnected()) {
            stopForSafety(SafetyStop::WheelBaseLost);
            return;
        }
        const bool pedals = m_devices.pedals->isConnected();
        if (m_pedalsSeen && !pedals) {
            stopForSafety(SafetyStop::PedalsLost);
            return;
        }
        m_pedalsSeen = pedals;
        if (m_frame.mixCarChannels(now, s, m_live))
            m_spikeStopPending = true;
    }
    sendFrame();
    // Between a throttle spike and its stop no further frame may carry throttle: the spike
    // frame itself is neutral, and the stop comes right behind it.
    if (m_spikeStopPending)
        stopForSafety(SafetyStop::ThrottleSpike);
    else
        deliverLive(now, false);

    m_cpu.tickDone(cpuBefore);
}

void DriveLoop::runRefreshIdle()
{
    ++m_idleRefreshesRun;
    takeSettings();
    m_frame.pollDevices(m_inbox.settings(), m_live);
    if (!m_running)
        m_frame.readControls(m_inbox.settings(), m_live);
    deliverLive(m_clock(), true);
}

DriveLive DriveLoop::runReadControls()
{
    if (!m_running) {
        takeSettings();
        m_frame.readControls(m_inbox.settings(), m_live);
    }
    return m_live;
}

void DriveLoop::sendFrame()
{
    m_output.writeFrame(CrsfProtocol::buildRcChannelsFrame(m_live.channels));
    ++m_live.frameCount;
    m_framesWritten.store(m_framesWritten.load() + 1);
    noteFrame();
}

void DriveLoop::noteFrame()
{
    if (m_handover.putFrame({m_generation, m_live.frameCount}))
        emit framesAvailable();
}

std::vector<FrameNotice> DriveLoop::takeFrames()
{
    return m_handover.takeFrames();
}

void DriveLoop::deliverLive(qint64 now, bool force)
{
    // On the caller's thread every tick is seen; across threads at most one delivery per
    // 16 ms, so the screens and the phone pushes cost the loop nothing.
    if (m_thread && !force && m_lastLiveMs >= 0 && now - m_lastLiveMs < LiveIntervalMs)
        return;
    m_lastLiveMs = now;
    if (m_handover.putLive(m_live))
        emit liveAvailable();
}

DriveLive DriveLoop::takeLive()
{
    return m_handover.takeLive();
}

} // namespace rigvane
