/*
 * Finds an open TCP socket of this process by its port numbers, through the descriptor list Linux
 * keeps in /proc/self/fd, and reads the no-delay option straight from the kernel.
 */
#include "tcpdescriptor.h"

#include <QDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace cadreltest {

namespace {

quint16 portOf(const sockaddr_storage &address)
{
    // The port is stored in network byte order; ntohs makes it comparable with the host-order
    // arguments.
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return 0;
}

} // namespace

int findTcpDescriptor(quint16 localPort, quint16 peerPort)
{
    const QStringList entries = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System
                                                                               | QDir::Files | QDir::AllEntries);
    for (const QString &entry : entries) {
        bool ok = false;
        const int fd = entry.toInt(&ok);
        if (!ok)
            continue;
        sockaddr_storage local {};
        sockaddr_storage peer {};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        // Plain files and pipes drop out here because they are no sockets, and a listening socket
        // because it has no peer.
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0
            || ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
            continue;
        if ((localPort == 0 || portOf(local) == localPort) && (peerPort == 0 || portOf(peer) == peerPort))
            return fd;
    }
    return -1;
}

bool hasNoDelay(int fd)
{
    int value = 0;
    socklen_t length = sizeof value;
    // A failed query, as on a descriptor that is not a socket, counts as false.
    return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0 && value != 0;
}

} // namespace cadreltest
