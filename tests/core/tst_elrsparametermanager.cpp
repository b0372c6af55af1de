/*
 * Checks ElrsParameterManager by feeding it the text a transmitter prints during a parameter walk
 * and comparing its state, parameter list, signals and sent bytes. Tests built on Rig run over a
 * pseudo terminal: the manager sends through its parent's serialWrite, and replies come back line
 * by line to onTransmitterLine. Others create a manager alone and call onTransmitterLine directly.
 * A walk begins with startDiscovery, which needs config mode, or with a "WALK: starting" line;
 * FIELD lines fill the list and "WALK: done" ends it. Writes need config mode too, and
 * setParameterByIndex also needs a finished walk.
 */
#include "core/crsfprotocol.h"
#include "core/elrsparametermanager.h"
#include "ptypeer.h"
#include "testmain.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using rigvane::ElrsParameter;
using rigvane::ElrsParameterManager;

namespace {

// Stands in for the controller: the manager's parent with the one guarded write path to a real
// serial port, and the controller's line splitting of what the transmitter prints.
class TransmitterWriter : public QObject
{
    Q_OBJECT

public:
    QSerialPort port;
    // Set to false to play a writer that refuses: serialWrite then returns false and nothing
    // reaches the port.
    bool acceptWrites = true;

    // Q_INVOKABLE puts the method in the meta-object, so a caller that holds its parent as a plain
    // QObject can still reach it by name.
    Q_INVOKABLE bool serialWrite(const QByteArray &data)
    {
        if (!acceptWrites)
            return false;
        // A short or failed write counts as a refusal: QSerialPort::write returns the number of
        // bytes taken, or -1 on error.
        return port.write(data) == data.size();
    }

    // Opens the port and turns its byte stream into transmitterLineReceived signals. On failure it
    // returns false before connecting anything, and port.errorString() holds the reason.
    bool open(const QString &path)
    {
        port.setPortName(path);
        port.setBaudRate(115200);
        if (!port.open(QIODevice::ReadWrite))
            return false;
        connect(&port, &QSerialPort::readyRead, this, [this] {
            // Serial data arrives in arbitrary chunks, so an unfinished line waits in
            // m_lineBuffer: "WALK: do" emits nothing until "ne\r\n" follows.
            m_lineBuffer += port.readAll();
            // One chunk can hold several lines, so the search starts again from the front after
            // each removal until no newline is left.
            for (int nl = m_lineBuffer.indexOf('\n'); nl >= 0; nl = m_lineBuffer.indexOf('\n')) {
                QByteArray line = m_lineBuffer.left(nl);
                // Takes the line and its newline out before the signal goes out, so slots run with
                // the buffer already advanced.
                m_lineBuffer.remove(0, nl + 1);
                // Accepts both "\r\n" and "\n" endings; the tests use either. A line holding just
                // "\r" becomes empty and is dropped below.
                if (line.endsWith('\r'))
                    line.chop(1);
                if (!line.isEmpty())
                    Q_EMIT transmitterLineReceived(QString::fromUtf8(line));
            }
        });
        return true;
    }

Q_SIGNALS:
    void transmitterLineReceived(const QString &line);

private:
    QByteArray m_lineBuffer;
};

// A writer with the controller's own signature: it reports the byte count, -1 for a closed port
// and 0 for a frame its guard refused.
class CountingWriter : public QObject
{
    Q_OBJECT

public:
    // Selects the outcome of later calls: any positive value means success whatever its size,
    // while 0 and -1 are returned as they are.
    qint64 result = 0;
    QList<QByteArray> writes;

    Q_INVOKABLE qint64 serialWrite(const QByteArray &data)
    {
        // Records the data before the outcome is decided, so refused writes show up in the list as
        // well.
        writes << data;
        return result > 0 ? qint64(data.size()) : result;
    }
};

// The transmitter end of the pty: answers "WALKRF\n" with the lines it was given.
struct Rig
{
    cadreltest::PtyPeer peer;
    // Declared before writer, so it is destroyed after it: the manager is a child of writer and
    // goes while the codec it was given still exists.
    rigvane::CrsfProtocol crsf;
    TransmitterWriter writer;
    // Owned by writer through QObject parenthood, so Rig does not delete it; a test may delete it
    // earlier, since a child removes itself from its parent.
    ElrsParameterManager *manager = nullptr;
    // The whole text to print for the first "WALKRF\n". While it is empty the transmitter stays
    // mute, which the tests of timeouts and refusals rely on.
    QByteArray walkReply;

    // Connects both ends. The order matters: the peer must be open before its devicePath can be
    // given to the port, and the manager needs the writer as its parent. Returns false if either
    // end fails, leaving manager null.
    bool open()
    {
        if (!peer.open() || !writer.open(peer.devicePath()))
            return false;
        manager = new ElrsParameterManager(&crsf, &writer);
        QObject::connect(&writer, &TransmitterWriter::transmitterLineReceived, manager,
                         &ElrsParameterManager::onTransmitterLine);
        QObject::connect(&peer, &cadreltest::PtyPeer::bytesReceived, &peer, [this] {
            // received() keeps what came before, so the command would match again on each later
            // chunk. Exchanging the reply for an empty array makes sure it is sent once.
            if (peer.received().contains("WALKRF\n") && !walkReply.isEmpty())
                peer.write(std::exchange(walkReply, QByteArray()));
        });
        return true;
    }

    // Brings the manager to Ready with the given FIELD lines, fed as the controller would; the
    // "WALKRF\n" it sent is taken off the peer.
    void discover(const QStringList &fieldLines)
    {
        // startDiscovery refuses to run outside config mode, so this has to come first.
        manager->setConfigMode(true);
        manager->startDiscovery();
        // The lines go straight to the slot, so the list is complete when the loop ends and does
        // not depend on serial timing.
        for (const QString &line : fieldLines)
            manager->onTransmitterLine(line);
        manager->onTransmitterLine(QStringLiteral("WALK: done"));
        // Clearing the command lets a test compare received() with its own frames alone. It has to
        // arrive first, or it would land among them after the clearing.
        if (peer.waitForContains("WALKRF\n"))
            peer.clearReceived();
    }

