/*
 * Sends the operator's stop, release and speed commands and derives the bar's look from what the
 * stations report. Clicks go to RaceControl, and the widgets follow at the next refresh, which the
 * page runs itself or on changed(). setRace has to come before refresh, as the shown race decides
 * which controls are visible and which cars they act on. Both resume buttons share one timer and a
 * stored scope: the first click arms them, and a second click within the interval releases the
 * cars.
 */
#include "race/screens/racecommandbar.h"

#include "cadrelui/components/toast.h"
#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racestation.h"
#include "race/screens/racestarttransmission.h"
#include "race/screens/racestatustexts.h"
#include "race/stationprotocol.h"
#include "race/rcui/factories.h"
#include "race/rcui/palette.h"
#include "race/rcui/racefont.h"
#include "race/rcui/segbar.h"
#include "race/rcui/stylesheets.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace rigvane {

namespace {

namespace sp = stationprotocol;

constexpr int StopAllMinWidth = 240;
constexpr int StopAllFontPx = 34;
constexpr int StopAllMinFontPx = 20;

const QString ScopeAll = QStringLiteral("all");
const QString ScopeRace = QStringLiteral("race");

// Segment index to percent; 0 is no limit.
constexpr int MaxSpeedTable[] = {0, 75, 50, 30};

// The segment a station's reported limiter stands for, -1 for a percent the bar has not.
int maxSpeedIndex(const QJsonObject &lounge)
{
    if (!lounge.value(sp::KeyPitLimiter).toBool())
        return 0;
    // A limiter that is on without a percent, or with one outside the table such as 60, ends as
    // -1, so that no segment claims a speed the car doesn't have.
    const int percent = lounge.value(sp::KeyPitLimiterPercent).toInt(-1);
    for (int i = 0; i < int(std::size(MaxSpeedTable)); ++i) {
        if (MaxSpeedTable[i] == percent)
            return i;
    }
    return -1;
}

} // namespace

RaceCommandBar::RaceCommandBar(RaceControl *control, RaceManager *manager, QWidget *bar, QWidget *host)
    : QObject(host)
    , m_control(control)
    , m_manager(manager)
    , m_host(host)
    , m_resumeTimer(new QTimer(this))
{
    m_resumeTimer->setObjectName(QStringLiteral("racePageResumeConfirm"));
    m_resumeTimer->setSingleShot(true);
    m_resumeTimer->setInterval(ConfirmMs);
    // A single-shot timer is already inactive when it emits timeout, so the refresh this triggers
    // sees the confirmation as lapsed and puts the normal button text back.
    connect(m_resumeTimer, &QTimer::timeout, this, &RaceCommandBar::changed);
    build(bar);
}

QStringList RaceCommandBar::knownStations(const RaceControl &control, const RaceManager &manager)
{
    QStringList known;
    for (const RaceManager::Race &race : manager.races()) {
        for (const QString &id : race.stations) {
            // Refresh dereferences the station of each id it is given without a check, so ids race
            // control doesn't know have to be dropped here.
            if (control.station(id))
                known << id;
        }
    }
    return known;
}

QStringList RaceCommandBar::scope(const QStringList &known) const
{
    if (m_race.isEmpty())
        return known;
    QStringList ids;
    for (const QString &id : m_manager->stations(m_race)) {
        if (m_control->station(id))
            ids << id;
    }
    return ids;
}

void RaceCommandBar::build(QWidget *bar)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);

    m_maxSpeedGroup = new QWidget(bar);
    auto *group = new QHBoxLayout(m_maxSpeedGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(10);
    group->addWidget(cadrel::race::plainLabel(tr("Max speed\nthis race"), 13, 400, p.muted, m_maxSpeedGroup));
    m_maxSpeedBar = new cadrel::race::SegBar({tr("Full"), QStringLiteral("75%"), QStringLiteral("50%"), QStringLiteral("30%")},
                                     52, m_maxSpeedGroup, 64, false);
    connect(m_maxSpeedBar, &cadrel::race::SegBar::picked, this, [this](int index) {
        setRaceMaxSpeed(MaxSpeedTable[qBound(0, index, int(std::size(MaxSpeedTable)) - 1)]);
    });
    group->addWidget(m_maxSpeedBar);
    row->addWidget(m_maxSpeedGroup);

    m_raceButton = new QPushButton(bar);
    m_raceButton->setFixedSize(200, 68);
    connect(m_raceButton, &QPushButton::clicked, this, &RaceCommandBar::stopOrResumeRace);
    row->addWidget(m_raceButton);

    m_resumeAllButton = new QPushButton(bar);
    m_resumeAllButton->setFixedSize(220, 68);
    cadrel::race::styleButton(m_resumeAllButton, QStringLiteral("outline"), 17, 14, 600, false);
    connect(m_resumeAllButton, &QPushButton::clicked, this, [this] { resumeAll(ScopeAll); });
    row->addWidget(m_resumeAllButton);

    m_stopAllButton = new QPushButton(tr("■   STOP ALL CARS      every race"), bar);
    m_stopAllButton->setFixedHeight(68);
    // It takes what the bar leaves; its long text must not make the page wider than the window.
    m_stopAllButton->setMinimumWidth(StopAllMinWidth);
    cadrel::race::styleButton(m_stopAllButton, QStringLiteral("stop"), StopAllFontPx, 14, 700, true);
    connect(m_stopAllButton, &QPushButton::clicked, this, &RaceCommandBar::stopAll);
    // The width the style adds around the text: the size hint less the text at full size. It has
    // to be measured after styling, and before the event filter goes in, because fitStopAllText
    // subtracts it on every resize.
    m_stopAllButton->setProperty("pad", m_stopAllButton->sizeHint().width() - stopAllTextWidth(StopAllFontPx));
    m_stopAllButton->setProperty("px", StopAllFontPx);
    m_stopAllButton->installEventFilter(this);
    row->addWidget(m_stopAllButton, 1);
}

