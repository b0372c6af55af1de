#pragma once

#include "cadrelui/components/paintbands.h"

#include <QEvent>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QPair>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

// Which widgets paint, and how often, while a figure is taken (the benches' --paints): installed
// on the application, it counts every paint event by class and object name.
class PaintCounter : public QObject
{
public:
    QHash<QString, int> counts;
    // The pixels each painted, beside its count: a few large repaints cost more than many small.
    QHash<QString, qint64> pixels;
    // The window's bottom widget (the backdrop): each rectangle it repaints is told by the
    // smallest widget over it that covers it whole, the likely source of that repaint.
    QWidget *bottom = nullptr;
    QHash<QString, int> bottomCounts;

    void print(int seconds) const
    {
        printCounts(counts, seconds, "paints/s ", &pixels);
        if (!bottomCounts.isEmpty()) {
            std::printf("         repaints that reach the backdrop, by the smallest widget covering them:\n");
            printCounts(bottomCounts, seconds, "reaches/s");
        }
    }

protected:
    static void printCounts(const QHash<QString, int> &table, int seconds, const char *unit,
                            const QHash<QString, qint64> *pixelTable = nullptr)
    {
        QList<QPair<int, QString>> sorted;
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            sorted.append({it.value(), it.key()});
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        for (int i = 0; i < std::min<qsizetype>(20, sorted.size()); ++i) {
            if (pixelTable) {
                std::printf("           %6.1f %s %8.1f kpx/s  %s\n", sorted[i].first / double(seconds),
                            unit, pixelTable->value(sorted[i].second) / 1000.0 / seconds,
                            qPrintable(sorted[i].second));
            } else {
                std::printf("           %6.1f %s  %s\n", sorted[i].first / double(seconds), unit,
                            qPrintable(sorted[i].second));
            }
        }
    }

    static QString nameOf(const QObject *watched)
    {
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
        return QString::fromLatin1(watched->metaObject()->className())
            + (name.isEmpty() ? QString() : QLatin1Char(' ') + name);
    }

    void countBottom(const QPaintEvent *paint)
    {
        for (const QRect &rect : paint->region()) {
            QWidget *over = bottom->childAt(rect.center());
            while (over && over != bottom
                   && !QRect(over->mapTo(bottom, QPoint(0, 0)), over->size()).contains(rect))
                over = over->parentWidget();
            ++bottomCounts[over && over != bottom ? nameOf(over) : QStringLiteral("the backdrop itself")];
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (watched == bottom)
                countBottom(static_cast<QPaintEvent *>(event));
            const QString key = nameOf(watched);
            ++counts[key];
            pixels[key] += cadrel::regionArea(static_cast<QPaintEvent *>(event)->region());
        }
        return false;
    }
};

