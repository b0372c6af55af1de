/*
 * Builds a results page from the race manager's stored history, with one result in detail and a
 * column of entries to choose from. Everything is drawn by fillRaceHistory, which runs once when
 * the view is built, again when an entry is clicked and again when the manager reports a changed
 * history. The only state kept between runs is the id of the chosen result, where 0 means that
 * none was chosen and the result at index 0 is shown. A click stores that id and refills, so the
 * detail and the highlighted entry come from the same decision.
 */
#include "race/screens/racehistoryview.h"

#include "cadrelui/theme/tokens.h"
#include "race/control/racemanager.h"
#include "race/screens/racescrollarea.h"
#include "race/control/racetexts.h"
#include "race/rcui/factories.h"
#include "race/rcui/palette.h"
#include "race/screens/resultscolumn.h"
#include "race/screens/resulttable.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// The laps field counts only for a race run by laps. Any other pairing of type and format falls
// back to the minutes, so a result whose type is not Race reads as minutes even if its format is
// Laps.
QString lengthText(const RaceResult &result)
{
    const bool lapRace = result.type == race::Race && result.format == race::Laps;
    return lapRace ? RaceHistoryView::tr("%1 laps").arg(result.laps)
                   : RaceHistoryView::tr("%1 min").arg(result.minutes);
}

// Rebuilds just enough of a config for formatDescription to word a stored result. Any RaceConfig
// field not copied here keeps its default, so a description that comes to depend on another field
// needs that field copied too.
race::RaceConfig configOf(const RaceResult &result)
{
    race::RaceConfig config;
    config.type = result.type;
    config.format = result.format;
    config.minutes = result.minutes;
    config.laps = result.laps;
    return config;
}

} // namespace

RaceHistoryView::RaceHistoryView(RaceManager *manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    // The column builder makes the detail side and hands back its widgets together with the page
    // layout, to which the entry list is added below. fillRaceHistory writes to these members, so
    // they must be set before the first fill at the end of the constructor.
    const ResultsColumn column = buildResultsColumn(this);
    QHBoxLayout *layout = column.pageLayout;
    m_caption = column.caption;
    m_title = column.title;
    m_detail = column.detail;
    m_resultsCard = column.resultsCard;
    m_resultsLayout = column.resultsLayout;

    m_listWidget = new QWidget;
    auto *listColumn = new QVBoxLayout(m_listWidget);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    QScrollArea *listArea = raceScrollArea(m_listWidget, this);
    listArea->setFixedWidth(ListWidth);
    layout->addWidget(listArea, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(cadrel::race::plainLabel(tr("Past sessions"), 18, 600, p.ink, m_listWidget));
    titles->addWidget(cadrel::race::plainLabel(tr("All tracks · saved on this PC · last 40"), 12, 400, p.muted, m_listWidget));
    listColumn->addLayout(titles);
    // The entries sit in a layout of their own, so that a refill can clear them without touching
    // the titles above or the clear button below.
    m_listBox = new QVBoxLayout;
    m_listBox->setSpacing(8);
    listColumn->addLayout(m_listBox);
    m_clearButton = cadrel::race::button(tr("Clear all results"), QStringLiteral("plain"), 40, 13, m_listWidget, 12);
    listColumn->addWidget(m_clearButton, 0, Qt::AlignLeft);
    listColumn->addStretch(1);
    // Stored results are the operator's own record; clearing them is asked for here, so no
    // question follows.
    connect(m_clearButton, &QPushButton::clicked, m_manager, &RaceManager::clearHistory);

    // The chosen result may be gone from a changed history, so the choice is dropped and the view
    // goes back to the result at index 0.
    connect(m_manager, &RaceManager::historyChanged, this, [this] {
        m_selectedId = 0;
        fillRaceHistory(this);
    });
    fillRaceHistory(this);
}

// The index must be a valid position in the manager's history. The entry is added at the end of
// the list layout, so the caller's order of calls is the order on screen.
QPushButton *RaceHistoryView::addEntry(int index, bool shown)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    const RaceResult &result = m_manager->history().at(index);
    auto *entry = new QPushButton(m_listWidget);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2 solid %3; border-radius: 12px; "
                                        "text-align: left; padding: 0; min-height: 62px; }")
                             .arg(cadrel::colorName(shown ? p.fill : p.card), shown ? QStringLiteral("1.5px")
                                                                                  : QStringLiteral("1px"),
                                  cadrel::colorName(shown ? p.ink : p.line)));
    auto *layout = new QVBoxLayout(entry);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(2);
    const QString description = race::formatDescription(configOf(result));
    const QString title
        = result.track.isEmpty() ? description : QStringLiteral("%1 · %2").arg(result.track, description);
    // The first stored row names the winner of a race, or the driver with the best lap in any
    // other session. With no rows this stays empty, and the subtitle is the date alone without a
    // separator.
    QString winner;
    if (!result.rows.isEmpty()) {
        const RaceResult::Row &first = result.rows.first();
        winner = result.type == race::Race
            ? tr("%1 won").arg(race::transponderText(first))
            : tr("best %1 %2").arg(race::transponderText(first), race::lapTimeText(first.best));
    }
    const QString date = historyDateText(result.id);
    const QString subtitle = winner.isEmpty() ? date : QStringLiteral("%1 · %2").arg(date, winner);
    for (QLabel *label : {cadrel::race::plainLabel(title, 16, 600, p.ink, entry),
                          cadrel::race::plainLabel(subtitle, 12, 400, p.muted, entry)}) {
        // The labels cover the button's face, so they let the mouse through and a click on the
        // text counts as a click on the entry.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
    // The id is copied because both the index and the reference to the result may mean something
    // else once the history changes. The refill clears the list this entry sits in, so the handler
    // works from the id and not from the button.
    const qint64 id = result.id;
    connect(entry, &QPushButton::clicked, this, [this, id] {
        m_selectedId = id;
        fillRaceHistory(this);
    });
    m_listBox->addWidget(entry);
    return entry;
}

