/*
 * Builds the page on which a race is set up and keeps it in step with the race manager. The
 * constructor makes the controls once; their handlers change the race's config through editConfig,
 * and refresh writes config, session phase and timer link back into them. Whether a lap timer is
 * linked decides which blocks show and how they are numbered. The entrant rows are the one part
 * rebuilt at run time, and then only when their signature differs. Larger steps, such as opening
 * the race or a car, leave the pane as signals.
 */
#include "race/screens/racesetuppane.h"

#include "race/screens/clickarea.h"
#include "race/screens/lapbridgeconnectdialog.h"
#include "race/screens/lapbridgedialog.h"
#include "race/control/laptimer.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/screens/racescrollarea.h"
#include "race/control/racesession.h"
#include "race/control/racestation.h"
#include "race/screens/racestatustexts.h"
#include "race/control/racetexts.h"
#include "race/screens/raceviewtexts.h"
#include "race/rcui/factories.h"
#include "race/rcui/numtile.h"
#include "race/rcui/palette.h"
#include "race/rcui/segbar.h"
#include "race/rcui/stylesheets.h"
#include "race/rcui/switch.h"
#include "race/stationprotocol.h"

#include "cadrelui/theme/tokens.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace rigvane {

using cadrel::colorName;

namespace {

// One set of numbers serves laps and minutes alike. Each button carries its value as its text, and
// refresh reads that text back to find the one to check.
constexpr int Presets[] = {5, 10, 15, 20};
// Indexed by the segment picked in the count bar, so the order must match that bar's labels. A
// further value also needs the clamp in the bar's handler and the thresholds in refresh to be
// changed.
constexpr int CountFrom[] = {3, 5, 10};

// A titled row with a sub-text on the left and its control on the right.
QWidget *switchRow(const QString &title, const QString &subText, QWidget *control, QWidget *parent,
                   QLabel **sub = nullptr)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    auto *row = new QWidget(parent);
    row->setMinimumHeight(64);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(14, 0, 12, 0);
    box->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addStretch(1);
    texts->addWidget(cadrel::race::plainLabel(title, 16, 500, p.ink, row));
    QLabel *subLabel = cadrel::race::plainLabel(subText, 12, 400, p.muted, row);
    subLabel->setWordWrap(true);
    texts->addWidget(subLabel);
    texts->addStretch(1);
    box->addLayout(texts, 1);
    control->setParent(row);
    box->addWidget(control, 0, Qt::AlignVCenter);
    // Hands the sub-text label back to a caller that needs to rewrite it later, as the stop row
    // does when the race type changes.
    if (sub)
        *sub = subLabel;
    return row;
}

QLabel *richLabel(qreal pixelSize, int weight, const QColor &color, QWidget *parent)
{
    QLabel *label = cadrel::race::plainLabel(QString(), pixelSize, weight, color, parent);
    // The text is read as markup from here on, so names and statuses must be HTML-escaped before
    // they are put into such a label.
    label->setTextFormat(Qt::RichText);
    return label;
}

// The number badge of a labelled row: its first widget.
QLabel *rowNumber(QWidget *row)
{
    // Relies on the labelled row having its number label as the first layout item. For another
    // kind of widget the cast gives null, and the constructor uses the result straight away.
    return qobject_cast<QLabel *>(row->layout()->itemAt(0)->widget());
}

QString statusLine(bool up, const QString &name, const QString &status)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    // Name and status are escaped here, so callers pass them raw; escaping them beforehand would
    // show the entities as text. The four strings go into one arg call, which fills all places in
    // a single pass, so a name that contains "%4" is not filled in again.
    return QStringLiteral("<span style=\"color:%1\">●</span>&nbsp; %2 <span style=\"font-weight:400; color:%3\">· %4</span>")
        .arg(colorName(up ? p.greenText : p.red), name.toHtmlEscaped(), colorName(p.muted), status.toHtmlEscaped());
}

bool usable(const RaceStation &station)
{
    // Both conditions must hold: the station is online and its lounge state says that it is
    // supported. A missing key counts as unsupported, so a car that has not reported yet cannot be
    // switched on or counted in onCreate.
    return station.state == RaceStation::Online
        && station.loungeState.value(stationprotocol::KeySupported).toBool(false);
}

} // namespace

