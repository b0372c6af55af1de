// The receiver settings panel (every section open) and the calibration dialog laid out at the
// screen sizes users have, in the theme this build installs: nothing on top of another, nothing
// clipped.
#include "receiverbench.h"
#include "layoutprobe.h"
#include "testmain.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"
#include "receiver/motioncalibrationdialog.h"
#include "receiver/receiversettingspanel.h"

#include <QLayout>
#include <QSettings>

using cadreltest::ReceiverBench;

class TestReceiverLayouts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifdef CADREL_DARK_THEME
        qputenv("VEQCADREL_THEME", "dark");
#else
        qputenv("VEQCADREL_THEME", "light");
#endif
        cadrel::installTheme(*qApp);
    }

    void panel_laysOutWithoutOverlap_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("narrow tab") << 640;
    }
    void panel_laysOutWithoutOverlap()
    {
        QFETCH(int, width);
        QSettings().setValue(QStringLiteral("ui/receiverAdvanced"), true);
        QSettings().setValue(QStringLiteral("ui/receiverDev"), true);
        ReceiverBench b;
        b.setCaps(true, true, QStringLiteral("4.4.3"));
        rigvane::ReceiverSettingsPanel panel(b.rig.controller.get());
        panel.resize(width, panel.sizeHint().height());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.layout()->activate();
        QCoreApplication::processEvents();
        const QStringList problems = cadreltest::overlapProblems(&panel);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void calibrationDialog_laysOutWithoutOverlap_data()
    {
        QTest::addColumn<int>("step");
        for (int step : {0, 2, 4})
            QTest::newRow(qPrintable(QStringLiteral("step %1").arg(step))) << step;
    }
    void calibrationDialog_laysOutWithoutOverlap()
    {
        QFETCH(int, step);
        ReceiverBench b;
        rigvane::MotionCalibrationDialog dialog(b.rig.controller.get());
        dialog.setStep(step);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        cadrel::fitDialogToArea(&dialog, QSize(1280, 720));
        dialog.layout()->activate();
        QCoreApplication::processEvents();
        QVERIFY(dialog.width() <= 1280 && dialog.height() <= 720);
        const QStringList problems = cadreltest::overlapProblems(&dialog);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

CADREL_TEST_MAIN(TestReceiverLayouts)
#include "tst_receiverlayouts.moc"
