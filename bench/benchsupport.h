#pragma once

// What the end-to-end benchmarks share: their command-line options, CPU clocks, percentiles
// and a scripted wheel base and pedals with a driver at work.

#include "core/scriptedinputbackend.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <ctime>
#include <vector>

namespace rigvane {
class RigvaneController;
}

// The value of --name=N among the arguments, or fallback when absent or not a positive number.
int intArgument(int argc, char *argv[], const char *name, int fallback);
QByteArray textArgument(int argc, char *argv[], const char *name);
double cpuNs(clockid_t clock);
// Points the home and XDG folders at the run's own folder, so nothing of the user's is touched.
void useBenchHome(const QString &folder);
double percentile(std::vector<double> values, double p);
// Runs the event loop for the time; it sleeps whenever nothing is due, as the program's does.
void runFor(int ms);
// Runs the event loop until the condition holds or the time is up; whether it holds.
template <typename Condition>
bool waitUntil(Condition condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        runFor(20);
    return condition();
}
// Nanoseconds on CLOCK_MONOTONIC, the clock the pty reader stamps with.
int64_t monotonicNs();
// This process's resident memory in MB.
double residentMb();

// A scripted wheel base and pedals with a driver at work: the wheel sweeps and the throttle
// pulses, one state per poll.
class BenchRig
{
public:
    // wheelForceFeedback: the wheel base takes force-feedback effects.
    explicit BenchRig(bool wheelForceFeedback = false);
    ~BenchRig();

    void queueDriving();
    void release();
    // The wheel held at position (-1..1) from here on; any thread.
    void steer(float position);
    // The throttle pedal pressed halfway, or released; any thread.
    void pressThrottle(bool pressed);
    // The throttle pedal at a raw position (0 released, 65535 floored); any thread.
    void setThrottleRaw(int raw);
    // Opens the devices and the port in the controller and starts transmission.
    bool startCar(rigvane::RigvaneController &controller, const QString &port);

    rigvane::ScriptedInputBackend backend;

private:
    rigvane::ScriptedInputBackend::Device m_wheel;
    rigvane::ScriptedInputBackend::Device m_pedals;
};
