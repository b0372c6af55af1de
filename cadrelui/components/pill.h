#pragma once

#include <QStaticText>
#include <QWidget>

namespace cadrel {

class PaintCache;
class PulseTimer;

// A capsule that shows a state: the status pill (tone colours, a dot and one text) or the header
// pill (surface with a border, a tone dot, a label and a value).
class Pill : public QWidget
{
    Q_OBJECT
public:
    enum Kind : int { Status = 0, Header = 1 };

    explicit Pill(QWidget *parent = nullptr, int kind = Status);

    int kind() const { return m_kind; }
    int tone() const { return m_tone; }
    QString text() const { return m_text; }
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    bool isPulsing() const { return m_pulsing; }
    bool isDotVisible() const { return m_dotVisible; }
    bool isClickable() const { return m_clickable; }
    int pillHeight() const { return m_height; }
    int pulsePeriod() const { return m_pulsePeriod; }
    qreal dotOpacity() const { return m_dotOpacity; }

    void setTone(int tone);
    void setText(const QString &text);
    void setLabelValue(const QString &label, const QString &value);
    void setPulsing(bool pulsing);
    void setPulsePeriod(int ms);
    void setDotVisible(bool visible);
    void setHeight(int pixels);
    void setClickable(bool clickable);

    // The pulse at a phase from 0 to 1; its clock calls it, and tests step it directly. Only
    // the dot repaints, and only when its shade changes.
    void setPulsePhase(qreal phase);
    // Where the dot is painted, in the pill's coordinates; empty without a dot.
    QRect dotRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int statusStartX() const;
    QFont statusFont() const;
    void updateAnimation();
    // The texts laid out once per text and font, not on every paint.
    void prepareTexts();
    // The header pill's dot, in the pill's coordinates.
    void paintHeaderDot(QPainter &p) const;
    // The capsule and its texts, without the pulsing dot.
    void paintFace(QPainter &p) const;
    void paintStatusDot(QPainter &p) const;
    // A dot of colour at the pulse's opacity, centred at x on the pill's middle line.
    void paintDot(QPainter &p, const QColor &color, qreal x, qreal radius) const;

    const int m_kind;
    int m_tone = 0;
    QString m_text;
    QString m_label;
    QString m_value;
    bool m_pulsing = false;
    bool m_dotVisible = true;
    bool m_clickable = false;
    bool m_hovered = false;
    int m_height;
    int m_pulsePeriod = 900;
    qreal m_dotOpacity = 1.0;
    PulseTimer *m_pulse = nullptr;
    QStaticText m_textLayout;
    QStaticText m_labelLayout;
    QStaticText m_valueLayout;
    bool m_textsPrepared = false;
    // The face as last painted: the backdrop's steps repaint through the pill.
    PaintCache *m_face;
};

} // namespace cadrel
