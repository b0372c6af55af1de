#pragma once

#include <QFrame>
#include <QList>

class QAbstractButton;
class QLabel;
class QVariantAnimation;

namespace cadrel {

class Hamburger;
class Highlight;
class NavButton;
class PaintCache;

// The main window's navigation column: the logo, four page items under a sliding highlight, the
// theme and Info items and a card with the collapse button and the version. It only emits what
// the user asked for; the window decides and calls the setters.
class Sidebar : public QFrame
{
    Q_OBJECT

public:
    static constexpr int ExpandedWidth = 236;
    static constexpr int CollapsedWidth = 76;

    explicit Sidebar(const QString &versionText, QWidget *parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    bool isCollapsed() const { return m_collapsed; }

    // Marks the page item active; a negative index marks the Info item instead.
    void setCurrentIndex(int index, bool animate = true);
    void setItemLive(int index, bool live);
    void setCollapsed(bool collapsed, bool animate = true);

    const QList<NavButton *> &items() const { return m_items; }
    NavButton *infoItem() const { return m_infoItem; }
    NavButton *themeItem() const { return m_themeItem; }
    QWidget *highlight() const;
    QAbstractButton *collapseButton() const;
    QLabel *bigLogo() const { return m_bigLogo; }
    QLabel *smallLogo() const { return m_smallLogo; }
    QLabel *caption() const { return m_caption; }
    QLabel *versionLabel() const { return m_version; }

signals:
    void navigate(int index);
    void infoRequested();
    void themeToggleRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Whether the highlight slides and the width animates; the kit's motion switch unless a test
    // says otherwise.
    virtual bool motionEnabled() const;

private:
    void placeHighlight(bool animate);
    // A live dot that rests on the plate under the current item sits on its solid colour.
    void placeLiveDotsOnPlate();
    void onCollapseFinished();
    QList<NavButton *> allItems() const;

    QList<NavButton *> m_items;
    int m_currentIndex = 0;
    bool m_collapsed = false;
    QLabel *m_bigLogo = nullptr;
    QLabel *m_smallLogo = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_version = nullptr;
    QWidget *m_itemsContainer = nullptr;
    Highlight *m_highlight = nullptr;
    NavButton *m_infoItem = nullptr;
    NavButton *m_themeItem = nullptr;
    Hamburger *m_hamburger = nullptr;
    QVariantAnimation *m_highlightAnimation = nullptr;
    QVariantAnimation *m_widthAnimation = nullptr;
    // The glass, kept between paints: the backdrop's steps repaint through it.
    PaintCache *m_glass = nullptr;
};

} // namespace cadrel
