// One refresh of the race control page on unchanged state: the all-races view with its cards
// and car rows, and the race view's live tab. The page shares the GUI thread with the 7 ms
// transmit tick when this PC also drives a car, so a refresh must stay far below a millisecond.
#include "racepagescene.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

void allRacesRefresh(benchmark::State &state)
{
    RacePageScene scene;
    scene.page->refresh();
    const int widgets = int(QApplication::allWidgets().size());
    for (auto _ : state)
        scene.page->refresh();
    state.counters["widgetsMade"] = double(QApplication::allWidgets().size() - widgets);
}

void liveTabRefresh(benchmark::State &state)
{
    RacePageScene scene;
    scene.showLive();
    scene.page->raceView()->refreshLive();
    scene.page->refresh();
    const int widgets = int(QApplication::allWidgets().size());
    for (auto _ : state) {
        scene.page->raceView()->refreshLive();
        scene.page->refresh();
    }
    state.counters["widgetsMade"] = double(QApplication::allWidgets().size() - widgets);
}

} // namespace

BENCHMARK(allRacesRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(liveTabRefresh)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    // The page as if race control were on, so the rows take their status path; it sends nothing.
    qputenv("VEQCADREL_RACE_PREVIEW", "1");
    QTemporaryDir home;
    useBenchHome(home.path());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("cadrel-bench"));
    QApplication::setApplicationName(QStringLiteral("bench_racepage"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
