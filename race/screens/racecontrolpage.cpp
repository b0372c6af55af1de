// The operator's desk: its frame of bars and views, the views it moves between, and the refresh
// that reads everything it shows back from race control, the race manager and the race view on
// every tick, part by part.
#include "race/screens/racecontrolpage.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/stackstandin.h"
#include "cadrelui/theme/tokens.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/control/racetvboard.h"
#include "race/screens/raceallracesview.h"
#include "race/screens/racehistoryview.h"
#include "race/screens/raceview.h"
#include "race/rcui/palette.h"
#include "race/rcui/pill.h"

#include <QApplication>
#include <QHideEvent>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace rigvane {

RaceControlPage::RaceControlPage(RaceControl *control, RaceManager *manager, QWidget *parent)
    : QWidget(parent)
    , m_control(control)
    , m_manager(manager)
    // The TV leaderboard serves exactly as long as the page exists.
    , m_tvBoard(new RaceTvBoard(manager, this))
    , m_refreshTimer(new QTimer(this))
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    setObjectName(QStringLiteral("rcPage"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("cadrelKeepColors", true);
    setStyleSheet(
        QStringLiteral("QWidget#rcPage { background: %1; border-radius: %2px; }").arg(cadrel::colorName(p.page)).arg(PageRadius));
    // The page hides the window's animated backdrop, to its very edge (it has no border line):
    // the backdrop's steps need repaint nothing here but its rounded corners.
    if (p.page.alpha() == 255)
        cadrel::setOpaqueBody(this, PageRadius, 0);
    m_refreshTimer->setObjectName(QStringLiteral("racePageRefresh"));
    m_refreshTimer->setInterval(RefreshMs);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_dialogs = new RacePageDialogs(m_control, m_manager, m_tvBoard, this);
    m_topBar = makeBar(QStringLiteral("rcTop"), true, false, true);
    m_topBar->setFixedHeight(52);
    m_topPills = new RaceTopBar(m_manager, m_tvBoard, m_topBar, this);
    connect(m_topPills, &RaceTopBar::raceClicked, this, &RaceControlPage::selectRace);
    connect(m_topPills, &RaceTopBar::addRaceClicked, this, [this] { selectRace(m_manager->addRace()); });
    connect(m_topPills, &RaceTopBar::historyClicked, this, &RaceControlPage::showHistory);
    connect(m_topPills, &RaceTopBar::settingsClicked, this, &RaceControlPage::showSettingsMenu);
    connect(m_topPills, &RaceTopBar::tvClicked, m_dialogs, &RacePageDialogs::openTvDialog);
    layout->addWidget(m_topBar);
    m_secondBar = makeBar(QStringLiteral("rcSecond"), false, false, true);
    m_secondBar->setFixedHeight(56);
    m_stepBar = new RaceStepBar(m_control, m_manager, m_secondBar, this);
    connect(m_stepBar, &RaceStepBar::stepClicked, this, [this](int index) { m_raceView->setTab(index); });
    layout->addWidget(m_secondBar);
    buildStack();
    layout->addWidget(m_stack, 1);
    m_bottomBar = makeBar(QStringLiteral("rcBottom"), false, true, false);
    m_bottomBar->setFixedHeight(92);
    m_commands = new RaceCommandBar(m_control, m_manager, m_bottomBar, this);
    layout->addWidget(m_bottomBar);
    m_activation = new RaceActivation(m_control, m_manager, m_topPills->activationButton(), this);

    connect(m_refreshTimer, &QTimer::timeout, this, &RaceControlPage::refresh);
    connect(m_activation, &RaceActivation::changed, this, &RaceControlPage::refresh);
    connect(m_commands, &RaceCommandBar::changed, this, &RaceControlPage::refresh);
    connect(m_control, &RaceControl::activeChanged, this, &RaceControlPage::refresh);
    connect(m_control, &RaceControl::stationsChanged, this, [this] {
        if (m_allRaces)
            m_allRaces->cards()->invalidate();
        refresh();
    });
    connect(m_manager, &RaceManager::racesChanged, this, [this] {
        if (!m_selectedRace.isEmpty() && !m_manager->race(m_selectedRace))
            selectRace(QString());
        rebuildRacePills();
        if (m_allRaces)
            m_allRaces->cards()->invalidate();
        refresh();
    });
    connect(m_manager, &RaceManager::raceChanged, this, [this] {
        if (isVisible())
            refresh();
    });
    connect(m_manager, &RaceManager::beep, this, [] { QApplication::beep(); });
    connect(m_raceView, &RaceView::openCar, m_dialogs, &RacePageDialogs::openCarDialog);
    connect(m_raceView, &RaceView::tabChanged, this, &RaceControlPage::refresh);
    connect(m_raceView, &RaceView::countdownChanged, this,
            [this](bool on) { setBarsVisible(!on || m_selectedRace.isEmpty()); });

    rebuildRacePills();
    selectRace(QString());
    m_startView = qEnvironmentVariable("VEQCADREL_RACE_VIEW");
    if (!m_startView.isEmpty() && !m_manager->races().isEmpty()) {
        // Only a look: opening the race would ask its stations for the driver check. The live
        // tab shows only when the race is already open.
        selectRace(m_manager->races().first().id);
        m_raceView->setTab(m_startView == QLatin1String("race") ? 1 : m_startView == QLatin1String("results") ? 2 : 0);
    }
}

RaceControlPage::~RaceControlPage() = default;

QWidget *RaceControlPage::makeBar(const QString &name, bool filled, bool lineAbove, bool lineBelow)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    auto *bar = new QWidget(this);
    bar->setObjectName(name);
    bar->setAttribute(Qt::WA_StyledBackground);
    const QString line = cadrel::colorName(p.line);
    bar->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border: none; %3 %4 }")
                           .arg(name, filled ? cadrel::colorName(p.card) : QStringLiteral("transparent"),
                                lineAbove ? QStringLiteral("border-top: 1px solid %1;").arg(line) : QString(),
                                lineBelow ? QStringLiteral("border-bottom: 1px solid %1;").arg(line) : QString()));
    return bar;
}

