#include "race/screens/raceview.h"

#include "race/screens/racecartile.h"
#include "race/screens/racecountdownpane.h"
#include "race/screens/raceprestartpane.h"
#include "race/screens/raceresultspane.h"
#include "race/screens/racesetuppane.h"
#include "race/screens/racetagdialog.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace rigvane {

RaceView::RaceView(RaceManager *manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_liveTimer(new QTimer(this))
    , m_confirmTimer(new QTimer(this))
{
    m_liveTimer->setObjectName(QStringLiteral("raceViewRefresh"));
    m_confirmTimer->setObjectName(QStringLiteral("raceViewConfirm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);
    m_setup = new RaceSetupPane(m_manager, m_pages);
    m_pages->addWidget(m_setup);
    connect(m_setup, &RaceSetupPane::openCar, this, &RaceView::openCar);
    connect(m_setup, &RaceSetupPane::fixTransponder, this, &RaceView::openTagDialog);
    connect(m_setup, &RaceSetupPane::refreshRequested, this, &RaceView::refreshLive);
    connect(m_setup, &RaceSetupPane::createAttempted, this, [this] { m_prestart->hideStartError(); });
    connect(m_setup, &RaceSetupPane::raceOpened, this, [this] {
        const RaceSession *session = m_manager->session(m_raceId);
        const bool finished = session && session->phase() == RaceSession::Finished;
        if ((finished || m_manager->isRaceOpen(m_raceId)) && m_tab != 1)
            changeTab(1);
        refreshLive();
    });
    m_pages->addWidget(buildLive());
    m_results = new RaceResultsPane(m_manager, m_pages);
    m_pages->addWidget(m_results);
    connect(m_results, &RaceResultsPane::newSessionRequested, this, &RaceView::backToSetup);
    m_countdown = new RaceCountdownPane(m_manager, m_pages);
    m_pages->addWidget(m_countdown);

    m_confirmTimer->setSingleShot(true);
    m_confirmTimer->setInterval(ConfirmMs);
    connect(m_confirmTimer, &QTimer::timeout, this, &RaceView::refreshLive);
    m_liveTimer->setInterval(RefreshMs);
    connect(m_liveTimer, &QTimer::timeout, this, &RaceView::refreshLive);
    connect(m_manager, &RaceManager::racesChanged, this, [this] {
        if (m_manager->race(m_raceId))
            rebuild();
    });
    connect(m_manager, &RaceManager::raceChanged, this, [this](const QString &id) {
        if (id == m_raceId && isVisible())
            refreshLive();
    });
}

RaceView::~RaceView() = default;

QLabel *RaceView::resultsCaption() const
{
    return m_results->caption();
}

QLabel *RaceView::resultsTitle() const
{
    return m_results->title();
}

QLabel *RaceView::resultsDetail() const
{
    return m_results->detail();
}

QPushButton *RaceView::newSessionButton() const
{
    return m_results->newSessionButton();
}

QFrame *RaceView::resultsCard() const
{
    return m_results->card();
}

QVBoxLayout *RaceView::resultsLayout() const
{
    return m_results->resultsLayout();
}

void RaceView::showRace(const QString &raceId)
{
    m_raceId = raceId;
    m_setup->setRace(raceId);
    m_prestart->setRace(raceId);
    m_countdown->setRace(raceId);
    m_standingsSignature.clear();
    m_results->setRace(raceId);
    const RaceSession *session = m_manager->session(raceId);
    m_seenPhase = session ? int(session->phase()) : -1;
    if (!m_manager->isRaceOpen(raceId))
        m_tab = 0;
    else if (session && session->phase() == RaceSession::Finished && !session->noTimer())
        m_tab = 2;
    else
        m_tab = 1;
    rebuild();
    m_results->refresh();
    Q_EMIT tabChanged(m_tab);
}

void RaceView::setTab(int tab)
{
    tab = std::clamp(tab, 0, 2);
    const RaceSession *session = m_manager->session(m_raceId);
    if (tab == 0 && session && session->phase() == RaceSession::Finished) {
        backToSetup();
        return;
    }
    if (canShowTab(tab) && tab != m_tab)
        changeTab(tab);
    refreshLive();
}

bool RaceView::canShowTab(int tab) const
{
    if (tab < 0 || tab > 2)
        return false;
    const RaceSession *session = m_manager->session(m_raceId);
    const RaceSession::Phase phase = session ? session->phase() : RaceSession::Idle;
    const bool noTimer = session && session->noTimer();
    if (phase == RaceSession::Finished)
        return !(tab == 2 && noTimer);
    if (!m_manager->isRaceOpen(m_raceId))
        return tab == 0;
    if (tab == 1)
        return true;
    return tab == 2 && phase != RaceSession::Idle && !noTimer;
}

void RaceView::backToSetup()
{
    m_manager->closeRace(m_raceId);
    m_results->invalidate();
    if (m_tab != 0)
        changeTab(0);
    refreshLive();
}

void RaceView::refreshLive()
{
    const RaceSession *session = m_manager->session(m_raceId);
    if (!m_manager->race(m_raceId) || !session || !m_manager->lapTimer(m_raceId))
        return;
    choosePage();
    if (session->phase() == RaceSession::Countdown) {
        m_countdown->refresh();
        return;
    }
    if (m_tab == 0) {
        m_setup->refresh();
    } else if (m_tab == 1) {
        for (RaceCarTile *tile : std::as_const(m_tiles))
            tile->refresh();
        const bool idle = session->phase() == RaceSession::Idle;
        m_sideStack->setCurrentIndex(idle ? 0 : 1);
        if (idle) {
            m_prestart->refresh();
        } else {
            refreshLivePanel();
            fillStandings();
        }
    } else {
        m_results->refresh();
    }
}

void RaceView::choosePage()
{
    const RaceSession *session = m_manager->session(m_raceId);
    const int phase = int(session->phase());
    const bool noTimer = session->noTimer();
    const bool open = m_manager->isRaceOpen(m_raceId);
    if (phase != m_seenPhase) {
        const int before = m_seenPhase;
        m_seenPhase = phase;
        // A timed session that ends while the operator watches it live shows its results,
        // once; coming back to an already finished session does not.
        if (phase == RaceSession::Finished && before != -1 && m_tab == 1 && !noTimer) {
            m_results->invalidate();
            changeTab(2);
        }
    }
    if (phase == RaceSession::Finished) {
        if (m_tab == 2 && noTimer)
            changeTab(open ? 1 : 0);
    } else {
        const int fitting = fittingTab();
        if (fitting != m_tab)
            changeTab(fitting);
    }
    const bool countdown = phase == RaceSession::Countdown;
    if (countdown != m_countdownShown) {
        m_countdownShown = countdown;
        Q_EMIT countdownChanged(countdown);
    }
    m_pages->setCurrentIndex(countdown ? int(CountdownPage) : m_tab);
}

// The tab an unfinished session may show: the current one when it fits, else the one the
// race's state calls for.
int RaceView::fittingTab() const
{
    const RaceSession *session = m_manager->session(m_raceId);
    const bool open = m_manager->isRaceOpen(m_raceId);
    bool fits;
    if (!open)
        fits = m_tab == 0;
    else if (m_tab == 2)
        fits = session->phase() != RaceSession::Idle && !session->noTimer();
    else
        fits = m_tab == 1;
    return fits ? m_tab : (open ? 1 : 0);
}

void RaceView::changeTab(int tab)
{
    m_tab = tab;
    Q_EMIT tabChanged(tab);
}

void RaceView::startNow()
{
    m_prestart->startNow();
}

void RaceView::openTagDialog(const QString &stationId)
{
    auto *dialog = new RaceTagDialog(m_manager, stationId, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void RaceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_liveTimer->start();
    refreshLive();
}

void RaceView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_liveTimer->stop();
}

} // namespace rigvane
