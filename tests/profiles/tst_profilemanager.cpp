/*
 * Runs a ProfileManager mostly on a real folder inside a temporary directory and checks what an
 * operation leaves in memory, in the signals and on disk. A test usually writes profile files and
 * config.json by hand, builds the manager, attaches a SignalLog, calls the operation and compares.
 * That order matters: the manager reads the folder while it is constructed, and a log attached
 * afterwards holds only what the operation sent. Destroying the manager saves, so tests about
 * shutdown or a restart end its scope or reset it before they look at the files.
 */
#include "profiles/profilemanager.h"

#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>

using rigvane::Profile;
using rigvane::ProfileManager;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file; where the
// difference matters, the tests ask QFile::exists().
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A missing file, broken JSON or a top-level array all give an empty object, whose values read as
// "" or 0. A check that expects such a value therefore needs contains() beside it.
QJsonObject readObject(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

// Creates missing parent folders first. A QVERIFY that fails in a helper is recorded but returns
// only from the helper, so the calling test carries on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Records the manager's signals in the order they arrive, until the log goes out of scope.
struct SignalLog
{
    // Each signal becomes one text, such as "active:b" or "list", so comparing a single string
    // list checks the kind, argument, number and order of the signals at once. Tests create the
    // log after the manager, so it is gone again before the manager's destructor runs.
    explicit SignalLog(ProfileManager *m)
    {
        // With context as the receiver, the connection ends when context is destroyed. Sender and
        // receiver live in one thread, so the entry is there as soon as the manager's call
        // returns.
        QObject::connect(m, &ProfileManager::activeProfileChanged, &context,
                         [this](const QString &id) { entries << "active:" + id; });
        QObject::connect(m, &ProfileManager::profileListChanged, &context,
                         [this] { entries << "list"; });
        QObject::connect(m, &ProfileManager::profileModified, &context,
                         [this](const QString &id) { entries << "modified:" + id; });
        QObject::connect(m, &ProfileManager::errorOccurred, &context,
                         [this](const QString &text) { entries << "error:" + text; });
    }
    QStringList entries;
    // Declared after entries and so destroyed before it: the connections are cut while the list
    // they append to still exists.
    QObject context;
};

// "Failed to save profile: <name>", then the file and the system's reason on the next line.
void verifySaveError(const QString &entry, const QString &name, const QString &path)
{
    // The system's reason differs between causes, so only the part before it is compared and the
    // rest must merely not be empty. The two-argument arg() fills both places in one pass, so a
    // name containing "%2" would not be expanded.
    const QString head = QStringLiteral("error:Failed to save profile: %1\n%2: ")
                             .arg(name, QDir::toNativeSeparators(path));
    QVERIFY2(entry.startsWith(head), qPrintable(entry));
    QVERIFY2(entry.size() > head.size(), qPrintable(entry));
}

// Sets or clears the immutable flag, with which even root cannot replace a file.
bool setImmutable(const QString &path, bool on)
{
    // Reading and setting the flags works on a descriptor opened read-only. Setting the immutable
    // flag needs a file system that supports it and the matching privilege, so a caller has to be
    // ready for false.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    // The set call replaces the whole flag word, so the current flags are read first and a single
    // bit is changed in them.
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

// The profile manager on a real profiles folder in a temporary place.
class TestProfileManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void damagedActiveProfile_isKeptAndToldWithTheOneUsedInstead_data();
    void damagedActiveProfile_isKeptAndToldWithTheOneUsedInstead();

    void firstStart_createsDefaultProfileAndConfig();
    void firstStart_inExistingFolderWithoutProfiles();
    void defaultFolder_isApplicationDataProfiles();
    void load_skipsUnusableFilesAndLeavesThemUntouched();
    void load_hostileIdsNeverTouchOutsideOrReservedFiles();
    void load_fileNamedOtherThanItsId();
    void load_ownFileWinsOverStrayCopy();
    void load_configNamingMissingProfile();

    void createProfile_names_data();
    void createProfile_names();
    void createProfile_namesFollowRenameDeleteAndReload();
    void createProfile_takesActiveVehicleType();
    void duplicateProfile_namesAndCopies();
    void renameProfile_rules();
    void deleteProfile_activeCarPicksSuccessor();
    void deleteProfile_activeWithoutSameTypePicksFirst();
    void deleteProfile_inactiveAndLast();
    void setActiveProfile_sameIdWritesNothing();
    void importProfile_validFile();
    void importProfile_invalidFiles_data();
    void importProfile_invalidFiles();
    void ensureProfileForVehicle_createsHelicopter();
    void profileForVehicleType_rules();
    void sectionSetters_announceOrSave();
    void saveProfile_failedWriteReportsAndKeepsOld();
    void saveProfile_failedWriteOverExistingFileKeepsIt();
    void newProfiles_unwritableFolder_notListedNorActive_data();
    void newProfiles_unwritableFolder_notListedNorActive();
    void destruction_savesEveryProfileAndConfig();

private:
    // One level below the temporary directory. A first start thus finds no folder, and an id such
    // as "../escape" would leave its file in m_dir, where a test can see it.
    QString folder() const { return m_dir->path() + QStringLiteral("/profiles"); }
    QString filePath(const QString &name) const { return folder() + QLatin1Char('/') + name; }
    // Writes only the basic keys, so everything else loads as default. An empty modifiedAt leaves
    // that key out.
    void writeProfile(const QString &fileName, const QString &id, const QString &name,
                      const QString &vehicleType = QStringLiteral("rc_car"),
                      const QString &modifiedAt = QString());
    // The caller owns the manager, and letting go of it saves every profile.
    std::unique_ptr<ProfileManager> makeManager()
    {
        return std::make_unique<ProfileManager>(folder(), nullptr);
    }

    // Has to outlive the manager. Tests keep theirs as a local variable, so it saves and goes
    // before cleanup() removes the directory.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProfileManager::init()
{
    cadreltest::failOnUnexpectedWarnings();
    m_dir = std::make_unique<QTemporaryDir>();
    // A check that fails in init() keeps the test function from running.
    QVERIFY(m_dir->isValid());
}

void TestProfileManager::cleanup()
{
    // Deletes the directory with everything in it, so no test sees the files of another.
    m_dir.reset();
}

void TestProfileManager::writeProfile(const QString &fileName, const QString &id,
                                      const QString &name, const QString &vehicleType,
                                      const QString &modifiedAt)
{
    QJsonObject o{{"version", 2}, {"id", id}, {"name", name}, {"vehicleType", vehicleType}};
    if (!modifiedAt.isEmpty())
        o.insert("modifiedAt", modifiedAt);
    writeBytes(filePath(fileName), QJsonDocument(o).toJson());
}

void TestProfileManager::firstStart_createsDefaultProfileAndConfig()
{
    // Makes sure the manager itself has to create the folder.
    QVERIFY(!QDir(folder()).exists());
    auto m = makeManager();
    QCOMPARE(m->profileCount(), 1);
    const Profile *p = m->constActiveProfile();
    QVERIFY(p);
    QCOMPARE(p->name, QStringLiteral("Default"));
    QCOMPARE(p->vehicleType, QStringLiteral("rc_car"));
    QCOMPARE(m->activeProfileName(), QStringLiteral("Default"));
    QCOMPARE(m->property("activeProfileId").toString(), p->id);
    QCOMPARE(p->id.size(), 36);

    // Copied because p points into the manager, which is reset further down, while the id is still
    // needed after the restart.
    const QString id = p->id;
    QStringList files = QDir(folder()).entryList(QDir::Files);
    // The id is random, so its file may sort before or after config.json; both lists are sorted to
    // make them comparable.
    files.sort();
    QStringList expectedFiles{"config.json", id + ".json"};
    expectedFiles.sort();
    QCOMPARE(files, expectedFiles);

    // The profile file is the profile's document, indented by four spaces, keys sorted.
    const QByteArray profileText = readBytes(m->profileFilePath(id));
    QCOMPARE(profileText, QJsonDocument(p->toJson()).toJson(QJsonDocument::Indented));
    QVERIFY(profileText.startsWith("{\n    \"autoStartEnabled\": false,\n    \"axisSettings\": {\n        \"Brake\": {"));
    QCOMPARE(readObject(m->profileFilePath(id)).value("version").toInt(), 2);
    QCOMPARE(readObject(m->profileFilePath(id)).value("name").toString(), QStringLiteral("Default"));

    const QByteArray configText = readBytes(filePath("config.json"));
    // Spelled out byte by byte, which fixes the indentation and the sorted keys too. The
    // configuration has version 1, while a profile document has version 2.
    QCOMPARE(configText,
             QByteArray("{\n    \"lastActiveByType\": {\n        \"rc_car\": \"" + id.toLatin1()
                        + "\"\n    },\n    \"lastActiveProfileId\": \"" + id.toLatin1()
                        + "\",\n    \"version\": 1\n}\n"));
    QCOMPARE(m->profileFilePath(id), folder() + "/" + id + ".json");

    // A second start finds the same profile and creates nothing.
    m.reset();
    // The first manager is gone by now, so its last save is complete before this one reads the
    // folder.
    auto again = makeManager();
    QCOMPARE(again->profileCount(), 1);
    QCOMPARE(again->activeProfileId(), id);
}

void TestProfileManager::firstStart_inExistingFolderWithoutProfiles()
{
    // None of these three files counts as a profile, so the manager still has to create Default.
    // The configuration's "gone" id is then replaced by that of the new profile, on disk as well.
    writeBytes(filePath("config.json"), R"({"lastActiveProfileId":"gone","lastActiveByType":{"rc_car":"gone"}})");
    writeBytes(filePath("esc_presets.json"), R"({"version":1,"presets":[]})");
    writeBytes(filePath("user_presets.json"), R"({"version":1,"presets":[]})");
    auto m = makeManager();
    QCOMPARE(m->profileCount(), 1);
    QCOMPARE(m->activeProfileName(), QStringLiteral("Default"));
    QCOMPARE(readObject(filePath("config.json")).value("lastActiveProfileId").toString(),
             m->activeProfileId());
    QVERIFY(QFile::exists(m->profileFilePath(m->activeProfileId())));
}

void TestProfileManager::defaultFolder_isApplicationDataProfiles()
{
    QCOMPARE(ProfileManager::defaultProfilesFolder(),
             QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/profiles");
    // Built without a folder, so the manager has to pick the default one and create its first
    // profile there. This test therefore writes outside m_dir.
    ProfileManager m;
    QCOMPARE(m.profilesFolder(), ProfileManager::defaultProfilesFolder());
    QVERIFY(QFile::exists(m.profileFilePath(m.activeProfileId())));
}

void TestProfileManager::load_skipsUnusableFilesAndLeavesThemUntouched()
{
    // Cut off in the middle of the name, as a half-written file would be. The id is readable to
    // the eye, but the text does not parse.
    const QByteArray broken = "{\"id\": \"11111111-1111-1111-1111-111111111111\", \"name\": \"Tru";
    writeBytes(filePath("11111111-1111-1111-1111-111111111111.json"), broken);
    writeBytes(filePath("array.json"), "[1, 2]");
    // An id alone is not enough; a profile needs a name too.
    writeBytes(filePath("noname.json"), R"({"id":"22222222-2222-2222-2222-222222222222"})");
    // On a case-sensitive file system this is a different file from config.json, so saving the
    // configuration must not touch it.
    writeBytes(filePath("Config.JSON"), R"({"lastActiveProfileId":"x"})");
    // A folder whose name ends like a profile file. The text file after it holds a usable id and
    // name but has the wrong suffix.
    QDir().mkpath(filePath("folder.json"));
    writeBytes(filePath("notes.txt"), R"({"id":"t","name":"Text file"})");
    // Skipped in silence: no warning (the fixture fails on one) and nothing to tell the user.
    {
        auto m = makeManager();
        QVERIFY(m->loadProblem().isEmpty());
        // The single profile is the freshly created Default, which shows that none of the entries
        // above was loaded.
        QCOMPARE(m->profileCount(), 1);
        QCOMPARE(m->activeProfileName(), QStringLiteral("Default"));
        // Forces a save while the unusable files are present; the end of the scope adds the saves
        // of the shutdown.
        m->createProfile(QStringLiteral("Another"));
    }
    // Nothing a load could not read was rewritten or removed, even after saves and shutdown.
    QCOMPARE(readBytes(filePath("11111111-1111-1111-1111-111111111111.json")), broken);
    QCOMPARE(readBytes(filePath("array.json")), QByteArray("[1, 2]"));
    QCOMPARE(readBytes(filePath("noname.json")),
             QByteArray(R"({"id":"22222222-2222-2222-2222-222222222222"})"));
    QCOMPARE(readBytes(filePath("Config.JSON")), QByteArray(R"({"lastActiveProfileId":"x"})"));
    QVERIFY(QFileInfo(filePath("folder.json")).isDir());
    QVERIFY(QFile::exists(filePath("notes.txt")));
}

void TestProfileManager::load_hostileIdsNeverTouchOutsideOrReservedFiles()
{
    // Both preset files have real content, so a profile written over either of them would show in
    // the byte comparison below.
    const QByteArray escPresets = R"({"version":1,"presets":[{"id":"e1","name":"Mine","neutral":1000}]})";
    const QByteArray userPresets = R"({"version":1,"presets":[{"id":"u1","kind":"ffb","name":"Soft","data":{}}]})";
    writeBytes(filePath("esc_presets.json"), escPresets);
    writeBytes(filePath("user_presets.json"), userPresets);
    // A profile's path is the folder, the id and ".json". "../escape" would land beside the
    // folder, "sub/inner" in a subfolder, "config" on the configuration, and "ESC_PRESETS" on the
    // presets where case is ignored. A backslash separates folders on some systems, and a null
    // character can end a path early in system calls.
    const QStringList hostile{"../escape", "sub/inner", "..", ".", "config", "ESC_PRESETS",
                              "user_presets", "a\\b", QStringLiteral("nul") + QChar(0) + "x"};
    for (int i = 0; i < hostile.size(); ++i) {
        const QJsonObject o{{"id", hostile[i]}, {"name", QStringLiteral("Hostile %1").arg(i)}};
        // The file names are ordinary, so it has to be the id inside that gets each file rejected.
        writeBytes(filePath(QStringLiteral("hostile%1.json").arg(i)), QJsonDocument(o).toJson());
    }
    // One usable profile, so the count of 1 below means exactly this one and no Default is
    // created.
    const QString realId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    writeProfile(realId + ".json", realId, QStringLiteral("Real"));
    // Taken before the manager starts, so anything that appears beside the profiles folder shows
    // as a difference.
    const QStringList outsideBefore = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    {
        auto m = makeManager();
        QVERIFY(m->loadProblem().isEmpty());
        QCOMPARE(m->profileCount(), 1);
        QCOMPARE(m->activeProfileId(), realId);
        QCOMPARE(m->activeProfileName(), QStringLiteral("Real"));
        // The reserved file is still read for its own purpose although it is no profile.
        QCOMPARE(m->escPresets().size(), 1);
        // Creating, saving and the shutdown at the end of the scope are three chances to write a
        // wrong path.
        m->createProfile(QStringLiteral("Second"));
        m->saveActiveProfile();
    }

    // Nothing appeared beside the profiles folder, and the folder's own files are intact.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
    QVERIFY(!QFile::exists(m_dir->path() + "/escape.json"));
    QVERIFY(!QFile::exists(filePath("sub")));
    QCOMPARE(readBytes(filePath("esc_presets.json")), escPresets);
    QCOMPARE(readBytes(filePath("user_presets.json")), userPresets);
    QCOMPARE(readObject(filePath("config.json")).value("lastActiveProfileId").toString(), realId);
    // Rejected files are left in place and not cleaned up.
    for (int i = 0; i < hostile.size(); ++i)
        QVERIFY(QFile::exists(filePath(QStringLiteral("hostile%1.json").arg(i))));
}

void TestProfileManager::load_fileNamedOtherThanItsId()
{
    // The id decides where a profile is saved, not the file it came from: this one is written to
    // abc.json, and renamed.json stays.
    writeProfile("renamed.json", "abc", "Moved");
    {
        auto m = makeManager();
        QCOMPARE(m->activeProfileId(), QStringLiteral("abc"));
        QVERIFY(m->saveActiveProfile());
        QVERIFY(QFile::exists(filePath("abc.json")));
        QVERIFY(QFile::exists(filePath("renamed.json")));
    }
    // At the next start both files carry the id; one profile is loaded.
    auto m = makeManager();
    // Two files with the same id must not become two profiles, as both would be saved to abc.json.
    QCOMPARE(m->profileCount(), 1);
    QCOMPARE(m->activeProfileName(), QStringLiteral("Moved"));
}

void TestProfileManager::load_ownFileWinsOverStrayCopy()
{
    // A copy made beside the file (say, in a file manager) must never be written over it.
    // Copies are made before and after the file and named to list before and after it, so
    // that in name, creation and most other orders a copy is read after the file.
    writeProfile("0 copy.json", "abc", "Stray first");
    writeProfile("abc.json", "abc", "Original");
    writeProfile("zz copy.json", "abc", "Stray last");
    // Kept to show that the copy which lost is neither rewritten nor removed at shutdown.
    const QByteArray stray = readBytes(filePath("zz copy.json"));
    {
        auto m = makeManager();
        QCOMPARE(m->profileCount(), 1);
        QCOMPARE(m->activeProfileName(), QStringLiteral("Original"));
    }
    QCOMPARE(readObject(filePath("abc.json")).value("name").toString(), QStringLiteral("Original"));
    QCOMPARE(readBytes(filePath("zz copy.json")), stray);
}

void TestProfileManager::load_configNamingMissingProfile()
{
    // Created in the order b, a, c, so that finding a active and b at index 1 can only come from
    // sorting by id.
    writeProfile("b.json", "b", "Bee");
    writeProfile("a.json", "a", "Ay");
    writeProfile("c.json", "c", "Sea");
    // The active id names no profile, so the first one by id is used. The number 7 under rc_boat
    // is not a string and reads as an empty id.
    writeBytes(filePath("config.json"),
               R"({"version":1,"lastActiveProfileId":"gone","lastActiveByType":{"rc_car":"gone","rc_boat":7}})");
    auto m = makeManager();
    QCOMPARE(m->activeProfileId(), QStringLiteral("a"));
    // Falling back to a at load does not replace the remembered id; only a real switch does.
    QCOMPARE(m->lastActiveByType().value("rc_car"), QStringLiteral("gone"));
    QCOMPARE(m->lastActiveByType().value("rc_boat"), QString());
    QCOMPARE(m->allProfiles().size(), 3);
    QCOMPARE(m->allProfiles().at(1).id, QStringLiteral("b"));

    // Stale entries are written back as they are.
    m->setActiveProfile("c");
    const QJsonObject byType = readObject(filePath("config.json")).value("lastActiveByType").toObject();
    QCOMPARE(byType.value("rc_car").toString(), QStringLiteral("c"));
    QCOMPARE(byType.value("rc_boat").toString(), QString());
    // Needed because a missing key would read as an empty string too, and the line above would
    // pass.
    QVERIFY(byType.contains("rc_boat"));
}

void TestProfileManager::createProfile_names_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("expected");
    // A taken name gets the lowest number from 2 upwards that is free, and case is ignored in the
    // comparison. The new name keeps the spelling that was asked for.
    QTest::newRow("empty gives New Profile") << QStringList{"Car"} << "" << "New Profile";
    QTest::newRow("taken New Profile") << QStringList{"New Profile"} << "" << "New Profile (2)";
    QTest::newRow("taken ignoring case") << QStringList{"new profile"} << "" << "New Profile (2)";
    QTest::newRow("number follows the base") << QStringList{"A", "A (2)"} << "A" << "A (3)";
    QTest::newRow("numbered name itself free") << QStringList{"A (2)"} << "A" << "A";
    QTest::newRow("default counts as Default") << QStringList{"Default"} << "default" << "default (2)";
    // Creating keeps the outer blanks, whereas renameProfile() trims them.
    QTest::newRow("blanks kept") << QStringList{} << " Spaced " << " Spaced ";
    // A, A (2) and "a (3)" are taken, so 4 is the first free number; the existing A (5) does not
    // push it to 6.
    QTest::newRow("first gap is taken") << QStringList{"A", "a (3)", "A (2)", "A (5)"} << "A" << "A (4)";
    // The number in the requested name is not taken apart: "A (2)" as a whole is the base, and "A
    // (2) (2)" is taken, which gives "A (2) (3)".
    QTest::newRow("a numbered base") << QStringList{"A (2)", "A (2) (2)", "A (3)"} << "A (2)" << "A (2) (3)";
}

void TestProfileManager::createProfile_names()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, requested);
    QFETCH(QString, expected);
    // The files become p0, p1 and so on, each named after its id. With an empty list the manager
    // starts with its own Default.
    for (int i = 0; i < existing.size(); ++i)
        writeProfile(QStringLiteral("p%1.json").arg(i), QStringLiteral("p%1").arg(i), existing[i]);
    auto m = makeManager();
    SignalLog log(m.get());
    const QString activeBefore = m->activeProfileId();
    const QString id = m->createProfile(requested);
    QCOMPARE(m->profileById(id)->name, expected);
    // One list signal and no active signal: creating a profile does not switch to it.
    QCOMPARE(log.entries, QStringList{"list"});
    QCOMPARE(m->activeProfileId(), activeBefore);
    QCOMPARE(readObject(m->profileFilePath(id)).value("name").toString(), expected);
}

