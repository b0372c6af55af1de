/*
 * Runs the terms-of-use prompt against the application's settings and checks when it appears and
 * what it leaves behind. ensureAccepted() blocks in a modal dialog, so the answer is queued in a
 * ModalAnswerer before the call. Agreement stores disclaimer/accepted as true, and from then on
 * the call returns without showing a dialog.
 */
#include "testmain.h"

#include "modalanswerer.h"

#include "car/disclaimerdialog.h"

#include <QLabel>
#include <QSettings>

using rigvane::DisclaimerDialog;

class TestDisclaimerDialog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        cadreltest::failOnUnexpectedWarnings();
        // Removing the group drops an answer stored by an earlier test; an accepted one would keep
        // the prompts expected here from opening.
        QSettings().remove(QStringLiteral("disclaimer"));
    }

    void declined_keepsKeyUnsetAndAsksAgain_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Decline") << false;
        QTest::newRow("Escape or close") << true;
    }
    void declined_keepsKeyUnsetAndAsksAgain()
    {
        QFETCH(bool, escape);
        cadreltest::ModalAnswerer answerer;
        if (escape)
            answerer.reject();
        else
            answerer.answer(QStringLiteral("Decline"));
        QVERIFY(!DisclaimerDialog::ensureAccepted(nullptr));
        QVERIFY(answerer.waitAllAnswered());
        QVERIFY(!QSettings().contains(QStringLiteral("disclaimer/accepted")));
        QVERIFY(!DisclaimerDialog::isAccepted());

        // A refusal is not remembered, so the second call has to ask again, which makes two
        // dialogs seen.
        answerer.answer(QStringLiteral("Decline"));
        QVERIFY(!DisclaimerDialog::ensureAccepted(nullptr));
        QCOMPARE(answerer.seen().size(), 2);
    }

    // The terms themselves and the two buttons: no label of its own explains Decline.
    void terms_carryNoNoteOnDecline()
    {
        DisclaimerDialog dialog;
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("declineMeaning")));
        // findChildren() searches the whole tree, and the dialog need not be shown for it.
        const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
        for (QLabel *label : labels)
            QVERIFY2(!label->text().contains(QStringLiteral("Decline")), qPrintable(label->text()));
    }

    void agreed_storesKeyAndIsNotAskedAgain()
    {
        cadreltest::ModalAnswerer answerer;
        answerer.answer(QStringLiteral("I Agree"));
        QVERIFY(DisclaimerDialog::ensureAccepted(nullptr));
        QCOMPARE(answerer.last().title, QStringLiteral("VEQ Rigvane — Terms of Use"));
        QVERIFY(answerer.last().buttons.contains(QStringLiteral("Decline")));
        QCOMPARE(QSettings().value(QStringLiteral("disclaimer/accepted")), QVariant(true));
        QVERIFY(DisclaimerDialog::isAccepted());

        // Accepted: nothing is shown; the queued answer stays unused.
        answerer.reject();
        QVERIFY(DisclaimerDialog::ensureAccepted(nullptr));
        // One answer still pending and one dialog seen: the second call opened nothing.
        QCOMPARE(answerer.pending(), 1);
        QCOMPARE(answerer.seen().size(), 1);
    }

    void storedFalse_behavesAsMissing()
    {
        // The key being present is not enough; its value has to be true.
        QSettings().setValue(QStringLiteral("disclaimer/accepted"), false);
        QVERIFY(!DisclaimerDialog::isAccepted());
        cadreltest::ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Decline"));
        QVERIFY(!DisclaimerDialog::ensureAccepted(nullptr));
        QCOMPARE(answerer.seen().size(), 1);
    }
};

CADREL_TEST_MAIN(TestDisclaimerDialog)
#include "tst_disclaimerdialog.moc"
