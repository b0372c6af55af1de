#pragma once

#include <QIconEngine>
#include <QString>

namespace cadrel {

// An icon read from its image file each time a picture of it is asked for, and kept nowhere.
// For the window icon: the platform takes its picture when a window is made, and a plain
// file icon would hold the whole decoded image for the rest of the run.
class FileIconEngine : public QIconEngine
{
public:
    explicit FileIconEngine(const QString &fileName);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;
    QIconEngine *clone() const override;
    QString key() const override;

    // The icon of the file, read on demand.
    static QIcon icon(const QString &fileName);

private:
    QString m_fileName;
    QSize m_size; // the image's own size; empty when it cannot be read
};

} // namespace cadrel
