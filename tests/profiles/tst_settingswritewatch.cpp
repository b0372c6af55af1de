#include "cadrelui/store/settingssync.h"
#include "cadrelui/store/settingswritewatch.h"
#include "profiles/savecheck.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace rigvane;

// A settings write is blamed on the request (SaveCheck) that made it, never on one of another
// thread or one made before the request began.
class TstSettingsWriteWatch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A store whose file is a directory: every write of it fails, also for root.
    bool failingWrite()
    {
        const QString path = m_dir.filePath(QStringLiteral("blocked.ini"));
        QDir().mkpath(path);
        QSettings store(path, QSettings::IniFormat);
        store.setValue(QStringLiteral("k"), 1);
        return syncSettings(store);
    }
    bool goodWrite()
    {
        QSettings store(m_dir.filePath(QStringLiteral("fine.ini")), QSettings::IniFormat);
        store.setValue(QStringLiteral("k"), 1);
        return syncSettings(store);
    }

private slots:
    void requestHearsOnlyItsOwnWrites()
    {
        QVERIFY(!failingWrite()); // before the request: not its failure
        SaveCheck request(nullptr);
        QVERIFY(!request.failed());
        QVERIFY(request.error().isEmpty());

        QThread *other = QThread::create([this] { QVERIFY(!failingWrite()); });
        other->start();
        QVERIFY(other->wait(5000));
        delete other;
        QVERIFY(!request.failed()); // another thread's failure is not this request's

        QVERIFY(goodWrite());
        QVERIFY(!request.failed());
        QVERIFY(!failingWrite());
        QVERIFY(request.failed());
        QVERIFY(request.error().startsWith(QStringLiteral("Failed to save settings: ")));
    }

    void nestedWatchesEachHearAndCloseCleanly()
    {
        QStringList heard;
        SettingsWriteWatch outer([&heard](const QString &m) { heard << m; });
        {
            SettingsWriteWatch inner;
            QVERIFY(!failingWrite());
            QCOMPARE(inner.failureCount(), quint64(1));
            QVERIFY(inner.lastError().contains(QStringLiteral("blocked.ini")));
        }
        QVERIFY(!failingWrite()); // the closed inner watch is gone, the outer one still hears
        QCOMPARE(outer.failureCount(), quint64(2));
        QCOMPARE(heard.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstSettingsWriteWatch)
#include "tst_settingswritewatch.moc"
