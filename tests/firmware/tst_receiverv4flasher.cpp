/*
 * Runs the receiver flasher against an emulated STM32 bootloader on a pseudo-terminal and checks
 * bytes, signals, log lines and the flash left behind. The flasher lives on a worker thread and
 * does blocking serial work there, while the emulator is served by the test thread's event loop,
 * so a test that waits must keep processing events. Single commands go through onWorker(), which
 * turns exceptions into comparable text; whole runs are queued as slots and end with the finished
 * signal. The emulator is set up before the step it should disturb, and both sides divide their
 * waits to keep the tests short. The last tests check the emulator's own rules, on which the
 * others rest.
 */
#include "firmware/receiverv4flasher.h"
#include "receiverv4images.h"
#include "stm32bootloaderpeer.h"
#include "testmain.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <functional>
#include <memory>

using rigvane::ReceiverV4Flasher;
using cadreltest::Stm32BootloaderPeer;

namespace {

// The flasher with its command layer reachable and its clock reshaped: waits are divided,
// and the probe's clock can run faster, so a minute-long wait takes well under a second.
class TestFlasher : public ReceiverV4Flasher
{
public:
    // Atomic because tests change these from their own thread while the worker may be reading them
    // in the middle of a run.
    std::atomic<int> waitDivisor {1};
    std::atomic<int> clockFactor {1};
    // The user pulled the cable: every write fails as the port's own would.
    std::atomic<bool> cableGone {false};

    using ReceiverV4Flasher::enterBootloader;
    using ReceiverV4Flasher::erasePage;
    using ReceiverV4Flasher::flushInput;
    using ReceiverV4Flasher::getCommands;
    using ReceiverV4Flasher::go;
    using ReceiverV4Flasher::identifyChip;
    using ReceiverV4Flasher::openPort;
    using ReceiverV4Flasher::closePort;
    using ReceiverV4Flasher::probeBootloader;
    using ReceiverV4Flasher::readMemory;
    using ReceiverV4Flasher::resync;
    using ReceiverV4Flasher::retryCount;
    using ReceiverV4Flasher::withRetries;
    using ReceiverV4Flasher::writeMemory;
    using ReceiverV4Flasher::sendCommand;
    using ReceiverV4Flasher::waitAck;

    void writeBytes(const QByteArray &bytes) override
    {
        // Checked on each write, so a run already under way fails at its next write after the flag
        // is set, and clearing the flag lets the same flasher be used again.
        if (cableGone)
            throw ReceiverV4Flasher::Error(QStringLiteral("serial write timeout"));
        ReceiverV4Flasher::writeBytes(bytes);
    }

protected:
    QByteArray readBytes(int count, int timeoutMs) override
    {
        // Integer division can reach 0, for example 3 ms / 5, so the floor of 1 ms keeps a short
        // timeout from becoming no wait at all.
        return ReceiverV4Flasher::readBytes(count, qMax(1, timeoutMs / waitDivisor));
    }
    QByteArray readFor(int windowMs) override
    {
        // The same floor as in readBytes(), so that a listening window never shrinks to nothing.
        return ReceiverV4Flasher::readFor(qMax(1, windowMs / waitDivisor));
    }
    // There is no floor here: a sleep shorter than the divisor becomes 0 ms, as it only paces the
    // flasher and waits for no data.
    void sleepMs(int ms) override { ReceiverV4Flasher::sleepMs(ms / waitDivisor); }
    // Multiplies the measured time instead of dividing a limit. With a factor of 100, a limit of
    // 60 000 ms is reached after about 600 ms of real time.
    qint64 elapsedMs() const override { return ReceiverV4Flasher::elapsedMs() * clockFactor; }
};

// Builds an image the way the program gets one, through validateImage(), so the tests flash padded
// data with a checked description. A refusal is only logged, since QCOMPARE can't leave a function
// that returns a value; the test using the image then fails on its own checks.
ReceiverV4Flasher::Image imageOf(int size, const QString &version)
{
    const QByteArray firmware = cadreltest::receiverV4Firmware(size);
    ReceiverV4Flasher::Image image;
    QString error;
    if (!ReceiverV4Flasher::validateImage(firmware, cadreltest::receiverV4Description(firmware, version), &image, &error))
        qWarning("test image refused: %s", qPrintable(error));
    return image;
}

} // namespace

class TstReceiverV4Flasher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each test function and also around each of its
    // data rows, so no row inherits flash content, faults or log lines from the one before.
    void init();
    void cleanup();

    void commandBytesOnTheWire_data();
    void commandBytesOnTheWire();
    void bootloaderReplies_data();
    void bootloaderReplies();
    void resyncSends300SyncBytesPerPassThenLosesContact();
    void retryTemplateGivesUpAfterFiveAttempts();
    void retryTemplateLetsLostContactThrough();
    void openPortFailureLeavesNoPort();

    void validateImage_data();
    void validateImage();
    void compareVersions_data();
    void compareVersions();
    void parseReplies();

    void updateWritesPagesInOrderAndStartsFirmware();
    void updateOfOnePageImageWritesOnlyPageZero();
    void landedWriteCountsOneRetryWithoutRewrite();
    void pageFailingFourTimesEndsUpdate();
    void resetsStartOverTwiceThenGiveUp_data();
    void resetsStartOverTwiceThenGiveUp();
    void refusedBeforeAnyErase_data();
    void refusedBeforeAnyErase();
    void powerCutAfterAnyWriteRecovers_data();
    void powerCutAfterAnyWriteRecovers();
    void versionAfterGo_data();
    void versionAfterGo();
    void silentFirmwareStillGetsDfu();
    void cancelDuringPowerCycleWait();
    void powerCycleWaitRunsOut();

    void readBoardReportsFirmware();
    void readBoardInBootloader();
    void readBoardOnSilentFirmware();

    void emulatorRefusesAndNotesProtectionCommands_data();
    void emulatorRefusesAndNotesProtectionCommands();
    void emulatorKeepsTheChipsRules_data();
    void emulatorKeepsTheChipsRules();
    void bootRule_data();
    void bootRule();

private:
    // Runs fn on the flasher's thread and serves the emulator meanwhile; the text of any
    // exception it threw, prefixed by its class, or "" when none.
    QString onWorker(const std::function<void()> &fn, int timeoutMs = 20000);
    // True only when exactly one signal has arrived: a timeout gives false, and so does a second
    // finished signal. Reusing a spy for another run therefore needs a clear() first.
    bool waitFinished(QSignalSpy &spy, int timeoutMs = 30000);
    // Opens the emulator's port on the worker and finds its bootloader; "" when it did.
    QString openAndProbe();
    // Starts an update of the image on the worker, as the dialog does.
    void startUpdate(const ReceiverV4Flasher::Image &image);
    QStringList logLines() const;

    // A new emulator in place of the one init() made: another flash size.
    void replacePeer(int flashKiB);

    // The emulator stays on the test thread; its calls are made from there and not from the
    // lambdas handed to onWorker().
    std::unique_ptr<Stm32BootloaderPeer> m_peer;
    QThread *m_thread = nullptr;
    // Not owned through this pointer: the thread's finished signal deletes the flasher, and
    // cleanup() then only sets the pointer to null.
    TestFlasher *m_flasher = nullptr;
    std::unique_ptr<QSignalSpy> m_log;
};

void TstReceiverV4Flasher::init()
{
    // The emulator is opened first, so that a machine without pseudo-terminals skips before a
    // thread exists. m_thread is still null then, which cleanup() checks for.
    m_peer = std::make_unique<Stm32BootloaderPeer>();
    if (!m_peer->open())
        QSKIP(qPrintable(QStringLiteral("no pseudo-terminal: %1").arg(m_peer->errorString())));
    m_thread = new QThread;
    m_flasher = new TestFlasher;
    // Flasher and emulator get the same divisor, so their waits keep their proportions. A test
    // that changes one usually has to change the other as well.
    m_flasher->waitDivisor = 5;
    m_peer->setTimeDivisor(5);
    // The flasher has no parent, as moveToThread() requires, and it is moved before the thread
    // starts, so queued calls to it run on the worker from the first one on.
    m_flasher->moveToThread(m_thread);
    // Qt carries out deferred deletes of a thread's objects as that thread ends, so the flasher is
    // destroyed on its own thread and is gone once wait() returns in cleanup().
    connect(m_thread, &QThread::finished, m_flasher, &QObject::deleteLater);
    m_log = std::make_unique<QSignalSpy>(m_flasher, &ReceiverV4Flasher::logMessage);
    m_thread->start();
}