RaceSetupPane::RaceSetupPane(RaceManager *manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    // Made without a parent, since the scroll area created at the end of the constructor takes
    // ownership of it.
    auto *page = new QWidget;
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(16, 16, 16, 16);
    pageLayout->setSpacing(24);

    // Left column: type, length, start and the lap timer card.
    m_setupLeft = new QWidget(page);
    // The whole left column sits in one widget so that refresh can lock type, length, start and
    // timer card with a single call while a session is running. The right column is not covered by
    // that, so its create and disconnect buttons are enabled separately.
    m_setupLeft->setObjectName(QStringLiteral("rvSetupLeft"));
    m_setupLeft->setFixedWidth(540);
    auto *left = new QVBoxLayout(m_setupLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(18);
    pageLayout->addWidget(m_setupLeft, 0, Qt::AlignTop);

    m_typeBlock = new QWidget(m_setupLeft);
    m_typeBlock->setObjectName(QStringLiteral("rvTypeBlock"));
    auto *typeBox = new QVBoxLayout(m_typeBlock);
    typeBox->setContentsMargins(0, 0, 0, 0);
    typeBox->setSpacing(10);
    typeBox->addWidget(cadrel::race::labelledRow(1, tr("What are we running?"), m_typeBlock));
    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(8);
    const QStringList typeNames = {tr("Practice"), tr("Qualifying"), tr("Race")};
    // The position in the list is the meaning of the button: 0 is practice, 1 qualifying and 2
    // race. The handler turns the index into a type and refresh turns the type back into the
    // index, so a reordered list needs both changed.
    for (int i = 0; i < typeNames.size(); ++i) {
        QPushButton *b = cadrel::race::choiceButton(typeNames.at(i), 64, m_typeBlock);
        typeRow->addWidget(b, 1);
        m_typeButtons << b;
        connect(b, &QPushButton::clicked, this, [this, i] {
            editConfig([i](race::RaceConfig &c) { c.type = i == 2 ? race::Race : i == 1 ? race::Qualifying : race::Practice; });
        });
    }
    typeBox->addLayout(typeRow);
    m_typeDescription = cadrel::race::plainLabel(QString(), 13, 400, p.muted, m_typeBlock);
    m_typeDescription->setObjectName(QStringLiteral("rvTypeDescription"));
    m_typeDescription->setWordWrap(true);
    typeBox->addWidget(m_typeDescription);
    left->addWidget(m_typeBlock);

    auto *lengthBlock = new QWidget(m_setupLeft);
    auto *lengthBox = new QVBoxLayout(lengthBlock);
    lengthBox->setContentsMargins(0, 0, 0, 0);
    lengthBox->setSpacing(10);
    QWidget *lengthTitle = cadrel::race::labelledRow(2, tr("How long?"), lengthBlock);
    m_lengthNumber = rowNumber(lengthTitle);
    m_lengthNumber->setObjectName(QStringLiteral("rvLengthNumber"));
    lengthBox->addWidget(lengthTitle);
    m_timingGroup = new QWidget(lengthBlock);
    m_timingGroup->setObjectName(QStringLiteral("rvTimingGroup"));
    auto *timingBox = new QVBoxLayout(m_timingGroup);
    timingBox->setContentsMargins(0, 0, 0, 0);
    timingBox->setSpacing(10);
    auto *timingRow = new QHBoxLayout;
    timingRow->setSpacing(8);
    const QStringList timingNames = {tr("Timed"), tr("Free time")};
    // Index 1 is free time, which the handler stores as untimed; refresh checks the two buttons by
    // the same positions.
    for (int j = 0; j < timingNames.size(); ++j) {
        QPushButton *b = cadrel::race::choiceButton(timingNames.at(j), 64, m_timingGroup);
        timingRow->addWidget(b, 1);
        m_timingButtons << b;
        connect(b, &QPushButton::clicked, this, [this, j] {
            editConfig([j](race::RaceConfig &c) { c.untimed = j == 1; });
        });
    }
    timingBox->addLayout(timingRow);
    QLabel *timingText = cadrel::race::plainLabel(
        tr("Timed runs for the minutes you pick. Free time runs until you end it."), 13, 400, p.muted, m_timingGroup);
    timingText->setWordWrap(true);
    timingBox->addWidget(timingText);
    lengthBox->addWidget(m_timingGroup);

    m_presetRow = new QWidget(lengthBlock);
    m_presetRow->setObjectName(QStringLiteral("rvPresetRow"));
    auto *presetBox = new QHBoxLayout(m_presetRow);
    presetBox->setContentsMargins(0, 0, 0, 0);
    presetBox->setSpacing(8);
    for (const int value : Presets) {
        QPushButton *b = cadrel::race::choiceButton(QString::number(value), 56, m_presetRow, true);
        presetBox->addWidget(b, 1);
        m_presetButtons << b;
        connect(b, &QPushButton::clicked, this, [this, value] {
            // What the number means is settled at the click, since type, format and timer can
            // change after the button is made. Pressing 10 sets 10 laps in a lap race that has a
            // timer, and 10 minutes in any other case; the other of the two fields keeps its
            // value.
            const RaceManager::Race *r = m_manager->race(m_raceId);
            const bool laps = r && !m_manager->noTimer(m_raceId) && r->config.isLapRace();
            editConfig([value, laps](race::RaceConfig &c) { (laps ? c.laps : c.minutes) = value; });
        });
    }
    m_unitLabel = cadrel::race::plainLabel(tr("minutes"), 15, 400, p.muted, m_presetRow);
    m_unitLabel->setObjectName(QStringLiteral("rvUnitLabel"));
    presetBox->addWidget(m_unitLabel);
    lengthBox->addWidget(m_presetRow);

    m_formatRow = new QWidget(lengthBlock);
    m_formatRow->setObjectName(QStringLiteral("rvFormatRow"));
    auto *formatBox = new QHBoxLayout(m_formatRow);
    formatBox->setContentsMargins(0, 0, 0, 0);
    formatBox->setSpacing(10);
    m_formatBar = new cadrel::race::SegBar({tr("Laps"), tr("Minutes")}, 48, m_formatRow, 0, false);
    // Segment 0 stands for laps and 1 for minutes, the same mapping that refresh uses to set the
    // bar. Changing the format leaves both stored lengths alone, so switching back brings the
    // earlier number up again.
    connect(m_formatBar, &cadrel::race::SegBar::picked, this, [this](int i) {
        editConfig([i](race::RaceConfig &c) { c.format = i == 0 ? race::Laps : race::Time; });
    });
    formatBox->addWidget(m_formatBar, 1);
    m_otherButton = cadrel::race::button(tr("Other"), QStringLiteral("outline"), 54, 14, m_formatRow, 12);
    m_otherButton->setObjectName(QStringLiteral("rvOtherButton"));
    connect(m_otherButton, &QPushButton::clicked, this, &RaceSetupPane::askOtherLength);
    formatBox->addWidget(m_otherButton);
    lengthBox->addWidget(m_formatRow);
    left->addWidget(lengthBlock);

    m_startBlock = new QWidget(m_setupLeft);
    m_startBlock->setObjectName(QStringLiteral("rvStartBlock"));
    auto *startBox = new QVBoxLayout(m_startBlock);
    startBox->setContentsMargins(0, 0, 0, 0);
    startBox->setSpacing(10);
    startBox->addWidget(cadrel::race::labelledRow(4, tr("Start and finish"), m_startBlock));
    QFrame *startCard = cadrel::race::card(m_startBlock, 14);
    auto *startCardBox = new QVBoxLayout(startCard);
    startCardBox->setContentsMargins(0, 0, 0, 0);
    startCardBox->setSpacing(0);
    m_countdownSwitch = new cadrel::race::Switch(startCard);
    m_countdownSwitch->setObjectName(QStringLiteral("rvCountdownSwitch"));
    connect(m_countdownSwitch, &cadrel::race::Switch::clicked, this, [this](bool checked) {
        editConfig([checked](race::RaceConfig &c) { c.standingStart = checked; });
    });
    m_countdownRow = switchRow(tr("Countdown start"), tr("All cars wait, then go together"), m_countdownSwitch, startCard);
    m_countdownRow->setObjectName(QStringLiteral("rvCountdownRow"));
    startCardBox->addWidget(m_countdownRow);
    m_countRow = new QWidget(startCard);
    m_countRow->setObjectName(QStringLiteral("rvCountRow"));
    auto *countBox = new QHBoxLayout(m_countRow);
    countBox->setContentsMargins(14, 0, 12, 12);
    countBox->setSpacing(12);
    countBox->addWidget(cadrel::race::plainLabel(tr("Count from"), 13, 400, p.muted, m_countRow));
    m_countBar = new cadrel::race::SegBar({QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("10")}, 48, m_countRow, 0, true);
    connect(m_countBar, &cadrel::race::SegBar::picked, this, [this](int i) {
        // The clamp keeps the index inside the three-element array whatever the bar reports:
        // segment 1 gives 5 seconds, and anything above 2 gives 10.
        const int seconds = CountFrom[std::clamp(i, 0, 2)];
        editConfig([seconds](race::RaceConfig &c) { c.countdownSeconds = seconds; });
    });
    countBox->addWidget(m_countBar, 1);
    startCardBox->addWidget(m_countRow);
    m_startSeparator = cadrel::race::separator(startCard);
    startCardBox->addWidget(m_startSeparator);
    // Every car that finishes is stopped: the switch only says so.
    auto *stopSwitch = new cadrel::race::Switch(startCard);
    stopSwitch->setChecked(true);
    stopSwitch->setEnabled(false);
    startCardBox->addWidget(switchRow(tr("Stop cars at the finish"), QString(), stopSwitch, startCard, &m_stopSubText));
    // Created with an empty sub-text; refresh fills it in, because the wording differs between a
    // race and the timed types.
    m_stopSubText->setObjectName(QStringLiteral("rvStopSubText"));
    startBox->addWidget(startCard);
    left->addWidget(m_startBlock);

    m_lapTimerCard = cadrel::race::card(m_setupLeft, 16);
    auto *timerBox = new QVBoxLayout(m_lapTimerCard);
    timerBox->setContentsMargins(16, 14, 16, 14);
    timerBox->setSpacing(6);
    // The texts beside the connect button: the card stays short enough that its button is in
    // view below the length block at the smallest window.
    auto *timerRow = new QHBoxLayout;
    timerRow->setSpacing(12);
    auto *timerTexts = new QVBoxLayout;
    timerTexts->setSpacing(2);
    timerTexts->addWidget(cadrel::race::plainLabel(tr("Lap timer"), 17, 600, p.ink, m_lapTimerCard));
    m_notConnectedLine = cadrel::race::plainLabel(tr("Not connected: no laps or places."), 14, 400, p.muted, m_lapTimerCard);
    m_notConnectedLine->setObjectName(QStringLiteral("rvNotConnectedLine"));
    m_notConnectedLine->setWordWrap(true);
    timerTexts->addWidget(m_notConnectedLine);
    timerRow->addLayout(timerTexts, 1);
    m_connectButton = cadrel::race::button(tr("Connect a lap timer"), QStringLiteral("outline"), 52, 15, m_lapTimerCard, 12);
    m_connectButton->setObjectName(QStringLiteral("rvConnectButton"));
    connect(m_connectButton, &QPushButton::clicked, this, &RaceSetupPane::onConnectTimer);
    timerRow->addWidget(m_connectButton, 0, Qt::AlignVCenter);
    timerBox->addLayout(timerRow);
    m_bridgeLine = richLabel(15, 600, p.ink, m_lapTimerCard);
    m_bridgeLine->setObjectName(QStringLiteral("rvBridgeLine"));
    m_decoderLine = richLabel(15, 600, p.ink, m_lapTimerCard);
    m_decoderLine->setObjectName(QStringLiteral("rvDecoderLine"));
    timerBox->addWidget(m_bridgeLine);
    timerBox->addWidget(m_decoderLine);
    m_bridgeSettingsButton
        = cadrel::race::button(tr("Lap bridge settings"), QStringLiteral("plain"), 40, 13, m_lapTimerCard, 12);
    m_bridgeSettingsButton->setObjectName(QStringLiteral("rvBridgeSettingsButton"));
    connect(m_bridgeSettingsButton, &QPushButton::clicked, this, &RaceSetupPane::onBridgeSettings);
    timerBox->addWidget(m_bridgeSettingsButton);
    m_timerFailureLine = cadrel::race::plainLabel(QString(), 12, 600, p.redText, m_lapTimerCard);
    m_timerFailureLine->setObjectName(QStringLiteral("rvTimerFailureLine"));
    m_timerFailureLine->setWordWrap(true);
    timerBox->addWidget(m_timerFailureLine);
    left->addWidget(m_lapTimerCard);
    left->addStretch(1);

    // Right column: entrants, the linked timer and the create card.
    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(16);
    pageLayout->addLayout(right, 1);
    auto *entrantsBox = new QVBoxLayout;
    entrantsBox->setSpacing(10);
    QWidget *entrantsTitle = cadrel::race::labelledRow(3, tr("Who is racing?"), page, &m_entrantsTitle);
    m_entrantsNumber = rowNumber(entrantsTitle);
    m_entrantsTitle->setObjectName(QStringLiteral("rvEntrantsTitle"));
    m_entrantsNumber->setObjectName(QStringLiteral("rvEntrantsNumber"));
    entrantsBox->addWidget(entrantsTitle);
    QFrame *entrantsCard = cadrel::race::card(page, 14);
    m_entrantsLayout = new QVBoxLayout(entrantsCard);
    m_entrantsLayout->setObjectName(QStringLiteral("rvEntrantsLayout"));
    m_entrantsLayout->setContentsMargins(0, 0, 0, 0);
    m_entrantsLayout->setSpacing(0);
    entrantsBox->addWidget(entrantsCard);
    right->addLayout(entrantsBox);

    // Counterpart of the lap timer card in the left column: refresh shows this one while a timer
    // is linked and the other one while none is.
    m_timerCard = cadrel::race::card(page, 14);
    auto *linkedBox = new QHBoxLayout(m_timerCard);
    linkedBox->setContentsMargins(14, 10, 10, 10);
    linkedBox->setSpacing(10);
    m_connectedLine = richLabel(15, 600, p.ink, m_timerCard);
    m_connectedLine->setObjectName(QStringLiteral("rvConnectedLine"));
    linkedBox->addWidget(m_connectedLine, 1);
    m_bridgeButton = cadrel::race::button(tr("Lap bridge"), QStringLiteral("outline"), 44, 13, m_timerCard, 10);
    m_bridgeButton->setObjectName(QStringLiteral("rvBridgeButton"));
    connect(m_bridgeButton, &QPushButton::clicked, this, &RaceSetupPane::onBridgeSettings);
    linkedBox->addWidget(m_bridgeButton);
    m_disconnectButton = cadrel::race::button(tr("Disconnect"), QStringLiteral("outline"), 44, 13, m_timerCard, 10);
    m_disconnectButton->setObjectName(QStringLiteral("rvDisconnectButton"));
    connect(m_disconnectButton, &QPushButton::clicked, this, [this] {
        // The timer is looked up at the click and may be missing by then. The view is asked to
        // refresh in either case, so that the cards match the state after the call.
        if (LapTimer *timer = m_manager->lapTimer(m_raceId))
            timer->disconnectTimer();
        Q_EMIT refreshRequested();
    });
    linkedBox->addWidget(m_disconnectButton);
    right->addWidget(m_timerCard);

    QFrame *createCard = cadrel::race::card(page, 14);
    auto *createBox = new QVBoxLayout(createCard);
    createBox->setContentsMargins(14, 14, 14, 14);
    createBox->setSpacing(12);
    auto *summaryBox = new QVBoxLayout;
    summaryBox->setSpacing(3);
    m_summaryLine = cadrel::race::label(QString(), 28, p.ink, createCard, 700);
    m_summaryLine->setObjectName(QStringLiteral("rvSummaryLine"));
    m_transponderWarning = cadrel::race::plainLabel(QString(), 13, 400, p.amber, createCard);
    m_transponderWarning->setObjectName(QStringLiteral("rvTransponderWarning"));
    m_transponderWarning->setWordWrap(true);
    summaryBox->addWidget(m_summaryLine);
    summaryBox->addWidget(m_transponderWarning);
    createBox->addLayout(summaryBox);
    m_createButton = new QPushButton(tr("CREATE SESSION"), createCard);
    m_createButton->setObjectName(QStringLiteral("rvCreateButton"));
    m_createButton->setFixedHeight(60);
    cadrel::race::styleButton(m_createButton, QStringLiteral("ink"), 28, 14, 700, true);
    connect(m_createButton, &QPushButton::clicked, this, &RaceSetupPane::onCreate);
    createBox->addWidget(m_createButton);
    m_createError = cadrel::race::plainLabel(tr("No car is entered and online. Switch at least one on in the list above."), 13,
                                     600, p.redText, createCard);
    m_createError->setObjectName(QStringLiteral("rvCreateError"));
    m_createError->setWordWrap(true);
    // Hidden until onCreate finds no car that could run; the next attempt hides it again before
    // counting.
    m_createError->hide();
    createBox->addWidget(m_createError);
    right->addWidget(createCard);
    right->addStretch(1);

    // The manager reports failures for all its races, so those of another race are dropped here.
    // The message is stored before the refresh is requested, because refreshLapTimerLines copies
    // it from the member into the failure line.
    connect(m_manager, &RaceManager::timerFailed, this, [this](const QString &id, const QString &message) {
        if (id != m_raceId)
            return;
        m_timerError = message;
        Q_EMIT refreshRequested();
        // A failure can come after the connect dialog closed (an unreachable bridge): bring its
        // line into view once laid out, or nobody sees it below the pane's fold.
        QTimer::singleShot(0, this, [this] {
            // Climbs from the line through card, column and page to the nearest scroll area, which
            // is the wrapper made below, and leaves 24 pixels of room above or below the line. The
            // timer is bound to this pane, so the call is dropped if the pane is destroyed first.
            for (QWidget *w = m_timerFailureLine->parentWidget(); w; w = w->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(w)) {
                    area->ensureWidgetVisible(m_timerFailureLine, 0, 24);
                    break;
                }
            }
        });
    });

    auto *holderLayout = new QVBoxLayout(this);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(raceScrollArea(page, this));
}

