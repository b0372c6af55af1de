// The CRSF codec on the two paths that run all the time: building the RC channels frame every
// 7 ms and cutting telemetry out of the transmitter's byte stream.
#include "core/crsfprotocol.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstddef>

using rigvane::CrsfProtocol;

// Heap blocks taken while the parser runs, counted by standing in for malloc and realloc (the
// C library's own allocator does the work). Not under the sanitizers, which bring their own.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define CADREL_COUNTS_ALLOCATIONS 1
namespace {
std::atomic<long long> g_allocations{0};
}
extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_realloc(void *block, size_t size);
extern "C" void *malloc(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void *realloc(void *block, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
#endif

namespace {

long long allocationsSoFar()
{
#ifdef CADREL_COUNTS_ALLOCATIONS
    return g_allocations.load(std::memory_order_relaxed);
#else
    return 0;
#endif
}

void buildRcChannelsFrame(benchmark::State &state)
{
    std::array<int32_t, 16> channels{};
    for (int k = 0; k < 16; ++k)
        channels[size_t(k)] = 172 + 100 * k;
    int32_t step = 0;
    for (auto _ : state) {
        channels[0] = 172 + (step++ & 1023); // a steering channel that moves
        QByteArray frame = CrsfProtocol::buildRcChannelsFrame(channels);
        benchmark::DoNotOptimize(frame.constData());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * CrsfProtocol::RcChannelsFrameSize);
}

QByteArray frame(uint8_t type, const QByteArray &payload)
{
    QByteArray f;
    f.append(char(CrsfProtocol::SyncByte));
    f.append(char(payload.size() + 2));
    f.append(char(type));
    f.append(payload);
    f.append(char(CrsfProtocol::crc8(f.mid(2))));
    return f;
}

// About a second of what a transmitter sends while a car drives: link statistics, GPS,
// battery, attitude and compact car motion, a parameter entry, with reply lines between.
QByteArray mixedStream()
{
    QByteArray stream;
    for (int i = 0; i < 100; ++i) {
        stream += frame(0x24, QByteArray::fromHex("0732CE0014EC0519"));
        stream += frame(0x14, QByteArray::fromHex("500064F6010402B05A05"));
        if (i % 5 == 0)
            stream += frame(0x02, QByteArray::fromHex("1F4DEA8007FD70D0007B69A9040A09"));
        if (i % 10 == 0)
            stream += frame(0x08, QByteArray::fromHex("007B000A0001F450"));
        stream += frame(0x1E, QByteArray::fromHex("06D1F92F7AB8"));
        if (i % 20 == 0)
            stream += QByteArrayLiteral("OK\r\n[TX] link rate 500Hz, power 100mW\r\n");
        if (i % 25 == 0)
            stream += frame(0x2B, QByteArray::fromHex("EAEE0300090050616B6574205261746500") + QByteArray(30, 'x'));
    }
    return stream;
}

void parseMixedStream(benchmark::State &state)
{
    const QByteArray stream = mixedStream();
    const int chunkSize = int(state.range(0));
    // The chunks a serial read hands over, cut once outside the timed loop.
    QList<QByteArray> chunks;
    for (int at = 0; at < stream.size(); at += chunkSize)
        chunks << stream.mid(at, chunkSize);

    CrsfProtocol parser;
    qint64 frames = 0;
    QObject::connect(&parser, &CrsfProtocol::frameReceived, &parser, [&frames] { ++frames; });
    QObject::connect(&parser, &CrsfProtocol::linkStatisticsReceived, &parser,
                     [](const rigvane::LinkStatistics &s) { benchmark::DoNotOptimize(s.linkQuality); });
    const long long allocationsBefore = allocationsSoFar();
    for (auto _ : state) {
        for (const QByteArray &chunk : std::as_const(chunks))
            parser.processData(chunk);
    }
    const long long allocations = allocationsSoFar() - allocationsBefore;
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
#ifdef CADREL_COUNTS_ALLOCATIONS
    state.counters["allocs/frame"] = frames ? double(allocations) / double(frames) : 0.0;
#else
    Q_UNUSED(allocations);
#endif
}

} // namespace

BENCHMARK(buildRcChannelsFrame);
BENCHMARK(parseMixedStream)->Arg(1)->Arg(64)->Arg(4096);

BENCHMARK_MAIN();