void TstReceiverV4Flasher::cleanup()
{
    // Whatever a test did, the program never sent a protection command to the board.
    const QList<quint8> protection = m_peer ? m_peer->protectionCommands() : QList<quint8>();
    // The spy is dropped while the flasher it listens to still exists.
    m_log.reset();
    if (m_thread) {
        m_thread->quit();
        // Waits for the worker to leave its event loop; deleting a QThread that is still running
        // would abort the program.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        m_flasher = nullptr;
    }
    m_peer.reset();
    QCOMPARE(protection, QList<quint8>());
}

// The old emulator goes with its port, its logs and its connections, so this must come before
// openAndProbe(), before startUpdate() and before a test connects to the emulator. The time
// divisor is taken from the flasher because a new emulator doesn't have the one set in init().
void TstReceiverV4Flasher::replacePeer(int flashKiB)
{
    m_peer = std::make_unique<Stm32BootloaderPeer>(flashKiB);
    QVERIFY(m_peer->open());
    m_peer->setTimeDivisor(m_flasher->waitDivisor);
}

QString TstReceiverV4Flasher::onWorker(const std::function<void()> &fn, int timeoutMs)
{
    // Shared with the lambda instead of living on this stack: after a timeout this function
    // returns while the worker may still be in fn and will write to both later.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto error = std::make_shared<QString>();
    // Using the flasher as context makes the queued lambda run on its thread, which the flasher's
    // port needs. Handlers are tried in order, so Error stands last and the more specific classes
    // are reported under their own names.
    QMetaObject::invokeMethod(m_flasher, [fn, done, error] {
        try {
            fn();
        } catch (const ReceiverV4Flasher::LostContact &e) {
            *error = QStringLiteral("LostContact: ") + e.message();
        } catch (const ReceiverV4Flasher::Cancelled &e) {
            *error = QStringLiteral("Cancelled: ") + e.message();
        } catch (const ReceiverV4Flasher::NoReply &e) {
            *error = QStringLiteral("NoReply: ") + e.message();
        } catch (const ReceiverV4Flasher::Nacked &e) {
            *error = QStringLiteral("Nacked: ") + e.message();
        } catch (const ReceiverV4Flasher::Error &e) {
            *error = QStringLiteral("Error: ") + e.message();
        }
        // Stored after the error text is complete. The loop below reads the text only once it has
        // seen this flag, so the two threads never touch the string at the same time.
        done->store(true);
    }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    // Blocking here would hang the exchange, because the emulator answers from this thread's event
    // loop. Each pass handles events for at most 5 ms before it looks at the flag again.
    while (!done->load() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!done->load())
        return QStringLiteral("timed out");
    return *error;
}

bool TstReceiverV4Flasher::waitFinished(QSignalSpy &spy, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The same serving loop as in onWorker(), but it watches the spy, since a run started through
    // startUpdate() reports by signal and not by return.
    while (spy.isEmpty() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return spy.size() == 1;
}

QString TstReceiverV4Flasher::openAndProbe()
{
    // The port name is fetched here and captured by value, so the lambda on the worker never has
    // to reach into the emulator.
    const QString port = m_peer->portName();
    TestFlasher *flasher = m_flasher;
    return onWorker([flasher, port] {
        flasher->openPort(port);
        // A probe that finds nothing returns false without throwing, so it is turned into an Error
        // to show up in the text onWorker() returns.
        if (!flasher->probeBootloader(2000))
            throw ReceiverV4Flasher::Error(QStringLiteral("no bootloader found"));
    });
}

void TstReceiverV4Flasher::startUpdate(const ReceiverV4Flasher::Image &image)
{
    // A queued call copies its arguments, so the caller may pass a temporary image. The type is
    // written with its namespace because the meta-object system gets this spelling as the type's
    // name.
    QMetaObject::invokeMethod(m_flasher, "update", Qt::QueuedConnection, Q_ARG(QString, m_peer->portName()),
                              Q_ARG(rigvane::ReceiverV4Flasher::Image, image));
}

QStringList TstReceiverV4Flasher::logLines() const
{
    QStringList lines;
    // Each entry holds the arguments of one logMessage signal; the text is the first. The lines
    // cover everything since init() or since the last m_log->clear().
    for (const QList<QVariant> &args : *m_log)
        lines << args.at(0).toString();
    return lines;
}

void TstReceiverV4Flasher::commandBytesOnTheWire_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("expected");

    // A command goes out as its code and the code's complement: 0x00 is followed by 0xff, 0x01
    // would be followed by 0xfe, and GET ID is 0x02 with 0xfd.
    QTest::newRow("GET") << 0 << QByteArray::fromHex("00ff");
    QTest::newRow("GET ID") << 1 << QByteArray::fromHex("02fd");
    // The address is followed by the XOR of its bytes, here 08. The length is sent as count minus
    // one, so 256 becomes ff, followed by its complement 00.
    QTest::newRow("READ 256 at flash start") << 2 << QByteArray::fromHex("11ee" "0800000008" "ff00");
    // The address checksum is 08 ^ 01 = 09 and the length byte is 8 - 1 = 07. The last byte is the
    // XOR of the length and the data: 01 to 08 give 08, and 08 ^ 07 = 0f.
    QTest::newRow("WRITE 8 bytes") << 3
        << QByteArray::fromHex("31ce" "0800010009" "07" "0102030405060708" "0f");
    // The first 16-bit word is the number of pages minus one, so 0000 means one page. The page
    // number 0005 follows, then the XOR of these four bytes, 05.
    QTest::newRow("EXTENDED ERASE page 5") << 4 << QByteArray::fromHex("44bb" "0000000505");
    QTest::newRow("GO") << 5 << QByteArray::fromHex("21de" "0800000008");
}

void TstReceiverV4Flasher::commandBytesOnTheWire()
{
    QFETCH(int, command);
    QFETCH(QByteArray, expected);
    m_peer->startInBootloader();
    m_peer->setVersionAfterGo(QStringLiteral("1.0.0"));
    TestFlasher *flasher = m_flasher;
    QCOMPARE(openAndProbe(), QString());
    // Drops the bytes of the probe, so that what is compared below is the traffic of the one
    // command.
    m_peer->clearReceived();

    const QString error = onWorker([flasher, command] {
        switch (command) {
        case 0: flasher->getCommands(); break;
        case 1: flasher->identifyChip(); break;
        case 2:
            // onWorker() hands back nothing but exception text, so a result of the wrong length
            // has to be thrown to be seen.
            if (flasher->readMemory(0x08000000, 256).size() != 256)
                throw ReceiverV4Flasher::Error(QStringLiteral("short read"));
            break;
        case 3: flasher->writeMemory(0x08000100, QByteArray::fromHex("0102030405060708")); break;
        case 4: flasher->erasePage(5); break;
        case 5: flasher->go(0x08000000); break;
        }
        flasher->closePort();
    });
    QCOMPARE(error, QString());
    QByteArray wire = m_peer->received();
    // Identifying the chip asks GET first; only the GET ID exchange is of interest there.
    if (command == 1)
        wire = wire.mid(2);
    QCOMPARE(wire.toHex(), expected.toHex());
    // The emulator's flash is indexed from its start, so address 0x08000100 is offset 0x100. This
    // shows the frame was also understood and not merely sent.
    if (command == 3)
        QCOMPARE(m_peer->flash().mid(0x100, 8), QByteArray::fromHex("0102030405060708"));
}

void TstReceiverV4Flasher::bootloaderReplies_data()
{
    // The first column names the emulator's fault and the second the call made under it. The third
    // is the text from onWorker(), class name included, so a row also fixes which exception type
    // is thrown.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");

    QTest::newRow("probe takes a NACK from a synchronised bootloader")
        << "synchronised" << "probe" << "";
    QTest::newRow("probe ignores other bytes") << "odd sync reply" << "probe" << "";
    QTest::newRow("odd byte for an ACK") << "odd ack" << "get" << "Error: unexpected byte 0x05";
    QTest::newRow("no reply") << "silent" << "get" << "NoReply: no reply from the bootloader";
    QTest::newRow("NACKed command") << "nack read" << "read" << "Nacked: bootloader NACK";
    QTest::newRow("short READ") << "short read" << "read" << "NoReply: READ: short data";
    QTest::newRow("bootloader without READ MEMORY") << "no read" << "identify"
        << "Error: The board's bootloader lacks a command the update needs (0x11). Nothing was written.";
    QTest::newRow("another chip") << "chip 460" << "identify"
        << "Error: This is not a VEQ receiver V4 (chip ID 0x460, expected 0x467). Nothing was written.";
    QTest::newRow("small chip id padded") << "chip 12" << "identify"
        << "Error: This is not a VEQ receiver V4 (chip ID 0x012, expected 0x467). Nothing was written.";
    // The id is as long as the reply says, read as one big-endian number.
    QTest::newRow("GET ID of three bytes") << "id length 2" << "identify"
        << "Error: This is not a VEQ receiver V4 (chip ID 0x46700, expected 0x467). Nothing was written.";
    QTest::newRow("GET ID of three bytes holding 0x467") << "id 000467" << "identify" << "";
    // The reply announces two bytes with 01 but carries just one, so reading it runs out of data
    // instead of producing a wrong id.
    QTest::newRow("GET ID cut short") << "id short" << "identify" << "NoReply: GET_ID: short reply";
}

void TstReceiverV4Flasher::bootloaderReplies()
{
    QFETCH(QString, fault);
    QFETCH(QString, operation);
    QFETCH(QString, expected);

    // These two faults concern synchronising and must be in place before the probe. The others are
    // set after it, because they would spoil the probe itself instead of the operation under test.
    m_peer->startInBootloader(fault == QLatin1String("synchronised"));
    if (fault == QLatin1String("odd sync reply"))
        m_peer->setOddAckBytes(0x05, 1);
    TestFlasher *flasher = m_flasher;
    // For the rows with the operation "probe" this is the actual check; the worker call further
    // down then does nothing but close the port.
    QCOMPARE(openAndProbe(), QString());

    if (fault == QLatin1String("odd ack"))
        m_peer->setOddAckBytes(0x05, 1);
    else if (fault == QLatin1String("silent"))
        m_peer->setSilent(true);
    else if (fault == QLatin1String("nack read"))
        m_peer->setNackCommand(0x11);
    else if (fault == QLatin1String("short read"))
        m_peer->setShortReads(1);
    else if (fault == QLatin1String("no read"))
        m_peer->setCommands(QByteArray::fromHex("00010221314492"));
    else if (fault == QLatin1String("id length 2"))
        m_peer->setGetIdReply(QByteArray::fromHex("0204670079"));
    else if (fault == QLatin1String("id 000467"))
        m_peer->setGetIdReply(QByteArray::fromHex("0200046779"));
    else if (fault == QLatin1String("id short"))
        m_peer->setGetIdReply(QByteArray::fromHex("0104"));
    else if (fault == QLatin1String("chip 460"))
        m_peer->setChipId(0x460);
    else if (fault == QLatin1String("chip 12"))
        m_peer->setChipId(0x012);
    // The command log is not cleared, so its length is noted here to separate the operation's
    // commands from earlier ones.
    const int commandsBefore = int(m_peer->commandLog().size());

    const QString error = onWorker([flasher, operation] {
        try {
            if (operation == QLatin1String("get"))
                flasher->getCommands();
            else if (operation == QLatin1String("read"))
                flasher->readMemory(0x08000000, 256);
            else if (operation == QLatin1String("identify"))
                flasher->identifyChip();
        } catch (...) {
            // The port is closed on the worker, which opened it, and the same exception is thrown
            // on, so onWorker() still sees its original class.
            flasher->closePort();
            throw;
        }
        flasher->closePort();
    });
    QCOMPARE(error, expected);
    if (fault == QLatin1String("no read")) {
        // GET only: GET ID is never asked of such a bootloader.
        QCOMPARE(m_peer->commandLog().mid(commandsBefore), QList<quint8>({0x00}));
    }
}

void TstReceiverV4Flasher::resyncSends300SyncBytesPerPassThenLosesContact()
{
    m_peer->startInBootloader();
    // Three passes that all go unanswered are slow even when divided by 5, so the flasher's waits
    // are cut further.
    m_flasher->waitDivisor = 10;
    const QString port = m_peer->portName();
    TestFlasher *flasher = m_flasher;
    QCOMPARE(onWorker([flasher, port] { flasher->openPort(port); }), QString());
    // The port is opened while the board is alive, and the board is reset between the two worker
    // calls. From then on it answers nothing and merely counts the sync bytes it gets.
    m_peer->reset();
    const QString error = onWorker([flasher] {
        try {
            flasher->resync();
        } catch (...) {
            flasher->closePort();
            throw;
        }
    });
    QCOMPARE(error, QStringLiteral("LostContact: lost contact with the bootloader"));
    // 900 bytes are three passes of 300, after which resync() gives up with LostContact instead of
    // trying on.
    QCOMPARE(m_peer->syncBytesWhileDead(), 900);
}

void TstReceiverV4Flasher::retryTemplateGivesUpAfterFiveAttempts()
{
    m_peer->startInBootloader();
    TestFlasher *flasher = m_flasher;
    QCOMPARE(openAndProbe(), QString());
    m_peer->setNackCommand(0x11);
    // Removes the lines logged while opening and probing, so the filter below sees the retries
    // alone.
    m_log->clear();
    // Compared as a difference, so the test doesn't depend on the counter being 0 after the probe.
    const int before = m_flasher->retryCount();
    const QString error = onWorker([flasher] {
        try {
            flasher->withRetries(5, [flasher] { return flasher->readMemory(0x08000000, 16); });
        } catch (...) {
            flasher->closePort();
            throw;
        }
    });
    QCOMPARE(error, QStringLiteral("Error: giving up after 5 attempts: bootloader NACK"));
    // Each of the five failed attempts counts as a retry, the last one too. A resync belongs to
    // going on, so there are only four: after the fifth failure the template gives up at once.
    QCOMPARE(m_flasher->retryCount(), before + 5);
    const QStringList resyncs = logLines().filter(QStringLiteral(" - resyncing"));
    QCOMPARE(resyncs.size(), 4);
    // The line begins with the elapsed time in brackets, which differs from run to run, so only
    // the text around the number is checked.
    QVERIFY(resyncs.first().startsWith(QStringLiteral("  [")));
    QVERIFY(resyncs.first().endsWith(QStringLiteral(" s] bootloader NACK - resyncing")));
}

void TstReceiverV4Flasher::retryTemplateLetsLostContactThrough()
{
    TestFlasher *flasher = m_flasher;
    auto calls = std::make_shared<int>(0);
    const QString error = onWorker([flasher, calls] {
        // The return type is spelled out because the body only throws, which would otherwise make
        // it void. No port is opened: the operation is a stand-alone lambda, so what is tested is
        // the template itself.
        flasher->withRetries(5, [calls]() -> QByteArray {
            ++*calls;
            throw ReceiverV4Flasher::LostContact(QStringLiteral("lost contact with the bootloader"));
        });
    });
    QCOMPARE(error, QStringLiteral("LostContact: lost contact with the bootloader"));
    // Lost contact is not worth repeating at this level: one call, no retry counted, and the
    // exception arrives with its class and text unchanged, so the update can start over.
    QCOMPARE(*calls, 1);
    QCOMPARE(m_flasher->retryCount(), 0);
}

void TstReceiverV4Flasher::openPortFailureLeavesNoPort()
{
    TestFlasher *flasher = m_flasher;
    const QString missing = QStringLiteral("/nonexistent/ttyUSB9");
    const QString error = onWorker([flasher, missing] { flasher->openPort(missing); });
    // The operating system's reason stands between the two checked parts and varies with platform
    // and language, so it is left out of the comparison.
    QVERIFY2(error.startsWith(QStringLiteral("Error: Can't open /nonexistent/ttyUSB9: ")), qPrintable(error));
    QVERIFY(error.endsWith(QStringLiteral(". Close any other program using it.")));
    // With no port left behind, writing fails as a write and nothing crashes.
    QCOMPARE(onWorker([flasher] { flasher->getCommands(); }),
             QStringLiteral("Error: serial write timeout"));
}

void TstReceiverV4Flasher::validateImage_data()
{
    QTest::addColumn<QByteArray>("firmware");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("expected");   // "" when accepted

    // 6244 is not a multiple of 8, so the accepted rows of this size also exercise the padding:
    // four bytes are added to reach 6248.
    const QByteArray good = cadreltest::receiverV4Firmware(6244);
    // Starts from a description that fits the firmware and changes one thing, so a refused row
    // fails for the reason it names. The version is given with blanks around it, and
    // validateImage() expects it back without them.
    const auto describe = [](const QByteArray &firmware, const std::function<void(QJsonObject &)> &edit) {
        QJsonObject object = QJsonDocument::fromJson(cadreltest::receiverV4Description(firmware, QStringLiteral(" 1.2.0 "))).object();
        edit(object);
        return QJsonDocument(object).toJson();
    };
    const auto same = [](QJsonObject &) {};
    const QString mismatch = QStringLiteral("The firmware file doesn't match its description (corrupted or wrong file).");

    QTest::newRow("good") << good << describe(good, same) << "";
    QTest::newRow("upper-case sha256") << good << describe(good, [](QJsonObject &o) {
        o.insert(QStringLiteral("sha256"), o.value(QStringLiteral("sha256")).toString().toUpper());
    }) << "";
    QTest::newRow("address without prefix") << good << describe(good, [](QJsonObject &o) {
        o.insert(QStringLiteral("flash_address"), QStringLiteral("08000000"));
    }) << "";
    QTest::newRow("not json") << good << QByteArray("{nope") << "The firmware description (.json) can't be read.";
    QTest::newRow("json array") << good << QByteArray("[]") << "The firmware description (.json) can't be read.";
    QTest::newRow("lower-case hardware") << good << describe(good, [](QJsonObject &o) {
        o.insert(QStringLiteral("hardware"), QStringLiteral("veq-v4-g0b1"));
    }) << "This firmware is for \"veq-v4-g0b1\", not a VEQ receiver V4.";
    // 134217728 is 0x08000000, so the value is right and only its type is wrong: the address must
    // be a string.
    QTest::newRow("numeric flash address") << good << describe(good, [](QJsonObject &o) {
        o.insert(QStringLiteral("flash_address"), 134217728);
    }) << "The firmware's flash address is not 0x08000000.";
    QTest::newRow("other flash address") << good << describe(good, [](QJsonObject &o) {
        o.insert(QStringLiteral("flash_address"), QStringLiteral("0x08004000"));
    }) << "The firmware's flash address is not 0x08000000.";
    QTest::newRow("size missing") << good << describe(good, [](QJsonObject &o) {
        o.remove(QStringLiteral("size"));
    }) << mismatch;
    // The size is set back to that of the good file, which leaves the digest as the only thing
    // that doesn't match.
    QTest::newRow("digest of another file") << good << describe(cadreltest::receiverV4Firmware(6243), [&good](QJsonObject &o) {
        o.insert(QStringLiteral("size"), int(good.size()));
    }) << mismatch;
    QTest::newRow("no version") << good << describe(good, [](QJsonObject &o) {
        o.insert(QStringLiteral("version"), QStringLiteral("  "));
    }) << "The firmware description has no version.";

    // 262144 is 256 * 1024. The limit is inclusive, and one byte more is refused.
    const QByteArray largest = cadreltest::receiverV4Firmware(262144);
    QTest::newRow("262144 bytes") << largest << describe(largest, same) << "";
    const QByteArray tooLarge = cadreltest::receiverV4Firmware(262145);
    QTest::newRow("262145 bytes") << tooLarge << describe(tooLarge, same)
                                  << "The firmware file is larger than 256 KB.";
    // One byte short of the two 32-bit words, stack pointer and reset address, that start the
    // image and that the later checks read.
    const QByteArray seven = QByteArray(7, char(0x20));
    QTest::newRow("7 bytes") << seven << describe(seven, same) << "The firmware file is too small.";

    // Replaces one word of the vector table: index 0 is the stack pointer, index 1 the reset
    // address. The description is made from the changed bytes, so size and digest still match and
    // the row gets as far as the vector check.
    const auto withWord = [&good](int index, quint32 value) {
        QByteArray bytes = good;
        qToLittleEndian<quint32>(value, bytes.data() + 4 * index);
        return bytes;
    };
    // The stack grows downwards, so its start may be the address just past the RAM, 0x20024000.
    // The lowest RAM address is refused, as no room would be left below it, and so is one byte
    // above the top.
    const QByteArray stackTop = withWord(0, 0x20024000u);
    QTest::newRow("stack at the top of RAM") << stackTop << describe(stackTop, same) << "";
    const QByteArray stackLow = withWord(0, 0x20000000u);
    QTest::newRow("stack at RAM start") << stackLow << describe(stackLow, same)
                                        << "Not a VEQ receiver firmware (stack pointer 0x20000000).";
    const QByteArray stackHigh = withWord(0, 0x20024001u);
    QTest::newRow("stack above RAM") << stackHigh << describe(stackHigh, same)
                                     << "Not a VEQ receiver firmware (stack pointer 0x20024001).";
    // Cortex-M runs Thumb code only, and bit 0 of a vector says so. An even reset address can't be
    // started.
    const QByteArray evenVector = withWord(1, 0x08000100u);
    QTest::newRow("even reset vector") << evenVector << describe(evenVector, same)
                                       << "Not a VEQ receiver firmware (reset address 0x08000100).";
    // 6244 is 0x1864, so with the Thumb bit the address is 0x08001865. It points at the first byte
    // after the image.
    const QByteArray pastEnd = withWord(1, 0x08000000u + 6244u + 1u);
    QTest::newRow("reset vector past the image") << pastEnd << describe(pastEnd, same)
                                                 << "Not a VEQ receiver firmware (reset address 0x08001865).";
    // Offset 6243 is odd, so it carries the Thumb bit, and it is the last offset inside the image:
    // the upper bound of the accepted range.
    const QByteArray lastByte = withWord(1, 0x08000000u + 6243u);
    QTest::newRow("reset vector at the last byte") << lastByte << describe(lastByte, same) << "";
}

void TstReceiverV4Flasher::validateImage()
{
    QFETCH(QByteArray, firmware);
    QFETCH(QByteArray, description);
    QFETCH(QString, expected);

    ReceiverV4Flasher::Image image;
    QString error;
    const bool ok = ReceiverV4Flasher::validateImage(firmware, description, &image, &error);
    // An accepted image must also leave the error text empty, since the expected text of those
    // rows is "".
    QCOMPARE(error, expected);
    QCOMPARE(ok, expected.isEmpty());
    if (ok) {
        // The size is that of the file, while the data is padded to whole 8-byte units. The
        // padding is 0xFF, the value of erased flash, so it changes nothing on the chip and a
        // read-back still matches.
        QCOMPARE(image.size, int(firmware.size()));
        QCOMPARE(image.version, QStringLiteral("1.2.0"));
        QCOMPARE(image.data.size() % 8, 0);
        QVERIFY(image.data.startsWith(firmware));
        QCOMPARE(image.data.mid(firmware.size()), QByteArray(image.data.size() - firmware.size(), char(0xFF)));
    }
}

void TstReceiverV4Flasher::compareVersions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    // Missing fields count as 0, so 1.2 equals 1.2.0.
    QTest::newRow("trailing zero") << "1.2" << "1.2.0" << 0;
    QTest::newRow("numeric, not textual") << "1.10" << "1.9" << 1;
    QTest::newRow("older") << "1.9" << "1.10" << -1;
    QTest::newRow("non-numeric field is 0") << "2-beta" << "0" << 0;
    // The first field 2-beta is not a number and counts as 0, so it is lower than 1 and the second
    // field no longer matters.
    QTest::newRow("non-numeric against 1") << "2-beta.1" << "1" << -1;
    QTest::newRow("blanks around") << " 3.1 " << "3.1" << 0;
}

