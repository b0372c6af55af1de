/*
 * Checks buttons, list rows and device rows from outside: state is read back through accessors and
 * dynamic properties, and looks are read as single pixels of an offscreen rendering. The theme
 * goes in once before the first test, since the expected sizes and colours depend on it.
 * Table-driven slots come in pairs: the one ending in _data fills the rows, and its namesake runs
 * once for each row on fresh widgets. Small helpers send a synthetic hover, render on a known
 * background, and turn grid positions into comparable cells. Timers and repaints need a running
 * event loop, so those tests wait or flush events before they judge.
 */
#include "testmain.h"
#include "kitprobe.h"
#include "paintspy.h"

#include "cadrelui/components/busybutton.h"
#include "cadrelui/components/devicerow.h"
#include "cadrelui/components/dot.h"
#include "cadrelui/components/listrow.h"
#include "cadrelui/components/monogram.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/spinner.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/components/txbutton.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/theme/tone.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QSignalSpy>

namespace {

// U+2588 fills its whole character cell, so a probe inside such a text hits solid colour instead
// of a gap between strokes, whatever the font.
const QString blocks(3, QChar(0x2588));

// Renders without QWidget::DrawWindowBackground, so every pixel the widget leaves unpainted keeps
// the given colour and a test can tell "painted nothing" from "painted white". The widget needs a
// size beforehand but need not be shown.
QImage renderOn(QWidget *widget, const QColor &background)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The pointer itself does not move. sendEvent() delivers synchronously, so the hover state can be
// checked as soon as this returns.
void hover(QWidget *widget)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(widget, &enter);
}

// Row and column of a widget in a grid, with its column span.
struct Cell
{
    // The defaults mean "not in the grid". A placed item has a row and column of at least 0, so a
    // missing widget can never compare equal to an expected cell.
    int row = -1;
    int column = -1;
    int columnSpan = 0;
    // QCOMPARE needs this operator to compare two cells.
    bool operator==(const Cell &o) const { return row == o.row && column == o.column && columnSpan == o.columnSpan; }
};

// Looks only at the grid's own items. A widget inside a nested layout has index -1 here and yields
// the default cell; labelsCell() finds the nested layout itself.
Cell cellOf(QGridLayout *grid, QWidget *widget)
{
    Cell cell;
    const int index = grid->indexOf(widget);
    if (index < 0)
        return cell;
    int rowSpan = 0;
    // getItemPosition() fills all four values through pointers; the row span is fetched but not
    // kept.
    grid->getItemPosition(index, &cell.row, &cell.column, &rowSpan, &cell.columnSpan);
    return cell;
}

// The labels sit in a nested layout, which indexOf() cannot look up by widget. The first item that
// is a layout is taken as their box, so a second nested layout in the grid would make the answer
// depend on item order.
Cell labelsCell(QGridLayout *grid)
{
    for (int i = 0; i < grid->count(); ++i) {
        if (grid->itemAt(i)->layout()) {
            Cell cell;
            int rowSpan = 0;
            grid->getItemPosition(i, &cell.row, &cell.column, &rowSpan, &cell.columnSpan);
            return cell;
        }
    }
    return {};
}

