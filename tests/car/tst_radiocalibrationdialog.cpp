/*
 * Runs the radio calibration wizard against a fake receiver on a pseudo terminal and checks the
 * commands written, the values recorded and the hand-over to the drive settings dialog. A timer in
 * the bench sends channel lines, the controller's console link passes them to the wizard, and the
 * tests supply the one-second ticks themselves so that no real countdown is awaited. The receiver
 * must be connected before the wizard can move on, and the line timer started where a test needs
 * live values. Results are read from the wizard's getters, its page labels and the lines the
 * console received.
 */
#include "testmain.h"

#include "fakereceiverconsole.h"
#include "fakeserialportlister.h"

#include "car/escconfigdialog.h"
#include "car/radiocalibrationdialog.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "profiles/profilemanager.h"
#include "receiver/receiverconfigattach.h"
#include "receiver/receiverconfigmanager.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

#include <memory>

using cadreltest::FakeReceiverConsole;
using rigvane::RadioCalibrationDialog;
using rigvane::RigvaneController;

namespace {

// A VEQ Receiver in calibration mode on a pty, reporting both channels at about 10 Hz with the
// values the test sets; the wizard's one-second tick is driven by the test.
class CalibrationBench
{
public:
    CalibrationBench()
    {
        // The folder goes before the controller is built, so settings stored by a former test
        // cannot be loaded.
        QDir(rigvane::ProfileManager::defaultProfilesFolder()).removeRecursively();
        controller = std::make_unique<RigvaneController>();
        // The receiver manager re-reads the settings over an opened console, as in the app.
        rigvane::attachReceiverConfigManager(
            controller.get(), new rigvane::ReceiverConfigManager(controller.get(), controller.get()));
        // If the pseudo terminal cannot be opened no port is listed; tests check isOpen() first to
        // report that cause.
        if (console.open())
            ports.addPort(console.portName(), QStringLiteral("VEQ Receiver"));
        // The values are read from the members at each tick, so a test changes what the receiver
        // reports just by assigning them. A negative ch1Us mutes the stream.
        QObject::connect(&stream, &QTimer::timeout, [this] {
            if (ch1Us >= 0)
                console.sendLine(QStringLiteral("CH1:%1us CRSF:%2 CH2:%3us CRSF:%4")
                                     .arg(ch1Us)
                                     .arg(ch1Crsf)
                                     .arg(ch2Us)
                                     .arg(ch2Crsf)
                                     .toLatin1());
        });
        // Only the interval is set; the stream stays silent until a test starts it.
        stream.setInterval(100);
    }

    // The wizard on the stack of the test, with its receiver card pointed at the console.
    std::unique_ptr<RadioCalibrationDialog> makeDialog()
    {
        auto dialog = std::make_unique<RadioCalibrationDialog>(controller.get(), nullptr);
        // Takes away the pause after a recorded value, so the next step can come at once.
        dialog->setRecordPauseMs(0);
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("receiverPortCombo"));
        // Ports are stored as item data, separate from the shown text, hence the lookup by port
        // name. An absent port gives index -1 and clears the pick.
        combo->setCurrentIndex(combo->findData(console.portName()));
        return dialog;
    }

    static QPushButton *button(RadioCalibrationDialog &d, const char *name)
    {
        return d.findChild<QPushButton *>(QLatin1String(name));
    }
    static QString pageText(RadioCalibrationDialog &d, const char *name)
    {
        auto *pages = d.findChild<QStackedWidget *>();
        // Looks on the current page alone, because a search through the whole dialog could return
        // a label of the same name from a hidden page. A missing label reads as an empty string.
        auto *label = pages->currentWidget()->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QString();
    }

    bool connect(RadioCalibrationDialog &d)
    {
        // The click opens the port before it returns, so the controller's state can be read
        // straight after it.
        button(d, "receiverConnectButton")->click();
        return controller->isReceiverConnected();
    }

    // Waits until the wizard has had fresh lines, then gives it its one-second tick.
    bool steadySecond(RadioCalibrationDialog &d, int lines = 2)
    {
        // A new spy counts lines from this call on, so old ones cannot satisfy the wait. Two lines
        // at 100 ms take about 0.2 s, which then stands for a full second of the countdown.
        QSignalSpy spy(controller->receiverConsoleLink(), &rigvane::ReceiverConsoleLink::lineReceived);
        if (!console.waitFor([&] { return spy.size() >= lines; }, 3000))
            return false;
        d.onCountdownTick();
        return true;
    }

