#include "core/transmitterreader.h"

#include "core/crsfprotocol.h"
#include "core/seriallinehangup.h"

#include <QSocketNotifier>

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace rigvane {

TransmitterReader::TransmitterReader(QObject *parent)
    : QObject(parent)
{
}

TransmitterReader::~TransmitterReader()
{
    attach(-1);
}

void TransmitterReader::attach(int fd)
{
    delete m_notifier;
    m_notifier = nullptr;
    delete m_parser;
    m_parser = nullptr;
    m_fd = fd;
    if (fd < 0)
        return;
    // A fresh parser: nothing half-cut from the last port runs into this one's bytes.
    m_parser = new CrsfProtocol(this);
    connect(m_parser, &CrsfProtocol::frameReceived, this,
            [this](uint8_t type, const QByteArray &payload) { m_cut.push_back({type, payload}); });
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TransmitterReader::readAvailable);
}

void TransmitterReader::readAvailable()
{
    QByteArray bytes;
    bool gone = false;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of file or a failed read: gone when the line says so (a read error on a line
        // still up is passed over, as the port does).
        gone = n < 0 ? errno == EIO || errno == ENXIO || serialLineHungUp(m_fd)
                     : serialLineHungUp(m_fd);
        break;
    }
    if (!bytes.isEmpty())
        handOver(bytes);
    if (gone) {
        m_notifier->setEnabled(false);
        emit lost();
    }
}

void TransmitterReader::handOver(const QByteArray &bytes)
{
    m_parser->processData(bytes);
    {
        const std::lock_guard lock(m_lock);
        m_input.bytes += bytes;
        m_input.frames += m_cut;
        m_cut.clear();
        if (m_noticePending)
            return;
        m_noticePending = true;
    }
    emit inputAvailable();
}

TransmitterReader::Input TransmitterReader::take()
{
    const std::lock_guard lock(m_lock);
    m_noticePending = false;
    return std::exchange(m_input, Input{});
}

} // namespace rigvane
