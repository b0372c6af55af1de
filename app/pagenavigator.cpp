/*
 * Turns each way of switching pages into one call of goToPage(), which updates the stack, header,
 * sidebar and pills together. Switching the stack elsewhere would leave those and m_currentPage
 * behind.
 */
#include "app/pagenavigator.h"

#include "app/lazypages.h"
#include "app/pagetable.h"
#include "app/windowshell.h"
#include "motion/motionsystemwidget.h"

#include "cadrelui/pageheader.h"
#include "cadrelui/pagestack.h"
#include "cadrelui/sidebar.h"

#include <iterator>

namespace rigvane {

PageNavigator::PageNavigator(WindowShell *shell, LazyPages *pages, QObject *parent)
    : QObject(parent)
    , m_shell(shell)
    , m_pages(pages)
{
    connect(m_shell->pageHeader(), &cadrel::PageHeader::backClicked, this, &PageNavigator::goBack);
    connect(m_shell->sidebar(), &cadrel::Sidebar::navigate, this, &PageNavigator::onNavigate);
    connect(m_shell->sidebar(), &cadrel::Sidebar::infoRequested, this,
            &PageNavigator::onInfoButtonClicked);
}

void PageNavigator::goToPage(int index)
{
    // The page has to be in the stack before the stack is told to show it.
    m_pages->ensure(index);
    m_currentPage = index;
    m_shell->pageStack()->setCurrentIndexAnimated(index);

    // Read after ensure(), so a motion page built by this call already counts; without one, 0 is
    // passed.
    const PageEntry entry =
        pageEntry(index, m_pages->motionPage() ? m_pages->motionPage()->platformDof() : 0);
    m_shell->pageHeader()->setTitle(entry.title);
    m_shell->pageHeader()->setBackText(entry.backText);
    m_shell->sidebar()->setCurrentIndex(entry.sidebarItem, true);
    m_shell->showHeaderPills(entry.pills);
}

void PageNavigator::onNavigate(int sidebarIndex)
{
    // The position is the sidebar index, so 1 opens the motion chooser; keep both in the same
    // order.
    static const int pages[] = {Page::Dashboard, Page::MotionChooser, Page::VehicleChooser,
                                Page::RaceControl};
    if (sidebarIndex < 0 || sidebarIndex >= int(std::size(pages)))
        return;
    goToPage(pages[sidebarIndex]);
}

void PageNavigator::onInfoButtonClicked()
{
    goToPage(Page::Info);
}

void PageNavigator::goBack()
{
    // No history is kept: the target depends on the current page alone.
    goToPage(m_currentPage == Page::MotionPanel ? Page::MotionChooser : Page::VehicleChooser);
}

} // namespace rigvane
