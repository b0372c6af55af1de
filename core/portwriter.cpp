#include "core/portwriter.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace rigvane {

PortWriter::KernelQueue PortWriter::portQueue()
{
    KernelQueue queue;
    queue.pending = [](int fd) {
        int bytes = 0;
        return ::ioctl(fd, TIOCOUTQ, &bytes) == 0 ? bytes : -1;
    };
    queue.discard = [](int fd) { return ::tcflush(fd, TCOFLUSH) == 0; };
    return queue;
}

PortWriter::KernelQueue PortWriter::pseudoTerminalPeer(int masterFd)
{
    KernelQueue queue;
    queue.pending = [masterFd](int) {
        int bytes = 0;
        // The pseudo-terminal hands written bytes to the other end a moment later: an empty end
        // is looked at again once they had a millisecond to arrive.
        if (::ioctl(masterFd, FIONREAD, &bytes) == 0 && bytes == 0) {
            pollfd arriving{masterFd, POLLIN, 0};
            ::poll(&arriving, 1, 1);
            ::ioctl(masterFd, FIONREAD, &bytes);
        }
        return bytes;
    };
    queue.discard = [masterFd](int) {
        char buf[4096];
        while (::read(masterFd, buf, sizeof buf) > 0) {
        }
        return true;
    };
    return queue;
}

PortWriter::PortWriter()
    : m_kernel(portQueue())
{
}

PortWriter::~PortWriter()
{
    detach();
}

void PortWriter::attach(int fd)
{
    detach();
    m_fd = fd;
}

void PortWriter::detach()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_queue.clear();
    m_headWritten = 0;
    m_kernelHoldsText = false;
    m_kernelFrameSize = 0;
}

int PortWriter::kernelPending() const
{
    return m_kernel.pending ? m_kernel.pending(m_fd) : -1;
}

bool PortWriter::discardKernelFrames(int pending)
{
    // Only whole frames: a frame the device has begun to read is let through.
    if (m_kernelHoldsText || m_kernelFrameSize <= 0 || pending % m_kernelFrameSize != 0
        || !m_kernel.discard || !m_kernel.discard(m_fd))
        return false;
    m_kernelFrameSize = 0;
    return true;
}

bool PortWriter::kernelTakesFrame()
{
    const int pending = kernelPending();
    if (pending <= 0) {
        // Empty, or a queue that cannot be seen: nothing to wait for.
        m_kernelHoldsText = false;
        m_kernelFrameSize = 0;
        return true;
    }
    if (m_kernelHoldsText)
        return false;
    // Only frames wait there, every one older than this one; a frame the device has begun
    // to read goes first, and this one waits here meanwhile.
    return discardKernelFrames(pending);
}

bool PortWriter::kernelTakesText()
{
    if (m_kernelHoldsText || m_kernelFrameSize == 0)
        return true;
    const int pending = kernelPending();
    if (pending <= 0) {
        m_kernelFrameSize = 0;
        return true;
    }
    // A frame handed this period is on its way; text behind it waits here the moment it
    // takes, so that it can never hold a stale frame in front of it.
    if (std::chrono::steady_clock::now() - m_lastFrameHanded < m_framePeriod)
        return false;
    // The device has not read it for a whole period: a newer frame follows the text anyway.
    // One that cannot be dropped goes first; text never waits for longer than this.
    discardKernelFrames(pending);
    return true;
}

bool PortWriter::flush()
{
    while (m_fd >= 0 && !m_queue.empty()) {
        Item &head = m_queue.front();
        if (m_headWritten == 0 && !m_keepEveryFrame) {
            if (!(head.frame ? kernelTakesFrame() : kernelTakesText()))
                return false;
        }
        const ssize_t n = ::write(m_fd, head.bytes.constData() + m_headWritten,
                                  size_t(head.bytes.size() - m_headWritten));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // The device is gone; the port's own loss handling follows.
                m_queue.clear();
                m_headWritten = 0;
            }
            break;
        }
        m_headWritten += qsizetype(n);
        if (m_headWritten < head.bytes.size())
            continue;
        if (head.frame) {
            m_kernelFrameSize = m_kernelFrameSize == 0 || m_kernelFrameSize == head.bytes.size()
                ? int(head.bytes.size())
                : -1;
            m_lastFrameHanded = std::chrono::steady_clock::now();
        } else {
            m_kernelHoldsText = true;
        }
        m_queue.pop_front();
        m_headWritten = 0;
    }
    return m_queue.empty();
}

qint64 PortWriter::write(const QByteArray &data, bool frame)
{
    if (m_fd < 0)
        return -1;
    if (frame && !m_keepEveryFrame) {
        // The frame waiting here is older than this one; one already begun stays whole.
        const auto begin = m_queue.begin() + (m_headWritten > 0 ? 1 : 0);
        m_queue.erase(std::remove_if(begin, m_queue.end(), [](const Item &i) { return i.frame; }),
                      m_queue.end());
    }
    m_queue.push_back({data, frame});
    flush();
    return m_fd >= 0 ? data.size() : -1;
}

bool PortWriter::drain(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_fd < 0)
            return m_queue.empty();
        if (flush() && kernelPending() <= 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pollfd p{m_fd, POLLOUT, 0};
        if (m_queue.empty() || ::poll(&p, 1, 1) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace rigvane
