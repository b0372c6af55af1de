/*
 * Checks the texts the button editor shows and its unit conversion, row by row against fixed
 * strings. An input code packs a device and an input: each device takes 160 codes, of which 0..127
 * are buttons, 128..143 hat directions and 144 onward axis directions. The rows first pin the name
 * of one local input, then that of a full code with its device; the list lines then combine such
 * names with the output channel and values in percent or CRSF units. Texts are compared exactly,
 * so a changed space, sign or separator fails here.
 */
#include "car/buttoninputtexts.h"
#include "car/buttonvalueunits.h"
#include "profiles/buttonmapping.h"
#include "testmain.h"

#include <QTest>

#include <limits>

using rigvane::ButtonCode;
using rigvane::ButtonInputTexts;
using rigvane::ButtonMapping;
using rigvane::ButtonMode;
using rigvane::ButtonValueUnits;

namespace {

// U+2212, the true minus sign; a plain hyphen looks much the same but would compare unequal. Axis
// names use this one, the rates in listLine_data() the plain hyphen.
const QString kMinus = QString(QChar(0x2212));

// Fields not passed here keep the defaults of ButtonMapping, so a row has to set the values its
// mode prints.
ButtonMapping mappingOf(const QString &name, ButtonCode primary, int channel, ButtonMode mode)
{
    ButtonMapping m;
    m.name = name;
    m.buttonIndex = primary;
    m.channel = channel;
    m.mode = mode;
    return m;
}

} // namespace

