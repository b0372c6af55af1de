/*
 * Shows one car as a tile with its number, driver, status, race figures, live inputs and one
 * action button. The constructor builds the widgets once, with the limit, figures and bars hidden,
 * and leaves the texts for refresh() to fill. refresh() looks the station up by id and restyles
 * the badge and button only when a key of their inputs changes. The button has one slot for its
 * different actions: onAction() works the status out again at the click and picks the action from
 * that, not from the button's text.
 */
#include "racecartile.h"

#include "race/screens/clickarea.h"
#include "race/control/racecontrol.h"
#include "race/screens/racequestion.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/screens/racestarttransmission.h"
#include "race/control/racestation.h"
#include "race/screens/racestatustexts.h"
#include "race/control/racetexts.h"
#include "race/rcui/bar.h"
#include "race/rcui/factories.h"
#include "race/rcui/numtile.h"
#include "race/rcui/palette.h"
#include "race/rcui/statusline.h"
#include "race/rcui/stylesheets.h"
#include "race/stationprotocol.h"

#include "cadrelui/theme/tokens.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

namespace sp = stationprotocol;
using cadrel::colorName;

namespace {

// The tighter of the speed cap and the pit limiter that are on; 0 when neither is.
int speedLimit(const QJsonObject &lounge)
{
    // The percentage counts only while its switch is on, and a missing switch or percentage reads
    // as none.
    const int cap = lounge.value(sp::KeySpeedCap).toBool(false) ? lounge.value(sp::KeySpeedCapPercent).toInt(0) : 0;
    const int pit
        = lounge.value(sp::KeyPitLimiter).toBool(false) ? lounge.value(sp::KeyPitLimiterPercent).toInt(0) : 0;
    // Zero stands for "not set", so a plain minimum would drop the one limit that is on. A cap of
    // 60 with a pit limiter of 40 gives 40; the cap of 60 alone gives 60.
    if (cap != 0 && pit != 0)
        return qMin(cap, pit);
    return cap != 0 ? cap : pit;
}

} // namespace

RaceCarTile::RaceCarTile(RaceManager *manager, const QString &stationId, QWidget *parent)
    : QFrame(parent)
    , m_manager(manager)
    , m_stationId(stationId)
{
    // The style sheet set in refresh() selects the tile by this name, which keeps its border and
    // background off the frames inside it.
    setObjectName(QStringLiteral("rcCar"));
    const cadrel::race::Palette &p = cadrel::race::palette();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(13, 13, 13, 13);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_header = new ClickArea(this);
    auto *area = new QHBoxLayout(m_header);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(12);
    m_badge = new cadrel::race::NumTile(m_header, 48, 56, 30, 12);
    area->addWidget(m_badge);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_name = cadrel::race::plainLabel(QString(), 20, 600, p.ink, m_header);
    m_station = cadrel::race::plainLabel(QString(), 13, 400, p.muted, m_header);
    // A long name wraps rather than widening the tile past its column; the station sits on a
    // line of its own under it, so a short one never wraps beside a long driver's name.
    m_name->setWordWrap(true);
    m_station->setWordWrap(true);
    lines->addWidget(m_name);
    lines->addWidget(m_station);
    area->addLayout(lines, 1);
    header->addWidget(m_header, 1);
    // The action button is a sibling of the click area, not its child, so a press on it doesn't
    // pass through the area.
    m_action = new QPushButton(this);
    m_action->setFixedHeight(56);
    m_action->setMinimumWidth(104);
    connect(m_action, &QPushButton::clicked, this, &RaceCarTile::onAction);
    header->addWidget(m_action);
    layout->addLayout(header);

    // The status spans the tile under the header: beside the badge and the button it had too
    // little room and was cut in a two-column grid.
    auto *line2 = new QHBoxLayout;
    line2->setSpacing(6);
    m_status = new cadrel::race::StatusLine(this, 14);
    m_limit = new QLabel(this);
    m_limit->setTextFormat(Qt::PlainText);
    m_limit->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; color: %1; border: 1px solid %2; border-radius: 5px; "
                                          "padding: 1px 6px; background: transparent; }")
                               .arg(colorName(p.ink), colorName(p.stroke)));
    m_limit->hide();
    line2->addWidget(m_status, 1);
    line2->addWidget(m_limit);
    layout->addLayout(line2);

    m_stats = new QWidget(this);
    auto *stats = new QHBoxLayout(m_stats);
    stats->setContentsMargins(0, 0, 0, 0);
    stats->setSpacing(8);
    // The order here fixes the indexes of m_statValues: refresh() writes place, laps, last and
    // best to 0 to 3.
    for (const QString &name : {tr("Place"), tr("Laps"), tr("Last"), tr("Best")}) {
        auto *frame = new QFrame(m_stats);
        frame->setObjectName(QStringLiteral("rcStat"));
        frame->setStyleSheet(
            QStringLiteral("QFrame#rcStat { background: %1; border: none; border-radius: 10px; }").arg(colorName(p.page)));
        auto *box = new QVBoxLayout(frame);
        box->setContentsMargins(8, 6, 8, 6);
        box->setSpacing(1);
        box->addWidget(cadrel::race::caption(name, frame));
        QLabel *value = cadrel::race::label(QStringLiteral("\u2013"), 26, p.ink, frame, 600);
        box->addWidget(value);
        m_statValues << value;
        stats->addWidget(frame, 1);
    }
    m_stats->hide();
    layout->addWidget(m_stats);

    m_bars = new QWidget(this);
    auto *bars = new QHBoxLayout(m_bars);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(12);
    const QList<std::pair<QString, QColor>> barColumns
        = {{tr("Gas"), p.greenText}, {tr("Brake"), p.redText}, {tr("Steering"), p.ink}};
    // The bars are appended in column order, and refresh() relies on it: 0 is gas, 1 is brake, 2
    // is steering. Only the steering bar is built with the last argument true.
    for (int i = 0; i < barColumns.size(); ++i) {
        auto *column = new QVBoxLayout;
        column->setSpacing(3);
        column->addWidget(cadrel::race::plainLabel(barColumns.at(i).first, 12, 400, p.muted, m_bars));
        auto *bar = new cadrel::race::Bar(barColumns.at(i).second, m_bars, i == 2);
        column->addWidget(bar);
        m_barList << bar;
        bars->addLayout(column, 1);
    }
    m_bars->hide();
    layout->addWidget(m_bars);
    // Spare height goes below the content, so a tile stretched by its neighbours keeps its parts
    // at the top.
    layout->addStretch(1);
}