void RaceControlPage::buildStack()
{
    m_stack = new QStackedWidget(this);
    // The all-races view and the history are built when first shown: stand-ins hold their
    // places until then.
    m_stack->addWidget(new QWidget(m_stack));
    m_raceView = new RaceView(m_manager, m_stack);
    m_stack->addWidget(m_raceView);
    m_stack->addWidget(new QWidget(m_stack));
}

void RaceControlPage::buildAllRaces()
{
    m_allRaces = new RaceAllRacesView(m_control, m_manager, m_stack, this);
    RaceCards *cards = m_allRaces->cards();
    connect(cards, &RaceCards::raceClicked, this, &RaceControlPage::selectRace);
    connect(cards, &RaceCards::startClicked, this, [this](const QString &raceId) {
        selectRace(raceId);
        // An open race starts at once, through the race view's own confirmation.
        if (m_manager->isRaceOpen(raceId))
            m_raceView->startNow();
    });
    connect(cards, &RaceCards::carClicked, m_dialogs, &RacePageDialogs::openCarDialog);
    connect(cards, &RaceCards::carActionClicked, m_commands, &RaceCommandBar::toggleCar);
    connect(cards, &RaceCards::removeClicked, m_dialogs, &RacePageDialogs::confirmRemoveRace);
    refreshAllRaces(raceControlOn(), knownStations());
    m_allRaces->takePlace(AllRacesView);
}

RaceAllRacesView *RaceControlPage::allRaces() const
{
    if (!m_allRaces)
        const_cast<RaceControlPage *>(this)->buildAllRaces();
    return m_allRaces;
}

void RaceControlPage::refreshAllRaces(bool on, const QStringList &known)
{
    m_allRaces->refresh(on, known, m_selectedRace.isEmpty() && !m_history);
}

RaceHistoryView *RaceControlPage::historyView()
{
    if (!m_historyView) {
        m_historyView = new RaceHistoryView(m_manager, m_stack);
        cadrel::replaceStandIn(m_stack, HistoryView, m_historyView);
    }
    return m_historyView;
}

