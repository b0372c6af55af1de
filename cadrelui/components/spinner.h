#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace cadrel {

// A turning quarter arc over a faint ring, shown while something is busy. Under reduced motion
// it stands still unless told to turn regardless.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    Spinner(QWidget *parent, int size, const QColor &color);

    qreal angle() const { return m_angle; }
    QColor color() const { return m_color; }
    bool forceAnimation() const { return m_forceAnimation; }
    bool isTurning() const;

    void setForceAnimation(bool force);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    QColor m_color;
    qreal m_angle = 0;
    bool m_forceAnimation = false;
    QVariantAnimation *m_rotation = nullptr;
};

} // namespace cadrel
