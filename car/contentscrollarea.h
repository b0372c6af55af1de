#pragma once

#include <QScrollArea>

namespace rigvane {

// A frameless, transparent scroll area that asks for the whole size of its content, so a
// window built around it shows everything when the screen has room and scrolls (instead of
// squeezing rows over each other) when it has not.
class ContentScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit ContentScrollArea(QWidget *content, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace rigvane