    // Nothing more reaches the transmitter for a while (covers the 60 ms repeat spacing).
    bool staysSilent(int alreadyReceived = 0)
    {
        // Two repeats at 60 and 120 ms after a write would both fall inside this wait, with 60 ms
        // to spare for delivery.
        QTest::qWait(180);
        // The result is ignored on purpose, because the size comparison decides: it fails on extra
        // bytes and on missing ones alike.
        peer.waitForBytes(alreadyReceived + 1, 1);
        return peer.received().size() == alreadyReceived;
    }
};

// Has to be a macro: QSKIP returns from the function it stands in, and from a helper that would
// leave the test running with a closed rig. It expands to a declaration and an if, so use it at
// the top level of a test body.
#define OPEN_RIG(rig)                                                                   \
    Rig rig;                                                                            \
    if (!rig.open())                                                                    \
        QSKIP(qPrintable(QStringLiteral("pty unavailable: ") + rig.peer.errorString() + \
                         QLatin1Char(' ') + rig.writer.port.errorString()))

// Lets expected frames be written with spaces: "C8 06" gives two bytes. fromHex skips characters
// that are not hex digits, so a typing error shifts the bytes instead of failing.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A full selection entry: parent and type, the name, the options text split at semicolons, then
// value, min, max, default and units. The first test spells out the result: value 2 of 50Hz, 150Hz
// and 250Hz, range 0 to 2, default 0, units Hz.
const QString packetRateLine = QStringLiteral(
    "FIELD 1: 00 09 50 61 63 6B 65 74 20 52 61 74 65 00 35 30 48 7A 3B 31 35 30 48 7A 3B 32 35 30 48 7A 00 02 00 02 00 48 7A 00");
// An unsigned number entry has no options text, so its value follows the name directly: value 10,
// min 0, max 30, default 5, units dBm.
const QString powerLine = QStringLiteral("FIELD 4: 00 00 50 77 72 00 0A 00 1E 05 64 42 6D 00");
// Three options, but the module allows only the first two.
const QString narrowLine = QStringLiteral("FIELD 9: 00 09 4E 61 72 72 6F 77 00 78 3B 79 3B 7A 00 00 00 01 00 00");

// Builds an expected entry in one expression for the data rows. The type is a plain quint8 so that
// a row can also pass a value outside the named types, such as 0x89.
ElrsParameter param(quint8 fieldId, const QString &name, quint8 parent, quint8 type, int value, int min, int max,
                    int defaultValue, const QStringList &options = {}, const QString &units = {})
{
    ElrsParameter p;
    p.fieldId = fieldId;
    p.name = name;
    p.parent = parent;
    p.type = type;
    p.value = value;
    p.min = min;
    p.max = max;
    p.defaultValue = defaultValue;
    p.options = options;
    p.units = units;
    return p;
}

// A failing QCOMPARE returns from this helper only. The failure is recorded, but the calling test
// carries on with its next line.
void compareParameter(const ElrsParameter &actual, const ElrsParameter &expected)
{
    QCOMPARE(actual.fieldId, expected.fieldId);
    QCOMPARE(actual.name, expected.name);
    QCOMPARE(actual.parent, expected.parent);
    QCOMPARE(actual.type, expected.type);
    QCOMPARE(actual.value, expected.value);
    QCOMPARE(actual.min, expected.min);
    QCOMPARE(actual.max, expected.max);
    QCOMPARE(actual.defaultValue, expected.defaultValue);
    QCOMPARE(actual.options, expected.options);
    QCOMPARE(actual.units, expected.units);
}

// Pulls the first argument out of each recorded discoveryProgress signal, giving the count of
// fields done in the order reported.
QList<int> progressDone(const QSignalSpy &spy)
{
    QList<int> done;
    for (const QList<QVariant> &args : spy) {
        // The second argument must be 8 in each signal. Any other value yields {-1}, which matches
        // no expected list, so the caller's comparison fails.
        if (args.at(1).toInt() != 8)
            return {-1};
        done << args.at(0).toInt();
    }
    return done;
}

} // namespace

