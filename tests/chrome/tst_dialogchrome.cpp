/*
 * Checks the frame that applyDialogChrome() puts around a dialog: a header, a content widget that
 * takes over the dialog's layout, a shadow margin, larger size limits, and a DimOverlay on the
 * parent window while the dialog is shown. Most tests build a dialog with makeDialog(), apply the
 * chrome and look up its parts by object name or type. They set layout, limits and style sheet
 * before applying it, because the chrome moves or adjusts what it finds. The fade and the header's
 * event filter are driven by direct calls, without waiting for real time or input.
 */
#include "testmain.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/dimoverlay.h"
#include "cadrelui/translucency.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The alpha the overlay paints over a clear image (without any window background).
int overlayAlpha(QWidget *overlay)
{
    QImage image(overlay->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would otherwise fill the image
    // and hide the overlay's own alpha. The overlay must be larger than 10 x 10 pixels for the
    // sampled point to lie inside it.
    overlay->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(10, 10).alpha();
}

// A dialog with a line edit and a button box in its own layout.
QDialog *makeDialog(QWidget *parent, const QString &title = QStringLiteral("Rename profile"))
{
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    // Constructing the layout with the dialog installs it as the dialog's own, which is what the
    // chrome later moves. With a null parent the caller has to delete the returned dialog.
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLineEdit(dialog));
    layout->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog));
    return dialog;
}

// Looks at direct children alone, so an overlay on a dialog nested inside the window is not
// counted for the window. The tests rely on this to tell which of the two was dimmed.
QList<cadrel::DimOverlay *> overlaysOn(QWidget *window)
{
    return window->findChildren<cadrel::DimOverlay *>(QString(), Qt::FindDirectChildrenOnly);
}

// Counts calls to reject() instead of closing. It does not call the base version, so the dialog's
// state stays untouched and the count is the sole effect.
class RejectCounter : public QDialog
{
public:
    using QDialog::QDialog;
    int rejects = 0;
    void reject() override { ++rejects; }
};

} // namespace