    // Starts the step's measurement with the real one-second timer held, so only the test ticks.
    void start(RadioCalibrationDialog &d)
    {
        button(d, "nextBtn")->click();
        // Stopped before the event loop runs again, so the real timer gets no chance to add a
        // tick.
        d.countdownTimer()->stop();
    }

    // Holds the given positions until the step's value is recorded and the wizard moved on.
    bool measure(RadioCalibrationDialog &d, int us, int crsf, bool steering)
    {
        // The step is noted before anything runs, since the end of the measurement is recognised
        // by its number having grown by one.
        const int step = d.step();
        (steering ? ch1Us : ch2Us) = us;
        (steering ? ch1Crsf : ch2Crsf) = crsf;
        start(d);
        // The hold counts down from 5, one per steady tick, so the fifth records the value.
        for (int i = 0; i < 5; ++i) {
            if (!steadySecond(d))
                return false;
        }
        return console.waitFor([&] { return d.step() == step + 1; });
    }

    // Members are destroyed in reverse order: the timer that calls back into the bench goes first,
    // then the controller, and the console it talks to last.
    FakeReceiverConsole console;
    cadreltest::FakeSerialPortLister ports;
    std::unique_ptr<RigvaneController> controller;
    QTimer stream;
    int ch1Us = 1500, ch1Crsf = 992, ch2Us = 1500, ch2Crsf = 992;
};

// The wizard's own commands: the receiver manager's probe, sent once the wizard opened the
// port, shares the console.
QList<QByteArray> commands(const FakeReceiverConsole &console)
{
    QList<QByteArray> lines = console.linesReceived();
    lines.removeIf([](const QByteArray &line) { return line == "VER" || line.startsWith("GET_"); });
    return lines;
}

} // namespace