// Settles which result is shown first, since the card's visibility, the detail texts and the
// highlighted entry all follow from that index.
void fillRaceHistory(RaceHistoryView *view)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    const QList<RaceResult> &history = view->m_manager->history();
    // -1 stands for an empty history, otherwise index 0 is the fallback. With ids 30, 20 and 10
    // and a chosen id of 20 the loop sets shown to 1; with a chosen id of 99 nothing matches and
    // it stays 0.
    int shown = history.isEmpty() ? -1 : 0;
    for (int i = 0; i < history.size(); ++i) {
        if (view->m_selectedId != 0 && history.at(i).id == view->m_selectedId) {
            shown = i;
            break;
        }
    }
    view->m_clearButton->setVisible(!history.isEmpty());
    cadrel::race::clearLayout(view->m_listBox);
    view->m_resultsCard->setVisible(shown >= 0);
    if (shown < 0) {
        // This branch returns before fillResultTable, so the rows of an earlier result have to be
        // cleared here.
        cadrel::race::clearLayout(view->m_resultsLayout);
        view->m_caption->setText(RaceHistoryView::tr("History").toUpper());
        view->m_title->setText(RaceHistoryView::tr("No results yet"));
        view->m_detail->setText(RaceHistoryView::tr("A session with a lap timer is saved here when it finishes."));
        view->m_listBox->addWidget(
            cadrel::race::plainLabel(RaceHistoryView::tr("Nothing saved yet."), 13, 400, p.muted, view->m_listWidget));
        return;
    }
    const RaceResult &result = history.at(shown);
    QStringList parts;
    if (!result.track.isEmpty())
        parts << result.track;
    parts << race::typeName(result.type) << lengthText(result) << historyDateText(result.id);
    view->m_caption->setText(parts.join(QStringLiteral(" · ")).toUpper());
    // Both branches set the title and the detail line, otherwise a result without rows would keep
    // the texts of the one shown before it.
    if (!result.rows.isEmpty()) {
        const RaceResult::Row &first = result.rows.first();
        const QString name = race::transponderText(first);
        view->m_title->setText(result.type == race::Race ? RaceHistoryView::tr("%1 wins").arg(name)
                                                         : RaceHistoryView::tr("Fastest: %1").arg(name));
        QStringList detail;
        if (!first.car.isEmpty())
            detail << first.car;
        detail << RaceHistoryView::tr("best lap %1").arg(race::lapTimeText(first.best));
        view->m_detail->setText(detail.join(QStringLiteral(" · ")));
    } else {
        view->m_title->setText(RaceHistoryView::tr("No laps recorded"));
        view->m_detail->clear();
    }
    fillResultTable(view->m_resultsLayout, view->m_resultsCard, result.rows, result.type, true);
    // Here shown is a valid index, so exactly one entry is drawn as the chosen one.
    for (int i = 0; i < history.size(); ++i)
        view->addEntry(i, i == shown);
}

} // namespace rigvane
