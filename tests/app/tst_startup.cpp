// Starts the real program binary: the single-instance lock, its refusal and the stale lock
// are only honest when two real processes meet.
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

// One started program with everything it wrote to stderr so far.
class Instance
{
public:
    explicit Instance(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProgram(QStringLiteral(CADREL_BINARY));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }
    ~Instance()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QProcess &process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    QByteArray stderrText()
    {
        m_stderr += m_process.readAllStandardError();
        return m_stderr;
    }
    // It holds the single-instance lock: it is past the check and builds its window.
    bool ownsLock() const;
    // SIGTERM, the way a session logout or `kill` ends the program.
    bool terminate(int timeoutMs = 20000)
    {
        m_process.terminate();
        return m_process.waitForFinished(timeoutMs);
    }

private:
    QProcess m_process;
    QByteArray m_stderr;
};

QString lockPath()
{
    return QDir::tempPath() + QStringLiteral("/quennel-cadrel.lock");
}

// The first line of a QLockFile is the owner's process id.
qint64 lockOwner()
{
    QFile file(lockPath());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 pid = file.readLine().trimmed().toLongLong(&ok);
    return ok ? pid : -1;
}
bool Instance::ownsLock() const
{
    return lockOwner() == pid();
}

// An instance refused by the lock shows its box and waits for the user: it neither exits nor
// takes the lock. Nothing outside the process tells when it has passed its check (up to 100 ms
// for the lock), so it is given ample time for that.
bool staysRefused(Instance &instance, qint64 owner)
{
    if (!instance.process().waitForStarted(5000))
        return false;
    QTest::qWait(1500);
    return instance.running() && lockOwner() == owner;
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        QFile::remove(lockPath());
    }

    void secondInstance_showsMessageAndExitsZero()
    {
        Instance first;
        QTRY_VERIFY_WITH_TIMEOUT(first.ownsLock(), 20000);

        Instance second;
        QVERIFY(staysRefused(second, first.pid()));
        QVERIFY(second.terminate());
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);

        // The first instance is untouched and still owns the lock.
        QVERIFY(first.running());
        QCOMPARE(lockOwner(), first.pid());
        QVERIFY(first.terminate());
        QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.process().exitCode(), 0);
        QVERIFY(!QFile::exists(lockPath()));
    }

    void staleLock_doesNotBlockNextStart()
    {
        {
            Instance crashed;
            QTRY_VERIFY_WITH_TIMEOUT(crashed.ownsLock(), 20000);
            crashed.process().kill();
            QVERIFY(crashed.process().waitForFinished(5000));
        }
        QVERIFY2(QFile::exists(lockPath()), "a killed instance leaves its lock file behind");

        Instance next;
        QTRY_VERIFY_WITH_TIMEOUT(next.ownsLock(), 20000);

        // The new owner's lock is live: a further start is refused.
        Instance third;
        QVERIFY(staysRefused(third, next.pid()));
        QVERIFY(third.terminate());
        QCOMPARE(third.process().exitCode(), 0);
        QVERIFY(next.terminate());
        QCOMPARE(next.process().exitCode(), 0);
    }

    // A restart for the theme starts the new instance while the old one still shuts down: the
    // new one waits for the lock instead of calling itself a second instance.
    void replacement_waitsForThePreviousInstance()
    {
        Instance previous;
        QTRY_VERIFY_WITH_TIMEOUT(previous.ownsLock(), 20000);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VEQCADREL_REPLACES_INSTANCE"), QStringLiteral("1"));
        Instance replacement(env);
        QVERIFY(replacement.process().waitForStarted(5000));
        // Still waiting while the previous instance holds the lock.
        QTest::qWait(500);
        QVERIFY(replacement.running());
        QCOMPARE(lockOwner(), previous.pid());

        QVERIFY(previous.terminate());
        QTRY_VERIFY_WITH_TIMEOUT(replacement.ownsLock(), 20000);
        QVERIFY(replacement.terminate());
        QCOMPARE(replacement.process().exitCode(), 0);
    }

    void snapshotMode_startsBesideRunningInstanceWithoutLock()
    {
        Instance first;
        QTRY_VERIFY_WITH_TIMEOUT(first.ownsLock(), 20000);

        QTemporaryDir out;
        QVERIFY(out.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VEQCADREL_SNAPSHOT_DIR"), out.path());
        Instance snapshot(env);
        // Its first picture is written: it built its window and runs.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(out.path()).entryList({QStringLiteral("*.png")}).isEmpty(), 20000);
        QVERIFY(snapshot.terminate());
        QCOMPARE(snapshot.process().exitCode(), 0);

        // It neither took the lock nor removed it on its way out.
        QCOMPARE(lockOwner(), first.pid());
        QVERIFY(first.terminate());
    }
};

CADREL_TEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
