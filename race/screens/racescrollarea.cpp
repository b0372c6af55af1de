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
    // The application's style sheet leaves every scroll area and its body transparent.
    content->setObjectName(QStringLiteral("rcScrollBody"));
    area->setWidget(content);
    return area;
}

} // namespace rigvane
