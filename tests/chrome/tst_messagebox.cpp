// The program's message box: a QMessageBox with the caller's icon, title, text and buttons, no
// chrome of the kit's dialogs, and outside text shown as typed.
#include "testmain.h"

#include "layoutprobe.h"
#include "modalanswerer.h"

#include "cadrelui/messagebox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <memory>

using cadrel::MessageBox;

namespace {

// Finds the label by the object name QMessageBox gives it internally, since there is no public
// accessor. The result is null if no such child exists, so callers verify it before use.
QLabel *mainLabel(QWidget *box)
{
    return box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
}

// QMessageBox creates this label only once informative text has been set, so call
// setInformativeText() before looking it up.
QLabel *informativeLabel(QWidget *box)
{
    return box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
}

} // namespace

// Each test slot with a matching _data slot runs once per row of that table. The tests with a
// modal box queue their answer on a zero timer before opening it, because the call that opens it
// blocks until the box is closed.
class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so the warning
    // check covers every row on its own.
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // Built either way it is a QMessageBox of its own: the window system's frame and title,
    // the default message-box flags, the parent, icon, title, text and buttons it was given.
    void box_isAPlainQMessageBox_data()
    {
        QTest::addColumn<bool>("constructed");
        QTest::newRow("constructor with texts") << true;
        QTest::newRow("empty, then setters") << false;
    }
    void box_isAPlainQMessageBox()
    {
        QFETCH(bool, constructed);
        QWidget window;
        // Declared after the window so that it is destroyed first. In the other order the window
        // would delete the box as its child and the pointer would then delete it a second time.
        std::unique_ptr<MessageBox> box;
        if (constructed) {
            box = std::make_unique<MessageBox>(QMessageBox::Warning, QStringLiteral("Rigvane Error"),
                                               QStringLiteral("Port lost"), QMessageBox::Ok, &window);
        } else {
            box = std::make_unique<MessageBox>(&window);
            box->setIcon(QMessageBox::Warning);
            box->setWindowTitle(QStringLiteral("Rigvane Error"));
            box->setText(QStringLiteral("Port lost"));
            box->setStandardButtons(QMessageBox::Ok);
        }
        QVERIFY(qobject_cast<QMessageBox *>(box.get()));
        QCOMPARE(box->parentWidget(), &window);
        // A property that was never set reads as an invalid variant, which converts to false, so
        // this holds whether the mark is absent or explicitly off.
        QVERIFY(!box->property("cadrelDialog").toBool());
        QVERIFY(!box->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(box->windowFlags().testFlag(Qt::Dialog));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->windowTitle(), QStringLiteral("Rigvane Error"));
        QCOMPARE(box->text(), QStringLiteral("Port lost"));
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // A name, an address or an error from outside shows as typed, in the text and in the
    // informative text, whatever format a caller asks for; rich text only when asked for.
    void outsideText_isShownAsTyped_data()
    {
        // The value -1 is no Qt::TextFormat; it marks the row in which the test never calls
        // setTextFormat() and so sees the format the box starts with.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("shown");
        QTest::newRow("default") << -1 << int(Qt::PlainText);
        QTest::newRow("auto asked") << int(Qt::AutoText) << int(Qt::PlainText);
        QTest::newRow("markdown asked") << int(Qt::MarkdownText) << int(Qt::PlainText);
        QTest::newRow("rich asked, for the program's own text") << int(Qt::RichText) << int(Qt::RichText);
    }
    void outsideText_isShownAsTyped()
    {
        QFETCH(int, format);
        QFETCH(int, shown);
        // The markup is deliberate: Qt's automatic detection would take this string for rich text,
        // so a box left on Qt::AutoText would show a bold word instead of the tags.
        const QString name = QStringLiteral("<b>Bay 7</b> <img src=x>");
        MessageBox box(QMessageBox::Warning, QStringLiteral("Start"), name, QMessageBox::Ok);
        // Set before the format, so a later setTextFormat() has to reach a label that already
        // exists as well as the main one.
        box.setInformativeText(name);
        if (format >= 0)
            box.setTextFormat(Qt::TextFormat(format));
        QCOMPARE(int(box.textFormat()), shown);
        // The box's own property could be right while a label still had another format, so the two
        // labels that do the drawing are checked too.
        for (QLabel *label : {mainLabel(&box), informativeLabel(&box)}) {
            QVERIFY(label);
            QCOMPARE(int(label->textFormat()), shown);
            // QLabel::text() returns the source string in any format, so this shows that nothing
            // was escaped or stripped; the format check above is what decides how it is drawn.
            QCOMPARE(label->text(), name);
        }
    }

    // The static functions are QMessageBox's: the standard buttons in order, the default the
    // one asked for or else the accepting one, the answer the button pressed, plain text.
    void staticFunctions_askAsQMessageBoxDoes_data()
    {
        // Selects the static function in the switch below: 0 is information, 1 question, 2 warning
        // and anything else critical.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("defaultButton");
        // NoButton here means that the box must have no default button at all; the test then
        // answers with Yes instead.
        QTest::addColumn<int>("expectedDefault");
        QTest::addColumn<int>("icon");
        QTest::newRow("information, default OK") << 0 << int(QMessageBox::NoButton) << int(QMessageBox::Ok)
                                                 << int(QMessageBox::Information);
        // Yes answers, it does not accept: a question asked with no default has none.
        QTest::newRow("question, no default asked") << 1 << int(QMessageBox::NoButton) << int(QMessageBox::NoButton)
                                                    << int(QMessageBox::Question);
        QTest::newRow("question, cancel asked") << 1 << int(QMessageBox::Cancel) << int(QMessageBox::Cancel)
                                                << int(QMessageBox::Question);
        QTest::newRow("warning") << 2 << int(QMessageBox::NoButton) << int(QMessageBox::Ok)
                                 << int(QMessageBox::Warning);
        QTest::newRow("critical") << 3 << int(QMessageBox::NoButton) << int(QMessageBox::Ok)
                                  << int(QMessageBox::Critical);
    }
    void staticFunctions_askAsQMessageBoxDoes()
    {
        QFETCH(int, kind);
        QFETCH(int, defaultButton);
        QFETCH(int, expectedDefault);
        QFETCH(int, icon);
        QWidget window;
        const QString text = QStringLiteral("Save <i>%1</i>?");
        bool seen = false;
        // Queued before the static function is called, because that call runs its own event loop
        // and returns only when the box closes. The timer fires inside that loop, where the box is
        // the active modal widget.
        QTimer::singleShot(0, &window, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen = true;
            QCOMPARE(box->parentWidget(), &window);
            QCOMPARE(box->windowTitle(), QStringLiteral("Title"));
            QCOMPARE(box->text(), text);
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QCOMPARE(int(box->icon()), icon);
            // With no default there is no button to look up for NoButton, so this branch clicks
            // Yes and returns before the lookups below.
            if (expectedDefault == QMessageBox::NoButton) {
                QCOMPARE(box->defaultButton(), nullptr);
                box->button(QMessageBox::Yes)->click();
                return;
            }
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::StandardButton(expectedDefault)));
            // Clicking closes the box and becomes the static function's return value, which is
            // compared after the switch.
            box->button(QMessageBox::StandardButton(expectedDefault))->click();
        });
        const auto wanted = QMessageBox::StandardButton(defaultButton);
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        switch (kind) {
        case 0:
            answer = MessageBox::information(&window, QStringLiteral("Title"), text, QMessageBox::Ok, wanted);
            break;
        case 1:
            answer = MessageBox::question(&window, QStringLiteral("Title"), text,
                                          QMessageBox::Yes | QMessageBox::Cancel, wanted);
            break;
        case 2:
            answer = MessageBox::warning(&window, QStringLiteral("Title"), text, QMessageBox::Ok, wanted);
            break;
        default:
            answer = MessageBox::critical(&window, QStringLiteral("Title"), text, QMessageBox::Ok, wanted);
            break;
        }
        // Without this, a box that never became the active modal widget would go unnoticed by the
        // checks inside the timer's function.
        QVERIFY(seen);
        // For the question without a default the answer is the Yes that was clicked; for the
        // question with Cancel asked, it is Cancel, the same button as the expected default.
        QCOMPARE(int(answer), expectedDefault == QMessageBox::NoButton ? int(QMessageBox::Yes) : expectedDefault);
    }

    // Escape gives the answer the box's buttons promise.
    void escape_givesTheCancellingAnswer_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("result");
        // No escape button is set by hand, so QMessageBox picks one: a lone button, else the
        // single one with the reject role, else the single one with the no role. Yes/No therefore
        // gives No, and Yes/Cancel gives Cancel.
        QTest::newRow("yes/no is no") << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No);
        QTest::newRow("yes/cancel is cancel") << int(QMessageBox::Yes | QMessageBox::Cancel) << int(QMessageBox::Cancel);
        QTest::newRow("a lone ok is ok") << int(QMessageBox::Ok) << int(QMessageBox::Ok);
    }
    void escape_givesTheCancellingAnswer()
    {
        QFETCH(int, buttons);
        QFETCH(int, result);
        MessageBox box(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("Go on?"),
                       QMessageBox::StandardButtons(buttons));
        // The key press has to arrive while exec() is running, so it is queued first and delivered
        // by the box's own event loop.
        QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
        // For a standard button exec() returns the button's enum value, so the result compares
        // directly with the column.
        QCOMPARE(box.exec(), result);
    }

    // A long warning wraps: the box stays within a 1280 x 720 screen, nothing clipped or on top
    // of another, its buttons inside it.
    void longText_fitsTheSmallestScreen()
    {
        QString text;
        // Twelve copies of a 73-character sentence make 876 characters, far too long for one line
        // on a 1280-pixel screen, so the box has to wrap.
        for (int i = 0; i < 12; ++i)
            text += QStringLiteral("The receiver's read-out protection is on, so its flash can't be written. ");
        MessageBox box(QMessageBox::Warning, QStringLiteral("Read-out protection"), text,
                       QMessageBox::Yes | QMessageBox::No);
        box.setInformativeText(QStringLiteral("Removing the protection erases the whole chip."));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Lets layout requests still queued after the exposure take effect, so that the sizes
        // measured below are the settled ones.
        QCoreApplication::processEvents();
        QVERIFY2(box.width() <= 1280 && box.height() <= 720, qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
        const QStringList problems = cadreltest::overlapProblems(&box);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // The button sits inside the box's button row, so its own position is relative to that
        // row; mapTo() turns it into the box's coordinates before the rectangles are compared.
        const QRect yes(box.button(QMessageBox::Yes)->mapTo(&box, QPoint()), box.button(QMessageBox::Yes)->size());
        QVERIFY(box.rect().contains(yes));
    }
};

CADREL_TEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
