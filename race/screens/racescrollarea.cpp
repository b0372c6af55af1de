#include "race/screens/racescrollarea.h"

#include <QScrollArea>
#include <QWidget>

namespace rigvane {

QScrollArea *raceScrollArea(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    content->setObjectName(QStringLiteral("rcScrollBody"));
    content->setStyleSheet(QStringLiteral("QWidget#rcScrollBody { background: transparent; }"));
    area->setWidget(content);
    return area;
}

} // namespace rigvane
