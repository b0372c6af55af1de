/*
 * Checks how the profile manager keeps ESC presets and user presets in memory and in two JSON
 * files. Each test gets a new temporary folder and builds managers on it; building a second one on
 * the same folder stands for a restart and shows what loading keeps. Most tests follow a change
 * through three places: the manager's own list, the number of signals sent, and the content of the
 * file. The failure tests put a folder where the file should be, so that saving cannot succeed
 * while the change in memory still has to hold.
 */
#include "profiles/profilemanager.h"

#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using rigvane::EscPreset;
using rigvane::ProfileManager;
using rigvane::UserPreset;

namespace {

// Returns empty bytes when the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each step of this chain gives an empty value on bad input, so a missing or malformed file
// results in an empty array, not an error.
QJsonArray storedPresets(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path)).object().value("presets").toArray();
}

// Creates the folder first, because a test may write its file before a manager exists. The file is
// closed when the function returns, so a manager built afterwards reads the full content. The
// function returns void because QVERIFY leaves it with a plain return on failure.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Keeps the order of the given list, which lets a test compare sorting.
QStringList names(const QList<UserPreset> &presets)
{
    QStringList list;
    for (const UserPreset &p : presets)
        list << p.name;
    return list;
}

} // namespace

// ESC presets and user presets in the profile manager and their two files.
class TestPresets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void escPresets_operationsSaveAndSignal();
    void escPresets_unknownIdChangesNothing();
    void escPresets_loadRules();
    void escPresets_removeLeavesProfileReference();
    void escPresets_failedWriteReportsAndStillApplies();

    void userPresets_saveOverExistingNameInOtherCase();
    void userPresets_kindsAreSeparate();
    void userPresets_refusedInput();
    void userPresets_renameAndRemove();
    void userPresets_listSortedByName();
    void userPresets_loadRulesAndRoundTrip();
    void userPresets_failedWriteReportsAndStillApplies();

private:
    // A subfolder of the temporary directory, so nothing exists at this path until a test or the
    // manager creates it.
    QString folder() const { return m_dir->path() + QStringLiteral("/profiles"); }
    QString escFile() const { return folder() + QStringLiteral("/esc_presets.json"); }
    QString userFile() const { return folder() + QStringLiteral("/user_presets.json"); }
    // Can be called repeatedly within a test. A later manager knows just what the files in the
    // folder tell it.
    std::unique_ptr<ProfileManager> makeManager()
    {
        return std::make_unique<ProfileManager>(folder(), nullptr);
    }

    // Set between init and cleanup; the path helpers above dereference it and must not be used
    // outside that time.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A new directory for each test keeps presets saved by one test from being loaded in the next.
