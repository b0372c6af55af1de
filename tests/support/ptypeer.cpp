/*
 * Holds the master side of a pseudo-terminal and collects what arrives there. open() sets up the
 * pair, the notifier and the clock; onReadable() then drains the master into m_received and
 * m_chunks, called by the notifier, by the waits and when reading resumes. The waits and write()
 * process events, so other slots can run inside these calls. Received bytes outlast close() until
 * they are taken or cleared.
 */
#include "ptypeer.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QCoreApplication>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace cadreltest {

PtyPeer::PtyPeer(QObject *parent)
    : QObject(parent)
{
}

PtyPeer::~PtyPeer()
{
    close();
}

bool PtyPeer::open()
{
    close();
    // Nonblocking, because onReadable() reads until nothing is left and write() handles a full
    // buffer itself.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        // errno is read before close(), whose system calls may overwrite it.
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);

    // Raw on the device side too, so no byte is translated before the application sees it.
    // A held slave descriptor keeps the pair alive between the application's opens.
    m_keepSlave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_keepSlave >= 0) {
        termios tio {};
        if (::tcgetattr(m_keepSlave, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(m_keepSlave, TCSANOW, &tio);
        }
    }
    termios mtio {};
    if (::tcgetattr(m_master, &mtio) == 0) {
        ::cfmakeraw(&mtio);
        ::tcsetattr(m_master, TCSANOW, &mtio);
    }

    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
    m_clock.start();
    return true;
}

void PtyPeer::close()
{
    // The notifier goes first, so that it does not watch a descriptor that is closed or already
    // reused.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_keepSlave >= 0) {
        ::close(m_keepSlave);
        m_keepSlave = -1;
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

QByteArray PtyPeer::takeReceived()
{
    QByteArray out;
    out.swap(m_received);
    m_chunks.clear();
    return out;
}

void PtyPeer::clearReceived()
{
    m_received.clear();
    m_chunks.clear();
}

bool PtyPeer::waitForBytes(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Bytes that are already there count: with 3 received, waitForBytes(5) returns after 2 more.
    while (m_received.size() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        onReadable();
        if (m_received.size() < count)
            QThread::usleep(200);
    }
    return true;
}

bool PtyPeer::waitForContains(const QByteArray &needle, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Searches everything collected so far, so a needle split over two reads, "O" and then "K", is
    // still found.
    while (!m_received.contains(needle)) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        onReadable();
        if (!m_received.contains(needle))
            QThread::usleep(200);
    }
    return true;
}

bool PtyPeer::write(const QByteArray &bytes)
{
    if (m_master < 0)
        return false;
    qsizetype done = 0;
    QDeadlineTimer deadline(2000);
    // The system may take only part: if 6 of 10 bytes go out, the next round starts at byte 6.
    // When the buffer is full, processing events lets an application in this thread read and make
    // room. After a false return, some of the bytes may already have been sent.
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        } else {
            return false;
        }
    }
    return true;
}

int PtyPeer::unreadByApplication() const
{
    int bytes = 0;
    // Asks the held slave descriptor, since its input queue is what the application reads from; -1
    // means that no count could be had.
    return m_keepSlave >= 0 && ::ioctl(m_keepSlave, FIONREAD, &bytes) == 0 ? bytes : -1;
}

void PtyPeer::setReading(bool reading)
{
    m_reading = reading;
    if (m_notifier)
        m_notifier->setEnabled(reading);
    // Reads at once, so that what piled up is in received() when this call returns.
    if (reading)
        onReadable();
}

void PtyPeer::onReadable()
{
    if (m_master < 0 || !m_reading)
        return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        const QByteArray bytes(buf, int(n));
        m_received += bytes;
        // A chunk is one read and not one write of the application. It holds at most 4096 bytes,
        // so 5000 waiting bytes make at least two chunks.
        m_chunks.push_back({m_clock.elapsed(), bytes});
        Q_EMIT bytesReceived(bytes);
    }
}

} // namespace cadreltest
