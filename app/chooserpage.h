#pragma once

#include <QScrollArea>

class QLayout;

namespace cadrel {
class ResponsiveGrid;
}

namespace rigvane {

// A scrolling page of cards under a header: the frame of the dashboard and of the vehicle and
// motion platform choosers. The content is at most 1336 px wide.
class ChooserPage : public QScrollArea
{
    Q_OBJECT

public:
    // The chooser header: the title over a faint subtitle; a grid of columns of at least 260 px.
    ChooserPage(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    cadrel::ResponsiveGrid *grid() const { return m_grid; }

protected:
    // A page with its own header layout and grid column width.
    ChooserPage(QLayout *header, int minimumColumnWidth, QWidget *parent);

private:
    static QLayout *makeTitleHeader(const QString &title, const QString &subtitle);

    QWidget *m_content = nullptr;
    cadrel::ResponsiveGrid *m_grid = nullptr;
};

} // namespace rigvane
