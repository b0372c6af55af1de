/*
 * Checks the debug console from the text of a single line up to the MainWindow that feeds it. The
 * console's slots stamp a line with the clock's time on arrival and hold it until flush() or the
 * end of the event loop's turn, while appendLine() writes to the view at once and without a stamp.
 * Bench joins a console to a shown view and stops the clock at kAt, so whole lines can be
 * compared. The window tests emit the controller's signals in place of real devices, then look at
 * the car page's console or at the error boxes found below the window. An error box also opens
 * only in a later turn, so these tests run the event loop before they look for one.
 */
#include "testmain.h"

#include "app/carpage.h"
#include "app/configurecard.h"
#include "app/debugconsole.h"
#include "app/debugconsolecard.h"
#include "app/livecontrolcard.h"
#include "app/mainwindow.h"
#include "app/pagetable.h"
#include "app/profilemanagerdialog.h"
#include "cadrelui/components/listrow.h"
#include "cadrelui/messagebox.h"
#include "core/logrouter.h"
#include "core/receiverconsolelink.h"
#include "core/rigvanecontroller.h"
#include "core/transmitterlink.h"
#include "modalanswerer.h"
#include "profiles/profilemanager.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

using rigvane::DebugConsole;

namespace {

// Minute and second have one digit, so the expected "14:03:07.250" also shows that they are padded
// with zeros.
const QTime kAt(14, 3, 7, 250);

// A moment whose local time of day is kAt.
QDateTime atKAt()
{
    // A QDateTime made without a time zone is in local time, which is what the lines show, so the
    // text is the same wherever the test runs.
    return QDateTime(QDate(2026, 3, 2), kAt);
}

// A console on its own view at a fixed time of day.
struct Bench
{
    Bench()
        : console(&view)
    {
        // Set before any line arrives, because a line takes its time on arrival and keeps it.
        console.setClock(atKAt);
        // The width decides where long lines wrap, and the low height makes the view scroll after
        // a few lines.
        view.resize(480, 300);
        view.show();
    }
    // The oldest line still in the view, which shows how much a trim took away.
    QString firstLine() const { return view.document()->firstBlock().text(); }

    // Members are built in this order and destroyed in reverse, so the view must stand before the
    // console that is given its address.
    QTextEdit view;
    DebugConsole console;
};

// The search goes through all levels below the window, so it also finds boxes that belong to a
// dialog of the window. Passing the dialog itself narrows it to that dialog's own.
QList<cadrel::MessageBox *> errorBoxes(const QWidget &window)
{
    QList<cadrel::MessageBox *> boxes;
    for (cadrel::MessageBox *box : window.findChildren<cadrel::MessageBox *>())
        if (box->windowTitle() == QLatin1String("Rigvane Error"))
            boxes << box;
    return boxes;
}

} // namespace

