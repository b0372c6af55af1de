/*
 * Runs five kinds of save against three faults on a small real file system and compares the folder
 * before and after. The data function builds a Writer of callbacks per kind of file and crosses it
 * with the faults. The test then prepares the good file, looks up its path, brings on the fault,
 * takes a snapshot and only then saves. That order matters: the snapshot has to include what the
 * fault itself changed. Errors are read from the manager's errorOccurred signal, and a separate
 * test proves that the full disk fails in the way the others rely on.
 */
#include "testmain.h"
#include "tinyfilesystem.h"

#include "profiles/profilemanager.h"
#include "cadrelui/store/settingssync.h"
#include "profiles/writefileatomic.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using rigvane::ProfileManager;

// Every writer of a user file on a real file system that fails: the old file stays byte for byte
// and the failure reaches the caller (and the user) with the system's reason.
class TestSaveFailures : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fixture_fullDiskFailsOnlyAtTheFlushOfABufferedWrite();
    void failedSave_keepsTheOldFileAndReportsIt_data();
    void failedSave_keepsTheOldFileAndReportsIt();

private:
    std::unique_ptr<TinyFileSystem> m_fs;
};

namespace {
const QString kFiller = QStringLiteral("filler");

// Every entry under folder with its bytes (a folder as "<dir>"), the fixture's filler left out.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden entries and subfolders are listed too, so a temporary file left behind by a failed
    // save makes the two snapshots differ.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == kFiller)
            continue;
        QFile file(path);
        // The marker keeps a file that can't be opened from looking like an empty one.
        files.insert(path, it.fileInfo().isDir() ? QByteArray("<dir>")
                                                  : (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>")));
    }
    return files;
}

enum Fault { FullDisk, ReadOnly, DirectoryInPlace };

// One writer: prepare() puts the good file in place on the healthy file system, target() names
// the file the save replaces, save() makes the change and returns whether it says it worked and
// the error the user got.
struct Writer
{
    std::function<void(ProfileManager &)> prepare;
    std::function<QString(ProfileManager &)> target;
    std::function<bool(ProfileManager &)> save;
    // Only the start of the message is compared, so the text after it may vary with the fault.
    QString errorStart;
};

QString settingsPath(const ProfileManager &m)
{
    return m.profilesFolder() + QStringLiteral("/settings.ini");
}
} // namespace

// Lets a Writer travel through a test data column as a QVariant. The macro has to stand at global
// scope, hence outside the anonymous namespace.
Q_DECLARE_METATYPE(Writer)

void TestSaveFailures::init()
{
    cadreltest::failOnUnexpectedWarnings();
    // Qt Test calls init() before each data row, so a disk filled or made read-only by one row
    // never reaches the next.
    m_fs = std::make_unique<TinyFileSystem>();
    QString why;
    if (!m_fs->setUp(QDir::temp().filePath(QStringLiteral("tiny")), 64 * 1024, &why))
        QSKIP(qPrintable(QStringLiteral("no failing file system here: ") + why));
}

void TestSaveFailures::cleanup()
{
    // The test's manager and files are locals and already destroyed here, so they no longer use
    // the file system when it goes.
    m_fs.reset();
}

// The fault the writers must survive is real here: a buffered write of a few KiB is taken in
// whole, and the full disk only shows when the buffer is flushed.
void TestSaveFailures::fixture_fullDiskFailsOnlyAtTheFlushOfABufferedWrite()
{
    const QString path = m_fs->path() + QStringLiteral("/probe.json");
    const QByteArray good(3000, 'g');
    QVERIFY(rigvane::writeFileAtomic(path, good));
    QVERIFY(m_fs->fill());

    QSaveFile buffered(path);
    QVERIFY(buffered.open(QIODevice::WriteOnly));
    // The full count comes back although the disk has no room, so a writer that checks only
    // write() would take this for success.
    QCOMPARE(buffered.write(QByteArray(3000, 'n')), qint64(3000));
    QVERIFY(!buffered.flush());
    buffered.cancelWriting();

    QString error;
    QVERIFY(!rigvane::writeFileAtomic(path, QByteArray(3000, 'n'), &error));
    QVERIFY2(!error.isEmpty(), "the reason reaches the caller");
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), good);
}

