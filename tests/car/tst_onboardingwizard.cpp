/*
 * Walks the setup wizard over a live controller with scripted hardware and checks when Next opens,
 * which connections are made and what the user is told on failure. WizardBench owns the rig and
 * the wizard, and its goTo() passes each page by meeting that page's real condition. The wizard
 * polls the controller in onTick(), so the tests call that slot after a change in place of waiting
 * for the timer. Pages count from 0 in the code and from 1 in the step label.
 */
#include "testmain.h"

#include "../core/controllerrig.h"
#include "modalanswerer.h"

#include "car/onboardingwizard.h"
#include "profiles/deviceconnections.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using cadreltest::ControllerRig;
using rigvane::OnboardingWizard;

namespace {

// The wizard over a bench car: a scripted transmitter on a pty in the port list, and a
// scripted wheel base, pedals and shifter (enumerated in that order).
struct WizardBench
{
    // The transmitter is opened before the wizard is built, because the wizard fills its port list
    // on construction. In the other order the port would not be listed until a refresh.
    WizardBench()
    {
        rig.openTransmitter();
        wizard = std::make_unique<OnboardingWizard>(rig.controller.get(), nullptr);
    }

    // Walks forward to a page through the real gates, connecting what each one asks for.
    bool goTo(int page)
    {
        // Walks forward only: from a page beyond the target the loop does not run and the result
        // is false. A page's condition is met when leaving it, so goTo(3) connects the transmitter
        // but leaves wheel and pedals untouched for the test to handle.
        while (wizard->currentPage() < page) {
            switch (wizard->currentPage()) {
            case 1:
                wizard->powerCheckBox()->setChecked(true);
                break;
            case 2:
                connectTransmitter();
                break;
            case 3:
                wizard->wheelButton()->click();
                // Row 1 is the pedals in the scripted order. The wheel needs no choice, because
                // its row starts on the first device.
                wizard->pedalsCombo()->setCurrentIndex(1);
                wizard->pedalsButton()->click();
                // Connecting alone does not enable Next; the tick re-reads the controller's state
                // and opens the gate.
                wizard->onTick();
                break;
            default:
                break;
            }
            // A closed gate ends the walk with false, so a test fails at its goTo() check.
            // Clicking the disabled button would change nothing and the loop would never end.
            if (!wizard->nextButton()->isEnabled())
                return false;
            wizard->nextButton()->click();
        }
        return wizard->currentPage() == page;
    }

    // Selects the row by the port name stored as its data, not by its text, which has a
    // description added. The closing tick brings status, button caption and Next up to date
    // without waiting for the timer.
    void connectTransmitter()
    {
        QComboBox *combo = wizard->transmitterCombo();
        combo->setCurrentIndex(combo->findData(rig.transmitter.portName()));
        wizard->transmitterButton()->click();
        wizard->onTick();
    }

    // Members are destroyed in reverse order, so the wizard goes before the rig whose controller
    // it uses. Swapping the two declarations would leave the wizard with a dead controller during
    // its destruction.
    ControllerRig rig;
    std::unique_ptr<OnboardingWizard> wizard;
};

} // namespace

