#pragma once

#include <QColor>
#include <QWidget>

namespace cadrel {

// A rounded tile with initials, in one of four colour styles.
class Monogram : public QWidget
{
    Q_OBJECT
public:
    enum Style : int { Red = 0, Blue = 1, Neutral = 2, Outline = 3 };

    Monogram(const QString &text, int style, int size, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    int style() const { return m_style; }
    int radius() const { return m_radius; }
    QColor textColor() const { return m_textColor; }

    // A valid colour replaces the style's text colour; the owner repaints.
    void setTextColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_style;
    int m_size;
    int m_radius;
    QColor m_textColor;
};

} // namespace cadrel
