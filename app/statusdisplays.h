#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QLabel;
class QTimer;
class QWidget;

namespace cadrel {
class PageStack;
class Pill;
class Sidebar;
} // namespace cadrel

namespace rigvane {

class CarPage;
class MotionSystemController;
class RaceControl;
class RigvaneController;
class WebSocketServer;

// Keeps the window's status displays in step with the controller: the header and product-card
// pills, the sidebar's live markers, the car page's force-feedback and motion-rig rows, the
// Location card's texts, the wheel health notice, and two badges over the top of the window
// (race control's stop banner and "Pit limiter on"). It keeps no state beyond the widgets it
// writes; a widget that does not exist is skipped.
class StatusDisplays : public QObject
{
    Q_OBJECT

public:
    struct Widgets
    {
        cadrel::Pill *transmitterPill = nullptr;
        cadrel::Pill *webPill = nullptr;
        cadrel::Pill *controllerPill = nullptr;
        cadrel::Pill *profilePill = nullptr;
        cadrel::Pill *cardTransmitterPill = nullptr;
        cadrel::Pill *cardControllerPill = nullptr;
        cadrel::Sidebar *sidebar = nullptr;
        cadrel::PageStack *pageStack = nullptr;
        CarPage *carPage = nullptr;
        WebSocketServer *webSocketServer = nullptr;
        MotionSystemController *motionController = nullptr;
        RaceControl *raceControl = nullptr;
    };

    // Sidebar entries with a live marker, and the page where the stop banner stays away.
    static constexpr int MotionSidebarItem = 1;
    static constexpr int CarSidebarItem = 2;
    static constexpr int RigRefreshMs = 1000;

    // The window parents the overlays and is watched for resizes; it must outlive this object.
    StatusDisplays(RigvaneController *controller, QWidget *window, const Widgets &widgets,
                   QObject *parent = nullptr);

    QLabel *pitLimiterOverlay() const { return m_pitLimiter; }
    // Null until race control first stops the car.
    QLabel *raceControlBanner() const;
    QTimer *rigRefreshTimer() const { return m_rigTimer; }
    // The motion controller comes with the motion page, later than this object.
    void setMotionController(MotionSystemController *motion);
    // So does the car page, when it is first shown: its rows catch up at once. Once only.
    void setCarPage(CarPage *page);

    // The overlays' place: centred over the page header, 72 px from the top, at most the
    // window's width less 48.
    static QRect overlayGeometry(int windowWidth, int textWidth, int top = 72);

public Q_SLOTS:
    void updateStatusPills();
    // The phone app's server is not part of this window yet: until it is, the pill shows
    // offline. Its clientCountChanged lands here once it exists.
    void updateWebStatus();
    void showWebStatus(bool listening, int clients);
    void updateProfilePill();
    void updateRigCards();
    void updateLocationCard();
    // The parts that need a receiver V4: the Location card and its map, the force-feedback
    // row's subtitle.
    void updateReceiverV4Extras();
    void updateWheelHealth();
    void updateOverlays();
    void updateRaceControlBanner();
    // The banner's "leave" link: asks, then hands the car back (and, on the race-control PC,
    // ends race control).
    void confirmLeaveRaceControl();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onInputChanged();
    void wire();
    void wireMotion();
    void wireCarPage();
    void place(QLabel *overlay, const QString &plainText);

    // Guarded: the window deletes the controller before its children.
    QPointer<RigvaneController> m_controller;
    QPointer<QWidget> m_window;
    Widgets m_widgets;
    // Guarded: the window's children go in no set order.
    QPointer<MotionSystemController> m_motion;
    QPointer<RaceControl> m_raceControl;
    QLabel *m_pitLimiter = nullptr;
    // Whether the controls held the pit limiter at the last input (-1: not read yet).
    int m_pitLimiterInput = -1;
    QPointer<QLabel> m_banner;
    QTimer *m_rigTimer = nullptr;
};

} // namespace rigvane
