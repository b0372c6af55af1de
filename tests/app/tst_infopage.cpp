#include "testmain.h"

#include <QSysInfo>

#include "app/infopage.h"
#include "cadrelui/components/card.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/theme/motion.h"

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
        cadrel::Motion::instance()->setReduced(false);
        rigvane::InfoPage page;
        cadrel::Toggle *toggle = page.reduceMotionToggle();
        QVERIFY(!toggle->isChecked());
        QSignalSpy announced(cadrel::Motion::instance(), &cadrel::Motion::reducedChanged);

        toggle->click();
        QCOMPARE(announced.count(), 1);
        QVERIFY(cadrel::Motion::instance()->reduced());
        QCOMPARE(QSettings().value(QStringLiteral("ui/reduceMotion")).toBool(), true);

        // A page built later shows the stored state.
        rigvane::InfoPage later;
        QVERIFY(later.reduceMotionToggle()->isChecked());
        later.reduceMotionToggle()->click();
        QVERIFY(!cadrel::Motion::instance()->reduced());
        QCOMPARE(QSettings().value(QStringLiteral("ui/reduceMotion")).toBool(), false);
    }

    void systemInformation_isSelectable()
    {
        rigvane::InfoPage page;
        QStringList values;
        for (QLabel *label : page.findChildren<QLabel *>()) {
            if (label->textInteractionFlags() & Qt::TextSelectableByMouse)
                values << label->text();
        }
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
        QCOMPARE(pills, (QStringList{"Moza wheels & pedals", "Fanatec wheels & pedals",
                                     "Logitech G29 / G920 / G923", "Any DirectInput device",
                                     "Logitech wheels & pedals"}));
    }

    void changelog_listsEveryReleaseNewestFirst()
    {
        rigvane::InfoPage page;
        auto *notes = page.findChild<QTextBrowser *>(QStringLiteral("changelog"));
        QVERIFY(notes);
        QVERIFY(notes->openExternalLinks());
        const QString html = rigvane::InfoPage::changelogHtml();
        QVERIFY(html.startsWith(QStringLiteral("<style>  h3 { color: #0F1720;")));
        const QRegularExpression heading(QStringLiteral("<h3>v(\\d+\\.\\d+\\.\\d+)</h3>"));
        QStringList versions;
        for (auto it = heading.globalMatch(html); it.hasNext();)
            versions << it.next().captured(1);
        QCOMPARE(versions.first(), QStringLiteral("1.3.9"));
        QCOMPARE(versions.last(), QStringLiteral("1.0.0"));
        QStringList sorted = versions;
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
        });
        QCOMPARE(versions, sorted);
    }
};

CADREL_TEST_MAIN(TestInfoPage)
#include "tst_infopage.moc"
