/*
 * Checks how presses, hat directions and axis pushes on scripted pads become lists of button
 * codes. A test hands the pads to a ButtonCapture and ticks it until the baseline is taken; only
 * what is newly activated after that is captured. Buttons need several ticks because of their
 * debounce, while the hat and axis tests get by with one. A code holds both the device and the
 * input, with 160 codes to a device.
 */
#include "car/buttoncapture.h"
#include "scriptedpads.h"
#include "testmain.h"

#include <QTest>

using cadreltest::ScriptedPads;
using rigvane::ButtonCapture;
using rigvane::ButtonCode;

namespace {

// Enough ticks for the devices' four-poll button debounce and the axes' rest detector.
void ticks(ButtonCapture &capture, int count = 6)
{
    for (int i = 0; i < count; ++i)
        capture.tick();
}

} // namespace

// Capturing input combinations across devices, the way the button dialog polls them.
class TestButtonCapture : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void heldWhenFirstSeen_capturedOnlyAfterReleaseAndPress()
    {
        ScriptedPads pads(1);
        QVERIFY(pads.allOpen());
        pads.press(0, 4);
        // Polling before the capture exists gets the press through the debounce, so the button is
        // already down in the first state the capture sees.
        pads.pollAll(6);   // the controller's polling saw it held before the dialog opened
        ButtonCapture capture;
        capture.setDevices(pads.devices());
        QVERIFY(capture.baselinePending());
        ticks(capture);
        QVERIFY(!capture.baselinePending());
        QVERIFY(capture.captured().isEmpty());
        // Held, yet not captured: the baseline explains why the button is missing from the list
        // until it is let go.
        QVERIFY(capture.isHeld(4));

        pads.press(0, 4, false);
        ticks(capture);
        QVERIFY(capture.captured().isEmpty());
        pads.press(0, 4);
        ticks(capture);
        QCOMPARE(capture.captured(), QList<ButtonCode>{4});
    }

    void pressesInOrder_appendEachInputOnce()
    {
        ScriptedPads pads(1);
        QVERIFY(pads.allOpen());
        ButtonCapture capture;
        capture.setDevices(pads.devices());
        ticks(capture);
        pads.press(0, 0);
        ticks(capture);
        pads.press(0, 0, false);
        pads.press(0, 1);
        ticks(capture);
        pads.press(0, 1, false);
        ticks(capture);
        pads.press(0, 0);
        bool addedAgain = false;
        // tick() stands on the left of the || so that it runs on each pass; the other way round,
        // the first true would skip the remaining ticks.
        for (int i = 0; i < 6; ++i)
            addedAgain = capture.tick() || addedAgain;
        QVERIFY(!addedAgain);
        QCOMPARE(capture.captured(), (QList<ButtonCode>{0, 1}));
    }

    void hatDiagonal_capturesBothNeighbours()
    {
        ScriptedPads pads(1);
        QVERIFY(pads.allOpen());
        ButtonCapture capture;
        capture.setDevices(pads.devices());
        ticks(capture);
        pads.hat(0, 0, 4500);
        QVERIFY(capture.tick());
        // Angles are in hundredths of a degree, and the first hat's directions start at 128 with
        // one code for 9000. 4500 lies between up (128) and right (129), so both are captured.
        QCOMPARE(capture.captured(), (QList<ButtonCode>{128, 129}));
        // The second hat pushed left.
        pads.hat(0, 0, -1);
        pads.hat(0, 1, 27000);
        capture.tick();
        // The second hat's codes start at 132, and 27000 / 9000 = 3, which gives 135. Centring the
        // first hat with -1 removes nothing from the list.
        QCOMPARE(capture.captured(), (QList<ButtonCode>{128, 129, 135}));
    }

    void axisHalves_data()
    {
        QTest::addColumn<qint32>("rest");
        QTest::addColumn<qint32>("pushed");
        QTest::addColumn<QList<ButtonCode>>("expected");
        // Axis 1 has a code for each side of its centre, 146 above and 147 below, and a push
        // counts only past half way to the end.
        QTest::newRow("centring stick pushed up") << ScriptedPads::Centre << qint32(56000)
                                                  << QList<ButtonCode>{146};
        QTest::newRow("centring stick pushed down") << ScriptedPads::Centre << qint32(9000)
                                                    << QList<ButtonCode>{147};
        QTest::newRow("stick short of half way") << ScriptedPads::Centre << qint32(44000)
                                                 << QList<ButtonCode>{};
        // A pedal that rests at its end has no centre to be pushed away from, so even its full
        // travel gives no code.
        QTest::newRow("pedal resting at its end pressed fully")
            << ScriptedPads::Low << ScriptedPads::High << QList<ButtonCode>{};
    }

    void axisHalves()
    {
        QFETCH(qint32, rest);
        QFETCH(qint32, pushed);
        QFETCH(QList<ButtonCode>, expected);
        ScriptedPads pads(1);
        QVERIFY(pads.allOpen());
        // Armed by a first movement, then at rest long enough for the rest detector.
        pads.axis(0, 1, 20000);
        pads.pollAll();
        pads.axis(0, 1, rest);
        pads.pollAll(20);
        ButtonCapture capture;
        // Handed over only after the axis has settled, so the baseline sees it at rest and the
        // push below is the first activation.
        capture.setDevices(pads.devices());
        ticks(capture);
        pads.axis(0, 1, pushed);
        capture.tick();
        QCOMPARE(capture.captured(), expected);
    }

    void codes_carryTheDeviceIndex()
    {
        ScriptedPads pads(3);
        QVERIFY(pads.allOpen());
        ButtonCapture capture;
        capture.setDevices(pads.devices());
        ticks(capture);
        pads.press(1, 2);
        ticks(capture);
        pads.hat(2, 0, 9000);
        ticks(capture);
        // Button 2 on device 1 is 160 + 2 = 162. The hat on device 2 points right, so it is 2 *
        // 160 + 129 = 449.
        QCOMPARE(capture.captured(), (QList<ButtonCode>{162, 320 + 129}));
        QVERIFY(capture.isCodeActive(162));
        // Code 2 is the same button on device 0, which nobody pressed.
        QVERIFY(!capture.isCodeActive(2));
        QVERIFY(!capture.isCodeActive(-1));
        QVERIFY(!capture.isCodeActive(480));   // no fourth device
    }

    void noConnectedDevice_capturesNothingAndKeepsTheBaselinePending()
    {
        ScriptedPads pads(1);
        QVERIFY(pads.allOpen());
        pads.press(0, 3);
        // The press gets through the debounce before the pad is unplugged, so a leftover state of
        // button 3 could otherwise pass for an active input.
        pads.pollAll(6);
        pads.unplug(0);
        pads.pollAll();
        QVERIFY(!pads.device(0)->isConnected());

        ButtonCapture empty;
        ticks(empty);
        QVERIFY(empty.baselinePending());
        QVERIFY(!empty.isCodeActive(0));

        ButtonCapture capture;
        capture.setDevices(pads.devices());
        ticks(capture);
        QVERIFY(capture.baselinePending());
        QVERIFY(capture.captured().isEmpty());
        QVERIFY(!capture.isCodeActive(3));
    }

    void disconnect_keepsWhatWasCaptured()
    {
        ScriptedPads pads(1);
        QVERIFY(pads.allOpen());
        ButtonCapture capture;
        capture.setDevices(pads.devices());
        ticks(capture);
        pads.press(0, 7);
        ticks(capture);
        pads.unplug(0);
        // Losing the pad must not clear the list, even over several ticks.
        ticks(capture);
        QCOMPARE(capture.captured(), QList<ButtonCode>{7});
    }

    void rebaseline_holdsWhatIsPressedNow()
    {
        ScriptedPads pads(1);
        QVERIFY(pads.allOpen());
        ButtonCapture capture;
        capture.setDevices(pads.devices());
        ticks(capture);
        pads.press(0, 5);
        ticks(capture);
        capture.clearCaptured();
        // Counts the button as held from the start again, so the ticks that follow do not capture
        // it although the list was just emptied.
        capture.rebaseline();   // the button is still down
        ticks(capture);
        QVERIFY(capture.captured().isEmpty());
        pads.press(0, 5, false);
        // The release needs ticks of its own; if the press followed at once, the debounce would
        // not notice that the button had been up.
        ticks(capture);
        pads.press(0, 5);
        ticks(capture);
        QCOMPARE(capture.captured(), QList<ButtonCode>{5});
    }

    void setCaptured_dropsDuplicates()
    {
        ButtonCapture capture;
        // The first 3 keeps its place and the later one is dropped. No devices are set, so a
        // stored combination can be loaded without its pads.
        capture.setCaptured({3, 9, 3, 200});
        QCOMPARE(capture.captured(), (QList<ButtonCode>{3, 9, 200}));
    }
};

CADREL_TEST_GUILESS_MAIN(TestButtonCapture)
#include "tst_buttoncapture.moc"
