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

// Steps a shown backdrop to each time that next(frame) gives, painting what each step changed
// as the window would.
template<typename Next>
void steps(benchmark::State &state, Next next)
{
    AnimatedBackground background;
    background.resize(int(state.range(0)), int(state.range(1)));
    background.show();
    QImage target(background.size(), QImage::Format_ARGB32_Premultiplied);
    background.advanceTo(next(0));
    background.render(&target);
    int frame = 1;
    for (auto _ : state) {
        const QRegion changed = background.advanceTo(next(frame++));
        background.render(&target, changed.boundingRect().topLeft(), changed);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

// The steady animation: 20 frames a second, each painting what its step changed (the curves'
// bands every frame, the glows' areas four times a second). At 20 frames a second, one core's
// share in percent is twice the milliseconds per frame.
void animatedFrame(benchmark::State &state)
{
    steps(state, [](int frame) { return 0.05 * frame; });
}

// The frames between two glow steps at the program's rate (one frame in 100 ms), where only the
// dashes travel: each paints the curves' band alone. The two frames after one glow step, over
// and over.
void dashFrame(benchmark::State &state)
{
    steps(state, [](int frame) { return frame == 0 ? 3.0 : 3.0 + 0.1 * (1 + frame % 2); });
}

// The glow steps, three or four a second at the program's rate: the glows' areas and the band.
// Two glow steps, over and over.
void glowFrame(benchmark::State &state)
{
    steps(state, [](int frame) { return 3.0 + 0.3 * (frame % 2); });
}

} // namespace

BENCHMARK(glowFrame)->Args({1280, 720})->Args({1600, 1000})->Unit(benchmark::kMicrosecond);
BENCHMARK(dashFrame)->Args({1280, 720})->Args({1600, 1000})->Unit(benchmark::kMicrosecond);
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
