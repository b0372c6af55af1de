/*
 * Checks the mDNS responder that answers for the transmitter's .local name with the PC's IPv4
 * address. Small helpers build query datagrams byte by byte, and the table tests pass them to
 * answersFor(), which returns the answers without using the network. Two more tests start the
 * responder and talk to the multicast group, one through an independent Python DNS client and one
 * through a plain UDP socket; they are skipped where multicast is not available. A fake interface
 * list, made anew before each test, decides which address the answers carry, and a replaceable
 * clock controls how soon a record may be repeated.
 */
#include "remote/mdnsresponder.h"

#include "fakenetworkinterfacelister.h"
#include "testmain.h"

#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

#include <memory>

using rigvane::MdnsResponder;

namespace {

// A DNS name in wire form.
QByteArray wireName(const QByteArray &dotted)
{
    QByteArray out;
    // Each label is written as a length byte followed by its characters, and a zero byte ends the
    // name. "printer.local" becomes 7 + "printer", 5 + "local" and 0, 15 bytes in all.
    for (const QByteArray &part : dotted.split('.')) {
        out.append(char(part.size()));
        out.append(part);
    }
    out.append(char(0));
    return out;
}

// Expects a name already in wire form and adds type and class, high byte first: class 0x8001
// becomes 80 01. The name is not checked, so malformed ones can be passed on purpose.
QByteArray question(const QByteArray &name, quint16 type, quint16 klass)
{
    QByteArray out = name;
    out.append(char(type >> 8));
    out.append(char(type & 0xFF));
    out.append(char(klass >> 8));
    out.append(char(klass & 0xFF));
    return out;
}

// Builds the 12-byte DNS header and appends the questions. The flags argument is the header's
// third byte, whose top bit marks a response.
QByteArray query(quint16 id, const QList<QByteArray> &questions, quint8 flags = 0)
{
    QByteArray out;
    out.append(char(id >> 8));
    out.append(char(id & 0xFF));
    out.append(char(flags));
    out.append(char(0));
    // The count matches the list given here; tests that need a false count overwrite byte 5
    // afterwards.
    out.append(char(questions.size() >> 8));
    out.append(char(questions.size() & 0xFF));
    // The counts of the three other sections, all zero in a plain query.
    out.append(QByteArray(6, 0));
    for (const QByteArray &q : questions)
        out.append(q);
    return out;
}

} // namespace

class TstMdnsResponder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void encodedNameIs27Bytes();
    void answers_data();
    void answers();
    void loopbackOnlySendsNothing();
    void independentClientGetsTheAnswerFromTheGroup();
    void repeatedQuery_answeredAgainOnlyAfterASecond();

private:
    // Lives from init() to cleanup(). It is not handed to the responder, yet the static
    // localIpv4() sees it, so while it exists it stands in for the real interfaces of the whole
    // process.
    std::unique_ptr<cadreltest::FakeNetworkInterfaceLister> m_interfaces;
};

void TstMdnsResponder::init()
{
    cadreltest::failOnUnexpectedWarnings();
    m_interfaces = std::make_unique<cadreltest::FakeNetworkInterfaceLister>();
    m_interfaces->setLoopbackOnly();
    // A down interface and an IPv6-only one come first: neither may give the answer's address.
    m_interfaces->addInterface(QStringLiteral("wlan9"), {QStringLiteral("192.0.2.9/24")});
    // The list is a copy, so the change has to be written back with setInterfaces(). The last
    // entry is the wlan9 just added.
    auto list = m_interfaces->interfaces();
    list.last().up = false;
    m_interfaces->setInterfaces(list);
    m_interfaces->addInterface(QStringLiteral("v6only"), {QStringLiteral("2001:db8::5/64")});
    m_interfaces->addInterface(QStringLiteral("eth0"),
                               {QStringLiteral("fe80::1/64"), QStringLiteral("198.51.100.7/24")});
}

void TstMdnsResponder::cleanup()
{
    // QtTest calls cleanup() after a failed test as well, so the fake does not leak into the next
    // one.
    m_interfaces.reset();
}

void TstMdnsResponder::encodedNameIs27Bytes()
{
    const MdnsResponder responder(QStringLiteral("quennel-transmitter"));
    QCOMPARE(responder.encodedName(), wireName("quennel-transmitter.local"));
    // 1 + 19 for the host name, 1 + 5 for "local" and 1 for the closing zero.
    QCOMPARE(responder.encodedName().size(), 27);
}

