#include "testmain.h"

#include "cadrelui/theme/theme.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

namespace {

// A page taller than its scroll area with one of each setting control at the top.
struct ScrolledPage
{
    ScrolledPage()
    {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        combo = new QComboBox(content);
        combo->addItems({"None", "COM3", "COM5"});
        slider = new QSlider(Qt::Horizontal, content);
        slider->setRange(0, 100);
        slider->setValue(50);
        spin = new QSpinBox(content);
        spin->setRange(0, 100);
        spin->setValue(50);
        layout->addWidget(combo);
        layout->addWidget(slider);
        layout->addWidget(spin);
        layout->addSpacing(2000);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(300, 200);
    }

    QScrollArea area;
    QComboBox *combo;
    QSlider *slider;
    QSpinBox *spin;
};

void wheelDown(QWidget *widget)
{
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// The wheel over a setting the user has not picked scrolls the page instead of changing it.
class TestWheelGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { cadrel::installTheme(*qApp); }
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void wheel_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("combo box") << QStringLiteral("combo");
        QTest::newRow("slider") << QStringLiteral("slider");
        QTest::newRow("spin box") << QStringLiteral("spin");
    }

    void wheel()
    {
        QFETCH(QString, control);
        ScrolledPage page;
        page.area.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.area));
        QWidget *target = control == "combo" ? static_cast<QWidget *>(page.combo)
            : control == "slider"            ? static_cast<QWidget *>(page.slider)
                                             : static_cast<QWidget *>(page.spin);
        const std::function<int()> value = [&] {
            return control == "combo" ? page.combo->currentIndex()
                : control == "slider" ? page.slider->value()
                                      : page.spin->value();
        };
        QCOMPARE(target->focusPolicy(), Qt::StrongFocus);
        // The window hands its focus to its first control; the user has not picked any yet.
        page.area.setFocus();
        QVERIFY(!target->hasFocus());
        QScrollBar *bar = page.area.verticalScrollBar();
        const int before = value();

        // Unfocused: the value stays, the page scrolls.
        wheelDown(target);
        QCOMPARE(value(), before);
        QVERIFY(bar->value() > 0);
        QVERIFY(!target->hasFocus());

        // Picked by the user: the wheel changes it and the page stays.
        bar->setValue(0);
        target->setFocus();
        QVERIFY(target->hasFocus());
        wheelDown(target);
        QVERIFY(value() != before);
        QCOMPARE(bar->value(), 0);
    }

    void scrollBar_keepsTheWheelWithoutFocus()
    {
        ScrolledPage page;
        page.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        QScrollBar *bar = page.area.verticalScrollBar();
        wheelDown(bar);
        QVERIFY(bar->value() > 0);
    }
};

CADREL_TEST_MAIN(TestWheelGuard)
#include "tst_wheelguard.moc"
