// The main window's animated backdrop: what one animation frame costs to paint at common window
// sizes, the whole frame as the window first shows it and the frames that follow.
#include "cadrelui/ambientbackground.h"

#include <QApplication>
#include <QImage>
#include <QRegion>

#include <benchmark/benchmark.h>

namespace {

// Motion on, as on a desktop, whatever the platform says.
class AnimatedBackground : public cadrel::AmbientBackground
{
protected:
    bool motionEnabled() const override { return true; }
};

void wholeFrame(benchmark::State &state)
{
    AnimatedBackground background;
    background.resize(int(state.range(0)), int(state.range(1)));
    QImage target(background.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        background.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

// The steady animation: 20 frames a second, each painting what its step changed (the curves'
// bands every frame, the glows' areas four times a second).
void animatedFrame(benchmark::State &state)
{
    AnimatedBackground background;
    background.resize(int(state.range(0)), int(state.range(1)));
    background.show();
    QImage target(background.size(), QImage::Format_ARGB32_Premultiplied);
    background.render(&target);
    qreal t = 0;
    for (auto _ : state) {
        t += 0.05;
        const QRegion changed = background.advanceTo(t);
        background.render(&target, changed.boundingRect().topLeft(), changed);
        benchmark::DoNotOptimize(target.constBits());
    }
    // At 20 frames a second, one core's share in percent is twice the milliseconds per frame.
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(wholeFrame)->Args({1600, 1000})->Args({2560, 1440})->Unit(benchmark::kMillisecond);
BENCHMARK(animatedFrame)->Args({1600, 1000})->Args({2560, 1440})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