// Safe to call repeatedly: it only updates what the constructor made. If race control no longer
// knows the station, the tile keeps its last contents.
void RaceCarTile::refresh()
{
    const RaceStation *station = m_manager->control()->station(m_stationId);
    if (!station)
        return;
    const cadrel::race::Palette &p = cadrel::race::palette();
    const CarStatus status = carStatusText(*m_manager, *station);
    const bool supported = stationSupported(*station);

    // An online station that doesn't report itself as supported is shown with "H" in place of a
    // car number. One that isn't online keeps its number whatever its state says.
    const bool helper = station->state == RaceStation::Online && !station->loungeState.value(sp::KeySupported).toBool(false);
    const QString number = helper ? QStringLiteral("H") : QString::number(m_manager->carNumber(m_stationId));
    const int badgeKind = status.kind == CarStatus::Stopped ? 1 : status.kind == CarStatus::Inactive ? 2 : 0;
    const QString badgeKey = QStringLiteral("%1|%2").arg(number).arg(badgeKind);
    // The number is drawn only through styleTile(), so the key holds it along with the look: car 7
    // turning from running to stopped goes from "7|0" to "7|1".
    if (badgeKey != m_badgeKey) {
        m_badgeKey = badgeKey;
        cadrel::race::styleTile(m_badge, number, badgeKind);
    }

    const QString driver = m_manager->control()->driverName(m_stationId);
    // Without a driver the station's name moves up to the large line, and the small line is
    // emptied so the name doesn't appear twice.
    m_name->setText(driver.isEmpty() ? station->name : driver);
    m_station->setText(driver.isEmpty() ? QString() : station->name);

    // The order decides when several flags are set: not ready or transmission off outranks ready
    // and running, and those outrank stopped. A car that fits none keeps 2.
    int mark = 2;
    if (status.notReady || status.transmissionOff)
        mark = 3;
    else if (status.ready || status.kind == CarStatus::Running)
        mark = 0;
    else if (status.kind == CarStatus::Stopped)
        mark = 1;
    m_status->setStatus(status.text, mark);

    const int limit = speedLimit(station->loungeState);
    m_limit->setText(tr("%1% max").arg(limit));
    // The text is written even for a limit of 0; hiding the label is what keeps "0% max" off the
    // tile.
    m_limit->setVisible(limit >= 1 && supported);

    // The five values are the status fields the block below reads, so a driving car of kind 2
    // gives "21000". A field newly used there has to join the key, or the button and border would
    // go stale.
    const QString key = QStringLiteral("%1%2%3%4%5")
                            .arg(int(status.kind))
                            .arg(int(status.driving))
                            .arg(int(status.stoppedInRace))
                            .arg(int(status.notReady))
                            .arg(int(status.transmissionOff));
    if (key != m_styleKey) {
        m_styleKey = key;
        QString text;
        QString kind = QStringLiteral("outline");
        int px = 15;
        bool enabled = true;
        // The branches run from the most pressing action down, and only the first match sets the
        // button. What is left over can't be acted on: a waiting car shows a disabled Held, others
        // a disabled button without text.
        if (status.transmissionOff) {
            text = tr("Start\ntransmission");
            kind = QStringLiteral("amber");
            px = 13;
        } else if (status.driving) {
            text = tr("Stop");
            kind = QStringLiteral("stopOutline");
            px = 17;
        } else if (status.stoppedInRace) {
            text = tr("Resume");
            kind = QStringLiteral("ink");
            px = 17;
        } else if (status.notReady) {
            text = tr("Mark ready");
            px = 14;
        } else {
            text = status.kind == CarStatus::Waiting ? tr("Held") : QString();
            enabled = false;
        }
        // Text and style have to be set before the width is taken below, since the size hint
        // depends on both.
        m_action->setText(text);
        m_action->setEnabled(enabled);
        cadrel::race::styleButton(m_action, kind, px, 12, 600, false);
        // As wide as its text needs (two lines for "Start transmission"), never narrower
        // than the other actions so the tiles keep one look.
        m_action->setFixedWidth(qMax(104, m_action->sizeHint().width()));
        m_action->setVisible(status.kind != CarStatus::Inactive);
        // The red border may sit inside the keyed block because the car's kind is part of the key.
        setStyleSheet(QStringLiteral("QFrame#rcCar { background: %1; border: 1.5px solid %2; border-radius: 16px; }")
                          .arg(colorName(p.card), colorName(status.kind == CarStatus::Stopped ? p.red : p.line)));
    }

    const QString raceId = m_manager->raceOfStation(m_stationId);
    const RaceSession *session = raceId.isEmpty() ? nullptr : m_manager->session(raceId);
    const int transponder = m_manager->transponder(m_stationId);
    bool shown = false;
    // The figures need a session that has left Idle, uses a timer, and a transponder above 0,
    // because the transponder is what ties this car to a result row.
    if (session && session->phase() != RaceSession::Idle && !session->noTimer() && transponder > 0) {
        // The list stays in a local variable for as long as the row reference points into it.
        const QList<RaceResult::Row> rows = session->results();
        for (int i = 0; i < rows.size(); ++i) {
            const RaceResult::Row &row = rows.at(i);
            if (row.transponder != transponder)
                continue;
            // A matching row with a negative last pass leaves the figures hidden. Otherwise the
            // place is the row's position in the results, so index 0 becomes first.
            if (row.lastPass >= 0) {
                shown = true;
                m_statValues.at(0)->setText(ordinalText(i + 1));
                m_statValues.at(1)->setText(QString::number(row.laps));
                m_statValues.at(2)->setText(race::lapTimeText(row.last));
                m_statValues.at(3)->setText(race::lapTimeText(row.best));
            }
            break;
        }
    }
    // Set on each refresh, so the figures also disappear again when the session returns to Idle or
    // the car leaves its race.
    m_stats->setVisible(shown);

    const bool bars = supported && !station->live.isEmpty();
    m_bars->setVisible(bars);
    if (bars) {
        // An input missing from the live data reads as 0, so its bar doesn't hold an old value.
        m_barList.at(0)->setValue(station->live.value(sp::KeyThrottle).toDouble(0));
        m_barList.at(1)->setValue(station->live.value(sp::KeyBrake).toDouble(0));
        m_barList.at(2)->setValue(station->live.value(sp::KeySteering).toDouble(0));
    }
}