// The names the manager keeps track of follow every way a profile's name comes or goes.
void TestProfileManager::createProfile_namesFollowRenameDeleteAndReload()
{
    writeProfile("a.json", "a", "A");
    writeProfile("a2.json", "a2", "A (2)");
    writeProfile("a3.json", "a3", "A (3)");
    auto m = makeManager();
    // Renaming a2 frees "A (2)", which the next profile asking for "A" receives. In the same way,
    // deleting a3 frees "A (3)" for the duplicate, and renaming a frees the plain "A".
    QVERIFY(m->renameProfile("a2", "B"));
    const QString second = m->createProfile("A");
    QCOMPARE(m->profileById(second)->name, QStringLiteral("A (2)"));
    QVERIFY(m->deleteProfile("a3"));
    QCOMPARE(m->profileById(m->duplicateProfile("a", "A"))->name, QStringLiteral("A (3)"));
    QVERIFY(m->renameProfile("a", "C"));
    QCOMPARE(m->profileById(m->createProfile("A"))->name, QStringLiteral("A"));
    m.reset();
    auto again = makeManager();
    // The profiles are now named C, B, A (2), A (3) and A. The names were collected anew from the
    // files, so asking for "a" finds 4 as the first free number.
    QCOMPARE(again->profileById(again->createProfile("a"))->name, QStringLiteral("a (4)"));
}

