/*
 * Counts how often a release function runs to check that HeapRelease folds a burst of requests
 * into one delayed call. The second test drives the same object through a PageStack, which must
 * file its request only when a page switch is over. SwitchingStack picks between a fading and an
 * immediate switch, so both paths run on any platform.
 */
#include "testmain.h"

#include "cadrelui/heaprelease.h"
#include "cadrelui/pagestack.h"

#include <QVariantAnimation>

namespace {

// A page stack that fades although the platform is headless, or switches at once.
class SwitchingStack : public cadrel::PageStack
{
public:
    bool fades = true;

protected:
    bool motionEnabled() const override { return fades; }
};

} // namespace

class TestHeapRelease : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void requestsFoldIntoOneReleaseAfterTheDelay()
    {
        cadrel::HeapRelease release;
        int calls = 0;
        release.setReleaseFunction([&calls] { ++calls; });
        // Setting the function must not schedule a call by itself, so the wait runs well past the
        // delay.
        QTest::qWait(cadrel::HeapRelease::DelayMs * 2);
        QCOMPARE(calls, 0);

        release.request();
        release.request();
        QVERIFY(release.isPending());
        QCOMPARE(calls, 0);
        release.request();
        QTRY_COMPARE(calls, 1);
        // A second call left over from the burst would arrive within this wait.
        QTest::qWait(cadrel::HeapRelease::DelayMs * 3);
        QCOMPARE(calls, 1);

        // A later burst gets a release of its own.
        release.request();
        QTRY_COMPARE(calls, 2);
    }

    void pageStack_releasesOnceTheSwitchHasSettled_data()
    {
        QTest::addColumn<bool>("fades");
        QTest::newRow("fading") << true;
        QTest::newRow("at once") << false;
    }

    void pageStack_releasesOnceTheSwitchHasSettled()
    {
        QFETCH(bool, fades);
        SwitchingStack stack;
        stack.fades = fades;
        stack.addWidget(new QWidget);
        stack.addWidget(new QWidget);
        stack.resize(300, 200);
        stack.show();
        int calls = 0;
        stack.heapRelease()->setReleaseFunction([&calls] { ++calls; });

        // No switch, no release.
        stack.setCurrentIndexAnimated(0);
        // Page 0 is already current and 7 lies beyond the two pages, so neither call is a switch.
        stack.setCurrentIndexAnimated(7);
        QVERIFY(!stack.heapRelease()->isPending());

        stack.setCurrentIndexAnimated(1);
        if (fades) {
            // Not while the fade still paints the page into pictures of its own.
            QVERIFY(stack.isTransitioning());
            QVERIFY(!stack.heapRelease()->isPending());
            // Moves the animation's clock forward by hand, so the fade ends here without waiting
            // for it.
            stack.findChild<QVariantAnimation *>()->setCurrentTime(360);
            QVERIFY(!stack.isTransitioning());
        }
        QVERIFY(stack.heapRelease()->isPending());
        QTRY_COMPARE(calls, 1);
    }
};

CADREL_TEST_MAIN(TestHeapRelease)

#include "tst_heaprelease.moc"
