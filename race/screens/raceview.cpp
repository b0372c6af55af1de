/*
 * Shows one race at a time as set-up, live page or results, with a countdown page that covers them
 * while the session counts down. Timer ticks, manager signals and clicks end in refreshLive, where
 * choosePage first settles the tab and page from the session's phase and then the page in view is
 * refreshed. m_tab holds the tab, 0 to 2, which is also its page's index in the stack; m_seenPhase
 * holds the last phase handled, so that a change is acted on once. Pages other than set-up are
 * built on first use and take the current race from m_raceId, so showRace has to name a race
 * before the view has anything to show.
 */
#include "race/screens/raceview.h"

#include "race/screens/clickarea.h"
#include "race/screens/racecartile.h"
#include "race/screens/racecountdownpane.h"
#include "race/screens/raceprestartpane.h"
#include "race/screens/racequestion.h"
#include "race/screens/raceresultspane.h"
#include "race/screens/racescrollarea.h"
#include "race/screens/racesetuppane.h"
#include "race/screens/racestatustexts.h"
#include "race/screens/racetagdialog.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/control/racetexts.h"
#include "race/rcui/factories.h"
#include "race/rcui/palette.h"
#include "race/rcui/stylesheets.h"

#include "cadrelui/components/stackstandin.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace rigvane {

// Builds the set-up pane and connects the sources of a refresh. The live timer is not started
// here; showEvent does that.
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
    connect(m_setup, &RaceSetupPane::createAttempted, this, [this] {
        // A live page not built yet shows no start error.
        if (m_prestart)
            m_prestart->hideStartError();
    });
    connect(m_setup, &RaceSetupPane::raceOpened, this, [this] {
        // Moves to the live page once the race is open or its session has finished. If neither
        // holds, the view stays on the current tab and is just refreshed.
        const RaceSession *session = m_manager->session(m_raceId);
        const bool finished = session && session->phase() == RaceSession::Finished;
        if ((finished || m_manager->isRaceOpen(m_raceId)) && m_tab != 1)
            changeTab(1);
        refreshLive();
    });
    // The live page, the results and the countdown are built when first needed; stand-ins hold
    // their places.
    m_pages->addWidget(new QWidget(m_pages));
    m_pages->addWidget(new QWidget(m_pages));
    m_pages->addWidget(new QWidget(m_pages));

    // While this timer runs, the end button is armed and a second click ends the session. When it
    // runs out, refreshLive finds it inactive and puts the normal button text back.
    m_confirmTimer->setSingleShot(true);
    m_confirmTimer->setInterval(ConfirmMs);
    connect(m_confirmTimer, &QTimer::timeout, this, &RaceView::refreshLive);
    m_liveTimer->setInterval(RefreshMs);
    connect(m_liveTimer, &QTimer::timeout, this, &RaceView::refreshLive);
    // If the shown race itself was removed, nothing is rebuilt and the view keeps its last content
    // until showRace names another one.
    connect(m_manager, &RaceManager::racesChanged, this, [this] {
        if (m_manager->race(m_raceId))
            rebuild();
    });
    // Changes that arrive while the view is hidden are skipped; showEvent catches up with a
    // refresh.
    connect(m_manager, &RaceManager::raceChanged, this, [this](const QString &id) {
        if (id == m_raceId && isVisible())
            refreshLive();
    });
}

RaceView::~RaceView() = default;

// Builds the live page once. m_prestart doubles as the mark that it exists, since buildLive sets
// it.
void RaceView::live()
{
    if (m_prestart)
        return;
    cadrel::replaceStandIn(m_pages, LivePage, buildLive());
    // What the race view holds for it: the race shown and its cars.
    m_prestart->setRace(m_raceId);
    // Earlier rebuildTiles calls did nothing because the tile grid did not exist, so the tiles are
    // made here.
    rebuildTiles();
}

// Builds the live page first, so an empty list means that the race has no cars to show and not
// that the page is yet to be built.
const QList<RaceCarTile *> &RaceView::tiles()
{
    live();
    return m_tiles;
}

