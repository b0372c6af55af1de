// The operator's desk: its widget tree, the views it moves between, what it opens, and the
// refresh that reads everything it shows back from race control, the race manager and the race
// view on every tick.
#include "race/screens/racecontrolpage.h"

#include "cadrelui/components/card.h"
#include "cadrelui/components/stackstandin.h"
#include "cadrelui/messagebox.h"
#include "cadrelui/theme/tokens.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/control/racestation.h"
#include "race/control/racetvboard.h"
#include "race/screens/racecardialog.h"
#include "race/screens/racehistoryview.h"
#include "race/screens/racelistdialog.h"
#include "race/screens/racepillstrip.h"
#include "race/screens/racestarttransmission.h"
#include "race/screens/racestationsdialog.h"
#include "race/screens/racestatustexts.h"
#include "race/screens/racestepbar.h"
#include "race/screens/racetvdialog.h"
#include "race/screens/raceview.h"
#include "race/stationprotocol.h"
#include "race/rcui/factories.h"
#include "race/rcui/palette.h"
#include "race/rcui/pill.h"
#include "race/rcui/stylesheets.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QJsonObject>
#include <QLabel>
#include <QLayoutItem>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace rigvane {

namespace sp = stationprotocol;

RaceControlPage::RaceControlPage(RaceControl *control, RaceManager *manager, QWidget *parent)
    : QWidget(parent)
    , m_control(control)
    , m_manager(manager)
    // The TV leaderboard serves exactly as long as the page exists.
    , m_tvBoard(new RaceTvBoard(manager, this))
    , m_refreshTimer(new QTimer(this))
    , m_deactivateTimer(new QTimer(this))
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
    m_deactivateTimer->setObjectName(QStringLiteral("racePageDeactivateConfirm"));
    m_deactivateTimer->setSingleShot(true);
    m_deactivateTimer->setInterval(ConfirmMs);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildTopBar();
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
    buildGate();

    connect(m_refreshTimer, &QTimer::timeout, this, &RaceControlPage::refresh);
    connect(m_deactivateTimer, &QTimer::timeout, this, &RaceControlPage::refresh);
    connect(m_commands, &RaceCommandBar::changed, this, &RaceControlPage::refresh);
    connect(m_control, &RaceControl::activeChanged, this, &RaceControlPage::refresh);
    connect(m_control, &RaceControl::stationsChanged, this, [this] {
        if (m_raceCards)
            m_raceCards->invalidate();
        refresh();
    });
    connect(m_manager, &RaceManager::racesChanged, this, [this] {
        if (!m_selectedRace.isEmpty() && !m_manager->race(m_selectedRace))
            selectRace(QString());
        rebuildRacePills();
        if (m_raceCards)
            m_raceCards->invalidate();
        refresh();
    });
    connect(m_manager, &RaceManager::raceChanged, this, [this] {
        if (isVisible())
            refresh();
    });
    connect(m_manager, &RaceManager::beep, this, [] { QApplication::beep(); });
    connect(m_raceView, &RaceView::openCar, this, &RaceControlPage::openCarDialog);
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

