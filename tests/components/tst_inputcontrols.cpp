/*
 * Drives the input controls with real and synthetic events, then checks their state, signals,
 * geometry and rendered pixels. Colours are read by rendering a control onto a known background
 * and sampling points whose content follows from the geometry. Size and popup behaviour of the
 * combo boxes is checked against a plain QComboBox set up in the same way, so the expected values
 * follow the style and font in use. The theme has to be installed before the first control is
 * made, and the per-test setup makes unexpected warnings fail, so a test that provokes warnings
 * must announce them first.
 */
#include "testmain.h"
#include "kitprobe.h"

#include "cadrelui/components/elidedcombobox.h"
#include "cadrelui/components/lazypopupcombobox.h"
#include "cadrelui/components/segmented.h"
#include "cadrelui/components/sliderrow.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTextDocument>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// U+2588 fills its character cell, so a pixel in the middle of such text has the plain text colour
// and not a blend from an antialiased edge.
const QChar block(0x2588);

QImage renderOn(QWidget *widget, const QColor &background)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    // DrawChildren without DrawWindowBackground leaves the window's own background out, so
    // translucent parts of the control blend with the colour filled in above. Callers use that
    // same colour in their expected values.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A combo box's popup is its one child that is a window of its own.
bool hasPopupWindow(const QComboBox &combo)
{
    // The search stops at direct children and tests isWindow(), because a combo box can have
    // ordinary child widgets too, and those must not count as a popup.
    const QList<QWidget *> children = combo.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(children.begin(), children.end(), [](QWidget *child) { return child->isWindow(); });
}

QColor mix(const QColor &off, const QColor &on, qreal p)
{
    // Moves each channel separately by the fraction p; 0 gives off and 1 gives on. int() drops the
    // fraction, so 100 and 201 at 0.5 give 150, not 151, and callers compare with a tolerance of
    // 1.
    return QColor(int(off.red() + (on.red() - off.red()) * p), int(off.green() + (on.green() - off.green()) * p),
                  int(off.blue() + (on.blue() - off.blue()) * p));
}

} // namespace

