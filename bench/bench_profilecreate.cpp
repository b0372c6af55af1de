#include "profiles/profilemanager.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// What one profile create costs (name made unique, file written) with 1 and with 3,000
// profiles already there, all named like the new one: the phone app may ask for thousands.
namespace {

void BM_CreateProfile(benchmark::State &state)
{
    QTemporaryDir dir;
    auto manager = std::make_unique<rigvane::ProfileManager>(dir.path(), nullptr);
    // The default profile is one; the rest are "Car", "Car (2)" … the worst case for a search
    // that tries each number in turn.
    for (int k = 1; k < state.range(0); ++k)
        manager->createProfile(QStringLiteral("Car"));
    // Each create adds a profile: a fixed number of them keeps the count near the argument
    // (deleting them again would time the file system's inode reuse instead).
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->createProfile(QStringLiteral("Car")));
    state.counters["profiles"] = double(manager->profileCount());
}
BENCHMARK(BM_CreateProfile)->Arg(1)->Arg(3000)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