void TestProfileManager::createProfile_takesActiveVehicleType()
{
    writeProfile("h.json", "h", "Heli", "rc_helicopter");
    auto m = makeManager();
    Profile *heli = m->activeProfile();
    heli->axisSettings.escMode = 2; // not copied
    const QString id = m->createProfile("Second heli");
    const Profile *p = m->profileById(id);
    QCOMPARE(p->vehicleType, QStringLiteral("rc_helicopter"));
    // The active profile supplies only its vehicle type; the settings of the new one start at
    // their defaults.
    QCOMPARE(p->axisSettings.escMode, 0);
    QVERIFY(p->createdAt.isValid());
    QCOMPARE(p->createdAt, p->modifiedAt);
    // The section is written for helicopters only, so its presence shows that the file was saved
    // with the right type.
    QVERIFY(readObject(m->profileFilePath(id)).contains("helicopterConfig"));
}

void TestProfileManager::duplicateProfile_namesAndCopies()
{
    writeProfile("x.json", "x", "X", "rc_car", "2020-01-01T00:00:00");
    auto m = makeManager();
    // Changed in memory and not saved, so finding 77 in the copy shows that duplicates are made
    // from memory and not from the file.
    m->activeProfile()->ledSettings.ledCount = 77;
    SignalLog log(m.get());

    // Without a name the copy is called after its source with " (Copy)" added. The second one
    // finds that name taken and goes through the usual numbering, which gives "X (Copy) (2)".
    const QString first = m->duplicateProfile("x", QString());
    const QString second = m->duplicateProfile("x", QString());
    const QString named = m->duplicateProfile("x", "Named");
    QCOMPARE(m->profileById(first)->name, QStringLiteral("X (Copy)"));
    QCOMPARE(m->profileById(second)->name, QStringLiteral("X (Copy) (2)"));
    QCOMPARE(m->profileById(named)->name, QStringLiteral("Named"));
    QCOMPARE(m->profileById(first)->ledSettings.ledCount, 77);
    // The copy gets a fresh stamp instead of the source's 2020 date.
    QVERIFY(m->profileById(first)->modifiedAt > QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    QVERIFY(QFile::exists(m->profileFilePath(second)));
    QCOMPARE(m->activeProfileId(), QStringLiteral("x"));

    // An unknown source gives an empty id and one error, and nothing is added to the list.
    QVERIFY(m->duplicateProfile("nope", "Y").isEmpty());
    QCOMPARE(log.entries, (QStringList{"list", "list", "list", "error:Source profile not found: nope"}));
    QCOMPARE(m->profileCount(), 4);
}

void TestProfileManager::renameProfile_rules()
{
    writeProfile("a.json", "a", "A");
    writeProfile("b.json", "b", "B");
    // Makes a the active profile, so the two kinds of rename can be told apart: only the active
    // one also sends activeProfileChanged.
    writeBytes(filePath("config.json"), R"({"lastActiveProfileId":"a"})");
    auto m = makeManager();
    SignalLog log(m.get());

    QVERIFY(m->renameProfile("a", "  Alpha  "));
    QCOMPARE(m->profileById("a")->name, QStringLiteral("Alpha"));
    QCOMPARE(readObject(filePath("a.json")).value("name").toString(), QStringLiteral("Alpha"));
    // The active id has not changed, but the signal is sent all the same, after the list signal,
    // since the active profile's name is new.
    QCOMPARE(log.entries, (QStringList{"list", "active:a"}));
    QCOMPARE(m->activeProfileName(), QStringLiteral("Alpha"));

    // The same name: success without a save or a signal.
    log.entries.clear();
    // With the file gone, even a save of unchanged content would show, because it would create the
    // file again.
    QFile::remove(filePath("a.json"));
    // Trimmed first, so "Alpha " equals the current name.
    QVERIFY(m->renameProfile("a", "Alpha "));
    QVERIFY(log.entries.isEmpty());
    QVERIFY(!QFile::exists(filePath("a.json")));

    // Another profile's name, ignoring case; the message names the other profile as stored.
    QVERIFY(!m->renameProfile("a", "b"));
    QCOMPARE(log.entries, QStringList{"error:There is already a profile named \"B\""});
    QCOMPARE(m->profileById("a")->name, QStringLiteral("Alpha"));

    log.entries.clear();
    QVERIFY(!m->renameProfile("a", "   "));
    QVERIFY(!m->renameProfile("zz", "Z"));
    QCOMPARE(log.entries, (QStringList{"error:Profile name cannot be empty", "error:Profile not found: zz"}));

    // A change of case alone is a rename; an inactive profile gets no activeProfileChanged.
    log.entries.clear();
    // The check for taken names has to leave out the profile itself, or "b" would collide with its
    // own "B".
    QVERIFY(m->renameProfile("b", "b"));
    QCOMPARE(m->profileById("b")->name, QStringLiteral("b"));
    QCOMPARE(log.entries, QStringList{"list"});
}

void TestProfileManager::deleteProfile_activeCarPicksSuccessor()
{
    // The helicopter comes first by id, so choosing b shows that the vehicle type counts before
    // the order. Among the cars left, b comes before d.
    writeProfile("a.json", "a", "Heli", "rc_helicopter");
    writeProfile("b.json", "b", "Car one");
    writeProfile("c.json", "c", "Car two");
    writeProfile("d.json", "d", "Car three");
    writeBytes(filePath("config.json"), R"({"lastActiveProfileId":"c"})");
    auto m = makeManager();
    QCOMPARE(m->activeProfileId(), QStringLiteral("c"));

    QStringList seenDuringSwitch;
    // Notes the list at the moment of the switch. The profile being deleted is still in it, so a
    // listener can look it up before it goes.
    connect(m.get(), &ProfileManager::activeProfileChanged, this, [&] {
        for (const Profile &p : m->allProfiles())
            seenDuringSwitch << p.id;
    });
    SignalLog log(m.get());
    // Switching away saves the profile that is left, which could bring c.json back. The file has
    // to be gone at the end even so.
    m->activeProfile()->name = QStringLiteral("Edited before delete");
    QVERIFY(m->deleteProfile("c"));
    // The switch is announced before the list change, so listeners never refresh the list while
    // the active profile is already missing.
    QCOMPARE(log.entries, (QStringList{"active:b", "list"}));
    QCOMPARE(m->activeProfileId(), QStringLiteral("b"));
    QCOMPARE(seenDuringSwitch, (QStringList{"a", "b", "c", "d"}));
    QVERIFY(!QFile::exists(filePath("c.json")));
    QCOMPARE(m->profileCount(), 3);
    QCOMPARE(readObject(filePath("config.json")).value("lastActiveProfileId").toString(), QStringLiteral("b"));
}

void TestProfileManager::deleteProfile_activeWithoutSameTypePicksFirst()
{
    writeProfile("a.json", "a", "Car");
    writeProfile("b.json", "b", "Other car");
    // The only helicopter: once it is deleted there is no successor of its type, and the first
    // profile by id takes over.
    writeProfile("c.json", "c", "Heli", "rc_helicopter");
    writeBytes(filePath("config.json"), R"({"lastActiveProfileId":"c"})");
    auto m = makeManager();
    SignalLog log(m.get());
    QVERIFY(m->deleteProfile("c"));
    QCOMPARE(log.entries, (QStringList{"active:a", "list"}));
}

void TestProfileManager::deleteProfile_inactiveAndLast()
{
    writeProfile("a.json", "a", "A");
    writeProfile("b.json", "b", "B");
    auto m = makeManager();
    SignalLog log(m.get());
    QVERIFY(m->deleteProfile("b"));
    QCOMPARE(log.entries, QStringList{"list"});
    QVERIFY(!QFile::exists(filePath("b.json")));

    log.entries.clear();
    // The last profile cannot be deleted, so there is one to be active at any time.
    QVERIFY(!m->deleteProfile("a"));
    // Only one profile is left here too, yet the error is about the unknown id: that check comes
    // before the one for the last profile.
    QVERIFY(!m->deleteProfile("b"));
    QCOMPARE(log.entries, (QStringList{"error:Cannot delete the last profile", "error:Profile not found: b"}));
    QCOMPARE(m->profileCount(), 1);
    QVERIFY(QFile::exists(filePath("a.json")));
}

void TestProfileManager::setActiveProfile_sameIdWritesNothing()
{
    writeProfile("a.json", "a", "A");
    writeProfile("b.json", "b", "B");
    auto m = makeManager();
    SignalLog log(m.get());
    // Removed so that a save of a would show by the file coming back. The configuration serves the
    // same end, as loading existing profiles did not create it.
    QFile::remove(filePath("a.json"));
    QVERIFY(!QFile::exists(filePath("config.json")));
    // Choosing the profile that is already active counts as success, though nothing is saved or
    // announced.
    QVERIFY(m->setActiveProfile("a"));
    QVERIFY(log.entries.isEmpty());
    QVERIFY(!QFile::exists(filePath("a.json")));
    QVERIFY(!QFile::exists(filePath("config.json")));

    QVERIFY(!m->setActiveProfile("x"));
    QCOMPARE(log.entries, QStringList{"error:Profile not found: x"});

    // Switching saves the profile left and the configuration.
    log.entries.clear();
    QVERIFY(m->setActiveProfile("b"));
    QCOMPARE(log.entries, QStringList{"active:b"});
    // The file removed above is back, because leaving a profile saves it.
    QVERIFY(QFile::exists(filePath("a.json")));
    QCOMPARE(readObject(filePath("config.json")).value("lastActiveProfileId").toString(), QStringLiteral("b"));
}

void TestProfileManager::importProfile_validFile()
{
    writeProfile("car.json", "car", "Car", "rc_car", "2020-01-01T00:00:00");
    auto m = makeManager();
    // Saved right after the change because the import reads the file: 1000 can reach the new
    // profile only through the disk.
    m->activeProfile()->axisSettings.escNeutral = 1000;
    QVERIFY(m->saveActiveProfile());
    SignalLog log(m.get());

    QString newId;
    // The imported file belongs to a loaded profile, so both its id and its name are taken. The
    // import gives a new id and turns "Car" into "Car (2)" instead of overwriting or refusing.
    QVERIFY(m->importProfile(filePath("car.json"), &newId));
    QVERIFY(!newId.isEmpty());
    QVERIFY(newId != QStringLiteral("car"));
    const Profile *p = m->profileById(newId);
    QCOMPARE(p->name, QStringLiteral("Car (2)"));
    QCOMPARE(p->axisSettings.escNeutral, 1000);
    // The copy counts as new, so the file's date is not taken over.
    QVERIFY(p->createdAt > QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    QCOMPARE(p->createdAt, p->modifiedAt);
    QCOMPARE(log.entries, QStringList{"list"});
    QCOMPARE(m->activeProfileId(), QStringLiteral("car"));
    QCOMPARE(readObject(m->profileFilePath(newId)).value("id").toString(), newId);
    // The argument for the new id may be left out. Two imports and the original make three
    // profiles.
    QVERIFY(m->importProfile(filePath("car.json")));
    QCOMPARE(m->profileCount(), 3);
}

void TestProfileManager::importProfile_invalidFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // Content that is not a JSON object is a format error; an object without a usable id and name
    // is a data error.
    QTest::newRow("not JSON") << QByteArray("{\"id\": ") << "Invalid profile file format";
    QTest::newRow("array") << QByteArray("[{\"id\":\"a\",\"name\":\"b\"}]") << "Invalid profile file format";
    QTest::newRow("no name") << QByteArray(R"({"id":"a"})") << "Invalid profile data";
    QTest::newRow("id not a string") << QByteArray(R"({"id":5,"name":"N"})") << "Invalid profile data";
    // Empty content means that the test writes no file at all. The %1 stands for the path, which
    // the test fills in.
    QTest::newRow("missing file") << QByteArray() << "Failed to open file: %1";
}

void TestProfileManager::importProfile_invalidFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = m_dir->path() + "/import.json";
    if (!content.isEmpty())
        writeBytes(path, content);
    auto m = makeManager();
    SignalLog log(m.get());
    // The value has to survive: on failure the caller's variable is not written.
    QString newId = QStringLiteral("untouched");
    QVERIFY(!m->importProfile(path, &newId));
    const QString expected = message.contains("%1") ? message.arg(path) : message;
    QCOMPARE(log.entries, QStringList{"error:" + expected});
    QCOMPARE(newId, QStringLiteral("untouched"));
    QCOMPARE(m->profileCount(), 1);
}