void TstReceiverV4Flasher::compareVersions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(rigvane::compareVersions(a, b), expected);
}

void TstReceiverV4Flasher::parseReplies()
{
    // The version ends at the first blank but keeps its suffix, and the blanks after the hardware
    // name are dropped. Noise before the lines is passed over.
    const QByteArray reply("noise\r\nVEQ:1.4.2-rc1 extra\r\nHW:VEQ-V4-G0B1  \r\n");
    QCOMPARE(ReceiverV4Flasher::parseVersion(reply), QStringLiteral("1.4.2-rc1"));
    QCOMPARE(ReceiverV4Flasher::parseHardware(reply), QStringLiteral("VEQ-V4-G0B1"));
    QCOMPARE(ReceiverV4Flasher::parseVersion("VEQ:beta"), QString());
    // The length is given so that the array holds exactly HW: and two control characters, which
    // must not come back as a hardware name.
    QCOMPARE(ReceiverV4Flasher::parseHardware(QByteArray("HW:\x01\x02", 5)), QString());
}

void TstReceiverV4Flasher::updateWritesPagesInOrderAndStartsFirmware()
{
    m_peer->startInFirmware(QStringLiteral("1.0.0"));
    m_peer->setVersionAfterGo(QStringLiteral("1.2.0"));
    const ReceiverV4Flasher::Image image = imageOf(6244, QStringLiteral("1.2.0"));
    // 6248 bytes take four pages of 2048: three full ones and 104 bytes in page 3, which fit one
    // block of 256.
    QCOMPARE(image.data.size(), 6248);

    QSignalSpy progress(m_flasher, &ReceiverV4Flasher::progress);
    QSignalSpy board(m_flasher, &ReceiverV4Flasher::boardInfo);
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    startUpdate(image);
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.first(), QList<QVariant>({true, QStringLiteral("1.2.0")}));

    QStringList stages;
    for (const QList<QVariant> &args : progress)
        stages << QStringLiteral("%1 %2/%3").arg(args.at(0).toString()).arg(args.at(1).toInt()).arg(args.at(2).toInt());
    QCOMPARE(stages, QStringList({"connect 0/1", "connect 1/1", "program 0/4", "program 1/4",
                                  "program 2/4", "program 3/4", "program 4/4", "verify 0/1",
                                  "verify 1/1"}));
    // Page 0 is erased before anything else, so an update broken off from then on leaves word 0
    // erased and the board starts its bootloader. It is erased again just before its own content
    // is written.
    QCOMPARE(m_peer->erasedPages(), QList<int>({0, 1, 2, 3, 0}));

    // Pages 1-3 in address order; page 0 last and backwards, word 0 the very last write.
    QList<quint32> expectedWrites;
    // Pages 1 and 2 have eight blocks of 256 bytes each and page 3 has one, so 17 writes precede
    // the eight of page 0.
    for (int page : {1, 2, 3})
        for (int b = 0; b < (page == 3 ? 1 : 8); ++b)
            expectedWrites << 0x08000000u + quint32(page * 2048 + b * 256);
    for (int b = 7; b >= 0; --b)
        expectedWrites << 0x08000000u + quint32(b * 256);
    QCOMPARE(m_peer->writeAddresses(), expectedWrites);
    // The flash size was read before the first erase.
    const QList<quint8> commands = m_peer->commandLog();
    // 0x11 is READ MEMORY and 0x44 is EXTENDED ERASE. Presence is checked first because indexOf()
    // gives -1 for a missing command, which would pass as being earlier.
    QVERIFY(commands.indexOf(0x11) >= 0 && commands.indexOf(0x11) < commands.indexOf(0x44));
    QCOMPARE(m_peer->flash().left(6248), image.data);
    // Beyond the image page 3 stays erased; nothing from the old content or from a write buffer is
    // left there.
    QCOMPARE(m_peer->flash().mid(6248, 16), QByteArray(16, char(0xFF)));

    // Version and hardware are asked first, then DFU sends the board to its bootloader. The last
    // VER comes after GO and confirms what is now running.
    QCOMPARE(m_peer->firmwareLines(), QList<QByteArray>({"VER", "HW", "DFU", "VER"}));
    QCOMPARE(board.size(), 1);
    QCOMPARE(board.first(), QList<QVariant>({QStringLiteral("1.0.0"), QStringLiteral("VEQ-V4-G0B1"), false}));
    const QStringList log = logLines();
    QVERIFY(log.contains(QStringLiteral("Firmware 1.2.0, 6244 bytes.")));
    QVERIFY(log.contains(QStringLiteral("Running firmware: 1.0.0 on VEQ-V4-G0B1")));
    QVERIFY(log.contains(QStringLiteral("Bootloader protocol 3.1, chip ID 0x467")));
    QVERIFY(log.contains(QStringLiteral("Flash: 512 KiB.")));
    // Counts the padded data, 6248 bytes, while the line on the firmware gives the file's own
    // 6244.
    QVERIFY(log.contains(QStringLiteral("Programmed and verified 6248 bytes (0 retries).")));
    QCOMPARE(log.last(), QStringLiteral("Update complete: running 1.2.0."));
}

