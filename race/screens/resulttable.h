#pragma once

#include "race/control/raceconfig.h"
#include "race/control/raceresult.h"

#include <QDate>
#include <QList>

class QVBoxLayout;
class QWidget;

namespace rigvane {

// Refills a standings table: a header and one line per row. A live table places only the
// cars that have crossed the line; a final one places every row and measures the gaps
// from the first.
void fillResultTable(QVBoxLayout *box, QWidget *card, const QList<RaceResult::Row> &rows, race::RaceType type,
                     bool final);

// When a result was stored: "Today 14:05", "Yesterday 14:05" or "Mar 3, 14:05".
QString historyDateText(qint64 msSinceEpoch);
QString historyDateText(qint64 msSinceEpoch, const QDate &today);

} // namespace rigvane