// Builds the results pane on first use and returns the same one afterwards. It is given the race
// and refreshed at once, so even a caller that only reads a label finds it filled in.
RaceResultsPane *RaceView::results() const
{
    if (!m_results) {
        m_results = new RaceResultsPane(m_manager, m_pages);
        // The method is const but backToSetup changes the view, hence the cast for the receiver.
        connect(m_results, &RaceResultsPane::newSessionRequested, const_cast<RaceView *>(this),
                &RaceView::backToSetup);
        cadrel::replaceStandIn(m_pages, ResultsPage, m_results);
        m_results->setRace(m_raceId);
        m_results->refresh();
    }
    return m_results;
}

// Unlike results(), this does not refresh the new pane: refreshLive does so right after choosePage
// has asked for it.
RaceCountdownPane *RaceView::countdown() const
{
    if (!m_countdown) {
        m_countdown = new RaceCountdownPane(m_manager, m_pages);
        cadrel::replaceStandIn(m_pages, CountdownPage, m_countdown);
        m_countdown->setRace(m_raceId);
    }
    return m_countdown;
}

// This accessor and the ones after it go through results(), so reading any of them builds the pane
// if need be.
QLabel *RaceView::resultsCaption() const
{
    return results()->caption();
}

QLabel *RaceView::resultsTitle() const
{
    return results()->title();
}

QLabel *RaceView::resultsDetail() const
{
    return results()->detail();
}

QPushButton *RaceView::newSessionButton() const
{
    return results()->newSessionButton();
}

QFrame *RaceView::resultsCard() const
{
    return results()->card();
}

QVBoxLayout *RaceView::resultsLayout() const
{
    return results()->resultsLayout();
}

// Switches the view to another race. Panes already built get the new id here, the others when they
// are built. The tab is chosen afresh, so the one used for the previous race does not carry over.
void RaceView::showRace(const QString &raceId)
{
    m_raceId = raceId;
    m_setup->setRace(raceId);
    if (m_prestart)
        m_prestart->setRace(raceId);
    if (m_countdown)
        m_countdown->setRace(raceId);
    m_standingsSignature.clear();
    if (m_results)
        m_results->setRace(raceId);
    const RaceSession *session = m_manager->session(raceId);
    // Recording the present phase keeps choosePage from seeing a change, so a session that
    // finished earlier is not taken for one that ends now. -1 stands for no session.
    m_seenPhase = session ? int(session->phase()) : -1;
    // A race that is not open starts on set-up, even if its session has finished. An open one
    // starts on results if a timed session is finished and on the live page otherwise.
    if (!m_manager->isRaceOpen(raceId))
        m_tab = 0;
    else if (session && session->phase() == RaceSession::Finished && !session->noTimer())
        m_tab = 2;
    else
        m_tab = 1;
    rebuild();
    // rebuild refreshes the page in view and no other, so a results pane built for an earlier race
    // is brought up to date here as well.
    if (m_results)
        m_results->refresh();
    // Emitted even if the tab number is the same as before, so that listeners can match the newly
    // shown race.
    Q_EMIT tabChanged(m_tab);
}

// Handles a request for a tab from outside. Numbers out of range are clamped, so 5 becomes 2 and
// -3 becomes 0. A tab that can't be shown now leaves the current one in place.
void RaceView::setTab(int tab)
{
    tab = std::clamp(tab, 0, 2);
    const RaceSession *session = m_manager->session(m_raceId);
    // Going to set-up from a finished session also closes the race, so it takes the same path as
    // the new session button.
    if (tab == 0 && session && session->phase() == RaceSession::Finished) {
        backToSetup();
        return;
    }
    if (canShowTab(tab) && tab != m_tab)
        changeTab(tab);
    refreshLive();
}

// Tells whether a tab may be chosen now. A finished session allows them all, except results when
// it ran without a lap timer. Before that, a race that is not open allows set-up alone. An open
// one allows the live page, and results once a session with a lap timer has left Idle, but not
// set-up.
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
    // Closing comes before the refresh: while a race is open and unfinished, fittingTab would send
    // the set-up tab straight back to the live page.
    m_manager->closeRace(m_raceId);
    if (m_results)
        m_results->invalidate();
    if (m_tab != 0)
        changeTab(0);
    refreshLive();
}