void TestPresets::init()
{
    cadreltest::failOnUnexpectedWarnings();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Destroying the QTemporaryDir deletes the folder and its files. Qt Test calls this after a failed
// test as well.
void TestPresets::cleanup()
{
    m_dir.reset();
}

// Follows two presets through add, update, rename and remove, and expects one signal for each
// successful change: two after the additions, four after update and rename, five after the
// removal.
void TestPresets::escPresets_operationsSaveAndSignal()
{
    auto m = makeManager();
    QSignalSpy changed(m.get(), &ProfileManager::escPresetsChanged);
    const QString a = m->addEscPreset(QStringLiteral("Hobbywing"), 990, 1800, 180);
    // An empty name and out-of-the-ordinary numbers are accepted: adding does not validate or
    // limit them, as the checks below show for the name and for 99999.
    const QString b = m->addEscPreset(QString(), -5, 99999, 0);
    QCOMPARE(changed.size(), 2);
    // 36 characters is the length of a UUID written without braces.
    QCOMPARE(a.size(), 36);
    QCOMPARE(m->escPresets().size(), 2);
    QCOMPARE(m->findEscPreset(b)->name, QString());
    QCOMPARE(m->findEscPreset(b)->fullForward, 99999);

    QVERIFY(m->updateEscPreset(a, 1000, 1700, 300));
    QVERIFY(m->renameEscPreset(a, QStringLiteral("  Spaced  ")));
    QCOMPARE(changed.size(), 4);
    // The spaces around the name are kept, unlike in user preset names, which are trimmed.
    QCOMPARE(*m->findEscPreset(a), (EscPreset{a, "  Spaced  ", 1000, 1700, 300}));

    const QByteArray text = readBytes(escFile());
    // Pins the file's layout: four-space indentation and sorted keys, which puts fullForward
    // first.
    QVERIFY(text.startsWith("{\n    \"presets\": [\n        {\n            \"fullForward\": 1700,"));
    const QJsonArray stored = storedPresets(escFile());
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).toObject(),
             (QJsonObject{{"id", a}, {"name", "  Spaced  "}, {"neutral", 1000},
                          {"fullForward", 1700}, {"fullReverse", 300}}));
    QCOMPARE(QJsonDocument::fromJson(text).object().value("version").toInt(), 1);

    QVERIFY(m->removeEscPreset(a));
    QCOMPARE(changed.size(), 5);
    QVERIFY(!m->findEscPreset(a));
    QCOMPARE(storedPresets(escFile()).size(), 1);
    // An ESC preset without a name is stored, but not loaded again.
    m.reset();
    // One entry is still in the file, the one without a name, yet the new manager loads none.
    QCOMPARE(makeManager()->escPresets().size(), 0);
}

// Operations on an unknown id return false and have no side effects: no change signal, no error
// and no file. The last check also shows that building a manager does not create the file.
void TestPresets::escPresets_unknownIdChangesNothing()
{
    auto m = makeManager();
    QSignalSpy changed(m.get(), &ProfileManager::escPresetsChanged);
    QSignalSpy errors(m.get(), &ProfileManager::errorOccurred);
    QVERIFY(!m->updateEscPreset("nope", 1, 2, 3));
    QVERIFY(!m->renameEscPreset("nope", "x"));
    QVERIFY(!m->removeEscPreset("nope"));
    QVERIFY(!m->findEscPreset("nope"));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(errors.size(), 0);
    QVERIFY(!QFile::exists(escFile()));
}

// Three of the six entries load. An entry needs an id and a name, and the 42 is skipped as no
// object, while a repeated id is allowed.
void TestPresets::escPresets_loadRules()
{
    writeBytes(escFile(), R"({"version":1,"presets":[
        {"id":"dup","name":"First","neutral":1000,"fullForward":1700,"fullReverse":300},
        {"id":"dup","name":"Second"},
        {"id":"n","name":"No values","neutral":1000.5,"fullForward":"1","fullReverse":null},
        {"name":"No id"},
        {"id":"noname"},
        42]})");
    auto m = makeManager();
    const QList<EscPreset> list = m->escPresets();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(1), (EscPreset{"dup", "Second", 992, 1811, 172}));
    // Unusable numbers do not drop the entry. 1000.5 is not whole, "1" is a string and null is no
    // value, so all three take the defaults 992, 1811 and 172, just as the missing ones do in the
    // entry before.
    QCOMPARE(list.at(2), (EscPreset{"n", "No values", 992, 1811, 172}));
    // Operations on a duplicated id act on the first.
    QCOMPARE(m->findEscPreset("dup")->name, QStringLiteral("First"));
    QVERIFY(m->renameEscPreset("dup", "Renamed"));
    QCOMPARE(m->escPresets().at(0).name, QStringLiteral("Renamed"));
    QCOMPARE(m->escPresets().at(1).name, QStringLiteral("Second"));
    QVERIFY(m->removeEscPreset("dup"));
    // With the first "dup" removed, the same id now finds the second, so a removal takes out one
    // entry and not all that share the id.
    QCOMPARE(m->findEscPreset("dup")->name, QStringLiteral("Second"));
    // Dropped entries are gone from the file once it is saved.
    QCOMPARE(storedPresets(escFile()).size(), 2);

    // Text that is no JSON, a top-level array and a presets value that is no array all lead to an
    // empty list.
    for (const QByteArray &bad : {QByteArray("not json"), QByteArray("[1]"), QByteArray("{\"presets\":5}")}) {
        writeBytes(escFile(), bad);
        QCOMPARE(makeManager()->escPresets().size(), 0);
    }
}

