// The Telemetry window's raw log under a telemetry flood: the cost of building one frame line
// (done per frame, on the GUI thread beside the 7 ms transmit tick) and of one 60 ms UI tick
// after the 120 frames that 2000 frames a second bring in that time.
#include "receiver/crsfframelog.h"
#include "receiver/framelogcard.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QPlainTextEdit>
#include <QTime>

namespace {

struct Sample
{
    uint8_t type;
    QByteArray payload;
};

const Sample kSamples[] = {
    {0x14, QByteArray::fromHex("B400640A000402B4640A")},
    {0x1E, QByteArray::fromHex("1474EB8C3D5C")},
    {0x24, QByteArray::fromHex("0132CE0004FCFFFF")},
    {0x23, QByteArray::fromHex("0703E8FC1800FA")},
    {0x08, QByteArray::fromHex("0064FF9C000A00FF")},
    {0x02, QByteArray::fromHex("0102030405060708090A0B0C0D0E0F")},
};

void frameLine(benchmark::State &state)
{
    const Sample &sample = kSamples[state.range(0)];
    const QTime time = QTime::currentTime();
    for (auto _ : state)
        benchmark::DoNotOptimize(rigvane::formatLoggedFrameLine(sample.type, sample.payload, time));
    state.SetLabel(rigvane::crsfFrameTypeName(sample.type).toStdString());
}

// One UI tick's worth of frames at 2000 a second, then the tick's writes; the view full at its
// 400 lines as it is after a few seconds of flood.
void floodTick(benchmark::State &state)
{
    rigvane::FrameLogCard card(nullptr);
    card.resize(720, 400);
    for (int i = 0; i < 400; ++i)
        card.onTransmitterTextLine(QStringLiteral("warm-up line %1").arg(i));
    card.flushLines();
    constexpr int FramesPerTick = 2000 * 60 / 1000;
    int next = 0;
    for (auto _ : state) {
        for (int i = 0; i < FramesPerTick; ++i) {
            const Sample &sample = kSamples[next++ % std::size(kSamples)];
            card.onCrsfFrameReceived(sample.type, sample.payload);
        }
        card.flushCounters();
        card.flushLines();
    }
    state.counters["lines"] = double(card.logView()->document()->blockCount());
}

} // namespace

BENCHMARK(frameLine)->DenseRange(0, int(std::size(kSamples)) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(floodTick)->Unit(benchmark::kMillisecond);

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
