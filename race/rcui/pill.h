#pragma once

#include <QAbstractButton>

namespace rcui {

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

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_subText;
    int m_dotKind = 0;
    bool m_selected = false;
    bool m_outlined = false;
    bool m_trailingDot = false;
    bool m_hovered = false;
};

} // namespace rcui