// The radio calibration wizard against a scripted receiver console: the commands it writes, the
// six held measurements and what it hands back.
class TestRadioCalibrationDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void fullRun_measuresSixValuesWritesFailsafeThenExits()
    {
        CalibrationBench bench;
        QVERIFY2(bench.console.isOpen(), qPrintable(bench.console.errorString()));
        // The road the wizard runs on: over the open drive settings dialog.
        rigvane::EscConfigDialog drive(bench.controller.get());
        drive.setConfig(bench.controller->axisSettings());
        auto d = bench.makeDialog();
        QPushButton *next = CalibrationBench::button(*d, "nextBtn");
        QVERIFY(!next->isEnabled());
        QVERIFY(bench.connect(*d));
        QVERIFY(next->isEnabled());
        bench.stream.start();

        next->click();
        QCOMPARE(d->step(), RadioCalibrationDialog::SetupStep);
        next->click();
        QCOMPARE(d->step(), 2);
        // Back and forward again: calibration mode stays entered, no second ENTER_CALIB.
        CalibrationBench::button(*d, "backBtn")->click();
        QCOMPARE(d->step(), RadioCalibrationDialog::SetupStep);
        next->click();
        QVERIFY(bench.console.waitForLine("ENTER_CALIB"));
        QCOMPARE(next->text(), QStringLiteral("Start"));

        // The order is fixed by the wizard: throttle full, neutral and reverse, then steering
        // left, center and right. Each call advances one step, so six lead from step 2 to step 8,
        // the completion step.
        QVERIFY(bench.measure(*d, 1950, 1811, false));
        QCOMPARE(d->throttleMax(), 1811);
        QVERIFY(bench.measure(*d, 1502, 995, false));
        QVERIFY(bench.measure(*d, 1050, 174, false));
        QVERIFY(bench.measure(*d, 1010, 120, true));
        QVERIFY(bench.measure(*d, 1498, 990, true));
        QVERIFY(bench.measure(*d, 1990, 1900, true));
        QCOMPARE(d->step(), RadioCalibrationDialog::CompleteStep);

        QVERIFY(bench.console.waitForLine("EXIT_CALIB"));
        // The failsafe is built from the two rest positions: CH1 takes the steering center 990 and
        // CH2 the throttle neutral 995. It goes out before EXIT_CALIB, and its place in the list
        // checks that order.
        QCOMPARE(commands(bench.console),
                 (QList<QByteArray>{"ENTER_CALIB", "SET_FAILSAFE CH1:990 CH2:995", "EXIT_CALIB"}));
        QCOMPARE(CalibrationBench::pageText(*d, "summaryLabel"),
                 QStringLiteral("Throttle: Max=1811 | Neutral=995 | Reverse=174\n"
                                "Steering: Left=120 | Center=990 | Right=1900"));
        QCOMPARE((QList<int>{d->throttleMax(), d->throttleNeutral(), d->throttleReverse(),
                             d->steeringLeft(), d->steeringCenter(), d->steeringRight()}),
                 (QList<int>{1811, 995, 174, 120, 990, 1900}));
        // The completion page promises no save: the drive settings dialog does that.
        const QString done = CalibrationBench::pageText(*d, "instructionLabel");
        QVERIFY(!done.contains(QStringLiteral("were saved")));
        QVERIFY(done.contains(QStringLiteral("when you apply the drive settings")));
        QVERIFY(!CalibrationBench::button(*d, "backBtn")->isEnabled());
        QCOMPARE(next->text(), QStringLiteral("Finish"));
        next->click();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // Finish adds no command, as calibration mode was already left on reaching the completion
        // page.
        QCOMPARE(commands(bench.console).size(), 3);

        // The hand-over fills the drive dialog and switches its mode to 2; the profile's mode 0
        // and neutral 992 stay as they were.
        QVERIFY(d->handOverTo(drive));
        const rigvane::AxisSettings edited = drive.config();
        QCOMPARE(edited.escMode, 2);
        QCOMPARE((QList<int>{edited.escFullForward, edited.escNeutral, edited.escFullReverse,
                             edited.steeringLeft, edited.steeringCenter, edited.steeringRight}),
                 (QList<int>{1811, 995, 174, 120, 990, 1900}));
        // Nothing is in the profile until the drive settings are applied.
        QCOMPARE(bench.controller->axisSettings().escMode, 0);
        QCOMPARE(bench.controller->axisSettings().escNeutral, 992);
    }

    void measuringPage_showsLiveValueAndTheSteadinessOfTheHold()
    {
        CalibrationBench bench;
        QVERIFY2(bench.console.isOpen(), qPrintable(bench.console.errorString()));
        auto d = bench.makeDialog();
        QVERIFY(bench.connect(*d));
        bench.ch2Us = 1620;
        bench.ch2Crsf = 1180;
        bench.stream.start();
        CalibrationBench::button(*d, "nextBtn")->click();
        CalibrationBench::button(*d, "nextBtn")->click();
        QTRY_COMPARE(CalibrationBench::pageText(*d, "valueLabel"),
                     QStringLiteral("1620 us (CRSF: 1180)"));

        bench.start(*d);
        QCOMPARE(CalibrationBench::pageText(*d, "statusLabel"), QStringLiteral("Hold steady..."));
        QCOMPARE(CalibrationBench::button(*d, "nextBtn")->text(), QStringLiteral("Calibrating..."));
        QVERIFY(!CalibrationBench::button(*d, "nextBtn")->isEnabled());
        QVERIFY(!CalibrationBench::button(*d, "backBtn")->isEnabled());
        // One steady tick takes the countdown from 5 to 4 and fills the bar by one; the ten lines
        // cover a full second of the stream.
        QVERIFY(bench.steadySecond(*d, 10));
        QCOMPARE(CalibrationBench::pageText(*d, "statusLabel"), QStringLiteral("Good! Keep holding..."));
        QCOMPARE(CalibrationBench::pageText(*d, "countdownLabel"), QStringLiteral("4"));
        auto *bar = d->findChild<QStackedWidget *>()->currentWidget()->findChild<QProgressBar *>();
        QCOMPARE(bar->value(), 1);

        // The throttle wobbles by 101 us: the hold starts again.
        bench.ch2Us = 1721;
        // The moved input costs the whole progress, not just this tick: the count goes from 4 back
        // to 5 and the bar from 1 to 0, still on the same step.
        QVERIFY(bench.steadySecond(*d, 3));
        QCOMPARE(CalibrationBench::pageText(*d, "statusLabel"),
                 QStringLiteral("Hold steady! Input moving too much..."));
        QCOMPARE(CalibrationBench::pageText(*d, "countdownLabel"), QStringLiteral("5"));
        QCOMPARE(bar->value(), 0);
        QCOMPARE(d->step(), 2);
    }

    void silentReceiver_neverRecordsNorWritesAFailsafe_data()
    {
        QTest::addColumn<bool>("otherChannelOnly");
        QTest::newRow("no lines at all") << false;
        // The second row sends lines without CH2, which shows that traffic alone is not enough:
        // the measured channel itself must be reported.
        QTest::newRow("steering reported, throttle missing") << true;
    }
    void silentReceiver_neverRecordsNorWritesAFailsafe()
    {
        QFETCH(bool, otherChannelOnly);
        CalibrationBench bench;
        QVERIFY2(bench.console.isOpen(), qPrintable(bench.console.errorString()));
        auto d = bench.makeDialog();
        QVERIFY(bench.connect(*d));
        CalibrationBench::button(*d, "nextBtn")->click();
        CalibrationBench::button(*d, "nextBtn")->click();
        QVERIFY(bench.console.waitForLine("ENTER_CALIB"));
        bench.start(*d);
        // Twenty ticks are four times the five a steady hold needs, so a countdown that ran
        // without data would have recorded by then.
        for (int second = 0; second < 20; ++second) {
            if (otherChannelOnly)
                bench.console.sendLine("CH1:1500us CRSF:992");
            // The spy may be made after sending, because the line is not read until wait() runs
            // the event loop.
            QSignalSpy spy(bench.controller->receiverConsoleLink(), &rigvane::ReceiverConsoleLink::lineReceived);
            if (otherChannelOnly)
                QVERIFY(spy.wait(2000));
            d->onCountdownTick();
        }
        QCOMPARE(d->step(), 2);
        QCOMPARE(d->throttleMax(), 0);
        QVERIFY(CalibrationBench::pageText(*d, "statusLabel")
                    .startsWith(QStringLiteral("Waiting for receiver data")));
        QCOMPARE(CalibrationBench::pageText(*d, "countdownLabel"), QStringLiteral("5"));
        QCOMPARE(CalibrationBench::pageText(*d, "valueLabel"), QStringLiteral("---"));

        d->reject();
        QVERIFY(bench.console.waitForLine("EXIT_CALIB"));
        // Giving up must leave calibration mode without a SET_FAILSAFE, since no rest position was
        // measured.
        QCOMPARE(commands(bench.console), (QList<QByteArray>{"ENTER_CALIB", "EXIT_CALIB"}));
    }

    void leaving_writesExitCalibOnlyAndOnce_data()
    {
        QTest::addColumn<bool>("viaClose");
        QTest::addColumn<bool>("entered");
        QTest::newRow("reject after entering") << false << true;
        QTest::newRow("window closed after entering") << true << true;
        QTest::newRow("reject before entering") << false << false;
    }
    void leaving_writesExitCalibOnlyAndOnce()
    {
        QFETCH(bool, viaClose);
        QFETCH(bool, entered);
        CalibrationBench bench;
        QVERIFY2(bench.console.isOpen(), qPrintable(bench.console.errorString()));
        auto d = bench.makeDialog();
        // QDialog turns close() into a rejection only while it is visible, so the window has to be
        // shown for that row.
        d->show();
        QVERIFY(bench.connect(*d));
        bench.stream.start();
        CalibrationBench::button(*d, "nextBtn")->click();
        if (entered) {
            CalibrationBench::button(*d, "nextBtn")->click();
            QVERIFY(bench.console.waitForLine("ENTER_CALIB"));
            // Mid-measurement, two steady seconds in.
            bench.start(*d);
            // Two of the five ticks put the wizard in the middle of a hold when it is left.
            QVERIFY(bench.steadySecond(*d));
            QVERIFY(bench.steadySecond(*d));
        }
        if (viaClose)
            d->close();
        else
            d->reject();
        QVERIFY(!d->isCalibrationEntered());
        QCOMPARE(d->result(), int(QDialog::Rejected));
        // A wizard that did not finish hands nothing over.
        rigvane::EscConfigDialog drive(bench.controller.get());
        drive.setConfig(bench.controller->axisSettings());
        QVERIFY(!d->handOverTo(drive));
        QCOMPARE(drive.config().escMode, 0);
        // A marker behind everything the wizard wrote tells when all of it has arrived.
        bench.controller->receiverWrite("MARK\n");
        QVERIFY(bench.console.waitForLine("MARK"));
        d.reset();
        // A wizard that never entered calibration mode has nothing to leave, so not even
        // EXIT_CALIB is expected.
        const QList<QByteArray> expected = entered
            ? QList<QByteArray>{"ENTER_CALIB", "EXIT_CALIB", "MARK"}
            : QList<QByteArray>{"MARK"};
        // A repeated EXIT_CALIB or a failsafe before the marker would lengthen the list and fail
        // the comparison.
        QCOMPARE(commands(bench.console), expected);
    }

    void receiverCard_connectsClosesAndReportsItsErrors()
    {
        CalibrationBench bench;
        QVERIFY2(bench.console.isOpen(), qPrintable(bench.console.errorString()));
        // Added after the console's port and thus at index 1; no such file exists, so opening it
        // must fail.
        bench.ports.addPort(QDir::temp().filePath(QStringLiteral("no-such-receiver")));
        auto d = bench.makeDialog();
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("receiverPortCombo"));
        auto *status = d->findChild<QLabel *>(QStringLiteral("receiverStatus"));
        QPushButton *connectButton = CalibrationBench::button(*d, "receiverConnectButton");
        QCOMPARE(combo->itemText(0), bench.console.portName() + QStringLiteral(" - VEQ Receiver"));
        QCOMPARE(status->text(),
                 QStringLiteral("Plug the receiver into USB, pick its port, and press Connect."));

        combo->setCurrentIndex(1);
        connectButton->click();
        QCOMPARE(status->text(), QStringLiteral("Could not connect to %1.")
                                     .arg(QDir::temp().filePath(QStringLiteral("no-such-receiver"))));
        QVERIFY(status->styleSheet().contains(QStringLiteral("#E5262B")));

        // The refreshed list keeps the pick; connecting then shows the port.
        combo->setCurrentIndex(0);
        CalibrationBench::button(*d, "receiverRefreshButton")->click();
        QCOMPARE(combo->currentData().toString(), bench.console.portName());
        connectButton->click();
        QVERIFY(bench.controller->isReceiverConnected());
        // The receiver's settings are read again over the opened console.
        QVERIFY(bench.controller->receiverConfigManager()->isSyncing());
        QCOMPARE(status->text(), QStringLiteral("Connected on %1").arg(bench.console.portName()));
        QCOMPARE(connectButton->text(), QStringLiteral("Disconnect"));
        QVERIFY(!combo->isEnabled());

        // Disconnecting on a measuring step takes Start away.
        CalibrationBench::button(*d, "nextBtn")->click();
        CalibrationBench::button(*d, "nextBtn")->click();
        QVERIFY(CalibrationBench::button(*d, "nextBtn")->isEnabled());
        connectButton->click();
        QVERIFY(!bench.controller->isReceiverConnected());
        QVERIFY(!CalibrationBench::button(*d, "nextBtn")->isEnabled());
        QCOMPARE(connectButton->text(), QStringLiteral("Connect"));

        // With no ports the list shows one disabled message entry, and Connect asks for a port
        // instead of trying to open that text.
        bench.ports.setPorts({});
        CalibrationBench::button(*d, "receiverRefreshButton")->click();
        QCOMPARE(combo->itemText(0), QStringLiteral("No serial ports detected"));
        QVERIFY(!combo->isEnabled());
        QCOMPARE(status->text(), QStringLiteral("Plug the receiver into USB, then press Refresh."));
        connectButton->click();
        QCOMPARE(status->text(), QStringLiteral("Select a serial port first."));
    }

    void receiverPort_isClosedOnlyWhenTheWizardOpenedIt_data()
    {
        QTest::addColumn<bool>("openBefore");
        QTest::newRow("opened by the wizard") << false;
        QTest::newRow("open before the wizard") << true;
    }
    void receiverPort_isClosedOnlyWhenTheWizardOpenedIt()
    {
        QFETCH(bool, openBefore);
        CalibrationBench bench;
        QVERIFY2(bench.console.isOpen(), qPrintable(bench.console.errorString()));
        // Opened before the dialog is built, so the wizard must adopt the existing connection and
        // offer Next without a Connect.
        if (openBefore)
            QVERIFY(bench.controller->connectReceiver(bench.console.portName(), 115200));
        auto d = bench.makeDialog();
        if (openBefore) {
            auto *status = d->findChild<QLabel *>(QStringLiteral("receiverStatus"));
            QCOMPARE(status->text(), QStringLiteral("Connected on %1").arg(bench.console.portName()));
            QVERIFY(CalibrationBench::button(*d, "nextBtn")->isEnabled());
        } else {
            QVERIFY(bench.connect(*d));
        }
        // Destroying the wizard closes a port it opened itself and leaves alone one that was open
        // before, so the final state equals openBefore.
        d.reset();
        QCOMPARE(bench.controller->isReceiverConnected(), openBefore);
    }
};

CADREL_TEST_MAIN(TestRadioCalibrationDialog)
#include "tst_radiocalibrationdialog.moc"
