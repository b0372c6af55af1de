/*
 * Drives the helicopter setup page through its own widgets and compares what it shows with what
 * the controller, the profile file and the simulated transmitter report. Each test function builds
 * a fresh HeliPageRig, connects the transmitter and the roles it needs, moves simulated axes and
 * polls so that new positions reach the page before they are compared. A device has to be woken
 * before its movement counts, and a ModalAnswerer has to be primed before the click that opens a
 * dialog, because that click can block until the dialog closes. No page object is carried from one
 * test to the next.
 */
#include "helipagerig.h"
#include "layoutprobe.h"
#include "modalanswerer.h"
#include "testmain.h"

#include "core/crsfprotocol.h"
#include "heli/helicontrolgaugewidget.h"
#include "profiles/helicopterconfig.h"
#include "receiver/attitudeindicatorwidget.h"

#include "cadrelui/components/channelcell.h"
#include "cadrelui/components/meter.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/segmented.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/components/txbutton.h"
#include "cadrelui/theme/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QGraphicsOpacityEffect>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>

using cadreltest::HeliDeviceRig;
using cadreltest::HeliPageRig;
using cadreltest::ModalAnswerer;
using rigvane::HelicopterConfig;
using rigvane::HelicopterSetupWidget;
using Page = rigvane::HelicopterSetupWidget;

namespace {

// Builds the exact text a read-out is compared with, unit included: us(1500) gives "1500 µs". A
// change to the page's number format therefore fails the read-out tests even when the value is
// right.
QString us(int value)
{
    return QStringLiteral("%1 µs").arg(value);
}

// Searches from the page's window rather than from the page, so a toast parented anywhere in that
// window is found. Without a toast the result is an empty string, which makes the comparison in
// the save tests fail with a readable message instead of dereferencing null.
QString toastText(QWidget *page)
{
    auto *toast = page->window()->findChild<cadrel::Toast *>();
    return toast ? toast->text() : QString();
}

} // namespace

