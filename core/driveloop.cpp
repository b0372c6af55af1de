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
    , m_link(link)
    , m_monitor(monitor)
    // One wake-up for everything queued until the loop gets to it, through the slot looked up
    // once (by name it would be looked up at every post; the call Qt makes and frees itself,
    // under its own locks).
    , m_posted([this] {
        static const QMetaMethod runPostedSlot
            = staticMetaObject.method(staticMetaObject.indexOfSlot("runPosted()"));
        runPostedSlot.invoke(this, Qt::QueuedConnection);
    })
    , m_frame(devices, monitor,
              {[this](bool toggled, int gear) { emit reverseToggleChanged(toggled, gear); },
               [this](bool on, quint64 presses) { emit ledPowerToggled(on, presses); },
               [this] { emit watchdogExpired(); }, [this]() -> const LoungeState & { return lounge(); },
               [this] { return m_lastHeardMs.load(); }})
{
    m_published = std::make_shared<const DriveSettings>();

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
        m_writer.setKeepEveryFrame(true);
    m_writer.setFramePeriodMs(TransmitIntervalMs);

    m_reader = new TransmitterReader(this);
    m_flushTimer = new QTimer(this);
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(1);
    connect(m_flushTimer, &QTimer::timeout, this, [this] {
        m_writer.flush();
        scheduleFlush();
    });

    if (threading == Threading::OwnThread) {
        m_thread = std::make_unique<QThread>();
        m_thread->setObjectName(QStringLiteral("driveLoop"));
        moveToThread(m_thread.get());
        m_thread->start();
        post([] {
            // Asked for whatever the log lets through; only the report is the log's.
            const QString granted = ThreadPriority::raiseCurrentThread();
            qCInfo(lcLoop).noquote() << "Drive loop thread priority:" << granted;
        });
    }
}

DriveLoop::~DriveLoop()
{
    const auto runAtEnd = [this] {
        std::vector<std::function<void()>> work;
        {
            const std::lock_guard lock(m_atEndLock);
            work.swap(m_atEnd);
        }
        for (const std::function<void()> &item : work)
            item();
    };
    if (!m_thread) {
        runAtEnd();
        return;
    }
    // Everything posted so far runs first; then the loop comes home to be destroyed here.
    QThread *home = QThread::currentThread();
    call([this, home, runAtEnd] {
        runAtEnd();
        m_tick->stop();
        m_flushTimer->stop();
        m_writer.detach();
        moveToThread(home);
    });
    m_thread->quit();
    m_thread->wait();
}

RigvaneSerialPort::Home DriveLoop::portHome()
{
    RigvaneSerialPort::Home home;
    home.thread = m_thread ? m_thread.get() : thread();
    home.run = [this](const std::function<void()> &work) { call(work); };
    home.opened = [this] { m_reader->restart(); };
    home.bytes = [this](const QByteArray &bytes) { m_reader->feed(bytes); };
    return home;
}

void DriveLoop::publish(DriveSettingsPtr settings)
{
    const std::lock_guard lock(m_settingsLock);
    m_published = std::move(settings);
}

quint64 DriveLoop::post(std::function<void()> work)
{
    const quint64 number = ++m_commandsSent;
    if (!m_thread || QThread::currentThread() == m_thread.get()) {
        work();
        return number;
    }
    m_posted.push(std::move(work));
    return number;
}

void DriveLoop::noteHeartbeat(qint64 ms)
{
    qint64 seen = m_lastHeardMs.load();
    while (ms > seen && !m_lastHeardMs.compare_exchange_weak(seen, ms)) {
    }
}

void DriveLoop::atEnd(std::function<void()> work)
{
    const std::lock_guard lock(m_atEndLock);
    m_atEnd.push_back(std::move(work));
}

void DriveLoop::postLoungeRequest(quint64 seq, const LoungeRequest &request)
{
    post([this, seq, request] { applyLoungeRequest(seq, request); });
}

void DriveLoop::applyLoungeRequest(quint64 seq, const LoungeRequest &request)
{
    takeSettings();
    if (m_settings->helicopter || m_settings->loungeServed.has(seq))
        return;
    const bool wasStopped = lounge().stopped;
    const unsigned effects = m_loungeAhead.hold(seq, request, m_settings->lounge);
    const LoungeState &next = lounge();
    if (effects & LoungeRules::Heard)
        noteHeartbeat(request.atMs >= 0 ? request.atMs : clockMs());
    // As takeSettings does for the same state from the GUI thread.
    if (next.stopped || !next.watchdog)
        m_frame.releaseWatchdogHold();
    if (wasStopped && !next.stopped && m_running)
        runRestartProtections();
}

