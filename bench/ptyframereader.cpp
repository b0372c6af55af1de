/*
 * Plays the transmitter on the master side of a pseudo-terminal and records when each channels
 * frame arrives. After open(), start() launches one thread that polls the master and a wake pipe,
 * writes telemetry on schedule, and cuts the incoming bytes into frames. That thread fills the
 * result vectors without a lock, so they may be read only after stop() has joined it.
 */
#include "ptyframereader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Three head bytes, 22 payload bytes (16 channels of 11 bits) and one trailing byte, which is not
// checked here.
constexpr int kFrameSize = 26;
constexpr unsigned char kFrameHead[3] = {0xC8, 0x18, 0x16};

int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Channel n (0-based) of the RC channels frame whose payload begins at payload.
int channelAt(const unsigned char *payload, int n)
{
    const int bit = n * 11;
    const int byte = bit / 8;
    // Eleven bits can touch three bytes: channel 13 starts at bit 143, which is byte 17 with a
    // shift of 7. Channel 15 starts in byte 20 and ends in byte 21, so the third byte is left out
    // there rather than read past the payload.
    const int word = int(payload[byte]) | int(payload[byte + 1]) << 8
        | (byte + 2 < 22 ? int(payload[byte + 2]) << 16 : 0);
    return (word >> (bit % 8)) & 0x7FF;
}

void makeRaw(int fd)
{
    // In its default mode a terminal echoes, translates line ends and holds input back until a
    // newline, which would spoil binary frames.
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
}

} // namespace

PtyFrameReader::~PtyFrameReader()
{
    // The thread uses the descriptors, so it must have ended before they are closed.
    stop();
    closeAll();
}

bool PtyFrameReader::open()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    char name[128] = {};
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0
        || ::ptsname_r(m_master, name, sizeof name) != 0 || ::pipe(m_wake) != 0) {
        // The error text is taken before closeAll(), whose close() calls may change errno.
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        closeAll();
        return false;
    }
    m_devicePath = QString::fromLocal8Bit(name);
    // A held slave keeps the pair alive while the program opens and closes its end.
    m_keepSlave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_keepSlave >= 0)
        makeRaw(m_keepSlave);
    makeRaw(m_master);
    return true;
}

void PtyFrameReader::start()
{
    // Does nothing before a successful open() or while a run is on. A new run discards the
    // previous results, and the reserved room spares the thread reallocations for the first 65536
    // frames.
    if (m_master < 0 || m_thread.joinable())
        return;
    m_arrivals.clear();
    m_arrivals.reserve(1 << 16);
    m_steering.clear();
    m_steering.reserve(1 << 16);
    m_esc.clear();
    m_esc.reserve(1 << 16);
    m_stamps.clear();
    m_stamps.reserve(1 << 16);
    m_thread = std::thread([this] { run(); });
}

void PtyFrameReader::stop()
{
    if (!m_thread.joinable())
        return;
    // The thread may be waiting in poll() without a timeout, so a byte in the pipe is what wakes
    // it.
    const char wake = 1;
    (void)::write(m_wake[1], &wake, 1);
    m_thread.join();
}

void PtyFrameReader::run()
{
    const auto cpuNs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    };
    if (m_realTime) {
        sched_param param {};
        param.sched_priority = 20;
        (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    }
    const double cpuBefore = cpuNs();
    std::vector<unsigned char> pending;
    pending.reserve(4096);
    unsigned char chunk[4096];
    pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    const bool telemetry = !m_telemetry.empty() && m_telemetryEveryMs > 0;
    const int64_t telemetryStepNs = int64_t(m_telemetryEveryMs) * 1000000;
    int64_t nextTelemetryNs = monotonicNs() + telemetryStepNs;
    m_telemetryWritten = 0;
    for (;;) {
        int timeoutMs = -1;
        if (telemetry) {
            int64_t now = monotonicNs();
            // Catches up after a delay: 35 ms late with a 10 ms step means four writes in a row. A
            // frame that was not written whole is not counted, so the same one is tried again at
            // the next step.
            while (now >= nextTelemetryNs) {
                const QByteArray &frame = m_telemetry[m_telemetryWritten % m_telemetry.size()];
                if (::write(m_master, frame.constData(), size_t(frame.size())) == frame.size())
                    ++m_telemetryWritten;
                nextTelemetryNs += telemetryStepNs;
                now = monotonicNs();
            }
            // Rounded up, so 2.1 ms waits 3; rounding down would wake too early and spin with a
            // zero timeout.
            timeoutMs = int((nextTelemetryNs - now + 999999) / 1000000);
        }
        const bool paused = m_paused.load();
        fds[0].events = paused ? 0 : POLLIN;
        // setPaused() only sets a flag and does not wake poll(), so the flag is looked at again
        // every millisecond. The wake pipe stays watched, and stop() works during a pause.
        if (paused && (timeoutMs < 0 || timeoutMs > 1))
            timeoutMs = 1;
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0 || (paused && !fds[1].revents))
            continue;
        // Taken before the read. Frames completed by the same read share this stamp, and a frame
        // split over two reads gets the later one.
        const int64_t at = monotonicNs();
        if (fds[1].revents) {
            char wake = 0;
            (void)::read(m_wake[0], &wake, 1);
            break;
        }
        const ssize_t got = ::read(m_master, chunk, sizeof chunk);
        if (got <= 0)
            continue;
        pending.insert(pending.end(), chunk, chunk + got);
        std::size_t pos = 0;
        for (;;) {
            const auto start = std::search(pending.begin() + std::ptrdiff_t(pos), pending.end(),
                                           std::begin(kFrameHead), std::end(kFrameHead));
            const auto startAt = std::size_t(start - pending.begin());
            // An incomplete head or frame stays in pending until the next read adds the rest.
            if (start == pending.end() || pending.size() - startAt < std::size_t(kFrameSize))
                break;
            m_arrivals.push_back(at);
            // The first 11-bit channel, least significant bits first.
            m_steering.push_back((int(pending[startAt + 3]) | int(pending[startAt + 4]) << 8) & 0x7FF);
            m_esc.push_back((int(pending[startAt + 4]) >> 3 | int(pending[startAt + 5]) << 5) & 0x7FF);
            // Indices 13 and 14 are CH14 and CH15: values 5 and 2 give 5 + 2 * 2048 = 4101.
            m_stamps.push_back(channelAt(&pending[startAt + 3], 13)
                               | channelAt(&pending[startAt + 3], 14) << 11);
            pos = startAt + kFrameSize;
        }
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(pos));
    }
    m_readerCpuNs = cpuNs() - cpuBefore;
}

void PtyFrameReader::closeAll()
{
    // Resetting each descriptor to -1 lets the destructor call this again after a failed open().
    for (int *fd : {&m_keepSlave, &m_master, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}
