#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

namespace rigvane {

// Shows how to open the motion browser panel on a phone: the panel's address as a QR code to
// scan, the same address as text with a button that copies it, and three short steps.
class MotionWebDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MotionWebDialog(const QString &url, QWidget *parent = nullptr);

    // The QR code of text, about size pixels wide; null when the text cannot be encoded.
    static QPixmap renderQrCode(const QString &text, int size);

public Q_SLOTS:
    void copyUrl();

private:
    QString m_url;
};

} // namespace rigvane
