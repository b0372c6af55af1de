#pragma once

#include <QHash>
#include <QVector>
#include <QWidget>

#include <array>

namespace cadrel {

class PaintCache;

// A transparent layer at the bottom of a parent's stacking order that paints the shadows of all
// the parent's cards, so that a shadow may fall on a neighbour's shadow but never on a card.
class ShadowLayer : public QWidget
{
    Q_OBJECT
public:
    // The parent's layer, found among its children or created; none when the parent is none.
    static ShadowLayer *ensure(QWidget *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Repaints what changed of the shadows since the last call: a card that moved, resized,
    // appeared, went, or changed how it casts. A value changing inside a card repaints nothing
    // here, though it runs the layouts up to the page.
    void refresh();

    // Pictures kept of the cards' shadows, a few pieces a card; tests tell a blit from a paint.
    int picturesMade() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // One card's shadow as it was last asked for: where it falls and how it is drawn.
    struct Cast
    {
        const QObject *card;
        QRect bounds;
        int look;
        bool operator==(const Cast &other) const
        {
            return card == other.card && bounds == other.bounds && look == other.look;
        }
    };

    explicit ShadowLayer(QWidget *parent);
    QVector<Cast> casts() const;

    // The shadow of a card as pictures of the pieces it can show in: the strips around the card
    // and its rounded corners; what falls under the rest of its body the card itself hides.
    using Strips = std::array<PaintCache *, 8>;
    Strips &stripsOf(const QObject *card);
    void dropStrips(const QObject *card);

    QVector<Cast> m_shown;
    QHash<const QObject *, Strips> m_strips;
    int m_droppedPictures = 0;
};

} // namespace cadrel