// The one path that updates what is in view. Without a race, a session or a lap timer object it
// leaves the view as it is, which also spares the methods it calls from checking the session
// again.
void RaceView::refreshLive()
{
    const RaceSession *session = m_manager->session(m_raceId);
    if (!m_manager->race(m_raceId) || !session || !m_manager->lapTimer(m_raceId))
        return;
    // This has to come first: it builds the live page if needed, and m_sideStack and m_prestart
    // used below do not exist before that.
    choosePage();
    // The countdown covers whichever tab is current, so the pane behind it needs no refresh.
    if (session->phase() == RaceSession::Countdown) {
        countdown()->refresh();
        return;
    }
    if (m_tab == 0) {
        m_setup->refresh();
    } else if (m_tab == 1) {
        for (RaceCarTile *tile : std::as_const(m_tiles))
            tile->refresh();
        const bool idle = session->phase() == RaceSession::Idle;
        // Index 0 is the pre-start pane and 1 the live panel, in the order buildLive adds them.
        m_sideStack->setCurrentIndex(idle ? 0 : 1);
        if (idle) {
            m_prestart->refresh();
        } else {
            refreshLivePanel();
            fillStandings();
        }
    } else {
        results()->refresh();
    }
}

// Settles the tab, tells listeners about the countdown and puts the right page in front. The
// session must exist; refreshLive checks that before calling.
void RaceView::choosePage()
{
    const RaceSession *session = m_manager->session(m_raceId);
    const int phase = int(session->phase());
    const bool noTimer = session->noTimer();
    const bool open = m_manager->isRaceOpen(m_raceId);
    if (phase != m_seenPhase) {
        const int before = m_seenPhase;
        // Stored before changeTab emits its signal, so a slot that leads back here does not handle
        // the same phase change twice.
        m_seenPhase = phase;
        // A timed session that ends while the operator watches it live shows its results,
        // once; coming back to an already finished session does not.
        if (phase == RaceSession::Finished && before != -1 && m_tab == 1 && !noTimer) {
            if (m_results)
                m_results->invalidate();
            changeTab(2);
        }
    }
    // After the finish the operator may stay on any tab but the results of a session without a lap
    // timer, which moves to live or set-up. Before it, the tab has to fit the race's state.
    if (phase == RaceSession::Finished) {
        if (m_tab == 2 && noTimer)
            changeTab(open ? 1 : 0);
    } else {
        const int fitting = fittingTab();
        if (fitting != m_tab)
            changeTab(fitting);
    }
    const bool countingDown = phase == RaceSession::Countdown;
    // Emitted when the countdown starts and when it ends, not on each refresh in between.
    if (countingDown != m_countdownShown) {
        m_countdownShown = countingDown;
        Q_EMIT countdownChanged(countingDown);
    }
    // The countdown replaces the page but leaves m_tab alone, so the tab's own page returns by
    // itself afterwards.
    const int page = countingDown ? int(CountdownPage) : m_tab;
    // A pane built on first use is in its place before the stack shows it.
    if (page == CountdownPage)
        countdown();
    else if (page == ResultsPage)
        results();
    else if (page == LivePage)
        live();
    m_pages->setCurrentIndex(page);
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
    // For example, with tab 2 current on an open race that is still idle, results do not fit and
    // the answer is 1. If the race is closed while tab 1 is current, the answer is 0.
    return fits ? m_tab : (open ? 1 : 0);
}

// Records the tab and announces it without switching the page. The page follows in choosePage, so
// a caller outside it has to run refreshLive afterwards.
void RaceView::changeTab(int tab)
{
    m_tab = tab;
    Q_EMIT tabChanged(tab);
}

void RaceView::startNow()
{
    // The pre-start pane is part of the live page, so that page must be built before the pane can
    // be used.
    live();
    m_prestart->startNow();
}