// The empty name matches any object name. Direct children only, so a toast deeper in the tree does
// not count; the result is null when there is none.
cadrel::Toast *toastOf(QWidget *window)
{
    return window->findChild<cadrel::Toast *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

Q_DECLARE_METATYPE(Cell)

// The busy button, the transmission button, list rows and device rows.
class TestButtonsRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Cleared before the theme is installed, so a value inherited from the shell that starts
        // the tests cannot reach the code run from here on.
        qunsetenv("VEQCADREL_THEME");
        cadrel::installTheme(*qApp);
    }

    // Qt Test calls this before each test function and again before each data row, so every run
    // sets up its own warning check.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // ---- BusyButton ----

    void busyButton_showsSpinnerBeforeTheBusyText()
    {
        cadrel::BusyButton button(QStringLiteral("Refresh"));
        button.resize(220, 40);
        button.show();
        // The spinner exists from construction and is merely hidden while idle, so its size and
        // colour can be read before the first busy period.
        QVERIFY(!button.spinner()->isVisible());
        QCOMPARE(button.spinner()->size(), QSize(11, 11));
        QCOMPARE(button.spinner()->color(), cadrel::Tokens::muted);

        button.setBusy(true);
        // The six leading spaces are part of text(): they keep room for the spinner inside the
        // centred label.
        QCOMPARE(button.text(), QStringLiteral("      Refresh"));
        QVERIFY(button.spinner()->isVisible());
        QVERIFY(!button.isEnabled());

        // Again while busy: nothing changes, not even the text.
        button.setBusy(true, QStringLiteral("Scanning"));
        QCOMPARE(button.text(), QStringLiteral("      Refresh"));

        button.grab(); // paints, which places the spinner in the leading spaces
        const QFontMetrics metrics(button.font());
        // The label is centred, so its left edge is half of what 220 leaves over; the spinner
        // starts two spaces further in. Vertically (40 - 11) / 2 gives 14, rounded down.
        const int x = (220 - metrics.horizontalAdvance(button.text())) / 2 + metrics.horizontalAdvance(QStringLiteral("  "));
        QCOMPARE(button.spinner()->pos(), QPoint(x, (40 - 11) / 2));

        button.setBusy(false);
        QCOMPARE(button.text(), QStringLiteral("Refresh"));
        QVERIFY(!button.spinner()->isVisible());
        QVERIFY(button.isEnabled());

        // A second round with a new idle text: the label to restore is taken when each busy period
        // begins, so this one must end on "Scan" and not on the "Refresh" given at construction.
        button.setText(QStringLiteral("Scan"));
        button.setBusy(true, QStringLiteral("Scanning"));
        QCOMPARE(button.text(), QStringLiteral("      Scanning"));
        button.setBusy(false);
        QCOMPARE(button.text(), QStringLiteral("Scan"));
    }

    void busyButton_busyForEndsOnItsOwn()
    {
        cadrel::BusyButton button(QStringLiteral("Save"));
        // 30 ms is short enough for a quick test, yet the checks right below run before the event
        // loop can deliver the timeout.
        button.setBusyFor(QStringLiteral("Saving"), 30);
        QVERIFY(button.isBusy());
        QCOMPARE(button.text(), QStringLiteral("      Saving"));
        // Polls while running the event loop, without which the timer could not fire. The limit of
        // 2000 ms leaves room for a slow machine and costs nothing when the button ends on time.
        QTRY_VERIFY_WITH_TIMEOUT(!button.isBusy(), 2000);
        QCOMPARE(button.text(), QStringLiteral("Save"));
        QVERIFY(button.isEnabled());
    }

    void busyButton_staleTimerLeavesALaterBusyPeriodAlone()
    {
        cadrel::BusyButton button(QStringLiteral("Save"));
        button.setBusyFor(QStringLiteral("Saving"), 30);
        // Ends the period by hand before its 30 ms have passed, which leaves that period's timeout
        // still to come when the next one starts.
        button.setBusy(false);
        QCOMPARE(button.text(), QStringLiteral("Save"));
        button.setBusy(true, QStringLiteral("Uploading"));
        // Four times the 30 ms, with events running. A timeout that did not check which period it
        // belongs to would end "Uploading" here.
        QTest::qWait(120); // the first timer fires meanwhile
        QVERIFY(button.isBusy());
        QCOMPARE(button.text(), QStringLiteral("      Uploading"));
        QVERIFY(!button.isEnabled());
    }

    // ---- TxButton ----

    void txButton_states_data()
    {
        // State and cursor travel as plain ints, so the rows can hold the numbers that state() and
        // a cast cursor shape are compared with.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("txState");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("dotShown");
        QTest::newRow("locked") << 0 << "Start transmission" << false << "locked" << int(Qt::ForbiddenCursor) << false;
        QTest::newRow("ready") << 1 << "Start transmission" << true << "go" << int(Qt::PointingHandCursor) << false;
        // The text is expected with its five leading spaces, which the position check of the dot
        // trims off again.
        QTest::newRow("transmitting") << 2 << "     Stop transmission" << true << "stop" << int(Qt::PointingHandCursor) << true;
    }

    void txButton_states()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(QString, txState);
        QFETCH(int, cursor);
        QFETCH(bool, dotShown);

        cadrel::TxButton button;
        QCOMPARE(button.property("big").toBool(), true);
        // A new button starts in state 0 and disabled, before any setState() call.
        QCOMPARE(button.state(), 0);
        QVERIFY(!button.isEnabled());
        button.resize(320, 52);
        button.show();
        // From the opposite end, so that every field really changes.
        button.setState(state == 2 ? 0 : 2);
        // Leaves the opposite state set above: rows 0 and 1 arrive from 2, and row 2 arrives from
        // 0.
        button.setState(state);

        QCOMPARE(button.state(), state);
        QCOMPARE(button.text(), text);
        QCOMPARE(button.isEnabled(), enabled);
        QCOMPARE(button.property("txState").toString(), txState);
        QCOMPARE(int(button.cursor().shape()), cursor);
        QCOMPARE(button.dot()->isVisible(), dotShown);
        // The dot pulses exactly when it is shown, so a hidden one has no animation to run.
        QCOMPARE(button.dot()->isPulsing(), dotShown);
        QCOMPARE(button.dot()->color(), QColor(Qt::white));
        QCOMPARE(button.dot()->size(), QSize(8, 8));

        // Measured on the trimmed text in font(15, 600), so the leading spaces do not shift the
        // dot: it starts 12 px left of where the bare words would begin. The dot keeps this place
        // even in the two states that hide it.
        const int advance = QFontMetrics(cadrel::font(15, 600)).horizontalAdvance(text.trimmed());
        QCOMPARE(button.dot()->pos(), QPoint((320 - advance) / 2 - 12, (52 - 8) / 2));
        // Resizing alone must move the dot, with no state change in between. Its top goes from (52
        // - 8) / 2 = 22 to (60 - 8) / 2 = 26.
        button.resize(400, 60);
        QCOMPARE(button.dot()->pos(), QPoint((400 - advance) / 2 - 12, (60 - 8) / 2));
    }

    void txButton_stylesheetPaintsEachState()
    {
        cadrel::TxButton button;
        button.resize(320, 52);
        button.show();
        // Half way down the 52 px height and near the left end, clear of the centred label, so the
        // probe reads the face only.
        const QPoint edge(10, 26);
        button.setState(1);
        KIT_COMPARE_COLOR(kitprobe::render(&button).pixelColor(edge), QColor(18, 166, 106), 2);
        button.setState(2);
        KIT_COMPARE_COLOR(kitprobe::render(&button).pixelColor(edge), QColor(229, 38, 43), 2);
    }

    // The live mark pulses over the stop button: it paints the button's face under itself, as
    // the button's state shows it, so a pulse step repaints the mark and not the button.
    void txButton_liveMarkRepaintsAloneOverTheButtonsFace()
    {
        cadrel::TxButton button;
        button.resize(320, 52);
        button.setState(cadrel::TxButton::Transmitting);
        // The first show paints everything, so it has to be over before the spy starts counting.
        QVERIFY(cadreltest::PaintSpy::showSettled(&button));
        cadreltest::PaintSpy spy;
        spy.watch(&button);
        spy.watch(button.dot());
        // update() only schedules a paint; the wait below lets it happen. The button's count is
        // read after the dot has painted, because a zero before that would prove nothing.
        button.dot()->update();
        QTRY_VERIFY(spy.paints(button.dot()) > 0);
        QCOMPARE(spy.paints(&button), 0);

        // The corner of the mark's square lies outside its round mark: the face shows there.
        const QPoint corner = button.dot()->pos();
        KIT_COMPARE_COLOR(kitprobe::render(&button).pixelColor(corner), QColor(229, 38, 43), 2);
        // The pressed face is darker, and the dot's corner has to follow it. A dot that kept the
        // face of the released button would show a red square here.
        button.setDown(true);
        KIT_COMPARE_COLOR(kitprobe::render(&button).pixelColor(corner), QColor(180, 26, 30), 2);
        // (4, 4) is the middle of the 8 px dot. The pulse may be at any step when the picture is
        // taken, hence the wide tolerance of 40.
        KIT_COMPARE_COLOR(kitprobe::render(&button).pixelColor(corner + QPoint(4, 4)), QColor(Qt::white), 40);
    }

    // ---- ListRow ----

    void listRow_heightFollowsSubtitle()
    {
        // Fixed vertically, the row gets its height from the size hint alone: 44 with a title
        // only, 56 with a subtitle.
        cadrel::ListRow row(QStringLiteral("Profiles"));
        QCOMPARE(row.sizeHint(), QSize(200, 44));
        QCOMPARE(row.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(row.cursor().shape(), Qt::PointingHandCursor);
        row.setSubtitle(QStringLiteral("3 saved"));
        QCOMPARE(row.sizeHint(), QSize(200, 56));
        // An empty string counts as no subtitle, so the row shrinks back.
        row.setSubtitle(QString());
        QCOMPARE(row.sizeHint(), QSize(200, 44));
    }

    void listRow_titleTrailingTextAndChevronPositions()
    {
        cadrel::ListRow row(blocks);
        row.resize(300, 44);
        row.setTrailingText(blocks);
        const QImage image = renderOn(&row, Qt::white);
        const int cy = 22;
        // The title's first block covers x 14, while x 9 still lies in the left margin and must
        // stay untouched.
        KIT_COMPARE_COLOR(image.pixelColor(14, cy), cadrel::Tokens::ink, 2);
        KIT_COMPARE_COLOR(image.pixelColor(9, cy), QColor(Qt::white), 0);

        // The trailing text ends 28 px from the right edge: 12 margin and 16 for the chevron.
        int rightmost = -1;
        // Starting at 150 skips the title. The x < 280 condition keeps the chevron out, which
        // could otherwise pass for the end of the text.
        for (int x = 150; x < 300; ++x) {
            if (kitprobe::near(image.pixelColor(x, cy), cadrel::Tokens::faint, 30) && x < 280)
                rightmost = x;
        }
        // The text should end before x 272, so its last pixel is 271; one pixel either way is
        // allowed for how the glyph's edge is drawn.
        QVERIFY2(qAbs(rightmost - (300 - 28 - 1)) <= 1, qPrintable(QString::number(rightmost)));
        // The chevron's tip at 12 px from the right edge.
        QVERIFY(image.pixelColor(300 - 12, cy) != QColor(Qt::white));
        KIT_COMPARE_COLOR(image.pixelColor(300 - 6, cy), QColor(Qt::white), 0);
    }

    void listRow_backgroundForHoverAndPress_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QColor>("background");
        const QColor none(Qt::white);
        // White is what renderOn() fills in, so this value stands for "the row paints no
        // background".
        QTest::newRow("idle") << true << false << false << none;
        QTest::newRow("hovered") << true << true << false << cadrel::Tokens::bg;
        QTest::newRow("pressed") << true << true << true << cadrel::Tokens::subtle;
        // Press does not need hover and wins over it when both are set.
        QTest::newRow("pressed, not hovered") << true << false << true << cadrel::Tokens::subtle;
        QTest::newRow("disabled, hovered and pressed") << false << true << true << none;
    }

    void listRow_backgroundForHoverAndPress()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, hovered);
        QFETCH(bool, down);
        QFETCH(QColor, background);
        cadrel::ListRow row(QStringLiteral("Row"));
        row.resize(300, 44);
        // Hover and press come before setEnabled(), so the disabled row goes through both while it
        // can still take them and must nevertheless end without a background.
        if (hovered)
            hover(&row);
        QCOMPARE(row.isHovered(), hovered);
        row.setDown(down);
        row.setEnabled(enabled);
        // Three pixels below the top edge and past the short title, where nothing but the
        // background is drawn.
        KIT_COMPARE_COLOR(renderOn(&row, Qt::white).pixelColor(150, 3), background, 1);
    }

    void listRow_subtitleUnderTitle()
    {
        cadrel::ListRow row(blocks);
        row.setSubtitle(blocks);
        row.resize(300, 56);
        // Disabling changes the title's colour only; the subtitle keeps the faint one.
        row.setEnabled(false);
        const QImage image = renderOn(&row, Qt::white);
        // The rows are placed around the middle of the 56 px height, 28: y 22 falls in the title
        // above it and y 37 in the subtitle below.
        KIT_COMPARE_COLOR(image.pixelColor(14, 28 - 6), cadrel::Tokens::disabled, 2);
        KIT_COMPARE_COLOR(image.pixelColor(14, 28 + 3 + 6), cadrel::Tokens::faint, 2);
    }

    // A long title and subtitle beside a trailing text ("Update") stop short of it, elided.
    void listRow_longTextsEndBeforeTheTrailingText()
    {
        // Forty blocks are far wider than the 300 px row, so both texts have to be elided.
        const QString longText(40, QChar(0x2588));
        cadrel::ListRow row(longText);
        row.setSubtitle(longText);
        row.setTrailingText(QStringLiteral("Update"));
        row.resize(300, 56);
        const QImage image = renderOn(&row, Qt::white);
        // The trailing text ends at 300 - 28 = 272, so it starts its own width before that. The
        // width is measured in monoFont(12, 400), not in the title's font.
        const int trailingStart = 300 - 28 - QFontMetrics(cadrel::monoFont(12, 400)).horizontalAdvance(QStringLiteral("Update"));
        // Rows of the title's top and the subtitle's bottom, clear of the centred trailing text.
        for (const int y : {18, 44}) {
            int rightmost = -1;
            for (int x = 0; x < trailingStart; ++x) {
                if (image.pixelColor(x, y) != QColor(Qt::white))
                    rightmost = x;
            }
            // The lower bound proves that the text was cut and not dropped altogether; the upper
            // one demands a gap of more than 8 px before the trailing text.
            QVERIFY2(rightmost > 100 && rightmost < trailingStart - 8,
                     qPrintable(QStringLiteral("y %1: %2 vs %3").arg(y).arg(rightmost).arg(trailingStart)));
        }
    }

    // ---- DeviceRow ----

    // The car page sets every row's state on each status refresh: the same state repaints
    // nothing, a new one repaints the monogram in its new colour.
    void deviceRow_sameStateRepaintsNothing()
    {
        cadrel::DeviceRow row(QStringLiteral("WB"), QStringLiteral("Wheel base"), QStringLiteral("USB"));
        row.resize(600, 120);
        row.setState(cadrel::DeviceRow::Connected);
        QVERIFY(cadreltest::PaintSpy::showSettled(&row));
        cadreltest::PaintSpy spy;
        spy.watch(row.monogram());
        spy.watch(row.pill());
        row.setState(cadrel::DeviceRow::Connected);
        // A repaint requested by setState() would still be waiting in the queue, so the queue is
        // emptied before the zero counts mean anything.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(spy.paints(row.monogram()), 0);
        QCOMPARE(spy.paints(row.pill()), 0);

        row.setState(cadrel::DeviceRow::NotConnected);
        // Also shows that the spy does see the monogram's repaints, which gives the zero above its
        // weight.
        QTRY_VERIFY(spy.paints(row.monogram()) > 0);
        QCOMPARE(row.monogram()->textColor(), cadrel::Tokens::redText);
    }

    void deviceRow_nothingChosen_promptsInsteadOfConnecting()
    {
        // The toast is looked up among this window's direct children, so the row needs a parent to
        // put it on.
        QWidget window;
        window.resize(800, 300);
        auto *row = new cadrel::DeviceRow(QStringLiteral("WB"), QStringLiteral("Wheel base"),
                                          QStringLiteral("Steering and force feedback"), &window);
        // Filling an empty combo selects index 0, which in an unlocked row is the prompt and not a
        // device.
        row->combo()->addItems({QStringLiteral("Choose a device"), QStringLiteral("Sim wheel")});
        row->updateButton();
        window.show();

        QCOMPARE(row->combo()->currentIndex(), 0);
        QVERIFY(!row->canConnect());
        QCOMPARE(row->button()->text(), QStringLiteral("Connect"));
        QVERIFY(!row->button()->property("primary").toBool());
        // Faded but still enabled: a disabled button would swallow the click, and the prompt for a
        // device could never appear.
        QCOMPARE(row->button()->opacity(), 0.5);
        QVERIFY(row->button()->isEnabled());
        QCOMPARE(row->combo()->property("placeholder").toBool(), true);

        QSignalSpy connectSpy(row, &cadrel::DeviceRow::connectRequested);
        QSignalSpy disconnectSpy(row, &cadrel::DeviceRow::disconnectRequested);
        row->button()->click();
        QCOMPARE(connectSpy.size(), 0);
        QCOMPARE(disconnectSpy.size(), 0);
        cadrel::Toast *toast = toastOf(&window);
        QVERIFY(toast);
        QCOMPARE(toast->text(), QStringLiteral("Choose a device first"));
        QVERIFY(toast->isVisible());

        // Choosing a device makes the button primary and opaque, and a click asks to connect.
        row->combo()->setCurrentIndex(1);
        // The index change alone refreshed the button; no updateButton() call is needed for it.
        QVERIFY(row->button()->property("primary").toBool());
        QVERIFY(!row->button()->isFaded());
        QCOMPARE(row->combo()->property("placeholder").toBool(), false);
        row->button()->click();
        // The earlier click emitted nothing, so this is the spy's only entry.
        QCOMPARE(connectSpy.size(), 1);
    }

    void deviceRow_lockedSingleEntryCanConnect()
    {
        cadrel::DeviceRow row(QStringLiteral("TX"), QStringLiteral("Transmitter"), QStringLiteral("USB"));
        row.combo()->addItem(QStringLiteral("COM5"));
        // Locking changes what index 0 means: the single entry is now the device itself, so the
        // row can connect without a choice being made.
        row.setLocked(true);
        QVERIFY(!row.combo()->isEnabled());
        QVERIFY(row.canConnect());
        QVERIFY(row.button()->property("primary").toBool());
        QVERIFY(!row.button()->isFaded());
        QCOMPARE(row.combo()->property("placeholder").toBool(), false);
        QSignalSpy connectSpy(&row, &cadrel::DeviceRow::connectRequested);
        row.button()->click();
        QCOMPARE(connectSpy.size(), 1);

        // Locked but empty: nothing to connect, yet no placeholder look.
        row.combo()->clear();
        row.updateButton();
        QVERIFY(!row.canConnect());
        QCOMPARE(row.combo()->property("placeholder").toBool(), false);
        // The combo is still empty, but once unlocked it is open to a choice again, so the
        // placeholder look comes back.
        row.setLocked(false);
        QVERIFY(row.combo()->isEnabled());
        QCOMPARE(row.combo()->property("placeholder").toBool(), true);
    }

    void deviceRow_predicateDecides()
    {
        cadrel::DeviceRow row(QString(), QStringLiteral("Pedals"), QString());
        row.combo()->addItems({QStringLiteral("-"), QStringLiteral("Pedals A")});
        row.combo()->setCurrentIndex(1);
        // The built-in rule: an index above 0 in an unlocked row is a device.
        QVERIFY(row.canConnect());
        bool allowed = false;
        // Captured by reference, so the test can change the answer later. Setting the predicate
        // asks it at once: the button has already lost its primary look two lines down.
        row.setCanConnect([&allowed] { return allowed; });
        QVERIFY(!row.canConnect());
        QVERIFY(!row.button()->property("primary").toBool());
        allowed = true;
        // Changing the variable tells the row nothing; the index change makes it ask again. Index
        // 0 would be refused by the built-in rule, so a yes here can come only from the predicate.
        row.combo()->setCurrentIndex(0);
        QVERIFY(row.canConnect());
        QVERIFY(row.button()->property("primary").toBool());
    }

    void deviceRow_states_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("pillText");
        // An empty pillText means that no text was given, and the state's own wording is expected.
        // A given text replaces the pill's wording only, never the button's.
        QTest::addColumn<QString>("expectedPill");
        QTest::addColumn<int>("tone");
        QTest::addColumn<bool>("pulsing");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<bool>("connected");
        QTest::newRow("not connected") << 0 << QString() << "Not connected" << 0 << false << "Connect" << false;
        QTest::newRow("connecting") << 1 << QString() << "Connecting" << 2 << true << "Connecting" << false;
        QTest::newRow("connecting with text") << 1 << "Opening COM5" << "Opening COM5" << 2 << true << "Connecting" << false;
        QTest::newRow("connected") << 2 << QString() << "Connected" << 3 << false << "Disconnect" << true;
        QTest::newRow("connected with text") << 2 << "Connected, 8 ms" << "Connected, 8 ms" << 3 << false << "Disconnect" << true;
    }

    void deviceRow_states()
    {
        QFETCH(int, state);
        QFETCH(QString, pillText);
        QFETCH(QString, expectedPill);
        QFETCH(int, tone);
        QFETCH(bool, pulsing);
        QFETCH(QString, buttonText);
        QFETCH(bool, connected);

        cadrel::DeviceRow row(QStringLiteral("WB"), QStringLiteral("Wheel base"), QString());
        row.combo()->addItems({QStringLiteral("Choose"), QStringLiteral("Wheel")});
        row.combo()->setCurrentIndex(1);
        // Gives 2 for state 0 and 0 for state 2. For state 1 it gives 1 again, so there the next
        // call repeats the state, and a new text must still reach the pill.
        row.setState(2 - state); // start elsewhere
        row.setState(state, pillText);

        QCOMPARE(row.state(), state);
        QCOMPARE(row.pill()->text(), expectedPill);
        QCOMPARE(row.pill()->tone(), tone);
        QCOMPARE(row.pill()->isPulsing(), pulsing);
        if (pulsing)
            QCOMPARE(row.pill()->pulsePeriod(), 900);
        QCOMPARE(row.pill()->pillHeight(), 26);
        QCOMPARE(row.button()->text(), buttonText);
        QCOMPARE(row.property("connected").toBool(), connected);
        QCOMPARE(row.monogram()->textColor(), connected ? cadrel::Tokens::greenText : cadrel::Tokens::redText);
        // Only a row that is neither connecting nor connected offers a primary connect.
        QCOMPARE(row.button()->property("primary").toBool(), state == 0);

        QSignalSpy connectSpy(&row, &cadrel::DeviceRow::connectRequested);
        QSignalSpy disconnectSpy(&row, &cadrel::DeviceRow::disconnectRequested);
        row.button()->click();
        // Only a connected row asks to disconnect. While connecting, the click still counts as a
        // connect request, since a device is chosen.
        QCOMPARE(disconnectSpy.size(), state == 2 ? 1 : 0);
        QCOMPARE(connectSpy.size(), state == 2 ? 0 : 1);
    }

    void deviceRow_connectedWithNothingChosenStillDisconnects()
    {
        cadrel::DeviceRow row(QStringLiteral("WB"), QStringLiteral("Wheel base"), QString());
        row.setState(2);
        // Disconnecting needs no choice in the combo: the row refuses to connect, yet its button
        // is opaque and works.
        QVERIFY(!row.canConnect());
        QCOMPARE(row.button()->text(), QStringLiteral("Disconnect"));
        QVERIFY(!row.button()->property("primary").toBool());
        QVERIFY(!row.button()->isFaded());
        QSignalSpy disconnectSpy(&row, &cadrel::DeviceRow::disconnectRequested);
        row.button()->click();
        QCOMPARE(disconnectSpy.size(), 1);
        // Without a parent the row is its own window, so a toast would be found as its direct
        // child.
        QVERIFY(!toastOf(&row));
        // Back to not connected with nothing chosen: the faded look returns.
        row.setState(0);
        QCOMPARE(row.button()->opacity(), 0.5);
    }

    void deviceRow_rearrangesAt640_data()
    {
        QTest::addColumn<bool>("withMonogram");
        QTest::newRow("with monogram") << true;
        QTest::newRow("without monogram") << false;
    }

    void deviceRow_rearrangesAt640()
    {
        QFETCH(bool, withMonogram);
        // A child row: a top-level one would be held at its layout's minimum width.
        QWidget host;
        host.resize(900, 300);
        auto &row = *new cadrel::DeviceRow(withMonogram ? QStringLiteral("SH") : QString(),
                                           QStringLiteral("Shifter"), QStringLiteral("<b>H-pattern</b>"), &host);
        QCOMPARE(row.property("row").toBool(), true);
        QCOMPARE(row.subtitleLabel()->textFormat(), Qt::PlainText);
        // Qt polishes a widget when it is first shown, and style sheet colours reach the palette
        // only then. The row is not shown yet, so the label is polished by hand.
        row.subtitleLabel()->ensurePolished();
        QCOMPARE(row.subtitleLabel()->palette().color(QPalette::WindowText), cadrel::Tokens::faint);
        auto *grid = qobject_cast<QGridLayout *>(row.layout());
        QVERIFY(grid);
        QCOMPARE(grid->contentsMargins(), QMargins(14, 14, 14, 14));
        QCOMPARE(grid->horizontalSpacing(), 14);
        QCOMPARE(grid->verticalSpacing(), 12);

        // The column of the labels. Without a monogram everything moves one column left: the
        // button is in column 4 with one and in column 3 without.
        const int c = withMonogram ? 1 : 0;
        QCOMPARE(row.monogram() != nullptr, withMonogram);
        if (withMonogram) {
            QCOMPARE(row.monogram()->size(), QSize(40, 40));
            QCOMPARE(row.monogram()->style(), int(cadrel::Monogram::Outline));
            QCOMPARE(row.monogram()->radius(), 12);
        }
        // A failed check returns from the lambda only: the test is marked as failed but carries on
        // after the call.
        const auto checkWide = [&] {
            QVERIFY(row.isWide());
            if (withMonogram)
                QCOMPARE(cellOf(grid, row.monogram()), (Cell{0, 0, 1}));
            QCOMPARE(labelsCell(grid), (Cell{0, c, 1}));
            QCOMPARE(cellOf(grid, row.combo()), (Cell{0, c + 1, 1}));
            QCOMPARE(cellOf(grid, row.pill()), (Cell{0, c + 2, 1}));
            QCOMPARE(cellOf(grid, row.button()), (Cell{0, c + 3, 1}));
            QCOMPARE(grid->columnMinimumWidth(c), 150);
            QCOMPARE(grid->columnStretch(c + 1), 1);
            QCOMPARE(grid->columnStretch(c), 0);
        };
        // A new row is in its wide arrangement before it has been shown or resized.
        checkWide();

        host.show();
        row.resize(600, 120);
        QVERIFY(!row.isWide());
        QCOMPARE(labelsCell(grid), (Cell{0, c, 1}));
        QCOMPARE(cellOf(grid, row.pill()), (Cell{0, c + 1, 1}));
        QCOMPARE(grid->itemAt(grid->indexOf(row.pill()))->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(cellOf(grid, row.button()), (Cell{0, c + 2, 1}));
        // Across the full width of the second line: four columns with a monogram, three without.
        QCOMPARE(cellOf(grid, row.combo()), (Cell{1, 0, c + 3}));
        // A grid keeps stretch and minimum width per column even when its items move, so both have
        // to be reset on each change: the spare width goes to the labels now instead of the combo.
        QCOMPARE(grid->columnStretch(c), 1);
        QCOMPARE(grid->columnStretch(c + 1), 0);
        QCOMPARE(grid->columnMinimumWidth(c), 0);
        // The combo lies below the labels on screen.
        grid->activate();
        QVERIFY(row.combo()->y() > row.titleLabel()->y() + row.titleLabel()->height());

        // The exact limit: 639 is still narrow, 640 is wide again.
        row.resize(639, 120);
        QVERIFY(!row.isWide());
        row.resize(640, 120);
        checkWide();
        row.resize(700, 120);
        checkWide();
        // Applies pending layout work now, so that the positions read next belong to the new
        // arrangement.
        grid->activate();
        QVERIFY(row.combo()->x() > row.titleLabel()->x());
        QVERIFY(row.combo()->x() < row.pill()->x());
        // Rebuilding leaves exactly one item per widget and the label box.
        QCOMPARE(grid->count(), withMonogram ? 5 : 4);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it.
CADREL_TEST_MAIN(TestButtonsRows)
#include "tst_buttonsrows.moc"