void TstReceiverV4Flasher::updateOfOnePageImageWritesOnlyPageZero()
{
    m_peer->startInBootloader();
    m_peer->setVersionAfterGo(QStringLiteral("2.0"));
    const ReceiverV4Flasher::Image image = imageOf(2048, QStringLiteral("2.0"));
    QSignalSpy progress(m_flasher, &ReceiverV4Flasher::progress);
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    startUpdate(image);
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.first().at(0).toBool(), true);
    // With a single page the early erase and the erase before programming both hit page 0, so it
    // appears twice.
    QCOMPARE(m_peer->erasedPages(), QList<int>({0, 0}));
    QCOMPARE(m_peer->writeAddresses().size(), 8);
    // Backwards from block 7 at 7 * 256 = 0x700 down to the block holding word 0.
    QCOMPARE(m_peer->writeAddresses().first(), 0x08000700u);
    QCOMPARE(m_peer->writeAddresses().last(), 0x08000000u);
    QStringList program;
    for (const QList<QVariant> &args : progress) {
        if (args.at(0).toString() == QLatin1String("program"))
            program << QStringLiteral("%1/%2").arg(args.at(1).toInt()).arg(args.at(2).toInt());
    }
    QCOMPARE(program, QStringList({"0/1", "1/1"}));
    QVERIFY(logLines().contains(QStringLiteral("The board is already in the bootloader.")));
    // A board already in its bootloader is never asked over the firmware console.
    QCOMPARE(m_peer->firmwareLines(), QList<QByteArray>({"VER"}));
}