// The toggle switch, the segmented choice and the slider row.
// Counts the paint events a widget receives.
struct PaintCount : QObject
{
    // Counting starts with construction, so anything painted before is left out. The counter has
    // no parent and is declared after its widget, so it goes first; Qt then drops the filter by
    // itself.
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for any other. Returning false below
        // passes the event on, so the widget still paints while it is being watched.
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

class TestInputControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Taken out of the environment before the theme is installed, so a setting from the shell
        // cannot be present when the colours and fonts are set up.
        qunsetenv("VEQCADREL_THEME");
        cadrel::installTheme(*qApp);
    }

    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // ---- Toggle ----

    void toggle_knobJumpsWhenHiddenOrWithoutMotion()
    {
        cadrel::Toggle toggle;
        QCOMPARE(toggle.size(), QSize(34, 20));
        QCOMPARE(toggle.sizeHint(), QSize(34, 20));
        QVERIFY(toggle.isCheckable());
        toggle.setChecked(true);
        // Read straight after setChecked() with no event loop in between: a hidden toggle must put
        // its knob at the end at once and not start moving.
        QCOMPARE(toggle.knobPosition(), 1.0);

        QImage image = renderOn(&toggle, Qt::white);
        // Checked, the knob is on the right: x 25 falls on the white knob and x 5 on the track.
        // After the click the sides change, so x 9 is knob and x 29 is track in the off colour.
        KIT_COMPARE_COLOR(image.pixelColor(5, 10), cadrel::Tokens::toggleOn, 1);
        KIT_COMPARE_COLOR(image.pixelColor(25, 10), QColor(Qt::white), 1);

        // Shown, a user click: with the motion switch off the knob is at its end at once.
        toggle.show();
        // The spy is made after the first setChecked(), so its count covers the click alone.
        QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(17, 10));
        QCOMPARE(toggled.size(), 1);
        QVERIFY(!toggle.isChecked());
        QCOMPARE(toggle.knobPosition(), 0.0);
        image = renderOn(&toggle, Qt::white);
        KIT_COMPARE_COLOR(image.pixelColor(29, 10), cadrel::Tokens::handle, 1);
        KIT_COMPARE_COLOR(image.pixelColor(9, 10), QColor(Qt::white), 1);
    }

    // The window's status rows set their switches every second, mostly to the state they have:
    // that must not repaint (or animate) anything.
    void toggle_sameStateAgainRepaintsNothing()
    {
        cadrel::Toggle toggle;
        toggle.setChecked(true);
        toggle.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toggle));
        // The first paint of the shown toggle is past before counting starts.
        PaintCount first(&toggle);
        // The first counter proves that the initial paint has happened, and processEvents() clears
        // what is still queued. A late first paint would otherwise be counted as a repaint caused
        // by setting the same state.
        QTRY_VERIFY(first.count > 0);
        QCoreApplication::processEvents();
        PaintCount paints(&toggle);
        toggle.setChecked(true);
        QCoreApplication::processEvents();
        QCOMPARE(paints.count, 0);
        // The counterpart to the zero above: a real change must reach the counter, which shows
        // that the zero was not due to a filter that sees nothing.
        toggle.setChecked(false);
        QTRY_VERIFY(paints.count > 0);
        QCOMPARE(toggle.knobPosition(), 0.0);
    }

    void toggle_disabledKeepsKnobAndFadesTrack()
    {
        cadrel::Toggle toggle;
        toggle.setChecked(true);
        toggle.setEnabled(false);
        QCOMPARE(toggle.knobPosition(), 1.0);
        const QImage image = renderOn(&toggle, Qt::white);
        // The faded track lets the backdrop through, so the expected colour is blended with the
        // same white that renderOn() was given. The knob next to it must stay plain white and not
        // fade with the track.
        KIT_COMPARE_COLOR(image.pixelColor(5, 10), kitprobe::blend(cadrel::Tokens::toggleOn, 0.45, Qt::white), 2);
        KIT_COMPARE_COLOR(image.pixelColor(25, 10), QColor(Qt::white), 1);
    }

    void toggle_halfwayTrackIsChannelMidpoint()
    {
        cadrel::Toggle toggle;
        // The animation is reached as a child object of the toggle, so the test depends on it
        // staying a QVariantAnimation parented there.
        auto *animation = toggle.findChild<QVariantAnimation *>();
        QVERIFY(animation);
        // Step the knob animation by hand to its middle.
        animation->setEasingCurve(QEasingCurve::Linear);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(1000);
        // Setting the time updates the value without starting the animation. With a linear curve,
        // 500 of 1000 ms between 0.0 and 1.0 gives exactly 0.5; the values are set here so that
        // the result does not depend on the control's own curve or duration.
        animation->setCurrentTime(500);
        QCOMPARE(toggle.knobPosition(), 0.5);
        const QImage image = renderOn(&toggle, Qt::white);
        // The knob spans x 9..25; the track shows at both ends.
        const QColor middle = mix(cadrel::Tokens::handle, cadrel::Tokens::toggleOn, 0.5);
        KIT_COMPARE_COLOR(image.pixelColor(4, 10), middle, 1);
        KIT_COMPARE_COLOR(image.pixelColor(30, 10), middle, 1);
        KIT_COMPARE_COLOR(image.pixelColor(17, 10), QColor(Qt::white), 1);
    }

    // ---- Segmented ----

    void segmented_geometryAndHitTesting()
    {
        cadrel::Segmented control({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        control.resize(40, 52);
        // A margin of 4 on each side leaves 32 of the 40 pixels, so a third is about 10.67. The
        // middle segment runs from about 14.67 to 25.33, and its height is 52 − 8 = 44.
        const qreal sw = 32.0 / 3.0;
        QCOMPARE(control.segmentRect(1), QRectF(4 + sw, 4, sw, 44));
        QCOMPARE(control.segmentAt(QPointF(4.5, 10)), 0);
        QCOMPARE(control.segmentAt(QPointF(4 + sw + 0.1, 10)), 1);
        // The last segment ends at x 36 and y 48, so (35.9, 47) is just inside it, while x 37
        // below is already in the right margin and gives -1.
        QCOMPARE(control.segmentAt(QPointF(35.9, 47)), 2);
        QCOMPARE(control.segmentAt(QPointF(2, 10)), -1);  // outer margin
        QCOMPARE(control.segmentAt(QPointF(20, 2)), -1);  // above the segments
        QCOMPARE(control.segmentAt(QPointF(37, 10)), -1);
    }

    void segmented_segmentsWidenOnlyForATitleThatWouldBeCut()
    {
        // Has to be the font the control draws its titles in, since the widths below decide
        // whether a title fits.
        const QFontMetricsF metrics(cadrel::font(14, 600));
        const QStringList items{QStringLiteral("Surge"), QStringLiteral("Yaw"), QStringLiteral("Pitch"),
                                QStringLiteral("Roll"), QStringLiteral("Heave"), QStringLiteral("Free"),
                                QStringLiteral("Full system"), QStringLiteral("Haptics")};
        cadrel::Segmented control(items);
        qreal widest = 0;
        for (const QString &item : items)
            widest = qMax(widest, metrics.horizontalAdvance(item));

        // Room for every title in equal segments: equal segments.
        const int roomy = 8 + int(std::ceil(widest)) * int(items.size()) + 16;
        // The 8 is for the two margins, and the extra 16 gives each of the eight segments 2 pixels
        // more than the widest title. If that title measures 70.3, the width is 8 + 71 × 8 + 16 =
        // 592 and an equal share is 584 / 8 = 73.
        control.resize(roomy, 52);
        for (int i = 0; i < control.count(); ++i)
            QCOMPARE(control.segmentRect(i).width(), (roomy - 8) / qreal(items.size()));

        // "Full system" would be cut in an equal share: every segment holds its title, the
        // segments still fill the control edge to edge and hit testing follows them.
        const int tight = roomy - 40;
        control.resize(tight, 52);
        // Checks the premise before the result. Taking 40 pixels off costs each of the eight
        // shares 5, so in the same example 73 becomes 68, too little for a title of 70.3.
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("Full system")) > (tight - 8) / qreal(items.size()));
        // Walks the segments from the left margin. Each must start where the one before ended, and
        // the sum must stop 4 short of the right edge, so neither a gap nor an overlap can pass.
        qreal x = 4;
        for (int i = 0; i < control.count(); ++i) {
            const QRectF r = control.segmentRect(i);
            QCOMPARE(r.x(), x);
            QVERIFY2(r.width() >= metrics.horizontalAdvance(items.at(i)), qPrintable(items.at(i)));
            QCOMPARE(control.segmentAt(r.center()), i);
            x += r.width();
        }
        QCOMPARE(x, qreal(tight - 4));
    }

    void segmented_sizeHintFromTitles()
    {
        const QFontMetrics metrics(cadrel::font(14, 600));
        cadrel::Segmented control({QStringLiteral("Car"), QStringLiteral("Helicopter")});
        // The margins take 8 and each title adds 32 to its own advance. With advances of 24 and 70
        // the hint would be 8 + 56 + 102 = 166.
        const int width = 8 + metrics.horizontalAdvance(QStringLiteral("Car")) + 32
            + metrics.horizontalAdvance(QStringLiteral("Helicopter")) + 32;
        QCOMPARE(control.sizeHint(), QSize(width, 52));
        // The minimum follows the hint up to 240 and stops there, so long titles cannot force a
        // window to be wide.
        QCOMPARE(control.minimumSizeHint(), QSize(qMin(width, 240), 52));
        QCOMPARE(control.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(control.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

        // Only the title (before the line break) counts; a second line makes it 60 high.
        control.setItems({QStringLiteral("Soft\nfor beginners"), QStringLiteral("Race\nfull power"),
                          QStringLiteral("Custom settings for the experienced driver")});
        // "for beginners" is longer than "Soft" but is not counted, so a second line does not
        // widen the control. The height of 60 applies although one of the three items has a single
        // line.
        const int wide = 8 + metrics.horizontalAdvance(QStringLiteral("Soft")) + 32
            + metrics.horizontalAdvance(QStringLiteral("Race")) + 32
            + metrics.horizontalAdvance(QStringLiteral("Custom settings for the experienced driver")) + 32;
        QCOMPARE(control.sizeHint(), QSize(wide, 60));
        // Makes sure the titles really exceed the limit; otherwise the check after it would pass
        // without the limit being applied.
        QVERIFY(wide > 240);
        QCOMPARE(control.minimumSizeHint(), QSize(240, 60));
    }

    void segmented_pointerPicking_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("segment");       // pressed segment, -1 for the outer margin
        QTest::addColumn<int>("disabledItem");  // -1 for none
        QTest::addColumn<int>("expectedIndex");
        QTest::addColumn<bool>("emits");
        QTest::newRow("left press chooses") << int(Qt::LeftButton) << 2 << -1 << 2 << true;
        QTest::newRow("right press chooses") << int(Qt::RightButton) << 1 << -1 << 1 << true;
        QTest::newRow("middle press chooses") << int(Qt::MiddleButton) << 1 << -1 << 1 << true;
        // Index 0 is the starting choice, so pressing it again must leave the index alone and stay
        // silent. The disabled and margin rows end at 0 for the same reason.
        QTest::newRow("current again: nothing") << int(Qt::LeftButton) << 0 << -1 << 0 << false;
        QTest::newRow("disabled item: nothing") << int(Qt::LeftButton) << 2 << 2 << 0 << false;
        QTest::newRow("other item disabled") << int(Qt::LeftButton) << 1 << 2 << 1 << true;
        QTest::newRow("margin: nothing") << int(Qt::LeftButton) << -1 << -1 << 0 << false;
    }

    void segmented_pointerPicking()
    {
        QFETCH(int, button);
        QFETCH(int, segment);
        QFETCH(int, disabledItem);
        QFETCH(int, expectedIndex);
        QFETCH(bool, emits);

        cadrel::Segmented control({QStringLiteral("Off"), QStringLiteral("Low"), QStringLiteral("High")});
        control.resize(308, 52);
        control.show();
        // Index 2 is not the current one when it is disabled, so the row tests the press and not
        // what happens to a chosen item that becomes disabled.
        if (disabledItem >= 0)
            control.setItemEnabled(disabledItem, false);
        QSignalSpy changed(&control, &cadrel::Segmented::currentIndexChanged);

        // (1, 26) is at mid height but inside the left margin of 4. The other rows aim at a
        // centre: 300 pixels shared by three segments put that of segment 2 at x 254.
        const QPoint at = segment < 0 ? QPoint(1, 26) : control.segmentRect(segment).center().toPoint();
        // A press without a release: the choice has to be made on the way down.
        QTest::mousePress(&control, Qt::MouseButton(button), {}, at);
        QCOMPARE(control.currentIndex(), expectedIndex);
        QCOMPARE(changed.size(), emits ? 1 : 0);
        if (emits)
            QCOMPARE(changed.first().first().toInt(), expectedIndex);
        // The thumb must already rest at the chosen segment right after the press. In the rows
        // where nothing is chosen it must still be at segment 0.
        QCOMPARE(control.thumbX(), control.segmentRect(expectedIndex).x());
    }

    void segmented_programmaticChoice()
    {
        cadrel::Segmented control({QStringLiteral("Off"), QStringLiteral("Low"), QStringLiteral("High")});
        control.resize(308, 52);
        control.show();
        QSignalSpy changed(&control, &cadrel::Segmented::currentIndexChanged);

        // With three items the valid indexes are 0 to 2. Values on either side are ignored, not
        // clamped: clamping 3 would have selected item 2 and sent a signal.
        control.setCurrentIndex(-1);
        control.setCurrentIndex(3);
        QCOMPARE(control.currentIndex(), 0);
        QCOMPARE(changed.size(), 0);

        // A disabled item can still be chosen by the program.
        control.setItemEnabled(2, false);
        QVERIFY(!control.isItemEnabled(2));
        control.setCurrentIndex(2, false);
        QCOMPARE(control.currentIndex(), 2);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(control.thumbX(), control.segmentRect(2).x());
        control.setItemEnabled(7, false); // out of range: ignored

        // The thumb follows a resize.
        control.resize(608, 52);
        // At a width of 608 a third is 200, so segment 2 starts at 404. At 308 it started at 204,
        // which is where a thumb that kept its old position would still be.
        QCOMPARE(control.thumbX(), control.segmentRect(2).x());

        // Fewer items than the index: back to 0, every item enabled, and no signal.
        control.setItems({QStringLiteral("Yes"), QStringLiteral("No")});
        QCOMPARE(control.currentIndex(), 0);
        // setItems() can move the index without a signal. Code that mirrors the choice has to read
        // currentIndex() after replacing the items.
        QCOMPARE(changed.size(), 1);
        QVERIFY(control.isItemEnabled(0) && control.isItemEnabled(1));
        QCOMPARE(control.thumbX(), control.segmentRect(0).x());

        control.setCurrentIndex(1);
        control.setItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        // Index 1 also exists in the new list, so it is kept. The second signal counted below
        // comes from setCurrentIndex(1), not from setItems().
        QCOMPARE(control.currentIndex(), 1);
        QCOMPARE(changed.size(), 2);

        cadrel::Segmented empty;
        QSignalSpy emptyChanged(&empty, &cadrel::Segmented::currentIndexChanged);
        // With no items the index still reads 0, so 0 does not prove that there is an item to use.
        // Choosing 0 is then silent too.
        QCOMPARE(empty.currentIndex(), 0);
        QCOMPARE(empty.segmentAt(QPointF(10, 10)), -1);
        empty.setCurrentIndex(0);
        QCOMPARE(emptyChanged.size(), 0);
    }

    void segmented_itemColours()
    {
        // One item for each text state: 0 is plain, 1 current, 2 hovered and 3 disabled. All four
        // are drawn in one image, so a state that spills over to a neighbour shows as a wrong
        // colour.
        cadrel::Segmented control({QString(block), QString(block), QString(block), QString(block)});
        control.resize(408, 52);
        control.show();
        control.setCurrentIndex(1, false);
        control.setItemEnabled(3, false);
        const QPointF over = control.segmentRect(2).center();
        // A move with no button held, sent straight to the control, so the hover state does not
        // depend on where the real pointer is.
        QMouseEvent move(QEvent::MouseMove, over, control.mapToGlobal(over), Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(&control, &move);
        QCOMPARE(control.hoveredIndex(), 2);

        const QImage image = renderOn(&control, Qt::white);
        const auto centre = [&](int i) { return image.pixelColor(control.segmentRect(i).center().toPoint()); };
        KIT_COMPARE_COLOR(centre(0), cadrel::Tokens::muted, 2);
        KIT_COMPARE_COLOR(centre(1), cadrel::Tokens::ink, 2);
        KIT_COMPARE_COLOR(centre(2), cadrel::Tokens::inkSoft, 2);
        KIT_COMPARE_COLOR(centre(3), cadrel::Tokens::disabled, 2);
        // The thumb lies under the current item, the track colour elsewhere.
        const QRectF current = control.segmentRect(1);
        // 14 pixels in from the segment's left edge the sample lies beside the centred glyph, so
        // it shows what is behind the text. Each segment is 100 wide, which puts the two samples
        // at x 118 and x 18.
        KIT_COMPARE_COLOR(image.pixelColor(int(current.left()) + 14, 26), cadrel::Tokens::segmentThumb, 1);
        KIT_COMPARE_COLOR(image.pixelColor(int(control.segmentRect(0).left()) + 14, 26), cadrel::Tokens::bg, 1);

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&control, &leave);
        QCOMPARE(control.hoveredIndex(), -1);
        // Rendered anew after the leave event: the index going back to -1 must also return the
        // text to its resting colour.
        KIT_COMPARE_COLOR(renderOn(&control, Qt::white).pixelColor(control.segmentRect(2).center().toPoint()),
                          cadrel::Tokens::muted, 2);
    }

    void segmented_twoLineItemStraddlesTheCentre()
    {
        // Three blocks in each line put the middle of a glyph at the horizontal centre. With an
        // even number the sample would fall on the seam between two glyphs.
        const QString item = QString(3, block) + QLatin1Char('\n') + QString(3, block);
        cadrel::Segmented control({item, item});
        control.resize(300, 60);
        const QImage image = renderOn(&control, Qt::white);
        const QRectF r = control.segmentRect(0);
        const int x = int(r.center().x());
        const int c = int(r.center().y());
        // The control is 60 high with margins of 4, so the centre is y 30 and the samples are at y
        // 25 and y 38. Item 0 is current, so its title is in ink while its second line is faint.
        KIT_COMPARE_COLOR(image.pixelColor(x, c - 5), cadrel::Tokens::ink, 2);
        KIT_COMPARE_COLOR(image.pixelColor(x, c + 8), cadrel::Tokens::faint, 2);
        // Between the lines (c + 2 .. c + 3) neither line is drawn.
        KIT_COMPARE_COLOR(image.pixelColor(int(control.segmentRect(1).center().x()), c - 5), cadrel::Tokens::muted, 2);
    }

    // ---- SliderRow ----

    void sliderRow_valueTextAndSignal()
    {
        cadrel::SliderRow row(QStringLiteral("Strength"), 0, 100, 50);
        QCOMPARE(row.valueLabel()->text(), QStringLiteral("50"));
        QCOMPARE(row.value(), 50);
        QCOMPARE(row.slider()->orientation(), Qt::Horizontal);
        QCOMPARE(row.slider()->minimum(), 0);
        QCOMPARE(row.slider()->maximum(), 100);

        // Replacing the formatter must rewrite the label for the present value without waiting for
        // a change. In "%1%" the last sign has no digit after it, so arg() leaves it as a plain
        // percent sign.
        row.setFormatter([](int v) { return QStringLiteral("%1%").arg(v); });
        QCOMPARE(row.valueLabel()->text(), QStringLiteral("50%"));

        // The text is already new when the row's signal arrives.
        QStringList seen;
        // Reading the label inside the slot tests the order of updates: if the signal went out
        // before the text was set, the first entry would be "80 50%".
        connect(&row, &cadrel::SliderRow::valueChanged, &row,
                [&](int v) { seen << QStringLiteral("%1 %2").arg(v).arg(row.valueLabel()->text()); });
        row.setValue(80);
        row.setValue(80);
        row.slider()->setValue(10);
        row.setValue(500); // clamped by the slider
        // Four calls give three entries. The repeated 80 is silent, a change made directly on the
        // slider is passed on, and 500 arrives as 100 in both the number and the text.
        QCOMPARE(seen, (QStringList{QStringLiteral("80 80%"), QStringLiteral("10 10%"), QStringLiteral("100 100%")}));
    }

    void sliderRow_layout()
    {
        cadrel::SliderRow row(QStringLiteral("<i>Gain</i>"), -10, 10, 0);
        auto *layout = qobject_cast<QHBoxLayout *>(row.layout());
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 14);
        QCOMPARE(layout->contentsMargins(), QMargins());
        QCOMPARE(layout->itemAt(0)->widget(), row.label());
        QCOMPARE(layout->itemAt(1)->widget(), row.slider());
        QCOMPARE(layout->itemAt(2)->widget(), row.valueLabel());
        // The slider has the stretch, so it takes the spare width between the label and the value.
        QCOMPARE(layout->stretch(1), 1);
        QCOMPARE(row.label()->textFormat(), Qt::PlainText);
        QCOMPARE(row.label()->minimumWidth(), 110);
        QCOMPARE(row.valueLabel()->width(), 72);
        QCOMPARE(row.valueLabel()->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(row.slider()->cursor().shape(), Qt::PointingHandCursor);
        row.setLabelWidth(140);
        // Minimum and maximum are both set, so the label column has one fixed width and sliders in
        // rows given the same width line up.
        QCOMPARE(row.label()->minimumWidth(), 140);
        QCOMPARE(row.label()->maximumWidth(), 140);
    }

    // Too narrow for its text, the combo ends the text in "…" (never mid-word without a mark)
    // and offers the whole text as its tool tip; wide enough, it shows it all.
    void elidedCombo_endsInEllipsisWithTheWholeTextAsTip()
    {
        const QString text = QStringLiteral("Traxxas/Tamiya/Arma Standard (172-992-1811)");
        cadrel::ElidedComboBox combo;
        combo.addItem(text);
        // Half of the width the box asks for cannot hold the text, whatever the style or font, so
        // the text has to be shortened.
        combo.resize(combo.sizeHint().width() / 2, combo.sizeHint().height());
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QVERIFY2(combo.shownText().endsWith(QChar(0x2026)), qPrintable(combo.shownText()));
        // Without the ellipsis, what is left must be the beginning of the full text: it is cut at
        // the end and not in the middle.
        QVERIFY(text.startsWith(combo.shownText().chopped(1)));
        QCOMPARE(combo.toolTip(), text);

        combo.resize(combo.sizeHint());
        QCOMPARE(combo.shownText(), text);
        // The tip has to go once the text fits, so the box removes a tip it set itself, yet it
        // must keep one set by the caller, as checked next.
        QVERIFY(combo.toolTip().isEmpty());

        // A tool tip of the caller's own is left alone.
        combo.setToolTip(QStringLiteral("Pick the ESC range"));
        combo.resize(combo.sizeHint().width() / 2, combo.sizeHint().height());
        // The text is cut again at this width, but the caller's tip takes priority over the
        // automatic one.
        QCOMPARE(combo.toolTip(), QStringLiteral("Pick the ESC range"));

        // The placeholder is treated the same way.
        cadrel::ElidedComboBox empty;
        empty.setPlaceholderText(QStringLiteral("Choose VEQ Transmitter"));
        // No item has been added, so the placeholder is what the box displays. It is shortened
        // although the box has not been shown.
        empty.resize(120, empty.sizeHint().height());
        QVERIFY(empty.shownText().endsWith(QChar(0x2026)));
    }

    // A device's name that looks like markup is offered as it is, not rendered.
    void elidedCombo_tipShowsAMarkupLookingNameAsWritten()
    {
        const QString text = QStringLiteral("<b>Wheel</b> & <i>Pedals</i> Pro Racing Base");
        cadrel::ElidedComboBox combo;
        combo.addItem(text);
        combo.resize(combo.sizeHint().width() / 2, combo.sizeHint().height());
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QVERIFY(!combo.toolTip().isEmpty());
        QTextDocument shown;
        // Qt renders a tool tip as rich text when it looks like markup. Parsing the tip the same
        // way must give the name back letter for letter, so the tags and the "&" have to be
        // escaped in the tip.
        shown.setHtml(combo.toolTip());
        QCOMPARE(shown.toPlainText(), text);
    }

    // Under the application's style sheet (which gives combo boxes their own font size) a plain
    // combo box makes its popup at its first polish; the lazy one only when opened, and then
    // the same popup: the box's font, every item, and the same size hints as the plain box.
    void lazyPopupCombo_popupOnlyWhenOpened()
    {
        QWidget holder;
        auto *layout = new QHBoxLayout(&holder);
        auto *plain = new QComboBox(&holder);
        auto *lazy = new cadrel::LazyPopupComboBox(&holder);
        const QStringList items{QStringLiteral("Platform 2 DOF"), QStringLiteral("Platform 3 DOF"),
                                QStringLiteral("Seat mover")};
        // The casts give the braced list one element type; the loop then treats both boxes alike,
        // so a later difference comes from the class and not from the setup.
        for (QComboBox *combo : {static_cast<QComboBox *>(plain), static_cast<QComboBox *>(lazy)}) {
            combo->addItems(items);
            layout->addWidget(combo);
        }
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        // The plain box is the control sample. If it had no popup at this point, the missing popup
        // of the lazy box would prove nothing.
        QVERIFY2(hasPopupWindow(*plain), "the fixture no longer provokes the popup");
        QVERIFY(!hasPopupWindow(*lazy));
        QVERIFY(!lazy->hasPopup());
        QCOMPARE(lazy->font(), plain->font());
        QCOMPARE(lazy->sizeHint(), plain->sizeHint());
        QCOMPARE(lazy->minimumSizeHint(), plain->minimumSizeHint());

        // Some platform plugins, such as the offscreen one, print these two warnings when a popup
        // opens. They must be announced before showPopup(), and Qt Test also fails if an announced
        // message does not arrive.
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support grabbing the keyboard");
        lazy->showPopup();
        QVERIFY(lazy->hasPopup());
        QTRY_VERIFY(lazy->view()->isVisible());
        QCOMPARE(lazy->view()->model()->rowCount(), items.size());
        // The popup is made long after the boxes were polished, so the fonts of the list and of
        // its window are compared with those of the popup the plain box made early.
        QCOMPARE(lazy->view()->font(), plain->view()->font());
        QCOMPARE(lazy->view()->window()->font(), plain->view()->window()->font());
        lazy->hidePopup();
    }

    // Sized from the contents length and the icon alone, as QComboBox's
    // AdjustToMinimumContentsLengthWithIcon sizes it, never from its items.
    void elidedCombo_sizedByContentsLength_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<QSize>("iconSize");
        QTest::addColumn<QString>("item");
        QTest::addColumn<qreal>("pointSize");
        // An invalid icon size keeps the style's (setting one makes the popup: Qt sizes its list).
        QTest::newRow("device row") << 18 << QSize() << QStringLiteral("USB Serial (ttyUSB0)") << 0.0;
        // The item has 44 characters against a length of 14, so a box measured by its items would
        // come out much wider than the reference.
        QTest::newRow("longer item than the length")
            << 14 << QSize() << QStringLiteral("A much longer transmitter name than fourteen") << 0.0;
        // An empty text here means that no item is added, not that an empty item is. A point size
        // of 0.0 likewise keeps the font the box already has.
        QTest::newRow("no items") << 14 << QSize() << QString() << 0.0;
        QTest::newRow("tall icon") << 10 << QSize(40, 40) << QStringLiteral("x") << 0.0;
        QTest::newRow("own font") << 18 << QSize() << QStringLiteral("Port") << 16.0;
    }

    void elidedCombo_sizedByContentsLength()
    {
        QFETCH(int, characters);
        QFETCH(QSize, iconSize);
        QFETCH(QString, item);
        QFETCH(qreal, pointSize);
        QWidget holder;
        auto *layout = new QHBoxLayout(&holder);
        // The reference box. Comparing with Qt's own result for the same length, icon and font
        // avoids pixel numbers that would change with the style.
        auto *policy = new QComboBox(&holder);
        auto *sized = new cadrel::ElidedComboBox(&holder);
        for (QComboBox *combo : {policy, static_cast<QComboBox *>(sized)}) {
            combo->setMinimumContentsLength(characters);
            if (iconSize.isValid())
                combo->setIconSize(iconSize);
            if (!item.isEmpty())
                combo->addItem(item);
            if (pointSize > 0) {
                QFont font = combo->font();
                font.setPointSizeF(pointSize);
                combo->setFont(font);
            }
            layout->addWidget(combo);
        }
        // The two boxes part here: the reference uses Qt's policy and the other its own switch.
        // This comes after the items are added, so items already present must not affect the size.
        policy->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        sized->setSizedByContentsLength(true);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QCOMPARE(sized->sizeHint(), policy->sizeHint());
        QCOMPARE(sized->minimumSizeHint(), policy->minimumSizeHint());
        // Setting an icon size creates the popup, so its absence can be checked just in the rows
        // that keep the style's size. There, neither measuring nor showing the box may have
        // created it.
        if (!iconSize.isValid())
            QVERIFY(!sized->hasPopup());
    }
};

// The moc output included below needs the complete class, so it has to stay after the definition.
CADREL_TEST_MAIN(TestInputControls)
#include "tst_inputcontrols.moc"
