// The window's firmware openers: the Configure rows reach them, the transmitter ones refuse
// while the transmitter port is closed, and controller errors stay quiet while a dialog runs.
#include "testmain.h"

#include "faketransmitter.h"
#include "modalanswerer.h"

#include "app/configurecard.h"
#include "app/mainwindow.h"
#include "cadrelui/messagebox.h"
#include "core/rigvanecontroller.h"
#include "firmware/firmwareupdatedialog.h"
#include "firmware/receiverv4updatedialog.h"
#include "heli/helicoptersetupwidget.h"

#include <QTest>

using rigvane::ConfigureCard;
using rigvane::FirmwareUpdateDialog;

// Triggers firmware actions on a MainWindow and checks which dialog or message box answers. Each
// test builds a fresh window, registers a reaction with a ModalAnswerer, fires the action, waits
// for the answerer and then compares what the reaction recorded. The reaction has to be registered
// before the action fires, because it is what closes the dialog that comes up. Tests that expect a
// transmitter dialog first connect a FakeTransmitter, while the refusal test leaves the port
// closed. The window's isDeviceDialogOpen() state ties them together: set while a dialog runs,
// clear once it is gone.
class TestFirmwareOpeners : public QObject
{
    Q_OBJECT

private slots:
    void transmitterOpenersRefuseWhileThePortIsClosed_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Both system software rows expect this same text, so only the title tells their two
        // refusals apart.
        const QString soc = QStringLiteral("Please connect the VEQ Transmitter first.\nThe SOC update is "
                                           "performed over the USB serial connection.");
        QTest::newRow("transmitter") << int(ConfigureCard::FirmwareTransmitter)
                                     << QStringLiteral("VEQ Transmitter Required")
                                     << QStringLiteral("Please connect the VEQ Transmitter before updating firmware.");
        QTest::newRow("system software") << int(ConfigureCard::FirmwareTransmitterSoc)
                                         << QStringLiteral("VEQ Transmitter SOC Update") << soc;
        QTest::newRow("system software V2") << int(ConfigureCard::FirmwareTransmitterSocV2)
                                            << QStringLiteral("VEQ Transmitter SOC Update (V2)") << soc;
    }

    // No transmitter is connected here, so the action has to end in a message box answered with Ok
    // and must not get as far as a firmware dialog.
    void transmitterOpenersRefuseWhileThePortIsClosed()
    {
        QFETCH(int, action);
        QFETCH(QString, title);
        QFETCH(QString, text);
        MainWindow window;
        cadreltest::ModalAnswerer answerer;
        answerer.answer(QMessageBox::Ok);
        window.onConfigureAction(action);
        QVERIFY(answerer.waitAllAnswered());
        // Exactly one box: last() alone would not notice an earlier box shown before it.
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.last().title, title);
        QCOMPARE(answerer.last().text, text);
        QVERIFY(window.findChildren<FirmwareUpdateDialog *>().isEmpty());
        QVERIFY(!window.isDeviceDialogOpen());
    }

    // The target numbers are what the dialog's target() must report for each action. The receiver
    // row runs with the transmitter connected too, as all rows share one test body.
    void rowsOpenTheDialogForTheirTarget_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("title");
        QTest::newRow("receiver") << int(ConfigureCard::FirmwareReceiver) << 0
                                  << QStringLiteral("VEQ Receiver Firmware Update");
        QTest::newRow("transmitter") << int(ConfigureCard::FirmwareTransmitter) << 1
                                     << QStringLiteral("VEQ Transmitter Firmware Update");
        QTest::newRow("system software") << int(ConfigureCard::FirmwareTransmitterSoc) << 2
                                         << QStringLiteral("VEQ Transmitter Software Firmware Update");
        QTest::newRow("system software V2") << int(ConfigureCard::FirmwareTransmitterSocV2) << 3
                                            << QStringLiteral("VEQ Transmitter Software (V2) Firmware Update");
    }

    // The reaction runs while the dialog is up, copies what it sees into locals and closes the
    // dialog; the comparisons wait until the action is over.
    void rowsOpenTheDialogForTheirTarget()
    {
        QFETCH(int, action);
        QFETCH(int, target);
        QFETCH(QString, title);
        MainWindow window;
        cadreltest::FakeTransmitter transmitter;
        QVERIFY(transmitter.open());
        // Must succeed before the action fires: with the port closed, the three transmitter rows
        // would end in the refusal box checked above.
        QVERIFY(window.controller()->connectTransmitter(transmitter.portName(), 115200));
        cadreltest::ModalAnswerer answerer;
        // No row uses -1, so a reaction that never ran cannot pass for a match; a start value of 0
        // would equal the receiver's target.
        int seenTarget = -1;
        QString seenTitle;
        bool quiet = false;
        // Results go into locals instead of being checked here: a failing QVERIFY returns from the
        // function it stands in, which would be this lambda, and reject() would be skipped.
        answerer.when<FirmwareUpdateDialog>([&](FirmwareUpdateDialog *dialog) {
            seenTarget = dialog->target();
            seenTitle = dialog->windowTitle();
            // An error while it runs gets no box of the window.
            const int boxes = int(window.findChildren<cadrel::MessageBox *>().size());
            window.onError(QStringLiteral("port went away"));
            // Quiet means three things at once: the window counts a device dialog as open, its
            // number of message boxes is the same as before the error, and none was hung on the
            // dialog instead.
            quiet = window.isDeviceDialogOpen() && window.findChildren<cadrel::MessageBox *>().size() == boxes
                && dialog->findChildren<cadrel::MessageBox *>().isEmpty();
            dialog->reject();
        });
        window.onConfigureAction(action);
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(seenTarget, target);
        QCOMPARE(seenTitle, title);
        QVERIFY(quiet);
        QVERIFY(!window.isDeviceDialogOpen());
        QVERIFY(window.findChildren<FirmwareUpdateDialog *>().isEmpty());
        // Once it is closed, errors are shown again.
        window.onError(QStringLiteral("port went away"));
        // One box, not two: the error raised during the dialog must not have been kept and shown
        // after it closed.
        QCOMPARE(window.findChildren<cadrel::MessageBox *>().size(), 1);
    }

    // The V4 row needs no transmitter: it opens its own dialog with errors kept quiet meanwhile.
    void receiverV4RowOpensItsDialogWithoutAGuard()
    {
        // No FakeTransmitter is set up, so reaching the dialog at all shows that this action
        // passes with the port closed.
        MainWindow window;
        cadreltest::ModalAnswerer answerer;
        QString seenTitle;
        bool quiet = false;
        answerer.when<rigvane::ReceiverV4UpdateDialog>([&](rigvane::ReceiverV4UpdateDialog *dialog) {
            seenTitle = dialog->windowTitle();
            quiet = window.isDeviceDialogOpen();
            dialog->reject();
        });
        window.onConfigureAction(ConfigureCard::FirmwareReceiverV4);
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(seenTitle, QStringLiteral("VEQ Receiver V4 Firmware"));
        QVERIFY(quiet);
        QVERIFY(!window.isDeviceDialogOpen());
        QVERIFY(window.findChildren<rigvane::ReceiverV4UpdateDialog *>().isEmpty());
    }

    // The helicopter page's firmware rows reach the same openers as the car page's.
    void helicopterRowsOpenTheDialogForTheirTarget_data()
    {
        // Three rows only, one for each firmware signal the test body emits; the V2 target 3 has
        // no row here.
        QTest::addColumn<int>("target");
        QTest::newRow("receiver") << 0;
        QTest::newRow("transmitter") << 1;
        QTest::newRow("system software") << 2;
    }

    // Emits the page's signals directly, so what is tested is the connection from the signal to
    // the window's opener, not the page's own buttons.
    void helicopterRowsOpenTheDialogForTheirTarget()
    {
        QFETCH(int, target);
        MainWindow window;
        QVERIFY(window.helicopterPage());
        cadreltest::FakeTransmitter transmitter;
        QVERIFY(transmitter.open());
        QVERIFY(window.controller()->connectTransmitter(transmitter.portName(), 115200));
        cadreltest::ModalAnswerer answerer;
        int seenTarget = -1;
        answerer.when<FirmwareUpdateDialog>([&](FirmwareUpdateDialog *dialog) {
            seenTarget = dialog->target();
            dialog->reject();
        });
        rigvane::HelicopterSetupWidget *page = window.helicopterPage();
        if (target == 0)
            emit page->updateReceiverFirmwareRequested();
        else if (target == 1)
            emit page->updateTransmitterFirmwareRequested();
        else
            emit page->updateTransmitterSocFirmwareRequested();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(seenTarget, target);
        QVERIFY(!window.isDeviceDialogOpen());
    }
};

CADREL_TEST_MAIN(TestFirmwareOpeners)
#include "tst_firmwareopeners.moc"
