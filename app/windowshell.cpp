/*
 * Builds the content of a frameless main window once, in the constructor, and afterwards only
 * switches header pills on and off. A vertical layout puts the title bar over a body row, and the
 * row puts the sidebar beside a column of page header and page stack. The members are plain
 * pointers into that widget tree, so they are valid only while the window keeps it.
 */
#include "app/windowshell.h"

#include "app/framegrip.h"
#include "core/version.h"
#include "remote/freedmemory.h"

#include "cadrelui/ambientbackground.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/heaprelease.h"
#include "cadrelui/pageheader.h"
#include "cadrelui/pagestack.h"
#include "cadrelui/sidebar.h"
#include "cadrelui/titlebar.h"

#include <QHBoxLayout>
#include <QMainWindow>
#include <QVBoxLayout>

namespace rigvane {

WindowShell::WindowShell(QMainWindow *window)
{
    // Setting flags hides a window that is already visible, so the shell has to be built before
    // the window is shown.
    window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    window->setMinimumSize(1000, 680);
    window->resize(1440, 900);

    auto *background = new cadrel::AmbientBackground(window);
    auto *central = new QVBoxLayout(background);
    central->setContentsMargins(0, 0, 0, 0);
    central->setSpacing(0);
    window->setCentralWidget(background);

    m_titleBar = new cadrel::TitleBar(window, background);
    QObject::connect(m_titleBar, &cadrel::TitleBar::minimizeRequested, window, &QWidget::showMinimized);
    // close() sends a close event first, so the window can still refuse.
    QObject::connect(m_titleBar, &cadrel::TitleBar::closeRequested, window, &QWidget::close);
    central->addWidget(m_titleBar);

    auto *body = new QHBoxLayout;
    // At the minimum width of 1000 the side margins leave 976 pixels for sidebar, gap and column.
    body->setContentsMargins(12, 0, 12, 12);
    body->setSpacing(12);
    central->addLayout(body, 1);

    m_sidebar = new cadrel::Sidebar(tr("v%1").arg(applicationVersion()), background);
    body->addWidget(m_sidebar);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    body->addLayout(column, 1);

    m_pageHeader = new cadrel::PageHeader(background);
    column->addWidget(m_pageHeader);

    // Reads m_pageHeader when called, so the header must exist before the first pill.
    const auto headerPill = [this](const char *name) {
        auto *pill = new cadrel::Pill(m_pageHeader, cadrel::Pill::Header);
        pill->setObjectName(QLatin1String(name));
        return pill;
    };
    m_transmitterPill = headerPill("transmitterPill");
    m_webPill = headerPill("webPill");
    m_webPill->setClickable(true);
    m_webPill->setToolTip(tr("Web / mobile app connection — click for details"));
    m_controllerPill = headerPill("controllerPill");
    m_profilePill = headerPill("profilePill");
    m_profilePill->setDotVisible(false);
    m_profilePill->setClickable(true);
    m_profilePill->setToolTip(tr("Change profile"));
    // The order added here, not the order of creation, sets the order in the row.
    QHBoxLayout *trailing = m_pageHeader->trailingRow();
    trailing->addWidget(m_profilePill);
    trailing->addWidget(m_transmitterPill);
    trailing->addWidget(m_webPill);
    trailing->addWidget(m_controllerPill);

    m_pageStack = new cadrel::PageStack(background);
    m_pageStack->setObjectName(QStringLiteral("contentStack"));
    m_pageStack->heapRelease()->setReleaseFunction(&returnFreedMemory);
    column->addWidget(m_pageStack, 1);

    auto *grip = new FrameGrip(window);
    // A local copy lets the callback capture the title bar itself, not this shell.
    cadrel::TitleBar *titleBar = m_titleBar;
    grip->setTitleBar(titleBar, [titleBar](const QPoint &p) { return titleBar->isOnButton(p); });
}

void WindowShell::showHeaderPills(HeaderPills pills)
{
    // Each call sets all four: TransmitterPill | WebPill hides the other two, and an empty set
    // hides every pill.
    m_transmitterPill->setVisible(pills.testFlag(TransmitterPill));
    m_webPill->setVisible(pills.testFlag(WebPill));
    m_controllerPill->setVisible(pills.testFlag(ControllerPill));
    m_profilePill->setVisible(pills.testFlag(ProfilePill));
}

} // namespace rigvane
