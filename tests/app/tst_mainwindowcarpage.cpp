/*
 * Drives the car page through a whole MainWindow, to check that clicks on the page's rows and
 * buttons reach the dialogs that the window opens. Each test builds its own window and gets at the
 * cards through carPage(). A modal dialog blocks the click that opens it, so a ModalAnswerer is
 * given its answers before the click and is asked afterwards for the class and title it met. The
 * motion preview is the exception: it opens without blocking and is inspected while it is still
 * up.
 */
#include "testmain.h"

#include "app/carpage.h"
#include "app/configurecard.h"
#include "app/devicescard.h"
#include "app/mainwindow.h"
#include "app/pagetable.h"
#include "app/transmissioncard.h"
#include "cadrelui/components/devicerow.h"
#include "cadrelui/components/listrow.h"
#include "cadrelui/pagestack.h"
#include "core/rigvanecontroller.h"
#include "fakeserialportlister.h"
#include "modalanswerer.h"
#include "motion/ffbmotionpreviewdialog.h"
#include "motion/motiontelemetrysender.h"

#include <QPushButton>

#include <QComboBox>
#include <QDialog>
#include <QSignalSpy>

class TestMainWindowCarPage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function, so the warning check is set up again for
    // each of them.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void window_holdsTheCarPageInItsSlot()
    {
        // The port has to be listed before the window is built, because the transmitter combo is
        // read right after construction, with no wait for a refresh. One port is added here, yet
        // the combo is expected to hold two entries.
        cadreltest::FakeSerialPortLister ports;
        ports.addPort(QStringLiteral("/dev/ttyVEQ0"), QStringLiteral("VEQ Transmitter"));
        MainWindow window;
        auto *stack = window.findChild<cadrel::PageStack *>(QStringLiteral("contentStack"));
        QVERIFY(stack);
        QVERIFY(window.carPage());
        QCOMPARE(stack->widget(rigvane::Page::RcCar), static_cast<QWidget *>(window.carPage()));
        // The page runs on the window's own controller: its lists came from it at start.
        QCOMPARE(window.carPage()->devicesCard()->row(rigvane::DevicesCard::Transmitter)->combo()->count(), 2);

        window.goToPage(rigvane::Page::RcCar);
        QCOMPARE(stack->currentIndex(), int(rigvane::Page::RcCar));

        QSignalSpy onboarding(&window, &MainWindow::onboardingRequested);
        cadreltest::ModalAnswerer answerer;
        answerer.reject();
        // The click returns once the wizard has been rejected, so the signal count and the
        // answerer's last dialog can be read straight after it.
        window.carPage()->configureCard()->row(rigvane::ConfigureCard::SetupGuide)->click();
        QCOMPARE(onboarding.size(), 1);
        QCOMPARE(answerer.last().className, QStringLiteral("rigvane::OnboardingWizard"));
    }

    void motionCalibrationRow_runsTheCalibrationModally()
    {
        MainWindow window;
        window.goToPage(rigvane::Page::RcCar);
        cadreltest::ModalAnswerer answerer;
        answerer.reject();
        window.carPage()->configureCard()->row(rigvane::ConfigureCard::MotionCalibration)->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().className, QStringLiteral("rigvane::MotionCalibrationDialog"));
        QCOMPARE(answerer.last().title, QStringLiteral("FFB and motion calibration"));
        // Discarded once it closed.
        QVERIFY(!window.findChild<QDialog *>(QString(), Qt::FindDirectChildrenOnly));
    }

    void motionOutput_opensModallyFromTheRigRowAndTheConfigureRow()
    {
        MainWindow window;
        window.goToPage(rigvane::Page::RcCar);
        cadreltest::ModalAnswerer answerer;
        // One answer for each of the two clicks below. The first dialog has to close before the
        // second row can be clicked.
        answerer.reject();
        answerer.reject();
        window.carPage()->transmissionCard()->motionSetupButton()->click();
        window.carPage()->configureCard()->row(rigvane::ConfigureCard::MotionRigOutput)->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.seen().size(), 2);
        for (const cadreltest::ModalAnswerer::Seen &seen : answerer.seen()) {
            QCOMPARE(seen.className, QStringLiteral("rigvane::MotionOutputDialog"));
            QCOMPARE(seen.title, QStringLiteral("Motion Rig Output"));
        }
        // The search covers direct children only, so it sees a dialog parented to the window
        // itself. Two openings must leave none behind.
        QVERIFY(!window.findChild<QDialog *>(QString(), Qt::FindDirectChildrenOnly));
    }

    void motionPreviewRow_opensWithoutBlockingAndGoesWithTheWindow()
    {
        // Held by pointer so that the test can destroy the window at a chosen moment, with the
        // preview still open.
        auto window = std::make_unique<MainWindow>();
        window->goToPage(rigvane::Page::RcCar);
        window->carPage()->configureCard()->row(rigvane::ConfigureCard::MotionPreview)->click();
        auto *preview = window->findChild<rigvane::FfbMotionPreviewDialog *>();
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QVERIFY(!preview->isModal());
        // Nobody waits for a dialog without modality, so it has to delete itself when the user
        // closes it. The parent covers the other case, where the window goes first.
        QVERIFY(preview->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(preview->parentWidget(), window.get());
        // The window takes its controller down before its children; the open preview must
        // neither tick on it nor release its hold on a sender that is gone.
        window.reset();
    }
};

CADREL_TEST_MAIN(TestMainWindowCarPage)
#include "tst_mainwindowcarpage.moc"