void TestSaveFailures::failedSave_keepsTheOldFileAndReportsIt_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<int>("fault");

    // Nothing to prepare: the row counts on the manager having an active profile file once
    // constructed, which the test confirms before the fault.
    const Writer profile {
        [](ProfileManager &) {},
        [](ProfileManager &m) { return m.profileFilePath(m.activeProfileId()); },
        [](ProfileManager &m) {
            m.activeProfile()->name = QStringLiteral("Changed");
            return m.saveActiveProfile();
        },
        QStringLiteral("Failed to save profile: Changed")};
    // The save below switches to another profile, so a second one must exist first.
    const Writer config {
        [](ProfileManager &m) { QVERIFY(!m.createProfile(QStringLiteral("Second")).isEmpty()); },
        [](ProfileManager &m) { return m.profilesFolder() + QStringLiteral("/config.json"); },
        [](ProfileManager &m) {
            const QList<rigvane::Profile> all = m.allProfiles();
            // Takes whichever of the first two profiles is not active, so the active id really
            // changes: if at(0) is active, at(1) is chosen.
            const QString other = all.at(0).id == m.activeProfileId() ? all.at(1).id : all.at(0).id;
            m.setActiveProfile(other);
            return m.saveConfig();
        },
        QStringLiteral("Failed to save the profile settings")};
    const Writer escPresets {
        [](ProfileManager &m) { QVERIFY(!m.addEscPreset(QStringLiteral("Kept"), 990, 1800, 170).isEmpty()); },
        [](ProfileManager &m) { return m.profilesFolder() + QStringLiteral("/esc_presets.json"); },
        // The change stays in memory (the operation itself succeeds); the save is what fails.
        [](ProfileManager &m) {
            m.renameEscPreset(m.escPresets().at(0).id, QStringLiteral("Lost"));
            return m.saveEscPresets();
        },
        QStringLiteral("Failed to save ESC presets")};
    const Writer userPresets {
        [](ProfileManager &m) {
            QVERIFY(!m.saveUserPreset(QStringLiteral("ffb"), QStringLiteral("Kept"), {{"gain", 1}}).isEmpty());
        },
        [](ProfileManager &m) { return m.profilesFolder() + QStringLiteral("/user_presets.json"); },
        [](ProfileManager &m) {
            // The result is ignored here; the verdict comes from the explicit saveUserPresets()
            // that follows.
            m.saveUserPreset(QStringLiteral("ffb"), QStringLiteral("New"), {{"gain", 2}});
            return m.saveUserPresets();
        },
        QStringLiteral("Failed to save presets")};
    // These settings go through QSettings rather than the manager, so the callback emits the error
    // on the manager's signal itself and the test can check all writers the same way.
    const Writer settings {
        [](ProfileManager &m) {
            QSettings store(settingsPath(m), QSettings::IniFormat);
            store.setValue(QStringLiteral("motion/port"), 20777);
            QVERIFY(rigvane::syncSettings(store));
        },
        [](ProfileManager &m) { return settingsPath(m); },
        [](ProfileManager &m) {
            QSettings store(settingsPath(m), QSettings::IniFormat);
            store.setValue(QStringLiteral("motion/port"), 20779);
            // The long value makes the new file thousands of bytes larger than the old one, which
            // held only the port.
            store.setValue(QStringLiteral("motion/host"), QString(4000, QLatin1Char('h')));
            QString error;
            const bool ok = rigvane::syncSettings(store, &error);
            if (!ok)
                emit m.errorOccurred(error);
            return ok;
        },
        QStringLiteral("Failed to save settings: ")};

    const QList<QPair<const char *, Writer>> writers {
        {"profile", profile}, {"config", config}, {"ESC presets", escPresets},
        {"user presets", userPresets}, {"settings", settings}};
    const QList<QPair<const char *, Fault>> faults {
        {"full disk", FullDisk}, {"read-only", ReadOnly}, {"directory in place", DirectoryInPlace}};
    for (const auto &w : writers) {
        // Five writers times three faults give 15 rows, named like "config, read-only". The fault
        // travels as an int and is cast back in the test.
        for (const auto &f : faults)
            QTest::addRow("%s, %s", w.first, f.first) << w.second << int(f.second);
    }
}

void TestSaveFailures::failedSave_keepsTheOldFileAndReportsIt()
{
    QFETCH(Writer, writer);
    QFETCH(int, fault);

    const QString folder = m_fs->path() + QStringLiteral("/profiles");
    ProfileManager manager(folder, nullptr);
    writer.prepare(manager);
    // A QVERIFY that fails inside a prepare callback returns only from that callback, so the test
    // has to stop here itself.
    if (QTest::currentTestFailed())
        return;
    // Looked up before the save, because a save may change the active profile that some paths
    // depend on.
    const QString target = writer.target(manager);
    QVERIFY(QFileInfo(target).isFile());

    switch (Fault(fault)) {
    case FullDisk:
        QVERIFY(m_fs->fill());
        break;
    case ReadOnly:
        QVERIFY(m_fs->makeReadOnly());
        break;
    case DirectoryInPlace:
        QVERIFY(QFile::remove(target));
        // The inner folder keeps the directory at the target non-empty, so it can't be removed as
        // an empty one to make way for the file. Here the "old" content to preserve is these two
        // directories.
        QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
        break;
    }
    const QMap<QString, QByteArray> before = snapshot(folder);
    // Attached after the preparation, so only errors raised during the save are counted.
    QSignalSpy errors(&manager, &ProfileManager::errorOccurred);

    QVERIFY2(!writer.save(manager), "a failed save must not say it worked");

    QCOMPARE(snapshot(folder), before);
    QVERIFY(!errors.isEmpty());
    // A save callback may touch the manager more than once and report several errors; the last one
    // is the one compared.
    const QString shown = errors.last().at(0).toString();
    QVERIFY2(shown.startsWith(writer.errorStart), qPrintable(shown));
}

CADREL_TEST_GUILESS_MAIN(TestSaveFailures)
#include "tst_savefailures.moc"
