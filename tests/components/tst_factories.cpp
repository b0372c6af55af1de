/*
 * Builds real widgets with the cadrel factory functions and reads back their properties, layouts,
 * pixmaps and stored settings. The collapse tests follow one path: a stored or default state
 * decides how the section starts, then toggling the button must carry the change to the body, the
 * tool tip, the icon's state and QSettings. The theme is installed once for the whole run, while
 * the settings are cleared before each test and data row, because the collapse tests share that
 * store. Most widgets hang on a parent on the stack; those made without one are held by a
 * QScopedPointer.
 */
#include "testmain.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/selectablelabel.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// Alpha of the chevron at a logical point of its 1× pixmap.
int chevronAlpha(const QIcon &icon, QPointF point)
{
    // At a device pixel ratio of 1 the 14 × 14 image has one pixel for each logical point, so a
    // point can be used as a pixel index. toPoint() rounds, so callers pass whole coordinates to
    // name an exact pixel.
    const QImage image = icon.pixmap(QSize(14, 14), 1.0).toImage();
    return qAlpha(image.pixel(point.toPoint()));
}

} // namespace

// The factories: labels, buttons, card headers, hairlines and collapsible sections.
class TestFactories : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Removed before installTheme runs, so a value inherited from the shell is gone by the
        // time the theme is set up.
        qunsetenv("VEQCADREL_THEME");
        cadrel::installTheme(*qApp);
    }

    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // A default-constructed QSettings opens the application's own store, the one the collapse
        // tests write to. Without the clearing, a key left by one data row would turn the next
        // row's "nothing stored" into a stored state.
        QSettings().clear();
    }

    void label_showsOutsideTextAsPlainTextWithRole()
    {
        QWidget parent;
        QLabel *label = cadrel::makeLabel(QStringLiteral("<b>Wheel</b>"), "muted", &parent);
        QCOMPARE(label->parent(), &parent);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("<b>Wheel</b>"));
        QCOMPARE(label->property("role").toString(), QStringLiteral("muted"));

        QScopedPointer<QLabel> plain(cadrel::makeLabel(QStringLiteral("x")));
        // With no role argument the property must be absent, not set to an empty string; isValid()
        // tells the two apart.
        QVERIFY(!plain->property("role").isValid());
    }

    void button_primaryAndCursor()
    {
        QScopedPointer<QPushButton> primary(cadrel::makeButton(QStringLiteral("Save"), true));
        QScopedPointer<QPushButton> plain(cadrel::makeButton(QStringLiteral("Cancel")));
        QCOMPARE(primary->property("primary").toBool(), true);
        // An ordinary button has no "primary" property at all. toBool() would give false for an
        // absent property as well, so isValid() is the stricter check.
        QVERIFY(!plain->property("primary").isValid());
        QCOMPARE(primary->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(plain->text(), QStringLiteral("Cancel"));
    }

    void cardHeader_makesSubtitleOnlyForNonNullText_data()
    {
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("withTrailing");
        // QString() is null, while QStringLiteral("") is empty but not null. The first two rows
        // differ in nothing else and must lead to different layouts.
        QTest::newRow("null subtitle") << QString() << false;
        QTest::newRow("empty subtitle") << QStringLiteral("") << false;
        QTest::newRow("subtitle and trailing") << QStringLiteral("Pick a port") << true;
    }

    void cardHeader_makesSubtitleOnlyForNonNullText()
    {
        QFETCH(QString, subtitle);
        QFETCH(bool, withTrailing);

        QWidget host;
        auto *trailing = withTrailing ? new QPushButton(QStringLiteral("Refresh")) : nullptr;
        QLabel *title = nullptr;
        // Starts as a non-null dummy so that the null check below can tell "set to null by the
        // factory" from "left untouched". It must not be dereferenced before the call.
        auto *subtitleLabel = reinterpret_cast<QLabel *>(quintptr(1)); // must be overwritten
        QHBoxLayout *row = cadrel::makeCardHeader(QStringLiteral("Devices"), subtitle, trailing,
                                                  &title, &subtitleLabel);
        // The row comes back without a parent, so the caller decides where it goes. setLayout()
        // then gives it to the host and makes the widgets in it children of the host, which
        // deletes them at the end of the test.
        QVERIFY(!row->parent());
        host.setLayout(row);

        QCOMPARE(row->contentsMargins(), QMargins());
        QCOMPARE(row->spacing(), 12);
        // The text column is item 0. Without a trailing widget nothing stands in for it, so the
        // count is 1 and not 2.
        QCOMPARE(row->count(), withTrailing ? 2 : 1);
        auto *texts = qobject_cast<QVBoxLayout *>(row->itemAt(0)->layout());
        QVERIFY(texts);
        QCOMPARE(row->stretch(0), 1);
        QCOMPARE(texts->spacing(), 3);

        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Devices"));
        QCOMPARE(title->property("role").toString(), QStringLiteral("h2"));
        QCOMPARE(texts->itemAt(0)->widget(), title);

        // Tests isNull() and not isEmpty(): the empty subtitle takes the else branch and still
        // expects a label, with empty text, as the second item of the column.
        if (subtitle.isNull()) {
            QCOMPARE(subtitleLabel, nullptr);
            QCOMPARE(texts->count(), 1);
        } else {
            QVERIFY(subtitleLabel);
            QCOMPARE(subtitleLabel->text(), subtitle);
            QCOMPARE(subtitleLabel->property("role").toString(), QStringLiteral("muted"));
            QVERIFY(subtitleLabel->wordWrap());
            QCOMPARE(texts->itemAt(1)->widget(), subtitleLabel);
        }
        if (withTrailing) {
            QCOMPARE(row->itemAt(1)->widget(), trailing);
            QCOMPARE(row->stretch(1), 0);
            QCOMPARE(row->itemAt(1)->alignment(), Qt::AlignRight | Qt::AlignTop);
        }
    }

    void hairline_isOnePixelHigh()
    {
        QScopedPointer<QFrame> line(cadrel::makeHairline());
        QCOMPARE(line->property("hairline").toBool(), true);
        // Equal minimum and maximum heights fix the line at 1, so no layout can stretch or squeeze
        // it.
        QCOMPARE(line->minimumHeight(), 1);
        QCOMPARE(line->maximumHeight(), 1);
    }

    void chevron_pointsUpWhenOpenAndDownWhenClosed()
    {
        const QIcon open = cadrel::makeChevronIcon(true);
        const QIcon closed = cadrel::makeChevronIcon(false);
        // The requested size is logical and the pixmap's size is in device pixels: 14 × 2.0 gives
        // 28, so the icon is sharp on a dense screen and not scaled up.
        QCOMPARE(open.pixmap(QSize(14, 14), 2.0).size(), QSize(28, 28));
        QCOMPARE(open.pixmap(QSize(14, 14), 1.0).size(), QSize(14, 14));

        // Open: apex at the top (7, 5), arms down at y 9. Closed: apex at (7, 9.5), pixel row 9.
        QVERIFY(chevronAlpha(open, QPointF(7, 5)) > 128);
        // Each icon is sampled in the apex column on both sides. Ink at the apex and nothing at
        // the far side proves the direction; a chevron drawn the wrong way round would fail both
        // checks.
        QCOMPARE(chevronAlpha(open, QPointF(7, 10)), 0);
        QVERIFY(chevronAlpha(closed, QPointF(7, 9)) > 128);
        QCOMPARE(chevronAlpha(closed, QPointF(7, 4)), 0);
        const QColor stroke = open.pixmap(QSize(14, 14), 1.0).toImage().pixelColor(7, 5);
        QCOMPARE(stroke.red(), cadrel::Tokens::muted.red());
    }

    void collapse_storedStateWinsOverDefault_data()
    {
        QTest::addColumn<QVariant>("stored"); // null: nothing stored
        QTest::addColumn<bool>("defaultOpen");
        QTest::addColumn<bool>("open");
        QTest::newRow("nothing stored, open by default") << QVariant() << true << true;
        QTest::newRow("nothing stored, closed by default") << QVariant() << false << false;
        // In the two stored rows the default is the opposite of the stored value, so a button that
        // followed the default would fail.
        QTest::newRow("stored false beats open default") << QVariant(false) << true << false;
        QTest::newRow("stored true beats closed default") << QVariant(true) << false << true;
    }

    void collapse_storedStateWinsOverDefault()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, defaultOpen);
        QFETCH(bool, open);
        const QString key = QStringLiteral("ui/carDevicesOpen");
        // A null variant leaves the key out of the settings altogether, which is a different case
        // from storing false.
        if (!stored.isNull())
            QSettings().setValue(key, stored);

        QWidget parent;
        auto *body = new QWidget(&parent);
        QPushButton *button = cadrel::makeCollapseButton(body, defaultOpen, key, &parent);
        QCOMPARE(button->parent(), &parent);
        QCOMPARE(button->isCheckable(), true);
        QCOMPARE(button->isChecked(), open);
        QCOMPARE(button->text(), QString());
        QCOMPARE(button->property("iconRound").toBool(), true);
        QCOMPARE(button->iconSize(), QSize(14, 14));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        // The parent is not shown in this test, so isVisible() would be false either way.
        // isHidden() reports whether the body itself was hidden.
        QCOMPARE(body->isHidden(), !open);
        QCOMPARE(button->toolTip(), open ? QStringLiteral("Hide") : QStringLiteral("Show"));
        QCOMPARE(button->icon().pixmap(QSize(14, 14), 1.0).toImage(),
                 cadrel::makeChevronIcon(open).pixmap(QSize(14, 14), 1.0).toImage());

        // One toggle must reverse everything checked above. With false stored and an open default,
        // the section starts closed; afterwards the body is shown, the tip is "Hide" and the key
        // holds true.
        button->toggle();
        QCOMPARE(body->isHidden(), open);
        QCOMPARE(button->toolTip(), open ? QStringLiteral("Show") : QStringLiteral("Hide"));
        QCOMPARE(QSettings().value(key).toBool(), !open);
    }

    void collapse_withoutKeyNeverTouchesSettings()
    {
        // An unrelated key is stored first, so the final comparison shows both that nothing was
        // added and that nothing was removed.
        QSettings().setValue(QStringLiteral("ui/other"), false);
        QWidget parent;
        auto *body = new QWidget(&parent);
        QPushButton *button = cadrel::makeCollapseButton(body, true, QString(), &parent);
        QVERIFY(button->isChecked());
        button->toggle();
        button->toggle();
        QCOMPARE(QSettings().allKeys(), QStringList{QStringLiteral("ui/other")});
        QVERIFY(!body->isHidden());
    }

    // A body that builds its contents when opened: built before it shows (so it is laid out and
    // shown whole), at creation when it opens from the start, and never for a close.
    void collapse_beforeOpenRunsBeforeTheBodyShows_data()
    {
        // The factory is given a default of false in both rows, so an open start comes from the
        // stored value.
        QTest::addColumn<bool>("storedOpen");
        QTest::newRow("closed at creation") << false;
        QTest::newRow("open at creation") << true;
    }

    void collapse_beforeOpenRunsBeforeTheBodyShows()
    {
        QFETCH(bool, storedOpen);
        QSettings().setValue("ui/lazyBodyOpen", storedOpen);
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *body = new QWidget(&host);
        new QVBoxLayout(body);
        int built = 0;
        QList<bool> shownWhenBuilt;
        QPushButton *button = cadrel::makeCollapseButton(
            body, false, QStringLiteral("ui/lazyBodyOpen"), &host, [&] {
                // Records the body's visibility at the moment of the call. The callback may run
                // again on a later opening, so the counter makes it add the label on the first
                // call and not a second time.
                shownWhenBuilt << body->isVisible();
                if (built++ == 0)
                    body->layout()->addWidget(new QLabel(QStringLiteral("built"), body));
            });
        layout->addWidget(button);
        layout->addWidget(body);
        // Checked before the host is shown: a section that starts open has already run its
        // callback inside the factory call, and a closed one has not.
        QCOMPARE(built, storedOpen ? 1 : 0);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        if (!storedOpen)
            button->click();
        QCOMPARE(built, 1);
        QCOMPARE(shownWhenBuilt, QList<bool>{false});
        // Shown with the body and laid out in it, without a turn of the loop.
        auto *label = body->findChild<QLabel *>();
        // In the row that starts closed, nothing between the click and this check runs the event
        // loop, so the layout must be brought up to date by the opening itself.
        QVERIFY(label && label->isVisible());
        QVERIFY(label->width() > 0 && label->geometry().bottom() < body->height());

        // The first click closes and must not call the callback; the second opens and calls it
        // again, taking the count from 1 to 2. A callback that builds contents therefore has to
        // guard against building them twice.
        button->click();
        QCOMPARE(built, 1);
        button->click();
        QCOMPARE(built, 2);
    }

    // The label's text becomes selectable when the pointer first comes over it, and the label
    // looks and measures the same before and after.
    void selectableLabel_selectableFromTheFirstHover_lookingTheSame()
    {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *label = new cadrel::SelectableLabel(QStringLiteral("Debian GNU/Linux 12 (bookworm)"), &host);
        // QLabel draws selectable text by another route than plain text. Wrapping and right
        // alignment make a difference between the two routes show up in the grabbed image or the
        // measured height.
        label->setFont(cadrel::monoFont(12.5, 400));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(label);
        // Laid out, not shown: a shown window may have the pointer over it at once.
        host.resize(220, 120);
        // Without a show event the layout has not run yet. Activating it gives the label its final
        // geometry before the first grab, so both grabs have the same size.
        layout->activate();
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(!label->isSelectable());
        QVERIFY(!(label->textInteractionFlags() & Qt::TextSelectableByMouse));
        const QImage before = label->grab().toImage();
        const QSize hint = label->sizeHint();
        const int height = label->heightForWidth(150);

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), label->mapToGlobal(QPointF(5, 5)));
        // sendEvent() delivers at once, so the new flags can be read on the next line without
        // running the event loop.
        QCoreApplication::sendEvent(label, &enter);
        QVERIFY(label->isSelectable());
        QCOMPARE(label->textInteractionFlags(), Qt::TextSelectableByMouse);
        QCOMPARE(label->sizeHint(), hint);
        QCOMPARE(label->heightForWidth(150), height);
        QCOMPARE(label->grab().toImage(), before);
    }

    void collapse_toggleAfterBodyDeletedIsSafe()
    {
        QWidget parent;
        auto *body = new QWidget(&parent);
        QPushButton *button = cadrel::makeCollapseButton(body, true, QString(), &parent);
        // The button outlives the body here, so it must notice the deletion and not use the old
        // pointer. It started open, so one toggle closes it and the tip still has to change to
        // "Show".
        delete body;
        button->toggle();
        QCOMPARE(button->toolTip(), QStringLiteral("Show"));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output is included below, after the class
// definition it refers to.
CADREL_TEST_MAIN(TestFactories)
#include "tst_factories.moc"
