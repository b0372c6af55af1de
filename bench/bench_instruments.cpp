// The two full-screen instruments: what one frame of the dashboard (every 16 ms) and of the
// attitude indicator (every 33 ms) costs to paint at 1920 x 1080, on the GUI thread that also
// runs the 7 ms transmit tick.
#include "receiver/attitudeindicatorwidget.h"
#include "receiver/dashboardwidget.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

void dashboardFrame(benchmark::State &state)
{
    rigvane::DashboardWidget dashboard(nullptr);
    dashboard.resize(1920, 1080);
    QImage target(dashboard.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        dashboard.step(0.7f, 0.1f);
        dashboard.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

void attitudeFrame(benchmark::State &state)
{
    rigvane::AttitudeIndicatorWidget attitude(nullptr);
    attitude.resize(1920, 1080);
    attitude.onAttitude(8.0f, -15.0f, 0.0f);
    QImage target(attitude.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        attitude.onAttitude(8.0f, -15.0f, 0.0f);
        attitude.onTick();
        attitude.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(dashboardFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(attitudeFrame)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