// Input names, mapping lines and the percent ↔ CRSF conversion of the button editor.
class TestButtonInputTexts : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void inputName_data()
    {
        QTest::addColumn<int>("local");
        QTest::addColumn<QString>("name");
        QTest::newRow("button 0 keeps its number") << 0 << QStringLiteral("Button 0");
        QTest::newRow("last button") << 127 << QStringLiteral("Button 127");
        QTest::newRow("first hat up") << 128 << QStringLiteral("Hat 1 Up");
        QTest::newRow("first hat left") << 131 << QStringLiteral("Hat 1 Left");
        // A hat takes four codes in the order up, right, down, left: 133 is 5 past 128, so the hat
        // is 5 / 4 + 1 = 2 and the direction 5 % 4 = 1, right.
        QTest::newRow("second hat right") << 133 << QStringLiteral("Hat 2 Right");
        QTest::newRow("fourth hat down") << 142 << QStringLiteral("Hat 4 Down");
        QTest::newRow("axis 1 plus") << 144 << QStringLiteral("Axis 1 +");
        // An axis takes two codes from 144 on, plus before minus: 147 is 3 past it, which gives
        // axis 3 / 2 + 1 = 2 and the minus side.
        QTest::newRow("axis 2 minus sign") << 147 << QStringLiteral("Axis 2 ") + kMinus;
        QTest::newRow("axis 8 minus sign") << 159 << QStringLiteral("Axis 8 ") + kMinus;
    }

    void inputName()
    {
        QFETCH(int, local);
        QFETCH(QString, name);
        QCOMPARE(ButtonInputTexts::inputName(local), name);
    }

    // The device count, not the code, decides on the prefix: with 0 or 1 device the text is the
    // input alone, even for 162, which is input 2 of a second device. From two devices on, code /
    // 160 picks the name and code % 160 the input.
    void codeName_data()
    {
        QTest::addColumn<int>("devices");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QStringList heli{QStringLiteral("Joystick"), QStringLiteral("Throttle"),
                               QStringLiteral("Pedals")};
        QTest::newRow("one device: the input alone") << 1 << QStringList() << 5
                                                     << QStringLiteral("Button 5");
        QTest::newRow("one device: a code of a further device shows its local part")
            << 1 << QStringList() << 162 << QStringLiteral("Button 2");
        QTest::newRow("no device") << 0 << QStringList() << 130 << QStringLiteral("Hat 1 Down");
        QTest::newRow("throttle button 2") << 3 << heli << 162
                                           << QStringLiteral("Throttle · Button 2");
        QTest::newRow("pedals axis") << 3 << heli << 320 + 145
                                     << QStringLiteral("Pedals · Axis 1 ") + kMinus;
        // 320 / 160 = 2 is the third device, but the list holds one name, so a numbered name takes
        // its place.
        QTest::newRow("names list too short")
            << 3 << QStringList{QStringLiteral("Joystick")} << 320
            << QStringLiteral("Device 3 · Button 0");
        QTest::newRow("device beyond the list") << 2 << heli.mid(0, 2) << 480
                                                << QStringLiteral("Device 4 · Button 0");
        // A chain of QString::arg() calls would take the %2 in the name for a marker of its own.
        QTest::newRow("a name with a placeholder stays as typed")
            << 2 << QStringList{QStringLiteral("Pad %2"), QStringLiteral("B")} << 1
            << QStringLiteral("Pad %2 · Button 1");
    }

    void codeName()
    {
        QFETCH(int, devices);
        QFETCH(QStringList, names);
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(ButtonInputTexts(devices, names).codeName(code), text);
    }

    void inputsText_joinsEveryAssignedInput()
    {
        const ButtonInputTexts texts(1, {});
        ButtonMapping m;
        QCOMPARE(texts.inputsText(m), QStringLiteral("(none)"));
        m.buttonIndex = 3;
        // The -1 is an unassigned extra input and has to be skipped without leaving an empty place
        // between the slashes.
        m.extraButtons = {-1, 129, 144};
        QCOMPARE(texts.inputsText(m), QStringLiteral("Button 3 / Hat 1 Right / Axis 1 +"));
    }

    void units_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("crsf");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("1") << 1 << 20;
        // 100 % is 2047, and results round to the nearest: 50 % is 1023.5 and becomes 1024, 1 % is
        // 20.47 and becomes 20. Values above 100 % are not clamped, since rates go beyond it.
        QTest::newRow("50") << 50 << 1024;
        QTest::newRow("99") << 99 << 2027;
        QTest::newRow("100") << 100 << 2047;
        QTest::newRow("500 %/s is the top speed") << 500 << 10235;
    }

    void units()
    {
        QFETCH(int, percent);
        QFETCH(int, crsf);
        // The rows hold in both directions, so a percent value survives being stored in CRSF
        // units. With true, fromShown() takes the number as CRSF units already and passes it on
        // unchanged.
        QCOMPARE(ButtonValueUnits::percentToCrsf(percent), crsf);
        QCOMPARE(ButtonValueUnits::crsfToPercent(crsf), percent);
        QCOMPARE(ButtonValueUnits::fromShown(percent, false), crsf);
        QCOMPARE(ButtonValueUnits::fromShown(crsf, true), crsf);
        QCOMPARE(ButtonValueUnits::toShown(crsf, false), percent);
    }

    void units_extremeStoredValuesDoNotOverflow()
    {
        const int big = std::numeric_limits<int>::max();
        // big * 100 does not fit an int, so the expected value is worked out in 64 bits. In the
        // other direction the result itself is too large and has to stop at the largest int
        // instead of wrapping around.
        QCOMPARE(ButtonValueUnits::crsfToPercent(big), int((qint64(big) * 100 + 1023) / 2047));
        QCOMPARE(ButtonValueUnits::percentToCrsf(big), big);
        QVERIFY(ButtonValueUnits::crsfToPercent(std::numeric_limits<int>::min()) < 0);
    }

    void listLine_data()
    {
        QTest::addColumn<ButtonMapping>("mapping");
        QTest::addColumn<bool>("crsf");
        QTest::addColumn<QString>("line");

        // Channels are stored from 0 and shown from 1: channel 4 reads CH5.
        ButtonMapping horn = mappingOf(QStringLiteral("Horn"), 3, 4, ButtonMode::Press);
        horn.outputValue = 2047;
        horn.startValue = 0;
        QTest::newRow("press in percent") << horn << false
                                          << QStringLiteral("Horn - Button 3 -> CH5 (press 100%, release 0%)");

        ButtonMapping lights = mappingOf(QStringLiteral("Lights"), 5, 5, ButtonMode::PressToToggle);
        lights.startValue = 0;
        lights.outputValue = 2047;
        QTest::newRow("toggle in CRSF units: OFF then ON")
            << lights << true << QStringLiteral("Lights - Button 5 -> CH6 (Toggle: 0 / 2047)");

        ButtonMapping position = mappingOf(QStringLiteral("Idle up"), 130, 7,
                                           ButtonMode::SwitchPosition);
        position.outputValue = 1024;
        position.startValue = 0;
        QTest::newRow("switch position") << position << false
                                         << QStringLiteral("Idle up - Hat 1 Down -> CH8 (Position: 50%)");

        ButtonMapping up = mappingOf(QStringLiteral("Gimbal"), 8, 2, ButtonMode::HoldToRaise);
        up.extraButtons = {9};
        up.rateUnitsPerSec = 1024;
        up.minValue = 0;
        up.maxValue = 2047;
        up.startValue = 1024;
        QTest::newRow("hold to raise")
            << up << false
            << QStringLiteral("Gimbal - Button 8 / Button 9 -> CH3 (+50%/s, 0%..100%, start 50%)");
        // A copy of the row above, so the sign of the rate and the units make the difference: 1024
        // reads as 50% there and as itself here.
        ButtonMapping down = up;
        down.mode = ButtonMode::HoldToLower;
        QTest::newRow("hold to lower in CRSF units")
            << down << true
            << QStringLiteral("Gimbal - Button 8 / Button 9 -> CH3 (-1024/s, 0..2047, start 1024)");

        ButtonMapping pit = horn;
        pit.activatesPitLimiter = true;
        QTest::newRow("pit limiter marked")
            << pit << true << QStringLiteral("Horn - Button 3 -> CH5 (press 2047, release 0) [PIT]");

        ButtonMapping unknown = horn;
        // The cast gives a value outside the known modes; the line has to fall back to the press
        // text instead of losing its values.
        unknown.mode = ButtonMode(9);
        QTest::newRow("unknown mode reads as press")
            << unknown << true << QStringLiteral("Horn - Button 3 -> CH5 (press 2047, release 0)");

        ButtonMapping tricky = horn;
        tricky.name = QStringLiteral("Horn %4 %7");
        QTest::newRow("placeholders in the name stay as typed")
            << tricky << true
            << QStringLiteral("Horn %4 %7 - Button 3 -> CH5 (press 2047, release 0)");
    }

    void listLine()
    {
        QFETCH(ButtonMapping, mapping);
        QFETCH(bool, crsf);
        QFETCH(QString, line);
        // One device and no names keep the device prefix out of the lines.
        QCOMPARE(ButtonInputTexts(1, {}).listLine(mapping, crsf), line);
    }
};

CADREL_TEST_GUILESS_MAIN(TestButtonInputTexts)
#include "tst_buttoninputtexts.moc"
