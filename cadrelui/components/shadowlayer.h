#pragma once

#include <QWidget>

namespace cadrel {

// A transparent layer at the bottom of a parent's stacking order that paints the shadows of all
// the parent's cards, so that a shadow may fall on a neighbour's shadow but never on a card.
class ShadowLayer : public QWidget
{
    Q_OBJECT
public:
    // The parent's layer, found among its children or created; none when the parent is none.
    static ShadowLayer *ensure(QWidget *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit ShadowLayer(QWidget *parent);
};

} // namespace cadrel