void RaceSetupPane::setRace(const QString &raceId)
{
    // No widget is touched here; the next refresh shows the new race. The entrants signature holds
    // no race id, and two races without cars would both give "N", so it is cleared to make sure
    // that the rows are built anew.
    m_raceId = raceId;
    m_entrantsSignature.clear();
}

// Every edit of the race's settings: ignored while the refresh writes the controls itself.
void RaceSetupPane::editConfig(const std::function<void(race::RaceConfig &)> &fn)
{
    if (m_syncing)
        return;
    const RaceManager::Race *r = m_manager->race(m_raceId);
    if (!r)
        return;
    // The change is made on a copy of the current config, which then goes back to the manager as a
    // whole. A handler therefore sets just its own field, and the others keep what the race holds
    // at that moment.
    race::RaceConfig copy = r->config;
    fn(copy);
    m_manager->setConfig(m_raceId, copy);
}

void RaceSetupPane::askOtherLength()
{
    const RaceManager::Race *r = m_manager->race(m_raceId);
    if (!r)
        return;
    // The config is copied and the unit settled before the dialog opens. Other events are handled
    // while it is up, so the race is not read through the old pointer afterwards: editConfig looks
    // it up again and changes the one length field in whatever the config is by then.
    const race::RaceConfig config = r->config;
    const bool laps = !m_manager->noTimer(m_raceId) && config.isLapRace();
    bool ok = false;
    // The current value is offered first, and the dialog limits the answer to 1 to 255 laps or 1
    // to 240 minutes. Cancelling leaves ok false and the config as it was.
    const int value = laps ? QInputDialog::getInt(this, tr("Laps"), tr("How many laps?"), config.laps, 1, 255, 1, &ok)
                           : QInputDialog::getInt(this, tr("Minutes"), tr("How many minutes?"), config.minutes, 1,
                                                  240, 1, &ok);
    if (!ok)
        return;
    editConfig([laps, value](race::RaceConfig &c) { (laps ? c.laps : c.minutes) = value; });
}

