// The race control page's widget tree and connections.
#include "race/screens/racecontrolpage.h"

#include "cadrelui/theme/tokens.h"
#include "race/control/racecontrol.h"
#include "race/screens/racehistoryview.h"
#include "race/control/racemanager.h"
#include "race/control/racetvboard.h"
#include "race/screens/raceview.h"
#include "race/rcui/countchip.h"
#include "race/rcui/factories.h"
#include "race/rcui/palette.h"
#include "race/rcui/pill.h"
#include "race/rcui/statusline.h"
#include "race/rcui/steppill.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace rigvane {

namespace {

QFrame *divider(QWidget *parent, int width, int height)
{
    auto *frame = new QFrame(parent);
    frame->setFixedSize(width, height);
    frame->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border: none; }").arg(cadrel::colorName(cadrel::race::palette().line)));
    return frame;
}

} // namespace

RaceControlPage::RaceControlPage(RaceControl *control, RaceManager *manager, QWidget *parent)
    : QWidget(parent)
    , m_control(control)
    , m_manager(manager)
    // The TV leaderboard serves exactly as long as the page exists.
    , m_tvBoard(new RaceTvBoard(manager, this))
    , m_refreshTimer(new QTimer(this))
    , m_deactivateTimer(new QTimer(this))
    , m_resumeTimer(new QTimer(this))
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    setObjectName(QStringLiteral("rcPage"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("cadrelKeepColors", true);
    setStyleSheet(
        QStringLiteral("QWidget#rcPage { background: %1; border-radius: 14px; }").arg(cadrel::colorName(p.page)));
    m_refreshTimer->setObjectName(QStringLiteral("racePageRefresh"));
    m_refreshTimer->setInterval(RefreshMs);
    m_deactivateTimer->setObjectName(QStringLiteral("racePageDeactivateConfirm"));
    m_deactivateTimer->setSingleShot(true);
    m_deactivateTimer->setInterval(ConfirmMs);
    m_resumeTimer->setObjectName(QStringLiteral("racePageResumeConfirm"));
    m_resumeTimer->setSingleShot(true);
    m_resumeTimer->setInterval(ConfirmMs);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildTopBar();
    layout->addWidget(m_topBar);
    buildSecondBar();
    layout->addWidget(m_secondBar);
    buildStack();
    layout->addWidget(m_stack, 1);
    m_bottomBar = makeBar(QStringLiteral("rcBottom"), false, true, false);
    m_bottomBar->setFixedHeight(92);
    buildBottomBar();
    layout->addWidget(m_bottomBar);
    buildGate();

    connect(m_refreshTimer, &QTimer::timeout, this, &RaceControlPage::refresh);
    connect(m_deactivateTimer, &QTimer::timeout, this, &RaceControlPage::refresh);
    connect(m_resumeTimer, &QTimer::timeout, this, &RaceControlPage::refresh);
    connect(m_control, &RaceControl::activeChanged, this, &RaceControlPage::refresh);
    connect(m_control, &RaceControl::stationsChanged, this, [this] {
        m_raceCardKey.clear();
        refresh();
    });
    connect(m_manager, &RaceManager::racesChanged, this, [this] {
        if (!m_selectedRace.isEmpty() && !m_manager->race(m_selectedRace))
            selectRace(QString());
        rebuildRacePills();
        m_raceCardKey.clear();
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
    row->addWidget(divider(m_topBar, 1, 24));
    // The race pills scroll sideways when there are more than the bar holds: each name stays
    // whole, and the page never gets wider than its window.
    auto *pillScroll = new QScrollArea(m_topBar);
    pillScroll->setObjectName(QStringLiteral("rcRacePillScroll"));
    pillScroll->setFrameShape(QFrame::NoFrame);
    pillScroll->setWidgetResizable(true);
    pillScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pillScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pillScroll->setFixedHeight(50);
    pillScroll->setStyleSheet(QStringLiteral("QScrollArea#rcRacePillScroll, #rcRacePills { background: transparent; }"));
    auto *pills = new QWidget(pillScroll);
    pills->setObjectName(QStringLiteral("rcRacePills"));
    auto *pillsLayout = new QHBoxLayout(pills);
    pillsLayout->setContentsMargins(0, 0, 0, 0);
    pillsLayout->setSpacing(8);
    m_racePillRow = new QHBoxLayout;
    m_racePillRow->setSpacing(8);
    pillsLayout->addLayout(m_racePillRow);
    m_addRacePill = new cadrel::race::Pill(pills, true);
    m_addRacePill->setContent(tr("+ Add a race"), QString(), 0);
    connect(m_addRacePill, &cadrel::race::Pill::clicked, this, [this] { selectRace(m_manager->addRace()); });
    pillsLayout->addWidget(m_addRacePill);
    pillsLayout->addStretch(1);
    pillScroll->setWidget(pills);
    pillScroll->viewport()->setAutoFillBackground(false);
    m_racePillScroll = pillScroll;
    row->addWidget(pillScroll, 1);
    m_historyPill = new cadrel::race::Pill(m_topBar, true);
    m_historyPill->setContent(tr("History"), QString(), 0);
    connect(m_historyPill, &cadrel::race::Pill::clicked, this, &RaceControlPage::showHistory);
    row->addWidget(m_historyPill);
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

void RaceControlPage::buildSecondBar()
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    m_secondBar = makeBar(QStringLiteral("rcSecond"), false, false, true);
    m_secondBar->setFixedHeight(56);
    auto *row = new QHBoxLayout(m_secondBar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(14);
    m_stepStrip = new QWidget(m_secondBar);
    auto *steps = new QHBoxLayout(m_stepStrip);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(4);
    const QString names[] = {tr("Set up"), tr("Race"), tr("Results")};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            QFrame *connector = divider(m_stepStrip, 20, 2);
            steps->addWidget(connector);
            if (i == 2)
                m_resultsConnector = connector;
        }
        m_steps[i] = new cadrel::race::StepPill(i + 1, names[i], m_stepStrip);
        connect(m_steps[i], &cadrel::race::StepPill::clicked, this, [this, i] { m_raceView->setTab(i); });
        steps->addWidget(m_steps[i]);
    }
    row->addWidget(m_stepStrip);
    m_title = cadrel::race::plainLabel(tr("All races"), 18, 600, p.ink, m_secondBar);
    row->addWidget(m_title);
    row->addStretch(1);
    auto *counts = new QHBoxLayout;
    counts->setSpacing(6);
    m_counts[0] = new cadrel::race::CountChip(0, tr("driving"), m_secondBar);
    m_counts[1] = new cadrel::race::CountChip(1, tr("stopped"), m_secondBar);
    m_counts[2] = new cadrel::race::CountChip(2, tr("offline"), m_secondBar);
    for (cadrel::race::CountChip *chip : m_counts)
        counts->addWidget(chip);
    row->addLayout(counts);
    m_lapTimerLine = new cadrel::race::StatusLine(m_secondBar, 13);
    row->addWidget(m_lapTimerLine);
    m_safetyLine = new cadrel::race::StatusLine(m_secondBar, 13);
    row->addWidget(m_safetyLine);
}

void RaceControlPage::buildStack()
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    m_stack = new QStackedWidget(this);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("rcAllBody"));
    body->setStyleSheet(QStringLiteral("QWidget#rcAllBody { background: transparent; }"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(12);
    m_hint = cadrel::race::plainLabel(QString(), 15, 400, p.muted, body);
    m_hint->setWordWrap(true);
    bodyLayout->addWidget(m_hint);
    m_raceCardRow = new QHBoxLayout;
    m_raceCardRow->setSpacing(12);
    bodyLayout->addLayout(m_raceCardRow, 1);
    scroll->setWidget(body);
    m_stack->addWidget(scroll);
    m_raceView = new RaceView(m_manager, m_stack);
    m_stack->addWidget(m_raceView);
    m_historyView = new RaceHistoryView(m_manager, m_stack);
    m_stack->addWidget(m_historyView);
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

} // namespace rigvane