void RaceControlPage::setBarsVisible(bool visible)
{
    m_topBar->setVisible(visible);
    m_secondBar->setVisible(visible);
    m_bottomBar->setVisible(visible);
}

int RaceControlPage::phaseOf(const QString &raceId) const
{
    return RaceCards::phaseOf(*m_manager, raceId);
}

bool RaceControlPage::raceControlOn() const
{
    // Shows the page as if race control were on, for looking at the screens without a venue;
    // it sends nothing and activates nothing. Looked up once, at the first refresh.
    static const bool preview = qEnvironmentVariableIsSet("VEQCADREL_RACE_PREVIEW");
    return m_control->isActive() || preview;
}

QStringList RaceControlPage::knownStations() const
{
    return RaceCommandBar::knownStations(*m_control, *m_manager);
}

void RaceControlPage::refresh()
{
    const bool on = raceControlOn();
    const QStringList known = knownStations();
    m_topPills->refresh(on, m_selectedRace, m_history);
    m_activation->refresh(on);
    m_stepBar->refresh(on, m_selectedRace, m_history, m_commands->scope(known), *m_raceView);
    m_secondBar->setEnabled(on);
    m_stack->setEnabled(on);
    m_bottomBar->setEnabled(on);
    // The all-races view is built when it first shows on screen.
    if (!m_allRaces && !m_choosingView && isVisible() && m_stack->currentIndex() == AllRacesView)
        buildAllRaces();
    if (m_allRaces)
        refreshAllRaces(on, known);
    m_commands->refresh(on, known);
}

void RaceControlPage::selectRace(const QString &raceId)
{
    if (!m_selectedRace.isEmpty() && raceId != m_selectedRace && phaseOf(m_selectedRace) == RaceSession::Finished)
        m_manager->closeRace(m_selectedRace);
    m_history = false;
    // An armed resume belongs to the view it was clicked in.
    m_commands->resumeTimer()->stop();
    m_selectedRace = m_manager->race(raceId) ? raceId : QString();
    m_commands->setRace(m_selectedRace);
    if (m_selectedRace.isEmpty()) {
        if (isVisible())
            allRaces();
        m_stack->setCurrentIndex(AllRacesView);
        setBarsVisible(true);
    } else {
        {
            // The race view's refresh comes before the stack shows it.
            const QScopedValueRollback<bool> choosing(m_choosingView, true);
            m_raceView->showRace(m_selectedRace);
        }
        m_stack->setCurrentIndex(OneRaceView);
        m_topPills->bringIntoView(m_selectedRace);
    }
    refresh();
}

void RaceControlPage::showHistory()
{
    if (!m_selectedRace.isEmpty() && phaseOf(m_selectedRace) == RaceSession::Finished)
        m_manager->closeRace(m_selectedRace);
    m_selectedRace.clear();
    m_commands->setRace(QString());
    m_history = true;
    m_commands->resumeTimer()->stop();
    m_stack->setCurrentWidget(historyView());
    setBarsVisible(true);
    refresh();
}

void RaceControlPage::showSettingsMenu()
{
    m_dialogs->showSettingsMenu(m_topPills->settingsPill());
}

void RaceControlPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    {
        // Until the view to show is chosen, a refresh builds none (the only race may open).
        const QScopedValueRollback<bool> choosing(m_choosingView, true);
        if (m_opensLinksWhenShown)
            m_control->openLinksOnFirstShow();
        m_refreshTimer->start();
    }
    if (!event->spontaneous() && m_selectedRace.isEmpty() && !m_history && m_manager->races().size() == 1
        && m_startView.isEmpty())
        selectRace(m_manager->races().first().id);
    else
        refresh();
}

void RaceControlPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_refreshTimer->stop();
    // Minimised or covered: the operator comes back to the same view.
    if (event->spontaneous())
        return;
    if (!m_selectedRace.isEmpty() && phaseOf(m_selectedRace) == RaceSession::Finished)
        m_manager->closeRace(m_selectedRace);
    if (m_history)
        selectRace(QString());
}

void RaceControlPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_activation->fitGate();
}

} // namespace rigvane
