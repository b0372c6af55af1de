/*
 * Drives cadrel::showToast() on real widgets and checks the result from outside: each test builds
 * its own window, shows a toast, finds it with findChild() and compares its text, size, place and
 * opacity. The expected geometry is worked out by two local helpers. The toast's hold timer and
 * fade animation are reached as child objects too, so the tests depend on the toast owning one
 * QTimer and one QVariantAnimation that such a search finds. The theme is installed once, before
 * the first test.
 */
#include "testmain.h"
#include "kitprobe.h"

#include "cadrelui/components/toast.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// The font must match the one the toast draws with, or the widths differ. The 56 is the 12 px left
// free on either side of the capsule plus 16 px between capsule and text on each side.
int toastWidth(const QString &text)
{
    return QFontMetrics(cadrel::font(13.5, 500)).horizontalAdvance(text) + 56;
}

// For a 600 x 400 window and a toast 64 high, y is 400 - 64 - 28 = 308.
QPoint finalPlace(const QWidget &window, const QWidget &toast)
{
    return QPoint((window.width() - toast.width()) / 2, window.height() - toast.height() - 28);
}

struct Window
{
    QWidget widget;
    QWidget *inner;

    Window()
    {
        widget.resize(600, 400);
        // Two levels below the window, so a toast parented to the direct parent of the given
        // widget would be caught.
        inner = new QWidget(new QWidget(&widget));
        widget.show();
    }

    // Searches at every depth, so toasts of dialogs parented to this widget are found too.
    QList<cadrel::Toast *> toasts() const { return widget.findChildren<cadrel::Toast *>(); }
};

} // namespace

