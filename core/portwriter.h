#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace rigvane {

// The one writer of the transmitter port's bytes, used from the drive loop's thread only. It
// writes on its own duplicate of the port's descriptor, so the port object that reads on the
// GUI thread is never touched from here, and a port closed meanwhile can never hand its
// number to another file. A write the port cannot take at once waits, whole, ahead of the
// next one: bytes never interleave, and a frame is never cut by another write.
class PortWriter
{
public:
    // By default frames wait behind at most this much; a frame beyond it is dropped (a stale
    // frame is worth less than the next one), text is always kept.
    static constexpr int DefaultFrameBacklog = 4096;

    PortWriter() = default;
    // -1: frames are never dropped (a test that steps thousands of ticks before it reads).
    void setFrameBacklog(int bytes) { m_frameBacklog = bytes; }
    ~PortWriter();
    PortWriter(const PortWriter &) = delete;
    PortWriter &operator=(const PortWriter &) = delete;

    // Takes ownership of fd (-1 detaches).
    void attach(int fd);
    void detach();
    bool isAttached() const { return m_fd >= 0; }

    // Bytes accepted (written or waiting), 0 for a dropped frame, -1 with no port or a failed
    // port.
    qint64 write(const QByteArray &data, bool frame);
    // Writes what waits; true when nothing is left.
    bool flush();
    bool hasPending() const { return !m_pending.isEmpty(); }

private:
    int m_fd = -1;
    int m_frameBacklog = DefaultFrameBacklog;
    QByteArray m_pending;
};

} // namespace rigvane
