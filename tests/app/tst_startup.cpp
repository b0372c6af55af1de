// Starts the real program binary: the single-instance lock, its refusal and the stale lock
// are only honest when two real processes meet.
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {
const QByteArray kStarted = "Quennel Cadrel v1.3.9 started";
const QByteArray kRefused = "another instance already runs";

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
        QTRY_VERIFY_WITH_TIMEOUT(first.stderrText().contains(kStarted), 20000);
        QCOMPARE(lockOwner(), first.pid());

        Instance second;
        QTRY_VERIFY_WITH_TIMEOUT(second.stderrText().contains(kRefused), 20000);
        // The box waits for the user: the process neither exits nor opens its window.
        QVERIFY(second.running());
        QVERIFY(!second.stderrText().contains(kStarted));
        QVERIFY(second.terminate());
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY(!second.stderrText().contains(kStarted));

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
            QTRY_VERIFY_WITH_TIMEOUT(crashed.stderrText().contains(kStarted), 20000);
            crashed.process().kill();
            QVERIFY(crashed.process().waitForFinished(5000));
        }
        QVERIFY2(QFile::exists(lockPath()), "a killed instance leaves its lock file behind");

        Instance next;
        QTRY_VERIFY_WITH_TIMEOUT(next.stderrText().contains(kStarted), 20000);
        QVERIFY(!next.stderrText().contains(kRefused));
        QCOMPARE(lockOwner(), next.pid());

        // The new owner's lock is live: a further start is refused.
        Instance third;
        QTRY_VERIFY_WITH_TIMEOUT(third.stderrText().contains(kRefused), 20000);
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
        QTRY_VERIFY_WITH_TIMEOUT(previous.stderrText().contains(kStarted), 20000);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VEQCADREL_REPLACES_INSTANCE"), QStringLiteral("1"));
        Instance replacement(env);
        QVERIFY(replacement.process().waitForStarted(5000));
        // Still waiting while the previous instance holds the lock.
        QTest::qWait(500);
        QVERIFY(replacement.running());
        QVERIFY(!replacement.stderrText().contains(kRefused));
        QCOMPARE(lockOwner(), previous.pid());

        QVERIFY(previous.terminate());
        QTRY_VERIFY_WITH_TIMEOUT(replacement.stderrText().contains(kStarted), 20000);
        QCOMPARE(lockOwner(), replacement.pid());
        QVERIFY(replacement.terminate());
        QCOMPARE(replacement.process().exitCode(), 0);
    }

    void snapshotMode_startsBesideRunningInstanceWithoutLock()
    {
        Instance first;
        QTRY_VERIFY_WITH_TIMEOUT(first.stderrText().contains(kStarted), 20000);

        QTemporaryDir out;
        QVERIFY(out.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VEQCADREL_SNAPSHOT_DIR"), out.path());
        Instance snapshot(env);
        QTRY_VERIFY_WITH_TIMEOUT(snapshot.stderrText().contains(kStarted), 20000);
        QVERIFY(!snapshot.stderrText().contains(kRefused));
        QVERIFY(snapshot.terminate());
        QCOMPARE(snapshot.process().exitCode(), 0);

        // It neither took the lock nor removed it on its way out.
        QCOMPARE(lockOwner(), first.pid());
        QVERIFY(first.terminate());
    }
};

CADREL_TEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