class TestDialogChrome : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() before each test function and before each data row, so the warning check
    // is set up anew every time.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void chrome_movesLayoutUnderHeaderOnce()
    {
        QWidget window;
        QDialog *dialog = makeDialog(&window);
        auto *edit = dialog->findChild<QLineEdit *>();
        QLayout *own = dialog->layout();
        cadrel::applyDialogChrome(dialog, QStringLiteral("Names are unique"));
        // The second call must change nothing: the counts below stay at one and the subtitle stays
        // that of the first call, not "Again".
        cadrel::applyDialogChrome(dialog, QStringLiteral("Again"));

        QCOMPARE(dialog->findChildren<QWidget *>("cadrelDialogHeader").size(), 1);
        QCOMPARE(dialog->findChildren<QWidget *>("cadrelDialogContent").size(), 1);
        QCOMPARE(dialog->findChildren<cadrel::DialogChrome *>().size(), 1);
        QWidget *content = dialog->findChild<QWidget *>("cadrelDialogContent");
        // The very same layout object moves to the content widget, and its widgets are reparented
        // with it. Pointers that the dialog's code took earlier, such as the one to the line edit,
        // therefore stay valid.
        QCOMPARE(content->layout(), own);
        QCOMPARE(edit->parentWidget(), content);
        // The margins, in the order left, top, right, bottom, leave room for the shadow. They add
        // 28 + 28 = 56 to the width and 18 + 44 = 62 to the height.
        QCOMPARE(dialog->layout()->contentsMargins(), QMargins(28, 18, 28, 44));
        QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(dialog->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(dialog->property("cadrelChrome").toBool());

        QWidget *header = dialog->findChild<QWidget *>("cadrelDialogHeader");
        const QList<QLabel *> labels = header->findChildren<QLabel *>();
        // The order matters to other tests: the title comes first, so a plain findChild for a
        // QLabel in the header yields the title.
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0]->text(), QStringLiteral("Rename profile"));
        QCOMPARE(labels[1]->text(), QStringLiteral("Names are unique"));
        QVERIFY(!labels[1]->isHidden());
        delete dialog;
    }

    void emptySubtitle_isHidden()
    {
        QDialog *dialog = makeDialog(nullptr);
        cadrel::applyDialogChrome(dialog);
        const QList<QLabel *> labels =
            dialog->findChild<QWidget *>("cadrelDialogHeader")->findChildren<QLabel *>();
        // The subtitle label still exists when no subtitle is given, so the header has two labels
        // either way.
        QVERIFY(labels[1]->isHidden());
        delete dialog;
    }

    // Passes if the call returns without crashing.
    void nullDialog_isIgnored() { cadrel::applyDialogChrome(nullptr, QStringLiteral("x")); }

    // The chrome adds 56 to a width, for the side margins, and 124 to a height: 62 for the upper
    // and lower margins and 62 for the header. So 400x300 becomes 456x424. Values that mean "no
    // limit" must stay as they are, or a dialog without limits would suddenly get some.
    void sizeLimits_growByTheChrome_data()
    {
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        QTest::addColumn<QSize>("resizedTo"); // empty: never resized
        QTest::addColumn<QSize>("expectedMinimum");
        QTest::addColumn<QSize>("expectedMaximum");
        QTest::addColumn<QSize>("expectedSize"); // empty: not checked

        const QSize unlimited(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QTest::newRow("minimum 400x300") << QSize(400, 300) << unlimited << QSize() << QSize(456, 424)
                                         << unlimited << QSize();
        QTest::newRow("no minimum keeps none") << QSize(0, 0) << unlimited << QSize() << QSize(0, 0)
                                               << unlimited << QSize();
        // One set dimension is enough for both to grow: the height of 0 becomes 124, while a
        // minimum of 0x0 stays 0x0.
        QTest::newRow("minimum width only") << QSize(200, 0) << unlimited << QSize() << QSize(256, 124)
                                            << unlimited << QSize();
        QTest::newRow("fixed maximum 400x300") << QSize(0, 0) << QSize(400, 300) << QSize() << QSize(0, 0)
                                               << QSize(456, 424) << QSize();
        // An unlimited height must not grow past QWIDGETSIZE_MAX, the largest size Qt accepts for
        // a widget.
        QTest::newRow("maximum width only stays capped in height")
            << QSize(0, 0) << QSize(500, QWIDGETSIZE_MAX) << QSize() << QSize(0, 0)
            << QSize(556, QWIDGETSIZE_MAX) << QSize();
        QTest::newRow("explicit size grows") << QSize(0, 0) << unlimited << QSize(500, 320) << QSize(0, 0)
                                             << unlimited << QSize(556, 444);
    }

    void sizeLimits_growByTheChrome()
    {
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        QFETCH(QSize, resizedTo);
        QFETCH(QSize, expectedMinimum);
        QFETCH(QSize, expectedMaximum);
        QFETCH(QSize, expectedSize);

        QDialog *dialog = makeDialog(nullptr);
        dialog->setMinimumSize(minimum);
        dialog->setMaximumSize(maximum);
        // A default QSize is -1 x -1 and so counts as empty, which lets a row leave out the resize
        // and, further down, the size check.
        if (!resizedTo.isEmpty())
            dialog->resize(resizedTo);
        cadrel::applyDialogChrome(dialog);
        // All limits are compared after a single application, so a row also shows that growing the
        // minimum leaves the maximum alone, and the other way round.
        QCOMPARE(dialog->minimumSize(), expectedMinimum);
        QCOMPARE(dialog->maximumSize(), expectedMaximum);
        if (!expectedSize.isEmpty())
            QCOMPARE(dialog->size(), expectedSize);
        delete dialog;
    }

    void buttonBox_acceptingButtonsLookPrimary()
    {
        auto *dialog = new QDialog;
        auto *layout = new QVBoxLayout(dialog);
        auto *inner = new QWidget(dialog);
        auto *innerLayout = new QVBoxLayout(inner);
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes
                                             | QDialogButtonBox::No | QDialogButtonBox::Apply
                                             | QDialogButtonBox::Reset | QDialogButtonBox::Help,
                                         inner);
        innerLayout->addWidget(box); // nested: found recursively
        layout->addWidget(inner);
        cadrel::applyDialogChrome(dialog);

        // The two lists together cover the seven buttons of the box. Buttons that accept or apply
        // are marked primary, the rest are not, but all of them get the pointing hand.
        const QList<QDialogButtonBox::StandardButton> primary = {QDialogButtonBox::Ok, QDialogButtonBox::Yes,
                                                                 QDialogButtonBox::Apply};
        const QList<QDialogButtonBox::StandardButton> plain = {QDialogButtonBox::Cancel, QDialogButtonBox::No,
                                                               QDialogButtonBox::Reset, QDialogButtonBox::Help};
        for (auto which : primary) {
            QVERIFY(box->button(which)->property("primary").toBool());
            QCOMPARE(box->button(which)->cursor().shape(), Qt::PointingHandCursor);
        }
        for (auto which : plain) {
            // A property that was never set reads as an invalid QVariant, whose toBool() is false,
            // so this holds both for a missing mark and for one set to false.
            QVERIFY(!box->button(which)->property("primary").toBool());
            QCOMPARE(box->button(which)->cursor().shape(), Qt::PointingHandCursor);
        }
        delete dialog;
    }

    void ownStyleSheet_getsTransparentBackground()
    {
        QDialog *plain = makeDialog(nullptr);
        cadrel::applyDialogChrome(plain);
        // A dialog without a style sheet of its own must not be given one; the transparent rules
        // are added just where a sheet already exists.
        QVERIFY(plain->styleSheet().isEmpty());
        delete plain;

        QDialog *styled = makeDialog(nullptr);
        styled->setStyleSheet(QStringLiteral("QLineEdit { color: red; }"));
        cadrel::applyDialogChrome(styled);
        // The dialog's own rules stay in front, unchanged, and the added ones follow on a new
        // line.
        QVERIFY(styled->styleSheet().startsWith(QStringLiteral("QLineEdit { color: red; }\nQDialog { background: transparent; }")));
        QVERIFY(styled->styleSheet().contains(QStringLiteral("#cadrelDialogHeader, #cadrelDialogContent { background: transparent; }")));
        delete styled;
    }

    // The close button has to end in the virtual reject(), so that a dialog overriding it, for
    // example to ask before closing, keeps its say. The dialog here has no layout, which the
    // chrome must also cope with.
    void closeButton_callsTheDialogsOwnReject()
    {
        RejectCounter dialog;
        dialog.setWindowTitle(QStringLiteral("Presets"));
        cadrel::applyDialogChrome(&dialog);
        auto *close = dialog.findChild<QWidget *>("cadrelDialogHeader")->findChild<QPushButton *>();
        QVERIFY(close);
        QCOMPARE(close->toolTip(), QStringLiteral("Close"));
        QVERIFY(close->property("iconRound").toBool());
        QCOMPARE(close->iconSize(), QSize(12, 12));
        close->click();
        QCOMPARE(dialog.rejects, 1);
    }

    void titleChange_reachesTheHeader()
    {
        QWidget window;
        QDialog *dialog = makeDialog(&window);
        cadrel::applyDialogChrome(dialog);
        window.show();
        dialog->show();
        // The title is changed after the chrome has copied it into the header, so the label must
        // follow later changes. The quotation marks have to arrive unaltered.
        dialog->setWindowTitle(QStringLiteral("Rename \"Race\""));
        QCOMPARE(dialog->findChild<QWidget *>("cadrelDialogHeader")->findChild<QLabel *>()->text(),
                 QStringLiteral("Rename \"Race\""));
        delete dialog;
    }

    void show_dimsTheWindowOnceAtFullStrengthWithoutMotion()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QDialog *dialog = makeDialog(&window);
        cadrel::applyDialogChrome(dialog);
        dialog->show();

        // With motion off there is nothing to wait for: right after show() the overlay is at
        // progress 1.0 and the dialog is opaque.
        QCOMPARE(overlaysOn(&window).size(), 1);
        cadrel::DimOverlay *overlay = overlaysOn(&window).first();
        QCOMPARE(overlay->progress(), 1.0);
        QCOMPARE(overlay->geometry(), window.rect());
        // The overlay covers the whole window but lets mouse events through, so it dims without
        // taking input itself.
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(overlay->isVisible());
        QCOMPARE(dialog->windowOpacity(), 1.0);
        auto *chrome = dialog->findChild<cadrel::DialogChrome *>();
        // Resting where the dialog placed itself over its parent, not where it was before.
        QCOMPARE(dialog->pos(), chrome->restingPos());
        QVERIFY(dialog->pos() != QPoint(0, 0));

        window.resize(1000, 700);
        // The overlay has to follow its window, or the newly gained area would stay bright.
        QCOMPARE(overlay->geometry(), QRect(0, 0, 1000, 700));

        // A dialog opened from the dialog has its own card but does not dim again.
        QDialog *child = makeDialog(dialog, QStringLiteral("Confirm"));
        cadrel::applyDialogChrome(child);
        child->show();
        QCOMPARE(overlaysOn(&window).size(), 1);
        QCOMPARE(overlaysOn(dialog).size(), 0);
        QVERIFY(child->findChild<cadrel::DialogChrome *>());
        child->hide();
        // Hiding the inner dialog must leave the overlay of the outer one, which is still open.
        QCOMPARE(overlaysOn(&window).size(), 1);

        // Hiding removes the overlay; showing again makes a new one.
        dialog->hide();
        // Objects given to deleteLater() go away when their DeferredDelete event is delivered. No
        // event loop runs here, so it is delivered by hand before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(overlaysOn(&window).size(), 0);
        dialog->show();
        QCOMPARE(overlaysOn(&window).size(), 1);
        dialog->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete dialog;
    }

    void overlay_dimsByProgress()
    {
        QWidget window;
        window.resize(200, 100);
        cadrel::DimOverlay overlay(&window);
        // A new overlay starts at progress 0 and paints nothing.
        QCOMPARE(overlayAlpha(&overlay), 0);
        overlay.setProgress(1.0);
        QCOMPARE(overlayAlpha(&overlay), 71); // 0.28 of full
        overlay.setProgress(0.5);
        // Half of 0.28 is 0.14, and 0.14 * 255 = 35.7; the tolerance of 1 allows for rounding at
        // either step.
        QVERIFY(qAbs(overlayAlpha(&overlay) - 36) <= 1);
    }

    void dialogWithoutParent_getsNoOverlay()
    {
        QDialog *dialog = makeDialog(nullptr);
        cadrel::applyDialogChrome(dialog);
        dialog->show();
        QCOMPARE(dialog->findChild<cadrel::DialogChrome *>()->overlay(), nullptr);
        delete dialog;
    }

    void fade_raisesDialogAndDeepensDim()
    {
        // Run the showing by hand on a dialog that has no native window (whose opacity the
        // headless platform cannot set) and drive the fade: without motion it never starts itself.
        QWidget window;
        window.resize(800, 600);
        QDialog *dialog = makeDialog(&window);
        cadrel::applyDialogChrome(dialog);
        // The position must be set before onShow(), which takes it as the resting place that the
        // fade moves towards.
        dialog->move(120, 90);
        auto *chrome = dialog->findChild<cadrel::DialogChrome *>();
        chrome->onShow();
        const QPoint rest = chrome->restingPos();
        QCOMPARE(rest, QPoint(120, 90));
        QVERIFY(chrome->overlay());

        QVariantAnimation *fade = chrome->fade();
        // A duration is given here so that the times set below fall inside the fade; 180 is its
        // end.
        fade->setDuration(180);
        fade->start();
        fade->setCurrentTime(0);
        fade->setCurrentTime(1);
        // The current value, running from 0 to 1, drives opacity, position and dimming together.
        // The checks below derive all three from this one number, so they hold whatever easing
        // curve is in use.
        const qreal early = fade->currentValue().toReal();
        QVERIFY(early < 0.2);
        QVERIFY(qAbs(dialog->windowOpacity() - early) <= 1.0 / 255); // stored in steps of 1/255
        // The dialog starts up to 12 pixels below its resting place and rises: a value of 0.1
        // gives 0.9 * 12 = 10.8, rounded to 11 pixels.
        QCOMPARE(dialog->pos(), rest + QPoint(0, int(std::lround((1 - early) * 12))));
        QVERIFY(qAbs(chrome->overlay()->progress() - early) < 1e-9);
        fade->setCurrentTime(180);
        // At the end the offset must be exactly zero, or the dialog would settle beside its
        // resting place.
        QCOMPARE(dialog->pos(), rest);
        QCOMPARE(chrome->overlay()->progress(), 1.0);
        QCOMPARE(dialog->windowOpacity(), 1.0);

        // An overlay deleted by someone else is simply gone for the rest of the fade.
        delete chrome->overlay();
        fade->start();
        fade->setCurrentTime(90);
        // After the deletion overlay() must return null rather than a dangling pointer, and the
        // fade steps before this line must cope with that.
        QCOMPARE(chrome->overlay(), nullptr);
        fade->stop();
        delete dialog;
    }

    void headerPress_startsMoveOnlyOnTheHeader()
    {
        QWidget window;
        QDialog *dialog = makeDialog(&window);
        cadrel::applyDialogChrome(dialog);
        auto *chrome = dialog->findChild<cadrel::DialogChrome *>();
        QWidget *header = dialog->findChild<QWidget *>("cadrelDialogHeader");
        QWidget *content = dialog->findChild<QWidget *>("cadrelDialogContent");
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 20), QPointF(30, 20), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent right(QEvent::MouseButtonPress, QPointF(30, 20), QPointF(30, 20), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);

        // The filter returns true when it has consumed the press for moving the window. The move
        // needs the native window, so before the first show the press must pass through
        // unconsumed.
        QVERIFY(!chrome->eventFilter(header, &press)); // no native window yet
        window.show();
        dialog->show();
        QVERIFY(dialog->windowHandle());
        QVERIFY(chrome->eventFilter(header, &press));
        // A right press is left alone, and so are left presses on the dialog itself or its
        // content, where swallowing them would keep widgets from reacting.
        QVERIFY(!chrome->eventFilter(header, &right));
        QVERIFY(!chrome->eventFilter(dialog, &press));
        QVERIFY(!chrome->eventFilter(content, &press));

        // The title label passes its presses on to the header.
        auto *title = header->findChild<QLabel *>();
        QCOMPARE(title->cursor().shape(), Qt::SizeAllCursor);
        // Sent through QtTest to the label itself, this press takes the normal event path instead
        // of a direct call to the filter.
        QTest::mousePress(title, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(5, 5));
        delete dialog;
    }

    void closeIcon_isSharedAndHasBothRatios()
    {
        const QIcon icon = cadrel::makeCloseIcon();
        QVERIFY(!icon.isNull());
        // The second size is twice the first, so a screen with a device pixel ratio of 2 gets a
        // sharp image instead of a scaled one.
        QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(12, 12), QSize(24, 24)}));
        // Equal cache keys mean that both icons share the same data; an icon drawn afresh would
        // have a key of its own.
        QCOMPARE(cadrel::makeCloseIcon().cacheKey(), icon.cacheKey());
    }

    // Without a compositor (X11 with no compositing manager) the transparent shadow margin
    // would be black: the card fills the window, opaque, and only the header adds height.
    void noTranslucency_cardFillsTheWindowWithoutMargin()
    {
        // The override must be in place while the chrome is applied. It is cleared right
        // afterwards, so the checks below also show that the dialog keeps the choice made then,
        // and later tests are not affected.
        cadrel::setTranslucentWindowsOverride(false);
        QDialog *dialog = makeDialog(nullptr);
        dialog->setMinimumSize(400, 300);
        cadrel::applyDialogChrome(dialog);
        cadrel::setTranslucentWindowsOverride(std::nullopt);

        QVERIFY(!dialog->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(dialog->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
        // Without the shadow margins, 124 - 18 - 44 = 62 remains for the header, so the height
        // becomes 362 and the width stays 400.
        QCOMPARE(dialog->minimumSize(), QSize(400, 300 + 124 - 18 - 44));
        dialog->resize(400, 362);
        const QImage image = dialog->grab().toImage();
        // Two opposite corners are sampled, both in places that would lie in the clear margin if
        // there were one.
        QCOMPARE(image.pixelColor(1, 1).alpha(), 255);
        QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2).alpha(), 255);
        auto *header = dialog->findChild<QWidget *>("cadrelDialogHeader");
        QVERIFY(header);
        QCOMPARE(header->geometry().topLeft(), QPoint(0, 0));
        delete dialog;

        // The opposite override gives the floating form with its margins, whatever the platform
        // running the test supports.
        cadrel::setTranslucentWindowsOverride(true);
        QVERIFY(cadrel::translucentWindowsWork());
        QDialog *floating = makeDialog(nullptr);
        cadrel::applyDialogChrome(floating);
        cadrel::setTranslucentWindowsOverride(std::nullopt);
        QVERIFY(floating->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(floating->layout()->contentsMargins(), QMargins(28, 18, 28, 44));
        delete floating;
    }

    // A dialog nobody sized shows its whole content where the screen has room (Qt alone stops
    // at two thirds of the screen) and never more than the screen; its minimum shrinks with it.
    void fitToArea_wholeContentUpToTheArea()
    {
        QDialog *dialog = makeDialog(nullptr);
        auto *tall = new QWidget(dialog);
        tall->setMinimumSize(300, 700);
        dialog->layout()->addWidget(tall);
        dialog->setMinimumSize(200, 650);
        cadrel::applyDialogChrome(dialog);
        const QSize hint = dialog->sizeHint();
        // The tall widget's 700 and the chrome's 124 already make 824, before the line edit and
        // buttons are counted.
        QVERIFY(hint.height() > 800);

        cadrel::fitDialogToArea(dialog, QSize(1600, 1000));
        QCOMPARE(dialog->size(), hint);
        cadrel::fitDialogToArea(dialog, QSize(1280, 720));
        QCOMPARE(dialog->height(), 720);
        // The chrome raised the minimum height from 650 to 774. Unless it is lowered to 720 as
        // well, Qt would hold the dialog at 774, taller than the area.
        QCOMPARE(dialog->minimumHeight(), 720);
        // The two dimensions are limited separately: the width fits into 1280 and so keeps its
        // hint.
        QCOMPARE(dialog->width(), hint.width());
        delete dialog;
    }

    void card_isPaintedInsideTheShadowMargin()
    {
        QDialog *dialog = makeDialog(nullptr);
        cadrel::applyDialogChrome(dialog);
        dialog->resize(456, 424);
        const QImage image = dialog->grab().toImage();
        // Inside the card: opaque surface; far corner of the margin: clear.
        QCOMPARE(image.pixelColor(228, 400 - 44 - 30).alpha(), 255);
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
        delete dialog;
    }
};

// The test class with its Q_OBJECT macro is defined in a source file, so the moc output has to be
// included below, after the class definition.
CADREL_TEST_MAIN(TestDialogChrome)

#include "tst_dialogchrome.moc"
