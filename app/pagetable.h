#pragma once

#include <QFlags>
#include <QString>

namespace rigvane {

// The main window's pages, by their position in the page stack.
struct Page
{
    enum : int {
        Dashboard = 0,
        RcCar = 1,
        Info = 2,
        VehicleChooser = 3,
        RcHelicopter = 4,
        MotionChooser = 5,
        MotionPanel = 6,
        RaceControl = 7,
        Count = 8,
    };
};

// The four pills in the page header, in the order the window creates them.
enum HeaderPill {
    TransmitterPill = 0x1,
    WebPill = 0x2,
    ControllerPill = 0x4,
    ProfilePill = 0x8,
};
Q_DECLARE_FLAGS(HeaderPills, HeaderPill)
Q_DECLARE_OPERATORS_FOR_FLAGS(HeaderPills)

// What the page header and the sidebar show for one page.
struct PageEntry
{
    QString key;            // the page's name in snapshot images
    QString title;          // translated
    QString backText;       // translated; empty = no back link
    int sidebarItem = 0;    // -1 = no item marked
    HeaderPills pills;      // the header pills visible on the page; all others are hidden
};

// The entry of a page. `motionDof` is the motion page's degrees of freedom, 0 when there is no
// motion page. An index outside the table gives an empty title, no back link, sidebar item 0 and
// no pills.
PageEntry pageEntry(int index, int motionDof = 0);

} // namespace rigvane