void TestProfileManager::ensureProfileForVehicle_createsHelicopter()
{
    writeProfile("car.json", "car", "Car");
    auto m = makeManager();
    SignalLog log(m.get());
    QString typeSeenByListeners;
    // Notes the new profile's type as a listener sees it at the moment the list signal arrives.
    connect(m.get(), &ProfileManager::profileListChanged, this, [&] {
        for (const Profile &p : m->allProfiles()) {
            if (p.id != QStringLiteral("car"))
                typeSeenByListeners = p.vehicleType;
        }
    });

    // The empty name leads to "New Profile", as in createProfile().
    const QString id = m->ensureProfileForVehicle("rc_helicopter", QString());
    QCOMPARE(m->activeProfileId(), id);
    QCOMPARE(m->activeVehicleType(), QStringLiteral("rc_helicopter"));
    QCOMPARE(m->activeProfileName(), QStringLiteral("New Profile"));
    QCOMPARE(log.entries, (QStringList{"list", "active:" + id}));
    // The profile is announced while it still has the type of the active car, and gets the
    // requested type afterwards. A listener to the list signal cannot rely on a new profile's
    // type; the file and the manager show rc_helicopter once the call returns.
    QCOMPARE(typeSeenByListeners, QStringLiteral("rc_car"));
    QCOMPARE(readObject(m->profileFilePath(id)).value("vehicleType").toString(), QStringLiteral("rc_helicopter"));

    // Asked again, or for the type already active, nothing changes.
    log.entries.clear();
    // The active profile already has this type, so the name "Other" is ignored and the active id
    // comes back.
    QCOMPARE(m->ensureProfileForVehicle("rc_helicopter", "Other"), id);
    QVERIFY(log.entries.isEmpty());
    // Back to the car: the remembered car profile.
    QCOMPARE(m->ensureProfileForVehicle("rc_car", QString()), QStringLiteral("car"));
    QCOMPARE(log.entries, QStringList{"active:car"});
}