void RaceControlPage::buildTopBar()
{
    m_topBar = makeBar(QStringLiteral("rcTop"), true, false, true);
    m_topBar->setFixedHeight(52);
    auto *row = new QHBoxLayout(m_topBar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    m_allRacesPill = new cadrel::race::Pill(m_topBar, false);
    m_allRacesPill->setContent(tr("All races"), QString(), 0);
    connect(m_allRacesPill, &cadrel::race::Pill::clicked, this, [this] { selectRace(QString()); });
    row->addWidget(m_allRacesPill);
    row->addWidget(RaceStepBar::divider(m_topBar, 1, 24));
    // The race pills scroll sideways when there are more than the bar holds: each name stays
    // whole, and the page never gets wider than its window. "+ Add a race" follows them, always
    // in reach.
    m_racePillStrip = new RacePillStrip(m_topBar);
    m_racePillRow = m_racePillStrip->row();
    row->addWidget(m_racePillStrip, 0);
    m_addRacePill = new cadrel::race::Pill(m_topBar, true);
    m_addRacePill->setContent(tr("+ Add a race"), QString(), 0);
    connect(m_addRacePill, &cadrel::race::Pill::clicked, this, [this] { selectRace(m_manager->addRace()); });
    row->addWidget(m_addRacePill);
    m_historyPill = new cadrel::race::Pill(m_topBar, true);
    m_historyPill->setContent(tr("History"), QString(), 0);
    connect(m_historyPill, &cadrel::race::Pill::clicked, this, &RaceControlPage::showHistory);
    row->addWidget(m_historyPill);
    row->addStretch(1);
    m_activationButton = new QPushButton(m_topBar);
    m_activationButton->setFixedHeight(40);
    connect(m_activationButton, &QPushButton::clicked, this, &RaceControlPage::toggleActive);
    row->addWidget(m_activationButton);
    m_settingsPill = new cadrel::race::Pill(m_topBar, true);
    m_settingsPill->setContent(tr("Settings"), QString(), 0);
    connect(m_settingsPill, &cadrel::race::Pill::clicked, this, &RaceControlPage::showSettingsMenu);
    row->addWidget(m_settingsPill);
    m_tvPill = new cadrel::race::Pill(m_topBar, true);
    connect(m_tvPill, &cadrel::race::Pill::clicked, this, &RaceControlPage::openTvDialog);
    row->addWidget(m_tvPill);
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
    const cadrel::race::Palette &p = cadrel::race::palette();
    // Built whole under its final parent, off screen, then put in its place: what shows with
    // it shows at once, as in a view built with the page.
    auto *scroll = new QScrollArea(m_stack);
    scroll->hide();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("rcAllBody"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(12);
    m_hint = cadrel::race::plainLabel(QString(), 15, 400, p.muted, body);
    m_hint->setWordWrap(true);
    bodyLayout->addWidget(m_hint);
    auto *cardRow = new QHBoxLayout;
    cardRow->setSpacing(12);
    bodyLayout->addLayout(cardRow, 1);
    m_raceCards = new RaceCards(m_control, m_manager, cardRow, this);
    connect(m_raceCards, &RaceCards::raceClicked, this, &RaceControlPage::selectRace);
    connect(m_raceCards, &RaceCards::startClicked, this, [this](const QString &raceId) {
        selectRace(raceId);
        // An open race starts at once, through the race view's own confirmation.
        if (m_manager->isRaceOpen(raceId))
            m_raceView->startNow();
    });
    connect(m_raceCards, &RaceCards::carClicked, this, &RaceControlPage::openCarDialog);
    connect(m_raceCards, &RaceCards::carActionClicked, this, &RaceControlPage::toggleCar);
    connect(m_raceCards, &RaceCards::removeClicked, this, &RaceControlPage::confirmRemoveRace);
    scroll->setWidget(body);
    refreshAllRaces(raceControlOn(), knownStations());
    const bool current = m_stack->currentIndex() == AllRacesView;
    cadrel::replaceStandIn(m_stack, AllRacesView, scroll);
    if (current)
        m_stack->setCurrentIndex(AllRacesView);
}

RaceCards *RaceControlPage::allRaces() const
{
    if (!m_raceCards)
        const_cast<RaceControlPage *>(this)->buildAllRaces();
    return m_raceCards;
}

void RaceControlPage::refreshAllRaces(bool on, const QStringList &known)
{
    m_hint->setText(tr("No cars yet. Open Settings → Stations to add the transmitters in this venue."));
    m_hint->setVisible(on && known.isEmpty());
    if (m_selectedRace.isEmpty() && !m_history)
        m_raceCards->refresh(on);
}

RaceHistoryView *RaceControlPage::historyView()
{
    if (!m_historyView) {
        m_historyView = new RaceHistoryView(m_manager, m_stack);
        cadrel::replaceStandIn(m_stack, HistoryView, m_historyView);
    }
    return m_historyView;
}

void RaceControlPage::buildGate()
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    m_gate = new QWidget(this);
    m_gate->setObjectName(QStringLiteral("rcGate"));
    m_gate->setAttribute(Qt::WA_StyledBackground);
    m_gate->setStyleSheet(QStringLiteral("QWidget#rcGate { background: rgba(%1, %2, %3, 235); border-radius: 14px; }")
                              .arg(p.page.red())
                              .arg(p.page.green())
                              .arg(p.page.blue()));
    auto *outer = new QVBoxLayout(m_gate);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    QFrame *card = cadrel::race::card(m_gate, 18);
    card->setFixedWidth(560);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(12);
    auto text = [card, layout](const QString &line, const QColor &color) {
        QLabel *label = cadrel::race::plainLabel(line, 15, 400, color, card);
        label->setWordWrap(true);
        layout->addWidget(label);
    };
    layout->addWidget(cadrel::race::plainLabel(tr("Race control is off"), 26, 700, p.ink, card));
    text(tr("Every car drives normally and nothing here touches it."), p.muted);
    layout->addSpacing(6);
    text(tr("When you activate it:"), p.ink);
    text(tr("•  The cars on your list are stopped and held until you start a race."), p.ink);
    text(tr("•  You start and stop the races and set speed limits from here."), p.ink);
    text(tr("•  Each driver sees \"Stopped by race control\" while their car is held."), p.ink);
    layout->addSpacing(6);
    text(tr("Deactivate it when you finish, and every car drives normally again."), p.muted);
    layout->addSpacing(10);
    m_gateButton = cadrel::race::button(tr("Activate race control"), QStringLiteral("ink"), 64, 19, card, 14);
    connect(m_gateButton, &QPushButton::clicked, this, [this] { m_control->setActive(true); });
    layout->addWidget(m_gateButton);
    m_gate->hide();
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

bool RaceControlPage::isRunning(const QString &raceId) const
{
    return RaceCards::isRunning(*m_manager, raceId);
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

QStringList RaceControlPage::scope(const QStringList &known) const
{
    return m_commands->scope(known);
}

void RaceControlPage::refresh()
{
    const bool on = raceControlOn();
    const QStringList known = knownStations();
    refreshTopBar(on);
    refreshActivation(on);
    m_stepBar->refresh(on, m_selectedRace, m_history, scope(known), *m_raceView);
    m_secondBar->setEnabled(on);
    m_stack->setEnabled(on);
    m_bottomBar->setEnabled(on);
    // The all-races view is built when it first shows on screen.
    if (!m_raceCards && !m_choosingView && isVisible() && m_stack->currentIndex() == AllRacesView)
        buildAllRaces();
    if (m_raceCards)
        refreshAllRaces(on, known);
    m_commands->refresh(on, known);
}

void RaceControlPage::refreshTopBar(bool on)
{
    m_allRacesPill->setSelected(m_selectedRace.isEmpty() && !m_history);
    m_historyPill->setSelected(m_history);
    for (cadrel::race::Pill *pill : {m_allRacesPill, m_historyPill, m_addRacePill, m_settingsPill, m_tvPill})
        pill->setEnabled(on);
    for (const auto &[id, pill] : m_racePills) {
        const RaceManager::Race *race = m_manager->race(id);
        if (!race)
            continue;
        pill->setContent(race->name, racePhaseCaption(*m_manager, id), isRunning(id) ? 1 : 2);
        pill->setSelected(id == m_selectedRace);
        pill->setEnabled(on);
    }

    QString shown;
    if (!m_tvBoard->isOn()) {
        shown = tr("off");
    } else if (m_tvBoard->settings().show == QLatin1String("rotate")) {
        shown = tr("each race");
    } else {
        const RaceManager::Race *race = m_manager->race(m_tvBoard->settings().show);
        shown = race ? race->name : m_manager->races().first().name;
    }
    m_tvPill->setContent(tr("TV: %1").arg(shown), QString(), 0);
    m_tvPill->setTrailingDot(m_tvBoard->isOn());
}

void RaceControlPage::refreshActivation(bool on)
{
    bool armed = false;
    if (on)
        armed = m_deactivateTimer->isActive();
    m_activationButton->setVisible(on);
    m_gate->setVisible(!on);
    if (!on) {
        m_gate->setGeometry(rect());
        m_gate->raise();
    }
    const QString key = QStringLiteral("%1%2").arg(on ? 1 : 0).arg(m_deactivateTimer->isActive() ? 1 : 0);
    if (m_activationButton->property("k").toString() == key)
        return;
    m_activationButton->setProperty("k", key);
    QString kind;
    if (on && armed) {
        m_activationButton->setText(tr("A session is on: click again"));
        kind = QStringLiteral("stop");
    } else if (on) {
        m_activationButton->setText(tr("Deactivate"));
        kind = QStringLiteral("outline");
    } else {
        m_activationButton->setText(tr("Activate race control"));
        kind = QStringLiteral("ink");
    }
    cadrel::race::styleButton(m_activationButton, kind, 14, 20, 600, false);
}

void RaceControlPage::toggleActive()
{
    // The button shows only while race control is on; inactive, that is the preview, whose
    // "Deactivate" must not switch race control on.
    if (!m_control->isActive())
        return;
    bool running = false;
    for (const RaceManager::Race &race : m_manager->races())
        running = running || isRunning(race.id);
    // Switching off in the middle of a session releases every car at once: that takes a
    // second click.
    if (running && !m_deactivateTimer->isActive()) {
        m_deactivateTimer->start();
        refresh();
        return;
    }
    m_deactivateTimer->stop();
    m_control->setActive(false);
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
        for (const auto &entry : std::as_const(m_racePills)) {
            if (entry.first == m_selectedRace)
                m_racePillStrip->bringIntoView(entry.second);
        }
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

void RaceControlPage::rebuildRacePills()
{
    while (QLayoutItem *item = m_racePillRow->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_racePills.clear();
    for (const RaceManager::Race &race : m_manager->races()) {
        auto *pill = new cadrel::race::Pill(m_racePillStrip->widget(), false);
        m_racePillRow->addWidget(pill);
        m_racePills.append({race.id, pill});
        const QString id = race.id;
        connect(pill, &cadrel::race::Pill::clicked, this, [this, id] { selectRace(id); });
    }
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
    m_gate->setGeometry(rect());
}

void RaceControlPage::showSettingsMenu()
{
    QMenu menu(this);
    QAction *stations = menu.addAction(tr("Stations and safety link…"));
    QAction *races = menu.addAction(tr("Races: rename or remove…"));
    QAction *tv = menu.addAction(tr("TV board and logo…"));
    QAction *chosen = menu.exec(m_settingsPill->mapToGlobal(QPoint(0, m_settingsPill->height() + 4)));
    if (chosen == stations)
        openStationsDialog();
    else if (chosen == races)
        openRaceListDialog();
    else if (chosen == tv)
        openTvDialog();
}

void RaceControlPage::openTvDialog()
{
    openOwnedDialog(new RaceTvDialog(m_tvBoard, m_manager, this));
}

void RaceControlPage::openStationsDialog()
{
    openOwnedDialog(new RaceStationsDialog(m_control, this));
}

void RaceControlPage::openRaceListDialog()
{
    openOwnedDialog(new RaceListDialog(m_manager, this));
}

// Window-modal and gone once closed, so the page's dialogs never pile up.
void RaceControlPage::openOwnedDialog(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// The car index is the car number less one, or 0 for the first car and a station no race
// holds. A dialog for a station race control has forgotten closes itself unseen.
void RaceControlPage::openCarDialog(const QString &stationId)
{
    const int number = m_manager->carNumber(stationId);
    openOwnedDialog(
        new RaceCarDialog(m_control, m_manager, stationId, number < 2 ? 0 : number - 1, this));
}

void RaceControlPage::toggleCar(const QString &stationId)
{
    const RaceStation *station = m_control->station(stationId);
    if (!station)
        return;
    if (stationTransmissionOff(*station)) {
        raceStartTransmission(m_manager, stationId, this);
        return;
    }
    // The station's state at the click decides, not what the button last read.
    const QLatin1String event = stationStopped(*station) ? sp::ActionLoungeRelease : sp::ActionLoungeStop;
    m_control->command(stationId, QString(event), QJsonObject(), {});
}

void RaceControlPage::confirmRemoveRace(const QString &raceId)
{
    const RaceManager::Race *race = m_manager->race(raceId);
    if (!race)
        return;
    const QList<RaceManager::Race> &races = m_manager->races();
    const RaceManager::Race &receiving = races.first().id == raceId && races.size() > 1 ? races.at(1) : races.first();
    const int cars = int(race->stations.size());
    QString question;
    if (cars == 0) {
        question = tr("Remove %1? Its past results stay in History.").arg(race->name);
    } else {
        const QString moving = cars == 1 ? tr("car moves") : tr("%1 cars move").arg(cars);
        question = tr("Remove %1? Its %2 to %3. Its past results stay in History.")
                       .arg(race->name, moving, receiving.name);
    }
    const QString name = race->name;
    if (cadrel::MessageBox::question(this, tr("Remove %1").arg(name), question, QMessageBox::Yes | QMessageBox::Cancel,
                              QMessageBox::Cancel)
        == QMessageBox::Yes)
        m_manager->removeRace(raceId);
}

} // namespace rigvane
