// The FFB and motion preview: what one 33 ms update costs, the tick with the repaint of its five
// painted views, at the window's smallest size and at 1920 x 1080. It runs on the GUI thread
// beside the 7 ms transmit tick.
#include "benchsupport.h"

#include "cadrelui/theme/theme.h"
#include "core/rigvanecontroller.h"
#include "core/wheelforcefeedback.h"
#include "motion/ffbmotionpreviewdialog.h"
#include "motion/motionsenderattach.h"
#include "motion/motiontelemetrysender.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

rigvane::RigvaneController *g_controller = nullptr;

void previewFrame(benchmark::State &state, bool large)
{
    rigvane::FfbMotionPreviewDialog preview(g_controller);
    preview.tickTimer()->stop();
    preview.layout()->activate();
    preview.resize(large ? QSize(1920, 1080) : preview.minimumSizeHint());
    QImage target(preview.size(), QImage::Format_ARGB32_Premultiplied);
    rigvane::MotionTelemetrySender *sender = g_controller->motionTelemetrySender();
    // The first paint loads fonts and builds caches; the frames after it are what counts.
    preview.render(&target);
    float phase = 0.0f;
    for (auto _ : state) {
        // A car cornering and pitching, so every view draws its live form.
        phase += 0.1f;
        sender->updateGForces(0.4f * std::sin(phase), 0.8f * std::cos(phase), 0.1f);
        sender->updateAttitude(3.0f * std::sin(phase), -2.0f, 40.0f * phase);
        sender->sendPacket();
        emit g_controller->wheelForceFeedback()->ffbLevelReceived(0.5f * std::sin(phase));
        preview.tick();
        preview.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

void previewAtMinimum(benchmark::State &state)
{
    previewFrame(state, false);
}

void previewAt1080p(benchmark::State &state)
{
    previewFrame(state, true);
}

} // namespace

BENCHMARK(previewAtMinimum)->Unit(benchmark::kMicrosecond);
BENCHMARK(previewAt1080p)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Nothing of the user's: profiles and settings live in a folder of the run.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    useBenchHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    cadrel::installTheme(app);
    auto controller = std::make_unique<rigvane::RigvaneController>();
    rigvane::attachMotionTelemetrySender(controller.get(),
                                         new rigvane::MotionTelemetrySender(controller.get()));
    g_controller = controller.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_controller = nullptr;
    return 0;
}
