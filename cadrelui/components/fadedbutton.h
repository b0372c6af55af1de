#pragma once

#include <QPushButton>

namespace cadrel {

class PaintCache;

// A push button that can look inactive while it stays clickable: drawn at a lower opacity, as
// an opacity effect draws a widget, but from a picture of its own face. An effect renders the
// whole button again whenever anything under it repaints (the backdrop's steps); the picture is
// made again only when the button's look changes.
class FadedButton : public QPushButton
{
    Q_OBJECT
public:
    explicit FadedButton(const QString &text, QWidget *parent = nullptr);

    // 1 draws the button as any other; below it, faded to that opacity.
    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }
    bool isFaded() const { return m_opacity < 1.0; }
    // How many times the faded face was painted: tests tell a blit from a paint.
    int picturesMade() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_opacity = 1.0;
    PaintCache *m_face;
};

} // namespace cadrel
