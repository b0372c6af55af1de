// Every window on a 1280×720 screen, as the application shows it: the main window, the
// Telemetry window and each dialog of the table keep their whole frame on the screen.
#include "testscope.h"
#include "testtheme.h"

#include "../core/controllerrig.h"

#include "app/mainwindow.h"
#include "app/snapshotdialogs.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/screenfit.h"
#include "receiver/transmissionview.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

// Runs windows through ScreenFit on a small offscreen screen and compares their frames with the
// available area. main() describes that screen to Qt before the application object exists;
// initTestCase() then installs the theme and ScreenFit and builds one controller rig and one main
// window, which the tests share. Telemetry views and dialogs are built on that main window, shown,
// measured once exposed, and deleted at the end of their test. The helper here turns a frame into
// text for failure messages, such as "0,0 1280x720".
QString frameText(const QWidget *window)
{
    const QRect f = window->frameGeometry();
    return QStringLiteral("%1,%2 %3x%4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height());
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        cadreltest::installTestTheme();
        cadrel::ScreenFit::install(*qApp);
        // Stops the run here if the screen file was not picked up: after a failure in
        // initTestCase() Qt Test runs no test function.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 720));
        m_rig = std::make_unique<cadreltest::ControllerRig>();
        m_window = std::make_unique<MainWindow>();
    }

    void cleanupTestCase()
    {
        // Reverse order of creation, so the rig outlives the window.
        m_window.reset();
        m_rig.reset();
    }

    void mainWindow_fitsAndKeepsItsSizeWhereItFits()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QRect area = m_window->screen()->availableGeometry();
        QVERIFY2(area.contains(m_window->frameGeometry()), qPrintable(frameText(m_window.get())));
        // A minimum above 720 would keep the window too tall however it is fitted.
        QVERIFY(m_window->minimumHeight() <= area.height());

        // A window that fits is left at its size.
        QWidget small;
        small.resize(640, 480);
        small.show();
        QVERIFY(QTest::qWaitForWindowExposed(&small));
        QCOMPARE(small.size(), QSize(640, 480));
    }

    void telemetryWindow_fits()
    {
        auto *view = new rigvane::TransmissionView(m_rig->controller.get(), m_window.get());
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QVERIFY2(view->screen()->availableGeometry().contains(view->frameGeometry()), qPrintable(frameText(view)));
        delete view;
    }

    // Under a window manager the frame comes after the show: the window is fitted again with
    // it, once, and then all of it (frame included) is on the screen. One title bar: its own.
    void telemetryWindow_refitsWhenFramedAfterTheShow()
    {
        auto *view = new rigvane::TransmissionView(m_rig->controller.get(), m_window.get());
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QDialog plain;
        cadrel::applyDialogChrome(&plain);
        // Compared with a freshly dressed dialog instead of a fixed list, so a change in
        // applyDialogChrome() carries over to this check.
        QCOMPARE(view->windowFlags(), plain.windowFlags());
        // Left, top, right, bottom: this frame adds 8 to the width and 34 to the height, so the
        // view itself may be at most 1272×686.
        const QMargins frame(4, 30, 4, 4);
        QVERIFY(cadrel::ScreenFit::refit(view, frame));
        // pos() is the outer corner of a window's frame, so only the size has to grow.
        const QRect framed(view->pos(), view->size().grownBy(frame));
        QVERIFY2(view->screen()->availableGeometry().contains(framed),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(framed.x()).arg(framed.y()).arg(framed.width()).arg(framed.height())));
        QVERIFY(!cadrel::ScreenFit::refit(view, frame));
        delete view;
    }

    void dialog_fits_data()
    {
        QTest::addColumn<QString>("dialogName");
        for (const rigvane::SnapshotDialogs::Entry &entry : rigvane::SnapshotDialogs::all()) {
            // An entry without a build function has no dialog to show and gets no row.
            if (entry.build)
                QTest::newRow(qPrintable(entry.name)) << entry.name;
        }
    }

    void dialog_fits()
    {
        QFETCH(QString, dialogName);
        // The QPointer turns null if the dialog deletes itself, which leaves the delete below
        // harmless.
        QPointer<QWidget> widget = rigvane::SnapshotDialogs::build(*m_window, dialogName);
        QVERIFY(widget);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        QVERIFY2(widget->screen()->availableGeometry().contains(widget->frameGeometry()),
                 qPrintable(frameText(widget)));
        delete widget;
    }

private:
    std::unique_ptr<cadreltest::ControllerRig> m_rig;
    std::unique_ptr<MainWindow> m_window;
};

// The offscreen platform is given one 1280×720 screen before the application starts.
int main(int argc, char *argv[])
{
    cadreltest::TestScope scope;
    if (!scope.isValid())
        return 2;
    const QString config = scope.tempPath() + QStringLiteral("/screen-1280x720.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    // Equal DPI values and a ratio of 1 keep one logical pixel to one device pixel, so the area
    // comes out as exactly 1280×720.
    file.write(R"({"screens":[{"name":"Small","x":0,"y":0,"width":1280,"height":720,"logicalDpi":96,)"
               R"("logicalBaseDpi":96,"dpr":1}]})");
    // Flushes the text to disk before Qt reads it.
    file.close();
    // Has to come before QApplication, whose constructor loads the platform plugin.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestScreenFit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenfit.moc"
