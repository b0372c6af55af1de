// The Info page under the dark theme: its changelog is a document the theme does not restyle,
// so its colours must come from the palette tokens.
#include "testmain.h"

#include "app/infopage.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

class TestInfoPageDark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set ahead of installTheme(), which picks dark or light from it; isDark() then confirms
        // the choice before a colour is compared.
        qputenv("VEQCADREL_THEME", "dark");
        cadrel::installTheme(*qApp);
        QVERIFY(cadrel::isDark());
    }

    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void changelog_takesTheDarkPalette()
    {
        rigvane::InfoPage page;
        auto *notes = page.findChild<QTextBrowser *>(QStringLiteral("changelog"));
        QVERIFY(notes);
        QColor heading;
        QColor group;
        // The colour comes from a block's first fragment. "Fixes" can head several releases, so
        // the first one found is kept. An entry that is not found leaves its QColor invalid, and
        // the comparison with the token fails.
        for (QTextBlock block = notes->document()->begin(); block.isValid(); block = block.next()) {
            const QColor colour = block.begin().fragment().charFormat().foreground().color();
            if (block.text() == QLatin1String("v1.3.9"))
                heading = colour;
            else if (block.text() == QLatin1String("Fixes") && !group.isValid())
                group = colour;
        }
        QCOMPARE(heading, cadrel::Tokens::ink);
        QCOMPARE(group, cadrel::Tokens::ink);
        // Matching the token alone would also pass if ink still held 0F1720, so that value is
        // ruled out separately.
        QVERIFY(heading != QColor(0x0F, 0x17, 0x20));
    }
};

CADREL_TEST_MAIN(TestInfoPageDark)
#include "tst_infopagedark.moc"
