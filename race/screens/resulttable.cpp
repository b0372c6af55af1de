/*
 * Fills a card with a result table and words the dates of past results. The table is rebuilt from
 * scratch on each call: a header, then a separator and a line per row, with both kinds of line
 * placed through the same column table so that they align. Row order is taken as given and decides
 * the place numbers; one row serves as the reference for the gaps.
 */
#include "race/screens/resulttable.h"

#include "race/control/racetexts.h"
#include "race/rcui/factories.h"
#include "race/rcui/palette.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

namespace rigvane {

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("RaceResults", source);
}

// Zero counts as a pass; only a negative value means there has been none.
bool crossed(const RaceResult::Row &row)
{
    return row.lastPass >= 0;
}

// The columns' widths (0: stretch) and alignments, shared by the header and the rows.
struct Column
{
    int width;
    int stretch;
    Qt::Alignment align;
};

constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
// Fixed columns take 406 px, and Driver and Car share the rest 6 to 5. In a 1044 px card, 40 px of
// margins and 48 px of spacing leave 550 px, so about 300 and 250.
const Column Columns[] = {{56, 0, Qt::AlignLeft | Qt::AlignVCenter}, {0, 6, {}}, {0, 5, {}}, {70, 0, Right},
                          {90, 0, Right},                            {90, 0, Right}, {100, 0, Right}};

void addCell(QHBoxLayout *layout, QLabel *label, int column)
{
    const Column &c = Columns[column];
    if (c.width > 0)
        label->setFixedWidth(c.width);
    // An empty alignment leaves the label's own setting untouched.
    if (c.align)
        label->setAlignment(c.align);
    layout->addWidget(label, c.stretch);
}

QHBoxLayout *rowLayout(QWidget *row, int bottom)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 0, 20, bottom);
    layout->setSpacing(8);
    return layout;
}

} // namespace

void fillResultTable(QVBoxLayout *box, QWidget *card, const QList<RaceResult::Row> &rows, race::RaceType type,
                     bool final)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    cadrel::race::clearLayout(box);

    auto *header = new QWidget(card);
    QHBoxLayout *headerLayout = rowLayout(header, 8);
    // The macro only marks these strings for extraction; the lookup happens in text() when the
    // header is built.
    const char *titles[] = {QT_TRANSLATE_NOOP("RaceResults", "Place"),    QT_TRANSLATE_NOOP("RaceResults", "Driver"),
                            QT_TRANSLATE_NOOP("RaceResults", "Car"),      QT_TRANSLATE_NOOP("RaceResults", "Laps"),
                            QT_TRANSLATE_NOOP("RaceResults", "Last lap"), QT_TRANSLATE_NOOP("RaceResults", "Best lap"),
                            QT_TRANSLATE_NOOP("RaceResults", "Gap")};
    for (int i = 0; i < 7; ++i)
        addCell(headerLayout, cadrel::race::caption(text(titles[i]), header), i);
    box->addWidget(header);

    // While the race is live, gaps refer to the first row with a pass, skipping those before it.
    // In a final table the top row is the reference even without one.
    const RaceResult::Row *reference = nullptr;
    for (const RaceResult::Row &row : rows) {
        if (crossed(row)) {
            reference = &row;
            break;
        }
    }
    if (final && !rows.isEmpty())
        reference = &rows.first();

    const QString dash = QStringLiteral("\u2013");
    for (int i = 0; i < rows.size(); ++i) {
        // Must stay a reference into the list: the reference row is recognised below by its
        // address, which a copy would not share.
        const RaceResult::Row &row = rows.at(i);
        const bool placed = final || crossed(row);
        box->addWidget(cadrel::race::separator(card));
        auto *line = new QWidget(card);
        line->setMinimumHeight(68);
        QHBoxLayout *layout = rowLayout(line, 0);
        QString gap;
        if (placed && reference) {
            if (&row == reference) {
                if (type == race::Race)
                    gap = final || row.finished ? text("Winner") : text("Leader");
                else
                    gap = text("Fastest");
            } else {
                gap = race::gapText(type, row, *reference);
            }
        }
        addCell(layout, cadrel::race::label(placed ? QString::number(i + 1) : dash, 40, placed ? p.ink : p.muted, line, 700), 0);
        addCell(layout, cadrel::race::plainLabel(race::transponderText(row), 20, 600, p.ink, line), 1);
        addCell(layout, cadrel::race::plainLabel(row.car, 15, 400, p.muted, line), 2);
        addCell(layout, cadrel::race::label(placed ? QString::number(row.laps) : dash, 26, p.ink, line, 600), 3);
        addCell(layout, cadrel::race::label(race::lapTimeText(row.last), 26, p.muted, line, 600), 4);
        addCell(layout, cadrel::race::label(race::lapTimeText(row.best), 26, p.ink, line, 600), 5);
        addCell(layout, cadrel::race::label(gap, 22, p.ink, line, 600), 6);
        box->addWidget(line);
    }
}

QString historyDateText(qint64 msSinceEpoch)
{
    return historyDateText(msSinceEpoch, QDate::currentDate());
}

QString historyDateText(qint64 msSinceEpoch, const QDate &today)
{
    // Local time is needed before the date is taken, so that days change at local midnight.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime();
    const QLocale locale;
    const QString time = locale.toString(when.time(), QLocale::ShortFormat);
    // Counts calendar days, not 24-hour spans: a result from 23:59 seen at 00:01 gives 1, hence
    // "Yesterday". A future date gives a negative number and falls through to the written date.
    const qint64 days = when.date().daysTo(today);
    if (days == 0)
        return text("Today %1").arg(time);
    if (days == 1)
        return text("Yesterday %1").arg(time);
    return QStringLiteral("%1, %2").arg(locale.toString(when.date(), QStringLiteral("MMM d")), time);
}

} // namespace rigvane
