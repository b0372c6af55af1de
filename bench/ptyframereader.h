#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// The transmitter's end of a pseudo-terminal, read on a thread of its own: every RC channels
// frame that arrives gets a CLOCK_MONOTONIC stamp taken as soon as the bytes are readable, so a
// busy GUI thread in the program measured cannot delay the stamps.
class PtyFrameReader
{
public:
    PtyFrameReader() = default;
    ~PtyFrameReader();
    PtyFrameReader(const PtyFrameReader &) = delete;
    PtyFrameReader &operator=(const PtyFrameReader &) = delete;

    bool open();
    QString devicePath() const { return m_devicePath; }
    QString errorString() const { return m_error; }

    // Telemetry the transmitter relays while it reads: frames written in turn, one every
    // everyMs, from start() to stop(). Set before start().
    void setTelemetry(std::vector<QByteArray> frames, int everyMs)
    {
        m_telemetry = std::move(frames);
        m_telemetryEveryMs = everyMs;
    }
    std::size_t telemetryWritten() const { return m_telemetryWritten; }
    // Reads at a real-time priority above the drive loop's (where the system allows), so a busy
    // machine delays no stamp and a gap measured is one on the wire. Set before start().
    void setRealTime(bool on) { m_realTime = on; }
    // A transmitter that stops reading (a USB hiccup, a busy module) and reads again.
    void setPaused(bool paused) { m_paused.store(paused); }
    // The transmitter's end, where the bytes it has not read yet wait.
    int masterFd() const { return m_master; }

    // Reading runs from start() to stop(); the results are read after stop().
    void start();
    void stop();
    // Arrival of each frame, nanoseconds on CLOCK_MONOTONIC.
    const std::vector<int64_t> &arrivals() const { return m_arrivals; }
    // CH1 (steering) of each frame, beside its arrival.
    const std::vector<int> &steeringChannels() const { return m_steering; }
    // CH2 (the ESC) of each frame.
    const std::vector<int> &escChannels() const { return m_esc; }
    // CH14 and CH15 of each frame as one 22-bit number (CH14 the low bits).
    const std::vector<int> &stampChannels() const { return m_stamps; }
    // CPU time the reading thread used, so it can be taken out of the process's figure.
    double readerCpuNs() const { return m_readerCpuNs; }

private:
    void run();
    void closeAll();

    int m_master = -1;
    int m_keepSlave = -1;
    int m_wake[2] = {-1, -1};
    QString m_devicePath;
    QString m_error;
    std::thread m_thread;
    std::vector<int64_t> m_arrivals;
    std::vector<int> m_steering;
    std::vector<int> m_esc;
    std::vector<int> m_stamps;
    std::atomic<bool> m_paused{false};
    double m_readerCpuNs = 0;
    std::vector<QByteArray> m_telemetry;
    int m_telemetryEveryMs = 0;
    std::size_t m_telemetryWritten = 0;
    bool m_realTime = false;
};