// Most tests follow one pattern: bring a manager to a state, attach the signal spies, do one
// thing, then check state, signals and bytes. Spies are attached late so that signals from the
// preparation are not counted.
class TestElrsParameterManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // QtTest calls init before each test function and each data row. Tests that expect a
        // warning announce it with ignoreMessage, which also fails the test if the message never
        // comes.
        cadreltest::failOnUnexpectedWarnings();
    }

    // Runs a complete walk through the pty, with CRLF endings, a field that could not be read and
    // a line padded with spaces.
    void walk_overSerial_decodesEveryField()
    {
        OPEN_RIG(rig);
        rig.walkReply = QByteArrayLiteral("WALK: starting\r\n")
            + packetRateLine.toUtf8() + "\r\n"
            + "FIELD 2: (READ FAILED)\r\n"
            + powerLine.toUtf8() + "\r\n"
            + "  FIELD 5: 01 01 54 72 69 6D 00 FB F6 0A 00  \r\n"
            + "FIELD 6: 00 0B 46 6F 6C 64 65 72 00\r\n"
            + "WALK: done\r\n";
        QSignalSpy started(rig.manager, &ElrsParameterManager::discoveryStarted);
        QSignalSpy progress(rig.manager, &ElrsParameterManager::discoveryProgress);
        QSignalSpy complete(rig.manager, &ElrsParameterManager::discoveryComplete);
        QSignalSpy errors(rig.manager, &ElrsParameterManager::error);
        // The expected warning is matched as a whole string, so a change of wording in the manager
        // has to be repeated here.
        QTest::ignoreMessage(QtWarningMsg, "[ELRS] WALK field 2 read failed; skipping");

        rig.manager->setConfigMode(true);
        rig.manager->startDiscovery();
        // The walk counts as running as soon as the command is handed over, before the transmitter
        // has answered.
        QCOMPARE(rig.manager->state(), ElrsParameterManager::WalkingFields);
        QVERIFY(rig.manager->isDiscovering());

        QVERIFY(rig.peer.waitForContains("WALKRF\n"));
        // An exact comparison after the search shows that the command went out once and with
        // nothing around it.
        QCOMPARE(rig.peer.received(), QByteArrayLiteral("WALKRF\n"));
        // QTRY_COMPARE keeps the event loop turning, which the port and the peer need to exchange
        // the reply.
        QTRY_COMPARE(rig.manager->state(), ElrsParameterManager::Ready);

        QCOMPARE(started.count(), 2); // ours, then the transmitter's "WALK: starting"
        // The two zeros belong to the two starts. Five field lines follow, and the failed field 2
        // counts as done like the others.
        QCOMPARE(progressDone(progress), QList<int>({0, 0, 1, 2, 3, 4, 5}));
        QCOMPARE(complete.count(), 1);
        QCOMPARE(errors.count(), 0);
        QVERIFY(!rig.manager->isDiscovering());

        const QList<ElrsParameter> params = rig.manager->parameters();
        // Five fields were counted but one had no data, so four entries remain, in the order they
        // were printed.
        QCOMPARE(params.size(), 4);
        compareParameter(params.at(0), param(1, QStringLiteral("Packet Rate"), 0, ElrsParameter::TextSelection, 2, 0, 2, 0,
                                             {QStringLiteral("50Hz"), QStringLiteral("150Hz"), QStringLiteral("250Hz")},
                                             QStringLiteral("Hz")));
        compareParameter(params.at(1), param(4, QStringLiteral("Pwr"), 0, ElrsParameter::Uint8, 10, 0, 30, 5, {},
                                             QStringLiteral("dBm")));
        // Signed bytes are sign-extended: FB is 251 - 256 = -5 and F6 is 246 - 256 = -10, while 0A
        // stays 10.
        compareParameter(params.at(2), param(5, QStringLiteral("Trim"), 1, ElrsParameter::Int8, -5, -10, 10, 0));
        compareParameter(params.at(3), param(6, QStringLiteral("Folder"), 0, ElrsParameter::Folder, 0, 0, 0, 0));
        QVERIFY(rig.manager->findParameter(QStringLiteral("Pwr")));
        QCOMPARE(rig.manager->findParameter(QStringLiteral("Pwr"))->fieldId, quint8(4));
        // The lookup is case-sensitive.
        QVERIFY(!rig.manager->findParameter(QStringLiteral("pwr")));
    }

    // Each row gives one FIELD line and the entry it must produce. The later rows cut the line
    // short or bend its layout to show which defaults fill the gaps.
    void fieldEntry_decodes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<ElrsParameter>("expected");

        const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("selection, every byte")
            << QStringLiteral("FIELD 3: 00 09 41 00 61 3B 62 00 01 00 01 00 00")
            << param(3, QStringLiteral("A"), 0, ElrsParameter::TextSelection, 1, 0, 1, 0, ab);
        // The line ends after the value. Min and default become 0, and max becomes 1, the last
        // index of the two options.
        QTest::newRow("selection without min, max, default and units")
            << QStringLiteral("FIELD 3: 00 09 41 00 61 3B 62 00 01")
            << param(3, QStringLiteral("A"), 0, ElrsParameter::TextSelection, 1, 0, 1, 0, ab);
        // An empty option must keep its place, because the value sent to the module is an index:
        // dropping it would move "b" from 2 to 1.
        QTest::newRow("selection keeps empty options, lowercase hex")
            << QStringLiteral("FIELD 12: 02 09 41 00 61 3b 3b 62 00 00 00 02 01 25 00")
            << param(12, QStringLiteral("A"), 2, ElrsParameter::TextSelection, 0, 0, 2, 1,
                     {QStringLiteral("a"), QString(), QStringLiteral("b")}, QStringLiteral("%"));
        // The list keeps all three options although max is 1, so a reader of the entry has to
        // check max as well as the list length.
        QTest::newRow("selection with a smaller max than options")
            << narrowLine
            << param(9, QStringLiteral("Narrow"), 0, ElrsParameter::TextSelection, 0, 0, 1, 0,
                     {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
        // No options text at all leaves the list empty, whereas in the next row a lone terminator
        // gives a list with one empty option, as splitting an empty string does.
        QTest::newRow("selection with no options text")
            << QStringLiteral("FIELD 3: 00 09 41 00")
            << param(3, QStringLiteral("A"), 0, ElrsParameter::TextSelection, 0, 0, 0, 0);
        QTest::newRow("selection with an empty options text")
            << QStringLiteral("FIELD 3: 00 09 41 00 00")
            << param(3, QStringLiteral("A"), 0, ElrsParameter::TextSelection, 0, 0, 0, 0, {QString()});
        // C8 must read as 200 and not as -56. The line stops after the default, so the units stay
        // empty.
        QTest::newRow("uint8 high bytes stay unsigned")
            << QStringLiteral("FIELD 8: 00 00 4E 00 C8 00 FF 64")
            << param(8, QStringLiteral("N"), 0, ElrsParameter::Uint8, 200, 0, 255, 100);
        QTest::newRow("int8 sign-extended")
            << QStringLiteral("FIELD 5: 01 01 54 72 69 6D 00 FB F6 0A 00")
            << param(5, QStringLiteral("Trim"), 1, ElrsParameter::Int8, -5, -10, 10, 0);
        // The first copy breaks off after "a" and the header 00 09 41 00 starts again. Decoding
        // from the front would not give the options x and y.
        QTest::newRow("repeated header decodes the last copy")
            << QStringLiteral("FIELD 3: 00 09 41 00 61 00 09 41 00 78 3B 79 00 01 00 01 00 00")
            << param(3, QStringLiteral("A"), 0, ElrsParameter::TextSelection, 1, 0, 1, 0,
                     {QStringLiteral("x"), QStringLiteral("y")});
        // The end of the data ends the name too, when no zero byte does.
        QTest::newRow("name without terminator")
            << QStringLiteral("FIELD 20: 00 0C 49 6E 66 6F")
            << param(20, QStringLiteral("Info"), 0, ElrsParameter::Info, 0, 0, 0, 0);
        // The two bytes C3 A9 form a single character, and 255 is the highest id that fits a byte.
        // The bytes after the name leave value and range at 0.
        QTest::newRow("utf-8 name of a command")
            << QStringLiteral("FIELD 255: 00 0D C3 A9 00 00 C8")
            << param(255, QString::fromUtf8("\xC3\xA9"), 0, ElrsParameter::Command, 0, 0, 0, 0);
        // Type 0x89 is 0x09 with the high bit set. The type is stored unchanged, and the value
        // stays 0 although the line carries 01.
        QTest::newRow("hidden selection keeps its byte, nothing more decoded")
            << QStringLiteral("FIELD 3: 00 89 48 00 61 3B 62 00 01")
            << param(3, QStringLiteral("H"), 0, 0x89, 0, 0, 0, 0);
        QTest::newRow("text before FIELD is ignored")
            << QStringLiteral("tx> FIELD 3: 00 09 41 00 61 3B 62 00 01 00 01 00 00")
            << param(3, QStringLiteral("A"), 0, ElrsParameter::TextSelection, 1, 0, 1, 0, ab);
    }

    void fieldEntry_decodes()
    {
        QFETCH(QString, line);
        QFETCH(ElrsParameter, expected);
        // No codec and no parent are needed for decoding: the "WALK: starting" line opens the walk
        // by itself, without config mode.
        ElrsParameterManager manager(nullptr);
        manager.onTransmitterLine(QStringLiteral("WALK: starting"));
        QSignalSpy progress(&manager, &ElrsParameterManager::discoveryProgress);

        manager.onTransmitterLine(line);

        QCOMPARE(manager.parameters().size(), 1);
        compareParameter(manager.parameters().constFirst(), expected);
        // The spy was attached after the start, so the initial 0 is absent and the single field
        // gives 1.
        QCOMPARE(progressDone(progress), QList<int>({1}));
        // This compares addresses: findParameter points into the manager's own list. A new walk
        // clears that list, so the pointer must not be kept across one.
        if (!expected.name.isEmpty())
            QCOMPARE(manager.findParameter(expected.name), &manager.parameters().constFirst());
    }

    // The counted column separates two kinds of bad line: without a valid id the line is ignored
    // for progress, while a valid id counts as a field done even if its bytes are useless.
    void fieldLine_malformed_isSkipped_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("counted");

        QTest::newRow("no colon") << QStringLiteral("FIELD 3 00 09 41 00")
                                  << QStringLiteral("^\\[ELRS\\] malformed FIELD line \\(no colon\\): FIELD 3 00 09 41 00$") << false;
        QTest::newRow("id not decimal") << QStringLiteral("FIELD 0x3: 00 09 41 00")
                                        << QStringLiteral("^\\[ELRS\\] malformed FIELD id: 0x3$") << false;
        // 259 is 256 + 3, so cutting it to a byte would pass it off as field 3.
        QTest::newRow("id beyond a byte") << QStringLiteral("FIELD 259: 00 09 41 00")
                                          << QStringLiteral("^\\[ELRS\\] malformed FIELD id: 259$") << false;
        QTest::newRow("read failed, any case") << QStringLiteral("FIELD 7: (READ FAILED)")
                                               << QStringLiteral("^\\[ELRS\\] WALK field 7 read failed; skipping$") << true;
        // 1FF must be rejected as a whole and not shortened to FF.
        QTest::newRow("byte above 255") << QStringLiteral("FIELD 7: 00 1FF 41 00")
                                        << QStringLiteral("^\\[ELRS\\] WALK field 7 unparseable hex: 00 1FF 41 00$") << true;
        QTest::newRow("not hex") << QStringLiteral("FIELD 7: 00 zz 41 00")
                                 << QStringLiteral("^\\[ELRS\\] WALK field 7 unparseable hex: 00 zz 41 00$") << true;
        // A parser for signed numbers would accept -1, so the sign has to be refused explicitly.
        QTest::newRow("signed part") << QStringLiteral("FIELD 7: 00 -1 41 00")
                                     << QStringLiteral("^\\[ELRS\\] WALK field 7 unparseable hex: 00 -1 41 00$") << true;
        // An entry needs at least its parent and type bytes, so one byte is too few.
        QTest::newRow("single byte") << QStringLiteral("FIELD 7: 0B")
                                     << QStringLiteral("^\\[ELRS\\] WALK field 7 unparseable hex: 0B$") << true;
        QTest::newRow("nothing after the colon") << QStringLiteral("FIELD 7:")
                                                 << QStringLiteral("^\\[ELRS\\] WALK field 7 unparseable hex: $") << true;
    }

    void fieldLine_malformed_isSkipped()
    {
        QFETCH(QString, line);
        QFETCH(QString, warning);
        QFETCH(bool, counted);
        ElrsParameterManager manager(nullptr);
        manager.onTransmitterLine(QStringLiteral("WALK: starting"));
        QSignalSpy progress(&manager, &ElrsParameterManager::discoveryProgress);
        // The patterns are anchored at both ends, so the message must match in full, including the
        // quoted part of the line.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));

        manager.onTransmitterLine(line);
        QVERIFY(manager.parameters().isEmpty());
        QCOMPARE(manager.state(), ElrsParameterManager::WalkingFields);

        // The walk goes on behind a bad line.
        manager.onTransmitterLine(powerLine);
        QCOMPARE(manager.parameters().size(), 1);
        // The good line that follows adds one. A counted bad line therefore gives 1, 2 and an
        // uncounted one just 1.
        QCOMPARE(progressDone(progress), counted ? QList<int>({1, 2}) : QList<int>({1}));
    }

    void fieldLine_outsideWalk_isIgnored_data()
    {
        QTest::addColumn<bool>("discoverFirst");
        QTest::newRow("idle") << false;
        QTest::newRow("ready") << true;
    }

    // Late or stray lines must change nothing, whether no walk has begun or one is complete.
    void fieldLine_outsideWalk_isIgnored()
    {
        QFETCH(bool, discoverFirst);
        ElrsParameterManager manager(nullptr);
        if (discoverFirst) {
            manager.onTransmitterLine(QStringLiteral("WALK: starting"));
            manager.onTransmitterLine(packetRateLine);
            manager.onTransmitterLine(QStringLiteral("WALK: done"));
            QCOMPARE(manager.state(), ElrsParameterManager::Ready);
        }
        const int before = int(manager.parameters().size());
        QSignalSpy progress(&manager, &ElrsParameterManager::discoveryProgress);
        QSignalSpy errors(&manager, &ElrsParameterManager::error);

        manager.onTransmitterLine(powerLine);
        // No warning is announced for this line: outside a walk even a failed read passes without
        // a log entry.
        manager.onTransmitterLine(QStringLiteral("FIELD 2: (read failed)"));
        // In Idle this must not be taken for a walk that ended with no parameters, which would
        // raise the send-only error.
        manager.onTransmitterLine(QStringLiteral("WALK: done"));

        QCOMPARE(manager.parameters().size(), before);
        QCOMPARE(progress.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(manager.state(), discoverFirst ? ElrsParameterManager::Ready : ElrsParameterManager::Idle);
    }

    // A walk that ends with nothing decoded is reported as an error and goes back to Idle, not to
    // Ready. The one field line in the reply is a failed read, so it adds no entry.
    void walkDone_withoutParameters_reportsSendOnly()
    {
        OPEN_RIG(rig);
        rig.walkReply = QByteArrayLiteral("WALK: starting\nFIELD 1: (read failed)\nWALK: done\n");
        QSignalSpy complete(rig.manager, &ElrsParameterManager::discoveryComplete);
        QSignalSpy errors(rig.manager, &ElrsParameterManager::error);
        QTest::ignoreMessage(QtWarningMsg, "[ELRS] WALK field 1 read failed; skipping");
        QTest::ignoreMessage(QtWarningMsg,
                             "[ELRS] WALK: done with zero params decoded — send-only board, falling back to Manual");

        rig.manager->setConfigMode(true);
        rig.manager->startDiscovery();
        QTRY_COMPARE(errors.count(), 1);

        QCOMPARE(errors.at(0).at(0).toString(),
                 QStringLiteral("No ELRS parameters could be read — this transmitter may be send-only (no half-duplex)."));
        QCOMPARE(rig.manager->state(), ElrsParameterManager::Idle);
        QCOMPARE(complete.count(), 0);
        // The timer must stop here, or it would report a timeout for a walk that is already over.
        QVERIFY(!rig.manager->findChild<QTimer *>()->isActive());
    }

    void walkTimeout_returnsToIdleKeepingWhatWasRead()
    {
        OPEN_RIG(rig); // the transmitter prints nothing past its first field
        rig.walkReply = packetRateLine.toUtf8() + '\n';
        QSignalSpy errors(rig.manager, &ElrsParameterManager::error);
        QSignalSpy complete(rig.manager, &ElrsParameterManager::discoveryComplete);
        rig.manager->setConfigMode(true);
        rig.manager->startDiscovery();

        // findChild returns a QTimer child of the manager, so this and the other timer checks
        // depend on the walk timer being the one it finds.
        auto *walkTimer = rig.manager->findChild<QTimer *>();
        QVERIFY(walkTimer);
        QVERIFY(walkTimer->isActive());
        QVERIFY(walkTimer->isSingleShot());
        QCOMPARE(walkTimer->interval(), 90000);
        QTRY_COMPARE(rig.manager->parameters().size(), 1);
        QVERIFY(walkTimer->isActive());

        // Only a field line with a valid number gives the walk its full time again.
        walkTimer->stop();
        // With the timer stopped by hand, whether it is active afterwards shows if a line
        // restarted it. An invalid id must not.
        QTest::ignoreMessage(QtWarningMsg, "[ELRS] malformed FIELD id: x");
        rig.manager->onTransmitterLine(QStringLiteral("FIELD x: 00 00"));
        QVERIFY(!walkTimer->isActive());
        QTest::ignoreMessage(QtWarningMsg, "[ELRS] WALK field 2 read failed; skipping");
        // A failed read has a valid number and still shows that the transmitter is alive, so it
        // restarts the timer.
        rig.manager->onTransmitterLine(QStringLiteral("FIELD 2: (read failed)"));
        QVERIFY(walkTimer->isActive());
        QCOMPARE(walkTimer->interval(), 90000);

        QTest::ignoreMessage(QtWarningMsg, "[ELRS] WALK timed out after 90000 ms; 2 fields seen");
        // Calls the slot directly instead of waiting 90 seconds. The two fields seen are the
        // packet rate and the failed field 2.
        rig.manager->onWalkTimeout();

        QCOMPARE(rig.manager->state(), ElrsParameterManager::Idle);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("ELRS walk timed out"));
        // What was read before the timeout can still be looked up, although the state is Idle
        // again.
        QVERIFY(rig.manager->findParameter(QStringLiteral("Packet Rate")));

        // A late end of walk or a second timeout changes nothing.
        rig.manager->onTransmitterLine(QStringLiteral("WALK: done"));
        rig.manager->onWalkTimeout();
        QCOMPARE(rig.manager->state(), ElrsParameterManager::Idle);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(complete.count(), 0);
    }

    // Config mode is off in a new manager, so no call is needed to reach the refusal. Nothing may
    // be sent and no walk may start.
    void startDiscovery_outsideConfigMode_isRefused()
    {
        OPEN_RIG(rig);
        QSignalSpy errors(rig.manager, &ElrsParameterManager::error);
        QSignalSpy started(rig.manager, &ElrsParameterManager::discoveryStarted);
        QTest::ignoreMessage(QtWarningMsg, "[ELRS] startDiscovery refused: config mode is not active");

        rig.manager->startDiscovery();

        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Start configuring to read/change ELRS RF settings."));
        QCOMPARE(started.count(), 0);
        QCOMPARE(rig.manager->state(), ElrsParameterManager::Idle);
        QVERIFY(rig.staysSilent());
    }

    void startDiscovery_withoutCodec_isRefused()
    {
        TransmitterWriter writer;
        auto *manager = new ElrsParameterManager(nullptr, &writer);
        QSignalSpy errors(manager, &ElrsParameterManager::error);
        // Config mode is on so that the missing codec is the reason for the refusal. The port is
        // never opened, because the check comes before any write.
        manager->setConfigMode(true);

        manager->startDiscovery();

        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("ELRS parameter manager: no CRSF protocol bound."));
        QCOMPARE(manager->state(), ElrsParameterManager::Idle);
    }

    void startDiscovery_whileWalking_sendsNothingMore()
    {
        OPEN_RIG(rig);
        rig.manager->setConfigMode(true);
        rig.manager->startDiscovery();
        // Seven bytes are the length of "WALKRF\n". Waiting for them keeps the first command from
        // being counted as a second one below.
        QVERIFY(rig.peer.waitForBytes(7));
        QSignalSpy started(rig.manager, &ElrsParameterManager::discoveryStarted);

        rig.manager->startDiscovery();

        QCOMPARE(started.count(), 0);
        QVERIFY(rig.staysSilent(7));
    }

    // A missing writer is a warning here and not an error: the manager enters the walk and its
    // timer runs, so the state cannot stay there for good if no lines come.
    void startDiscovery_withoutParent_walksWithoutSending()
    {
        rigvane::CrsfProtocol crsf;
        ElrsParameterManager manager(&crsf);
        manager.setConfigMode(true);
        QTest::ignoreMessage(QtWarningMsg, "[ELRS] startDiscovery: no parent writer; cannot send WALKRF");

        manager.startDiscovery();

        QCOMPARE(manager.state(), ElrsParameterManager::WalkingFields);
        QVERIFY(manager.findChild<QTimer *>()->isActive());
    }

    void walkStartingLine_restartsTheWalkFromAnyState()
    {
        ElrsParameterManager manager(nullptr);
        manager.onTransmitterLine(QStringLiteral("WALK: starting"));
        manager.onTransmitterLine(packetRateLine);
        manager.onTransmitterLine(QStringLiteral("WALK: done"));
        QCOMPARE(manager.state(), ElrsParameterManager::Ready);
        QSignalSpy started(&manager, &ElrsParameterManager::discoveryStarted);
        QSignalSpy progress(&manager, &ElrsParameterManager::discoveryProgress);

        // The marker is found inside the line, with a prefix before it and spaces around it.
        manager.onTransmitterLine(QStringLiteral("  [tx] WALK: starting  "));

        QCOMPARE(manager.state(), ElrsParameterManager::WalkingFields);
        // The old entries go at the start of the new walk, not at its end, and the lookup by name
        // is emptied with them.
        QVERIFY(manager.parameters().isEmpty());
        QVERIFY(!manager.findParameter(QStringLiteral("Packet Rate")));
        QCOMPARE(started.count(), 1);
        QCOMPARE(progressDone(progress), QList<int>({0}));
        manager.onTransmitterLine(powerLine);
        // The count restarts as well: the first field after the restart gives 1, not 2.
        QCOMPARE(progressDone(progress), QList<int>({0, 1}));
    }

    // Fields 3 and 8 share the name "A". Both stay in the list, but the lookup by name leads to
    // the later one.
    void duplicateNames_laterEntryWins()
    {
        OPEN_RIG(rig);
        rig.discover({QStringLiteral("FIELD 3: 00 09 41 00 61 3B 62 00 00"),
                      QStringLiteral("FIELD 8: 00 09 41 00 78 3B 79 00 01")});

        QCOMPARE(rig.manager->parameters().size(), 2);
        const ElrsParameter *found = rig.manager->findParameter(QStringLiteral("A"));
        QVERIFY(found);
        QCOMPARE(found->fieldId, quint8(8));

        // A write by that name goes to the later field.
        QVERIFY(rig.manager->setParameterByIndex(QStringLiteral("A"), 0));
        QVERIFY(rig.peer.waitForBytes(8));
        // The sixth byte is the field and the seventh the option index, here 8 and 0. Byte two,
        // 06, counts the six bytes after it, and the last byte is the checksum.
        QCOMPARE(rig.peer.received(), hex("C8 06 2D EE EF 08 00 93"));
    }

    void setParameterByIndex_writesOneFrameAndUpdatesAtOnce()
    {
        OPEN_RIG(rig);
        rig.discover({packetRateLine});
        int valueSeenBySlot = -1;
        connect(rig.manager, &ElrsParameterManager::parameterUpdated, this, [&](const QString &name) {
            // Looks the parameter up from inside the signal, which proves that the new value is
            // stored before parameterUpdated goes out.
            valueSeenBySlot = rig.manager->findParameter(name)->value;
        });
        QSignalSpy updated(rig.manager, &ElrsParameterManager::parameterUpdated);

        QVERIFY(rig.manager->setParameterByIndex(QStringLiteral("Packet Rate"), 1));

        QCOMPARE(updated.count(), 1);
        QCOMPARE(updated.at(0).at(0).toString(), QStringLiteral("Packet Rate"));
        QCOMPARE(valueSeenBySlot, 1);
        QCOMPARE(rig.manager->findParameter(QStringLiteral("Packet Rate"))->value, 1);
        QVERIFY(rig.peer.waitForBytes(8));
        QCOMPARE(rig.peer.received(), hex("C8 06 2D EE EF 01 01 15"));
        // Unlike writeParamRaw, this call sends its frame once, so nothing may follow the eight
        // bytes.
        QVERIFY(rig.staysSilent(8));
    }

    // Each row breaks a single condition and names the message that must result, which also pins
    // the wording shown to the user.
    void setParameterByIndex_refusals_data()
    {
        QTest::addColumn<bool>("configMode");
        QTest::addColumn<bool>("finishWalk");
        QTest::addColumn<bool>("withWriter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("message");

        const QString rate = QStringLiteral("Packet Rate");
        QTest::newRow("config mode off") << false << true << true << rate << 1
                                         << QStringLiteral("Start configuring to read/change ELRS RF settings.");
        // Packet Rate is already decoded at this point, yet writes stay refused until the walk has
        // finished.
        QTest::newRow("walk not done") << true << false << true << rate << 1
                                       << QStringLiteral("ELRS parameters are not yet discovered.");
        QTest::newRow("unknown name") << true << true << true << QStringLiteral("packet rate") << 1
                                      << QStringLiteral("Unknown ELRS parameter: packet rate");
        QTest::newRow("not a selection") << true << true << true << QStringLiteral("Pwr") << 1
                                         << QStringLiteral("Parameter 'Pwr' is not an enum (text selection).");
        // There are three options, so 2 is the last valid index and 3 the first invalid one.
        QTest::newRow("index equal to option count") << true << true << true << rate << 3
                                                     << QStringLiteral("Option index 3 out of range for 'Packet Rate'.");
        QTest::newRow("negative index") << true << true << true << rate << -1
                                        << QStringLiteral("Option index -1 out of range for 'Packet Rate'.");
        // Option 2 exists in the list, but the module's max of 1 rules it out. Checking the list
        // length alone would let it through.
        QTest::newRow("index above max") << true << true << true << QStringLiteral("Narrow") << 2
                                         << QStringLiteral("Option index 2 out of range for 'Narrow'.");
        // 257 would become 1 when cut to a byte, and 1 is a valid option, so the range check must
        // come before the conversion.
        QTest::newRow("index beyond a byte") << true << true << true << rate << 257
                                             << QStringLiteral("Option index 257 out of range for 'Packet Rate'.");
        QTest::newRow("no writer") << true << true << false << rate << 1
                                   << QStringLiteral("ELRS parameter manager: no serial writer.");
    }

    void setParameterByIndex_refusals()
    {
        QFETCH(bool, configMode);
        QFETCH(bool, finishWalk);
        QFETCH(bool, withWriter);
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(QString, message);

        OPEN_RIG(rig);
        // Without a writer the manager stands alone; a parent lacking serialWrite counts as none.
        QObject plainParent;
        rigvane::CrsfProtocol crsf;
        ElrsParameterManager *manager = withWriter ? rig.manager : new ElrsParameterManager(&crsf, &plainParent);
        if (!withWriter)
            QTest::ignoreMessage(QtWarningMsg, "[ELRS] startDiscovery: no parent writer; cannot send WALKRF");
        // Discovery needs config mode, so it is on for the walk in all rows. The row's own setting
        // is applied after the lines have been fed.
        manager->setConfigMode(true);
        manager->startDiscovery();
        for (const QString &line : {packetRateLine, powerLine, narrowLine})
            manager->onTransmitterLine(line);
        if (finishWalk)
            manager->onTransmitterLine(QStringLiteral("WALK: done"));
        // Switching off after a finished walk leaves the manager in Ready, so config mode is then
        // the one condition that fails.
        manager->setConfigMode(configMode);
        // The walk command must have arrived before sentBefore is taken, or it would later look
        // like a forbidden write.
        if (withWriter)
            QVERIFY(rig.peer.waitForBytes(7));
        const QByteArray sentBefore = rig.peer.received();
        QSignalSpy errors(manager, &ElrsParameterManager::error);
        QSignalSpy updated(manager, &ElrsParameterManager::parameterUpdated);

        QVERIFY(!manager->setParameterByIndex(name, index));

        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), message);
        QCOMPARE(updated.count(), 0);
        // A refusal must leave all entries as the walk read them: 2 for Packet Rate, 10 for Pwr
        // and 0 for Narrow.
        for (const ElrsParameter &p : manager->parameters())
            QCOMPARE(p.value, p.name == QLatin1String("Packet Rate") ? 2 : p.name == QLatin1String("Pwr") ? 10 : 0);
        QVERIFY(rig.staysSilent(int(sentBefore.size())));
    }

    void setParameterByIndex_writerResult_data()
    {
        QTest::addColumn<qint64>("result");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("written") << qint64(8) << true;
        QTest::newRow("port closed") << qint64(-1) << false;
        QTest::newRow("refused by the guard") << qint64(0) << false;
    }

    // A write the port did not take must not show as the module's new value.
    void setParameterByIndex_writerResult()
    {
        QFETCH(qint64, result);
        QFETCH(bool, accepted);
        CountingWriter writer;
        rigvane::CrsfProtocol crsf;
        auto *manager = new ElrsParameterManager(&crsf, &writer);
        // Any positive number lets the walk command succeed. The result under test is set after
        // the walk, so that it affects the parameter write alone.
        writer.result = 7;
        manager->setConfigMode(true);
        manager->startDiscovery();
        manager->onTransmitterLine(packetRateLine);
        manager->onTransmitterLine(QStringLiteral("WALK: done"));
        writer.result = result;
        QSignalSpy errors(manager, &ElrsParameterManager::error);
        QSignalSpy updated(manager, &ElrsParameterManager::parameterUpdated);
        if (!accepted)
            QTest::ignoreMessage(QtWarningMsg, "[ELRS] setParameterByIndex Packet Rate -> 0 not written");

        QCOMPARE(manager->setParameterByIndex(QStringLiteral("Packet Rate"), 0), accepted);

        // CountingWriter records refused data too, so this shows that the frame was tried once and
        // not repeated after a failure.
        QCOMPARE(writer.writes, QList<QByteArray>({QByteArrayLiteral("WALKRF\n"), hex("C8 06 2D EE EF 01 00 C0")}));
        QCOMPARE(updated.count(), accepted ? 1 : 0);
        // Index 0 is stored when the write succeeded; otherwise the 2 from the walk stays.
        QCOMPARE(manager->findParameter(QStringLiteral("Packet Rate"))->value, accepted ? 0 : 2);
        QCOMPARE(errors.count(), accepted ? 0 : 1);
        if (!accepted)
            QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Couldn't send the ELRS setting to the transmitter."));
    }

    // The same rule with a writer that returns bool instead of a byte count: the manager has to
    // understand both signatures.
    void setParameterByIndex_boolWriterRefuses_keepsValue()
    {
        OPEN_RIG(rig);
        rig.discover({packetRateLine});
        // Refusing begins after discover, which has to get its own command through first.
        rig.writer.acceptWrites = false;
        QSignalSpy errors(rig.manager, &ElrsParameterManager::error);
        QSignalSpy updated(rig.manager, &ElrsParameterManager::parameterUpdated);
        QTest::ignoreMessage(QtWarningMsg, "[ELRS] setParameterByIndex Packet Rate -> 0 not written");

        QVERIFY(!rig.manager->setParameterByIndex(QStringLiteral("Packet Rate"), 0));

        QCOMPARE(errors.count(), 1);
        QCOMPARE(updated.count(), 0);
        QCOMPARE(rig.manager->findParameter(QStringLiteral("Packet Rate"))->value, 2);
    }

    // writeParamRaw takes a field number and a value directly, so it works without a walk and
    // needs config mode, a codec and a writer. Field 17 is 0x11 in the frame.
    void writeParamRaw_sendsSameFrameThreeTimesSixtyMsApart()
    {
        OPEN_RIG(rig);
        rig.manager->setConfigMode(true);
        const QByteArray frame = hex("C8 06 2D EE EF 11 01 A5");
        const qint64 calledAt = rig.peer.elapsedMs();

        rig.manager->writeParamRaw(17, 1);

        QVERIFY(rig.peer.waitForBytes(3 * frame.size(), 3000));
        QCOMPARE(rig.peer.received(), frame + frame + frame);
        // When each copy arrived, from the chunks the peer read.
        QList<qint64> arrivals;
        int offset = 0;
        // Offset runs over all received bytes, and each multiple of 8 is the first byte of a copy.
        // Chunks of 8, 5 and 11 bytes cover offsets 0-7, 8-12 and 13-23, so each gives one
        // arrival. Two copies in one chunk would get the same time.
        for (const cadreltest::PtyPeer::Chunk &chunk : rig.peer.chunks()) {
            for (int end = offset + int(chunk.bytes.size()); offset < end; ++offset) {
                if (offset % frame.size() == 0)
                    arrivals << chunk.atMs;
            }
        }
        QCOMPARE(arrivals.size(), 3);
        // The first copy goes out at once and does not wait for the first 60 ms step.
        QVERIFY2(arrivals[0] - calledAt < 40, qPrintable(QString::number(arrivals[0] - calledAt)));
        // A copy cannot arrive before its send time, so the lower bounds are taken from the
        // call; the first copy's own delivery delay would otherwise shrink the gaps under load.
        QVERIFY2(arrivals[1] - calledAt >= 58 && arrivals[1] - arrivals[0] <= 110,
                 qPrintable(QString::number(arrivals[1] - calledAt)));
        QVERIFY2(arrivals[2] - calledAt >= 118 && arrivals[2] - arrivals[0] <= 200,
                 qPrintable(QString::number(arrivals[2] - calledAt)));
        // Without this check the last two copies could arrive together and still meet the other
        // bounds.
        QVERIFY(arrivals[2] - arrivals[1] >= 40);
        QVERIFY(rig.staysSilent(3 * int(frame.size())));
    }

    void writeParamRaw_managerGone_dropsRepeats()
    {
        OPEN_RIG(rig);
        rig.manager->setConfigMode(true);
        rig.manager->writeParamRaw(16, 4);
        // The first copy was handed to the port inside the call, so it still arrives. The two
        // repeats were due later and must end with the manager, leaving one frame.
        delete rig.manager;

        QVERIFY(rig.peer.waitForBytes(8));
        QCOMPARE(rig.peer.received(), hex("C8 06 2D EE EF 10 04 85"));
        QVERIFY(rig.staysSilent(8));
    }

    void writeParamRaw_refusals_data()
    {
        QTest::addColumn<bool>("configMode");
        QTest::addColumn<bool>("withCodec");
        QTest::addColumn<bool>("withWriter");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("message");

        QTest::newRow("config mode off") << false << true << true << 17 << 1
                                         << QStringLiteral("Start configuring to read/change ELRS RF settings.");
        QTest::newRow("no codec") << true << false << true << 17 << 1
                                  << QStringLiteral("ELRS parameter manager: no CRSF protocol bound.");
        QTest::newRow("no writer") << true << true << false << 17 << 1
                                   << QStringLiteral("ELRS parameter manager: no serial writer.");
        QTest::newRow("value 256") << true << true << true << 17 << 256
                                   << QStringLiteral("ELRS option index 256 out of byte range.");
        QTest::newRow("negative value") << true << true << true << 17 << -1
                                        << QStringLiteral("ELRS option index -1 out of byte range.");
        // 273 is 256 + 17, so cutting it to a byte would write to field 17 instead. Likewise the
        // value 256 above would turn into 0.
        QTest::newRow("field beyond a byte") << true << true << true << 273 << 1
                                             << QStringLiteral("ELRS field number 273 out of byte range.");
    }

    void writeParamRaw_refusals()
    {
        QFETCH(bool, configMode);
        QFETCH(bool, withCodec);
        QFETCH(bool, withWriter);
        QFETCH(int, field);
        QFETCH(int, value);
        QFETCH(QString, message);

        OPEN_RIG(rig);
        QObject plainParent;
        ElrsParameterManager *manager = rig.manager;
        if (!withCodec)
            manager = new ElrsParameterManager(nullptr, &rig.writer);
        else if (!withWriter)
            manager = new ElrsParameterManager(&rig.crsf, &plainParent);
        manager->setConfigMode(configMode);
        QSignalSpy errors(manager, &ElrsParameterManager::error);

        manager->writeParamRaw(field, value);

        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), message);
        // No walk was started, so the peer must have received nothing at all. The wait is long
        // enough to catch delayed repeats as well.
        QVERIFY(rig.staysSilent());
    }

    // Leaving config mode ends a running walk with its own state and signal, and the field read so
    // far stays in the list.
    void configModeOff_whileWalking_abortsTheWalk()
    {
        OPEN_RIG(rig);
        rig.manager->setConfigMode(true);
        rig.manager->startDiscovery();
        rig.manager->onTransmitterLine(packetRateLine);
        QSignalSpy aborted(rig.manager, &ElrsParameterManager::discoveryAborted);

        rig.manager->setConfigMode(false);

        QCOMPARE(rig.manager->state(), ElrsParameterManager::Aborted);
        QCOMPARE(aborted.count(), 1);
        QVERIFY(!rig.manager->findChild<QTimer *>()->isActive());
        QCOMPARE(rig.manager->parameters().size(), 1);
        // The rest of the walk no longer counts.
        rig.manager->onTransmitterLine(powerLine);
        rig.manager->onTransmitterLine(QStringLiteral("WALK: done"));
        QCOMPARE(rig.manager->state(), ElrsParameterManager::Aborted);
        QCOMPARE(rig.manager->parameters().size(), 1);
        // Switching off a second time must not emit discoveryAborted again.
        rig.manager->setConfigMode(false);
        QCOMPARE(aborted.count(), 1);
    }

    void configModeOff_inReady_keepsParametersButRefusesWrites()
    {
        OPEN_RIG(rig);
        rig.discover({packetRateLine});
        QSignalSpy aborted(rig.manager, &ElrsParameterManager::discoveryAborted);
        QSignalSpy errors(rig.manager, &ElrsParameterManager::error);

        // With no walk running there is nothing to abort, so the state stays Ready and the
        // parameters can still be read.
        rig.manager->setConfigMode(false);
        QCOMPARE(rig.manager->state(), ElrsParameterManager::Ready);
        QCOMPARE(aborted.count(), 0);
        QVERIFY(rig.manager->findParameter(QStringLiteral("Packet Rate")));
        QVERIFY(!rig.manager->setParameterByIndex(QStringLiteral("Packet Rate"), 0));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Start configuring to read/change ELRS RF settings."));
        QVERIFY(rig.staysSilent());

        // Turning config mode back on is enough to write again; no new walk is required.
        rig.manager->setConfigMode(true);
        QVERIFY(rig.manager->setParameterByIndex(QStringLiteral("Packet Rate"), 0));
        QVERIFY(rig.peer.waitForBytes(8));
        QCOMPARE(rig.peer.received(), hex("C8 06 2D EE EF 01 00 C0"));
    }

    // Aborting from Idle or Aborted does nothing. From a running or finished walk it moves to
    // Aborted and signals once.
    void abortDiscovery_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expectedState");
        QTest::addColumn<int>("abortedSignals");

        QTest::newRow("idle") << int(ElrsParameterManager::Idle) << int(ElrsParameterManager::Idle) << 0;
        QTest::newRow("walking") << int(ElrsParameterManager::WalkingFields) << int(ElrsParameterManager::Aborted) << 1;
        QTest::newRow("ready") << int(ElrsParameterManager::Ready) << int(ElrsParameterManager::Aborted) << 1;
        QTest::newRow("aborted") << int(ElrsParameterManager::Aborted) << int(ElrsParameterManager::Aborted) << 0;
    }

    void abortDiscovery()
    {
        QFETCH(int, from);
        QFETCH(int, expectedState);
        QFETCH(int, abortedSignals);
        ElrsParameterManager manager(nullptr);
        if (from != ElrsParameterManager::Idle) {
            manager.onTransmitterLine(QStringLiteral("WALK: starting"));
            manager.onTransmitterLine(packetRateLine);
        }
        if (from == ElrsParameterManager::Ready)
            manager.onTransmitterLine(QStringLiteral("WALK: done"));
        // This first abort is preparation. The spy is attached after it, so the signals counted
        // are those of the second call.
        if (from == ElrsParameterManager::Aborted)
            manager.abortDiscovery();
        QCOMPARE(int(manager.state()), from);
        const int paramsBefore = int(manager.parameters().size());
        QSignalSpy aborted(&manager, &ElrsParameterManager::discoveryAborted);

        manager.abortDiscovery();

        QCOMPARE(int(manager.state()), expectedState);
        QCOMPARE(aborted.count(), abortedSignals);
        // Aborting keeps the entries already read, including the complete list of a finished walk.
        QCOMPARE(manager.parameters().size(), paramsBefore);
        QVERIFY(!manager.findChild<QTimer *>()->isActive());
        // Once aborted, the walk timer no longer reports a timeout.
        QSignalSpy errors(&manager, &ElrsParameterManager::error);
        manager.onWalkTimeout();
        QCOMPARE(errors.count(), 0);
    }

    // The parameter list comes from the text lines alone: entry frames arriving during a walk are
    // logged and change neither the list, the progress nor the state.
    void extendedFrames_fromTheModuleDuringAWalk_areOnlyLogged()
    {
        OPEN_RIG(rig);
        rig.manager->setConfigMode(true);
        rig.manager->startDiscovery();
        QSignalSpy progress(rig.manager, &ElrsParameterManager::discoveryProgress);
        QTest::ignoreMessage(QtWarningMsg, "[ELRS] PARAMETER_SETTINGS_ENTRY too short");
        QTest::ignoreMessage(QtInfoMsg, "[ELRS] stale param entry; expected field 0 got field 5");
        QTest::ignoreMessage(QtInfoMsg, "[ELRS] ELRS_STATUS 3 bytes");

        // Frames from the port reach the manager through the codec, as its constructor connected them.
        using rigvane::CrsfProtocol;
        // The third argument is the origin, 0xEE for the module. The first frame carries one
        // payload byte and is too short, the second is a whole entry for field 5, and the third
        // has three status bytes. The last would repeat the first warning if its origin 0xC8 were
        // not filtered out.
        rig.crsf.processData(CrsfProtocol::buildFrame(0x2B, 0xEF, 0xEE, hex("05"))
                             + CrsfProtocol::buildFrame(0x2B, 0xEF, 0xEE, hex("05 00 09 41 00"))
                             + CrsfProtocol::buildFrame(0x2E, 0xEF, 0xEE, hex("01 02 03"))
                             // Another origin is not the module: no log at all, no warning.
                             + CrsfProtocol::buildFrame(0x2B, 0xEF, 0xC8, hex("05")));

        QVERIFY(rig.manager->parameters().isEmpty());
        QCOMPARE(progress.count(), 0);
        QCOMPARE(rig.manager->state(), ElrsParameterManager::WalkingFields);
    }
};

// The .moc include after this line is required because classes with Q_OBJECT are declared in this
// source file, so their generated code has to be compiled along with it.
CADREL_TEST_GUILESS_MAIN(TestElrsParameterManager)
#include "tst_elrsparametermanager.moc"
