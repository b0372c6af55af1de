// Runs the real program in snapshot mode: the images it leaves, their sizes, the time it takes
// to quit on its own, and that it neither takes the single-instance lock nor opens a device.
#include "testmain.h"

#include "app/snapshotrunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using rigvane::SnapshotRunner;

namespace {

QString lockPath()
{
    return QDir::tempPath() + QStringLiteral("/quennel-cadrel.lock");
}

qint64 lockOwner()
{
    QFile file(lockPath());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 pid = file.readLine().trimmed().toLongLong(&ok);
    return ok ? pid : -1;
}

// Serial ports, terminals and input devices: what "opening a device" means here.
bool isDevicePath(const QString &path)
{
    for (const char *prefix : {"/dev/tty", "/dev/pts/", "/dev/input/", "/dev/hidraw", "/dev/uinput",
                               "/dev/serial"}) {
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

const QStringList kPageFiles = {
    "00-dashboard.png",   "01-vehicles.png",     "02-rc-car.png",       "03-rc-heli.png",
    "04-motion-chooser.png", "05-motion-panel.png", "06-race-control.png", "07-info.png",
    "08-sidebar-collapsed.png"};

// The dialogs this program has; the others keep their slot in the run without an image.
const QStringList kDialogFiles = {
    "09-dlg-axis.png",     "10-dlg-drive.png",      "11-dlg-buttons.png", "12-dlg-led.png",
    "13-dlg-transmission.png",
    "14-dlg-ffb.png",      "15-dlg-motion-output.png", "16-dlg-radio-cal.png",  "17-dlg-pedal-verify.png",
    "18-dlg-onboarding.png",  "19-dlg-fw-receiver.png", "20-dlg-fw-receiver-v4.png",
    "21-dlg-fw-soc-v2.png", "22-dlg-web-status.png",
    "23-dlg-profiles.png", "24-dlg-disclaimer.png",
    "25-dlg-heli-config.png", "26-dlg-heli-fly.png", "27-dlg-heli-curves.png",
    "28-dlg-heli-arming.png", "29-dlg-dash-settings.png",
    "30-dlg-motion-web.png",  "31-dlg-msgbox.png"};

// One program started with its own settings and an output folder that does not exist yet.
class Run
{
public:
    enum Mode { Snapshot, SnapshotIntoWorkingFolder, Normal };

    explicit Run(const QProcessEnvironment &extra, Mode mode = Snapshot)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Its own settings and profiles, so instances never write each other's files; the lock
        // folder stays the one every instance shares.
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(name), m_home.filePath(QLatin1String(name)));
        if (mode == Snapshot)
            env.insert(QStringLiteral("VEQCADREL_SNAPSHOT_DIR"), outPath());
        if (mode == SnapshotIntoWorkingFolder) {
            // Set but empty: the images belong in the folder the program was started in.
            env.insert(QStringLiteral("VEQCADREL_SNAPSHOT_DIR"), QString());
            QDir().mkpath(outPath());
            m_process.setWorkingDirectory(outPath());
        }
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        m_process.setProgram(QStringLiteral(CADREL_BINARY));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_clock.start();
        m_process.start();
    }
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString outPath() const { return m_home.filePath(QStringLiteral("shots/run")); }
    QProcess &process() { return m_process; }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 elapsedMs() const { return m_finishedAtMs; }
    QByteArray stderrText()
    {
        m_stderr += m_process.readAllStandardError();
        return m_stderr;
    }

    // Looks at the process's open files once; remembers every device among them.
    void sample()
    {
        if (!running()) {
            if (m_finishedAtMs < 0)
                m_finishedAtMs = m_clock.elapsed();
            return;
        }
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(m_process.processId()));
        const QFileInfoList entries = fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot);
        if (!entries.isEmpty())
            m_sawFiles = true;
        for (const QFileInfo &fd : entries) {
            const QString target = fd.symLinkTarget();
            if (isDevicePath(target) && !m_devices.contains(target))
                m_devices << target;
        }
    }
    bool sawFiles() const { return m_sawFiles; }
    QStringList devices() const { return m_devices; }

    QStringList images() const
    {
        return QDir(outPath()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    }
    QImage image(const QString &name) const { return QImage(QDir(outPath()).filePath(name)); }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QElapsedTimer m_clock;
    qint64 m_finishedAtMs = -1;
    QByteArray m_stderr;
    bool m_sawFiles = false;
    QStringList m_devices;
};

QProcessEnvironment vars(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QProcessEnvironment env;
    env.clear();
    for (const auto &[name, value] : list)
        env.insert(QLatin1String(name), QLatin1String(value));
    return env;
}