void RaceSetupPane::onCreate()
{
    const RaceManager::Race *r = m_manager->race(m_raceId);
    if (!r)
        return;
    m_createError->hide();
    // Emitted before the cars are counted, so a listener hears of an attempt that is then refused
    // as well.
    Q_EMIT createAttempted();
    int count = 0;
    // A car counts if it is in the race, known to the control, usable and entered. With three cars
    // entered and two of them offline the count is 1 and the race opens; with all three offline it
    // is 0 and the error line shows instead.
    for (const QString &id : r->stations) {
        const RaceStation *station = m_manager->control()->station(id);
        if (station && usable(*station) && r->config.entrants.contains(id))
            ++count;
    }
    if (count < 1) {
        m_createError->show();
        return;
    }
    // The manager opens the race first, so whoever handles raceOpened finds that step already
    // done.
    m_manager->openRace(m_raceId);
    Q_EMIT raceOpened();
}

void RaceSetupPane::onConnectTimer()
{
    LapTimer *timer = m_manager->lapTimer(m_raceId);
    if (!timer)
        return;
    // The old failure is dropped before a new attempt, so that a message which shows up later
    // belongs to this one.
    m_timerError.clear();
    // One button serves both directions, and this test must stay the same as the one in
    // refreshLapTimerLines that picks its label. A link that is off but trying to reconnect counts
    // as active: the button then reads "Disconnect", and pressing it must not open the connect
    // dialog.
    const bool active = timer->linkState() != LapTimer::Off || timer->isReconnecting();
    if (active) {
        timer->disconnectTimer();
    } else {
        LapBridgeConnectDialog dialog(timer, this);
        dialog.exec();
    }
    Q_EMIT refreshRequested();
}

