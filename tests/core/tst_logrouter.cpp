#include "testmain.h"

#include "core/logrouter.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QThread>

#include <memory>

using rigvane::LogRouter;

namespace {

Q_LOGGING_CATEGORY(lcLapTest, "cadrel.test.lap")

QtMessageHandler g_previousHandler = nullptr;

// What the application shell installs: hand the message to the router, then to the old handler.
void routeToLogRouter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogRouter::instance()->post(type, message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

void postOnly(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogRouter::instance()->post(type, message);
}

// Logs through the router after main has returned, when the application object and every
// function-local static made during the run are gone. A router destroyed at exit would be used
// after its destruction here, which the address sanitizer reports as a failure of this test.
struct LogsAfterExit
{
    ~LogsAfterExit()
    {
        if (!armed)
            return;
        qInstallMessageHandler(postOnly);
        qInfo("shutting down");
        qInstallMessageHandler(nullptr);
    }
    bool armed = false;
};
LogsAfterExit g_logsAfterExit; // made before main, so destroyed after everything main made

struct Delivery
{
    QtMsgType type;
    QString message;
    QThread *thread;
};

} // namespace

class TestLogRouter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Made on the GUI thread before anything logs, as start-up does.
        QCOMPARE(LogRouter::instance()->thread(), QThread::currentThread());
        g_logsAfterExit.armed = true;
    }

    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        QCoreApplication::processEvents(); // nothing left over from an earlier test
        connect(LogRouter::instance(), &LogRouter::logEmitted, this, [this](QtMsgType type, const QString &message) {
            m_deliveries.append({type, message, QThread::currentThread()});
        });
    }

    void cleanup()
    {
        disconnect(LogRouter::instance(), nullptr, this, nullptr);
        m_deliveries.clear();
    }

    void instance_isOneRouterForEveryThread()
    {
        LogRouter *fromWorker = nullptr;
        std::unique_ptr<QThread> worker(QThread::create([&] { fromWorker = LogRouter::instance(); }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QCOMPARE(fromWorker, LogRouter::instance());
        QCOMPARE(fromWorker->thread(), QCoreApplication::instance()->thread());
    }

    void postOnGuiThread_deliveredOnlyFromTheEventLoop()
    {
        LogRouter::instance()->post(QtWarningMsg, QStringLiteral("[FFB] effect lost"));
        QVERIFY(m_deliveries.isEmpty()); // never during the logging call itself
        QCoreApplication::processEvents();
        QCOMPARE(m_deliveries.size(), 1);
        QCOMPARE(m_deliveries.at(0).type, QtWarningMsg);
        QCOMPARE(m_deliveries.at(0).message, QStringLiteral("[FFB] effect lost"));
    }

    void postFromWorkers_arrivesOnGuiThreadInPostingOrder()
    {
        constexpr int kCount = 300;
        const auto poster = [](QChar tag, QtMsgType type) {
            return QThread::create([tag, type] {
                for (int i = 0; i < kCount; ++i)
                    LogRouter::instance()->post(type, QStringLiteral("%1%2").arg(tag).arg(i));
            });
        };
        std::unique_ptr<QThread> a(poster(QLatin1Char('a'), QtInfoMsg));
        std::unique_ptr<QThread> b(poster(QLatin1Char('b'), QtCriticalMsg));
        a->start();
        b->start();
        QVERIFY(a->wait(5000));
        QVERIFY(b->wait(5000));
        QVERIFY(m_deliveries.isEmpty()); // queued, not delivered on the worker threads

        QCoreApplication::processEvents();
        QCOMPARE(m_deliveries.size(), 2 * kCount);
        int nextA = 0;
        int nextB = 0;
        for (const Delivery &d : std::as_const(m_deliveries)) {
            QCOMPARE(d.thread, QThread::currentThread());
            if (d.message.startsWith(QLatin1Char('a'))) {
                QCOMPARE(d.type, QtInfoMsg);
                QCOMPARE(d.message, QStringLiteral("a%1").arg(nextA++));
            } else {
                QCOMPARE(d.type, QtCriticalMsg);
                QCOMPARE(d.message, QStringLiteral("b%1").arg(nextB++));
            }
        }
    }

    void messageHandler_routesQtLogging()
    {
        g_previousHandler = qInstallMessageHandler(routeToLogRouter);
        std::unique_ptr<QThread> worker(QThread::create([] { qCInfo(lcLapTest, "Lap timer: armed"); }));
        worker->start();
        const bool finished = worker->wait(5000);
        qInstallMessageHandler(g_previousHandler);
        QVERIFY(finished);

        QCoreApplication::processEvents();
        QCOMPARE(m_deliveries.size(), 1);
        QCOMPARE(m_deliveries.at(0).type, QtInfoMsg);
        QCOMPARE(m_deliveries.at(0).message, QStringLiteral("Lap timer: armed"));
        QCOMPARE(m_deliveries.at(0).thread, QThread::currentThread());
    }

private:
    QList<Delivery> m_deliveries;
};

CADREL_TEST_GUILESS_MAIN(TestLogRouter)
#include "tst_logrouter.moc"