// Qt Test runs each private slot as a test, apart from initTestCase() and init(). A slot ending in
// _data fills the table for the slot of the same name, which then runs once per row and reads its
// columns with QFETCH, so column names and types must agree in both.
class TestHelicopterSetupWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A change to the environment reaches only code that reads it later, so this has to stay
        // ahead of installTheme().
        qputenv("VEQCADREL_THEME", "light");
        cadrel::installTheme(*qApp);
    }

    // Qt Test calls init() before each test function and again before each data row, so the
    // warning check is renewed for every row.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void startButton_followsTransmitterAndJoystick_data()
    {
        QTest::addColumn<bool>("tx");
        QTest::addColumn<QList<int>>("roles");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("status");

        // The two hints have an order: with neither device present the transmitter hint wins, as
        // the first two rows show. The joystick hint appears only once the transmitter is
        // connected.
        const QString noTx = QStringLiteral("Connect the VEQ Transmitter to start");
        const QString noStick = QStringLiteral("Connect a joystick to start");
        QTest::newRow("nothing") << false << QList<int>{} << 0 << noTx;
        QTest::newRow("joystick without transmitter")
            << false << QList<int>{Page::JoystickRole} << 0 << noTx;
        // A throttle and pedals do not stand in for the joystick. The next row connects both and
        // still expects state 0 with the joystick hint.
        QTest::newRow("transmitter alone") << true << QList<int>{} << 0 << noStick;
        QTest::newRow("throttle and pedals stay locked")
            << true << QList<int>{Page::ThrottleRole, Page::PedalsRole} << 0 << noStick;
        QTest::newRow("transmitter and joystick")
            << true << QList<int>{Page::JoystickRole} << 1
            << QStringLiteral("Everything is connected");
    }

    void startButton_followsTransmitterAndJoystick()
    {
        QFETCH(bool, tx);
        QFETCH(QList<int>, roles);
        QFETCH(int, state);
        QFETCH(QString, status);

        HeliPageRig rig;
        if (tx)
            QVERIFY(rig.connectTransmitter());
        // Roles are connected after the transmitter, so the final state has to come from the page
        // following each connection, not from a single refresh at the end.
        for (int role : roles)
            QVERIFY(rig.connectRole(role));
        QCOMPARE(rig.page->startStopButton()->state(), state);
        QCOMPARE(rig.page->statusLabel()->text(), status);
        QCOMPARE(rig.page->statusPill()->text(),
                 tx ? QStringLiteral("Connected") : QStringLiteral("Not connected"));
        QCOMPARE(rig.page->statusPill()->tone(), tx ? 3 : 0);
        // The port can be chosen only while disconnected. The same button connects and
        // disconnects, so its text has to turn over together with the picker's lock.
        QCOMPARE(rig.page->portPicker()->isEnabled(), !tx);
        QCOMPARE(rig.page->connectButton()->text(),
                 tx ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    }

    void transmission_runsAndStops()
    {
        HeliPageRig rig;
        QVERIFY(rig.connectTransmitter());
        QVERIFY(rig.connectRole(Page::JoystickRole));
        // One button both starts and stops: this click starts the output and the second one below
        // ends it, with the controller's isRunning() as the reference for both.
        rig.page->startStopButton()->click();
        rig.heli.rig.holdTransmitTimer();
        QVERIFY(rig.controller()->isRunning());
        QCOMPARE(rig.page->startStopButton()->state(), int(cadrel::TxButton::Transmitting));
        QCOMPARE(rig.page->statusLabel()->text(), QStringLiteral("Sending CH1–CH4 to the receiver"));
        QCOMPARE(rig.page->channelHint()->text(), QStringLiteral("Live output in µs"));

        rig.page->startStopButton()->click();
        QVERIFY(!rig.controller()->isRunning());
        QCOMPARE(rig.page->channelHint()->text(), QStringLiteral("Start transmission to see output"));
        // Stopping puts the cells back to a dash, so the last transmitted values cannot be
        // mistaken for live output.
        for (cadrel::ChannelCell *cell : rig.page->channelCells())
            QCOMPARE(cell->valueText(), QStringLiteral("—"));
    }

    void armButton_hiddenLockedAndRefused()
    {
        HeliPageRig rig;
        // isHidden() tells whether the button itself was hidden, whatever the state of its
        // parents. Checking !isVisible() would also succeed for a button whose window was not
        // shown.
        QVERIFY(rig.page->armButton()->isHidden());

        HelicopterConfig config = rig.controller()->helicopterConfig();
        config.arm.enabled = true;
        rig.controller()->setHelicopterConfig(config);
        rig.page->updateTransmissionUi();
        // Enabling arming in the configuration only reveals the button. It stays locked until
        // transmission runs, which is checked again after the start click.
        QVERIFY(!rig.page->armButton()->isHidden());
        QVERIFY(!rig.page->armButton()->isEnabled());

        QVERIFY(rig.connectTransmitter());
        QVERIFY(rig.connectRole(Page::JoystickRole));
        QVERIFY(rig.connectRole(Page::ThrottleRole));
        rig.heli.wake(HeliDeviceRig::Throttle);
        rig.heli.setAxis(HeliDeviceRig::Throttle, 5, 0.5f); // collective up
        // The controller judges the collective by the last polled position, so the poll has to
        // come between moving the axis and clicking the arm button.
        rig.poll();
        rig.page->startStopButton()->click();
        rig.heli.rig.holdTransmitTimer();
        QVERIFY(rig.page->armButton()->isEnabled());

        // Created after the start click, so the count of one below belongs to the refused arming
        // alone.
        QSignalSpy errors(rig.controller(), &rigvane::RigvaneController::errorOccurred);
        rig.page->armButton()->click();
        QVERIFY(!rig.controller()->isHeliArmed());
        QCOMPARE(errors.count(), 1);
        // A click would normally toggle a checkable button. After the refusal it has to show the
        // controller's state again, unchecked and marked safe.
        QVERIFY(!rig.page->armButton()->isChecked());
        QCOMPARE(rig.page->armButton()->text(), QStringLiteral("Arming: safe"));

        // At -1 the collective is at its low end, the position from which arming is accepted. At
        // 0.5 the same click was refused above.
        rig.heli.setAxis(HeliDeviceRig::Throttle, 5, -1.0f);
        rig.poll();
        rig.page->armButton()->click();
        QVERIFY(rig.controller()->isHeliArmed());
        QVERIFY(rig.page->armButton()->isChecked());
        QCOMPARE(rig.page->armButton()->text(), QStringLiteral("Armed — motor live"));
        QCOMPARE(rig.page->armButton()->property("danger").toBool(), true);
    }

    // A centred stick reads as the mixing sends it, also while its device still holds the
    // axis at the first-movement gate.
    void readout_centredStickBeforeAndAfterFirstMovement()
    {
        HeliPageRig rig;
        QVERIFY(rig.connectRole(Page::JoystickRole));
        QVERIFY(rig.connectRole(Page::PedalsRole));
        // Neither device has been woken yet, so this first round covers axes still held at the
        // gate. The second round repeats the check after wake().
        rig.poll();
        for (int axis : {Page::RollAxis, Page::PitchAxis, Page::RudderAxis})
            QCOMPARE(rig.readout(axis), us(1500));

        rig.heli.wake(HeliDeviceRig::Joystick);
        rig.heli.wake(HeliDeviceRig::Pedals);
        rig.poll();
        for (int axis : {Page::RollAxis, Page::PitchAxis, Page::RudderAxis}) {
            QCOMPARE(rig.readout(axis), us(1500));
            QCOMPARE(rig.page->meter(axis)->value(), 0.5);
        }
    }

    void readout_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<float>("position");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("micros");

        // Joystick X is roll, Y (4) pitch; throttle Z (5) the collective; pedals Rz (3).
        QTest::newRow("roll full left") << int(Page::RollAxis) << -1.0f << "rates off" << 988;
        // With dual rates off, full travel maps to the channel ends: 988 µs at -1, 1500 at the
        // centre and 2012 at +1, or 512 µs to either side.
        QTest::newRow("roll full right") << int(Page::RollAxis) << 1.0f << "rates off" << 2012;
        QTest::newRow("rudder full") << int(Page::RudderAxis) << 1.0f << "rates off" << 2012;
        // An empty setup keeps the default dual rates, where the beginner mode scales by 0.6. Of
        // the 512 µs from centre to end about 307 remain, which puts full deflection near 1807;
        // the expected figure is 1808.
        QTest::newRow("beginner 60 % full roll") << int(Page::RollAxis) << 1.0f << "" << 1808;
        QTest::newRow("beginner 60 % scales the rudder")
            << int(Page::RudderAxis) << 1.0f << "" << 1808;
        // The default rates are on here as well, yet the collective still reaches 988 and 2012:
        // dual rates scale roll and rudder but leave the collective alone.
        QTest::newRow("collective low end") << int(Page::CollectiveAxis) << -1.0f << "" << 988;
        QTest::newRow("collective high end") << int(Page::CollectiveAxis) << 1.0f << "" << 2012;
        // The limit applies to the whole travel from the low end, not to the distance from the
        // centre: half of the way from 988 to 2012 is 1500.
        QTest::newRow("collective limited to half")
            << int(Page::CollectiveAxis) << 1.0f << "max 50" << 1500;
        // Once the pitch curve is on, its last point sets the top of the travel, so a maxOutput of
        // 0.5 no longer holds the output at 1500.
        QTest::newRow("pitch curve reaches its last point despite the limit")
            << int(Page::CollectiveAxis) << 1.0f << "max 50 curve" << 2012;
    }

    void readout()
    {
        QFETCH(int, axis);
        QFETCH(float, position);
        QFETCH(QString, setup);
        QFETCH(int, micros);

        HeliPageRig rig;
        HelicopterConfig config = rig.controller()->helicopterConfig();
        // The setup text is matched by substring, so one row can combine options: "max 50 curve"
        // sets both the limit and the curve.
        if (setup.contains(QLatin1String("rates off")))
            config.dualRates.enabled = false;
        if (setup.contains(QLatin1String("max 50")))
            config.calibration[HelicopterConfig::Collective].maxOutput = 0.5f;
        if (setup.contains(QLatin1String("curve")))
            config.pitchCurve.enabled = true;
        rig.controller()->setHelicopterConfig(config);
        rig.page->refresh();

        // Only the device that carries the tested axis is connected: the throttle for the
        // collective, the pedals for the rudder and the joystick for roll and pitch.
        const int role = axis == Page::CollectiveAxis ? Page::ThrottleRole
            : axis == Page::RudderAxis                ? Page::PedalsRole
                                                      : Page::JoystickRole;
        QVERIFY(rig.connectRole(role));
        // The cast relies on the page's roles and the rig's devices having the same numbering.
        // Reordering one enum without the other would wake and move the wrong device.
        const auto device = HeliDeviceRig::Device(role);
        rig.heli.wake(device);
        const int rawAxis = axis == Page::RollAxis ? 0
            : axis == Page::PitchAxis              ? 4
            : axis == Page::CollectiveAxis         ? 5
                                                   : 3;
        // The device was woken first; an axis still held at the first-movement gate would read as
        // centred and hide this position.
        rig.heli.setAxis(device, rawAxis, position);
        rig.poll(2);
        QCOMPARE(rig.readout(axis), us(micros));
        // The meter covers 1000 to 2000 µs, narrower than the real travel, hence the clamp. 988
        // gives -0.012 and shows as 0, 1808 gives 0.808, and 2012 gives 1.012 and shows as 1.
        QCOMPARE(rig.page->meter(axis)->value(), std::clamp((micros - 1000) / 1000.0, 0.0, 1.0));
    }

    void readout_hiddenPageKeepsItsValues()
    {
        HeliPageRig rig;
        QVERIFY(rig.connectRole(Page::JoystickRole));
        rig.heli.wake(HeliDeviceRig::Joystick);
        // The page is hidden before the stick moves. If it kept following, full right under the
        // default rates would read 1808 µs instead of staying at 1500.
        rig.page->hide();
        rig.heli.setAxis(HeliDeviceRig::Joystick, 0, 1.0f);
        rig.poll(2);
        QCOMPARE(rig.readout(Page::RollAxis), us(1500));
        QCOMPARE(rig.page->gauge()->roll(), 0.0f);
    }

    // Sticks held still while transmitting: the read-out is what the transmitter receives.
    void readout_matchesTransmittedChannels()
    {
        HeliPageRig rig;
        QVERIFY(rig.connectTransmitter());
        for (int role = 0; role < Page::RoleCount; ++role) {
            QVERIFY(rig.connectRole(role));
            rig.heli.wake(HeliDeviceRig::Device(role));
        }
        // The four positions differ from one another and from the centre, so two swapped channels
        // or an axis that is not passed on would show up in the comparison.
        rig.heli.setAxis(HeliDeviceRig::Joystick, 0, 0.5f);
        rig.heli.setAxis(HeliDeviceRig::Joystick, 4, -0.3f);
        rig.heli.setAxis(HeliDeviceRig::Throttle, 5, -1.0f);
        rig.heli.setAxis(HeliDeviceRig::Pedals, 3, 0.7f);
        rig.poll(2);
        rig.page->startStopButton()->click();
        rig.heli.rig.holdTransmitTimer();
        QVERIFY(rig.controller()->isRunning());
        // The ticks send the held positions to the transmitter, and the poll afterwards brings the
        // page up to date, so both sides describe the same stick positions.
        rig.heli.rig.tick(10);
        rig.poll();

        const auto channels = rig.heli.rig.lastChannels();
        QVERIFY(!channels.empty());
        // The page's live axes are numbered like the transmitted channels, so the axis index also
        // picks the channel. Both the read-out and the channel cell must match its value in
        // microseconds.
        for (int axis = 0; axis < Page::LiveAxisCount; ++axis) {
            QCOMPARE(rig.readout(axis), us(rigvane::crsfToMicroseconds(int(channels[std::size_t(axis)]))));
            QCOMPARE(rig.page->channelCells().at(axis)->valueText(),
                     QString::number(rigvane::crsfToMicroseconds(int(channels[std::size_t(axis)]))));
        }
        // Without this the loop would also succeed if the sticks had no effect and everything
        // stayed at the centre.
        QVERIFY(rig.readout(Page::RollAxis) != us(1500));
    }

    void rateChips_followTheControllerAndTheUser()
    {
        HeliPageRig rig;
        cadrel::Segmented *chips = rig.page->rateChips();
        QCOMPARE(chips->items(), QStringList({QStringLiteral("Beginner\n60%"),
                                              QStringLiteral("Sport\n80%"),
                                              QStringLiteral("3D\n100%")}));
        rig.controller()->setHeliRateMode(2);
        QCOMPARE(chips->currentIndex(), 2);
        // Selecting a chip from the controller's side must not write another mode back, so the
        // controller is read again after the chip has moved.
        QCOMPARE(rig.controller()->heliRateMode(), 2);

        // The other direction uses a real mouse click in the middle segment, since setting the
        // index in code would not prove that a user's click reaches the controller.
        QTest::mouseClick(chips, Qt::LeftButton, {}, chips->segmentRect(1).center().toPoint());
        QCOMPARE(rig.controller()->heliRateMode(), 1);
        QVERIFY(chips->isEnabled());
        QVERIFY(chips->toolTip().isEmpty());
    }

    void rateChips_disabledWithDualRatesOff()
    {
        HeliPageRig rig;
        HelicopterConfig config = rig.controller()->helicopterConfig();
        config.dualRates.enabled = false;
        // A stored mode of 1 would mean 80 %. With dual rates off it must be ignored, so the scale
        // expected below is 1.0 and not 0.8.
        config.dualRates.activeMode = 1;
        rig.controller()->setHelicopterConfig(config);
        QVERIFY(!rig.page->rateChips()->isEnabled());
        QCOMPARE(rig.page->rateChips()->toolTip(),
                 QStringLiteral("Dual rates are off — enable them in Fly settings"));
        QCOMPARE(rig.controller()->heliRateScale(), 1.0f);
    }

    void flySettingsAccepted_resetsTheRateMode()
    {
        HeliPageRig rig;
        // Puts the live mode away from the stored one, so that accepting the dialog has something
        // to reset.
        rig.controller()->setHeliRateMode(2);
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        rig.configureRow(QStringLiteral("Fly settings"))->click();
        QVERIFY(answerer.waitAllAnswered());
        // The expected mode is read from the configuration rather than written as a number, so the
        // test holds whichever default is stored. The last check makes sure that it differs from
        // the 2 set before.
        const int mode = rig.controller()->helicopterConfig().dualRates.activeMode;
        QCOMPARE(rig.controller()->heliRateMode(), mode);
        QCOMPARE(rig.page->rateChips()->currentIndex(), mode);
        QVERIFY(mode != 2);
    }

    void cancelledDialog_changesNothing_data()
    {
        QTest::addColumn<QString>("row");
        QTest::newRow("fly settings") << QStringLiteral("Fly settings");
        QTest::newRow("curves") << QStringLiteral("Curves");
        QTest::newRow("arming") << QStringLiteral("Arming & safety");
        QTest::newRow("channel mapping") << QStringLiteral("Channel mapping & calibration");
    }

    void cancelledDialog_changesNothing()
    {
        QFETCH(QString, row);
        HeliPageRig rig;
        // Channel mapping refuses to open without a joystick, and the answerer would then meet a
        // message box instead of the dialog under test.
        QVERIFY(rig.connectRole(Page::JoystickRole));
        const HelicopterConfig before = rig.page->config();
        // The saved file is compared byte for byte as well as the page's configuration, so a
        // cancel that rewrote the profile with other contents would be noticed.
        const QByteArray file = rig.profileFile();
        QVERIFY(!file.isEmpty());
        ModalAnswerer answerer;
        answerer.reject();
        rig.configureRow(row)->click();
        QVERIFY(answerer.waitAllAnswered());
        // Proves that a helicopter dialog was opened and cancelled, not a warning box in its
        // place.
        QVERIFY(answerer.last().className.startsWith(QLatin1String("rigvane::Helicopter")));
        QVERIFY(rig.page->config() == before);
        QCOMPARE(rig.profileFile(), file);
    }

    void deviceGuards_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("channel mapping")
            << QStringLiteral("Channel mapping & calibration") << QStringLiteral("Joystick Required")
            << QStringLiteral("Please connect a joystick before mapping and calibrating inputs.");
        QTest::newRow("button mapping")
            << QStringLiteral("Button mapping") << QStringLiteral("Device Required")
            << QStringLiteral("Please connect a joystick, throttle or pedals before configuring buttons.");
    }

    void deviceGuards()
    {
        QFETCH(QString, row);
        QFETCH(QString, title);
        QFETCH(QString, text);
        HeliPageRig rig;
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        // No device is connected, so each row must end in its message box and not in a mapping
        // dialog.
        rig.configureRow(row)->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, title);
        QCOMPARE(answerer.last().text, text);
    }

    void buttonMapping_opensWithThePedalsAlone()
    {
        HeliPageRig rig;
        // One of the three devices is enough for button mapping, whereas channel mapping insists
        // on the joystick.
        QVERIFY(rig.connectRole(Page::PedalsRole));
        ModalAnswerer answerer;
        answerer.reject();
        rig.configureRow(QStringLiteral("Button mapping"))->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().className, QStringLiteral("rigvane::ButtonConfigDialog"));
    }

    void save_blankNameSavesTheDefaultName()
    {
        HeliPageRig rig;
        // Spaces alone count as an empty name, so the default name is used for both the profile
        // and the toast.
        rig.page->profileNameField()->setText(QStringLiteral("   "));
        rig.page->saveButton()->click();
        QCOMPARE(rig.profiles()->activeProfileName(), QStringLiteral("RC Helicopter"));
        QCOMPARE(toastText(rig.page.get()), QStringLiteral("Saved “RC Helicopter”"));
    }

    void save_keepsEditsMadeBehindThePage()
    {
        HeliPageRig rig;
        {
            // The indicator changes the controller's configuration directly, past the page. The
            // inner block destroys it before the save.
            rigvane::AttitudeIndicatorWidget indicator(rig.controller(), nullptr);
            auto *invert = indicator.findChild<QCheckBox *>(QStringLiteral("invertRoll"));
            QVERIFY(invert);
            invert->click();
        }
        QVERIFY(rig.controller()->helicopterConfig().invertRoll);
        // The page's own copy is now out of date. Saving that copy as it stands would undo the
        // edit, which is what the file check at the end guards against.
        QVERIFY(!rig.page->config().invertRoll);

        rig.page->profileNameField()->setText(QStringLiteral(" Blade 230 "));
        rig.page->saveButton()->click();
        QCOMPARE(rig.profiles()->activeProfileName(), QStringLiteral("Blade 230"));
        QCOMPARE(toastText(rig.page.get()), QStringLiteral("Saved “Blade 230”"));
        const QJsonObject profile = QJsonDocument::fromJson(rig.profileFile()).object();
        QVERIFY(!profile.isEmpty());
        // Searches the raw text, so it depends on the file being written indented, with a space
        // after the colon. The check above confirms that the file parses as a JSON object.
        QVERIFY(rig.profileFile().contains("\"invertRoll\": true"));
    }

    void firmwareRows_dimmedWithoutTransmitterAndStillEmitting()
    {
        HeliPageRig rig;
        const QList<QWidget *> rows = rig.page->firmwareRows();
        QCOMPARE(rows.size(), 3);
        // A row without an effect counts as fully opaque, so the comparisons need not care whether
        // an undimmed row has no effect or one set to 1.0.
        const auto opacity = [](QWidget *row) {
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(row->graphicsEffect());
            return effect ? effect->opacity() : 1.0;
        };
        QCOMPARE(opacity(rows[0]), 0.45);
        QCOMPARE(opacity(rows[1]), 1.0);
        QCOMPARE(opacity(rows[2]), 0.45);
        QCOMPARE(rig.page->firmwareSubtitle()->text(),
                 QStringLiteral("Connect the VEQ Transmitter to update it"));

        QSignalSpy tx(rig.page.get(), &Page::updateTransmitterFirmwareRequested);
        QSignalSpy rx(rig.page.get(), &Page::updateReceiverFirmwareRequested);
        QSignalSpy soc(rig.page.get(), &Page::updateTransmitterSocFirmwareRequested);
        // The rows are clicked while the transmitter is still missing. Dimming is only a look: the
        // buttons must still send their signals, each exactly once.
        for (QWidget *row : rows)
            row->findChild<QPushButton *>()->click();
        QCOMPARE(tx.count(), 1);
        QCOMPARE(rx.count(), 1);
        QCOMPARE(soc.count(), 1);

        QVERIFY(rig.connectTransmitter());
        // Connecting removes the effect altogether instead of raising its opacity to 1.0.
        for (QWidget *row : rows)
            QVERIFY(!row->graphicsEffect());
        QCOMPARE(rig.page->firmwareSubtitle()->text(), QStringLiteral("Update VEQ hardware over USB"));
    }

    void refresh_keepsAConnectedRolesPicker()
    {
        HeliPageRig rig;
        QVERIFY(rig.connectRole(Page::JoystickRole));
        cadrel::DeviceRow *throttle = rig.page->roleRow(Page::ThrottleRole);
        // Picks a throttle without connecting it. refresh() drops such a pending choice back to
        // the placeholder, while the connected joystick keeps its device name.
        throttle->combo()->setCurrentIndex(throttle->combo()->findData(4));
        rig.page->refresh();
        QVERIFY(rig.page->roleRow(Page::JoystickRole)->combo()->currentText().startsWith(
            QStringLiteral("Rig Stick")));
        QCOMPARE(throttle->combo()->currentIndex(), 0);
        QCOMPARE(throttle->combo()->currentText(), QStringLiteral("Choose throttle"));
        QCOMPARE(rig.page->roleRow(Page::JoystickRole)->pill()->toolTip(),
                 QStringLiteral("Rig Stick"));
    }

    void ports_placeholderSelectedWhileConnected()
    {
        HeliPageRig rig;
        QVERIFY(rig.connectTransmitter());
        rig.page->fillTransmitterPorts();
        // Entry 0 is the placeholder, so the ports start at 1. The connected port stays in the
        // list, but refilling does not select it.
        QCOMPARE(rig.page->portPicker()->currentIndex(), 0);
        QCOMPARE(rig.page->portPicker()->currentText(), QStringLiteral("Choose VEQ Transmitter"));
        QVERIFY(!rig.page->portPicker()->isEnabled());
        QCOMPARE(rig.page->portPicker()->itemText(1),
                 QStringLiteral("%1 (VEQ Transmitter)").arg(rig.heli.rig.transmitter.portName()));
    }

    void telemetry_runsModally()
    {
        HeliPageRig rig;
        ModalAnswerer answerer;
        answerer.reject();
        rig.configureRow(QStringLiteral("Telemetry"))->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().className, QStringLiteral("rigvane::TransmissionView"));
        // After closing, no dialog may remain as a child of the page; otherwise each visit to
        // telemetry would leave another one behind.
        QVERIFY(!rig.page->findChild<QDialog *>());
    }

    void attitudeIndicator_opensAnotherWindowEachClick()
    {
        HeliPageRig rig;
        // The page gives no access to the windows it opens, so they are collected from the
        // application's top-level widgets.
        const auto indicators = [] {
            QList<rigvane::AttitudeIndicatorWidget *> found;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *a = qobject_cast<rigvane::AttitudeIndicatorWidget *>(w))
                    found.append(a);
            }
            return found;
        };
        rig.configureRow(QStringLiteral("Attitude indicator"))->click();
        rig.configureRow(QStringLiteral("Attitude indicator"))->click();
        const auto open = indicators();
        QCOMPARE(open.size(), 2);
        for (rigvane::AttitudeIndicatorWidget *indicator : open) {
            QVERIFY(indicator->isFullScreen());
            QVERIFY(indicator->testAttribute(Qt::WA_DeleteOnClose));
            // QPointer turns null when the widget is destroyed. WA_DeleteOnClose defers that to
            // the event loop, which is why the check below retries instead of testing once.
            QPointer<QWidget> guard(indicator);
            indicator->close();
            QTRY_VERIFY(guard.isNull());
        }
    }

    void layout_noOverlap_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("two columns") << 980;
        QTest::newRow("stacked") << 640;
    }

    void layout_noOverlap()
    {
        QFETCH(int, width);
        HeliPageRig rig;
        HelicopterConfig config = rig.controller()->helicopterConfig();
        config.arm.enabled = true; // the arm button shown too
        rig.controller()->setHelicopterConfig(config);
        rig.page->updateTransmissionUi();
        // The device rows pick their wide or narrow form as they are resized, which changes
        // the page's height: settle twice.
        for (int pass = 0; pass < 2; ++pass) {
            rig.page->resize(width, rig.page->heightForWidth(width));
            QCoreApplication::processEvents();
        }
        // The found overlaps come back as text and become the failure message, one per line.
        const QStringList problems = cadreltest::overlapProblems(rig.page.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void connect_withoutPortWarns()
    {
        HeliPageRig rig;
        ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        rig.page->connectButton()->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("VEQ Transmitter"));
        QCOMPARE(answerer.last().text, QStringLiteral("Please select a VEQ Transmitter."));
        // After the warning is dismissed the controller must still be disconnected, so the empty
        // choice was not passed on as a port name.
        QVERIFY(!rig.controller()->isSerialConnected());
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included here, after the definition.
CADREL_TEST_MAIN(TestHelicopterSetupWidget)
#include "tst_helicoptersetupwidget.moc"
