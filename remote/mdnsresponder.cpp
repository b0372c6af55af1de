/*
 * Answers multicast DNS questions for one fixed name. The constructor encodes the name into DNS
 * wire form once; start() binds the port and joins the group, and from then on onReadyRead()
 * drains the waiting datagrams through answersFor(), which parses them and calls buildAnswer()
 * when a question matches. onReadyRead() then multicasts the results, holding back repeats by the
 * last address and time sent. A non-null m_socket is what marks the responder as started.
 */
#include "remote/mdnsresponder.h"

#include "core/networkinterfacelister.h"
#include "core/releaseaddresses.h"
#include "remote/monotonicclock.h"
#include "remote/remotelog.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>

namespace rigvane {

namespace {

// Network byte order: 0x14 0xE9 reads as 5353. The caller must have checked that two bytes remain.
quint16 read16(const QByteArray &bytes, qsizetype at)
{
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

void append16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Does no bounds check: the caller makes sure name.size() bytes remain. Folding case leaves the
// length bytes alone, as they are at most 63 and 'A' is 65.
bool equalIgnoringAsciiCase(const QByteArray &bytes, qsizetype at, const QByteArray &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (lowerAscii(bytes.at(at + i)) != lowerAscii(name.at(i)))
            return false;
    }
    return true;
}

} // namespace

MdnsResponder::MdnsResponder(const QString &hostName, QObject *parent)
    : QObject(parent)
    , m_hostName(hostName)
    , m_fullName((hostName + QStringLiteral(".local")).toUtf8())
    , m_clock(monotonicMs)
{
    // Each label follows its length and a zero ends the name: "ab.local" becomes 2 ab 5 local 0,
    // ten bytes. DNS allows a label 63 bytes; a larger length would run into the top bits that
    // mark a pointer.
    for (const QByteArray &part : m_fullName.split('.')) {
        m_encodedName.append(char(qMin<qsizetype>(part.size(), 63)));
        m_encodedName.append(part.left(63));
    }
    m_encodedName.append(char(0));
}

MdnsResponder::~MdnsResponder()
{
    stop();
}

bool MdnsResponder::start()
{
    if (m_socket)
        return true;
    m_socket = new QUdpSocket(this);
    // Another mDNS service on this machine may hold the port already, so it is shared.
    if (!m_socket->bind(QHostAddress::AnyIPv4, Port,
                        QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        qCWarning(lcRemote).noquote() << "MdnsResponder: failed to bind port" << Port << m_socket->errorString();
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    if (!m_socket->joinMulticastGroup(mdnsGroupAddress())) {
        qCWarning(lcRemote).noquote() << "MdnsResponder: failed to join multicast group" << m_socket->errorString();
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &MdnsResponder::onReadyRead);
    qCInfo(lcRemote).noquote() << "MdnsResponder: advertising" << QString::fromUtf8(m_fullName);
    return true;
}

void MdnsResponder::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(monotonicMs);
}

void MdnsResponder::stop()
{
    if (!m_socket)
        return;
    m_socket->leaveMulticastGroup(mdnsGroupAddress());
    m_socket->close();
    delete m_socket;
    m_socket = nullptr;
}

QHostAddress MdnsResponder::localIpv4()
{
    for (const NetworkInterfaceInfo &info : NetworkInterfaceLister::current().interfaces()) {
        if (info.loopback || !info.up || !info.running)
            continue;
        for (const NetworkAddressEntry &entry : info.addresses) {
            if (entry.ip.protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip;
        }
    }
    return QHostAddress();
}

QByteArray MdnsResponder::buildAnswer(quint16 queryId, const QHostAddress &address) const
{
    QByteArray answer;
    // 12 bytes of header, the name, then 14 for type, class, TTL, length and address.
    answer.reserve(26 + m_encodedName.size());
    append16(answer, queryId);
    answer.append(char(0x84));   // a response, authoritative
    answer.append(char(0x00));
    append16(answer, 0);         // questions
    append16(answer, 1);         // answers
    append16(answer, 0);
    append16(answer, 0);
    answer.append(m_encodedName);
    append16(answer, 0x0001);    // A
    append16(answer, 0x8001);    // cache flush, IN
    // The TTL is 32 bits wide: these are its upper two bytes.
    answer.append(char(0));
    answer.append(char(0));
    append16(answer, 120);       // TTL
    append16(answer, 4);
    // The address must stay last: onReadyRead() reads it back from the final four bytes.
    const quint32 ip = address.toIPv4Address();
    answer.append(char(ip >> 24));
    answer.append(char((ip >> 16) & 0xFF));
    answer.append(char((ip >> 8) & 0xFF));
    answer.append(char(ip & 0xFF));
    return answer;
}

QList<QByteArray> MdnsResponder::answersFor(const QByteArray &datagram) const
{
    QList<QByteArray> answers;
    const qsizetype size = datagram.size();
    // The header takes 12 bytes; the top bit of its third byte marks a response, so the
    // responder's own multicasts are not answered.
    if (size < 12 || (quint8(datagram.at(2)) & 0x80))
        return answers;
    const quint16 id = read16(datagram, 0);
    const int questions = read16(datagram, 4);
    qsizetype offset = 12;
    // Read afresh for each query, so a change of network shows at once; built at the first
    // question that asks for it, and the same bytes serve every later one.
    QByteArray answer;
    bool answerBuilt = false;
    for (int q = 0; q < questions; ++q) {
        if (offset >= size)
            break;
        const qsizetype nameLength = m_encodedName.size();
        if (size - offset >= nameLength && equalIgnoringAsciiCase(datagram, offset, m_encodedName)) {
            offset += nameLength;
            if (size - offset < 4)
                break;
            const quint16 type = read16(datagram, offset);
            const quint16 klass = read16(datagram, offset + 2);
            // Type 1 is A and 255 is any. The top bit of the class, which asks for a unicast
            // reply, is masked off: 0x8001 counts as 1.
            if ((type == 1 || type == 255) && (klass & 0x7FFF) == 1) {
                if (!answerBuilt) {
                    const QHostAddress address = localIpv4();
                    if (!address.isNull())
                        answer = buildAnswer(id, address);
                    // Set without an address too, so later questions do not list the interfaces
                    // again.
                    answerBuilt = true;
                }
                if (!answer.isEmpty())
                    answers.append(answer);
            }
        } else {
            // Another name: walk its labels to find where it ends. A zero byte or a two-byte
            // pointer closes it; a label of 5 moves on by 6. An offset past the end stops both
            // loops.
            while (offset < size) {
                const quint8 length = quint8(datagram.at(offset));
                if (length == 0) {
                    offset += 1;
                    break;
                }
                if ((length & 0xC0) == 0xC0) {
                    offset += 2;
                    break;
                }
                offset += length + 1;
            }
        }
        offset += 4;
    }
    return answers;
}

void MdnsResponder::onReadyRead()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        const QList<QByteArray> answers = answersFor(datagram.data());
        if (answers.isEmpty())
            continue;
        // A record another query had multicast less than a second ago is not sent again (a
        // new address is, at once): every host on the LAN received it, and a stream of
        // queries cannot make the responder flood the group.
        const qint64 now = m_clock();
        // Fixed before the loop, so a second answer to the same query is not held back by the
        // first. After a send at 5000, a repeat at 5999 is dropped and one at 6000 goes out. The
        // count covers the time before any send, when m_lastSentMs is still 0.
        const QHostAddress recent =
            m_answersSent > 0 && now - m_lastSentMs < MinRepeatMs ? m_lastAddress : QHostAddress();
        for (const QByteArray &answer : answers) {
            const QHostAddress address(qFromBigEndian<quint32>(answer.constData() + answer.size() - 4));
            if (!recent.isNull() && address == recent)
                continue;
            m_lastAddress = address;
            m_lastSentMs = now;
            ++m_answersSent;
            m_socket->writeDatagram(answer, mdnsGroupAddress(), Port);
        }
    }
}

} // namespace rigvane