void RaceView::openTagDialog(const QString &stationId)
{
    auto *dialog = new RaceTagDialog(m_manager, stationId, this);
    // open() returns at once and nothing here keeps the pointer, so the dialog deletes itself when
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void RaceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer runs only while the view is visible. The refresh below makes up for what changed
    // while it was hidden, without waiting for the first tick.
    m_liveTimer->start();
    refreshLive();
}

void RaceView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_liveTimer->stop();
}

// The live page: the car tiles on the left, and on the right the pre-start panel while the
// session is idle or the live panel with its end button and standings once it runs.
namespace {

// Sets up a label as a table cell, so that the standings header and rows line up by using the same
// widths. A width of 0 or less leaves the label free to size itself.
QLabel *cell(QLabel *label, int width, Qt::Alignment alignment)
{
    if (width > 0)
        label->setFixedWidth(width);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

// Creates the live page and sets the members that refer into it. The page comes back without a
// parent, a race or tiles; live() puts it into the stack and adds those.
QWidget *RaceView::buildLive()
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);

    auto *content = new QWidget;
    auto *contentBox = new QVBoxLayout(content);
    contentBox->setContentsMargins(0, 0, 0, 0);
    contentBox->setSpacing(0);
    m_tileGrid = new QGridLayout;
    m_tileGrid->setObjectName(QStringLiteral("rvTileGrid"));
    m_tileGrid->setContentsMargins(0, 0, 0, 0);
    m_tileGrid->setSpacing(12);
    m_tileGrid->setColumnStretch(0, 1);
    m_tileGrid->setColumnStretch(1, 1);
    contentBox->addLayout(m_tileGrid);
    m_emptyLabel = cadrel::race::plainLabel(tr("No cars in this race yet."), 14, 400, p.muted, content);
    m_emptyLabel->setObjectName(QStringLiteral("rvEmptyLabel"));
    contentBox->addWidget(m_emptyLabel);
    contentBox->addStretch(1);
    layout->addWidget(raceScrollArea(content, page), 1);

    // The column scrolls when a long checklist or standings table outgrows a small window.
    auto *column = new QWidget;
    auto *columnBox = new QVBoxLayout(column);
    columnBox->setContentsMargins(0, 0, 0, 0);
    m_sideStack = new QStackedWidget(column);
    m_sideStack->setObjectName(QStringLiteral("rvSideStack"));
    columnBox->addWidget(m_sideStack);
    QScrollArea *side = raceScrollArea(column, page);
    // A fixed width leaves the rest of the window to the tiles, whose area has the stretch.
    side->setFixedWidth(400);
    layout->addWidget(side);
    m_prestart = new RacePrestartPane(m_manager, m_sideStack);
    connect(m_prestart, &RacePrestartPane::refreshRequested, this, &RaceView::refreshLive);
    connect(m_prestart, &RacePrestartPane::cancelRequested, this, &RaceView::onCancelRace);
    connect(m_prestart, &RacePrestartPane::fixTransponder, this, &RaceView::openTagDialog);
    // Must be added before the live panel, because refreshLive picks the two by index.
    m_sideStack->addWidget(m_prestart);

