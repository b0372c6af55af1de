#pragma once

#include "testscope.h"

#include <QApplication>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

// Test entry points: the temporary scope exists before the application object, so nothing
// a test does reaches the user's settings, files or temporary folder.
#define CADREL_TEST_MAIN_IMPL(TestObject, AppType)                         \
    int main(int argc, char *argv[])                                       \
    {                                                                      \
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));        \
        cadreltest::TestScope scope;                                       \
        if (!scope.isValid())                                              \
            return 2;                                                      \
        AppType app(argc, argv);                                           \
        TestObject tc;                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                         \
        return QTest::qExec(&tc, argc, argv);                              \
    }

#define CADREL_TEST_MAIN(TestObject) CADREL_TEST_MAIN_IMPL(TestObject, QApplication)
#define CADREL_TEST_GUILESS_MAIN(TestObject) CADREL_TEST_MAIN_IMPL(TestObject, QCoreApplication)

namespace cadreltest {

// Makes any warning fail the current test, except the offscreen platform's own notice that it
// cannot propagate size hints (it is printed whenever a top-level window is shown).
inline void failOnUnexpectedWarnings()
{
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support propagateSizeHints\\(\\)$).*"),
        QRegularExpression::DotMatchesEverythingOption));
}

} // namespace cadreltest
