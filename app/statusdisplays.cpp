/*
 * Turns signals from the controller and its parts into text, colour and visibility on widgets that
 * mostly belong to other classes. The constructor builds the pit limiter overlay and the refresh
 * timer, connects the signals, then runs the update methods once, because signals report later
 * changes and not the starting state. Each update method reads the current state afresh and
 * rewrites its widgets, so running one twice gives the same result. The car page and the motion
 * controller may be handed in later and are wired and caught up on arrival. The stop banner is
 * built at its first showing, and its link leads to the question that hands the car back.
 */
#include "app/statusdisplays.h"

#include "app/carpage.h"
#include "app/configurecard.h"
#include "app/locationcard.h"
#include "app/pagetable.h"
#include "app/statustexts.h"
#include "app/transmissioncard.h"
#include "core/inputdevice.h"
#include "core/racehold.h"
#include "core/rigvanecontroller.h"
#include "core/steeringmonitor.h"
#include "core/telemetrystate.h"
#include "core/transmitterlink.h"
#include "core/wheelforcefeedback.h"
#include "motion/motionsystemcontroller.h"
#include "motion/motiontelemetrysender.h"
#include "profiles/profilemanager.h"
#include "race/control/racecontrol.h"
#include "remote/websocketserver.h"
#include "profiles/receivercaps.h"
#include "receiver/receiverconfigmanager.h"

#include "cadrelui/components/listrow.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/mapview.h"
#include "cadrelui/messagebox.h"
#include "cadrelui/pagestack.h"
#include "cadrelui/sidebar.h"
#include "cadrelui/theme/fonts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace rigvane {

namespace {

// place() passes this to overlayGeometry(), whose declaration has a default of its own, also 72;
// change both together.
constexpr int OverlayTop = 72;
constexpr int OverlayHeight = 48;
// Kept free beside an overlay in a narrow window, 24 px on each side once it is centred.
constexpr int OverlayMargin = 48;
// Added to the measured text width: the style sheet's padding takes 24 px on each side, 48 in
// total, and the other 16 are slack.
constexpr int OverlayPadding = 64;

// Writes one pill. With header set, label and value go in as a pair, otherwise the text alone.
// Without pulseSet the pill's pulse settings stay as they were.
void showPill(cadrel::Pill *pill, const StatusTexts::PillState &state, bool header, bool pulseSet)
{
    if (!pill)
        return;
    if (header)
        pill->setLabelValue(state.label, state.text);
    else
        pill->setText(state.text);
    pill->setTone(state.tone);
    if (pulseSet) {
        pill->setPulsePeriod(StatusTexts::PulsePeriodMs);
        pill->setPulsing(state.pulsing);
    }
}

// Builds a badge as a direct child of the window and leaves it hidden. It joins no layout, so
// whoever shows it must also call place() to give it a size and a position.
QLabel *makeOverlay(QWidget *window, const QString &background)
{
    auto *label = new QLabel(window);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(cadrel::font(16, 600));
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border: none; "
                                        "border-radius: 14px; padding: 0 24px; }")
                             .arg(background));
    label->hide();
    return label;
}

} // namespace