void TstReceiverV4Flasher::landedWriteCountsOneRetryWithoutRewrite()
{
    m_peer->startInBootloader();
    m_peer->setVersionAfterGo(QStringLiteral("1.2.0"));
    // The emulator carries out the first write but withholds its ACK. Page 1 comes first, so the
    // block concerned is 0x08000800.
    m_peer->setWritesWithoutAck(1);
    const ReceiverV4Flasher::Image image = imageOf(6244, QStringLiteral("1.2.0"));
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    startUpdate(image);
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.first().at(0).toBool(), true);
    const QStringList log = logLines();
    QCOMPARE(log.filter(QStringLiteral("write 0x08000800: no reply from the bootloader - resyncing")).size(), 1);
    // The lost ACK is settled within the block; the page as a whole passes its check and is not
    // done again.
    QVERIFY(log.filter(QStringLiteral("rewriting")).isEmpty());
    QVERIFY(log.contains(QStringLiteral("Programmed and verified 6248 bytes (1 retries).")));
    // The landed block was not written a second time.
    QCOMPARE(m_peer->writeAddresses().count(0x08000800u), 1);
    QCOMPARE(m_peer->flash().left(6248), image.data);
}

void TstReceiverV4Flasher::pageFailingFourTimesEndsUpdate()
{
    m_peer->startInBootloader();
    // 0x31 is WRITE MEMORY, so no write gets through, while probing, reading and erasing still
    // work.
    m_peer->setNackCommand(0x31);
    const ReceiverV4Flasher::Image image = imageOf(6244, QStringLiteral("1.2.0"));
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    startUpdate(image);
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.first(), QList<QVariant>({false, QStringLiteral("Page 1 could not be programmed.")}));
    // The first attempt is not announced, so four attempts give three lines. The list is compared
    // whole, which also rules out a fifth.
    QCOMPARE(logLines().filter(QStringLiteral("Page 1: verify failed, rewriting (attempt ")),
             QStringList({"Page 1: verify failed, rewriting (attempt 2)",
                          "Page 1: verify failed, rewriting (attempt 3)",
                          "Page 1: verify failed, rewriting (attempt 4)"}));
    // Never started: GO was not sent.
    QVERIFY(!m_peer->commandLog().contains(0x21));
}

