// The program's message box: it wears the dialog chrome however it is made, shows outside text
// as typed, and Escape, Enter and the header's close give the answers a question promises.
#include "testmain.h"

#include "layoutprobe.h"
#include "modalanswerer.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/messagebox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <memory>

using cadrel::MessageBox;

namespace {

// The chrome's header title: the label in the header that shows the window title.
QLabel *headerTitle(QWidget *box)
{
    auto *header = box->findChild<QWidget *>(QStringLiteral("cadrelDialogHeader"));
    return header ? header->findChild<QLabel *>() : nullptr;
}

QPushButton *headerClose(QWidget *box)
{
    auto *header = box->findChild<QWidget *>(QStringLiteral("cadrelDialogHeader"));
    return header ? header->findChild<QPushButton *>() : nullptr;
}

// The body's labels (text and informative text), not the header's.
QList<QLabel *> bodyLabels(QWidget *box)
{
    auto *content = box->findChild<QWidget *>(QStringLiteral("cadrelDialogContent"));
    return content ? content->findChildren<QLabel *>() : QList<QLabel *>();
}

enum class Close { Escape, HeaderClose, Enter };

} // namespace

Q_DECLARE_METATYPE(Close)

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    // However a caller builds it, the box is a chromed, frameless card whose one title is the
    // header's, so a window manager adds no second one.
    void box_wearsTheChromeHoweverMade_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("constructor with texts") << 0;
        QTest::newRow("empty, then setters") << 1;
        QTest::newRow("static question") << 2;
    }

    void box_wearsTheChromeHoweverMade()
    {
        QFETCH(int, way);
        QWidget window;
        window.resize(800, 600);
        window.show();
        const QString title = QStringLiteral("Delete preset");
        bool checked = false;
        const auto check = [&](QWidget *box) {
            QVERIFY(box->property("cadrelDialog").toBool());
            QVERIFY(box->windowFlags().testFlag(Qt::FramelessWindowHint));
            QVERIFY(box->isModal());
            QLabel *titleLabel = headerTitle(box);
            QVERIFY(titleLabel);
            QCOMPARE(titleLabel->text(), title);
            QCOMPARE(box->findChildren<QWidget *>(QStringLiteral("cadrelDialogHeader")).size(), 1);
            checked = true;
        };
        if (way == 2) {
            cadreltest::ModalAnswerer answerer;
            answerer.then([&](QWidget *modal) {
                check(modal);
                qobject_cast<QDialog *>(modal)->reject();
            });
            MessageBox::question(&window, title, QStringLiteral("Delete it?"));
            QVERIFY(answerer.waitAllAnswered());
        } else {
            std::unique_ptr<MessageBox> box;
            if (way == 0) {
                box = std::make_unique<MessageBox>(QMessageBox::Question, title, QStringLiteral("Delete it?"),
                                                   QMessageBox::Yes | QMessageBox::No, &window);
            } else {
                box = std::make_unique<MessageBox>(&window);
                box->setWindowTitle(title);
                box->setText(QStringLiteral("Delete it?"));
                box->addButton(QMessageBox::Yes);
            }
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            check(box.get());
        }
        QVERIFY(checked);
    }

    // A name from a station, a port or a file is shown as typed, whatever format was asked for.
    void outsideText_isShownAsTyped_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("default") << -1;
        QTest::newRow("auto asked") << int(Qt::AutoText);
        QTest::newRow("markdown asked") << int(Qt::MarkdownText);
    }

    void outsideText_isShownAsTyped()
    {
        QFETCH(int, format);
        const QString name = QStringLiteral("<b>Bay 7</b> <img src=x>");
        MessageBox box(QMessageBox::Warning, QStringLiteral("Start"), name, QMessageBox::Ok);
        box.setInformativeText(name);
        if (format >= 0)
            box.setTextFormat(Qt::TextFormat(format));
        const QList<QLabel *> labels = bodyLabels(&box);
        QCOMPARE(labels.size(), 2);
        for (QLabel *label : labels) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), name);
        }
    }

    // What the answer is when the box is closed without its own buttons, or by Enter.
    void closing_givesTheButtonAQuestionPromises_data()
    {
        QTest::addColumn<QStringList>("buttons"); // standard names or "custom:Role:Text"
        QTest::addColumn<QString>("defaultButton");
        QTest::addColumn<Close>("close");
        QTest::addColumn<QString>("clicked"); // empty: no button, the box just closed
        QTest::addColumn<int>("result");

        const QStringList yesNo{QStringLiteral("Yes"), QStringLiteral("No")};
        QTest::newRow("escape on yes/no is no") << yesNo << QString() << Close::Escape << "No" << int(QMessageBox::No);
        QTest::newRow("header close on yes/cancel is cancel")
            << QStringList{QStringLiteral("Yes"), QStringLiteral("Cancel")} << QString() << Close::HeaderClose
            << "Cancel" << int(QMessageBox::Cancel);
        QTest::newRow("a note given no buttons closes with its own ok")
            << QStringList() << QString() << Close::Enter << "OK" << int(QMessageBox::Ok);
        QTest::newRow("escape on a lone ok is ok") << QStringList{QStringLiteral("OK")} << QString() << Close::Escape
                                                   << "OK" << int(QMessageBox::Ok);
        QTest::newRow("enter with no default chosen is the accepting answer")
            << yesNo << QString() << Close::Enter << "Yes" << int(QMessageBox::Yes);
        QTest::newRow("enter gives the chosen default") << yesNo << "No" << Close::Enter << "No" << int(QMessageBox::No);
        QTest::newRow("escape on custom buttons with cancel is cancel")
            << QStringList{QStringLiteral("custom:accept:Restart now"), QStringLiteral("custom:action:Next time"),
                           QStringLiteral("Cancel")}
            << QString() << Close::Escape << "Cancel" << int(QMessageBox::Cancel);
        QTest::newRow("custom accept by enter reads as no standard button")
            << QStringList{QStringLiteral("custom:accept:Restart now"), QStringLiteral("Cancel")} << QString()
            << Close::Enter << "Restart now" << -1;
        QTest::newRow("escape with nothing cancel-like closes with no button")
            << QStringList{QStringLiteral("custom:accept:Start"), QStringLiteral("custom:action:Later")} << QString()
            << Close::Escape << QString() << int(QMessageBox::NoButton);
    }

    void closing_givesTheButtonAQuestionPromises()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QString, defaultButton);
        QFETCH(Close, close);
        QFETCH(QString, clicked);
        QFETCH(int, result);

        MessageBox box(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("Go on?"));
        for (const QString &spec : buttons) {
            if (spec.startsWith(QLatin1String("custom:"))) {
                const QStringList parts = spec.split(QLatin1Char(':'));
                box.addButton(parts.at(2), parts.at(1) == QLatin1String("accept") ? QMessageBox::AcceptRole
                                                                                  : QMessageBox::ActionRole);
            } else if (spec == QLatin1String("Yes")) {
                box.addButton(QMessageBox::Yes);
            } else if (spec == QLatin1String("No")) {
                box.addButton(QMessageBox::No);
            } else if (spec == QLatin1String("OK")) {
                box.addButton(QMessageBox::Ok);
            } else {
                box.addButton(QMessageBox::Cancel);
            }
        }
        if (defaultButton == QLatin1String("No"))
            box.setDefaultButton(QMessageBox::No);

        QTimer::singleShot(0, &box, [&] {
            QVERIFY(box.isVisible());
            switch (close) {
            case Close::Escape:
                QTest::keyClick(&box, Qt::Key_Escape);
                break;
            case Close::Enter:
                QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Return);
                break;
            case Close::HeaderClose:
                QVERIFY(headerClose(&box));
                headerClose(&box)->click();
                break;
            }
        });
        const int returned = box.exec();
        QCOMPARE(returned, result);
        QCOMPARE(box.clickedButton() ? box.clickedButton()->text().remove(QLatin1Char('&')) : QString(), clicked);
    }

    // A question whose answer must be chosen: with no default, Enter leaves it open.
    void noDefault_enterAnswersNothing()
    {
        MessageBox box(QMessageBox::Question, QStringLiteral("Delete all sensors"), QStringLiteral("Remove every sensor?"),
                       QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(static_cast<QPushButton *>(nullptr));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.button(QMessageBox::Yes)->setFocus();
        QTest::keyClick(box.button(QMessageBox::Yes), Qt::Key_Return);
        QVERIFY(box.isVisible());
        QCOMPARE(box.clickedButton(), nullptr);
    }

    // A long warning wraps inside the card at the smallest screen: nothing clipped or on top of
    // another, the buttons inside the box.
    void longText_fitsTheSmallestScreen()
    {
        QWidget window;
        window.resize(1280, 720);
        window.show();
        QString text;
        for (int i = 0; i < 12; ++i)
            text += QStringLiteral("The receiver's read-out protection is on, so its flash can't be written. ");
        MessageBox box(QMessageBox::Warning, QStringLiteral("Read-out protection"), text,
                       QMessageBox::Yes | QMessageBox::No, &window);
        box.setInformativeText(QStringLiteral("Removing the protection erases the whole chip."));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        cadrel::fitDialogToArea(&box, QSize(1280, 720));
        QCoreApplication::processEvents();
        QVERIFY2(box.width() <= 1280 && box.height() <= 720, qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
        const QStringList problems = cadreltest::overlapProblems(&box);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        const QRect yes(box.button(QMessageBox::Yes)->mapTo(&box, QPoint()), box.button(QMessageBox::Yes)->size());
        QVERIFY(box.rect().contains(yes));
    }
};

CADREL_TEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