const LoungeState &DriveLoop::lounge() const
{
    return m_loungeAhead.inForce(m_settings->lounge);
}

void DriveLoop::call(const std::function<void()> &work)
{
    if (!m_thread || QThread::currentThread() == m_thread.get()) {
        ++m_commandsSent;
        work();
        return;
    }
    ++m_commandsSent;
    m_posted.waitUntilRun(m_posted.push([&work] { work(); }));
}

// ---- Commands: each crosses to the loop's thread here, and nowhere else --------------------

void DriveLoop::start(quint64 generation)
{
    post([this, generation] { runStart(generation); });
}

void DriveLoop::writeText(const QByteArray &data)
{
    post([this, data] { runWriteText(data); });
}

void DriveLoop::attachPort(int fd)
{
    post([this, fd] { runAttachPort(fd); });
}

void DriveLoop::setChannel(int channel, int value)
{
    post([this, channel, value] { runSetChannel(channel, value); });
}

void DriveLoop::setReverseToggled(bool toggled)
{
    post([this, toggled] { runSetReverseToggled(toggled); });
}

void DriveLoop::restartProtections()
{
    post([this] { runRestartProtections(); });
}

void DriveLoop::resetSteeringMonitor()
{
    post([this] { runResetSteeringMonitor(); });
}

void DriveLoop::refreshIdle()
{
    DriveSettingsPtr settings;
    {
        const std::lock_guard lock(m_settingsLock);
        settings = m_published;
    }
    // Nothing to poll, and nothing the readings depend on changed since the last one: the
    // loop's thread would read and compare the very values it delivered then.
    const bool nothingToPoll = !anyDeviceConnected();
    if (nothingToPoll && m_idleSent.nothingToPoll && m_idleSent.settings == settings
        && m_idleSent.command == m_commandsSent.load())
        return;
    m_idleSent.command = post([this] { runRefreshIdle(); });
    m_idleSent.nothingToPoll = nothingToPoll;
    m_idleSent.settings = std::move(settings);
}

bool DriveLoop::anyDeviceConnected() const
{
    const Devices &d = m_devices;
    for (const InputDevice *device :
         {d.wheelBase, d.pedals, d.shifter, d.heliJoystick, d.heliThrottle, d.heliPedals}) {
        if (device && device->isConnected())
            return true;
    }
    return false;
}

void DriveLoop::stepTick()
{
    post([this] { onTick(); });
}

bool DriveLoop::stop()
{
    bool disarmed = false;
    call([this, &disarmed] { disarmed = runStop(); });
    return disarmed;
}

bool DriveLoop::drainPort(int timeoutMs)
{
    bool drained = true;
    call([this, timeoutMs, &drained] { drained = runDrainPort(timeoutMs); });
    return drained;
}

HelicopterMixer::ArmResult DriveLoop::setHeliArmed(bool armed)
{
    HelicopterMixer::ArmResult result = HelicopterMixer::ArmResult::Unchanged;
    call([this, armed, &result] { result = runSetHeliArmed(armed); });
    return result;
}

int DriveLoop::setHeliRateMode(int mode)
{
    int flown = 0;
    call([this, mode, &flown] { flown = runSetHeliRateMode(mode); });
    return flown;
}

DriveLive DriveLoop::readControlsNow()
{
    DriveLive controls;
    call([this, &controls] { controls = runReadControls(); });
    return controls;
}

void DriveLoop::setKernelQueue(const PortWriter::KernelQueue &queue)
{
    call([this, &queue] { runSetKernelQueue(queue); });
}

void DriveLoop::inspect(const std::function<void()> &look)
{
    call(look);
}

void DriveLoop::runPosted()
{
    m_posted.runQueued();
}

double DriveLoop::meanTickCpuUs() const
{
    return m_cpu.meanTickUs();
}

double DriveLoop::meanFrameWriteCpuUs() const
{
    return m_cpu.meanWriteUs(m_framesWritten.load());
}

int DriveLoop::readGear(const ShifterMapping &mapping, const InputDevice *shifter)
{
    return DriveFrameBuilder::readGear(mapping, shifter);
}

