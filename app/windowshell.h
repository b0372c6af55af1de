#pragma once

#include "app/pagetable.h"

#include <QCoreApplication>

class QMainWindow;

namespace cadrel {
class PageHeader;
class PageStack;
class Pill;
class Sidebar;
class TitleBar;
} // namespace cadrel

namespace rigvane {

// The frame the main window draws itself: the backdrop, the title bar with the window buttons,
// the sidebar, the page header with its four status pills, and the page stack below it, with
// the resize band along the edges. It builds them into the window and hands them out; the
// window owns every widget.
class WindowShell
{
    Q_DECLARE_TR_FUNCTIONS(WindowShell)

public:
    explicit WindowShell(QMainWindow *window);

    cadrel::TitleBar *titleBar() const { return m_titleBar; }
    cadrel::Sidebar *sidebar() const { return m_sidebar; }
    cadrel::PageHeader *pageHeader() const { return m_pageHeader; }
    cadrel::PageStack *pageStack() const { return m_pageStack; }
    cadrel::Pill *transmitterPill() const { return m_transmitterPill; }
    cadrel::Pill *webPill() const { return m_webPill; }
    cadrel::Pill *controllerPill() const { return m_controllerPill; }
    cadrel::Pill *profilePill() const { return m_profilePill; }

    // Shows the header pills a page has and hides the others.
    void showHeaderPills(HeaderPills pills);

private:
    cadrel::TitleBar *m_titleBar = nullptr;
    cadrel::Sidebar *m_sidebar = nullptr;
    cadrel::PageHeader *m_pageHeader = nullptr;
    cadrel::PageStack *m_pageStack = nullptr;
    cadrel::Pill *m_transmitterPill = nullptr;
    cadrel::Pill *m_webPill = nullptr;
    cadrel::Pill *m_controllerPill = nullptr;
    cadrel::Pill *m_profilePill = nullptr;
};

} // namespace rigvane