// Samples every run until all have ended on their own or the time is up; calls each() between.
bool waitForAll(const std::vector<Run *> &runs, int timeoutMs,
                const std::function<void()> &each = {})
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool anyRunning = false;
        for (Run *run : runs) {
            run->sample();
            anyRunning = anyRunning || run->running();
        }
        if (each)
            each();
        if (!anyRunning)
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(100);
    }
}
} // namespace

class TestSnapshotRun : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        QFile::remove(lockPath());
    }

    // Six snapshot runs side by side, next to a normal instance that holds the lock; they
    // differ in the size value and in where the images go.
    void pages_besideRunningInstance_sizeFormsAndNineImages()
    {
        Run normal(QProcessEnvironment(), Run::Normal);
        // Started: it holds the single-instance lock.
        QTRY_VERIFY_WITH_TIMEOUT(lockOwner() == normal.process().processId(), 20000);
        const qint64 owner = normal.process().processId();

        struct Form
        {
            const char *value;   // null = not set
            QSize size;          // invalid = the window's own size
            Run::Mode mode = Run::Snapshot;
        };
        const Form forms[] = {
            {nullptr, QSize()},
            {"1200x760", QSize(1200, 760)},
            {"1600X1000", QSize()},
            {"0x900", QSize()},
            {"1600", QSize()},
            {nullptr, QSize(), Run::SnapshotIntoWorkingFolder},
        };
        std::vector<std::unique_ptr<Run>> runs;
        std::vector<Run *> all;
        for (const Form &form : forms) {
            runs.push_back(std::make_unique<Run>(
                form.value ? vars({{"VEQCADREL_SNAPSHOT_SIZE", form.value}}) : QProcessEnvironment(),
                form.mode));
            all.push_back(runs.back().get());
        }
        bool lockKept = true;
        QVERIFY(waitForAll(all, 60000, [&] { lockKept = lockKept && lockOwner() == owner; }));
        QVERIFY2(lockKept, "a snapshot run took or removed the lock");

        QSize ownSize;
        for (size_t i = 0; i < runs.size(); ++i) {
            Run &run = *runs[i];
            const QByteArray form = forms[i].value ? forms[i].value
                : forms[i].mode == Run::SnapshotIntoWorkingFolder ? "(empty folder)"
                                                                 : "(unset)";
            QVERIFY2(run.process().exitStatus() == QProcess::NormalExit, form.constData());
            QVERIFY2(run.process().exitCode() == 0, form + ": " + run.stderrText());
            QVERIFY2(run.elapsedMs() >= SnapshotRunner::quitTimeMs(false), form.constData());
            QCOMPARE(run.images(), kPageFiles);
            QVERIFY(run.sawFiles());
            QVERIFY2(run.devices().isEmpty(), qPrintable(run.devices().join(u' ')));

            const QSize expected = forms[i].size.isValid() ? forms[i].size : ownSize;
            for (const QString &name : kPageFiles) {
                const QImage image = run.image(name);
                QVERIFY2(!image.isNull(), qPrintable(name));
                if (!ownSize.isValid())
                    ownSize = image.size();
                if (expected.isValid())
                    QVERIFY2(image.size() == expected, qPrintable(form + " " + name));
            }
            // Page 1 again, with the sidebar folded away.
            QVERIFY(run.image(QStringLiteral("08-sidebar-collapsed.png"))
                    != run.image(QStringLiteral("02-rc-car.png")));
        }
        QVERIFY(ownSize != QSize(1200, 760));

        QVERIFY(normal.running());
        QCOMPARE(lockOwner(), owner);
        normal.process().terminate();
        QVERIFY(normal.process().waitForFinished(20000));
    }

    void dialogs_writeEveryBuiltDialogAndQuitLater()
    {
        // Set with an empty value still asks for the dialogs.
        Run run(vars({{"VEQCADREL_SNAPSHOT_DIALOGS", ""}}));
        bool lockSeen = false;
        QVERIFY(waitForAll({&run}, 90000, [&] { lockSeen = lockSeen || QFile::exists(lockPath()); }));
        QVERIFY(!lockSeen);
        QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.process().exitCode() == 0, run.stderrText().constData());
        QVERIFY(run.elapsedMs() >= SnapshotRunner::quitTimeMs(true));
        QVERIFY(run.sawFiles());
        QVERIFY2(run.devices().isEmpty(), qPrintable(run.devices().join(u' ')));

        QStringList expected = kPageFiles + kDialogFiles;
        expected.sort();
        QCOMPARE(run.images(), expected);
        for (const QString &name : kDialogFiles) {
            const QImage image = run.image(name);
            QVERIFY2(!image.isNull() && image.width() > 100 && image.height() > 50, qPrintable(name));
        }
    }
};

CADREL_TEST_GUILESS_MAIN(TestSnapshotRun)
#include "tst_snapshotrun.moc"