// The setup guide on a live controller: each page's gate, the connections it makes and keeps,
// its failure boxes, the live readings and the start request at the end.
class TestOnboardingWizard : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Unlike the connection pages, this gate follows the check box at once, so no tick is called
    // here. Unticking has to close it again.
    void powerPage_checkBoxGatesNextAtOnce()
    {
        WizardBench bench;
        OnboardingWizard &w = *bench.wizard;
        QCOMPARE(w.stepLabel()->text(), QStringLiteral("Step 1 of 7"));
        QVERIFY(!w.backButton()->isEnabled());
        QVERIFY(w.nextButton()->isEnabled());
        QVERIFY(bench.goTo(1));
        QCOMPARE(w.stepLabel()->text(), QStringLiteral("Step 2 of 7"));
        QVERIFY(!w.nextButton()->isEnabled());
        // Next pressed anyway (a direct call) goes nowhere.
        w.onNext();
        // onNext() was called directly because a disabled button ignores click(). The slot has to
        // check the gate itself and not rely on the button's state.
        QCOMPARE(w.currentPage(), 1);
        w.powerCheckBox()->setChecked(true);
        QVERIFY(w.nextButton()->isEnabled());
        w.powerCheckBox()->setChecked(false);
        QVERIFY(!w.nextButton()->isEnabled());
    }

    void transmitterPage_followsThePortWithinOneTick()
    {
        WizardBench bench;
        OnboardingWizard &w = *bench.wizard;
        QVERIFY(bench.goTo(2));
        QVERIFY(!w.nextButton()->isEnabled());
        QCOMPARE(w.transmitterCombo()->itemText(0),
                 bench.rig.transmitter.portName() + QStringLiteral(" — VEQ Transmitter"));

        bench.connectTransmitter();
        QVERIFY(bench.rig.controller->isSerialConnected());
        QCOMPARE(w.transmitterStatus()->text(),
                 QStringLiteral("Connected on %1.").arg(bench.rig.transmitter.portName()));
        QCOMPARE(w.transmitterButton()->text(), QStringLiteral("Disconnect"));
        QVERIFY(w.nextButton()->isEnabled());

        // Closed behind the wizard's back: the next tick takes Next away.
        bench.rig.controller->disconnectTransmitter();
        // Next is still enabled here, since the wizard learns of the closed port by polling. The
        // following tick closes the gate and resets the status and button texts.
        QVERIFY(w.nextButton()->isEnabled());
        w.onTick();
        QVERIFY(!w.nextButton()->isEnabled());
        QCOMPARE(w.transmitterStatus()->text(), QStringLiteral("Not connected."));
        QCOMPARE(w.transmitterButton()->text(), QStringLiteral("Connect"));
    }

    void controlsPage_needsWheelAndPedalsButNeverTheShifter()
    {
        WizardBench bench;
        OnboardingWizard &w = *bench.wizard;
        // Arrives with none of this page's devices connected, so the gate can be watched opening
        // step by step.
        QVERIFY(bench.goTo(3));
        // All three scripted devices are offered in the wheel row, not just the wheel base, so the
        // right one has to be chosen by row.
        QCOMPARE(w.wheelCombo()->count(), 3);
        w.wheelCombo()->setCurrentIndex(0);
        w.wheelButton()->click();
        w.onTick();
        QVERIFY(bench.rig.controller->isWheelBaseConnected());
        QCOMPARE(w.wheelStatus()->text(), QStringLiteral("Connected — Rig Wheel"));
        // The wheel alone is not enough. The pedals connected below open the gate while the
        // shifter is still unconnected, which shows that the shifter is optional.
        QVERIFY(!w.nextButton()->isEnabled());

        w.pedalsCombo()->setCurrentIndex(1);
        w.pedalsButton()->click();
        w.onTick();
        QVERIFY(bench.rig.controller->isPedalsConnected());
        QVERIFY(!bench.rig.controller->isShifterConnected());
        QCOMPARE(w.shifterStatus()->text(), QStringLiteral("Not connected."));
        QVERIFY(w.nextButton()->isEnabled());

        // The same button disconnects; the gate follows.
        w.pedalsButton()->click();
        w.onTick();
        QVERIFY(!bench.rig.controller->isPedalsConnected());
        QCOMPARE(w.pedalsButton()->text(), QStringLiteral("Connect"));
        QVERIFY(!w.nextButton()->isEnabled());
    }

    // A gate looks at the current page only. Losing a connection later does not block the way
    // forward, but going back to the page concerned applies its condition anew.
    void gates_applyOnlyWhileTheirPageIsShown()
    {
        WizardBench bench;
        OnboardingWizard &w = *bench.wizard;
        QVERIFY(bench.goTo(4));
        // Later pages do not ask for what earlier gates needed.
        bench.rig.controller->disconnectTransmitter();
        bench.rig.controller->disconnectPedals();
        w.onTick();
        QVERIFY(w.nextButton()->isEnabled());
        // Back on page 1 the box is still ticked; page 2 asks for the port again.
        w.backButton()->click();
        w.backButton()->click();
        w.backButton()->click();
        // Three steps back from page 4 lead to page 1, so Back is not held up by the closed
        // connections on the way.
        QCOMPARE(w.currentPage(), 1);
        QVERIFY(w.nextButton()->isEnabled());
        w.nextButton()->click();
        QCOMPARE(w.currentPage(), 2);
        QVERIFY(!w.nextButton()->isEnabled());
    }

    void lastPage_requestsTheStartThenAccepts()
    {
        WizardBench bench;
        OnboardingWizard &w = *bench.wizard;
        QVERIFY(bench.goTo(6));
        QCOMPARE(w.stepLabel()->text(), QStringLiteral("Step 7 of 7"));
        QCOMPARE(w.nextButton()->text(), QStringLiteral("Start Transmission"));
        QVERIFY(w.skipButton()->isHidden());
        QVERIFY(w.nextButton()->isEnabled());

        // Starts at -1, which is neither Rejected (0) nor Accepted (1), so a handler that never
        // ran cannot pass for a result.
        int resultWhenAsked = -1;
        // The handler runs inside the click, before the wizard closes, and so records the result
        // as it stood when the signal was sent.
        connect(&w, &OnboardingWizard::requestStartTransmission, this,
                [&] { resultWhenAsked = w.result(); });
        QSignalSpy starts(&w, &OnboardingWizard::requestStartTransmission);
        w.nextButton()->click();
        QCOMPARE(starts.size(), 1);
        // Asked while still open, so the start path can run over the wizard.
        QCOMPARE(resultWhenAsked, int(QDialog::Rejected));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // The wizard itself starts nothing.
        QVERIFY(!bench.rig.controller->isRunning());
    }

    // Skipping ends the wizard as rejected, but that must not undo what was connected on the way
    // to page 4 or on the shifter row after it.
    void skipSetup_keepsEveryConnectionMade()
    {
        WizardBench bench;
        QVERIFY(bench.goTo(4));
        bench.wizard->shifterCombo()->setCurrentIndex(2);
        bench.wizard->shifterButton()->click();
        QSignalSpy starts(bench.wizard.get(), &OnboardingWizard::requestStartTransmission);
        QVERIFY(!bench.wizard->skipButton()->isHidden());
        bench.wizard->skipButton()->click();
        QCOMPARE(bench.wizard->result(), int(QDialog::Rejected));
        // The wizard is destroyed before the checks, so a disconnect hidden in its destructor
        // would be caught as well. The controller belongs to the rig and lives on.
        bench.wizard.reset();

        rigvane::RigvaneController &c = *bench.rig.controller;
        QVERIFY(c.isSerialConnected());
        QVERIFY(c.isWheelBaseConnected());
        QVERIFY(c.isPedalsConnected());
        QVERIFY(c.isShifterConnected());
        QCOMPARE(starts.size(), 0);
        // The controller, not the wizard, recorded them in the profile.
        const rigvane::DeviceConnections saved = c.profileManager()->deviceConnections();
        QCOMPARE(saved.portName, bench.rig.transmitter.portName());
        QCOMPARE(saved.wheelBase.productName, QStringLiteral("Moza R9 Base"));
        QCOMPARE(saved.pedals.productName, QStringLiteral("Moza SRP Pedals"));
    }

    void badPort_warnsAndKeepsThePage()
    {
        WizardBench bench;
        // The path lies in the temporary directory and no such file is created, so the port can be
        // listed but not opened.
        const QString missing = QDir::temp().filePath(QStringLiteral("no-such-transmitter"));
        bench.rig.ports.addPort(missing);
        QVERIFY(bench.goTo(2));
        // The list was filled when the wizard was built, before the extra port was added, so a
        // refresh is needed before findData() can find it.
        bench.wizard->onRefreshPorts();
        QComboBox *combo = bench.wizard->transmitterCombo();
        combo->setCurrentIndex(combo->findData(missing));

        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        bench.wizard->transmitterButton()->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Couldn't connect"));
        QCOMPARE(answerer.last().text,
                 QStringLiteral("Couldn't open %1. Check that the transmitter is plugged in and on.")
                     .arg(missing));
        bench.wizard->onTick();
        QCOMPARE(bench.wizard->currentPage(), 2);
        QVERIFY(!bench.wizard->nextButton()->isEnabled());
        // The failed choice stays selected, so the user can fix the cable and press Connect again
        // without searching for the port.
        QCOMPARE(combo->currentData().toString(), missing);
    }

    // The row number picks the combo, the button and the device alike: 0 is the wheel, 1 the
    // pedals and 2 the shifter, which is also the order in which the devices are listed.
    void deviceThatFailsToOpen_warnsWithItsRowsText_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("wheel") << 0
                               << "Couldn't open the selected wheel. Try refreshing or picking a "
                                  "different device.";
        QTest::newRow("pedals") << 1 << "Couldn't open the selected pedals.";
        QTest::newRow("shifter") << 2 << "Couldn't open the selected shifter.";
    }
    void deviceThatFailsToOpen_warnsWithItsRowsText()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        WizardBench bench;
        QVERIFY(bench.goTo(3));
        QComboBox *combos[] = {bench.wizard->wheelCombo(), bench.wizard->pedalsCombo(),
                               bench.wizard->shifterCombo()};
        QPushButton *buttons[] = {bench.wizard->wheelButton(), bench.wizard->pedalsButton(),
                                  bench.wizard->shifterButton()};
        combos[row]->setCurrentIndex(row);
        // The device stays in the list but creating it fails, which gives an error on opening and
        // not an empty row. It is set after goTo(3), which opens no input device.
        bench.rig.backend.failCall(rigvane::ScriptedInputBackend::Call::CreateDevice,
                                   rigvane::InputResults::Fail);
        QSignalSpy errors(bench.rig.controller.get(), &rigvane::RigvaneController::errorOccurred);

        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        buttons[row]->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("Couldn't connect"));
        QCOMPARE(answerer.last().text, text);
        // One failure has to be reported once, together with a single box.
        QCOMPARE(errors.size(), 1);
        bench.wizard->onTick();
        QCOMPARE(buttons[row]->text(), QStringLiteral("Connect"));
        QVERIFY(!bench.wizard->nextButton()->isEnabled());
    }

    // Uses a plain ControllerRig because WizardBench would open the transmitter and so put a port
    // in the list. The devices are unplugged before the wizard is built, so its first fill already
    // finds nothing.
    void emptyLists_showPlaceholdersThatConnectNothing()
    {
        ControllerRig rig;
        rig.backend.unplug(rig.guid(ControllerRig::Wheel));
        rig.backend.unplug(rig.guid(ControllerRig::Pedals));
        rig.backend.unplug(rig.guid(ControllerRig::Shifter));
        OnboardingWizard w(rig.controller.get(), nullptr);
        QCOMPARE(w.transmitterCombo()->itemText(0), QStringLiteral("(no USB ports found)"));
        QVERIFY(!w.transmitterCombo()->isEnabled());
        QCOMPARE(w.wheelCombo()->itemText(0), QStringLiteral("(no input devices found)"));
        // The placeholder carries -1 as its data, so it cannot be taken for device 0.
        QCOMPARE(w.wheelCombo()->itemData(0).toInt(), -1);
        QVERIFY(!w.pedalsCombo()->isEnabled());

        QSignalSpy errors(rig.controller.get(), &rigvane::RigvaneController::errorOccurred);
        w.transmitterButton()->click();
        w.wheelButton()->click();
        w.pedalsButton()->click();
        w.shifterButton()->click();
        // The clicks above must not reach the controller with a placeholder: an attempt to connect
        // would show up here as an error.
        QCOMPARE(errors.size(), 0);
        QVERIFY(!rig.controller->isSerialConnected());
        QVERIFY(!rig.controller->isWheelBaseConnected());
    }

    void refreshDevices_selectsTheConnectedDeviceInItsRow()
    {
        WizardBench bench;
        // Connected through the controller and not the wizard, so the pedals row learns of it only
        // from the refresh.
        QVERIFY(bench.rig.controller->connectPedals(1));
        // The wheel row's own pick survives a refresh too.
        bench.wizard->wheelCombo()->setCurrentIndex(2);
        bench.wizard->onRefreshDevices();
        QCOMPARE(bench.wizard->pedalsCombo()->currentText(), QStringLiteral("Moza SRP Pedals"));
        QCOMPARE(bench.wizard->pedalsCombo()->currentData().toInt(), 1);
        QCOMPARE(bench.wizard->wheelCombo()->currentText(), QStringLiteral("Moza HGP Shifter"));
        // The shifter row has neither a connected device nor a choice of its own, so it stays on
        // the first entry. The pedals' selection must not spread to other rows.
        QCOMPARE(bench.wizard->shifterCombo()->currentIndex(), 0);
    }

    // Checks the readings before and after connecting, including values outside a pedal bar's
    // range.
    void tick_showsThePresetAndTheClampedInputs()
    {
        WizardBench bench;
        OnboardingWizard &w = *bench.wizard;
        w.onTick();
        QCOMPARE(w.presetLabel()->text(), QStringLiteral("Current preset: defaults"));
        // Nothing connected: every pedal reads -1, which is an empty bar.
        QCOMPARE(w.throttleBar()->value(), 0);
        QCOMPARE(w.brakeBar()->value(), 0);
        QCOMPARE(w.clutchBar()->value(), 0);

        // Connecting directly through the controller also changes the preset label from
        // "defaults", which the tick picks up.
        QVERIFY(bench.rig.controller->connectWheelBase(0));
        QVERIFY(bench.rig.controller->connectPedals(1));
        bench.rig.setSteering(-1.0f);
        bench.rig.setPedals(0.5f, -1.0f);
        bench.rig.settle();
        w.onTick();
        QCOMPARE(w.presetLabel()->text(), QStringLiteral("Current preset: MOZA / Fanatec"));
        // The bars work in thousandths: steering at -1.0 gives -1000. Steering keeps its sign,
        // whereas a pedal below 0 is clamped to an empty bar, as the brake shows.
        QCOMPARE(w.steeringBar()->value(), -1000);
        QCOMPARE(w.throttleBar()->value(),
                 int(std::clamp(bench.rig.controller->throttle(), 0.0f, 1.0f) * 1000.0f));
        // Half throttle should give about 500. The range of 490 to 510 accepts a reading that is
        // off by up to 0.01, and it guards against the line above passing with a throttle that
        // never moved.
        QVERIFY(w.throttleBar()->value() >= 490 && w.throttleBar()->value() <= 510);
        QCOMPARE(w.brakeBar()->value(), 0);
    }

    void customize_asksForTheAxisDialogAndStaysOnItsPage()
    {
        WizardBench bench;
        QVERIFY(bench.goTo(4));
        QSignalSpy asks(bench.wizard.get(), &OnboardingWizard::requestOpenAxisConfig);
        bench.wizard->findChild<QPushButton *>(QStringLiteral("customizeButton"))->click();
        QCOMPARE(asks.size(), 1);
        QCOMPARE(bench.wizard->currentPage(), 4);
        // Rejected is also the result of a dialog that has not been closed yet, so this line alone
        // would not prove that the wizard is open. The unchanged page and the running tick timer
        // complete the check.
        QCOMPARE(bench.wizard->result(), int(QDialog::Rejected));
        QVERIFY(bench.wizard->tickTimer()->isActive());
    }
};

CADREL_TEST_MAIN(TestOnboardingWizard)
#include "tst_onboardingwizard.moc"