void TestProfileManager::profileForVehicleType_rules()
{
    // The dates separate the rules. d is the oldest car, so finding it shows that a name beats the
    // date; b and c have equal times, which leaves the id to decide; e is the newest of all but no
    // car.
    writeProfile("a.json", "a", "Old", "rc_car", "2024-01-01T10:00:00");
    writeProfile("b.json", "b", "Newest", "rc_car", "2024-03-01T10:00:00");
    writeProfile("c.json", "c", "Same time", "rc_car", "2024-03-01T10:00:00");
    writeProfile("d.json", "d", "Pick me", "rc_car", "2023-01-01T10:00:00");
    writeProfile("e.json", "e", "Heli", "rc_helicopter", "2025-01-01T10:00:00");
    // Both remembered ids are unusable in different ways: "deleted" does not exist, and a exists
    // but is no helicopter.
    writeBytes(filePath("config.json"),
               R"({"lastActiveProfileId":"a","lastActiveByType":{"rc_car":"deleted","rc_helicopter":"a"}})");
    auto m = makeManager();
    // The remembered car profile is gone: the name rule, ignoring case.
    QCOMPARE(m->profileForVehicleType("rc_car", "PICK ME"), QStringLiteral("d"));
    // No name matches: the latest change, the earlier id on equal times.
    QCOMPARE(m->profileForVehicleType("rc_car", "nothing"), QStringLiteral("b"));
    // The remembered helicopter profile is a car now: ignored.
    QCOMPARE(m->profileForVehicleType("rc_helicopter", QString()), QStringLiteral("e"));
    // A type without profiles gives an empty id. Nothing is created here, unlike in
    // ensureProfileForVehicle().
    QCOMPARE(m->profileForVehicleType("rc_boat", QString()), QString());
    // A remembered profile that still fits wins over the other rules.
    m->setActiveProfile("c");
    QCOMPARE(m->profileForVehicleType("rc_car", "Pick me"), QStringLiteral("c"));
}

