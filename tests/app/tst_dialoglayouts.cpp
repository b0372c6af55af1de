// Every dialog the snapshot table builds, laid out at the screen sizes users have: no widget on
// top of another, nothing clipped, no label smaller than its text. Built twice, once per theme
// (the theme is installed once per process).
#include "testmain.h"
#include "testtheme.h"

#include "../core/controllerrig.h"
#include "layoutprobe.h"

#include "app/mainwindow.h"
#include "app/snapshotdialogs.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"
#include "motion/ffbmotionpreviewdialog.h"
#include "motion/previewgball.h"

#include <QDialog>
#include <QLayout>
#include <QPointer>

#include <memory>

using rigvane::SnapshotDialogs;

class TestDialogLayouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        cadreltest::installTestTheme();
        QCOMPARE(cadrel::isDark(), cadreltest::TestThemeIsDark);
        m_rig = std::make_unique<cadreltest::ControllerRig>();
        m_window = std::make_unique<MainWindow>();
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_rig.reset();
    }

    void dialog_laysOutWithoutOverlap_data()
    {
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QSize>("screen");
        for (const SnapshotDialogs::Entry &entry : SnapshotDialogs::all()) {
            if (!entry.build)
                continue;
            for (const QSize screen : {QSize(1280, 720), QSize(1600, 1000)}) {
                const QByteArray name = QStringLiteral("%1 at %2x%3")
                                            .arg(entry.name)
                                            .arg(screen.width())
                                            .arg(screen.height())
                                            .toUtf8();
                QTest::newRow(name.constData()) << entry.name << screen;
            }
        }
    }

    void dialog_laysOutWithoutOverlap()
    {
        QFETCH(QString, dialogName);
        QFETCH(QSize, screen);
        QPointer<QWidget> widget = SnapshotDialogs::build(*m_window, dialogName);
        QVERIFY(widget);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        if (auto *dialog = qobject_cast<QDialog *>(widget.data()))
            cadrel::fitDialogToArea(dialog, screen);
        if (QLayout *layout = widget->layout())
            layout->activate();
        QCoreApplication::processEvents();

        QVERIFY2(widget->width() <= screen.width() && widget->height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(widget->width()).arg(widget->height())));
        const QStringList problems = cadreltest::overlapProblems(widget);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        delete widget;
    }

    // The preview is a window of its own rather than a row of the table.
    void motionPreview_laysOutWithoutOverlap_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }

    void motionPreview_laysOutWithoutOverlap()
    {
        QFETCH(QSize, screen);
        auto *preview = new rigvane::FfbMotionPreviewDialog(m_rig->controller.get(), m_window.get());
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        cadrel::fitDialogToArea(preview, screen);
        preview->layout()->activate();
        QCoreApplication::processEvents();
        QVERIFY2(preview->width() <= screen.width() && preview->height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(preview->width()).arg(preview->height())));
        const QStringList problems = cadreltest::overlapProblems(preview);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // The painted captions are no labels the probe reads: the longest one shows whole.
        QVERIFY(preview->gBall()->width() >= preview->gBall()->headerWidth());
        delete preview;
    }

private:
    std::unique_ptr<cadreltest::ControllerRig> m_rig;
    std::unique_ptr<MainWindow> m_window;
};

CADREL_TEST_MAIN(TestDialogLayouts)
#include "tst_dialoglayouts.moc"
