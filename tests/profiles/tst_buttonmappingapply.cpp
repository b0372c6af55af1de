/*
 * Drives a set of button mappings tick by tick and checks the channel values it writes. The helper
 * run() feeds a list of pressed-code sets to apply() and records one channel after each tick. Two
 * kinds of state matter: the channel array, which run() takes by value so the caller's copy stays
 * as it was, and the memory inside the set (toggles, switch positions, ramps), which lasts from
 * one call to the next. Further tests cover shared codes and the pit limiter query.
 */
#include "profiles/buttonmappingset.h"
#include "testmain.h"

#include <QObject>
#include <QSet>

using rigvane::ButtonCode;
using rigvane::ButtonMapping;
using rigvane::ButtonMappingSet;
using rigvane::ButtonMode;
using Channels = std::array<qint32, 16>;

namespace {

ButtonMapping mapping(ButtonCode code, int channel, ButtonMode mode, int output, int start = 0)
{
    ButtonMapping m;
    m.buttonIndex = code;
    m.channel = channel;
    m.mode = mode;
    m.outputValue = output;
    m.startValue = start;
    return m;
}

// Runs one tick per entry of pressed codes and returns the channel's value after each.
QList<int> run(ButtonMappingSet &set, int channel, const QList<QSet<ButtonCode>> &ticks,
               Channels channels = Channels{})
{
    QList<int> values;
    for (const QSet<ButtonCode> &pressed : ticks) {
        // Channels 2 to 11 are the range apply() may write. The last argument is the tick length
        // in milliseconds: the ramp test expects 500 units per second to add 3.5 per tick, which
        // is 500 * 0.007.
        set.apply(channels, 2, 11, [&](ButtonCode c) { return pressed.contains(c); }, 7);
        values.append(channels[std::size_t(channel)]);
    }
    return values;
}

} // namespace

