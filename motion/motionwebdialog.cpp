/*
 * Builds one column of widgets in the constructor: heading, QR code, address, copy button, steps
 * and close button. The address passed in goes straight to the QR code and the label, while the
 * stored copy serves the clipboard. Nothing here changes the address afterwards, so a new one
 * needs a new dialog.
 */
#include "motion/motionwebdialog.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/qrcodepixmap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// Both colours are kept as text because they are put into style sheets with arg(). Ink is also the
// background of the close button.
const QString Ink = QStringLiteral("#0F1720");
const QString Muted = QStringLiteral("#5B6675");

} // namespace

MotionWebDialog::MotionWebDialog(const QString &url, QWidget *parent)
    : QDialog(parent)
    , m_url(url)
{
    setObjectName(QStringLiteral("motionWebDialog"));
    setWindowTitle(tr("Motion System Web Panel"));
    setMinimumWidth(400);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->setContentsMargins(24, 24, 24, 24);

    auto *heading = new QLabel(tr("Open the Web Panel on your phone"), this);
    heading->setObjectName(QStringLiteral("motionWebHeading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(
        QStringLiteral("font-size: 14pt; font-weight: bold; color: %1;").arg(Ink));
    layout->addWidget(heading);

    auto *qr = new QLabel(this);
    qr->setObjectName(QStringLiteral("motionWebQr"));
    qr->setAlignment(Qt::AlignCenter);
    qr->setStyleSheet(QStringLiteral("background: white; border-radius: 8px; padding: 12px;"));
    // 180 is the size asked for the code alone; the label's 12 px padding comes on top, and its
    // white surround helps a phone camera find the edge of the code.
    const QPixmap code = renderQrCode(url, 180);
    // A null pixmap means the address could not be encoded. The label then says so in words, and
    // the address below can still be typed or copied.
    if (code.isNull()) {
        qr->setTextFormat(Qt::PlainText);
        qr->setText(tr("QR Code unavailable"));
    } else {
        qr->setPixmap(code);
    }
    layout->addWidget(qr, 0, Qt::AlignHCenter);

    auto *address = new QLabel(url, this);
    address->setObjectName(QStringLiteral("motionWebAddress"));
    // Without this the label would guess the format and could render an address that looks like
    // markup; plain text shows it character for character.
    address->setTextFormat(Qt::PlainText);
    address->setAlignment(Qt::AlignCenter);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address->setStyleSheet(
        QStringLiteral("font-size: 13pt; font-family: 'Geist Mono'; color: %1; padding: 8px;")
            .arg(Ink));
    layout->addWidget(address);

    auto *copy = new QPushButton(tr("Copy URL"), this);
    copy->setObjectName(QStringLiteral("motionWebCopy"));
    copy->setCursor(Qt::PointingHandCursor);
    connect(copy, &QPushButton::clicked, this, &MotionWebDialog::copyUrl);
    layout->addWidget(copy, 0, Qt::AlignHCenter);

    auto *steps = new QLabel(
        tr("1. Make sure the phone is on the same WiFi network as this PC\n\n"
           "2. Scan the QR code with the phone camera — the panel opens in the\n"
           "   browser (no app needed) — or type the URL by hand\n\n"
           "3. DOF tests, actuator bars and settings work live from the phone"),
        this);
    steps->setObjectName(QStringLiteral("motionWebSteps"));
    steps->setTextFormat(Qt::PlainText);
    steps->setWordWrap(true);
    steps->setStyleSheet(QStringLiteral("font-size: 10pt; color: %1;").arg(Muted));
    layout->addWidget(steps);

    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("motionWebClose"));
    close->setCursor(Qt::PointingHandCursor);
    // The text colour as a hex value, so the dark theme turns it dark on the light button.
    close->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; border-radius: 6px; "
                       "padding: 10px 24px; font-size: 10pt; font-weight: bold; }"
                       "QPushButton:hover { background: #C81F24; }")
            .arg(Ink));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignHCenter);

    cadrel::applyDialogChrome(this, QString());
}

// Uses no dialog state, so a code can be rendered and checked for null without building a dialog.
QPixmap MotionWebDialog::renderQrCode(const QString &text, int size)
{
    return cadrel::qrCodePixmap(text, size);
}

void MotionWebDialog::copyUrl()
{
    // Copies the stored address, not the label's text or its selection. Without a clipboard object
    // the click does nothing.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_url);
}

} // namespace rigvane