void DriveLoop::takeSettings()
{
    DriveSettingsPtr newest;
    {
        const std::lock_guard lock(m_settingsLock);
        newest = m_published;
    }
    if (newest == m_settings)
        return;
    m_settings = std::move(newest);
    const DriveSettings &s = *m_settings;
    m_frame.takeSettings(s);
    // The GUI thread has served what was applied ahead: its state holds again.
    m_loungeAhead.settingsArrived(s.lounge, s.loungeServed);
    // Race control's own stop (or no watchdog) takes over from the loop's hold.
    if (lounge().stopped || !lounge().watchdog)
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
    m_stopLineSent = false;
    m_monitor->reset();
    m_frame.start(*m_settings);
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
    writeLine(TransmitterLink::StopLine);
    // The STOP the controller writes when it hears of this stop is already out.
    m_stopLineSent = true;
    if (why == SafetyStop::ThrottleSpike) {
        // Heard after this tick, as every spike stop always was.
        QMetaObject::invokeMethod(
            this, [this, generation, why] { emit safetyStopped(generation, int(why)); },
            Qt::QueuedConnection);
        return;
    }
    emit safetyStopped(generation, int(why));
}

void DriveLoop::runWriteText(const QByteArray &data)
{
    if (m_stopLineSent && data == TransmitterLink::StopLine) {
        m_stopLineSent = false;
        return;
    }
    m_writer.write(data, false);
    scheduleFlush();
}

void DriveLoop::writeLine(const QByteArray &line)
{
    m_writer.write(line, false);
    m_link->noteWritten();
    scheduleFlush();
}

void DriveLoop::runAttachPort(int fd)
{
    if (fd < 0) {
        m_writer.detach();
        return;
    }
    m_writer.attach(fd);
}

void DriveLoop::runSetKernelQueue(const PortWriter::KernelQueue &queue)
{
    m_writer.setKernelQueue(queue);
}

bool DriveLoop::runDrainPort(int timeoutMs)
{
    m_flushTimer->stop();
    const bool drained = m_writer.drain(timeoutMs);
    scheduleFlush();
    return drained;
}

void DriveLoop::runSetChannel(int channel, int value)
{
    if (channel < 0 || channel >= ChannelCount)
        return;
    m_live.channels[std::size_t(channel)] = std::clamp(value, 0, 2047);
}

void DriveLoop::runSetReverseToggled(bool toggled)
{
    m_live.reverseToggled = toggled;
}

HelicopterMixer::ArmResult DriveLoop::runSetHeliArmed(bool armed)
{
    takeSettings();
    return m_frame.setHeliArmed(armed, *m_settings);
}

int DriveLoop::runSetHeliRateMode(int mode)
{
    return m_frame.setHeliRateMode(mode);
}

void DriveLoop::runRestartProtections()
{
    takeSettings();
    m_frame.restartProtections(*m_settings);
}

void DriveLoop::runResetSteeringMonitor()
{
    m_monitor->reset();
}

// ---- The tick -------------------------------------------------------------------------------

void DriveLoop::onTick()
{
    if (!m_running)
        return;
    const double cpuBefore = TickCpuMeter::threadCpuNs();
    takeSettings();
    const DriveSettings &s = *m_settings;

    const qint64 now = m_clock();
    if (m_lastStartMs < 0 || now - m_lastStartMs >= StartRepeatMs) {
        writeLine(TransmitterLink::StartLine);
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
    m_frame.pollDevices(*m_settings, m_live);
    if (!m_running)
        m_frame.readControls(*m_settings, m_live);
    deliverLive(m_clock(), true);
}

DriveLive DriveLoop::runReadControls()
{
    if (!m_running) {
        takeSettings();
        m_frame.readControls(*m_settings, m_live);
    }
    return m_live;
}

void DriveLoop::sendFrame()
{
    const QByteArray frame = CrsfProtocol::buildRcChannelsFrame(m_live.channels);
    const double cpuBefore = TickCpuMeter::threadCpuNs();
    m_writer.write(frame, true);
    m_cpu.writeDone(cpuBefore);
    m_link->noteWritten();
    scheduleFlush();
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

void DriveLoop::scheduleFlush()
{
    if (m_writer.hasPending() && !m_flushTimer->isActive())
        m_flushTimer->start();
}

} // namespace rigvane