class TestButtonMappingApply : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void unmappedChannelsKeepTheirValue()
    {
        ButtonMappingSet set;
        // A main code of -1 means unassigned. The extra code 3 is held in both ticks, yet the
        // channel keeps 777 and doesn't even take the start value of 100.
        ButtonMapping unassigned = mapping(-1, 5, ButtonMode::Press, 2000, 100);
        unassigned.extraButtons = {3};
        set.mappings = {unassigned, mapping(4, 6, ButtonMode::Press, 1800)};
        Channels channels{};
        channels[5] = 777;
        channels[0] = 5;
        QCOMPARE(run(set, 5, {{3}, {3, 4}}, channels), (QList<int>{777, 777}));
        // Outside first..last nothing is touched either.
        set.mappings.append(mapping(4, 0, ButtonMode::Press, 1800));
        set.apply(channels, 2, 11, [](ButtonCode) { return true; }, 7);
        QCOMPARE(channels[0], 5);
    }

    void press_lastHeldWinsElseFirstStart()
    {
        ButtonMappingSet set;
        set.mappings = {mapping(1, 4, ButtonMode::Press, 1500, 200),
                        mapping(2, 4, ButtonMode::Press, 1900, 300)};
        // With both held, the later mapping in the list wins (1900). With none held, the channel
        // returns to the start value of the first mapping, 200, and not to 300.
        QCOMPARE(run(set, 4, {{}, {1}, {1, 2}, {2}, {}}),
                 (QList<int>{200, 1500, 1900, 1900, 200}));
    }

    void toggle_flipsOnEachPress()
    {
        ButtonMappingSet set;
        ButtonMapping m = mapping(1, 4, ButtonMode::PressToToggle, 2047, 10);
        m.extraButtons = {9};
        set.mappings = {m};
        // The second tick with code 1 still held changes nothing, since a flip needs a new press.
        // In the last tick both codes go down together, and the value stays at 10, as two flips
        // cancel out.
        QCOMPARE(run(set, 4, {{}, {1}, {1}, {}, {9}, {}, {1, 9}}),
                 (QList<int>{10, 2047, 2047, 2047, 10, 10, 10}));
    }

    void switchPosition_winsOverPressAndHoldsItsValue()
    {
        ButtonMappingSet set;
        set.mappings = {mapping(1, 4, ButtonMode::SwitchPosition, 500, 992),
                        mapping(2, 4, ButtonMode::SwitchPosition, 1500, 0),
                        mapping(3, 4, ButtonMode::Press, 2047, 0)};
        // The channel shows 992 until a switch code is seen, even while the press mapping is held.
        // After that the last position stays when its code is released.
        QCOMPARE(run(set, 4, {{}, {3}, {1}, {}, {2}, {}}),
                 (QList<int>{992, 992, 500, 500, 1500, 1500}));
    }

    void sharedCode_triggersTheFirstEdgeMappingOnly()
    {
        ButtonMappingSet set;
        // The channel 6 mapping comes first in the list, yet channel 5 gets the toggle. "First"
        // therefore follows the channel number, not the list order.
        set.mappings = {mapping(1, 6, ButtonMode::PressToToggle, 2047, 0),
                        mapping(1, 5, ButtonMode::PressToToggle, 2047, 0)};
        Channels channels{};
        set.apply(channels, 2, 11, [](ButtonCode c) { return c == 1; }, 7);
        QCOMPARE(channels[5], 2047);
        QCOMPARE(channels[6], 0);
    }

    void holdToRaise_rampsAsAFractionAndStopsAtTheTop()
    {
        ButtonMappingSet set;
        ButtonMapping up = mapping(1, 7, ButtonMode::HoldToRaise, 0, 1000);
        up.rateUnitsPerSec = 500;
        up.minValue = 900;
        up.maxValue = 1100;
        ButtonMapping down = mapping(2, 7, ButtonMode::HoldToLower, 0, 0);
        down.rateUnitsPerSec = 200;
        down.minValue = 800;
        down.maxValue = 1000;
        set.mappings = {up, down};
        set.resetState();
        QList<QSet<ButtonCode>> held(20, QSet<ButtonCode>{1});
        // 20 ticks of 3.5 lift the start value of 1000 by 70. The ramp position lives in the set,
        // because run() starts each call with a zeroed channel array, and so the next call goes on
        // from here.
        QCOMPARE(run(set, 7, held).last(), 1070);   // 3.5 per tick, truncated on the channel
        QCOMPARE(run(set, 7, QList<QSet<ButtonCode>>(20, QSet<ButtonCode>{1})).last(), 1100);
        // Lowering alone: 1.4 per tick (ten ticks land a hair below 1086, truncated), down to
        // the lowest minimum of the channel.
        QCOMPARE(run(set, 7, QList<QSet<ButtonCode>>(10, QSet<ButtonCode>{2})).last(), 1085);
        // Both held: the difference of the rates, 2.1 per tick up.
        QCOMPARE(run(set, 7, {{1, 2}, {1, 2}}).last(), 1090);
        // 300 ticks of 1.4 would drop the value by 420, so it stops at 800, the lower of the two
        // minimums, although the raising mapping has 900.
        QCOMPARE(run(set, 7, QList<QSet<ButtonCode>>(300, QSet<ButtonCode>{2})).last(), 800);
        set.resetState();
        QCOMPARE(run(set, 7, {{}}).last(), 1000);
    }

    void pitLimiter_needsAnAssignedMappingThatAsksForIt()
    {
        ButtonMappingSet set;
        ButtonMapping pit = mapping(-1, 4, ButtonMode::Press, 2047);
        pit.extraButtons = {5};
        pit.activatesPitLimiter = true;
        ButtonMapping other = mapping(6, 4, ButtonMode::Press, 2047);
        set.mappings = {pit, other};
        const auto pressed = [](ButtonCode c) { return c == 5 || c == 6; };
        // Code 5 is held and belongs to the pit mapping, but its main code is -1, so the mapping
        // is ignored. Code 6 is held too, but its mapping doesn't ask for the limiter.
        QVERIFY(!set.isPitLimiterHeld(pressed));
        set.mappings[0].buttonIndex = 7;
        QVERIFY(set.isPitLimiterHeld(pressed));   // through its extra code
        QVERIFY(!set.isPitLimiterHeld([](ButtonCode c) { return c == 6; }));
        // The main code comes first in the list, followed by the extra codes.
        QCOMPARE(set.mappings[0].allButtons(), (QList<ButtonCode>{7, 5}));
    }
};

CADREL_TEST_GUILESS_MAIN(TestButtonMappingApply)
#include "tst_buttonmappingapply.moc"
