#pragma once

#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

#include <QLabel>
#include <QTest>

// The text tones in either theme: each gives its token's colour through the application's
// stylesheet, over the colour of a role the label also has, whether set before the label's
// first polish or after it.
namespace texttonecases {

inline void addRows()
{
    QTest::addColumn<int>("tone");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("afterPolish");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("ink") << int(cadrel::TextTone::Ink) << QString() << false << cadrel::Tokens::ink;
    QTest::newRow("muted") << int(cadrel::TextTone::Muted) << QString() << false << cadrel::Tokens::muted;
    QTest::newRow("faint") << int(cadrel::TextTone::Faint) << QString() << false << cadrel::Tokens::faint;
    QTest::newRow("faint over a muted role") << int(cadrel::TextTone::Faint) << QStringLiteral("subline") << false
                                             << cadrel::Tokens::faint;
    QTest::newRow("ink after polish over a faint role") << int(cadrel::TextTone::Ink) << QStringLiteral("caption")
                                                        << true << cadrel::Tokens::ink;
    QTest::newRow("muted after polish over a faint role") << int(cadrel::TextTone::Muted) << QStringLiteral("caption")
                                                          << true << cadrel::Tokens::muted;
}

inline void check()
{
    QFETCH(int, tone);
    QFETCH(QString, role);
    QFETCH(bool, afterPolish);
    QFETCH(QColor, colour);
    QLabel label(QStringLiteral("text"));
    if (!role.isEmpty())
        label.setProperty("role", role);
    if (afterPolish) {
        label.ensurePolished();
        QVERIFY(label.palette().color(QPalette::WindowText) != colour);
    }
    cadrel::setTextTone(&label, cadrel::TextTone(tone));
    label.ensurePolished();
    QCOMPARE(label.palette().color(QPalette::WindowText), colour);
    QVERIFY(label.styleSheet().isEmpty());
}

} // namespace texttonecases
