/*
 * Exercises the start-up pieces one by one inside the test process: embedded resources, the window
 * icon, log routing, the choice of translation, the already-running box and the single-instance
 * lock. Each slot calls the piece directly and compares what it returns or leaves behind. Several
 * slots touch state that belongs to the whole process or machine, such as the message handler, the
 * environment and the lock file in the temporary folder. They rely on order and on the destructors
 * of their locals to keep it away from the next slot.
 */
#include "testmain.h"

#include "modalanswerer.h"

#include "app/alreadyrunningmessage.h"
#include "app/logrouting.h"
#include "app/resources.h"
#include "app/singleinstancelock.h"
#include "app/translationloader.h"
#include "cadrelui/fileiconengine.h"
#include "cadrelui/messagebox.h"
#include "core/logrouter.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTranslator>

// Declared without a severity, so info messages pass by default, which the qCInfo below needs. The
// name is compared as text in the routing test.
Q_LOGGING_CATEGORY(lcRoutingTest, "cadrel.test.routing")

namespace {
struct Logged
{
    QtMsgType type;
    QString message;
    // A copy, because the context hands over a bare char pointer that need not outlive the handler
    // call.
    QByteArray category;
};
// At file scope because a Qt message handler is a plain function and can carry no state of its
// own.
QList<Logged> g_logged;

// Keeps every message it is given, whatever its category, so the count of one in the routing test
// also shows that nothing was passed on twice.
void recordingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_logged.append({type, message, QByteArray(context.category)});
}

} // namespace

