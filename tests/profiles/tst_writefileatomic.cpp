/*
 * Writes through rigvane::writeFileAtomic into a fresh temporary folder and reads the result back
 * from disk. One test covers targets that can be written, the other two kinds that can't, where
 * the call must return false and leave what was there as it was.
 */
#include "profiles/writefileatomic.h"

#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The one writer of the profiles folder: all of the content or nothing.
class TestWriteFileAtomic : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void createsMissingFoldersAndReplacesContent();
    void failingTarget_leavesItAndNoTemporaryFile();
};

static QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestWriteFileAtomic::createsMissingFoldersAndReplacesContent()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/a/b/file.json";
    QVERIFY(rigvane::writeFileAtomic(path, "first content, longer"));
    QCOMPARE(readBytes(path), QByteArray("first content, longer"));
    // Shorter than the content before it, so a write in place that didn't cut the file would leave
    // the tail of "first content, longer" behind.
    QVERIFY(rigvane::writeFileAtomic(path, "second"));
    QCOMPARE(readBytes(path), QByteArray("second"));
    QVERIFY(rigvane::writeFileAtomic(path, QByteArray()));
    QCOMPARE(QFile(path).size(), 0);
    // readBytes() and size() give an empty result for a missing file too; the listing proves that
    // the file is still there, and alone.
    QCOMPARE(QDir(dir.path() + "/a/b").entryList(QDir::Files), QStringList{"file.json"});
}

void TestWriteFileAtomic::failingTarget_leavesItAndNoTemporaryFile()
{
    QTemporaryDir dir;
    const QString target = dir.path() + "/target.json";
    // A folder that isn't empty stands at the target path, so no file can take its place.
    QVERIFY(QDir().mkpath(target + "/inside"));
    QVERIFY(!rigvane::writeFileAtomic(target, "content"));
    QVERIFY(QFileInfo(target + "/inside").isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"target.json"});

    // A parent that is a file: no folder can be made, nothing is written.
    QFile plain(dir.path() + "/plain");
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("keep");
    plain.close();
    QVERIFY(!rigvane::writeFileAtomic(dir.path() + "/plain/x.json", "content"));
    QCOMPARE(readBytes(dir.path() + "/plain"), QByteArray("keep"));
}

CADREL_TEST_GUILESS_MAIN(TestWriteFileAtomic)
#include "tst_writefileatomic.moc"
