/*
 * Plays scripted button presses through ButtonMappingEngine::apply() and checks the channel values
 * that come out. Each row of pressSequence_data() gives mappings, the codes held in each tick and
 * the value expected after each tick, and pressSequence() runs them through tick() on one
 * ButtonMappingSet. That set carries toggle states, switch positions, ramp values and last presses
 * from one tick to the next, so the order of the ticks is part of each case. The other tests look
 * at what the set holds between ticks, at resetState() and at how often the engine asks for a
 * code.
 */
#include "profiles/buttonmappingengine.h"
#include "profiles/buttonmappingset.h"

#include "testmain.h"

#include <QSet>
#include <QTest>

using rigvane::ButtonCode;
using rigvane::ButtonMapping;
using rigvane::ButtonMappingEngine;
using rigvane::ButtonMappingSet;
using rigvane::ButtonMode;

typedef QList<ButtonMapping> Mappings;
typedef QList<QList<int>> PressSequence;
Q_DECLARE_METATYPE(Mappings)
Q_DECLARE_METATYPE(PressSequence)

namespace {

// Rate, minimum and maximum keep ButtonMapping's defaults, so ramps are built with ramp() instead.
// A code of -1 leaves the mapping unassigned.
ButtonMapping mapping(ButtonMode mode, ButtonCode code, int channel, int output, int start,
                      QList<ButtonCode> extra = {})
{
    ButtonMapping m;
    m.mode = mode;
    m.buttonIndex = code;
    m.extraButtons = extra;
    m.channel = channel;
    m.outputValue = output;
    m.startValue = start;
    return m;
}

// The output value is fixed at 2047 and no ramp case here reaches it: the rate and limits decide.
// A 7 ms tick moves a ramp by rate × 0.007, so 500 gives 3.5 units and 5000 gives 35.
ButtonMapping ramp(ButtonMode mode, ButtonCode code, int channel, int rate, int min, int max,
                   int start)
{
    ButtonMapping m = mapping(mode, code, channel, 2047, start);
    m.rateUnitsPerSec = rate;
    m.minValue = min;
    m.maxValue = max;
    return m;
}

// One car tick: channels CH3..CH12, 7 ms.
void tick(ButtonMappingSet &set, ButtonMappingEngine::Channels &channels, const QList<int> &pressed)
{
    const QSet<int> down(pressed.cbegin(), pressed.cend());
    // The bounds are zero-based indexes with both ends included: 2 is CH3 and 11 is CH12, so index
    // 12 already lies outside.
    ButtonMappingEngine::apply(set, channels, 2, 11, [&](ButtonCode c) { return down.contains(c); },
                               7);
}

} // namespace

