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
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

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
        // A reply that changed a label's text during the events above (the receiver V4
        // dialog's release check) leaves its new layout pending, one level of the widget tree
        // at a time: lay them out before probing.
        for (int level = 0; level < 8; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        QVERIFY2(widget->width() <= screen.width() && widget->height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(widget->width()).arg(widget->height())));
        const QStringList problems = cadreltest::overlapProblems(widget);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        delete widget;
    }

    // The preview is a window of its own rather than a row of the table.
    // On a large screen a dialog whose body scrolls takes the height of its content, up to the
    // screen: it reaches the screen's height only when its body has more to scroll, and no body
    // shows an empty band below what it holds.
    void scrollingBody_takesItsContentsHeight_data()
    {
        QTest::addColumn<QString>("dialogName");
        // Whether its lists are held to the height of their rows; the button dialog's mapping
        // list takes the room its layout gives it.
        QTest::addColumn<bool>("listsFitRows");
        QTest::newRow("buttons") << QStringLiteral("buttons") << false;
        QTest::newRow("heli-config") << QStringLiteral("heli-config") << true;
        QTest::newRow("ffb") << QStringLiteral("ffb") << true;
    }

    void scrollingBody_takesItsContentsHeight()
    {
        QFETCH(QString, dialogName);
        QFETCH(bool, listsFitRows);
        const QSize screen(1920, 1080);
        QPointer<QWidget> widget = SnapshotDialogs::build(*m_window, dialogName);
        auto *dialog = qobject_cast<QDialog *>(widget.data());
        QVERIFY(dialog);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        cadrel::fitDialogToArea(dialog, screen);
        dialog->layout()->activate();
        QCoreApplication::processEvents();
        bool scrolls = false;
        for (QScrollArea *area : dialog->findChildren<QScrollArea *>()) {
            if (!area->isVisible() || !area->widget())
                continue;
            scrolls = scrolls || area->verticalScrollBar()->maximum() > 0;
            const int shown = area->viewport()->height();
            const int content = area->widget()->sizeHint().height();
            QVERIFY2(shown <= content + 24,
                     qPrintable(QStringLiteral("%1: %2 px shown for %3 px of content")
                                    .arg(cadreltest::describeWidget(area))
                                    .arg(shown)
                                    .arg(content)));
        }
        // A list is as tall as its rows (three at least), not a stretch of empty room.
        for (QListWidget *list : dialog->findChildren<QListWidget *>()) {
            if (!list->isVisible() || !listsFitRows)
                continue;
            const int row = list->count() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height() + 8;
            const int room = std::max(int(list->count()), 3) * row + 2 * list->frameWidth() + 16;
            QVERIFY2(list->height() <= room, qPrintable(QStringLiteral("%1: %2 px for %3 rows")
                                                            .arg(cadreltest::describeWidget(list))
                                                            .arg(list->height())
                                                            .arg(list->count())));
        }
        QVERIFY2(dialog->height() < screen.height() || scrolls,
                 qPrintable(QStringLiteral("%1 px tall with nothing to scroll").arg(dialog->height())));
        delete widget;
    }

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
        delete preview;
    }

private:
    std::unique_ptr<cadreltest::ControllerRig> m_rig;
    std::unique_ptr<MainWindow> m_window;
};

CADREL_TEST_MAIN(TestDialogLayouts)
#include "tst_dialoglayouts.moc"
