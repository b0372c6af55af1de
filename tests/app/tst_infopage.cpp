/*
 * Checks what the info page shows and stores: the reduced motion switch, the system values, the
 * compatibility card and the changelog. Most tests build a bare InfoPage and find its widgets by
 * type or object name; the width test needs the real MainWindow, because the room a label gets
 * depends on it. The Motion singleton and QSettings outlive each page, so the switch test starts
 * from a known state and ends by switching back.
 */
#include "testmain.h"

#include <QSysInfo>

#include "app/infopage.h"
#include "app/mainwindow.h"
#include "app/pagetable.h"
#include "cadrelui/components/card.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/selectablelabel.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/theme/motion.h"

#include <QEnterEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QVersionNumber>

class TestInfoPage : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void reduceMotion_storesAndAnnouncesAtOnce()
    {
        // Set before the page is built, because a new page takes its toggle from the current
        // state, and before the spy exists, so this call is not counted.
        cadrel::Motion::instance()->setReduced(false);
        rigvane::InfoPage page;
        cadrel::Toggle *toggle = page.reduceMotionToggle();
        QVERIFY(!toggle->isChecked());
        QSignalSpy announced(cadrel::Motion::instance(), &cadrel::Motion::reducedChanged);

        toggle->click();
        // No event loop runs between the click and this line, so the signal must have been sent
        // during the click itself, and only once.
        QCOMPARE(announced.count(), 1);
        QVERIFY(cadrel::Motion::instance()->reduced());
        QCOMPARE(QSettings().value(QStringLiteral("ui/reduceMotion")).toBool(), true);

        // A page built later shows the stored state.
        rigvane::InfoPage later;
        QVERIFY(later.reduceMotionToggle()->isChecked());
        // The second click tests the way back and also leaves motion and the stored setting off
        // for the tests that follow.
        later.reduceMotionToggle()->click();
        QVERIFY(!cadrel::Motion::instance()->reduced());
        QCOMPARE(QSettings().value(QStringLiteral("ui/reduceMotion")).toBool(), false);
    }

    void systemInformation_isSelectable()
    {
        rigvane::InfoPage page;
        QStringList values;
        // Each is selectable by the mouse from the moment the pointer comes over it.
        for (cadrel::SelectableLabel *label : page.findChildren<cadrel::SelectableLabel *>()) {
            // Stands in for the pointer coming over the label. sendEvent delivers it before
            // returning, so the flags can be read on the next line.
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), label->mapToGlobal(QPointF(1, 1)));
            QCoreApplication::sendEvent(label, &enter);
            QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
            values << label->text();
        }
        // The checks below go by position: version, platform, build date. A fourth selectable
        // label anywhere on the page would fail here first.
        QCOMPARE(values.size(), 3);
        QCOMPARE(values.at(0), QStringLiteral("v1.3.9"));
        // What this machine runs, never a fixed name.
        QCOMPARE(values.at(1), QSysInfo::prettyProductName());
#ifndef Q_OS_WIN
        QVERIFY(!values.at(1).contains(QStringLiteral("Windows")));
#endif
        QCOMPARE(values.at(2), rigvane::InfoPage::buildDate());
        // The compiler's form: "Dec  7 2026 11:57:53".
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2} [ 123]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(values.at(2)).hasMatch());
    }

    // The pills are compared as one list, so a missing, additional or reordered entry fails.
    void compatibilityGroups_listTheirHardware()
    {
        rigvane::InfoPage page;
        auto *card = page.findChild<cadrel::Card *>(QStringLiteral("compatibilityCard"));
        QVERIFY(card);
        QStringList pills;
        for (cadrel::Pill *pill : card->findChildren<cadrel::Pill *>()) {
            QVERIFY(!pill->isDotVisible());
            pills << pill->text();
        }
        // Only what this build reads: no Windows group and no DirectInput.
        QCOMPARE(pills, (QStringList{"Logitech wheels & pedals", "Any wheel, pedals or joystick evdev lists"}));
        for (QLabel *label : card->findChildren<QLabel *>())
            QVERIFY2(!label->text().contains(QLatin1String("Windows")), qPrintable(label->text()));
    }

    // In the main window at 1280×720 the system values show whole, whatever their length.
    void systemValues_showWholeAt1280x720()
    {
        MainWindow window;
        window.resize(1280, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.goToPage(rigvane::Page::Info);
        auto *page = window.findChild<rigvane::InfoPage *>();
        QVERIFY(page);
        QLabel *platform = nullptr;
        for (QLabel *label : page->findChildren<QLabel *>()) {
            // The label is recognised by its text, so it has to be found before that text is
            // replaced below.
            if (label->text() == QSysInfo::prettyProductName())
                platform = label;
        }
        QVERIFY(platform);
        // As long as a distribution's own name can be.
        platform->setText(QStringLiteral("Debian GNU/Linux 12 (bookworm) with a long vendor suffix"));
        // Keeps the event loop running until the page change has made the label visible; its size
        // means little before that.
        QTRY_VERIFY(platform->isVisible());
        // Lets the layout react to the longer text before the label is measured.
        QCoreApplication::processEvents();
        // Whole lines that fit the label's height; the added pixel forgives a label one pixel
        // short. At a line spacing of 16, a height of 31 gives 32 / 16 = 2 lines.
        const int lines = (platform->height() + 1) / platform->fontMetrics().lineSpacing();
        // Width times lines must hold the text's length on a single line: 200 pixels and 2 lines
        // are enough for up to 400. A label lower than one line still counts as one.
        QVERIFY2(platform->width() * std::max(lines, 1)
                     >= platform->fontMetrics().horizontalAdvance(platform->text()),
                 qPrintable(QStringLiteral("%1 x %2").arg(platform->width()).arg(platform->height())));
    }

    void changelog_listsEveryReleaseNewestFirst()
    {
        rigvane::InfoPage page;
        auto *notes = page.findChild<QTextBrowser *>(QStringLiteral("changelog"));
        QVERIFY(notes);
        QVERIFY(notes->openExternalLinks());
        const QString html = rigvane::InfoPage::changelogHtml();
        QVERIFY(html.startsWith(QStringLiteral("<style>  h3 { color: #0F1720;")));
        // Picks up headings with a three-part version and captures the number without its v.
        const QRegularExpression heading(QStringLiteral("<h3>v(\\d+\\.\\d+\\.\\d+)</h3>"));
        QStringList versions;
        for (auto it = heading.globalMatch(html); it.hasNext();)
            versions << it.next().captured(1);
        QCOMPARE(versions.first(), QStringLiteral("1.3.9"));
        QCOMPARE(versions.last(), QStringLiteral("1.0.0"));
        QStringList sorted = versions;
        // Compares as version numbers, not text: 1.10.0 belongs above 1.9.0, while a string
        // comparison would put it below.
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
        });
        QCOMPARE(versions, sorted);
    }
};

CADREL_TEST_MAIN(TestInfoPage)
#include "tst_infopage.moc"
