/*
 * Serves icon pictures by decoding the image file anew on each request, keeping only the file name
 * and the image's size between calls. The size is read once in the constructor, and an empty one
 * makes the icon null. Painting goes through pixmap, which asks actualSize how large the picture
 * may be.
 */
#include "cadrelui/fileiconengine.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace cadrel {

FileIconEngine::FileIconEngine(const QString &fileName)
    : m_fileName(fileName)
    , m_size(QImageReader(fileName).size())
{
}

void FileIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    // Asks for device pixels, then centres the result in logical ones. A 48 × 24 image in a 32 ×
    // 32 rectangle at ratio 2 is asked for at 64 × 64, comes back at 48 × 24, and is shown as 24 ×
    // 12 at offset (4, 10).
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    QPixmap picture = pixmap(rect.size() * ratio, mode, state);
    if (picture.isNull())
        return;
    picture.setDevicePixelRatio(ratio);
    const QSize shown = picture.deviceIndependentSize().toSize();
    const QRect target(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2,
                                               (rect.height() - shown.height()) / 2),
                       shown);
    painter->drawPixmap(target, picture);
}

QPixmap FileIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State)
{
    const QSize fitted = actualSize(size, mode, QIcon::Off);
    if (fitted.isEmpty())
        return QPixmap();
    QImage image(m_fileName);
    if (image.isNull())
        return QPixmap();
    // The fitted size already has the image's proportions, so ignoring them here distorts nothing.
    if (image.size() != fitted)
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap picture = QPixmap::fromImage(std::move(image));
    // Disabled, active and selected looks come from the application's style; if it gives none, the
    // plain picture serves.
    if (mode != QIcon::Normal && qApp) {
        QStyleOption option;
        option.palette = QApplication::palette();
        const QPixmap styled = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        if (!styled.isNull())
            return styled;
    }
    return picture;
}

QSize FileIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    // As a plain file icon: never larger than the image, the image's proportions kept.
    if (m_size.isEmpty())
        return QSize();
    if (size.width() >= m_size.width() && size.height() >= m_size.height())
        return m_size;
    // A 256 × 128 image asked for at 64 × 64 gives 64 × 32.
    return m_size.scaled(size, Qt::KeepAspectRatio);
}

QList<QSize> FileIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    if (m_size.isEmpty())
        return {};
    return {m_size};
}

bool FileIconEngine::isNull()
{
    return m_size.isEmpty();
}

QIconEngine *FileIconEngine::clone() const
{
    return new FileIconEngine(*this);
}

QString FileIconEngine::key() const
{
    return QStringLiteral("cadrel-file");
}

QIcon FileIconEngine::icon(const QString &fileName)
{
    return QIcon(new FileIconEngine(fileName));
}

} // namespace cadrel