StatusDisplays::StatusDisplays(RigvaneController *controller, QWidget *window,
                               const Widgets &widgets, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_window(window)
    , m_widgets(widgets)
    , m_motion(widgets.motionController)
    , m_raceControl(widgets.raceControl)
{
    m_pitLimiter = makeOverlay(window, QStringLiteral("rgba(18, 166, 106, 0.94)"));
    m_pitLimiter->setObjectName(QStringLiteral("pitLimiterOverlay"));
    // It only tells: clicks go to the page header beneath it.
    m_pitLimiter->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pitLimiter->setTextFormat(Qt::PlainText);
    m_pitLimiter->setText(tr("Pit limiter on"));

    // Created before wire(), which connects its timeout.
    m_rigTimer = new QTimer(this);
    m_rigTimer->setInterval(RigRefreshMs);
    wire();
    // The rows it refreshes are the car page's: the refresh runs while that page is shown.
    if (m_widgets.carPage && m_widgets.carPage->isVisible())
        m_rigTimer->start();

    updateStatusPills();
    updateWebStatus();
    updateProfilePill();
    updateRigCards();
    updateLocationCard();
    updateWheelHealth();
    updateOverlays();
    // First run from the event loop, once the window is built.
    QTimer::singleShot(0, this, &StatusDisplays::updateReceiverV4Extras);
}

// Swaps the source of the controller pills. The same pointer returns early, so its signals are not
// connected twice; null is accepted and shows the controller as offline.
void StatusDisplays::setMotionController(MotionSystemController *motion)
{
    if (motion == m_motion)
        return;
    // Drops the old controller's connections to this object, or it would go on updating the pills.
    // If it has been destroyed, the guarded pointer is null and Qt has already removed them.
    if (m_motion)
        disconnect(m_motion, nullptr, this, nullptr);
    m_motion = motion;
    wireMotion();
    updateStatusPills();
}

void StatusDisplays::wireMotion()
{
    if (!m_motion)
        return;
    connect(m_motion, &MotionSystemController::connectedChanged, this,
            &StatusDisplays::updateStatusPills);
    connect(m_motion, &MotionSystemController::controllerStateChanged, this,
            &StatusDisplays::updateStatusPills);
}

// A second page is ignored, since wiring it would leave the first one's connections and event
// filter in place beside the new ones.
void StatusDisplays::setCarPage(CarPage *page)
{
    if (!page || m_widgets.carPage)
        return;
    m_widgets.carPage = page;
    wireCarPage();
    // A page already on screen has had its Show event, so the timer is started here instead of in
    // eventFilter().
    if (page->isVisible())
        m_rigTimer->start();
    updateRigCards();
    updateWheelHealth();
    updateLocationCard();
    updateReceiverV4Extras();
}

void StatusDisplays::wireCarPage()
{
    CarPage *page = m_widgets.carPage;
    if (!page)
        return;
    // Lets eventFilter() start and stop the refresh timer as the page is shown and hidden.
    page->installEventFilter(this);
    TransmissionCard *card = page->transmissionCard();
    // The page runs the switch's action first; the row then shows what came of it.
    connect(card->ffbToggle(), &cadrel::Toggle::toggled, this, &StatusDisplays::updateRigCards);
    connect(card->motionToggle(), &cadrel::Toggle::toggled, this, &StatusDisplays::updateRigCards);
    connect(page->locationCard(), &LocationCard::refreshRequested, this,
            &StatusDisplays::updateLocationCard);
}

// Called once, from the constructor: a second call would double the connections and run each
// update twice per signal. A car page or motion controller that is still null is passed over here
// and wired by its setter.
void StatusDisplays::wire()
{
    RigvaneController *c = m_controller.data();
    connect(c, &RigvaneController::runningChanged, this, &StatusDisplays::updateStatusPills);
    connect(c->transmitterLink(), &TransmitterLink::connectedChanged, this,
            &StatusDisplays::updateStatusPills);

    wireMotion();

    if (ProfileManager *profiles = c->profileManager()) {
        connect(profiles, &ProfileManager::activeProfileChanged, this,
                &StatusDisplays::updateProfilePill);
        connect(profiles, &ProfileManager::profileListChanged, this,
                &StatusDisplays::updateProfilePill);
        // A helicopter profile hides the wheel notice.
        connect(profiles, &ProfileManager::activeProfileChanged, this,
                &StatusDisplays::updateWheelHealth);
    }

    connect(c->wheelForceFeedback(), &WheelForceFeedback::wheelFfbEnabledChanged, this, &StatusDisplays::updateRigCards);
    connect(c->wheelBaseDevice(), &InputDevice::connectedChanged, this, &StatusDisplays::updateRigCards);
    if (MotionTelemetrySender *sender = c->motionTelemetrySender())
        connect(sender, &MotionTelemetrySender::enabledChanged, this, &StatusDisplays::updateRigCards);
    // Each second while the car page shows; a minimised window shows nothing, and its next
    // second after it comes back brings the cards up to date.
    connect(m_rigTimer, &QTimer::timeout, this, [this] {
        if (!m_window || !m_window->isMinimized())
            updateRigCards();
    });

    wireCarPage();

    if (ReceiverConfigManager *receiver = c->receiverConfigManager()) {
        // One list can hold these signals because they have the same signature; a signal with
        // other arguments needs a connect() of its own.
        for (auto signal : {&ReceiverConfigManager::settingsChanged,
                            &ReceiverConfigManager::capsChanged, &ReceiverConfigManager::stateChanged})
            connect(receiver, signal, this, &StatusDisplays::updateReceiverV4Extras);
    }
    connect(c->telemetryState(), &TelemetryState::carLinkChanged, this, &StatusDisplays::updateReceiverV4Extras);

    if (SteeringMonitor *monitor = c->steeringMonitor())
        connect(monitor, &SteeringMonitor::healthChanged, this, &StatusDisplays::updateWheelHealth);

    connect(c->raceHold(), &RaceHold::stateChanged, this, &StatusDisplays::updateOverlays);
    connect(c, &RigvaneController::inputChanged, this, &StatusDisplays::onInputChanged);
    // The stop banner depends on the page shown, so a page change can show or hide it.
    if (m_widgets.pageStack)
        connect(m_widgets.pageStack, &QStackedWidget::currentChanged, this,
                &StatusDisplays::updateOverlays);
    if (m_window)
        m_window->installEventFilter(this);
}

// Watches two objects, the window and the car page. The base class returns false, so the events
// still reach them.
bool StatusDisplays::eventFilter(QObject *watched, QEvent *event)
{
    // The overlays are placed by hand, so a new window width means centring them again.
    if (watched == m_window && event->type() == QEvent::Resize)
        updateOverlays();
    if (watched == m_widgets.carPage && event->type() == QEvent::Show) {
        // The timer's first tick comes a full interval after start(), so the rows are brought up
        // to date before it.
        updateRigCards();
        m_rigTimer->start();
    } else if (watched == m_widgets.carPage && event->type() == QEvent::Hide) {
        m_rigTimer->stop();
    }
    return QObject::eventFilter(watched, event);
}

// Rewrites the transmitter and controller pills, in the header and on the product cards, together
// with both sidebar markers, whichever signal came in. Pills that do not exist are skipped by
// showPill().
void StatusDisplays::updateStatusPills()
{
    if (!m_controller)
        return;
    const bool running = m_controller->isRunning();
    const bool connected = m_controller->transmitterLink()->isConnected();
    showPill(m_widgets.transmitterPill, StatusTexts::transmitterHeaderPill(running, connected), true,
             true);
    showPill(m_widgets.cardTransmitterPill, StatusTexts::transmitterCardPill(running, connected),
             false, true);
    if (m_widgets.sidebar)
        m_widgets.sidebar->setItemLive(CarSidebarItem, running);

    // An open port is not yet a controller: online needs a current heartbeat.
    const bool online = m_motion && m_motion->isAlive();
    showPill(m_widgets.controllerPill, StatusTexts::controllerHeaderPill(online), true, true);
    // No pulse settings here: controllerCardPill() fills in text and tone and leaves pulsing
    // alone.
    showPill(m_widgets.cardControllerPill, StatusTexts::controllerCardPill(online), false, false);
    if (m_widgets.sidebar)
        m_widgets.sidebar->setItemLive(MotionSidebarItem, online);
}

void StatusDisplays::updateWebStatus()
{
    const WebSocketServer *server = m_widgets.webSocketServer;
    // Without a server this passes "not listening" and 0 clients, which webPill() turns into
    // Offline.
    showWebStatus(server && server->isListening(), server ? server->clientCount() : 0);
}

void StatusDisplays::showWebStatus(bool listening, int clients)
{
    showPill(m_widgets.webPill, StatusTexts::webPill(listening, clients), true, false);
}

void StatusDisplays::updateProfilePill()
{
    if (!m_controller)
        return;
    ProfileManager *profiles = m_controller->profileManager();
    if (!m_widgets.profilePill || !profiles)
        return;
    showPill(m_widgets.profilePill, StatusTexts::profilePill(profiles->activeProfileName()), true,
             false);
}

// Brings both switches and their status lines in line with the controller. Besides the signals,
// the timer calls it each second, because the age of the last telemetry grows without a signal and
// can change the motion text.
void StatusDisplays::updateRigCards()
{
    if (!m_controller)
        return;
    if (!m_widgets.carPage)
        return;
    TransmissionCard *card = m_widgets.carPage->transmissionCard();

    const bool capable = m_controller->wheelBaseHasForceFeedback();
    // Without force feedback in the wheel base the switch shows off and is disabled, whatever the
    // setting says; the setting itself is not touched.
    const bool on = capable && m_controller->wheelForceFeedback()->isWheelFfbEnabled();
    {
        // setChecked() emits toggled when the state changes, and that signal leads back to this
        // method and to the page's action. The blocker keeps a refresh from acting like a click,
        // and ends with the braces so that the user's clicks count again.
        const QSignalBlocker blocker(card->ffbToggle());
        card->ffbToggle()->setChecked(on);
    }
    card->ffbToggle()->setEnabled(capable);
    card->ffbStatus()->setText(StatusTexts::ffbStatus(capable, on));

    MotionTelemetrySender *sender = m_controller->motionTelemetrySender();
    const bool motionOn = sender && sender->isEnabled();
    card->motionToggle()->setEnabled(sender != nullptr);
    {
        const QSignalBlocker blocker(card->motionToggle());
        card->motionToggle()->setChecked(motionOn);
    }
    // motionOn is true only when there is a sender, so the first branch may use the pointer. The
    // second passes placeholders, which motionStatus() does not read when off.
    card->motionStatus()->setText(
        motionOn ? StatusTexts::motionStatus(true, sender->host(), sender->port(),
                                             sender->telemetryAgeMs())
                 : StatusTexts::motionStatus(false, QString(), 0, -1));
}

void StatusDisplays::updateLocationCard()
{
    if (!m_controller)
        return;
    if (!m_widgets.carPage)
        return;
    LocationCard *card = m_widgets.carPage->locationCard();
    const GpsFix fix = card->lastFix();
    // Depends on the fix being valid, not on its age: a last known position can still be opened.
    card->openInMapsButton()->setEnabled(fix.valid);
    ReceiverConfigManager *receiver = m_controller->receiverConfigManager();
    // With no receiver manager GPS does not count as turned off, and the texts go by the fix
    // alone.
    const bool gpsOff = receiver && !receiver->settings().gpsEnabled;
    const TelemetryState *telemetry = m_controller->telemetryState();
    const StatusTexts::Location texts = StatusTexts::location(
        gpsOff, fix, telemetry->gpsFixAgeMs(), telemetry->gpsSearchingSatellites());
    card->subtitleLabel()->setText(texts.status);
    card->setTileTexts(texts.speed, texts.satellites);
}

void StatusDisplays::updateReceiverV4Extras()
{
    if (!m_controller || !m_widgets.carPage)
        return;
    ReceiverConfigManager *receiver = m_controller->receiverConfigManager();
    if (!receiver)
        return;
    const ReceiverCaps caps = receiver->receiverCaps();
    LocationCard *card = m_widgets.carPage->locationCard();
    // Two separate conditions: the receiver's capabilities decide whether the card is there at
    // all, its settings whether the card shows the map.
    card->setVisible(caps.gps);
    card->setMapShown(receiver->settings().gpsEnabled);
    // The GPS setting also decides the card's status text, so the texts are refreshed with it.
    updateLocationCard();
    m_widgets.carPage->configureCard()->setRowSubtitle(
        ConfigureCard::ForceFeedback, caps.imu ? tr("Compatibility check, test and enable")
                                               : tr("Needs a VEQ receiver V4 (not detected yet)"));
}

void StatusDisplays::updateWheelHealth()
{
    if (!m_controller)
        return;
    if (!m_widgets.carPage)
        return;
    TransmissionCard *card = m_widgets.carPage->transmissionCard();
    SteeringMonitor *monitor = m_controller->steeringMonitor();
    // No monitor counts as a healthy wheel, which hides the notice.
    const SteeringHealth health = monitor ? monitor->health() : SteeringHealth::Ok;
    if (health == SteeringHealth::Ok || m_controller->isHelicopterProfile()) {
        card->wheelHealthBox()->hide();
        return;
    }
    card->wheelHealthLabel()->setText(SteeringMonitor::healthMessage(health));
    // The button offers a reconnect when no input arrives and calibration for the other problems.
    card->wheelHealthButton()->setText(health == SteeringHealth::NoInput ? tr("Reconnect wheel")
                                                                         : tr("Calibrate steering"));
    card->wheelHealthBox()->show();
}

QLabel *StatusDisplays::raceControlBanner() const
{
    return m_banner;
}

// Takes the text width plus padding, capped by the window. A 1000 px window and 200 px of text
// give min(952, 264) = 264 px, at x = (1000 - 264) / 2 = 368. A 300 px window with 400 px of text
// gives min(252, 464) = 252 px, at x = 24.
QRect StatusDisplays::overlayGeometry(int windowWidth, int textWidth, int top)
{
    const int width = std::min(windowWidth - OverlayMargin, textWidth + OverlayPadding);
    return QRect((windowWidth - width) / 2, top, width, OverlayHeight);
}

// Needs a window, so callers check m_window first. The text is passed separately because the
// banner's own text holds markup, which would be measured as if it were shown.
void StatusDisplays::place(QLabel *overlay, const QString &plainText)
{
    const int textWidth = QFontMetrics(overlay->font()).horizontalAdvance(plainText);
    overlay->setGeometry(overlayGeometry(m_window->width(), textWidth, OverlayTop));
    // Puts the overlay above its sibling widgets, including ones added to the window after it.
    overlay->raise();
}

void StatusDisplays::updateOverlays()
{
    if (!m_controller)
        return;
    updateRaceControlBanner();
    if (!m_pitLimiter || !m_window)
        return;
    // Both overlays use the same spot, so a stop by race control hides the pit limiter badge. This
    // holds on the race control page too, where the banner itself stays away.
    if (m_controller->isPitLimiterActive() && !m_controller->raceHold()->state().stopped) {
        m_pitLimiter->show();
        place(m_pitLimiter, m_pitLimiter->text());
    } else {
        m_pitLimiter->hide();
    }
}

void StatusDisplays::onInputChanged()
{
    // Every 16 ms: of the overlays only the pit limiter follows the controls (the banner has
    // signals of its own), so only a change of it is worth placing them again.
    const int held = m_controller && m_controller->isPitLimiterActive() ? 1 : 0;
    // The starting value -1 equals neither 0 nor 1, so the first input gets through. Inputs read
    // as 0, 0, 1, 1, 0 then cause three updates, not five.
    if (held == m_pitLimiterInput)
        return;
    m_pitLimiterInput = held;
    updateOverlays();
}

void StatusDisplays::updateRaceControlBanner()
{
    if (!m_controller)
        return;
    if (!m_window)
        return;
    const LoungeState &state = m_controller->raceHold()->state();
    const bool onRaceControlPage
        = m_widgets.pageStack && m_widgets.pageStack->currentIndex() == Page::RaceControl;
    const bool show = state.stopped && !onRaceControlPage;
    // Nothing to show and no banner yet: leave it unbuilt. Once built, it is kept and hidden or
    // shown from here on.
    if (!show && !m_banner)
        return;
    if (!m_banner) {
        m_banner = makeOverlay(m_window, QStringLiteral("rgba(220, 38, 38, 0.94)"));
        m_banner->setObjectName(QStringLiteral("raceControlBanner"));
        m_banner->setTextFormat(Qt::RichText);
        // Unlike the pit limiter badge this one must take clicks. QLabel reports a clicked link
        // through linkActivated, as it does not open links itself by default.
        m_banner->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(m_banner, &QLabel::linkActivated, this, &StatusDisplays::confirmLeaveRaceControl);
    }
    m_banner->setText(StatusTexts::raceControlBanner(state.stopReason));
    m_banner->setVisible(show);
    // Placed after the text is set, with the plain form of the same reason, because the two
    // reasons differ in width.
    if (show)
        place(m_banner, StatusTexts::raceControlBannerPlain(state.stopReason));
}

void StatusDisplays::confirmLeaveRaceControl()
{
    if (!m_controller)
        return;
    // Remembered before the question, so that what happens after a Yes matches the text the user
    // agreed to, even if race control changes while the box is open.
    const bool raceControlHere = m_raceControl && m_raceControl->isActive();
    const QString text = raceControlHere
        ? tr("This deactivates race control on this PC. Every car is released and its limits are "
             "removed; a race in progress ends.\n\nOnly leave if nobody is running a race.")
        : tr("Race control has this car. Leaving releases the car and removes race control's stop, "
             "speed limits and safety link from it. Race control sees the car has left and no "
             "longer holds it; an operator can still stop it.\n\nOnly leave if nobody is running "
             "a race with this car.");
    // Cancel is the default button, so pressing Enter without reading does not release a car.
    const QMessageBox::StandardButton answer
        = cadrel::MessageBox::question(m_window, tr("Leave race control"), text,
                                QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    // The window may have deleted the controller while the question was open; the guarded pointers
    // are therefore tested again before use, race control's below as well.
    if (answer != QMessageBox::Yes || !m_controller)
        return;
    m_controller->raceHold()->leave(true);
    if (raceControlHere && m_raceControl)
        m_raceControl->setActive(false);
}

} // namespace rigvane