void RaceSetupPane::onBridgeSettings()
{
    LapTimer *timer = m_manager->lapTimer(m_raceId);
    // Reached from a button in each timer card. Without an answer from the bridge the press does
    // nothing, which matters for the button in the linked card, since that one is shown by link
    // mode alone.
    if (!timer || !timer->bridgeStatus().answered)
        return;
    LapBridgeDialog dialog(timer, this);
    dialog.exec();
    Q_EMIT refreshRequested();
}

void RaceSetupPane::refresh()
{
    const RaceManager::Race *r = m_manager->race(m_raceId);
    const RaceSession *session = m_manager->session(m_raceId);
    const LapTimer *timer = m_manager->lapTimer(m_raceId);
    const race::RaceConfig config = r->config;
    const bool linked = timer->linkState() == LapTimer::Linked;
    const bool isRace = config.type == race::Race;
    // Laps cannot be counted without a linked timer, so the page then works in minutes. A race set
    // to 20 laps and 10 minutes shows 20 laps while linked and 10 minutes once the link is gone;
    // the stored 20 is not touched.
    const bool lapRace = linked && config.isLapRace();
    // Free time hides the length controls only while no timer is linked. With one linked the
    // timed/free choice itself is hidden, and the length is shown whatever untimed says.
    const bool showLength = linked || !config.untimed;
    // A finished session counts as idle too, so the settings can be edited again after a run as
    // well as before the first one.
    const bool idle = session->phase() == RaceSession::Idle || session->phase() == RaceSession::Finished;

    // From here until the flag is cleared, editConfig ignores what the controls report, so showing
    // a value cannot write it back. An early return added in between would leave the flag set, and
    // later edits by the operator would be lost.
    m_syncing = true;
    m_setupLeft->setEnabled(idle);
    m_typeBlock->setVisible(linked);
    const int typeIndex = isRace ? 2 : config.type == race::Qualifying ? 1 : 0;
    for (int i = 0; i < m_typeButtons.size(); ++i)
        m_typeButtons.at(i)->setChecked(i == typeIndex);
    if (isRace)
        m_typeDescription->setText(tr("Race: most laps wins. If laps are equal, whoever got there first."));
    else if (config.type == race::Qualifying)
        m_typeDescription->setText(tr("Qualifying: the best single lap wins."));
    else
        m_typeDescription->setText(tr("Practice: everyone drives; best laps are shown, nobody wins."));
    // The visible steps stay numbered without a gap. With a timer they are type 1, length 2,
    // entrants 3 and start 4; without one the type and start blocks are hidden, so length becomes
    // 1 and entrants, further down, 2.
    m_lengthNumber->setText(linked ? QStringLiteral("2") : QStringLiteral("1"));
    m_timingGroup->setVisible(!linked);
    m_timingButtons.at(0)->setChecked(!config.untimed);
    m_timingButtons.at(1)->setChecked(config.untimed);

    m_presetRow->setVisible(showLength);
    const int value = lapRace ? config.laps : config.minutes;
    // Notes whether a preset shows the current value. At 15 the third button is checked and the
    // last one reads "Other"; at 12 no preset is checked and it reads "Other: 12", so the chosen
    // length can still be seen.
    bool matched = false;
    for (QPushButton *b : std::as_const(m_presetButtons)) {
        const bool on = b->text().toInt() == value;
        b->setChecked(on);
        matched = matched || on;
    }
    m_unitLabel->setText(lapRace ? tr("laps") : tr("minutes"));
    m_formatRow->setVisible(showLength);
    // Laps or minutes is a choice for a race with a timer. The row around the bar follows
    // showLength instead, because it also holds the Other button, which the remaining cases need.
    m_formatBar->setVisible(linked && isRace);
    m_formatBar->setCurrent(config.format == race::Laps ? 0 : 1);
    m_otherButton->setText(matched ? tr("Other") : tr("Other: %1").arg(value));

    m_startBlock->setVisible(linked);
    m_countdownRow->setVisible(isRace);
    m_countdownSwitch->setChecked(config.standingStart);
    m_countRow->setVisible(isRace && config.standingStart);
    // Places a stored value that is not on the bar at the step below it, or at 3 if it is smaller
    // than that: 7 marks the 5, and 12 marks the 10. The config keeps its 7 until the operator
    // picks a segment.
    m_countBar->setCurrent(config.countdownSeconds < 5 ? 0 : config.countdownSeconds < 10 ? 1 : 2);
    m_startSeparator->setVisible(isRace);
    m_stopSubText->setText(isRace ? tr("Always: cars are held until the start, and each stops as it finishes")
                                  : tr("Always: cars are held until the start, and stop when time runs out"));
    m_syncing = false;

    m_lapTimerCard->setVisible(!linked);
    m_timerCard->setVisible(linked);
    refreshLapTimerLines(idle);

    m_entrantsNumber->setText(linked ? QStringLiteral("3") : QStringLiteral("2"));
    m_entrantsTitle->setText(linked ? tr("Who is racing?") : tr("Who is driving?"));
    rebuildEntrants();

    int entrants = 0;
    QStringList missing;
    for (const QString &id : r->stations) {
        const RaceStation *station = m_manager->control()->station(id);
        if (!station || !config.entrants.contains(id))
            continue;
        // Counts the entered cars the control knows, whether online or not, so the summary can
        // name more cars than onCreate accepts. The transponder check is narrower: it needs a
        // linked timer and a supported station, and a number below 1 means that none is assigned.
        ++entrants;
        if (linked && stationSupported(*station) && m_manager->transponder(id) < 1)
            missing << id;
    }
    m_summaryLine->setText(QStringLiteral("%1 · %2").arg(race::lengthText(config, !linked), carsText(entrants)));
    // A single car is named by its driver so the operator knows whom to look for; from two on the
    // line gives just the number.
    if (missing.size() == 1)
        m_transponderWarning->setText(tr("%1's car has no transponder yet").arg(m_manager->driverName(missing.first())));
    else if (missing.size() > 1)
        m_transponderWarning->setText(tr("%1 cars have no transponder yet").arg(missing.size()));
    else
        m_transponderWarning->clear();
    m_transponderWarning->setVisible(!missing.isEmpty());
    m_createButton->setText(linked && isRace ? tr("CREATE RACE") : tr("CREATE SESSION"));
    // While a session is running the button is locked together with the left column.
    m_createButton->setEnabled(idle);
}