    auto *livePanel = new QWidget;
    auto *liveBox = new QVBoxLayout(livePanel);
    liveBox->setContentsMargins(0, 0, 0, 0);
    liveBox->setSpacing(12);
    QFrame *liveCard = cadrel::race::card(livePanel, 16);
    auto *cardBox = new QHBoxLayout(liveCard);
    cardBox->setContentsMargins(16, 16, 16, 16);
    cardBox->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_liveCaption = cadrel::race::caption(QString(), liveCard);
    m_liveCaption->setObjectName(QStringLiteral("rvLiveCaption"));
    m_liveTitle = cadrel::race::label(QString(), 48, p.ink, liveCard, 700);
    m_liveTitle->setObjectName(QStringLiteral("rvLiveTitle"));
    m_liveDetail = cadrel::race::plainLabel(QString(), 14, 400, p.muted, liveCard);
    m_liveDetail->setObjectName(QStringLiteral("rvLiveDetail"));
    m_liveDetail->setWordWrap(true);
    texts->addWidget(m_liveCaption);
    texts->addWidget(m_liveTitle);
    texts->addWidget(m_liveDetail);
    cardBox->addLayout(texts, 1);
    m_endButton = new QPushButton(liveCard);
    m_endButton->setObjectName(QStringLiteral("rvEndButton"));
    m_endButton->setFixedSize(112, 64);
    cadrel::race::styleButton(m_endButton, QStringLiteral("outline"), 17, 14, 600, false);
    connect(m_endButton, &QPushButton::clicked, this, &RaceView::onEnd);
    cardBox->addWidget(m_endButton, 0, Qt::AlignVCenter);
    liveBox->addWidget(liveCard);
    m_standingsCard = cadrel::race::card(livePanel, 16);
    // Holds no rows yet; fillStandings adds the header and the lines.
    m_standingsLayout = new QVBoxLayout(m_standingsCard);
    m_standingsLayout->setObjectName(QStringLiteral("rvStandingsLayout"));
    m_standingsLayout->setContentsMargins(0, 10, 0, 0);
    m_standingsLayout->setSpacing(0);
    liveBox->addWidget(m_standingsCard);
    liveBox->addStretch(1);
    m_sideStack->addWidget(livePanel);
    return page;
}

// Used when the race shown or the race list has changed. Clearing the signature makes
// fillStandings draw the table again even if the new rows read the same.
void RaceView::rebuild()
{
    if (!m_manager->race(m_raceId))
        return;
    rebuildTiles();
    m_standingsSignature.clear();
    refreshLive();
}