// The window's toast: size, place, hold, fading and one per window.
class TestToast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Comes before installTheme() so that a value from the caller's environment is gone when
        // the theme is installed.
        qunsetenv("VEQCADREL_THEME");
        cadrel::installTheme(*qApp);
    }

    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void toast_withoutMotionAppearsAtFinalPlaceAtOnce()
    {
        Window window;
        // A null widget must show nothing, even though a visible window exists.
        cadrel::showToast(nullptr, QStringLiteral("ignored"));
        QVERIFY(window.toasts().isEmpty());

        const QString text = QStringLiteral("Device list updated");
        cadrel::showToast(window.inner, text);
        const auto toasts = window.toasts();
        QCOMPARE(toasts.size(), 1);
        cadrel::Toast *toast = toasts.first();
        QCOMPARE(toast->parentWidget(), &window.widget);
        QCOMPARE(toast->objectName(), QStringLiteral("cadrelToast"));
        QVERIFY(toast->isVisible());
        QCOMPARE(toast->text(), text);
        QCOMPARE(toast->opacity(), 1.0);
        QCOMPARE(toast->size(), QSize(toastWidth(text), 64));
        QCOMPARE(toast->pos(), finalPlace(window.widget, *toast));

        auto *hold = toast->findChild<QTimer *>();
        QVERIFY(hold && hold->isActive() && hold->isSingleShot());
        QCOMPARE(hold->interval(), 1800);
    }

    void toast_paintsDarkCapsuleWithText()
    {
        Window window;
        // Full-block characters leave no gaps, and an odd count puts the middle of a glyph at the
        // centre pixel sampled below.
        const QString text(3, QChar(0x2588));
        cadrel::showToast(window.inner, text);
        cadrel::Toast *toast = window.toasts().first();
        const QImage image = kitprobe::render(toast);
        // Capsule from (12, 6) to (w − 12, 46), radius 20; the text centred in it.
        KIT_COMPARE_COLOR(image.pixelColor(18, 26), cadrel::Tokens::inverse, 1);
        // Row 26 is halfway between 6 and 46. At 18 px from the edge the sample lies inside the
        // capsule but before the text, which starts at 28.
        KIT_COMPARE_COLOR(image.pixelColor(toast->width() - 18, 26), cadrel::Tokens::inverse, 1);
        KIT_COMPARE_COLOR(image.pixelColor(toast->width() / 2, 26), cadrel::Tokens::onInverse, 2);
        QVERIFY(image.pixelColor(toast->width() / 2, 2) != cadrel::Tokens::inverse);
    }

    void toast_onePerWindowReplacingTheText()
    {
        Window window;
        // A second widget of the same window must reach the same toast; the longer text shows that
        // width and place are worked out again.
        auto *other = new QPushButton(&window.widget);
        cadrel::showToast(window.inner, QStringLiteral("Transmission started"));
        cadrel::showToast(other, QStringLiteral("Choose a device first, then connect it"));
        const auto toasts = window.toasts();
        QCOMPARE(toasts.size(), 1);
        cadrel::Toast *toast = toasts.first();
        QCOMPARE(toast->text(), QStringLiteral("Choose a device first, then connect it"));
        QCOMPARE(toast->width(), toastWidth(toast->text()));
        QCOMPARE(toast->pos(), finalPlace(window.widget, *toast));
    }

    void toast_secondMessageRestartsTheHold()
    {
        Window window;
        cadrel::showToast(window.inner, QStringLiteral("First"));
        cadrel::Toast *toast = window.toasts().first();
        auto *hold = toast->findChild<QTimer *>();
        // Lets at least 150 ms of the 1800 pass. Without a restart the remaining time would stay
        // below 1650 and fail the check for more than 1700.
        QTRY_VERIFY_WITH_TIMEOUT(hold->remainingTime() < 1650, 1000);
        cadrel::showToast(window.inner, QStringLiteral("Second"));
        QVERIFY(hold->remainingTime() > 1700);
        QVERIFY(toast->isVisible());
        QCOMPARE(toast->opacity(), 1.0);
    }

    void toast_hidesAfterTheHoldWithoutMotion()
    {
        Window window;
        QElapsedTimer clock;
        // Started before the toast is shown, so it covers the whole hold; the 1790 below lets the
        // timer fire slightly early.
        clock.start();
        cadrel::showToast(window.inner, QStringLiteral("Saved"));
        cadrel::Toast *toast = window.toasts().first();
        QSignalSpy timeout(toast->findChild<QTimer *>(), &QTimer::timeout);
        QVERIFY(timeout.wait(3000));
        QVERIFY(clock.elapsed() >= 1790);
        QVERIFY(!toast->isVisible());
        QCOMPARE(toast->opacity(), 0.0);

        // The next message brings the same toast back.
        cadrel::showToast(window.inner, QStringLiteral("Again"));
        // Comparing pointers shows that the hidden toast is kept and reused, not replaced.
        QCOMPARE(window.toasts(), QList<cadrel::Toast *>{toast});
        QVERIFY(toast->isVisible());
    }

    // The drop is (1 - opacity) * 10 cut to whole pixels: 0.25 gives 7.5, hence 7.
    void fadeSteps_sinkWithFallingOpacityAndHideAtTheEnd_data()
    {
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<int>("drop");
        QTest::newRow("full") << 1.0 << 0;
        QTest::newRow("half") << 0.5 << 5;
        QTest::newRow("quarter: 7.5 truncated") << 0.25 << 7;
        QTest::newRow("gone") << 0.0 << 10;
    }

    void fadeSteps_sinkWithFallingOpacityAndHideAtTheEnd()
    {
        QFETCH(qreal, opacity);
        QFETCH(int, drop);
        Window window;
        cadrel::showToast(window.inner, QStringLiteral("Fading"));
        cadrel::Toast *toast = window.toasts().first();
        auto *fade = toast->findChild<QVariantAnimation *>();
        QVERIFY(fade);
        // Step the fade by hand: linear from 1 to the opacity.
        fade->setEasingCurve(QEasingCurve::Linear);
        fade->setStartValue(1.0);
        fade->setEndValue(opacity);
        fade->setDuration(100);
        // Jumping to the end applies the end value while the animation stays stopped, so opacity
        // and place can be checked before anything hides the toast.
        fade->setCurrentTime(100);
        QCOMPARE(toast->opacity(), opacity);
        QCOMPARE(toast->pos(), finalPlace(window.widget, *toast) + QPoint(0, drop));

        fade->setDuration(1);
        // A real run is needed to make the animation finish. Only the row ending at 0.0 may hide
        // the toast; 0.25 must leave it visible.
        fade->start();
        QTRY_VERIFY(fade->state() == QAbstractAnimation::Stopped);
        QCOMPARE(toast->isVisible(), opacity > 0.01);
    }

    void toast_keepsItsPlaceWhenTheWindowResizesWhileHeld()
    {
        Window window;
        cadrel::showToast(window.inner, QStringLiteral("Held"));
        cadrel::Toast *toast = window.toasts().first();
        const QPoint before = toast->pos();
        // The toast does not follow the resize; only the next showToast() moves it, here from y
        // 308 to 408.
        window.widget.resize(800, 500);
        QCOMPARE(toast->pos(), before);
        cadrel::showToast(window.inner, QStringLiteral("Held"));
        QCOMPARE(toast->pos(), finalPlace(window.widget, *toast));
    }

    void toast_widerThanWindowStaysCentred()
    {
        QWidget window;
        window.resize(200, 300);
        window.show();
        const QString text = QStringLiteral("This message is far longer than the window that shows it");
        cadrel::showToast(&window, text);
        cadrel::Toast *toast = window.findChild<cadrel::Toast *>();
        QCOMPARE(toast->width(), toastWidth(text));
        QVERIFY(toast->width() > 200);
        // A toast wider than the window overhangs both sides equally: a width of 300 would give x
        // = -50.
        QCOMPARE(toast->x(), (200 - toast->width()) / 2);
        QVERIFY(toast->x() < 0);
    }

    void toast_inDialogBelongsToTheDialogWindow()
    {
        Window window;
        QDialog dialog(&window.widget);
        auto *inside = new QPushButton(&dialog);
        dialog.resize(300, 200);
        dialog.show();
        cadrel::showToast(inside, QStringLiteral("Preset saved"));
        // The dialog is a child of the window, so a recursive search would find its toast here as
        // well.
        QCOMPARE(window.widget.findChildren<cadrel::Toast *>(QString(), Qt::FindDirectChildrenOnly).size(), 0);
        const auto inDialog = dialog.findChildren<cadrel::Toast *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(inDialog.size(), 1);
        QCOMPARE(inDialog.first()->pos(), finalPlace(dialog, *inDialog.first()));
    }

    void clicksPassThroughTheToast()
    {
        Window window;
        auto *button = new QPushButton(QStringLiteral("Under"), &window.widget);
        // Spans y 280 to 399 at full width, so it lies under the whole toast, which starts at y
        // 308.
        button->setGeometry(0, 280, 600, 120);
        button->show();
        cadrel::showToast(window.inner, QStringLiteral("On top"));
        cadrel::Toast *toast = window.toasts().first();
        const QPoint middle = toast->geometry().center();
        QVERIFY(button->geometry().contains(middle));
        QCOMPARE(window.widget.childAt(middle), button);

        QSignalSpy clicked(button, &QPushButton::clicked);
        QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
        // Clicking through the window handle lets Qt pick the receiver; a click sent straight to
        // the button would succeed whatever covered it.
        QTest::mouseClick(window.widget.windowHandle(), Qt::LeftButton, {}, middle);
        QCOMPARE(clicked.size(), 1);
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this source file.
CADREL_TEST_MAIN(TestToast)
#include "tst_toast.moc"
