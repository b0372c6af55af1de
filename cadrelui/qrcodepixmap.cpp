/*
 * Encodes a string with qrcodegen, paints the dark modules as black squares on a white image and
 * returns it as a pixmap, or a null pixmap when the encoder throws.
 */
#include "cadrelui/qrcodepixmap.h"

#include <QImage>
#include <QPainter>

#include <qrcodegen/qrcodegen.hpp>

namespace cadrel {

QPixmap qrCodePixmap(const QString &text, int size)
{
    const QByteArray utf8 = text.toUtf8();
    try {
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeText(utf8.constData(),
                                                                     qrcodegen::QrCode::Ecc::MEDIUM);
        const int modules = code.getSize();
        // Rounds down to whole pixels, so the image can come out smaller than asked: 29 modules in
        // a size of 200 get 6 px each, 174 px in all.
        const int module = qMax(1, size / modules);
        QImage image(modules * module, modules * module, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (int y = 0; y < modules; ++y) {
            for (int x = 0; x < modules; ++x) {
                if (code.getModule(x, y))
                    painter.drawRect(x * module, y * module, module, module);
            }
        }
        painter.end();
        return QPixmap::fromImage(image);
    } catch (const std::exception &) {
        // Too long for the largest version: the caller shows a text instead.
        return QPixmap();
    }
}

} // namespace cadrel
