#pragma once

#include <QEvent>
#include <QHash>
#include <QPaintEvent>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>

// Which widgets paint, and how often, while a figure is taken (the benches' --paints): installed
// on the application, it counts every paint event and the pixels it asks for, by class and object
// name.
class PaintCounter : public QObject
{
public:
    QHash<QString, int> counts;
    QHash<QString, qint64> pixels;

    void print(int seconds) const
    {
        QList<QPair<int, QString>> sorted;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            sorted.append({it.value(), it.key()});
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        for (int i = 0; i < std::min<qsizetype>(20, sorted.size()); ++i)
            std::printf("           %6.1f paints/s %8.1f kpx/s  %s\n", sorted[i].first / double(seconds),
                        pixels.value(sorted[i].second) / 1000.0 / seconds, qPrintable(sorted[i].second));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // A widget without a name is told by the nearest ancestor that has one or a class
            // of the program's own.
            QString name = watched->objectName();
            if (name.isEmpty()) {
                for (QObject *up = watched->parent(); up && name.isEmpty(); up = up->parent()) {
                    const QString upClass = QString::fromLatin1(up->metaObject()->className());
                    if (!up->objectName().isEmpty() && !up->objectName().startsWith(QLatin1String("qt_")))
                        name = QLatin1String("in ") + up->objectName();
                    else if (upClass.contains(QLatin1String("::")))
                        name = QLatin1String("in ") + upClass;
                }
            }
            const QString key = QString::fromLatin1(watched->metaObject()->className())
                + (name.isEmpty() ? QString() : QLatin1Char(' ') + name);
            ++counts[key];
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                pixels[key] += qint64(rect.width()) * rect.height();
        }
        return false;
    }
};

