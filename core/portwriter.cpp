#include "core/portwriter.h"

#include <cerrno>

#include <unistd.h>

namespace rigvane {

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
    m_pending.clear();
}

bool PortWriter::flush()
{
    while (m_fd >= 0 && !m_pending.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_pending.constData(), size_t(m_pending.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                m_pending.clear(); // the device is gone; the port's own loss handling follows
            break;
        }
        m_pending.remove(0, qsizetype(n));
    }
    return m_pending.isEmpty();
}

qint64 PortWriter::write(const QByteArray &data, bool frame)
{
    if (m_fd < 0)
        return -1;
    if (!flush()) {
        if (frame && m_frameBacklog >= 0 && m_pending.size() >= m_frameBacklog)
            return 0;
        m_pending.append(data);
        return data.size();
    }
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(m_fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            return -1;
        }
        done += qsizetype(n);
    }
    if (done < data.size())
        m_pending.append(data.constData() + done, data.size() - done);
    return data.size();
}

} // namespace rigvane