int RaceCommandBar::stopAllTextWidth(int pixelSize) const
{
    return QFontMetrics(cadrel::race::raceFont(pixelSize, 700)).horizontalAdvance(m_stopAllButton->text());
}

// Beside the race's own controls the bar leaves STOP ALL less room than its text takes at full
// size: the text steps down until it fits, so it is never cut off.
void RaceCommandBar::fitStopAllText()
{
    const int room = m_stopAllButton->width() - m_stopAllButton->property("pad").toInt();
    int pixelSize = StopAllFontPx;
    // Starts from full size each time, so the text grows back when room returns. It goes 34, 32,
    // 30 and so on, and stops at 20 even if the text is still too wide there.
    while (pixelSize > StopAllMinFontPx && stopAllTextWidth(pixelSize) > room)
        pixelSize -= 2;
    if (m_stopAllButton->property("px").toInt() == pixelSize)
        return;
    m_stopAllButton->setProperty("px", pixelSize);
    cadrel::race::styleButton(m_stopAllButton, QStringLiteral("stop"), pixelSize, 14, 700, true);
}

bool RaceCommandBar::eventFilter(QObject *watched, QEvent *event)
{
    // The button already has its new width when the resize event arrives. The event is passed on,
    // so the button still handles it itself.
    if (watched == m_stopAllButton && event->type() == QEvent::Resize)
        fitStopAllText();
    return QObject::eventFilter(watched, event);
}

void RaceCommandBar::refresh(bool on, const QStringList &known)
{
    const bool raceShown = !m_race.isEmpty();
    m_maxSpeedGroup->setVisible(raceShown);
    m_raceButton->setVisible(raceShown);
    m_resumeAllButton->setVisible(!raceShown);

    bool anySupported = false;
    for (const QString &id : known) {
        // Looks at the cars of every race, whichever one is shown, because STOP ALL reaches beyond
        // the shown race. Whether they are driving doesn't matter, so it stays available when all
        // look stopped.
        if (stationSupported(*m_control->station(id))) {
            anySupported = true;
            break;
        }
    }
    m_stopAllButton->setEnabled(on && anySupported);

    const bool armed = m_resumeTimer->isActive();
    if (!raceShown) {
        m_resumeAllButton->setEnabled(!m_manager->resumableStations(known).isEmpty());
        m_resumeAllButton->setText(armed && m_resumeScope == ScopeAll ? tr("Click again to resume")
                                                                      : tr("Resume all cars"));
        return;
    }

    int driving = 0;
    int stopped = 0;
    // -2 means no car looked at yet, -1 means no common limit. Cars at 2, 2 and 1 take the index
    // to 2, 2 and then -1, where it stays whatever follows. Both negative values leave the bar
    // without a current segment.
    int index = -2;
    for (const QString &id : scope(known)) {
        const RaceStation *station = m_control->station(id);
        if (!stationSupported(*station))
            continue;
        if (on)
            ++(stationStopped(*station) ? stopped : driving);
        const int limit = maxSpeedIndex(station->loungeState);
        index = index == -2 || index == limit ? limit : -1;
    }
    m_maxSpeedBar->setCurrent(index < 0 ? -1 : index);
    m_maxSpeedBar->setEnabled(on && driving + stopped > 0);

    // One driving car is enough to keep the button on stop: with two cars stopped and one driving
    // it still reads "Stop this race". With none driving and none to resume it also reads stop,
    // but is disabled.
    const bool resumeMode = driving == 0 && !m_manager->resumableStations(scope(known)).isEmpty();
    refreshRaceButton(resumeMode, resumeMode && armed && m_resumeScope == ScopeRace);
    m_raceButton->setEnabled(resumeMode || driving > 0);
}