void TstMdnsResponder::answers_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("answers");

    const QByteArray ours = wireName("QUENNEL-TRANSMITTER.LOCAL");
    const QByteArray other = wireName("printer.local");
    // The top bit of a question's class asks for a unicast reply. It has to be masked off before
    // the class is compared with IN, or this query would go unanswered.
    QTest::newRow("upper case, unicast asked") << query(0x1234, {question(ours, 1, 0x8001)}) << 1;
    QTest::newRow("mixed case, ANY") << query(7, {question(wireName("Quennel-Transmitter.local"), 255, 1)}) << 1;
    QTest::newRow("AAAA") << query(7, {question(ours, 28, 1)}) << 0;
    QTest::newRow("class CH") << query(7, {question(ours, 1, 3)}) << 0;
    QTest::newRow("another name") << query(7, {question(other, 1, 1)}) << 0;
    // One byte short of a full DNS header, so not even the question count may be relied on.
    QTest::newRow("11 bytes") << query(7, {}).left(11) << 0;
    // Flags 0x84 set the response bit. Answering responses would let responders set each other
    // off.
    QTest::newRow("a response") << query(7, {question(ours, 1, 1)}, 0x84) << 0;
    // The pointer leads to offset 12, which is where this name itself starts, so following it
    // would go round for ever.
    QTest::newRow("compression pointer") << query(7, {question(QByteArray::fromHex("c00c"), 1, 1)}) << 0;
    QTest::newRow("second of two questions") << query(7, {question(other, 1, 1), question(ours, 1, 1)}) << 1;
    QTest::newRow("two matching questions") << query(7, {question(ours, 1, 1), question(ours, 255, 1)}) << 2;
    // One answer per matching question, with no upper limit on the questions in a datagram.
    QTest::newRow("2,000 copies of the question") << query(7, QList<QByteArray>(2000, question(ours, 1, 1))) << 2000;
    QTest::newRow("matching, AAAA, matching") << query(7, {question(ours, 1, 1), question(ours, 28, 1),
                                                           question(ours, 255, 0x8001)}) << 2;
    // The name is complete, but only one of the four bytes for type and class follows.
    QTest::newRow("name cut before type") << query(7, {ours + QByteArray("\x00", 1)}) << 0;
    // Byte 5 is the low half of the question count, so the header claims 255 questions while one
    // is present. That one is still answered, and reading stops at the end of the data.
    QTest::newRow("question count beyond the data") << query(7, {question(ours, 1, 1)}).replace(5, 1, "\xff") << 1;
    // The length byte announces 63 characters and only 10 follow. Reading the label in full would
    // run past the datagram.
    QByteArray runaway = query(7, {QByteArray::fromHex("3f") + QByteArray(10, 'a')});
    runaway[5] = char(3);
    QTest::newRow("label longer than the datagram") << runaway << 0;
}

void TstMdnsResponder::answers()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, answers);
    const MdnsResponder responder(QStringLiteral("quennel-transmitter"));
    const QList<QByteArray> sent = responder.answersFor(datagram);
    QCOMPARE(sent.size(), answers);
    // The answer repeats the query's id, its first two bytes. For datagrams that get no answer the
    // loop below does not run.
    QByteArray expected = datagram.left(2);
    // Flags 8400 mean an authoritative response; then come no questions, one answer and two empty
    // sections.
    expected += QByteArray::fromHex("8400" "0000" "0001" "0000" "0000");
    expected += wireName("quennel-transmitter.local");
    expected += QByteArray::fromHex("0001" "8001" "00000078" "0004" "c6336407");
    for (const QByteArray &answer : sent) {
        // 12 bytes of header, 27 of name and 14 of record fields and address.
        QCOMPARE(answer.size(), 53);
        QCOMPARE(answer.toHex(), expected.toHex());
    }
}

void TstMdnsResponder::loopbackOnlySendsNothing()
{
    // Drops the interfaces added in init(). Without a usable address a matching query gets no
    // answer, rather than one carrying the loopback address.
    m_interfaces->setLoopbackOnly();
    const MdnsResponder responder(QStringLiteral("quennel-transmitter"));
    QVERIFY(MdnsResponder::localIpv4().isNull());
    QVERIFY(responder.answersFor(query(1, {question(wireName("quennel-transmitter.local"), 1, 1)})).isEmpty());
}