void RaceView::rebuildTiles()
{
    const RaceManager::Race *r = m_manager->race(m_raceId);
    // Before the live page is built there is no grid to fill; live() calls this again once there
    // is.
    if (!r || !m_tileGrid)
        return;
    // Stations that the race lists but the control doesn't know get no tile.
    QStringList wanted;
    for (const QString &id : r->stations) {
        if (m_manager->control()->station(id))
            wanted << id;
    }
    QStringList current;
    for (const RaceCarTile *tile : std::as_const(m_tiles))
        current << tile->stationId();
    // The comparison includes the order, so swapping two cars rebuilds the grid too. When nothing
    // changed, the tiles stay and refreshLive just updates them.
    if (wanted != current) {
        while (QLayoutItem *item = m_tileGrid->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        m_tiles.clear();
        QWidget *holder = m_tileGrid->parentWidget();
        for (int i = 0; i < wanted.size(); ++i) {
            const QString id = wanted.at(i);
            auto *tile = new RaceCarTile(m_manager, id, holder);
            tile->headerArea()->onClick = [this, id] { Q_EMIT openCar(id); };
            // Two tiles to a row: tiles 0 and 1 go into row 0, tile 2 into row 1, column 0, and
            // tile 3 beside it.
            m_tileGrid->addWidget(tile, i / 2, i % 2);
            m_tiles << tile;
        }
    }
    m_emptyLabel->setVisible(wanted.isEmpty());
}

// Sets the live card's texts and end button for a running, flagged or finished session. It needs a
// session and a built live page, both of which refreshLive provides.
void RaceView::refreshLivePanel()
{
    const RaceSession *session = m_manager->session(m_raceId);
    const race::RaceConfig config = session->config();
    const bool noTimer = session->noTimer();
    // Without a lap timer the session is named by its clock, "Free time" when untimed and "Timed"
    // otherwise; with one, by its type.
    const QString kind = noTimer ? (config.untimed ? tr("Free time") : tr("Timed")) : race::typeName(config.type);
    QString mode;
    if (session->phase() == RaceSession::Finished) {
        m_liveCaption->setText(tr("%1 finished").arg(kind).toUpper());
        // Ended by hand with time left is not "Time is up": say it was ended.
        m_liveTitle->setText(noTimer ? (session->endedEarly() ? tr("Ended") : tr("Time is up")) : tr("Finished"));
        m_liveDetail->setText(raceRuleText(*m_manager, m_raceId));
        m_endButton->setText(noTimer ? tr("New\nsession") : tr("Results"));
        mode = QStringLiteral("results");
        // The button's "k" property remembers the look it has now. This runs on every tick, so the
        // style is set again only when the mode changes.
        if (m_endButton->property("k").toString() != mode) {
            m_endButton->setProperty("k", mode);
            cadrel::race::styleButton(m_endButton, QStringLiteral("ink"), noTimer ? 15 : 17, 14, 600, false);
        }
        return;
    }
    const bool flag = session->phase() == RaceSession::Flag;
    m_liveCaption->setText((flag ? tr("Chequered flag") : tr("%1 on track").arg(kind)).toUpper());
    m_liveTitle->setText(raceProgressText(*session));
    if (flag)
        m_liveDetail->setText(tr("Stragglers have %1").arg(clockText(session->stragglerLeftMs())));
    else if (noTimer)
        m_liveDetail->setText(config.untimed ? tr("Runs until you end it") : tr("No lap timer: the clock only"));
    else
        m_liveDetail->setText(raceLeaderText(*session));
    // The button texts follow the confirm timer, so the armed state needs no flag of its own.
    const bool armed = m_confirmTimer->isActive();
    if (armed)
        m_endButton->setText(tr("Click again"));
    else if (noTimer)
        m_endButton->setText(tr("End now"));
    else
        m_endButton->setText(tr("End %1").arg(race::typeName(config.type).toLower()));
    mode = armed ? QStringLiteral("armed") : QStringLiteral("end");
    if (m_endButton->property("k").toString() != mode) {
        m_endButton->setProperty("k", mode);
        cadrel::race::styleButton(m_endButton, armed ? QStringLiteral("stop") : QStringLiteral("outline"), armed ? 15 : 17, 14,
                          600, false);
    }
}

// Rebuilds the standings when something shown in them has changed. Without a lap timer there are
// no crossings to rank, so the card is hidden then, as it is while the session is idle.
void RaceView::fillStandings()
{
    const RaceSession *session = m_manager->session(m_raceId);
    if (!session || session->phase() == RaceSession::Idle || session->noTimer()) {
        m_standingsCard->hide();
        return;
    }
    m_standingsCard->show();
    const QList<RaceResult::Row> rows = session->results();
    const race::RaceType type = session->config().type;
    // The signature joins the type and each row's shown content. Type 1 with rows reading a and b
    // gives "1|a|b", so a new order counts as a change too. The type is included because the gap
    // column's wording depends on it.
    QString signature = QString::number(int(type));
    for (const RaceResult::Row &row : rows)
        signature += QLatin1Char('|') + row.shownSignature();
    if (signature == m_standingsSignature)
        return;
    m_standingsSignature = signature;
    cadrel::race::clearLayout(m_standingsLayout);

    const cadrel::race::Palette &p = cadrel::race::palette();
    QWidget *card = m_standingsCard;
    auto *header = new QWidget(card);
    auto *headerBox = new QHBoxLayout(header);
    headerBox->setContentsMargins(12, 0, 12, 6);
    headerBox->setSpacing(8);
    headerBox->addWidget(cell(cadrel::race::caption(tr("Pos"), header), 32, Qt::AlignLeft));
    headerBox->addWidget(cadrel::race::caption(tr("Driver"), header), 1);
    headerBox->addWidget(cell(cadrel::race::caption(tr("Laps"), header), 40, Qt::AlignRight));
    headerBox->addWidget(cell(cadrel::race::caption(tr("Best"), header), 60, Qt::AlignRight));
    headerBox->addWidget(cell(cadrel::race::caption(tr("Gap"), header), 70, Qt::AlignRight));
    m_standingsLayout->addWidget(header);

    // The leader is the first row with a crossing; until a car has crossed there is none and the
    // gap column stays empty. The pointer refers into rows, which does not change while the table
    // is built.
    const RaceResult::Row *leader = nullptr;
    for (const RaceResult::Row &row : rows) {
        if (row.lastPass >= 0) {
            leader = &row;
            break;
        }
    }
    const QString dash = QStringLiteral("\u2013");
    for (int i = 0; i < rows.size(); ++i) {
        const RaceResult::Row &row = rows.at(i);
        const bool crossed = row.lastPass >= 0;
        m_standingsLayout->addWidget(cadrel::race::separator(card));
        auto *line = new QWidget(card);
        line->setMinimumHeight(64);
        auto *box = new QHBoxLayout(line);
        box->setContentsMargins(12, 0, 12, 0);
        box->setSpacing(8);
        // The position is the row's place in the results, so index 0 shows 1. A car that has not
        // crossed the line gets a dash instead, and another for its laps.
        box->addWidget(cell(cadrel::race::label(crossed ? QString::number(i + 1) : dash, 30, crossed ? p.ink : p.muted, line, 700),
                            32, Qt::AlignLeft));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addStretch(1);
        QString name = race::transponderText(row);
        if (row.finished)
            name += tr("  · finished");
        texts->addWidget(cadrel::race::plainLabel(name, 17, 600, p.ink, line));
        QStringList detail;
        if (!row.car.isEmpty())
            detail << row.car;
        if (row.last >= 0)
            detail << tr("last %1").arg(race::lapTimeText(row.last));
        if (!crossed)
            detail << tr("not over the line yet");
        texts->addWidget(cadrel::race::plainLabel(detail.join(QStringLiteral(" · ")), 12, 400, p.muted, line));
        texts->addStretch(1);
        box->addLayout(texts, 1);
        box->addWidget(cell(cadrel::race::label(crossed ? QString::number(row.laps) : dash, 21, p.ink, line, 600), 40,
                            Qt::AlignRight));
        box->addWidget(cell(cadrel::race::label(race::lapTimeText(row.best), 21, p.ink, line, 600), 60, Qt::AlignRight));
        QString gap;
        if (crossed && leader) {
            // Comparing addresses works because rows.at returns a reference into the same list
            // that leader points to.
            if (leader == &row) {
                // In a race the first car is "Leader" until it has finished and "Winner" from then
                // on. The other types rank by pace, so the first one is "Fastest".
                if (type == race::Race)
                    gap = row.finished ? tr("Winner") : tr("Leader");
                else
                    gap = tr("Fastest");
            } else {
                gap = race::gapText(type, row, *leader);
            }
        }
        box->addWidget(cell(cadrel::race::label(gap, 17, p.ink, line, 600), 70, Qt::AlignRight));
        m_standingsLayout->addWidget(line);
    }
}

// What the button does depends on the phase. After the finish it starts a new session, if there
// was no lap timer, or opens the results. Before that it ends the session, but only on the second
// of two clicks.
void RaceView::onEnd()
{
    RaceSession *session = m_manager->session(m_raceId);
    if (!session)
        return;
    if (session->phase() == RaceSession::Finished) {
        if (session->noTimer()) {
            backToSetup();
            return;
        }
        if (canShowTab(2) && m_tab != 2)
            changeTab(2);
        refreshLive();
        return;
    }
    // The second click came within ConfirmMs. Stopping the timer first disarms the button; the end
    // of the session is then picked up by the next refresh, where choosePage sees the new phase.
    if (m_confirmTimer->isActive()) {
        m_confirmTimer->stop();
        session->endNow();
        return;
    }
    // The first click only arms the button. The refresh shows "Click again" at once instead of at
    // the next tick.
    m_confirmTimer->start();
    refreshLive();
}

void RaceView::onCancelRace()
{
    // Any answer but yes leaves the race and the view as they were.
    if (!askRaceQuestion(this, tr("Cancel this race"),
                         tr("Go back to set up?\n\nThe cars stay held and the driver checks are dropped. Nothing is "
                            "saved.")))
        return;
    m_manager->closeRace(m_raceId);
    // The tab changes only if the race is really closed by now. If it is still open, the view
    // stays where it is and the refresh shows its present state.
    if (!m_manager->isRaceOpen(m_raceId) && m_tab != 0)
        changeTab(0);
    refreshLive();
}

} // namespace rigvane