// The run-time evaluation of button mappings: press sequences in, channel values out.
class TestButtonMappingEngine : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init() before each test function and each data row, so the check is set up anew
    // for every row.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void pressSequence_data()
    {
        QTest::addColumn<Mappings>("mappings");
        QTest::addColumn<PressSequence>("ticks");   // codes held in each tick
        QTest::addColumn<int>("channel");           // the channel watched
        QTest::addColumn<int>("preset");            // its value before the first tick
        QTest::addColumn<QList<int>>("expected");   // its value after each tick

        const auto P = ButtonMode::Press;
        const auto T = ButtonMode::PressToToggle;
        const auto S = ButtonMode::SwitchPosition;
        const auto R = ButtonMode::HoldToRaise;
        const auto L = ButtonMode::HoldToLower;

        QTest::newRow("press: held gives output, released its start")
            << Mappings{mapping(P, 1, 3, 2000, 100)} << PressSequence{{}, {1}, {1}, {}} << 3 << 0
            << QList<int>{100, 2000, 2000, 100};
        QTest::newRow("press: an extra code triggers too")
            << Mappings{mapping(P, 1, 3, 2000, 100, {-1, 9})} << PressSequence{{9}, {}} << 3 << 0
            << QList<int>{2000, 100};
        // In the third tick both codes are held and the later list entry gives 1500. With nothing
        // held, the first entry's 10 is written and the second's 20 goes unused.
        QTest::newRow("press: the later held mapping wins, none held gives the first's start")
            << Mappings{mapping(P, 1, 4, 500, 10), mapping(P, 2, 4, 1500, 20)}
            << PressSequence{{}, {1}, {1, 2}, {2}} << 4 << 0 << QList<int>{10, 500, 1500, 1500};
        // Only the change from released to held flips the state: the second {4} is the same press
        // and keeps 2047. The preset 1024 shows that the off state writes the start value.
        QTest::newRow("toggle: on at a press, off at the next")
            << Mappings{mapping(T, 4, 5, 2047, 0)} << PressSequence{{}, {4}, {4}, {}, {4}, {}}
            << 5 << 1024 << QList<int>{0, 2047, 2047, 2047, 0, 0};
        QTest::newRow("toggle: two codes rising together cancel out")
            << Mappings{mapping(T, 4, 5, 2047, 0, {5})} << PressSequence{{4, 5}, {}, {4}} << 5
            << 1024 << QList<int>{0, 0, 2047};
        // The first mapping's 1000 holds until a position is chosen; the second's start of 9 is
        // never used. In the last tick both codes rise and the later mapping's 1500 wins.
        QTest::newRow("switch: jumps to each position and stays after release")
            << Mappings{mapping(S, 1, 6, 500, 1000), mapping(S, 2, 6, 1500, 9)}
            << PressSequence{{}, {1}, {}, {2}, {}, {1, 2}} << 6 << 0
            << QList<int>{1000, 500, 500, 1500, 1500, 1500};
        // Code 2 is held in the first tick, yet the press mapping's 2047 does not appear, although
        // that mapping comes first in the list.
        QTest::newRow("switch: governs a channel that also has a press mapping")
            << Mappings{mapping(P, 2, 6, 2047, 0), mapping(S, 1, 6, 500, 1000)}
            << PressSequence{{2}, {1}, {2}} << 6 << 0 << QList<int>{1000, 500, 500};
        QTest::newRow("toggle: governs a channel that also has a ramp")
            << Mappings{ramp(R, 2, 7, 5000, 0, 2047, 300), mapping(T, 1, 7, 1900, 40)}
            << PressSequence{{2}, {1}, {2}} << 7 << 0 << QList<int>{40, 1900, 1900};
        // Each tick adds 3.5 and the written value drops the fraction: 1003.5 gives 1003, 1007.0
        // gives 1007, and 1010.5 is held at 1010. Releasing the button leaves the channel there.
        QTest::newRow("raise: stops at the highest maximum")
            << Mappings{ramp(R, 1, 8, 500, 0, 1010, 1000)}
            << PressSequence{{1}, {1}, {1}, {1}, {}} << 8 << 0
            << QList<int>{1003, 1007, 1010, 1010, 1010};
        // Raising by 7 and lowering by 3.5 nets +3.5 a tick, so 1003.5 and then 1007. Lowering
        // alone returns to 1003.5, written as 1003.
        QTest::newRow("raise and lower together move by the difference")
            << Mappings{ramp(R, 1, 8, 1000, 0, 2047, 1000), ramp(L, 2, 8, 500, 0, 2047, 0)}
            << PressSequence{{1, 2}, {1, 2}, {2}, {}} << 8 << 0
            << QList<int>{1003, 1007, 1003, 1003};
        // The first ramp's start of 505 seeds the channel. Steps of 35 give 470, 435 and 400,
        // passing the first ramp's own minimum of 500 because the lowest one, 400, applies.
        QTest::newRow("lower: stops at the lowest minimum of the channel's ramps")
            << Mappings{ramp(R, 1, 9, 500, 500, 1500, 505), ramp(L, 2, 9, 5000, 400, 1200, 0)}
            << PressSequence{{}, {2}, {2}, {2}, {2}} << 9 << 0
            << QList<int>{505, 470, 435, 400, 400};
        QTest::newRow("an unknown mode first gives the released value")
            << Mappings{mapping(ButtonMode(7), 1, 3, 2047, 300), mapping(P, 2, 3, 900, 50)}
            << PressSequence{{}, {2}, {1}} << 3 << 0 << QList<int>{300, 900, 300};
        QTest::newRow("unassigned mapping with valid extra codes does nothing")
            << Mappings{mapping(P, -1, 3, 2000, 5, {1, 2})} << PressSequence{{1}, {1, 2}} << 3
            << 777 << QList<int>{777, 777};
        QTest::newRow("a channel without mappings keeps its value")
            << Mappings{mapping(P, 1, 5, 2000, 5)} << PressSequence{{1}, {}} << 4 << 777
            << QList<int>{777, 777};
        QTest::newRow("a channel outside the range is not written")
            << Mappings{mapping(P, 1, 12, 2000, 5)} << PressSequence{{1}, {}} << 12 << 777
            << QList<int>{777, 777};
        // List order does not decide this: channel 4's mapping comes first, yet channel 3's takes
        // the rising edge and the watched channel 4 stays at its start.
        QTest::newRow("a code shared by two toggles triggers only the lower channel's")
            << Mappings{mapping(T, 1, 4, 1800, 100), mapping(T, 1, 3, 2047, 0)}
            << PressSequence{{1}, {}, {1}} << 4 << 0 << QList<int>{100, 100, 100};
        QTest::newRow("values are written as stored, without clamping")
            << Mappings{mapping(P, 1, 3, 5000, -20)} << PressSequence{{}, {1}} << 3 << 0
            << QList<int>{-20, 5000};
    }

    void pressSequence()
    {
        QFETCH(Mappings, mappings);
        QFETCH(PressSequence, ticks);
        QFETCH(int, channel);
        QFETCH(int, preset);
        QFETCH(QList<int>, expected);

        // One set serves the whole sequence, because toggles, switches and ramps depend on earlier
        // ticks. Its ramp values begin empty, and a ramp then starts from its mapping's start
        // value, not from the preset.
        ButtonMappingSet set;
        set.mappings = mappings;
        ButtonMappingEngine::Channels channels{};
        channels[std::size_t(channel)] = preset;
        QList<int> seen;
        for (const QList<int> &pressed : ticks) {
            tick(set, channels, pressed);
            seen << channels[std::size_t(channel)];
        }
        QCOMPARE(seen, expected);
    }

    void raise_keepsTheFractionBetweenTicks()
    {
        ButtonMappingSet set;
        set.mappings = {ramp(ButtonMode::HoldToRaise, 1, 8, 500, 0, 2047, 1000)};
        ButtonMappingEngine::Channels channels{};
        tick(set, channels, {1});
        QCOMPARE(channels[8], 1003);
        // One tick has already run, so these 19 make 20. Had the truncated channel value been fed
        // back, each tick would add only 3 and end at 1060.
        for (int i = 1; i < 20; ++i)
            tick(set, channels, {1});
        // 20 × 3.5: nothing lost to rounding on the way.
        QCOMPARE(channels[8], 1070);
        QCOMPARE(set.rampValues.value(8), 1070.0);
    }

    void resetState_startsTogglesSwitchesAndRampsOver()
    {
        ButtonMappingSet set;
        set.mappings = {mapping(ButtonMode::PressToToggle, 1, 3, 2047, 0),
                        ramp(ButtonMode::HoldToRaise, 2, 8, 5000, 0, 2047, 600),
                        ramp(ButtonMode::HoldToLower, 3, 8, 5000, 0, 2047, 900),
                        ramp(ButtonMode::HoldToRaise, -1, 9, 5000, 0, 2047, 100),
                        mapping(ButtonMode::SwitchPosition, 4, 10, 1500, 200)};
        ButtonMappingEngine::Channels channels{};
        // Code 2 raises channel 8 from 600 by 35 to 635; the lowering ramp's start of 900 plays no
        // part.
        tick(set, channels, {1, 2, 4});
        QCOMPARE(channels[3], 2047);
        QCOMPARE(channels[8], 635);
        QCOMPARE(channels[10], 1500);

        ButtonMappingEngine::resetState(set);
        QVERIFY(set.toggleStates.isEmpty());
        QVERIFY(set.switchPositions.isEmpty());
        QVERIFY(set.lastPressed.isEmpty());
        // The first ramp mapping of a channel seeds it; an unassigned one seeds nothing.
        QCOMPARE(set.rampValues, (QHash<int, double>{{8, 600.0}}));

        // Still held across the reset: a fresh rising edge, so the toggle turns on again.
        tick(set, channels, {1, 4});
        QCOMPARE(channels[3], 2047);
        // Code 2 is no longer held, so the channel shows the seeded 600 and not the 635 from
        // before the reset.
        QCOMPARE(channels[8], 600);
        QCOMPARE(channels[10], 1500);
    }

    // The engine asks for the mapping's own code first and then each extra code in list order. It
    // neither stops at the first held code nor skips the repeated 2, so a pressed test must expect
    // repeated questions within a tick.
    void pressedTest_askedOncePerCodeOfAnEdgeMapping()
    {
        ButtonMappingSet set;
        set.mappings = {mapping(ButtonMode::SwitchPosition, 1, 3, 500, 0, {2, 2})};
        ButtonMappingEngine::Channels channels{};
        QList<ButtonCode> asked;
        ButtonMappingEngine::apply(set, channels, 2, 11,
                                   [&](ButtonCode c) {
                                       asked << c;
                                       return c == 1;
                                   },
                                   7);
        QCOMPARE(asked, (QList<ButtonCode>{1, 2, 2}));
        QCOMPARE(channels[3], 500);
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output must be included below; without it the
// meta-object is undefined at link time.
CADREL_TEST_GUILESS_MAIN(TestButtonMappingEngine)
#include "tst_buttonmappingengine.moc"
