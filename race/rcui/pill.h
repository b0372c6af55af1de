#pragma once

#include <QAbstractButton>

namespace cadrel::race {

// A rounded, clickable pill: an optional dot, a text, an optional sub-text and trailing dot.
// Dot kinds: 0 none, 2 ring, 3 bright green, any other green.
class Pill : public QAbstractButton
{
    Q_OBJECT

public:
    Pill(QWidget *parent, bool outlined = false);

    void setContent(const QString &text, const QString &subText, int dotKind);
    void setSelected(bool selected);
    void setTrailingDot(bool on);

    QString subText() const { return m_subText; }
    int dotKind() const { return m_dotKind; }
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    // Room for the dot and a few letters: narrower rows elide the text, never clip it.
    QSize minimumSizeHint() const override;

    // The texts as drawn at the pill's width: the sub-text goes first, then the text elides.
    struct Shown
    {
        QString text;
        QString subText;
        bool cut = false;
    };
    Shown shownTexts(int width) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int textStart() const { return m_dotKind != 0 ? 30 : 16; }
    int rightPadding() const { return m_dotKind != 0 ? 14 : 16; }
    int trailingRoom() const { return m_trailingDot ? 16 : 0; }
    // A cut text carries its whole self in the tooltip.
    void updateToolTip();

    QString m_text;
    QString m_subText;
    int m_dotKind = 0;
    bool m_selected = false;
    bool m_outlined = false;
    bool m_trailingDot = false;
    bool m_hovered = false;
};

} // namespace cadrel::race