// Removing a preset does not clear the id in the axis settings. Code that looks up escPresetId
// must therefore expect findEscPreset to return null.
void TestPresets::escPresets_removeLeavesProfileReference()
{
    auto m = makeManager();
    const QString id = m->addEscPreset("Mine", 1000, 1700, 300);
    rigvane::AxisSettings axes = m->axisSettings();
    axes.escPresetId = id;
    m->setAxisSettings(axes);
    QVERIFY(m->removeEscPreset(id));
    QCOMPARE(m->axisSettings().escPresetId, id);
}

void TestPresets::escPresets_failedWriteReportsAndStillApplies()
{
    auto m = makeManager();
    // A folder at the file's path makes opening it for writing fail. It is created before the
    // first change, so the first save already runs into it.
    QVERIFY(QDir().mkpath(escFile()));
    QSignalSpy changed(m.get(), &ProfileManager::escPresetsChanged);
    QSignalSpy errors(m.get(), &ProfileManager::errorOccurred);
    const QString id = m->addEscPreset("Mine", 1000, 1700, 300);
    QVERIFY(!id.isEmpty());
    QVERIFY(m->findEscPreset(id));
    // The change is announced once even though saving failed, because the preset is in the list;
    // the error signal comes in addition to it.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(errors.size(), 1);
    // The sentence, then the file and the system's reason on the next line.
    QVERIFY(errors.at(0).at(0).toString().startsWith(
        QStringLiteral("Failed to save ESC presets\n%1: ").arg(QDir::toNativeSeparators(escFile()))));
    // The message must be longer than the fixed text plus the path, so some reason has to follow
    // the colon.
    QVERIFY(errors.at(0).at(0).toString().size() > QStringLiteral("Failed to save ESC presets\n: ").size() + escFile().size());
    QVERIFY(!m->saveEscPresets());
    // The failed saves must not have removed or replaced what was at the path.
    QVERIFY(QFileInfo(escFile()).isDir());
}

// Saving under a name that exists in the same kind overwrites that preset. Names are compared
// trimmed and without regard to case, so "  fast " hits "Fast": the id stays, while the data and
// the spelling of the name are replaced.
void TestPresets::userPresets_saveOverExistingNameInOtherCase()
{
    auto m = makeManager();
    QSignalSpy changed(m.get(), &ProfileManager::userPresetsChanged);
    const QString id = m->saveUserPreset("controls", "Fast", QJsonObject{{"v", 1}});
    const QString again = m->saveUserPreset("controls", "  fast ", QJsonObject{{"v", 2}});
    QCOMPARE(again, id);
    QCOMPARE(m->userPresets("controls").size(), 1);
    const UserPreset *p = m->findUserPreset(id);
    QCOMPARE(p->name, QStringLiteral("fast"));
    QCOMPARE(p->data, (QJsonObject{{"v", 2}}));
    QVERIFY(p->modifiedAt.isValid());
    QCOMPARE(changed.size(), 2);
    // The signal carries the kind, so a listener can tell which list has changed.
    QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("controls"));

    const QJsonArray stored = storedPresets(userFile());
    QCOMPARE(stored.size(), 1);
    const QJsonObject o = stored.at(0).toObject();
    QCOMPARE(o.keys(), (QStringList{"data", "id", "kind", "modifiedAt", "name"}));
    QCOMPARE(o.value("name").toString(), QStringLiteral("fast"));
    // Compared as text because Qt::ISODate leaves out milliseconds; the time in memory may be more
    // precise than the one in the file.
    QCOMPARE(o.value("modifiedAt").toString(), p->modifiedAt.toString(Qt::ISODate));
    QVERIFY(QDateTime::fromString(o.value("modifiedAt").toString(), Qt::ISODate).isValid());
}

