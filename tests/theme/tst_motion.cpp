#include "testmain.h"

#include "cadrelui/theme/motion.h"

#include <QSettings>
#include <QSignalSpy>

// The motion switch on a platform that is not headless (no platform at all here), so that the
// stored setting alone decides. The functions run in order: the first one sees the singleton made.
class TestMotion : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void creation_readsStoredSettingOnce()
    {
        QSettings().setValue("ui/reduceMotion", true);
        QVERIFY(!cadrel::Motion::enabled());
        QVERIFY(cadrel::Motion::instance()->reduced());
        QCOMPARE(cadrel::motionMs(220), 0);

        // Read once: later writes behind its back change nothing.
        QSettings().setValue("ui/reduceMotion", false);
        QVERIFY(cadrel::Motion::instance()->reduced());
        QVERIFY(!cadrel::Motion::enabled());
    }

    void setReduced_storesAndSignalsOnlyOnChange()
    {
        cadrel::Motion *motion = cadrel::Motion::instance();
        QSignalSpy spy(motion, &cadrel::Motion::reducedChanged);

        motion->setReduced(false);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().at(0).toBool(), false);
        QCOMPARE(QSettings().value("ui/reduceMotion").toBool(), false);
        QVERIFY(cadrel::Motion::enabled());
        QCOMPARE(cadrel::motionMs(220), 220);

        // The same value again: no signal and no write (the marker stays).
        QSettings().setValue("ui/reduceMotion", "marker");
        motion->setReduced(false);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(QSettings().value("ui/reduceMotion").toString(), QStringLiteral("marker"));

        motion->setReduced(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().at(0).toBool(), true);
        QCOMPARE(QSettings().value("ui/reduceMotion").toBool(), true);
        QCOMPARE(cadrel::motionMs(220), 0);
        QCOMPARE(cadrel::motionMs(0), 0);
    }

    void kitEasingCurve_easesOutFromZeroToOne()
    {
        const QEasingCurve kit = cadrel::kitEasingCurve();
        QCOMPARE(kit.type(), QEasingCurve::BezierSpline);
        QCOMPARE(kit.valueForProgress(0.0), 0.0);
        QCOMPARE(kit.valueForProgress(1.0), 1.0);
        qreal previous = 0.0;
        for (int step = 1; step <= 10; ++step) {
            const qreal value = kit.valueForProgress(step / 10.0);
            QVERIFY(value >= previous);
            QVERIFY(value >= step / 10.0); // fast start, slow end
            previous = value;
        }
        // The sidebar's width curve starts a little more gently.
        QVERIFY(cadrel::kitEasingCurve(0.7).valueForProgress(0.2) < kit.valueForProgress(0.2));
    }
};

CADREL_TEST_GUILESS_MAIN(TestMotion)
#include "tst_motion.moc"