class TestDebugConsole : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so every row starts with the
    // check in force.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void logLine_showsTimeLevelAndTextAsPlainText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("debug") << int(QtDebugMsg) << "hello" << "[14:03:07.250] DBG: hello";
        QTest::newRow("info is LOG") << int(QtInfoMsg) << "hello" << "[14:03:07.250] LOG: hello";
        QTest::newRow("warning") << int(QtWarningMsg) << "w" << "[14:03:07.250] WARN: w";
        QTest::newRow("critical") << int(QtCriticalMsg) << "c" << "[14:03:07.250] CRIT: c";
        // A message can hold %1 itself. Filling it into a pattern and then calling arg() on the
        // result would replace that text.
        QTest::newRow("placeholder stays literal")
            << int(QtDebugMsg) << "port %1 of %2" << "[14:03:07.250] DBG: port %1 of %2";
        QTest::newRow("markup stays literal")
            << int(QtWarningMsg) << "<b>bold</b> &amp; <a href=\"x\">link</a>"
            << "[14:03:07.250] WARN: <b>bold</b> &amp; <a href=\"x\">link</a>";
        // Rich text would fold the run of blanks into one; as plain text all three stay.
        QTest::newRow("blanks kept") << int(QtDebugMsg) << "CH1:1500us   CRSF:992"
                                     << "[14:03:07.250] DBG: CH1:1500us   CRSF:992";
    }
    void logLine_showsTimeLevelAndTextAsPlainText()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // The same row is checked twice, first as the static function's result and then on its way
        // through the slot into the view.
        QCOMPARE(DebugConsole::logLine(kAt, QtMsgType(type), message), shown);
        Bench bench;
        bench.console.onLogMessage(QtMsgType(type), message);
        // Puts the held lines in now, so the test does not depend on the event loop.
        bench.console.flush();
        QCOMPARE(bench.view.toPlainText(), shown);
        QCOMPARE(bench.view.document()->blockCount(), 1);
    }

    void fatalLevel_isFatal()
    {
        // Asks for the level's text alone; a fatal message sent through Qt's logging would end the
        // process.
        QCOMPARE(DebugConsole::levelText(QtFatalMsg), QStringLiteral("FATAL"));
    }

    void transmitterBytes_areUpperCaseHexPairs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        // The length is given with the bytes because a literal without it ends at the first zero
        // byte, as in the next row.
        QTest::newRow("frame start") << QByteArray("\xC8\x18\x16", 3) << "[14:03:07.250] RX: C8 18 16";
        QTest::newRow("small values padded") << QByteArray("\x00\x0a\xff", 3)
                                             << "[14:03:07.250] RX: 00 0A FF";
        // An empty chunk still makes a line, with nothing after the blank that follows "RX:".
        QTest::newRow("empty chunk") << QByteArray() << "[14:03:07.250] RX: ";
    }
    void transmitterBytes_areUpperCaseHexPairs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        Bench bench;
        bench.console.onTelemetryReceived(bytes);
        bench.console.flush();
        QCOMPARE(bench.view.toPlainText(), shown);
    }

    void receiverLine_isShownAsReceived()
    {
        Bench bench;
        bench.console.onReceiverDataReceived(QStringLiteral("<i>CH2:1000us</i>  %1"));
        bench.console.onReceiverDataReceived(QStringLiteral("next"));
        bench.console.flush();
        QCOMPARE(bench.view.toPlainText(),
                 QStringLiteral("[14:03:07.250] RX: <i>CH2:1000us</i>  %1\n[14:03:07.250] RX: next"));
        // Two lines with the same time stay two paragraphs; nothing merges or drops them.
        QCOMPARE(bench.view.document()->blockCount(), 2);
    }

    // Each line carries the local time it came at, whenever the view takes it.
    void lines_showTheTimeTheyCame()
    {
        Bench bench;
        // The clock answers in UTC, so the expected 09:00:00.005 appears only if the console
        // converts to local time.
        QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0, 5)).toUTC();
        // The clock reads now by reference: moving the variable moves the console's time for the
        // next line.
        bench.console.setClock([&now] { return now; });
        bench.console.onTelemetryReceived(QByteArray("\xC8\x0c", 2));
        now = now.addMSecs(1500);
        bench.console.onLogMessage(QtWarningMsg, QStringLiteral("between"));
        now = now.addSecs(61);
        bench.console.onTelemetryReceived(QByteArray("\x14", 1));
        // An hour passes before the view takes the lines. Stamps taken at that moment would all
        // read about ten o'clock instead of 09:00:00.005, 09:00:01.505 and 09:01:02.505.
        now = now.addSecs(3600);
        QTRY_COMPARE(bench.view.toPlainText(), QStringLiteral("[09:00:00.005] RX: C8 0C\n"
                                                              "[09:00:01.505] WARN: between\n"
                                                              "[09:01:02.505] RX: 14"));
    }

    // The lines of one turn of the event loop go in together, shown or hidden: nothing in the
    // view during the turn, every line in its order right after it, and the view at the newest.
    void lines_goInAtTheEndOfTheTurn_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("hidden") << false;
    }
    void lines_goInAtTheEndOfTheTurn()
    {
        QFETCH(bool, shown);
        Bench bench;
        // Waiting runs the event loop, so it has to come before the lines; afterwards it would
        // already put them in.
        QVERIFY(QTest::qWaitForWindowExposed(&bench.view));
        if (!shown)
            bench.view.hide();
        // Forty bytes and the log line make 41 blocks. Block 39 holds the byte 39, which is 27 in
        // hex.
        for (int i = 0; i < 40; ++i)
            bench.console.onTelemetryReceived(QByteArray(1, char(i)));
        bench.console.onLogMessage(QtInfoMsg, QStringLiteral("last"));
        QVERIFY(bench.view.document()->isEmpty());
        // A single pass has to be enough for the whole batch.
        QCoreApplication::processEvents();
        QCOMPARE(bench.view.document()->blockCount(), 41);
        QCOMPARE(bench.firstLine(), QStringLiteral("[14:03:07.250] RX: 00"));
        QCOMPARE(bench.view.document()->findBlockByNumber(39).text(), QStringLiteral("[14:03:07.250] RX: 27"));
        QCOMPARE(bench.view.document()->lastBlock().text(), QStringLiteral("[14:03:07.250] LOG: last"));
        QCOMPARE(bench.view.verticalScrollBar()->value(), bench.view.verticalScrollBar()->maximum());
    }

    // Lines that go in together are trimmed after each of them, as if they came one by one:
    // the 501st line of the view trims it to 401, so it never holds more than 501 blocks.
    void burstPastTheCap_trimsAfterEachLine_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("burst");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QString>("first");
        QTest::newRow("fits") << 100 << 300 << 400 << "line 1";
        QTest::newRow("crosses the cap once") << 450 << 51 << 401 << "line 101";
        // The view reaches 501 after 101 lines of the burst and again after another 100. The last
        // 99 then fill it from 401 to 500, and two hundred lines are gone.
        QTest::newRow("crosses it twice") << 400 << 300 << 500 << "line 201";
        QTest::newRow("many times") << 10 << 1200 << 410 << "line 801";
    }
    void burstPastTheCap_trimsAfterEachLine()
    {
        QFETCH(int, before);
        QFETCH(int, burst);
        QFETCH(int, blocks);
        QFETCH(QString, first);
        Bench bench;
        int n = 0;
        for (int i = 0; i < before; ++i)
            bench.console.onReceiverDataReceived(QStringLiteral("line %1").arg(++n));
        // Flushed on its own, so that the burst meets a view that already holds lines instead of
        // joining one large batch.
        bench.console.flush();
        for (int i = 0; i < burst; ++i)
            bench.console.onReceiverDataReceived(QStringLiteral("line %1").arg(++n));
        bench.console.flush();
        QCOMPARE(bench.view.document()->blockCount(), blocks);
        QCOMPARE(bench.firstLine(), QStringLiteral("[14:03:07.250] RX: ") + first);
        QCOMPARE(bench.view.document()->lastBlock().text(), QStringLiteral("[14:03:07.250] RX: line %1").arg(n));
    }

    // A line break inside a message keeps the message one paragraph.
    void multiLineMessage_isOneParagraph()
    {
        Bench bench;
        bench.console.onLogMessage(QtWarningMsg, QStringLiteral("one\ntwo"));
        bench.console.flush();
        // The break is kept as a line separator inside the block, which toPlainText() turns back
        // into \n. The text alone could not tell one paragraph from two, so the blocks are
        // counted.
        QCOMPARE(bench.view.document()->blockCount(), 1);
        QCOMPARE(bench.view.toPlainText(), QStringLiteral("[14:03:07.250] WARN: one\ntwo"));
    }

    void lineAfterTheCap_dropsTheOldestHundred()
    {
        Bench bench;
        for (int i = 1; i <= 500; ++i)
            bench.console.appendLine(QStringLiteral("line %1").arg(i));
        // Five hundred lines are still allowed; the trim waits for the one after.
        QCOMPARE(bench.view.document()->blockCount(), 500);
        QCOMPARE(bench.firstLine(), QStringLiteral("line 1"));

        bench.console.appendLine(QStringLiteral("line 501"));
        QCOMPARE(bench.view.document()->blockCount(), 401);
        QCOMPARE(bench.firstLine(), QStringLiteral("line 101"));
        QCOMPARE(bench.view.document()->lastBlock().text(), QStringLiteral("line 501"));
        // The view follows the newest line.
        QCOMPARE(bench.view.verticalScrollBar()->value(), bench.view.verticalScrollBar()->maximum());
    }

    // Down moves by laid-out lines: a hundred of them hold fewer than a hundred wrapped
    // messages, and the message the hundredth line ends in keeps its remaining lines.
    void wrappedLines_countForEachOfTheirLines()
    {
        Bench bench;
        // Six hundred characters, which wrap into several lines at the view's width.
        const QString longText = QString(QStringLiteral("wrapping words ")).repeated(40);
        for (int i = 1; i <= 50; ++i)
            bench.console.appendLine(QStringLiteral("long %1 ").arg(i) + longText);
        // How many lines one message takes depends on the font, so what is expected below is
        // worked out from this count.
        const int linesEach = bench.view.document()->firstBlock().layout()->lineCount();
        // With at least three lines each, a hundred lines end within the first 34 messages, so the
        // trim stays inside the fifty long ones.
        QVERIFY(linesEach > 2);
        // These 451 short lines bring the total to 501 and so cause exactly one trim.
        for (int i = 51; i <= 501; ++i)
            bench.console.appendLine(QStringLiteral("line %1").arg(i));
        // With seven lines each, for example, 14 messages go whole and the 15th loses two lines.
        // It still counts as a block, so 487 remain.
        const int wholeGone = 100 / linesEach;
        QCOMPARE(bench.view.document()->blockCount(), 501 - wholeGone);
        // When the division leaves no rest, the hundredth line ends a message and the next one is
        // untouched. Otherwise the first block is the tail of a message, without its "long N"
        // start.
        if (100 % linesEach == 0)
            QCOMPARE(bench.firstLine(), QStringLiteral("long %1 ").arg(wholeGone + 1) + longText);
        else
            QVERIFY(longText.endsWith(bench.firstLine()));
        // The message after the cut one must be whole, which shows that the trim went no further.
        QCOMPARE(bench.view.document()->findBlockByNumber(1).text(),
                 QStringLiteral("long %1 ").arg(wholeGone + 2) + longText);
    }

    void clear_startsAFreshDocument()
    {
        Bench bench;
        bench.console.appendLine(QStringLiteral("one"));
        bench.console.appendLine(QStringLiteral("two"));
        bench.console.onClearConsole();
        QVERIFY(bench.view.toPlainText().isEmpty());
        bench.console.appendLine(QStringLiteral("three"));
        // The first line after a clear goes into the empty document's own block, so no blank
        // paragraph stays above it.
        QCOMPARE(bench.view.document()->blockCount(), 1);
        QCOMPARE(bench.view.toPlainText(), QStringLiteral("three"));
    }

    void viewGone_slotsDoNothing()
    {
        auto *view = new QTextEdit;
        DebugConsole console(view);
        // The console does not own the view and can outlive it. Each slot has to notice this, and
        // view() must then give null.
        delete view;
        console.onLogMessage(QtDebugMsg, QStringLiteral("x"));
        console.onTelemetryReceived(QByteArray("\x01", 1));
        console.onReceiverDataReceived(QStringLiteral("x"));
        console.onClearConsole();
        QVERIFY(!console.view());
    }

    // Made before its view: the lines are kept, past the cap the oldest hundred go, and the
    // view that comes takes them. A second view takes nothing.
    void noViewYet_keepsLinesForTheViewToCome()
    {
        DebugConsole console(nullptr);
        console.setClock(atKAt);
        console.onLogMessage(QtInfoMsg, QStringLiteral("r"));
        console.onTelemetryReceived(QByteArray("\xC8", 1));
        // Two lines came before, so the numbers go on from 3 and each one equals its place. The
        // 501st trims the kept lines to 401, with 101 as the oldest.
        for (int i = 3; i <= 501; ++i)
            console.onReceiverDataReceived(QString::number(i));
        QVERIFY(!console.view());

        QTextEdit view;
        // Setting the view hands over the kept lines within the call; neither flush() nor the
        // event loop runs before the checks.
        console.setView(&view);
        QCOMPARE(console.view(), &view);
        QCOMPARE(view.document()->blockCount(), 401);
        QCOMPARE(view.document()->firstBlock().text(), QStringLiteral("[14:03:07.250] RX: 101"));

        QTextEdit other;
        // The first view stays for good, so a later call cannot move the console away from it.
        console.setView(&other);
        QCOMPARE(console.view(), &view);
    }

    // The car page is built when first shown: what was logged before it is in its console.
    void window_carPageBuiltLaterShowsTheEarlierLines()
    {
        MainWindow window;
        QVERIFY(!window.isPageBuilt(rigvane::Page::RcCar));
        // The console exists before the page does, which is what lets it keep the early lines.
        QVERIFY(window.debugConsole());
        QVERIFY(!window.isDebugPanelVisible());
        window.debugConsole()->setClock(atKAt);
        rigvane::LogRouter::instance()->deliver(int(QtInfoMsg), QStringLiteral("early"));
        emit window.controller()->transmitterLink()->dataReceived(QByteArray("\xC8\x01", 2));

        // Asking for the car page builds it here, and the console then takes the card's text view
        // as its own.
        rigvane::DebugConsoleCard *card = window.carPage()->debugConsoleCard();
        QTextEdit *view = card->console();
        QCOMPARE(window.debugConsole()->view(), view);
        window.debugConsole()->flush();
        QCOMPARE(card->console()->toPlainText(), QStringLiteral("[14:03:07.250] LOG: early\n"
                                                                "[14:03:07.250] RX: C8 01"));
    }

    // Logs and device lines reach the console while its card is hidden, in the order they came.
    void window_routesLogsAndDeviceLinesIntoTheCarPageConsole()
    {
        MainWindow window;
        QTextEdit *view = window.carPage()->debugConsoleCard()->console();
        QVERIFY(window.debugConsole());
        QCOMPARE(window.debugConsole()->view(), view);
        window.debugConsole()->setClock(atKAt);

        rigvane::LogRouter::instance()->post(QtInfoMsg, QStringLiteral("routed"));
        // Lets the posted log line reach the console before the device lines are emitted, so the
        // expected order is fixed.
        QCoreApplication::processEvents();
        emit window.controller()->transmitterLink()->dataReceived(QByteArray("\xC8\x01", 2));
        emit window.controller()->receiverConsoleLink()->lineReceived(QStringLiteral("RX line"));
        QVERIFY(window.carPage()->debugConsoleCard()->isHidden());
        QTRY_COMPARE(view->toPlainText(), QStringLiteral("[14:03:07.250] LOG: routed\n"
                                                         "[14:03:07.250] RX: C8 01\n"
                                                         "[14:03:07.250] RX: RX line"));
    }

    void toggle_showsTheCardAndNamesTheRow()
    {
        MainWindow window;
        auto *row = window.carPage()->configureCard()->row(rigvane::ConfigureCard::DebugConsole);
        QWidget *card = window.carPage()->debugConsoleCard();
        QVERIFY(!window.isDebugPanelVisible());

        window.onToggleDebugPanel();
        QVERIFY(window.isDebugPanelVisible());
        // isHidden() reads the card's own state. isVisible() would be false in any case here,
        // because the window itself is never shown.
        QVERIFY(!card->isHidden());
        QCOMPARE(row->text(), QStringLiteral("Hide debug console"));

        // The Configure row runs the same steps.
        row->click();
        QVERIFY(!window.isDebugPanelVisible());
        QVERIFY(card->isHidden());
        QCOMPARE(row->text(), QStringLiteral("Debug console"));

        // One change through the row and one through the slot cancel out, so both must act on the
        // same state and keep the row's text in step.
        row->click();
        window.onToggleDebugPanel();
        QVERIFY(card->isHidden());
        QCOMPARE(row->text(), QStringLiteral("Debug console"));
    }

    void inputMonitorHelp_explainsTheReadings()
    {
        MainWindow window;
        cadreltest::ModalAnswerer answerer;
        // The answer is prepared before the click, because a modal box holds click() until it is
        // closed.
        answerer.answer(QMessageBox::Ok);
        window.carPage()->liveControlCard()->infoButton()->click();
        QVERIFY(answerer.waitAllAnswered());
        QCOMPARE(answerer.last().title, QStringLiteral("About Input Monitor"));
        // Only the start and the end of the text are fixed; the readings explained in between can
        // change without touching this test.
        QVERIFY(answerer.last().text.startsWith(QLatin1String("<b>Input Monitor</b><br><br>")));
        QVERIFY(answerer.last().text.endsWith(
            QLatin1String("<b>Gear:</b> Shows current gear (N=Neutral, R=Reverse, 1-7=Gear).")));
    }

    void controllerError_opensABoxOnlyAfterTheReportReturned()
    {
        MainWindow window;
        emit window.controller()->errorOccurred(QStringLiteral("Port <b>COM5</b> lost"));
        // Emitting runs the window's slot directly. A box opened there would hold up the code that
        // reported the error, so none may exist yet.
        QVERIFY(errorBoxes(window).isEmpty());
        QCoreApplication::processEvents();
        QList<cadrel::MessageBox *> boxes = errorBoxes(window);
        QCOMPARE(boxes.size(), 1);
        cadrel::MessageBox *box = boxes.first();
        QCOMPARE(box->text(), QStringLiteral("Port <b>COM5</b> lost"));
        // An error text can hold characters that look like markup; as plain text the tags are
        // shown, not applied.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(box->isVisible());
        // Opened with open(): modal to the window alone, the report's call already returned.
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->parentWidget(), &window);
        QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));

        // A second error while the first box is up gets a box of its own.
        emit window.controller()->errorOccurred(QStringLiteral("second"));
        QCoreApplication::processEvents();
        QCOMPARE(errorBoxes(window).size(), 2);
        for (const cadrel::MessageBox *open : errorBoxes(window))
            QCOMPARE(open->parentWidget(), &window);

        // The box deletes itself after closing, so the plain pointer must not be used past the
        // click. The guard turns null once the event loop has carried out the deletion.
        QPointer<cadrel::MessageBox> first(box);
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(first.isNull());
        QCOMPARE(errorBoxes(window).size(), 1);
    }

    // A profile file that start-up had to pass over is told once, in a box, with the file and
    // the profile used instead; the folder in its place stays.
    void damagedActiveProfile_isToldOnceAtStart()
    {
        const QString folder = rigvane::ProfileManager::defaultProfilesFolder();
        const QString id = QStringLiteral("11111111-1111-1111-1111-111111111111");
        const QString inPlace = folder + QLatin1Char('/') + id + QStringLiteral(".json");
        // Makes a folder under the name of the profile's file, which cannot be read as a file
        // whatever the user's rights. It also creates the profiles folder that config.json needs.
        QVERIFY(QDir().mkpath(inPlace));
        QFile config(folder + QStringLiteral("/config.json"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // Names that id as the last active profile, so that start-up tries it first.
        config.write(QStringLiteral(R"({"version":1,"lastActiveProfileId":"%1"})").arg(id).toUtf8());
        config.close();

        {
            MainWindow window;
            // The box is not open when the constructor returns; it comes with the first turn of
            // the event loop.
            QCoreApplication::processEvents();
            const QList<cadrel::MessageBox *> boxes = errorBoxes(window);
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first()->text(),
                     QStringLiteral("The active profile file %1 was skipped: it is a folder. It is kept as it "
                                    "is; the profile \"Default\" is used instead.")
                         .arg(QDir::toNativeSeparators(inPlace)));
            QCOMPARE(window.controller()->profileManager()->activeProfileName(), QStringLiteral("Default"));
        }
        // Checked after the window is gone, so neither start-up nor closing may have removed or
        // replaced the folder.
        QVERIFY(QFileInfo(inPlace).isDir());
        QDir(folder).removeRecursively();
    }

    // A box of the window would be blocked by the application-modal profile manager: its OK
    // dead and the box over the list. It belongs to the modal dialog and closes from a click
    // that goes through the window system, as the user's does.
    void controllerError_whileAModalDialogRuns_boxCanBeClosed()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        rigvane::ProfileManager *profiles = window.controller()->profileManager();
        const QString folder = profiles->profilesFolder();
        // A profiles folder nothing can be written to, root or not.
        QVERIFY(QDir().rename(folder, folder + QStringLiteral(".away")));
        // With a plain file under the folder's name, no path below it can be created. Taking away
        // write permission would not stop root.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        rigvane::ProfileManagerDialog manager(profiles, &window);
        manager.setWindowModality(Qt::ApplicationModal);
        // show() returns at once, where exec() would hold the test here. The modality was set
        // before it, because it has no effect on a window already visible.
        manager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&manager));
        QCOMPARE(QApplication::activeModalWidget(), &manager);

        // "+ New" asks for a name; the default is taken.
        QTimer nameAnswer;
        // The click on "+ New" runs the name dialog's own event loop and returns only when that
        // closes, so the answer has to come from a timer.
        nameAnswer.setInterval(10);
        connect(&nameAnswer, &QTimer::timeout, &nameAnswer, [&nameAnswer] {
            // Until the name dialog is up, the active modal widget is the manager. The cast then
            // gives null and the timer tries again.
            if (auto *input = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
                nameAnswer.stop();
                input->accept();
            }
        });
        nameAnswer.start();
        QPushButton *newButton = nullptr;
        for (QPushButton *button : manager.findChildren<QPushButton *>())
            if (button->text() == QLatin1String("+ New"))
                newButton = button;
        QVERIFY(newButton);
        newButton->click();
        // The timer stops only on accepting a dialog, so this proves that the name was asked for.
        QVERIFY(!nameAnswer.isActive());

        cadrel::MessageBox *box = nullptr;
        // Searching below the manager shows whom the box belongs to. value(0) gives null for an
        // empty list, so the wait goes on until the box is there.
        QTRY_VERIFY((box = errorBoxes(manager).value(0)) != nullptr);
        QVERIFY(box->text().startsWith(QStringLiteral("Failed to save profile: New Profile\n")));
        QVERIFY(box->text().contains(QDir::toNativeSeparators(folder) + QLatin1Char('/')));
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QVERIFY(box->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // The save failed, so the new profile must not stay in the list; the one from before is
        // still there.
        QCOMPARE(profiles->profileCount(), 1);

        QPointer<cadrel::MessageBox> guard(box);
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        // Sent to the native window, the click is subject to modal blocking as a real one is;
        // ok->click() would work even on a blocked box. The position is the button's centre in the
        // box's coordinates.
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          ok->mapTo(box, ok->rect().center()));
        QTRY_VERIFY(guard.isNull());

        manager.close();
        // The blocking file goes first, because the rename fails while something has the folder's
        // name.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(folder + QStringLiteral(".away"), folder));
    }

    void controllerError_whileADeviceDialogRuns_showsNothing()
    {
        MainWindow window;
        window.setDeviceDialogOpen(true);
        emit window.controller()->errorOccurred(QStringLiteral("during calibration"));
        QCoreApplication::processEvents();
        QVERIFY(errorBoxes(window).isEmpty());

        window.setDeviceDialogOpen(false);
        emit window.controller()->errorOccurred(QStringLiteral("after"));
        QCoreApplication::processEvents();
        // One box, not two: the error reported while the device dialog was open is dropped and not
        // shown later.
        QCOMPARE(errorBoxes(window).size(), 1);
    }
};

CADREL_TEST_MAIN(TestDebugConsole)
#include "tst_debugconsole.moc"