class TestStartupPieces : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // The icon is read before the theme installation would pull the ui layer's resources in.
    void resources_areThereBeforeTheTheme()
    {
        rigvane::registerResources();
        QVERIFY(!QIcon(QStringLiteral(":/images/quennel-logo.png")).isNull());
        QVERIFY(QFile::exists(QStringLiteral(":/theme/cadrel.qss")));
    }

    // The window icon is read from its file when a picture is asked for, and gives the same
    // pictures as the plain file icon would.
    void windowIcon_givesThePlainFileIconsPictures_data()
    {
        QTest::addColumn<QSize>("asked");
        // The picture is 516 x 160. A request above that tests that nothing is scaled up; the
        // square ones test the kept proportions: 64 x 64 leaves room for 64 across but only just
        // under 20 down.
        QTest::newRow("the image's own size") << QSize(516, 160);
        QTest::newRow("larger") << QSize(1024, 1024);
        QTest::newRow("a square") << QSize(64, 64);
        QTest::newRow("a taskbar size") << QSize(32, 32);
    }

    void windowIcon_givesThePlainFileIconsPictures()
    {
        QFETCH(QSize, asked);
        rigvane::registerResources();
        const QString file = QStringLiteral(":/images/quennel-logo.png");
        const QIcon plain(file);
        // Built from the same path as the plain icon, so any difference below comes from the
        // engine and not from the picture.
        const QIcon onDemand = cadrel::FileIconEngine::icon(file);
        QVERIFY(!onDemand.isNull());
        QCOMPARE(onDemand.availableSizes(), plain.availableSizes());
        QCOMPARE(onDemand.actualSize(asked), plain.actualSize(asked));
        const QImage expected = plain.pixmap(asked).toImage();
        const QImage got = onDemand.pixmap(asked).toImage();
        QCOMPARE(got.size(), expected.size());
        // QImage's comparison also looks at the pixel format, so both are brought to one format
        // and only the pixels can differ.
        QCOMPARE(got.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
        // Read again for each picture: none is kept.
        QVERIFY(onDemand.pixmap(asked).cacheKey() != onDemand.pixmap(asked).cacheKey());
        // A path with no file must give a null icon, so that callers can tell it from a usable
        // one.
        QVERIFY(cadrel::FileIconEngine::icon(QStringLiteral(":/images/missing.png")).isNull());
    }

    void logRouting_reachesRouterAndPreviousHandler()
    {
        // The list outlives the slot, so it is emptied before counting.
        g_logged.clear();
        // The recorder goes in first: installLogRouting() must find it in place to treat it as the
        // previous handler.
        const QtMessageHandler testHandler = qInstallMessageHandler(recordingHandler);
        rigvane::installLogRouting();
        // Set up before the line is logged, or the emission could be missed.
        QSignalSpy routed(rigvane::LogRouter::instance(), &rigvane::LogRouter::logEmitted);

        qCInfo(lcRoutingTest, "routed line");
        // Putting the test's own handler back also returns the one that was on top, which shows
        // what the routing had installed. It happens before the checks, as a failing check leaves
        // the function and would keep the recorder in place.
        const QtMessageHandler ours = qInstallMessageHandler(testHandler);

        QVERIFY(ours == &rigvane::routeQtMessage);
        // The previous handler got the message at once, with its own context.
        QCOMPARE(g_logged.size(), 1);
        QCOMPARE(g_logged.first().type, QtInfoMsg);
        QCOMPARE(g_logged.first().message, QStringLiteral("routed line"));
        QCOMPARE(g_logged.first().category, QByteArray("cadrel.test.routing"));
        // The router delivers on its own thread's next turn.
        QTRY_COMPARE(routed.count(), 1);
        QCOMPARE(routed.first().at(0).value<QtMsgType>(), QtInfoMsg);
        QCOMPARE(routed.first().at(1).toString(), QStringLiteral("routed line"));
    }

    void translationFile_usesUnderscoreLocaleName_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("file");
        QTest::newRow("de-DE") << "de-DE" << ":/i18n/sim-to-rc_de_DE";
        QTest::newRow("en-US") << "en-US" << ":/i18n/sim-to-rc_en_US";
        // A bare language is completed with a territory, "fr" to fr_FR, and a script part is
        // dropped, "zh-Hant-TW" to zh_TW.
        QTest::newRow("language only") << "fr" << ":/i18n/sim-to-rc_fr_FR";
        QTest::newRow("script subtag") << "zh-Hant-TW" << ":/i18n/sim-to-rc_zh_TW";
    }
    void translationFile_usesUnderscoreLocaleName()
    {
        QFETCH(QString, language);
        QFETCH(QString, file);
        QCOMPARE(rigvane::translationFileFor(language), file);
    }

    // The test embeds ":/i18n/sim-to-rc_de_DE.qm" and ":/i18n/sim-to-rc_en_US.qm".
    void translation_firstLoadableLanguageWins_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("probe");
        // "Sonde" can only come from the German file and "probe (en-US)" from the English one;
        // plain "probe" is the source text, which translate() returns when no translator knows it.
        QTest::newRow("de first") << QStringList{"de-DE", "en-US"} << true << "Sonde";
        QTest::newRow("en first") << QStringList{"en-US", "de-DE"} << true << "probe (en-US)";
        QTest::newRow("unknown, then en") << QStringList{"fr-FR", "en-US", "de-DE"} << true
                                          << "probe (en-US)";
        // "de" is first completed to de_DE, so it finds the embedded German file and the English
        // entry is not reached.
        QTest::newRow("language only") << QStringList{"de", "en-US"} << true << "Sonde";
        QTest::newRow("none matches") << QStringList{"fr-FR", "ja-JP"} << false << "probe";
        QTest::newRow("no languages") << QStringList{} << false << "probe";
    }
    void translation_firstLoadableLanguageWins()
    {
        QFETCH(QStringList, languages);
        QFETCH(bool, installed);
        QFETCH(QString, probe);

        // A fresh translator for each row: its destructor takes it out of the application, so the
        // next row starts untranslated.
        QTranslator translator;
        QCOMPARE(rigvane::installFirstTranslation(*qApp, translator, languages), installed);
        // Had a later language been installed too, it would answer first.
        QCOMPARE(QCoreApplication::translate("rigvane::TranslationProbe", "probe"), probe);
    }

    void alreadyRunning_showsInformationBox()
    {
        cadreltest::ModalAnswerer answerer;
        // Lined up before the box opens, as nobody is there to press its button.
        answerer.answer(QMessageBox::Ok);
        rigvane::showAlreadyRunningMessage();
        QVERIFY(answerer.waitAllAnswered());
        const auto seen = answerer.last();
        // The box must be the project's own class, not a plain QMessageBox.
        QCOMPARE(seen.className, QStringLiteral("cadrel::MessageBox"));
        QCOMPARE(seen.title, QStringLiteral("Quennel Cadrel"));
        QCOMPARE(seen.text, QStringLiteral("Quennel Cadrel is already running. Look for it in the taskbar."));
        QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    }

    // The lock lives in the temporary folder whatever XDG_RUNTIME_DIR says, so an instance
    // started from a shell without a session (or with another runtime folder) meets the lock
    // of the one already running.
    void lock_isInTheTemporaryFolderWhateverTheRuntimeFolder_data()
    {
        QTest::addColumn<bool>("unset");
        QTest::addColumn<QString>("runtimeDir");
        QTest::newRow("unset") << true << QString();
        QTest::newRow("another folder") << false << QStringLiteral("other-runtime");
    }

    void lock_isInTheTemporaryFolderWhateverTheRuntimeFolder()
    {
        QFETCH(bool, unset);
        QFETCH(QString, runtimeDir);
        const QString expected = QDir::tempPath() + QStringLiteral("/quennel-cadrel.lock");
        QCOMPARE(rigvane::SingleInstanceLock::defaultFilePath(), expected);

        using Lock = rigvane::SingleInstanceLock;
        // Takes the lock under the inherited environment; the second attempt then runs with the
        // variable changed and must still meet it.
        Lock first;
        QCOMPARE(first.tryLock(), Lock::Acquired);

        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        if (unset) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            const QString other = QDir::temp().filePath(runtimeDir);
            QVERIFY(QDir().mkpath(other));
            // Owner-only access, because Qt warns about a runtime folder that others can enter,
            // and an unexpected warning fails the test.
            QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", other.toLocal8Bit());
        }
        // Path and result are only stored here and compared after the environment has been dealt
        // with: a failing QCOMPARE returns at once and would leave the changed variable to later
        // tests.
        const QString secondPath = rigvane::SingleInstanceLock::defaultFilePath();
        Lock second;
        const Lock::Result secondResult = second.tryLock();
        qputenv("XDG_RUNTIME_DIR", saved);
        QCOMPARE(secondPath, expected);
        // Two lock objects in one process exclude each other just as two processes do.
        QCOMPARE(secondResult, Lock::HeldElsewhere);
    }

    void lock_isPerUserAndExclusiveUntilReleased()
    {
        const QString path = rigvane::SingleInstanceLock::defaultFilePath();

        using Lock = rigvane::SingleInstanceLock;
        // Creating the object takes nothing; it outlives the first lock so that the same object
        // can be refused and then succeed.
        Lock second(path);
        {
            Lock first(path);
            QCOMPARE(first.tryLock(), Lock::Acquired);
            QVERIFY(QFile::exists(path));
            QCOMPARE(second.tryLock(), Lock::HeldElsewhere);
        }
        // The end of the block destroyed the first lock, which releases it and removes its file.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(second.tryLock(), Lock::Acquired);
    }

    // A lock file that cannot be written is no proof of another instance.
    void lock_unwritableIsNotHeldElsewhere()
    {
        // A path below a regular file can't be created whatever rights the user has, whereas a
        // write-protected folder would not stop root.
        QFile plainFile(QDir::temp().filePath(QStringLiteral("not-a-folder")));
        QVERIFY(plainFile.open(QIODevice::WriteOnly));
        plainFile.close();
        rigvane::SingleInstanceLock lock(plainFile.fileName() + QStringLiteral("/quennel-cadrel.lock"));
        QCOMPARE(lock.tryLock(), rigvane::SingleInstanceLock::Unavailable);
    }
};

// Icons, pixmaps and the message box need a GUI application, unlike the tests that start the
// binary.
CADREL_TEST_MAIN(TestStartupPieces)
#include "tst_startuppieces.moc"