void TestProfileManager::sectionSetters_announceOrSave()
{
    writeProfile("a.json", "a", "A", "rc_car", "2020-01-01T00:00:00");
    auto m = makeManager();
    SignalLog log(m.get());
    // Taken before the setters run, to show that those which send a signal leave the file alone.
    const QByteArray before = readBytes(filePath("a.json"));

    rigvane::AxisSettings axes;
    axes.escNeutral = 1001;
    m->setAxisSettings(axes);
    m->setAutoStartEnabled(true);
    rigvane::LedSettings led;
    led.ledCount = 5;
    m->setLedSettings(led);
    rigvane::ButtonMappingSet buttons;
    buttons.mappings.append(rigvane::ButtonMapping());
    m->setButtonMappings(buttons);
    rigvane::HelicopterConfig heli;
    heli.motorChannel = 11;
    // The helicopter settings are kept in memory although the active profile is a car; its file
    // would not contain them.
    m->setHelicopterConfig(heli);
    // Five setters, five signals, each with the active profile's id.
    QCOMPARE(log.entries, QStringList(5, QStringLiteral("modified:a")));
    QCOMPARE(readBytes(filePath("a.json")), before);
    QCOMPARE(m->axisSettings().escNeutral, 1001);
    QCOMPARE(m->autoStartEnabled(), true);
    QCOMPARE(m->ledSettings().ledCount, 5);
    QCOMPARE(m->buttonMappings().mappings.size(), 1);
    QCOMPARE(m->helicopterConfig().motorChannel, 11);
    // Announcing setters move the change date forward in memory even though nothing is saved yet.
    QVERIFY(m->activeProfile()->modifiedAt > QDateTime(QDate(2020, 1, 1), QTime(0, 0)));

    log.entries.clear();
    // The other kind of setter: it saves at once and sends no signal. The values end up under
    // "rigvane" in the device section.
    m->setTransmitterConnection("COM9", 400000);
    QCOMPARE(readObject(filePath("a.json")).value("deviceConnections").toObject().value("rigvane").toObject(),
             (QJsonObject{{"portName", "COM9"}, {"baudRate", 400000}}));
    // The saving setter also wrote what the announcing ones changed.
    QCOMPARE(readObject(filePath("a.json")).value("ledSettings").toObject().value("ledCount").toInt(), 5);
    rigvane::DeviceIdentity wheel;
    wheel.productName = QStringLiteral("Wheel");
    m->setWheelBaseDevice(wheel);
    rigvane::DeviceIdentity pedals;
    pedals.productName = QStringLiteral("Pedals");
    m->setPedalsDevice(pedals);
    rigvane::DeviceIdentity shifter;
    shifter.productName = QStringLiteral("Shifter");
    m->setShifterDevice(shifter);
    rigvane::WheelFfbSettings ffb;
    ffb.strength = 0.5f;
    QVERIFY(m->setWheelFfbSettings(ffb));
    QVERIFY(log.entries.isEmpty());
    const QJsonObject saved = readObject(filePath("a.json"));
    // Only devices that have been set get a key; the section of a default profile is an empty
    // object.
    QCOMPARE(saved.value("deviceConnections").toObject().keys(),
             (QStringList{"pedals", "rigvane", "shifter", "wheelBase"}));
    QCOMPARE(saved.value("wheelFfb").toObject().value("strength").toDouble(), 0.5);
    QCOMPARE(m->deviceConnections().shifter.productName, QStringLiteral("Shifter"));
    QCOMPARE(m->wheelFfbSettings().strength, 0.5f);
}

