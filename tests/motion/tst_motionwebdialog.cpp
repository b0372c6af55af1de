/*
 * Checks the motion web dialog and the QR code it draws, through the static renderer and through a
 * real dialog whose widgets are found by object name. A renderer test fixes the pixel arithmetic,
 * then dialog tests click the real buttons and read the result from signals and the system
 * clipboard. The object names are part of the contract, because a renamed widget makes findChild
 * return null.
 */
#include "testmain.h"

#include "motion/motionwebdialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <qrcodegen/qrcodegen.hpp>

using rigvane::MotionWebDialog;

namespace {

// Encodes with the library directly, apart from the dialog, so a table row with the wrong module
// count fails before its pixel figures are used. Text too long for any version makes encodeText
// throw, so only encodable text may be passed.
int modulesOf(const QString &text)
{
    return qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::MEDIUM)
        .getSize();
}

} // namespace

class TestMotionWebDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { cadreltest::failOnUnexpectedWarnings(); }

    void renderQrCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("modules");
        QTest::addColumn<int>("pixels");
        // The side is the largest whole multiple of the module count that fits: 180 / 25 gives 7
        // pixels a module, so 175, and 180 / 21 gives 8, so 168. At size 10 the division gives 0,
        // and one pixel a module is the floor, so the image outgrows the request.
        QTest::newRow("25 modules at 180") << "http://192.168.1.20:8090" << 180 << 25 << 175;
        QTest::newRow("empty text, smallest code") << "" << 180 << 21 << 168;
        QTest::newRow("smaller than the modules") << "http://192.168.1.20:8090" << 10 << 25 << 25;
    }
    void renderQrCode()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(int, modules);
        QFETCH(int, pixels);
        QCOMPARE(modulesOf(text), modules);
        const QImage image = MotionWebDialog::renderQrCode(text, size).toImage();
        QCOMPARE(image.size(), QSize(pixels, pixels));
        // No quiet zone: the finder pattern's dark corner is the first pixel, and each module
        // is a whole square of one colour.
        const int m = pixels / modules;
        // With m = 7 the samples on the diagonal are 0 and 6 (first module), 7 and 13 (second),
        // and 14 (third). Testing both ends of a module catches blurred or shifted edges.
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(m - 1, m - 1)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(m, m)), QColor(Qt::white));   // the ring inside the finder
        QCOMPARE(QColor(image.pixel(2 * m - 1, 2 * m - 1)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(2 * m, 2 * m)), QColor(Qt::black));   // its centre block
    }

    void dialog_showsAddressCodeAndSteps()
    {
        const QString url = QStringLiteral("http://192.168.1.20:8090");
        MotionWebDialog dialog(url);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Motion System Web Panel"));
        QCOMPARE(dialog.findChild<QLabel *>("motionWebHeading")->text(),
                 QStringLiteral("Open the Web Panel on your phone"));
        const QLabel *qr = dialog.findChild<QLabel *>("motionWebQr");
        QCOMPARE(qr->pixmap().size(), QSize(175, 175));
        const QLabel *address = dialog.findChild<QLabel *>("motionWebAddress");
        QCOMPARE(address->text(), url);
        QVERIFY(address->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(dialog.findChild<QLabel *>("motionWebSteps")->text().startsWith(
            QStringLiteral("1. Make sure the phone is on the same WiFi network as this PC\n\n2. ")));

        // The spy has to exist before the click, since the signal is emitted while the click is
        // handled.
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.findChild<QPushButton *>("motionWebClose")->click();
        QCOMPARE(accepted.count(), 1);
    }

    // Too long for any QR version: the text stands in, and the address still copies exactly.
    void dialog_addressTooLongForQr()
    {
        const QString url = QStringLiteral("http://192.168.1.20:8090/") + QString(3000, QLatin1Char('x'));
        QVERIFY(MotionWebDialog::renderQrCode(url, 180).isNull());
        MotionWebDialog dialog(url);
        const QLabel *qr = dialog.findChild<QLabel *>("motionWebQr");
        QVERIFY(qr->pixmap().isNull());
        QCOMPARE(qr->text(), QStringLiteral("QR Code unavailable"));
        // Known other text goes in first, so a button that copies nothing cannot pass on a
        // leftover value.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        dialog.findChild<QPushButton *>("motionWebCopy")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), url);
    }

    void copyUrl_copiesExactlyTheAddress()
    {
        const QString url = QStringLiteral("http://10.0.0.7:8093");
        MotionWebDialog dialog(url);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        dialog.findChild<QPushButton *>("motionWebCopy")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), url);
    }
};

CADREL_TEST_MAIN(TestMotionWebDialog)
#include "tst_motionwebdialog.moc"
