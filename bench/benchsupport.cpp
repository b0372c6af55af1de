/*
 * Common groundwork for the benchmarks: option parsing, clocks, statistics, private home folders
 * and a rig of scripted input devices. A BenchRig installs its own backend when built and
 * uninstalls it when destroyed, so a controller that reads these devices must be used within the
 * rig's lifetime. The driving methods put states into that backend under the instance GUIDs kept
 * in m_wheel and m_pedals, and startCar() opens both devices and the port before it starts
 * transmission.
 */
#include "benchsupport.h"

#include "core/inputbackend.h"
#include "core/inputdevice.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"
#include "profiles/axissettings.h"

#include <QEventLoop>
#include <QTimer>
#include <QUuid>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

// The value of --name=N among the arguments, or fallback when absent or not a positive number.
int intArgument(int argc, char *argv[], const char *name, int fallback)
{
    // The '=' belongs to the prefix, so --run does not match --runs=5. The first match decides:
    // after --runs=0 a later --runs=5 is not looked at.
    const QByteArray prefix = QByteArray("--") + name + '=';
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (!arg.startsWith(prefix))
            continue;
        bool ok = false;
        const int value = arg.mid(prefix.size()).toInt(&ok);
        return ok && value > 0 ? value : fallback;
    }
    return fallback;
}

QByteArray textArgument(int argc, char *argv[], const char *name)
{
    // An absent option and an empty one (--name=) both give an empty array.
    const QByteArray prefix = QByteArray("--") + name + '=';
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith(prefix))
            return arg.mid(prefix.size());
    }
    return {};
}

double cpuNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

double percentile(std::vector<double> sorted, double p)
{
    if (sorted.empty())
        return 0.0;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank, with p as a fraction from 0 to 1: for five values and p = 0.5, 0.5 * 4 + 0.5 =
    // 2.5 is cut to index 2, the median. The empty case has to return earlier, because size() - 1
    // would wrap around.
    const auto index = std::size_t(p * double(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

static rigvane::ScriptedInputBackend::Device device(const char *name, const char *product)
{
    rigvane::ScriptedInputBackend::Device d;
    d.instanceName = QString::fromLatin1(name);
    d.productName = QString::fromLatin1(product);
    d.instanceGuid = QUuid::createUuid();
    d.productGuid = QUuid::createUuid();
    d.axes = 8;
    d.buttons = 16;
    d.povs = 1;
    return d;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void useBenchHome(const QString &folder)
{
    // The environment belongs to the whole process, so this must run before anything looks up a
    // path. The folders are only named here, not created.
    qputenv("HOME", folder.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (folder + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (folder + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (folder + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (folder + QStringLiteral("/runtime")).toLocal8Bit());
}

double residentMb()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        // The second field counts pages, not bytes: 25600 pages of 4096 bytes give 100 MB. A
        // failed read gives 0.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

BenchRig::BenchRig(bool wheelForceFeedback)
    : m_wheel(device("Bench Wheel", "Moza R9 Base"))
    , m_pedals(device("Bench Pedals", "Moza SRP Pedals"))
{
    m_wheel.forceFeedback = wheelForceFeedback;
    backend.addDevice(m_wheel);
    backend.addDevice(m_pedals);
    rigvane::InputBackend::install(&backend);
}

BenchRig::~BenchRig()
{
    // The backend is a member and dies right after this body, so the installed pointer has to be
    // cleared first.
    rigvane::InputBackend::install(nullptr);
}

void BenchRig::queueDriving()
{
    QVector<rigvane::RawJoystickState> states;
    for (int i = 0; i < 600; ++i) {
        rigvane::RawJoystickState s;
        // The wheel climbs from 12767 to 52567 over 200 states, then jumps back. The throttle
        // stays at 0 for 20 states, then ramps between 10000 and 39900, restarting every 300.
        s.x = 32767 + int(20000.0 * ((i % 200) - 100) / 100.0);
        s.rx = i < 20 ? 0 : 10000 + (i % 300) * 100;
        s.ry = 0;
        states.append(s);
    }
    backend.queueStates(m_wheel.instanceGuid, states);
    backend.queueStates(m_pedals.instanceGuid, states);
}

void BenchRig::release()
{
    rigvane::RawJoystickState released;
    released.x = 40000;
    backend.setState(m_pedals.instanceGuid, released);
    backend.setState(m_wheel.instanceGuid, released);
}

void BenchRig::steer(float position)
{
    rigvane::RawJoystickState s;
    // Maps -1 to 0, 0 to 32767 (the half is cut off) and 1 to 65535. Nothing is clamped, so the
    // caller keeps to that range.
    s.x = qint32(32767.5 + double(position) * 32767.5);
    backend.setState(m_wheel.instanceGuid, s);
}

void BenchRig::pressThrottle(bool pressed)
{
    setThrottleRaw(pressed ? 50000 : 0);
}

void BenchRig::setThrottleRaw(int raw)
{
    rigvane::RawJoystickState s;
    s.x = 40000;
    s.rx = raw;
    backend.setState(m_pedals.instanceGuid, s);
}

bool BenchRig::startCar(rigvane::RigvaneController &controller, const QString &port)
{
    rigvane::AxisSettings settings = controller.axisSettings();
    settings.throttleSpikeRejectionEnabled = false;
    controller.setAxisSettings(settings);
    controller.wheelBaseDevice()->ensureDirectInput();
    controller.pedalsDevice()->ensureDirectInput();
    // The indices follow the order in which the constructor added the devices: wheel 0, pedals 1.
    // The first failure skips the remaining opens.
    if (!controller.wheelBaseDevice()->open(0) || !controller.pedalsDevice()->open(1)
        || !controller.transmitterLink()->open(port, 115200)) {
        std::fprintf(stderr, "cannot set up the rig\n");
        return false;
    }
    controller.pollInputDevices();
    controller.startTransmission();
    if (!controller.isRunning()) {
        std::fprintf(stderr, "transmission did not start\n");
        return false;
    }
    return true;
}