void TestProfileManager::saveProfile_failedWriteReportsAndKeepsOld()
{
    writeProfile("a.json", "a", "A");
    writeProfile("b.json", "b", "Blocked");
    auto m = makeManager();
    // A folder where the file should go: the write cannot replace it (root or not).
    QVERIFY(QFile::remove(filePath("b.json")));
    // A rename cannot replace a folder that is not empty with a file, whatever rights the process
    // has. The file inside also shows whether the failed save removed anything.
    QVERIFY(QDir().mkpath(filePath("b.json/keep")));
    writeBytes(filePath("b.json/keep/data.txt"), "precious");
    SignalLog log(m.get());

    QVERIFY(!m->saveProfile("b"));
    QCOMPARE(log.entries.size(), 1);
    verifySaveError(log.entries.at(0), "Blocked", filePath("b.json"));
    QCOMPARE(readBytes(filePath("b.json/keep/data.txt")), QByteArray("precious"));
    // No temporary file is left behind.
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"a.json", "b.json"}));

    // An operation that saves still succeeds and keeps the change in memory.
    log.entries.clear();
    // The rename counts as done although its save fails. The name changes before the save, so the
    // error carries "Renamed", and it arrives ahead of the list signal.
    QVERIFY(m->renameProfile("b", "Renamed"));
    QCOMPARE(log.entries.size(), 2);
    verifySaveError(log.entries.at(0), "Renamed", filePath("b.json"));
    QCOMPARE(log.entries.at(1), QStringLiteral("list"));
    QCOMPARE(m->profileById("b")->name, QStringLiteral("Renamed"));
    QVERIFY(!m->saveProfile("missing"));
}

void TestProfileManager::saveProfile_failedWriteOverExistingFileKeepsIt()
{
    writeProfile("a.json", "a", "A");
    auto m = makeManager();
    const QByteArray before = readBytes(filePath("a.json"));
    if (!setImmutable(filePath("a.json"), true))
        QSKIP("This file system or user cannot make a file immutable");
    m->activeProfile()->name = QStringLiteral("Changed");
    SignalLog log(m.get());
    // The result is kept and checked later: the flag has to come off before any check can end the
    // test, or the directory could not be removed afterwards.
    const bool saved = m->saveProfile("a");
    QVERIFY(setImmutable(filePath("a.json"), false));
    QVERIFY(!saved);
    QCOMPARE(log.entries.size(), 1);
    verifySaveError(log.entries.at(0), "Changed", filePath("a.json"));
    // The failed save must leave the old content whole, neither emptied nor half replaced.
    QCOMPARE(readBytes(filePath("a.json")), before);
    // A temporary file from the failed save would show in this list.
    QCOMPARE(QDir(folder()).entryList(QDir::Files), (QStringList{"a.json"}));
}

void TestProfileManager::newProfiles_unwritableFolder_notListedNorActive_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("create") << QStringLiteral("create");
    QTest::newRow("duplicate") << QStringLiteral("duplicate");
    QTest::newRow("import") << QStringLiteral("import");
}

