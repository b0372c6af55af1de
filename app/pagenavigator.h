#pragma once

#include <QObject>

namespace rigvane {

class LazyPages;
class WindowShell;

// Which page the window shows, and every way of switching it: the sidebar's sections and its
// info button, the header's back link, and a page named by index. Each switch shows the page
// (built first when it is the page's first show) with its title, back link, sidebar item and
// header pills.
class PageNavigator : public QObject
{
    Q_OBJECT

public:
    // Follows the shell's sidebar and back link; the shell and the pages outlive this object.
    PageNavigator(WindowShell *shell, LazyPages *pages, QObject *parent = nullptr);

    int currentPage() const { return m_currentPage; }

public Q_SLOTS:
    void goToPage(int index);
    // The sidebar's sections, also opened by the dashboard's product cards; another item is
    // ignored.
    void onNavigate(int sidebarIndex);
    void onInfoButtonClicked();
    // The section's chooser: the motion platform chooser from the motion panel, else the
    // vehicle chooser.
    void goBack();

private:
    WindowShell *m_shell;
    LazyPages *m_pages;
    int m_currentPage = 0;
};

} // namespace rigvane
