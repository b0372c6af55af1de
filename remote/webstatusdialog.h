#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

class QLabel;

namespace rigvane {

class WebSocketServer;

// Tells the user how to connect the phone app: the address to type in large letters, a QR code
// of the WebSocket address, a button that copies the address and three short steps. Reads the
// server's port once, when built; changes nothing.
class WebStatusDialog : public QDialog
{
    Q_OBJECT

public:
    explicit WebStatusDialog(WebSocketServer *server, QWidget *parent = nullptr);

    static QString pickLanAddress();
    static QPixmap renderQrCode(const QString &text, int size);

    QString address() const { return m_address; }
    QString url() const { return m_url; }

private:
    void buildUi();

    WebSocketServer *m_server;
    QString m_address;
    QString m_url;
    QLabel *m_qrLabel = nullptr;
    QLabel *m_addressLabel = nullptr;
};

} // namespace rigvane
