#include "motion/motiontelemetrysender.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// What one tick costs apart from the socket: building the 66 floats and their wire bytes.
static void BM_BuildDatagram(benchmark::State &state)
{
    rigvane::MotionTelemetrySender sender;
    sender.controlsProvider = [] {
        rigvane::MotionTelemetrySender::Controls c;
        c.steer = 0.3f;
        c.throttle = 0.6f;
        c.gear = 2;
        return c;
    };
    sender.updateGForces(0.4f, -0.7f, 0.1f);
    sender.updateAttitude(3.0f, -5.0f, 40.0f);
    sender.updateAttitude(3.0f, -5.0f, 42.0f);
    sender.sendPacket(); // output is off: only the filters advance

    for (auto _ : state) {
        QByteArray datagram = sender.buildPacket().toDatagram();
        benchmark::DoNotOptimize(datagram.constData());
    }
}
BENCHMARK(BM_BuildDatagram);

int main(int argc, char **argv)
{
    // The sender reads its settings on construction; keep them away from the user's store.
    QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quennel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quennel Cadrel Bench"));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