// The same name may exist once in each kind. Kinds are compared with case, unlike names, so
// "Controls" and "controls" are two separate lists.
void TestPresets::userPresets_kindsAreSeparate()
{
    auto m = makeManager();
    const QString controls = m->saveUserPreset("controls", "Race", {});
    const QString ffb = m->saveUserPreset("ffb", "Race", {});
    const QString other = m->saveUserPreset("Controls", "Race", {});
    QVERIFY(controls != ffb);
    QVERIFY(other != controls);
    QCOMPARE(m->userPresets("controls").size(), 1);
    QCOMPARE(m->userPresets("ffb").size(), 1);
    QCOMPARE(m->userPresets("Controls").size(), 1);
    QCOMPARE(storedPresets(userFile()).size(), 3);
}

// An empty kind or a name of spaces alone is refused with an empty id, and a rename to spaces
// returns false. The single change signal comes from the one valid save, and the refused rename
// leaves "Soft" in place.
void TestPresets::userPresets_refusedInput()
{
    auto m = makeManager();
    QSignalSpy changed(m.get(), &ProfileManager::userPresetsChanged);
    QVERIFY(m->saveUserPreset(QString(), "Name", {}).isEmpty());
    QVERIFY(m->saveUserPreset("ffb", "   ", {}).isEmpty());
    const QString id = m->saveUserPreset("ffb", "Soft", {});
    QVERIFY(!m->renameUserPreset(id, "  "));
    QVERIFY(!m->renameUserPreset("nope", "x"));
    QVERIFY(!m->removeUserPreset("nope"));
    QVERIFY(!m->findUserPreset("nope"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m->findUserPreset(id)->name, QStringLiteral("Soft"));
}

void TestPresets::userPresets_renameAndRemove()
{
    auto m = makeManager();
    const QString first = m->saveUserPreset("controls", "One", QJsonObject{{"n", 1}});
    const QString second = m->saveUserPreset("controls", "Two", QJsonObject{{"n", 2}});
    // Created after the two saves, so the three signals counted below are those of the rename, the
    // overwrite and the removal.
    QSignalSpy changed(m.get(), &ProfileManager::userPresetsChanged);

    // Renaming onto another preset's name is allowed; both then exist.
    QVERIFY(m->renameUserPreset(second, " one "));
    QCOMPARE(m->findUserPreset(second)->name, QStringLiteral("one"));
    QCOMPARE(m->userPresets("controls").size(), 2);
    // The next save under that name overwrites the first in stored order.
    QCOMPARE(m->saveUserPreset("controls", "ONE", QJsonObject{{"n", 3}}), first);
    // Both presets now match "ONE" when case is ignored. The data 3 lands in the first, and the
    // second keeps its 2.
    QCOMPARE(m->findUserPreset(first)->data, (QJsonObject{{"n", 3}}));
    QCOMPARE(m->findUserPreset(second)->data, (QJsonObject{{"n", 2}}));

    QVERIFY(m->removeUserPreset(first));
    QVERIFY(!m->findUserPreset(first));
    QCOMPARE(changed.size(), 3);
    for (const QList<QVariant> &args : changed)
        QCOMPARE(args.at(0).toString(), QStringLiteral("controls"));
    QCOMPARE(storedPresets(userFile()).size(), 1);
}

// Saved as charlie, Alpha, bravo but listed by name. Presets of another kind do not show up, and a
// kind that was never used gives an empty list.
void TestPresets::userPresets_listSortedByName()
{
    auto m = makeManager();
    m->saveUserPreset("ffb", "charlie", {});
    m->saveUserPreset("ffb", "Alpha", {});
    m->saveUserPreset("controls", "Aardvark", {});
    m->saveUserPreset("ffb", "bravo", {});
    QCOMPARE(names(m->userPresets("ffb")), (QStringList{"Alpha", "bravo", "charlie"}));
    QCOMPARE(names(m->userPresets("controls")), QStringList{"Aardvark"});
    QVERIFY(m->userPresets("nothing").isEmpty());
}

// User presets need an id, a kind and a name to load, so "a" and "c" are kept and the other three
// entries are dropped. The inner blocks end a manager's life before the file is looked at again.
void TestPresets::userPresets_loadRulesAndRoundTrip()
{
    writeBytes(userFile(), R"({"version":1,"presets":[
        {"id":"a","kind":"ffb","name":"Soft","modifiedAt":"2024-05-01T10:20:30","data":{"strength":0.5}},
        {"id":"b","name":"No kind"},
        {"id":"c","kind":"controls","name":"Bad data","modifiedAt":"soon","data":[1]},
        {"kind":"ffb","name":"No id"},
        "x"]})");
    {
        auto m = makeManager();
        QCOMPARE(m->userPresets("ffb").size(), 1);
        const UserPreset *a = m->findUserPreset("a");
        // The stored time has no zone, so it is read as local time, which is what this QDateTime
        // constructor assumes as well.
        QCOMPARE(a->modifiedAt, QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)));
        QCOMPARE(a->data, (QJsonObject{{"strength", 0.5}}));
        const UserPreset *c = m->findUserPreset("c");
        // A bad date or bad data does not drop the preset; the date becomes invalid and the data
        // an empty object.
        QVERIFY(!c->modifiedAt.isValid());
        QCOMPARE(c->data, QJsonObject());
        QVERIFY(!m->findUserPreset("b"));
        // Nothing is written at load or shutdown.
    }
    // The dropped entry is still in the file, which proves that the first manager did not rewrite
    // it.
    QVERIFY(readBytes(userFile()).contains("No kind"));
    {
        auto m = makeManager();
        // One save rewrites the whole file from memory: the two loaded presets plus the new one
        // make three, and the entries dropped at load disappear.
        m->saveUserPreset("controls", "New", {});
    }
    const QJsonArray stored = storedPresets(userFile());
    QCOMPARE(stored.size(), 3);
    QCOMPARE(stored.at(0).toObject().value("modifiedAt").toString(), QStringLiteral("2024-05-01T10:20:30"));
    // An invalid time must not be stored as a made-up date; the key is either empty or absent, and
    // both read as an empty string here.
    QCOMPARE(stored.at(1).toObject().value("modifiedAt").toString(), QString());
    QVERIFY(!readBytes(userFile()).contains("No kind"));

    for (const QByteArray &bad : {QByteArray("not json"), QByteArray("[1]")}) {
        writeBytes(userFile(), bad);
        QCOMPARE(makeManager()->userPresets("controls").size(), 0);
    }
}

// As with ESC presets, a failed save keeps the change in memory and still returns the new id. Each
// further change tries to save again, so the rename brings a second error and yet takes effect.
void TestPresets::userPresets_failedWriteReportsAndStillApplies()
{
    auto m = makeManager();
    QVERIFY(QDir().mkpath(userFile()));
    QSignalSpy changed(m.get(), &ProfileManager::userPresetsChanged);
    QSignalSpy errors(m.get(), &ProfileManager::errorOccurred);
    const QString id = m->saveUserPreset("ffb", "Soft", {});
    QVERIFY(!id.isEmpty());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.at(0).at(0).toString().startsWith(
        QStringLiteral("Failed to save presets\n%1: ").arg(QDir::toNativeSeparators(userFile()))));
    QVERIFY(m->renameUserPreset(id, "Softer"));
    QCOMPARE(errors.size(), 2);
    QCOMPARE(m->findUserPreset(id)->name, QStringLiteral("Softer"));
}

// The moc output included next supplies the signal and slot tables for the class, through which Qt
// Test finds the private slots to run.
CADREL_TEST_GUILESS_MAIN(TestPresets)
#include "tst_presets.moc"
