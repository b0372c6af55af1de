// The pieces of snapshot mode inside one process: the size value, the file names, the grabs and
// the dialog table. The timed run itself is checked on the real program (tst_snapshotrun).
#include "testmain.h"

#include "../core/controllerrig.h"

#include "app/mainwindow.h"
#include "app/pagetable.h"
#include "app/snapshotdialogs.h"
#include "app/snapshotrunner.h"
#include "cadrelui/sidebar.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

using rigvane::SnapshotRunner;

namespace {
// Checks snapshot mode's static helpers directly, first the ones that only compute (size parsing,
// file names, page order, quit time), then the ones that grab widgets. The grab tests each build
// their own controller rig and then a main window, save into a temporary folder and read the PNG
// back to compare it with the live widget. The dialog table is checked for its order, which sets
// the file numbers, and then walked from building a dialog to its deletion. This helper brings
// both sides of a picture comparison to one format.
QImage plain(const QImage &image)
{
    // QImage's == also compares the format, and a PNG read back need not have the format of a
    // fresh grab.
    return image.convertToFormat(QImage::Format_RGB32);
}
} // namespace

class TestSnapshotRunner : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void parseSize_data()
    {
        QTest::addColumn<QString>("text");
        // Rejected rows use QSize(), which is -1×-1, because Qt counts a zero size such as
        // QSize(0, 900) as valid.
        QTest::addColumn<QSize>("size");   // invalid = rejected
        QTest::newRow("plain") << QStringLiteral("1600x1000") << QSize(1600, 1000);
        QTest::newRow("smallest") << QStringLiteral("1x1") << QSize(1, 1);
        QTest::newRow("upper-case X") << QStringLiteral("1600X1000") << QSize();
        QTest::newRow("zero width") << QStringLiteral("0x900") << QSize();
        QTest::newRow("zero height") << QStringLiteral("1600x0") << QSize();
        QTest::newRow("negative") << QStringLiteral("-1600x900") << QSize();
        QTest::newRow("one part") << QStringLiteral("1600") << QSize();
        QTest::newRow("three parts") << QStringLiteral("1600x900x2") << QSize();
        QTest::newRow("empty part") << QStringLiteral("1600x") << QSize();
        QTest::newRow("not a number") << QStringLiteral("widex900") << QSize();
        QTest::newRow("fraction") << QStringLiteral("1600.5x900") << QSize();
        QTest::newRow("empty") << QString() << QSize();
    }
    void parseSize()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        const std::optional<QSize> parsed = SnapshotRunner::parseSize(text);
        // Both sides must agree: "1600x1000" gives a value and a valid size, "1600X1000" gives
        // neither. The size itself is compared only when there is one.
        QCOMPARE(parsed.has_value(), size.isValid());
        if (parsed)
            QCOMPARE(*parsed, size);
    }

    void fileNames_twoDigitPositionAndFolderTakenLiterally()
    {
        // A folder name holding an argument marker must not pick up the position or the key.
        const QString folder = QStringLiteral("/tmp/shots %2 %3");
        // Position 3 is padded to "03", which keeps the images in run order when sorted by name.
        QCOMPARE(SnapshotRunner::pageFileName(folder, 3, QStringLiteral("rc-heli")),
                 folder + QStringLiteral("/03-rc-heli.png"));
        QCOMPARE(SnapshotRunner::collapsedSidebarFileName(folder, 8),
                 folder + QStringLiteral("/08-sidebar-collapsed.png"));
        QCOMPARE(SnapshotRunner::dialogFileName(folder, 31, QStringLiteral("msgbox")),
                 folder + QStringLiteral("/31-dlg-msgbox.png"));
    }

    // Comparing the whole list catches a missing, repeated or moved page at once. The eight keys
    // take positions 0 to 7, and the collapsed sidebar follows at 8.
    void pageSchedule_visitsEveryPageOnceInImageOrder()
    {
        QStringList keys;
        for (int page : SnapshotRunner::pageSchedule())
            keys << rigvane::pageEntry(page).key;
        QCOMPARE(keys, QStringList({"dashboard", "vehicles", "rc-car", "rc-heli",
                                    "motion-chooser", "motion-panel", "race-control", "info"}));
    }

    void quitTime_followsTheLastPosition()
    {
        // Milliseconds. The last position is 8 without dialogs and 31 with them; those 23 further
        // positions add 29900 ms, or 1300 ms each. The test of the real program uses the same
        // function as the lower bound for its running time.
        QCOMPARE(SnapshotRunner::quitTimeMs(false), 12900);
        QCOMPARE(SnapshotRunner::quitTimeMs(true), 42800);
    }

    void grabPage_savesTheWholeWindow()
    {
        cadreltest::ControllerRig rig;
        MainWindow w;
        w.resize(1200, 760);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTemporaryDir out;
        SnapshotRunner::grabPageSnapshot(&w, QStringLiteral("info"), out.path(), 7);
        const QImage saved(out.filePath(QStringLiteral("07-info.png")));
        QVERIFY(!saved.isNull());
        QCOMPARE(saved.size(), QSize(1200, 760));
        // The reference is grabbed after the saved image, so nothing in between may change what
        // the window draws.
        QCOMPARE(plain(saved), plain(w.grab().toImage()));
    }

    void grabPage_unwritableFolder_isLeftOutQuietly()
    {
        cadreltest::ControllerRig rig;
        MainWindow w;
        QTemporaryDir out;
        // None of these nested folders is created, so the image has nowhere to go. The call must
        // still return and leave no file behind.
        const QString missing = out.filePath(QStringLiteral("no/such/folder"));
        SnapshotRunner::grabPageSnapshot(&w, QStringLiteral("dashboard"), missing, 0);
        QVERIFY(!QFile::exists(missing + QStringLiteral("/00-dashboard.png")));
    }

    void grabCollapsedSidebar_savesCollapsedThenExpandsAgain()
    {
        cadreltest::ControllerRig rig;
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *sidebar = w.findChild<cadrel::Sidebar *>();
        QVERIFY(sidebar);
        const QImage expanded = plain(w.grab().toImage());
        // Not the page the window starts on, so the check at the end can tell whether the grab
        // moved to another one.
        w.goToPage(rigvane::Page::RcCar);
        // Collapsed here first to obtain the reference picture; the grab below therefore starts
        // from a sidebar that is already folded.
        sidebar->setCollapsed(true, false);
        const QImage collapsed = plain(w.grab().toImage());
        QVERIFY(collapsed != expanded);

        QTemporaryDir out;
        SnapshotRunner::grabCollapsedSidebarSnapshot(&w, out.path(), 8);
        QCOMPARE(plain(QImage(out.filePath(QStringLiteral("08-sidebar-collapsed.png")))),
                 collapsed);
        // The grab has to put the sidebar back before it returns: state and width are read at
        // once, without waiting for events, and the page must be unchanged.
        QVERIFY(!sidebar->isCollapsed());
        QCOMPARE(sidebar->width(), int(cadrel::Sidebar::ExpandedWidth));
        QCOMPARE(w.currentPage(), int(rigvane::Page::RcCar));
    }

    void dialogTable_allNamesInOrder()
    {
        QStringList names;
        for (const rigvane::SnapshotDialogs::Entry &entry : rigvane::SnapshotDialogs::all())
            names << entry.name;
        // Order matters as much as the names, since an entry's index decides its file number:
        // "axis" at index 0 becomes 09 and "msgbox" at index 22 becomes 31. An entry inserted in
        // the middle renumbers the images after it.
        QCOMPARE(names, QStringList({"axis", "drive", "buttons", "led", "transmission", "ffb",
                                     "motion-output", "radio-cal", "pedal-verify", "onboarding",
                                     "fw-receiver", "fw-receiver-v4", "fw-soc-v2", "web-status",
                                     "profiles", "disclaimer", "heli-config", "heli-fly",
                                     "heli-curves", "heli-arming", "dash-settings", "motion-web",
                                     "msgbox"}));
        QCOMPARE(names.size(), SnapshotRunner::DialogCount);
    }

    // Every dialog the program has is made, shown, saved and gone again.
    void dialogTable_builtDialogsAreGrabbedAndDeleted()
    {
        cadreltest::ControllerRig rig;
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTemporaryDir out;
        QStringList built;
        const QList<rigvane::SnapshotDialogs::Entry> table = rigvane::SnapshotDialogs::all();
        // Runs by index because k is part of the file number; a skipped entry still uses up its
        // position.
        for (int k = 0; k < table.size(); ++k) {
            const rigvane::SnapshotDialogs::Entry &entry = table.at(k);
            if (!entry.build)
                continue;
            built << entry.name;
            QWidget *dialog = rigvane::SnapshotDialogs::build(w, entry.name);
            QVERIFY2(dialog, qPrintable(entry.name));
            QCOMPARE(dialog->parentWidget(), &w);
            // A widget with a parent is normally embedded in it, so this makes sure the dialog is
            // a window of its own.
            QVERIFY(dialog->isWindow());
            // Lets closing the dialog also delete it, which the guard below then observes.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
            // Read before the grab, after which the dialog may no longer exist.
            const QSize size = dialog->size();
            const QPointer<QWidget> guard(dialog);
            const int position = SnapshotRunner::FirstDialogPosition + k;
            SnapshotRunner::grabDialogSnapshot(dialog, entry.name, out.path(), position);
            const QImage saved(SnapshotRunner::dialogFileName(out.path(), position, entry.name));
            QVERIFY2(!saved.isNull(), qPrintable(entry.name));
            QCOMPARE(saved.size(), size);
            // Waits with the event loop running, because a widget deleted on close goes through a
            // deferred delete and can outlive the call for a moment.
            QTRY_VERIFY2(!guard, qPrintable(entry.name));
        }
        // The loop passes over entries without a builder, so this full list is what fails when a
        // dialog loses its own.
        QCOMPARE(built, QStringList({"axis", "drive", "buttons", "led", "transmission", "ffb", "motion-output", "radio-cal",
                                     "pedal-verify", "onboarding", "fw-receiver", "fw-receiver-v4", "fw-soc-v2", "web-status", "profiles", "disclaimer",
                                     "heli-config", "heli-fly", "heli-curves", "heli-arming",
                                     "dash-settings", "motion-web", "msgbox"}));
    }
};

CADREL_TEST_MAIN(TestSnapshotRunner)
#include "tst_snapshotrunner.moc"