void RaceSetupPane::refreshLapTimerLines(bool idle)
{
    const LapTimer *timer = m_manager->lapTimer(m_raceId);
    const LapTimer::BridgeStatus bridge = timer->bridgeStatus();
    const bool bridgeMode = timer->linkMode() == LapTimer::Bridge;
    const cadrel::race::Palette &p = cadrel::race::palette();
    if (timer->linkState() == LapTimer::Linked) {
        // A working link settles any earlier failure. Were the message kept, it would show up
        // again in the other card after a later disconnect.
        m_timerError.clear();
        // Over a bridge the link label is the fallback, used when the bridge has given no timer
        // name.
        const QString name = bridgeMode && !bridge.timerName.isEmpty() ? bridge.timerName : timer->linkLabel();
        // A negative battery value means there is no reading, and the part is left out. At 80
        // percent over a bridge named "Pit" the addition becomes " · battery 80% · over Wi-Fi,
        // Pit"; a bridge without a name is shown by its address.
        QString extra = timer->battery() >= 0 ? tr(" · battery %1%").arg(timer->battery()) : QString();
        if (bridgeMode)
            extra += tr(" · over Wi-Fi, %1").arg(bridge.name.isEmpty() ? bridge.address : bridge.name);
        m_connectedLine->setText(
            QStringLiteral("<span style=\"color:%1\">●</span>&nbsp; %2 <span style=\"font-weight:400; color:%3\">· %4%5</span>")
                .arg(colorName(p.greenText), tr("Lap timer connected").toHtmlEscaped(), colorName(p.muted),
                     name.toHtmlEscaped(), extra.toHtmlEscaped()));
        m_bridgeButton->setVisible(bridgeMode);
        // The timer cannot be disconnected from here in the middle of a session, as that would cut
        // off the lap count.
        m_disconnectButton->setEnabled(idle);
        return;
    }
    // From here on no timer is linked. Active tells an attempt in progress, shown by the bridge
    // and timer lines, from no attempt at all, shown by the not-connected text and, if there is
    // one, the last failure.
    const bool active = timer->linkState() != LapTimer::Off || timer->isReconnecting();
    m_connectButton->setVisible(true);
    m_connectButton->setText(active ? tr("Disconnect") : tr("Connect a lap timer"));
    m_connectButton->setEnabled(idle);
    m_bridgeSettingsButton->setVisible(active && bridgeMode && bridge.answered);
    m_notConnectedLine->setVisible(!active);
    m_bridgeLine->setVisible(active);
    m_decoderLine->setVisible(active);
    const QString bridgeName = bridge.name.isEmpty() ? tr("Lap bridge") : bridge.name;
    if (bridge.answered)
        m_bridgeLine->setText(statusLine(true, bridgeName, tr("connected")));
    else
        m_bridgeLine->setText(statusLine(
            false, bridgeName, timer->isReconnecting() ? tr("lost, looking for it") : tr("connecting")));
    // The dot is red in both cases, since a linked timer has already returned above. If the bridge
    // has answered, the timer behind it is what is missing; if not, nothing can be said about the
    // timer yet.
    m_decoderLine->setText(statusLine(false, bridge.timerName.isEmpty() ? tr("Lap timer") : bridge.timerName,
                                      bridge.answered ? tr("not found, check it is turned on")
                                                      : tr("waiting for the bridge")));
    m_timerFailureLine->setText(m_timerError);
    // Held back during an attempt, so that an old message does not stand beside a connection still
    // being made.
    m_timerFailureLine->setVisible(!active && !m_timerError.isEmpty());
}