void RaceCarTile::onAction()
{
    const RaceStation *station = m_manager->control()->station(m_stationId);
    if (!station)
        return;
    // The status may have changed since the button was last drawn, so it is read afresh here.
    const CarStatus status = carStatusText(*m_manager, *station);
    if (status.transmissionOff) {
        raceStartTransmission(m_manager, m_stationId, this);
        return;
    }
    if (status.notReady) {
        // The list of open points is used only if the check was answered; otherwise the question
        // says that the car isn't answering.
        const QString missing = m_manager->checkAnswered(m_stationId) ? m_manager->checkTodo(m_stationId)
                                                                       : tr("the car isn't answering");
        // Marking ready goes ahead only on a yes. After the question just the station id is used,
        // not the station pointer fetched before it, as the station may have changed while the
        // question was open.
        if (askRaceQuestion(this, tr("Mark ready"),
                            tr("%1 hasn't finished the pre-race check (%2).\n\nMark this car ready anyway?")
                                .arg(m_manager->driverName(m_stationId), missing)))
            m_manager->markReady(m_stationId);
        return;
    }
    // The same button stops and releases: a stopped station gets the release command, any other
    // the stop command.
    const QLatin1String event = stationStopped(*station) ? sp::ActionLoungeRelease : sp::ActionLoungeStop;
    m_manager->control()->command(m_stationId, QString(event), QJsonObject(), {});
}

} // namespace rigvane
