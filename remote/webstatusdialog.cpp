/*
 * Builds the whole dialog inside its constructor: the LAN address and the server's port are joined
 * into a WebSocket URL, which is drawn as a QR code above the bare address and the written steps.
 * Address and URL are kept as text, so the accessors go on returning what is on screen even if the
 * network changes while the dialog is open. The widgets are children of the dialog, so Qt deletes
 * them with it. The two static helpers forward to shared functions and need no dialog.
 */
#include "remote/webstatusdialog.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/qrcodepixmap.h"
#include "core/lanaddress.h"
#include "remote/websocketserver.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

WebStatusDialog::WebStatusDialog(WebSocketServer *server, QWidget *parent)
    : QDialog(parent)
    , m_server(server)
{
    setObjectName(QStringLiteral("webStatusDialog"));
    setWindowTitle(tr("Connect from Mobile Device"));
    setMinimumWidth(400);
    buildUi();
    cadrel::applyDialogChrome(this, QString());
}

QString WebStatusDialog::pickLanAddress()
{
    // The namespace qualifier is needed: inside the class the bare name finds this static method
    // first, and the call would recurse without end.
    return rigvane::pickLanAddress();
}

QPixmap WebStatusDialog::renderQrCode(const QString &text, int size)
{
    return cadrel::qrCodePixmap(text, size);
}

void WebStatusDialog::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->setContentsMargins(24, 24, 24, 24);

    // The chrome's header carries the title; the label stays for the layout's rhythm.
    auto *title = new QLabel(tr("Connect from Mobile Device"), this);
    title->setObjectName(QStringLiteral("webStatusTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold; color: %1;")
                             .arg(QStringLiteral("#0F1720")));
    title->setAlignment(Qt::AlignCenter);
    title->hide();
    layout->addWidget(title);

    m_address = pickLanAddress();
    // A null server is accepted and gives port 0, so the dialog still opens, with a URL that ends
    // in ":0".
    const quint16 port = m_server ? m_server->serverPort() : 0;
    m_url = QStringLiteral("ws://%1:%2").arg(m_address).arg(port);

    m_qrLabel = new QLabel(this);
    m_qrLabel->setObjectName(QStringLiteral("webStatusQr"));
    m_qrLabel->setStyleSheet(QStringLiteral("background: white; border-radius: 8px; padding: 12px;"));
    m_qrLabel->setAlignment(Qt::AlignCenter);
    const QPixmap code = renderQrCode(m_url, 180);
    // A null pixmap means no code could be drawn. The label then shows a sentence instead, and the
    // address below it can still be typed by hand.
    if (code.isNull()) {
        m_qrLabel->setTextFormat(Qt::PlainText);
        m_qrLabel->setText(tr("QR Code unavailable"));
    } else {
        m_qrLabel->setPixmap(code);
    }
    layout->addWidget(m_qrLabel, 0, Qt::AlignHCenter);

    m_addressLabel = new QLabel(m_address, this);
    m_addressLabel->setObjectName(QStringLiteral("webStatusAddress"));
    m_addressLabel->setTextFormat(Qt::PlainText);
    m_addressLabel->setStyleSheet(
        QStringLiteral("font-size: 16pt; font-family: 'Geist Mono'; color: %1; padding: 8px;")
            .arg(QStringLiteral("#0F1720")));
    m_addressLabel->setAlignment(Qt::AlignCenter);
    m_addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_addressLabel);

    auto *copy = new QPushButton(tr("Copy IP"), this);
    copy->setObjectName(QStringLiteral("webStatusCopy"));
    copy->setCursor(Qt::PointingHandCursor);
    connect(copy, &QPushButton::clicked, this, [this] {
        // Copies the label's text, which is the address without the scheme or port that the QR
        // code carries.
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(m_addressLabel->text());
    });
    layout->addWidget(copy, 0, Qt::AlignHCenter);

    auto *hairline = new QFrame(this);
    hairline->setFrameShape(QFrame::NoFrame);
    hairline->setProperty("hairline", true);
    hairline->setFixedHeight(1);
    layout->addWidget(hairline);

    auto *steps = new QLabel(
        tr("To connect from your mobile device:\n\n1. Download \"Quennel Rigvane\" from the\n"
           "   App Store or Google Play\n\n2. Open the app and tap \"Connect with Custom IP\"\n\n"
           "3. Enter the IP address shown above,\n   or scan the QR code"),
        this);
    steps->setObjectName(QStringLiteral("webStatusSteps"));
    // Plain text keeps the line breaks and the indents of the steps, which rich text would fold
    // into single spaces.
    steps->setTextFormat(Qt::PlainText);
    steps->setWordWrap(true);
    steps->setStyleSheet(QStringLiteral("font-size: 10pt; color: %1; line-height: 1.5;")
                             .arg(QStringLiteral("#5B6675")));
    layout->addWidget(steps);

    // Takes up spare height when the dialog is enlarged, so the Close button stays at the bottom
    // edge.
    layout->addStretch();

    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("webStatusClose"));
    close->setCursor(Qt::PointingHandCursor);
    close->setMinimumWidth(120);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignHCenter);
}

} // namespace rigvane
