/*
 * Writes a race's standings page from its session. The constructor takes over the widgets that the
 * column builder makes and adds the new-session button to their header; refresh then reads phase,
 * config and rows and rewrites the texts and the table. It remembers a signature of what it last
 * wrote and returns early while that stays the same, so setRace and invalidate clear it to force
 * the next refresh through.
 */
#include "race/screens/raceresultspane.h"

#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/control/racetexts.h"
#include "race/rcui/factories.h"
#include "race/rcui/palette.h"
#include "race/rcui/stylesheets.h"
#include "race/screens/resultscolumn.h"
#include "race/screens/resulttable.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace rigvane {

RaceResultsPane::RaceResultsPane(RaceManager *manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
{
    QWidget *page = this;
    const ResultsColumn column = buildResultsColumn(page);
    m_resultsCaption = column.caption;
    m_resultsTitle = column.title;
    m_resultsDetail = column.detail;
    m_resultsCard = column.resultsCard;
    m_resultsLayout = column.resultsLayout;
    m_newSessionButton = new QPushButton(tr("NEW SESSION"), column.caption->parentWidget());
    m_newSessionButton->setFixedHeight(72);
    m_newSessionButton->setMinimumWidth(190);
    cadrel::race::styleButton(m_newSessionButton, QStringLiteral("ink"), 30, 14, 700, true);
    connect(m_newSessionButton, &QPushButton::clicked, this, &RaceResultsPane::newSessionRequested);
    column.headerLayout->addWidget(m_newSessionButton, 0, Qt::AlignVCenter);
}

void RaceResultsPane::setRace(const QString &raceId)
{
    m_raceId = raceId;
    m_resultsSignature.clear();
}

void RaceResultsPane::invalidate()
{
    m_resultsSignature.clear();
}

void RaceResultsPane::refresh()
{
    const RaceSession *session = m_manager->session(m_raceId);
    if (!session)
        return;
    const RaceSession::Phase phase = session->phase();
    // Before the start, or in a session without a timer, no rows are read: the card is then hidden
    // and the title falls back to one of the two no-laps texts.
    const bool fromSession = phase != RaceSession::Idle && !session->noTimer();
    const QList<RaceResult::Row> rows = fromSession ? session->results() : QList<RaceResult::Row>();
    const race::RaceConfig config = session->config();

    // The bars are there even without rows, so this text is never empty and cannot equal a cleared
    // signature. Each row adds its own part, so a change in one row's signature is enough to
    // rewrite the page.
    QString signature = QStringLiteral("%1|%2|%3").arg(int(phase)).arg(int(config.type)).arg(fromSession ? 1 : 0);
    for (const RaceResult::Row &row : rows)
        signature += QLatin1Char('|') + row.shownSignature();
    if (signature == m_resultsSignature)
        return;
    m_resultsSignature = signature;

    const bool finished = phase == RaceSession::Finished;
    m_newSessionButton->setVisible(finished);
    const QString length
        = config.isLapRace() ? tr("%1 laps").arg(config.laps) : tr("%1 min").arg(config.minutes);
    const QString type = race::typeName(config.type);
    const QString caption = finished ? tr("%1 finished · %2").arg(type, length)
                                     : tr("%1 on track · %2 · results so far").arg(type, length);
    m_resultsCaption->setText(caption.toUpper());

    // The headline goes to the first row with a recorded pass, in the order the session gives.
    // With lastPass values of -1, -1 and 5000 the third row is named; if all are negative the
    // no-laps texts are used. The pointer aims into rows, which must outlive its use.
    const RaceResult::Row *reference = nullptr;
    for (const RaceResult::Row &row : rows) {
        if (row.lastPass >= 0) {
            reference = &row;
            break;
        }
    }
    m_resultsCard->setVisible(!rows.isEmpty());
    if (reference) {
        const QString name = race::transponderText(*reference);
        if (config.type == race::Race)
            m_resultsTitle->setText(finished ? tr("%1 wins").arg(name) : tr("%1 is leading").arg(name));
        else
            m_resultsTitle->setText(tr("Fastest: %1").arg(name));
        QStringList detail;
        if (!reference->car.isEmpty())
            detail << reference->car;
        detail << tr("best lap %1").arg(race::lapTimeText(reference->best));
        m_resultsDetail->setText(detail.join(QStringLiteral(" · ")));
    } else if (finished) {
        m_resultsTitle->setText(tr("No laps recorded"));
        m_resultsDetail->clear();
    } else {
        m_resultsTitle->setText(tr("No laps yet"));
        m_resultsDetail->setText(tr("The standings fill in as the cars cross the line."));
    }
    fillResultTable(m_resultsLayout, m_resultsCard, rows, config.type, false);
}

} // namespace rigvane