void RaceSetupPane::rebuildEntrants()
{
    const RaceManager::Race *r = m_manager->race(m_raceId);
    if (!r)
        return;
    const LapTimer *timer = m_manager->lapTimer(m_raceId);
    const bool linked = timer && timer->linkState() == LapTimer::Linked;
    RaceControl *control = m_manager->control();
    // The link state opens the signature because it changes the wording of each usable car's row:
    // with a timer the transponder is mentioned, without one it is not.
    QString signature = linked ? QStringLiteral("T") : QStringLiteral("N");
    for (const QString &id : r->stations) {
        const RaceStation *station = control->station(id);
        if (!station)
            continue;
        // Collects what a row displays, so a change in any of it leads to a rebuild; a new item in
        // the row belongs in here too, or it would go stale. The control character keeps
        // neighbouring fields apart, so that "ab" and "c" do not read like "a" and "bc". A usable
        // car adds just "+", as its status text is not displayed.
        signature += QStringLiteral("|%1\x1f%2\x1f%3\x1f%4\x1f%5\x1f%6\x1f%7\x1f%8")
                         .arg(id, station->name, control->driverName(id))
                         .arg(m_manager->transponder(id))
                         .arg(r->config.entrants.contains(id) ? 1 : 0)
                         .arg(m_manager->carNumber(id))
                         .arg(int(station->state))
                         .arg(usable(*station) ? QStringLiteral("+") : carStatusText(*m_manager, *station).text);
    }
    // Leaves the existing row widgets in place when nothing they show has changed, rather than
    // replacing them on each refresh.
    if (signature == m_entrantsSignature)
        return;
    m_entrantsSignature = signature;
    cadrel::race::clearLayout(m_entrantsLayout);

    const cadrel::race::Palette &p = cadrel::race::palette();
    QWidget *card = m_entrantsLayout->parentWidget();
    int rows = 0;
    for (const QString &id : r->stations) {
        const RaceStation *station = control->station(id);
        if (!station)
            continue;
        // Puts a line between rows but not above the first. Stations unknown to the control were
        // skipped before this count, so a race made up of such ids ends with zero rows and gets
        // the hint at the bottom.
        if (rows++ > 0)
            m_entrantsLayout->addWidget(cadrel::race::separator(card));
        const bool canRace = usable(*station);
        const int number = m_manager->carNumber(id);
        const int transponder = m_manager->transponder(id);
        const QString driver = control->driverName(id);
        auto *row = new QWidget(card);
        row->setObjectName(QStringLiteral("rcEntrant"));
        row->setMinimumHeight(60);
        auto *box = new QHBoxLayout(row);
        box->setContentsMargins(12, 0, 12, 0);
        box->setSpacing(10);
        auto *tile = new cadrel::race::NumTile(row, 36, 40, 24, 8);
        cadrel::race::styleTile(tile, QString::number(number), canRace ? 0 : 2);
        box->addWidget(tile);

        // Covers the texts and the edit label, which all open the car. The Fix button and the
        // switch are added to the row beside it, so pressing them does not open the car as well.
        auto *area = new ClickArea(row);
        area->setToolTip(tr("Open this car: driver, transponder, max speed"));
        area->onClick = [this, id] { Q_EMIT openCar(id); };
        auto *areaBox = new QHBoxLayout(area);
        areaBox->setContentsMargins(0, 0, 0, 0);
        areaBox->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addStretch(1);
        // Long names and details wrap rather than widen the column past the window.
        QLabel *nameLine = cadrel::race::plainLabel(driver.isEmpty() ? station->name : driver, 16, 600, p.ink, area);
        nameLine->setWordWrap(true);
        texts->addWidget(nameLine);
        QString detail = driver.isEmpty() ? tr("Car %1 · click to name the driver").arg(number) : station->name;
        // One detail wins, in this order: why the car cannot race, then the missing transponder,
        // then the normal text. With a timer linked and transponder 12, a car with a named driver
        // shows its station name followed by " · transponder 12".
        const bool noTransponder = canRace && linked && transponder < 1;
        if (!canRace)
            detail = carStatusText(*m_manager, *station).text;
        else if (noTransponder)
            detail = tr("No transponder, laps won't count");
        else if (linked)
            detail += tr(" · transponder %1").arg(transponder);
        QLabel *detailLine = cadrel::race::plainLabel(detail, 12, noTransponder ? 600 : 400, noTransponder ? p.amber : p.muted, area);
        detailLine->setWordWrap(true);
        texts->addWidget(detailLine);
        texts->addStretch(1);
        areaBox->addLayout(texts, 1);
        QLabel *edit = cadrel::race::plainLabel(tr("Edit  ›"), 13, 600, p.ink, area);
        edit->setStyleSheet(QStringLiteral("QLabel { font-size: 13px; font-weight: 600; color: %1; border: 1px solid %2; "
                                           "border-radius: 8px; padding: 5px 10px; background: transparent; }")
                                .arg(colorName(p.ink), colorName(p.stroke)));
        areaBox->addWidget(edit, 0, Qt::AlignVCenter);
        box->addWidget(area, 1);

        if (noTransponder) {
            QPushButton *fix = cadrel::race::button(tr("Fix"), QStringLiteral("amber"), 44, 14, row, 10);
            connect(fix, &QPushButton::clicked, this, [this, id] { Q_EMIT fixTransponder(id); });
            box->addWidget(fix);
        }
        auto *entered = new cadrel::race::Switch(row);
        // An unusable car shows as switched off even if it is entered. Its entry in the config is
        // not removed, so the switch comes back on by itself once the car is usable and the rows
        // are rebuilt.
        entered->setChecked(canRace && r->config.entrants.contains(id));
        entered->setEnabled(canRace);
        connect(entered, &cadrel::race::Switch::clicked, this,
                [this, id](bool checked) { m_manager->setEntered(m_raceId, id, checked); });
        box->addWidget(entered, 0, Qt::AlignVCenter);
        m_entrantsLayout->addWidget(row);
    }
    // Without this hint the card would be an empty frame.
    if (rows == 0) {
        QLabel *none = cadrel::race::plainLabel(
            tr("No cars in this race yet. Add stations in Settings, or move a car here from its own page."), 14, 400,
            p.muted, card);
        none->setWordWrap(true);
        none->setContentsMargins(14, 14, 14, 14);
        m_entrantsLayout->addWidget(none);
    }
}

} // namespace rigvane