// A profile that never reached the disk would be gone at the next start: it is not listed, not
// made active, and the user is told which file failed and why.
void TestProfileManager::newProfiles_unwritableFolder_notListedNorActive()
{
    QFETCH(QString, operation);
    writeProfile("a.json", "a", "A");
    // Placed beside the profiles folder, since the folder itself is about to be moved away.
    const QString importFile = m_dir->filePath(QStringLiteral("import.json"));
    writeBytes(importFile, R"({"id":"c","name":"Imported"})");
    auto m = makeManager();
    // The profile is active already, so this succeeds without writing anything.
    QVERIFY(m->setActiveProfile("a"));
    // The folder turns into a plain file: nothing can be written into it, root or not.
    QVERIFY(QDir().rename(folder(), folder() + QStringLiteral(".away")));
    writeBytes(folder(), "not a folder");
    SignalLog log(m.get());

    QString id = QStringLiteral("unset");
    if (operation == QLatin1String("create")) {
        id = m->createProfile(QStringLiteral("Track day"));
    } else if (operation == QLatin1String("duplicate")) {
        id = m->duplicateProfile("a", QStringLiteral("Track day"));
    } else {
        // Import reports failure through its result and must not touch the caller's id. The outer
        // id is cleared by hand so that the shared check below fits all three operations.
        QString newId = QStringLiteral("unset");
        QVERIFY(!m->importProfile(importFile, &newId));
        QCOMPARE(newId, QStringLiteral("unset"));
        id.clear();
    }
    QVERIFY(id.isEmpty());
    QCOMPARE(m->profileCount(), 1);
    QCOMPARE(m->activeProfileId(), QStringLiteral("a"));
    // A single error and no "list" or "active" entry: the new profile was never announced.
    QCOMPARE(log.entries.size(), 1);
    QVERIFY2(log.entries.at(0).startsWith(QStringLiteral("error:Failed to save profile: ")),
             qPrintable(log.entries.at(0)));
    // The file's name contains the new random id, so only its folder can be compared.
    QVERIFY2(log.entries.at(0).contains(QDir::toNativeSeparators(folder()) + QLatin1Char('/')),
             qPrintable(log.entries.at(0)));
    // The real folder is put back while the manager is still alive, so that its saves at shutdown
    // have a place to go.
    QVERIFY(QFile::remove(folder()));
    QVERIFY(QDir().rename(folder() + QStringLiteral(".away"), folder()));
}

// Every profile is written on the way out, whether or not it was handed out or changed; a
// file that already holds exactly the profile's bytes is left alone.
void TestProfileManager::destruction_savesEveryProfileAndConfig()
{
    // Each file has its part: a is changed through a setter, b through a pointer, c not at all,
    // and d is deleted while the manager runs.
    writeProfile("a.json", "a", "A");
    writeProfile("b.json", "b", "B");
    writeProfile("c.json", "c", "C");
    writeProfile("d.json", "d", "D");
    QFile untouched(filePath("c.json"));
    QVERIFY(untouched.open(QIODevice::Append));
    untouched.write("\n");   // not how the manager writes it: the rewrite shows
    untouched.close();
    const QByteArray untouchedBefore = readBytes(filePath("c.json"));
    {
        auto m = makeManager();
        // Changed directly through the pointer, without a setter or a signal, so only a save of
        // every profile can catch it.
        m->profileById("b")->ledSettings.ledCount = 12;
        m->setAutoStartEnabled(true);
        QCOMPARE(m->allProfiles().size(), 4);
        // Not there yet, so the configuration read further down can only come from the destructor.
        QVERIFY(!QFile::exists(filePath("config.json")));
        // Gone from the disk while running: the profile in memory is written back.
        QVERIFY(QFile::remove(filePath("d.json")));
    }
    QCOMPARE(readObject(filePath("b.json")).value("ledSettings").toObject().value("ledCount").toInt(), 12);
    QCOMPARE(readObject(filePath("a.json")).value("autoStartEnabled").toBool(), true);
    const QByteArray cAfter = readBytes(filePath("c.json"));
    QVERIFY(cAfter != untouchedBefore);
    // QJsonDocument ends its text with one line break, and the test had added a second. Finding a
    // single one shows that the file was written anew.
    QVERIFY(!cAfter.endsWith("\n\n"));
    QCOMPARE(readObject(filePath("c.json")).value("name").toString(), QStringLiteral("C"));
    QCOMPARE(readObject(filePath("d.json")).value("name").toString(), QStringLiteral("D"));
    QCOMPARE(readObject(filePath("config.json")).value("lastActiveProfileId").toString(), QStringLiteral("a"));
    // No preset was added, so the shutdown does not leave a preset file behind.
    QVERIFY(!QFile::exists(filePath("esc_presets.json")));
}

void TestProfileManager::damagedActiveProfile_isKeptAndToldWithTheOneUsedInstead_data()
{
    QTest::addColumn<bool>("folderInPlace");
    // The first row fails when the text is parsed; the second fails earlier, as a folder cannot be
    // read like a file.
    QTest::newRow("half-written file") << false;
    QTest::newRow("folder in place") << true;
}

void TestProfileManager::damagedActiveProfile_isKeptAndToldWithTheOneUsedInstead()
{
    QFETCH(bool, folderInPlace);
    QString activeId;
    {
        // A first run sets the scene: Default becomes "Spare", "Mine" becomes active, and the end
        // of the scope writes both along with a configuration that names "Mine".
        auto m = makeManager();
        QVERIFY(m->loadProblem().isEmpty());
        const QString spare = m->activeProfileId();
        m->renameProfile(spare, QStringLiteral("Spare"));
        activeId = m->createProfile(QStringLiteral("Mine"));
        QVERIFY(m->setActiveProfile(activeId));
    }
    const QString path = filePath(activeId + QStringLiteral(".json"));
    // The first 40 bytes end inside the second key, after the opening brace, the autoStartEnabled
    // line and the letters "ax, so the rest can never parse.
    const QByteArray half = readBytes(path).left(40);
    // Removed first so that a folder can take exactly the same path.
    QVERIFY(QFile::remove(path));
    if (folderInPlace) {
        QVERIFY(QDir().mkpath(path));
    } else {
        writeBytes(path, half);
    }
    // Another damaged file beside it is passed over in silence: only the active one is told.
    writeBytes(filePath("other.json"), "{\"id\": ");

    auto m = makeManager();
    QCOMPARE(m->activeProfileName(), QStringLiteral("Spare"));
    const QString told = m->loadProblem();
    // The reason in the middle differs between the two rows, so only the start with the path and
    // the end with the replacement's name are compared.
    QVERIFY2(told.startsWith(QStringLiteral("The active profile file %1 was skipped: ")
                                 .arg(QDir::toNativeSeparators(path))), qPrintable(told));
    QVERIFY2(told.endsWith(QStringLiteral("the profile \"Spare\" is used instead.")), qPrintable(told));
    QVERIFY2(!told.contains(QStringLiteral("other.json")), qPrintable(told));
    // Triggers the shutdown save. The damaged profile was never loaded, so nothing may be written
    // to its path.
    m.reset();
    // Kept as it was, even after the manager saved on its way out.
    if (folderInPlace)
        QVERIFY(QFileInfo(path).isDir());
    else
        QCOMPARE(readBytes(path), half);
}

CADREL_TEST_GUILESS_MAIN(TestProfileManager)
#include "tst_profilemanager.moc"