void TstReceiverV4Flasher::resetsStartOverTwiceThenGiveUp_data()
{
    QTest::addColumn<bool>("userPowerCycles");
    QTest::addColumn<QString>("message");
    QTest::newRow("power-cycled each time") << true
        << "Lost contact with the bootloader. Power-cycle the receiver and run the update again.";
    // A start-over whose power-cycle wait runs out ends as any wait for the bootloader does.
    QTest::newRow("nobody power-cycles") << false
        << QStringLiteral("The board did not enter the bootloader. ") + ReceiverV4Flasher::wiringHint();
}

void TstReceiverV4Flasher::resetsStartOverTwiceThenGiveUp()
{
    QFETCH(bool, userPowerCycles);
    QFETCH(QString, message);
    m_peer->startInBootloader();
    // Each run gets as far as erasing pages 0 and 1; then the board resets and contact is lost
    // before the first block of page 1 lands.
    m_peer->setResetAfterErases(2);
    m_flasher->waitDivisor = 10;
    m_peer->setTimeDivisor(10);
    // The 60 s wait of an unanswered power-cycle request runs out in well under a second.
    if (!userPowerCycles)
        m_flasher->clockFactor = 100;
    Stm32BootloaderPeer *peer = m_peer.get();
    // Queued to the test thread, where the emulator lives, so the board is power-cycled from its
    // own thread. The signal's false, which withdraws the request, must not cycle it again.
    connect(m_flasher, &ReceiverV4Flasher::powerCycleRequested, this, [peer, userPowerCycles](bool active) {
        if (active && userPowerCycles)
            peer->powerCycle();
    }, Qt::QueuedConnection);
    const ReceiverV4Flasher::Image image = imageOf(6244, QStringLiteral("1.2.0"));
    QSignalSpy cycle(m_flasher, &ReceiverV4Flasher::powerCycleRequested);
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    startUpdate(image);
    QVERIFY(waitFinished(finished, 60000));
    QCOMPARE(finished.first(), QList<QVariant>({false, message}));
    // With a helpful user the flasher starts over twice and ends on the third loss without asking
    // again. Without one, the wait after the first loss already ends the run.
    const int losses = userPowerCycles ? 2 : 1;
    QCOMPARE(m_peer->powerCycles(), userPowerCycles ? 2 : 0);
    // Each request is made once with true and withdrawn once with false.
    QCOMPARE(cycle.size(), 2 * losses);
    QCOMPARE(logLines().filter(QStringLiteral("Lost contact with the board (it may have reset). Starting over.")).size(), losses);
    // Each start-over erased the vector table first again.
    QCOMPARE(m_peer->erasedPages(), userPowerCycles ? QList<int>({0, 1, 0, 1, 0, 1}) : QList<int>({0, 1}));
}

void TstReceiverV4Flasher::refusedBeforeAnyErase_data()
{
    QTest::addColumn<int>("flashKiB");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<QString>("message");

    // 130 * 1024 is 133120 bytes, two KiB more than the chip has, yet within the 256 KB that
    // validateImage() accepts. Only the size read from the board can catch it.
    QTest::newRow("130 KiB image on a 128 KiB chip") << 128 << "" << 130 * 1024
        << "The firmware (133120 bytes) does not fit the board's 128 KiB of flash. Nothing was erased.";
    QTest::newRow("read-out protection") << 512 << "protected" << 6244
        << "The board's read-out protection is on: its bootloader refuses to read or write the flash, "
           "so it can't be updated as it is. Nothing was erased.";
    QTest::newRow("another chip") << 512 << "chip 460" << 6244
        << "This is not a VEQ receiver V4 (chip ID 0x460, expected 0x467). Nothing was written.";
}

void TstReceiverV4Flasher::refusedBeforeAnyErase()
{
    QFETCH(int, flashKiB);
    QFETCH(QString, fault);
    QFETCH(int, imageSize);
    QFETCH(QString, message);
    // The flash size is fixed when the emulator is built, so it has to be replaced before any
    // fault is set.
    replacePeer(flashKiB);
    m_peer->startInBootloader();
    m_peer->setReadoutProtected(fault == QLatin1String("protected"));
    if (fault == QLatin1String("chip 460"))
        m_peer->setChipId(0x460);
    const QByteArray before = m_peer->flash();
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    startUpdate(imageOf(imageSize, QStringLiteral("1.2.0")));
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.first(), QList<QVariant>({false, message}));
    QCOMPARE(m_peer->flash(), before);
    // Nothing erased, written or started, and no protection command at all: removing the
    // protection would erase the whole chip.
    const QList<quint8> commands = m_peer->commandLog();
    // ERASE, WRITE MEMORY and GO. Checking the log as well as the flash also catches a command
    // that was sent but changed nothing.
    for (const quint8 command : {0x44, 0x31, 0x21})
        QVERIFY2(!commands.contains(command), qPrintable(QString::number(command, 16)));
    QCOMPARE(m_peer->protectionCommands(), QList<quint8>());
}

void TstReceiverV4Flasher::powerCutAfterAnyWriteRecovers_data()
{
    // Two pages of 2312 bytes: page 1 as two blocks, then page 0 as eight; the reset handler
    // lies in page 0's second block, so a cut between word 0 and it would leave a silent board.
    QTest::addColumn<int>("cutAfterWrite");
    // Writes 1 and 2 are page 1, write 3 is page 0's block at 0x700, write 9 the one at 0x100 and
    // write 10 the one with word 0. In the last row the whole image is in place, but the run still
    // fails because it can't go on to start it.
    for (int write = 1; write <= 10; ++write)
        QTest::addRow("after write %d", write) << write;
}

void TstReceiverV4Flasher::powerCutAfterAnyWriteRecovers()
{
    QFETCH(int, cutAfterWrite);
    m_flasher->waitDivisor = 10;
    m_peer->setTimeDivisor(10);
    // The board runs an older, larger firmware.
    m_peer->loadFlash(cadreltest::receiverV4Firmware(5000).replace(16, 64, QByteArray(64, char(0x5A))));
    m_peer->startInFirmware(QStringLiteral("1.0.0"));
    m_peer->setVersionAfterGo(QStringLiteral("1.2.0"));
    const ReceiverV4Flasher::Image image = imageOf(2312, QStringLiteral("1.2.0"));

    // The power goes; the user gives up on that run, switches the board on and runs it again.
    m_peer->setPowerCutAfterWrites(cutAfterWrite);
    TestFlasher *flasher = m_flasher;
    // Without this the first run would go on trying to reach a dead board. With it the next write
    // fails and the run ends, as when the user gives up.
    connect(m_peer.get(), &Stm32BootloaderPeer::powerCut, this, [flasher] { flasher->cableGone = true; });
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    startUpdate(image);
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.first().at(0).toBool(), false);
    // Shows that the cut came at the intended write and that nothing was written afterwards.
    QCOMPARE(m_peer->writeAddresses().size(), cutAfterWrite);

    m_peer->powerCycle();
    // The point of writing page 0 last and backwards: up to write 9 word 0 is erased and the board
    // starts its bootloader, and after write 10 the image is whole. In no case may it stay silent.
    QVERIFY(m_peer->mode() != Stm32BootloaderPeer::Mode::Dead);
    m_flasher->cableGone = false;
    // waitFinished() would return at once on the first run's signal, and the spy has to hold
    // exactly one at the end.
    finished.clear();
    startUpdate(image);
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.first(), QList<QVariant>({true, QStringLiteral("1.2.0")}));
    QCOMPARE(m_peer->flash().left(image.data.size()), image.data);
}