void RaceCommandBar::refreshRaceButton(bool resumeMode, bool armed)
{
    const QString key = armed ? QStringLiteral("again") : resumeMode ? QStringLiteral("resume") : QStringLiteral("stop");
    // The property holds the look last applied. It is unset at first, so the first call always
    // sets text and style; later refreshes restyle only on a change.
    if (m_raceButton->property("k").toString() == key)
        return;
    m_raceButton->setProperty("k", key);
    m_raceButton->setText(armed ? tr("Click again") : resumeMode ? tr("Resume this race") : tr("Stop this race"));
    cadrel::race::styleButton(m_raceButton, resumeMode ? QStringLiteral("outline") : QStringLiteral("stopOutline"), 16, 14,
                      600, false);
}

void RaceCommandBar::stopAll()
{
    // The toast is for the operator's window; the page may be gone when the answers are in.
    QPointer<QWidget> self(m_host);
    // Goes out on the first click, with no confirmation. The toast appears only when something is
    // left to do: 2 of 3 cars answering warns the operator, 3 of 3 stays silent.
    m_control->commandAll(QString(sp::ActionLoungeStop), QJsonObject(), [self](int total, int ok) {
        if (!self)
            return;
        if (total == 0)
            cadrel::showToast(self, tr("No cars online to stop"));
        else if (ok < total)
            cadrel::showToast(self, tr("Stopped %1 of %2 cars — check the others").arg(ok).arg(total));
    });
}

void RaceCommandBar::resumeAll(const QString &scope)
{
    // One timer serves both resume buttons: a second click counts only for the button that
    // armed it, so the other button's click arms its own scope instead of releasing.
    if (!m_resumeTimer->isActive() || m_resumeScope != scope) {
        // Scope and timer are both set before changed(), since the refresh reads them to decide
        // which button asks for the second click.
        m_resumeScope = scope;
        m_resumeTimer->start();
        Q_EMIT changed();
        return;
    }
    m_resumeTimer->stop();
    const QStringList stations = scope == ScopeRace ? m_manager->stations(m_race) : knownStations(*m_control, *m_manager);
    // Worked out at the second click, not when arming, so a car whose state changed in between is
    // judged as it is now.
    const QStringList targets = m_manager->resumableStations(stations);
    QPointer<QWidget> self(m_host);
    m_control->commandSome(targets, QString(sp::ActionLoungeRelease), QJsonObject(), [self](int total, int ok) {
        if (self && ok < total)
            cadrel::showToast(self, tr("Resumed %1 of %2 cars").arg(ok).arg(total));
    });
    Q_EMIT changed();
}

void RaceCommandBar::stopOrResumeRace()
{
    // Decides from the stations' state at the click, not from the button's text. If a car started
    // driving after the button last read "Resume this race", the click stops the race instead of
    // releasing cars.
    bool moving = false;
    for (const QString &id : m_manager->stations(m_race)) {
        const RaceStation *station = m_control->station(id);
        if (station && stationSupported(*station) && !stationStopped(*station)) {
            moving = true;
            break;
        }
    }
    if (!moving) {
        resumeAll(ScopeRace);
        return;
    }
    // A stop also cancels an armed release, so resuming afterwards takes two fresh clicks.
    m_resumeTimer->stop();
    m_control->commandSome(m_manager->stations(m_race), QString(sp::ActionLoungeStop), QJsonObject(), {});
    Q_EMIT changed();
}

void RaceCommandBar::setRaceMaxSpeed(int percent)
{
    // 50 sends enabled true with percent 50; 0 sends enabled false and no percent. The bar's
    // segment isn't set here but follows from the stations' reports at a later refresh.
    QJsonObject data {{QStringLiteral("enabled"), percent != 0}};
    if (percent != 0)
        data.insert(QStringLiteral("percent"), percent);
    m_control->commandSome(m_manager->stations(m_race), QString(sp::SetLoungePitLimiter), data, {});
}

void RaceCommandBar::toggleCar(const QString &stationId)
{
    const RaceStation *station = m_control->station(stationId);
    if (!station)
        return;
    // Checked before stop or release, because a car with its transmission off needs that started
    // first and gets neither command.
    if (stationTransmissionOff(*station)) {
        raceStartTransmission(m_manager, stationId, m_host);
        return;
    }
    // The station's state at the click decides, not what the button last read.
    const QLatin1String event = stationStopped(*station) ? sp::ActionLoungeRelease : sp::ActionLoungeStop;
    m_control->command(stationId, QString(event), QJsonObject(), {});
}

} // namespace rigvane
