#pragma once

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

    // Reading runs from start() to stop(); the results are read after stop().
    void start();
    void stop();
    // Arrival of each frame, nanoseconds on CLOCK_MONOTONIC.
    const std::vector<int64_t> &arrivals() const { return m_arrivals; }
    // CH1 (steering) of each frame, beside its arrival.
    const std::vector<int> &steeringChannels() const { return m_steering; }
    // CH2 (the ESC) of each frame.
    const std::vector<int> &escChannels() const { return m_esc; }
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
    double m_readerCpuNs = 0;
};