void TstReceiverV4Flasher::versionAfterGo_data()
{
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("message");
    QTest::newRow("other version") << "1.3.0" << "The receiver reports 1.3.0, expected 1.2.0.";
    // An empty version makes the emulator start without answering. The message says that the flash
    // was verified, so the user isn't led to think the write went wrong.
    QTest::newRow("no answer") << ""
        << "The firmware was written and verified, but the receiver did not answer after starting. "
           "Power-cycle it and check the version.";
}

void TstReceiverV4Flasher::versionAfterGo()
{
    QFETCH(QString, reported);
    QFETCH(QString, message);
    m_peer->startInBootloader();
    m_peer->setVersionAfterGo(reported);
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    startUpdate(imageOf(100, QStringLiteral("1.2.0")));
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.first(), QList<QVariant>({false, message}));
}

void TstReceiverV4Flasher::silentFirmwareStillGetsDfu()
{
    m_peer->startInFirmware(QStringLiteral("0.9"));
    // The firmware still takes commands but sends nothing back, so DFU has to go out blind. The
    // update succeeds, while boardInfo is not emitted because nothing was learnt.
    m_peer->setFirmwareAnswers(false);
    m_peer->setVersionAfterGo(QStringLiteral("1.2.0"));
    QSignalSpy board(m_flasher, &ReceiverV4Flasher::boardInfo);
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    startUpdate(imageOf(100, QStringLiteral("1.2.0")));
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QVERIFY(m_peer->firmwareLines().contains("DFU"));
    QVERIFY(board.isEmpty());
    QVERIFY(logLines().contains(QStringLiteral(
        "No reply from the firmware (continuing; it may be in OSD mode or too old).")));
}

void TstReceiverV4Flasher::cancelDuringPowerCycleWait()
{
    m_peer->startInFirmware(QStringLiteral("1.0.0"));
    // The firmware stays running after DFU, which forces the update into asking for a power cycle.
    m_peer->setIgnoresDfu(true);
    // The flasher waits at real speed here, so the 300 ms limit at the end is measured against its
    // undivided waits.
    m_flasher->waitDivisor = 1;
    QElapsedTimer sinceCancel;
    QList<QString> order;
    TestFlasher *flasher = m_flasher;
    connect(m_flasher, &ReceiverV4Flasher::powerCycleRequested, this, [&, flasher](bool active) {
        order << QStringLiteral("powerCycle %1").arg(active);
        if (active) {
            sinceCancel.start();
            // Called directly from the test thread: the worker is busy inside update(), and a
            // queued call would not run until that had returned.
            flasher->requestCancel();
        }
    }, Qt::QueuedConnection);
    qint64 cancelledAfterMs = -1;
    // Both handlers are queued to the test thread, so they fill the list in the order of the
    // signals and need no lock.
    connect(m_flasher, &ReceiverV4Flasher::finished, this, [&](bool ok, const QString &message) {
        cancelledAfterMs = sinceCancel.elapsed();
        order << QStringLiteral("finished %1 %2").arg(ok).arg(message);
    }, Qt::QueuedConnection);
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    startUpdate(imageOf(100, QStringLiteral("1.2.0")));
    QVERIFY(waitFinished(finished));
    // The spy can have the finished signal before the queued handler has run, so the third entry
    // may still be on its way here.
    QTRY_COMPARE(order.size(), 3);
    // The request is withdrawn before the end is reported, so a listener never sees a finished run
    // with a power-cycle request still open.
    QCOMPARE(order, QList<QString>({"powerCycle 1", "powerCycle 0", "finished 0 Cancelled."}));
    QVERIFY2(cancelledAfterMs >= 0 && cancelledAfterMs < 300, qPrintable(QString::number(cancelledAfterMs)));
}

void TstReceiverV4Flasher::powerCycleWaitRunsOut()
{
    m_peer->startInFirmware(QStringLiteral("1.0.0"));
    m_peer->setIgnoresDfu(true);
    // The 60 s of listening pass in about 0.6 s of real time, while the log line keeps naming 60
    // s.
    m_flasher->clockFactor = 100;
    QSignalSpy cycle(m_flasher, &ReceiverV4Flasher::powerCycleRequested);
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    startUpdate(imageOf(100, QStringLiteral("1.2.0")));
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.first(), QList<QVariant>({false, QStringLiteral("The board did not enter the bootloader. ")
                                                           + ReceiverV4Flasher::wiringHint()}));
    // One request and its withdrawal: running out of time takes the request back just as a cancel
    // does.
    QCOMPARE(cycle.size(), 2);
    QCOMPARE(cycle.at(1).at(0).toBool(), false);
    QVERIFY(logLines().contains(QStringLiteral(
        "POWER-CYCLE THE BOARD NOW (switch its power off and on). Listening for 60 s...")));
}

void TstReceiverV4Flasher::readBoardReportsFirmware()
{
    m_peer->startInFirmware(QStringLiteral("1.4.0"));
    QSignalSpy board(m_flasher, &ReceiverV4Flasher::boardInfo);
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    QMetaObject::invokeMethod(m_flasher, "readBoard", Qt::QueuedConnection,
                              Q_ARG(QString, m_peer->portName()));
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.first(), QList<QVariant>({true, QStringLiteral("1.4.0")}));
    QCOMPARE(board.first(), QList<QVariant>({QStringLiteral("1.4.0"), QStringLiteral("VEQ-V4-G0B1"), false}));
    QVERIFY(logLines().contains(QStringLiteral("Board: VEQ:1.4.0 VEQ-V4-G0B1")));
    // Reading the board must not change its state, so it is never sent to the bootloader.
    QVERIFY(!m_peer->firmwareLines().contains("DFU"));
}

void TstReceiverV4Flasher::readBoardInBootloader()
{
    m_peer->startInBootloader();
    QSignalSpy board(m_flasher, &ReceiverV4Flasher::boardInfo);
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    QMetaObject::invokeMethod(m_flasher, "readBoard", Qt::QueuedConnection,
                              Q_ARG(QString, m_peer->portName()));
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.first(), QList<QVariant>({true, QString()}));
    // No version or hardware can be had from the bootloader, so both are empty and the flag alone
    // tells the state. The run still counts as a success.
    QCOMPARE(board.first(), QList<QVariant>({QString(), QString(), true}));
}

void TstReceiverV4Flasher::readBoardOnSilentFirmware()
{
    m_peer->startInFirmware(QStringLiteral("1.4.0"));
    m_peer->setFirmwareAnswers(false);
    QSignalSpy cycle(m_flasher, &ReceiverV4Flasher::powerCycleRequested);
    QSignalSpy finished(m_flasher, &ReceiverV4Flasher::finished);
    QMetaObject::invokeMethod(m_flasher, "readBoard", Qt::QueuedConnection,
                              Q_ARG(QString, m_peer->portName()));
    QVERIFY(waitFinished(finished));
    QCOMPARE(finished.first(), QList<QVariant>({false, QStringLiteral("No reply from the receiver. ")
                                                           + ReceiverV4Flasher::wiringHint()}));
    QVERIFY(!m_peer->firmwareLines().contains("DFU"));
    // Unlike an update, reading doesn't ask the user to power-cycle; it reports that there was no
    // reply and stops.
    QVERIFY(cycle.isEmpty());
}

