#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <deque>
#include <functional>

namespace rigvane {

// The one writer of the transmitter port's bytes, used from the drive loop's thread only. It
// writes on its own duplicate of the port's descriptor, so a port closed meanwhile can never
// hand its number to another file.
//
// A frame is only worth its newest copy: when the transmitter stops reading, the frames it has
// not read yet are dropped, whether they wait here or in the kernel's output queue, so that at
// any moment at most one frame waits and it is the newest. Text (commands, console lines,
// parameter frames) is never dropped, keeps its order and is never cut by a frame.
class PortWriter
{
public:
    // The kernel's view of the port: how many bytes it still holds for the device (-1: it
    // cannot say), and dropping them. The port's own is TIOCOUTQ and tcflush; a
    // pseudo-terminal always reports an empty queue, so a test puts its peer's view here.
    struct KernelQueue
    {
        std::function<int(int fd)> pending;
        std::function<bool(int fd)> discard;
    };
    static KernelQueue portQueue();
    // A device played on a pseudo-terminal: the bytes it has not read wait at its own end
    // (masterFd), so that end is where the queue is seen and dropped.
    static KernelQueue pseudoTerminalPeer(int masterFd);

    PortWriter();
    ~PortWriter();
    PortWriter(const PortWriter &) = delete;
    PortWriter &operator=(const PortWriter &) = delete;

    // Every frame kept and written in turn (a test that steps thousands of ticks before it
    // reads): no look at the kernel's queue either.
    void setKeepEveryFrame(bool keep) { m_keepEveryFrame = keep; }
    void setKernelQueue(KernelQueue queue) { m_kernel = std::move(queue); }
    // A frame the kernel has held this long is stale: text no longer waits behind it.
    void setFramePeriodMs(int ms) { m_framePeriod = std::chrono::milliseconds(ms); }

    // Takes ownership of fd (-1 detaches).
    void attach(int fd);
    void detach();
    bool isAttached() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Bytes accepted (written or waiting), -1 with no port or a failed port.
    qint64 write(const QByteArray &data, bool frame);
    // Writes what may go now; true when nothing waits here any more.
    bool flush();
    bool hasPending() const { return !m_queue.empty(); }
    // Writes everything and waits until the kernel has handed it to the device, for at most
    // timeoutMs; true when it all left.
    bool drain(int timeoutMs);

private:
    struct Item
    {
        QByteArray bytes;
        bool frame = false;
    };
    int kernelPending() const;
    bool kernelTakesFrame();
    bool kernelTakesText();
    bool discardKernelFrames(int pending);

    int m_fd = -1;
    bool m_keepEveryFrame = false;
    KernelQueue m_kernel;
    std::chrono::steady_clock::duration m_framePeriod = std::chrono::milliseconds(7);
    std::deque<Item> m_queue;
    qsizetype m_headWritten = 0;
    // What was handed to the kernel since its queue was last seen empty.
    bool m_kernelHoldsText = false;
    int m_kernelFrameSize = 0; // of the frames there; 0 none, -1 of different sizes
    std::chrono::steady_clock::time_point m_lastFrameHanded;
};

} // namespace rigvane
