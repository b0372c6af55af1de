/*
 * Connects the setup wizard's start request to the car page and checks what happens on the last
 * click. The wizard is walked through its pages with a scripted transmitter and input devices,
 * then the pedal check is answered by a ModalAnswerer. A confirmed check has to set the controller
 * running and send START, a cancelled one must do neither, and the wizard ends as accepted in both
 * cases.
 */
#include "testmain.h"

#include "../core/controllerrig.h"
#include "modalanswerer.h"

#include "app/carpage.h"
#include "car/onboardingwizard.h"
#include "car/pedalverificationdialog.h"
#include "core/rigvanecontroller.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

using cadreltest::ControllerRig;
using rigvane::OnboardingWizard;

namespace {

// Answers the pedal check once it is the active modal: ticks and starts, or cancels.
void answerPedalCheck(cadreltest::ModalAnswerer &answerer, bool start, QString *seenTitle)
{
    // The callback runs later, so it holds the pointer and not a copy: the caller's string has to
    // outlive the answerer.
    answerer.when<rigvane::PedalVerificationDialog>([start, seenTitle](rigvane::PedalVerificationDialog *dialog) {
        *seenTitle = dialog->windowTitle();
        if (start) {
            // The box is ticked before the click because the start depends on that confirmation.
            dialog->confirmBox()->setChecked(true);
            dialog->startButton()->click();
        } else {
            dialog->reject();
        }
    });
}

} // namespace

// The wizard's last page on the car page's start path: the request runs the pedal check over
// the still open wizard, and only an accepted check starts the car.
class TestOnboardingStart : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void startRequest_opensThePedalCheckBeforeAnythingIsSent_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("pedal check confirmed") << true;
        QTest::newRow("pedal check cancelled") << false;
    }
    void startRequest_opensThePedalCheckBeforeAnythingIsSent()
    {
        QFETCH(bool, confirm);
        ControllerRig rig;
        QVERIFY(rig.openTransmitter());
        rigvane::CarPage page(rig.controller.get());
        // The page is the wizard's parent. Declared after it, the wizard is destroyed first and is
        // not deleted a second time by its parent.
        OnboardingWizard wizard(rig.controller.get(), &page);
        connect(&wizard, &OnboardingWizard::requestStartTransmission, &page,
                &rigvane::CarPage::onStartStop);

        wizard.nextButton()->click();
        wizard.powerCheckBox()->setChecked(true);
        wizard.nextButton()->click();
        QComboBox *ports = wizard.transmitterCombo();
        ports->setCurrentIndex(ports->findData(rig.transmitter.portName()));
        wizard.transmitterButton()->click();
        wizard.onTick();
        wizard.nextButton()->click();
        wizard.wheelButton()->click();
        wizard.pedalsCombo()->setCurrentIndex(1);
        wizard.pedalsButton()->click();
        wizard.onTick();
        // Clicks through pages 3, 4 and 5 to reach page 6. The loop variable hides the car page of
        // the same name.
        for (int page = 3; page < 6; ++page)
            wizard.nextButton()->click();
        QCOMPARE(wizard.currentPage(), 6);
        rig.settle();

        QString title;
        cadreltest::ModalAnswerer answerer;
        answerPedalCheck(answerer, confirm, &title);
        // The pedal check opens and is answered inside this click, so its title can be read on the
        // next line.
        wizard.nextButton()->click();
        QCOMPARE(title, QStringLiteral("Verify pedals before transmitting"));
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(rig.controller->isRunning(), confirm);
        rig.holdTransmitTimer();
        if (confirm)
            QVERIFY(rig.transmitter.waitForLine("START"));
        else
            QVERIFY(!rig.transmitter.linesReceived().contains("START"));
        rig.controller->stopTransmission();
    }
};

CADREL_TEST_MAIN(TestOnboardingStart)
#include "tst_onboardingstart.moc"