void TstReceiverV4Flasher::emulatorKeepsTheChipsRules_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");
    const QString nack = QStringLiteral("Nacked: bootloader NACK");
    QTest::newRow("write at an unaligned address") << "write unaligned" << nack;
    QTest::newRow("write of 6 bytes") << "write 6" << nack;
    QTest::newRow("write over programmed flash only clears bits") << "write twice" << "";
    // 128 KiB in pages of 2 KiB gives 64 pages, numbered 0 to 63.
    QTest::newRow("page 63 erased, page 64 is beyond 128 KiB") << "erase 63 64" << nack;
    QTest::newRow("reserved erase code") << "erase fff0" << nack;
    QTest::newRow("flash-size word") << "flash size" << "";
    QTest::newRow("protected: identity answers, READ NACKed") << "protected read" << nack;
}

void TstReceiverV4Flasher::emulatorKeepsTheChipsRules()
{
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    replacePeer(128);
    m_peer->startInBootloader();
    QCOMPARE(openAndProbe(), QString());
    // Set after the probe, so that the connection is made as usual and only the commands below
    // meet the protection.
    if (operation == QLatin1String("protected read"))
        m_peer->setReadoutProtected(true);
    TestFlasher *flasher = m_flasher;
    auto read = std::make_shared<QByteArray>();
    const QString error = onWorker([flasher, operation, read] {
        // Wrapped in a lambda so that a single handler closes the port for whichever operation
        // throws.
        const auto run = [&] {
            if (operation == QLatin1String("write unaligned")) {
                flasher->writeMemory(0x08000102, QByteArray(8, 0));
            } else if (operation == QLatin1String("write 6")) {
                flasher->writeMemory(0x08000100, QByteArray(6, 0));
            } else if (operation == QLatin1String("write twice")) {
                flasher->writeMemory(0x08000100, QByteArray::fromHex("0f0f0f0f33333333"));
                flasher->writeMemory(0x08000100, QByteArray::fromHex("f0f0f0f0ffffffff"));
                *read = flasher->readMemory(0x08000100, 8);
            } else if (operation == QLatin1String("erase 63 64")) {
                flasher->erasePage(63);
                flasher->erasePage(64);
            } else if (operation == QLatin1String("erase fff0")) {
                // Built by hand, since erasePage() takes a page number. The checksum is right, ff
                // ^ f0 = 0f, so the NACK can only be for the erase code itself.
                flasher->sendCommand(0x44);
                flasher->writeBytes(QByteArray::fromHex("fff00f"));
                flasher->waitAck(500);
            } else if (operation == QLatin1String("flash size")) {
                *read = flasher->readMemory(ReceiverV4Flasher::FlashSizeAddress, 2);
            } else if (operation == QLatin1String("protected read")) {
                flasher->getCommands();
                flasher->identifyChip();
                flasher->readMemory(0x08000000, 4);
            }
        };
        try {
            run();
        } catch (...) {
            flasher->closePort();
            throw;
        }
        flasher->closePort();
    });
    QCOMPARE(error, expected);
    if (operation == QLatin1String("write twice"))
        QCOMPARE(read->toHex(), QByteArray("0000000033333333"));
    else if (operation == QLatin1String("flash size"))
        QCOMPARE(read->toHex(), QByteArray("8000"));
    else if (operation == QLatin1String("erase 63 64"))
        QCOMPARE(m_peer->erasedPages(), QList<int>({63}));
    else if (operation.startsWith(QLatin1String("write")) && !expected.isEmpty())
        QCOMPARE(m_peer->flash().mid(0x100, 8), QByteArray(8, char(0xFF)));
}

void TstReceiverV4Flasher::bootRule_data()
{
    QTest::addColumn<QByteArray>("flash");
    QTest::addColumn<bool>("jumper");
    QTest::addColumn<int>("mode");
    const QByteArray image = cadreltest::receiverV4Firmware(2048);
    QByteArray noHandler = image;
    // Erases from 0x100 to the end of the 2048 bytes and keeps the vector table, so word 0 looks
    // valid but the reset handler it goes with is gone.
    noHandler.replace(0x100, 0x700, QByteArray(0x700, char(0xFF)));
    const int firmware = int(Stm32BootloaderPeer::Mode::Firmware);
    const int bootloader = int(Stm32BootloaderPeer::Mode::Bootloader);
    QTest::newRow("whole image starts") << image << false << firmware;
    // Only the first four bytes are erased; the rest of the image is intact, which shows that word
    // 0 alone decides this case.
    QTest::newRow("erased word 0 starts the bootloader") << QByteArray(4, char(0xFF)) + image.mid(4) << false << bootloader;
    QTest::newRow("word 0 over an erased reset handler is silent") << noHandler << false << int(Stm32BootloaderPeer::Mode::Dead);
    QTest::newRow("BOOT jumper wins") << noHandler << true << bootloader;
}

void TstReceiverV4Flasher::bootRule()
{
    QFETCH(QByteArray, flash);
    QFETCH(bool, jumper);
    QFETCH(int, mode);
    m_peer->loadFlash(flash);
    m_peer->setBootJumper(jumper);
    m_peer->setVersionAfterGo(QStringLiteral("1.2.0"));
    // The boot rule is applied at power-up, so flash and jumper are set before it.
    m_peer->powerCycle();
    // Compared as int because the data table stores the mode as a plain number.
    QCOMPARE(int(m_peer->mode()), mode);
}

void TstReceiverV4Flasher::emulatorRefusesAndNotesProtectionCommands_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("framed");
    for (const int command : {0x63, 0x73, 0x82, 0x92}) {
        QTest::addRow("0x%x", command) << command << true;
        QTest::addRow("0x%x with a bad complement", command) << command << false;
    }
}

// The board the other tests run against refuses each protection command and keeps a note of
// it, so their check that none arrived can fail.
void TstReceiverV4Flasher::emulatorRefusesAndNotesProtectionCommands()
{
    QFETCH(int, command);
    QFETCH(bool, framed);
    m_peer->startInBootloader();
    // Filled with something other than 0xFF, so that a command which erased the flash would show
    // in the comparison below.
    m_peer->loadFlash(QByteArray(64, char(0x5A)));
    const QByteArray flash = m_peer->flash();
    QCOMPARE(openAndProbe(), QString());
    // GET lists them, as the chip's bootloader does.
    TestFlasher *flasher = m_flasher;
    QByteArray listed;
    QCOMPARE(onWorker([flasher, &listed] { listed = flasher->getCommands(); }), QString());
    // The first byte returned by getCommands() is skipped, so that just the bytes after it can
    // match.
    QVERIFY(listed.mid(1).contains(char(command)));

    const QString error = onWorker([flasher, command, framed] {
        if (framed) {
            flasher->sendCommand(quint8(command));
        } else {
            // Sends the code with 00 in place of its complement, for example 63 00 instead of 63
            // 9c. None of the four codes has 00 as its complement, so each of these frames is
            // malformed.
            flasher->writeBytes(QByteArray::fromHex(QByteArray::number(command, 16) + "00"));
            flasher->waitAck(1000);
        }
    });
    QCOMPARE(error, QStringLiteral("Nacked: bootloader NACK"));
    // Noted even when the complement is wrong, so a damaged protection command can't slip past the
    // check in cleanup() either.
    QCOMPARE(m_peer->protectionCommands(), QList<quint8>({quint8(command)}));
    QCOMPARE(m_peer->flash(), flash);
    QCOMPARE(m_peer->mode(), Stm32BootloaderPeer::Mode::Bootloader);
    // The port was left open after the NACK, so it is closed before its emulator is replaced.
    QCOMPARE(onWorker([flasher] { flasher->closePort(); }), QString());
    // This test sent them on purpose; a fresh board for the cleanup's check.
    replacePeer(512);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output
// has to be included here, after the class.
CADREL_TEST_GUILESS_MAIN(TstReceiverV4Flasher)
#include "tst_receiverv4flasher.moc"