void TstMdnsResponder::independentClientGetsTheAnswerFromTheGroup()
{
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess check;
    check.start(python, {QStringLiteral("-c"), QStringLiteral("import dns.message")});
    if (!check.waitForFinished(10000) || check.exitCode() != 0)
        QSKIP("python3-dnspython is not installed");

    MdnsResponder responder(QStringLiteral("quennel-transmitter"));
    // A second passes between the queries, so each may be answered.
    qint64 now = 0;
    // Each reading is exactly MinRepeatMs after the one before, which is already enough for the
    // same record to go out again.
    responder.setClock([&now] { return now += MdnsResponder::MinRepeatMs; });
    if (!responder.start())
        QSKIP("no multicast here (the tests run it inside their own network namespace)");

    // Asks the group as a resolver would, then reads answers from the group socket.
    const QString script = QStringLiteral(R"(
import socket, struct, sys, time
import dns.message, dns.rdatatype
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('', 5353))
s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, struct.pack('4s4s', socket.inet_aton('224.0.0.251'), socket.inet_aton('0.0.0.0')))
s.settimeout(0.5)
for qtype, qclass in ((dns.rdatatype.A, 0x8001), (dns.rdatatype.ANY, 1), (dns.rdatatype.AAAA, 1)):
    q = dns.message.make_query('QUENNEL-TRANSMITTER.LOCAL', qtype, qclass)
    s.sendto(q.to_wire(), ('224.0.0.251', 5353))
    deadline = time.time() + 1.5
    got = 'none'
    while time.time() < deadline:
        try:
            data, _ = s.recvfrom(4096)
        except socket.timeout:
            continue
        m = dns.message.from_wire(data)
        if not (m.flags & 0x8000) or m.id != q.id:
            continue
        rr = m.answer[0]
        # With the cache-flush bit the class is not IN to the parser, so the data stays raw.
        address = getattr(rr[0], 'address', None) or socket.inet_ntoa(rr[0].data)
        got = '%d %s %d %d %d %s' % (len(data), rr.name.to_text(), rr.rdtype, rr.rdclass, rr.ttl, address)
        break
    print(got, flush=True)
)");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script});
    QVERIFY(process.waitForStarted());
    // Waits with the event loop running, because the responder answers from this same process.
    // Blocking in waitForFinished() would keep it from seeing the queries.
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 20000);
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Length, name, type, class, lifetime and address; 32769 is 0x8001. A and ANY both bring the A
    // record, and AAAA brings nothing.
    QCOMPARE(lines, QStringList({QStringLiteral("53 quennel-transmitter.local. 1 32769 120 198.51.100.7"),
                                 QStringLiteral("53 quennel-transmitter.local. 1 32769 120 198.51.100.7"),
                                 QStringLiteral("none")}));
}

// Three queries, each asking twice, reach the group within a second and then after it: the
// first is answered once per question, the second gets nothing (its record went out 999 ms
// ago), the third is answered again; a new address is sent at once.
void TstMdnsResponder::repeatedQuery_answeredAgainOnlyAfterASecond()
{
    MdnsResponder responder(QStringLiteral("quennel-transmitter"));
    // One reading per query. The fourth comes 1 ms after the third, so an answer to it can only be
    // due to the new address.
    const QList<qint64> times = {0, MdnsResponder::MinRepeatMs - 1, MdnsResponder::MinRepeatMs + 5,
                                 MdnsResponder::MinRepeatMs + 6};
    int calls = 0;
    // Counts the readings as well, which tells the test when a query has been handled. Readings
    // past the end of the list repeat the last time.
    responder.setClock([&] { return times.value(calls++, times.last()); });
    if (!responder.start())
        QSKIP("no multicast here (the tests run it inside their own network namespace)");

    QUdpSocket lan;
    // The responder has the same port open, so the address has to be shared or one of the two
    // binds would fail.
    QVERIFY(lan.bind(QHostAddress::AnyIPv4, MdnsResponder::Port,
                     QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    const QHostAddress group(QStringLiteral("224.0.0.251"));
    QVERIFY(lan.joinMulticastGroup(group));
    QList<int> answeredIds;
    QList<QByteArray> addresses;
    connect(&lan, &QUdpSocket::readyRead, this, [&] {
        while (lan.hasPendingDatagrams()) {
            const QByteArray data = lan.receiveDatagram().data();
            if (data.size() >= 12 && (quint8(data.at(2)) & 0x80)) {   // answers, not our queries
                // The low byte of the id is enough, as the test uses ids 1 to 4.
                answeredIds.append(quint8(data.at(1)));
                // The address is the last field of the answer, so its 4 bytes end the datagram.
                addresses.append(data.right(4).toHex());
            }
        }
    });

    const QByteArray ours = wireName("quennel-transmitter.local");
    const auto ask = [&](quint16 id) {
        // Both questions match, so an answered query puts its id into the list twice.
        const QByteArray twice = query(id, {question(ours, 1, 1), question(ours, 255, 1)});
        return lan.writeDatagram(twice, group, MdnsResponder::Port) == twice.size();
    };
    for (quint16 id = 1; id <= 3; ++id) {
        QVERIFY(ask(id));
        // One at a time, so the clock's steps fall on the queries in order.
        QTRY_COMPARE(calls, int(id));
    }
    // Query 2 got nothing: its answers would have come before those to query 3.
    QTRY_COMPARE(answeredIds, QList<int>({1, 1, 3, 3}));

    // The PC moved to another network: its new address goes out within the second.
    m_interfaces->setLoopbackOnly();
    m_interfaces->addInterface(QStringLiteral("eth1"), {QStringLiteral("198.51.100.8/24")});
    QVERIFY(ask(4));
    QTRY_COMPARE(answeredIds, QList<int>({1, 1, 3, 3, 4, 4}));
    QCOMPARE(addresses.last(), QByteArray("c6336408"));
    // Queries 1, 3 and 4 with two answers each; the suppressed ones are not counted as sent.
    QCOMPARE(responder.answersSent(), 6);
}

CADREL_TEST_MAIN(TstMdnsResponder)
#include "tst_mdnsresponder.moc"
