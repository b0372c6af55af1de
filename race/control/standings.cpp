/*
 * Turns raw line crossings into ranked result rows. buildStandings first gathers the cars, then
 * works out each car's laps and times from neighbouring crossings, and last sorts the rows with
 * standingsLess. Nothing is kept between calls, so the same input gives the same table.
 */
#include "race/control/standings.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace rigvane::race {

namespace {

// Computed in 64 bits and capped, since a difference of two quint32 values may not fit an int:
// 3000000000 - 0 gives 2147483647.
int lapDifference(quint32 later, quint32 earlier)
{
    const qint64 difference = qint64(later) - qint64(earlier);
    return int(std::min<qint64>(difference, std::numeric_limits<int>::max()));
}

} // namespace

// In a race more laps win, then the earlier last crossing: at 5 laps each, 61000 ranks before
// 61250. Otherwise the best lap decides, then the laps. A negative time means none and ranks
// behind any real one. The transponder settles full ties, giving std::sort the strict order it
// needs.
bool standingsLess(RaceType type, const RaceResult::Row &a, const RaceResult::Row &b)
{
    if (type == Race) {
        if (a.laps != b.laps)
            return a.laps > b.laps;
        if (a.lastPass != b.lastPass) {
            if (a.lastPass < 0)
                return false;
            if (b.lastPass < 0)
                return true;
            return a.lastPass < b.lastPass;
        }
        return a.transponder < b.transponder;
    }
    if (a.best != b.best) {
        if (a.best < 0)
            return false;
        if (b.best < 0)
            return true;
        return a.best < b.best;
    }
    if (a.laps != b.laps)
        return a.laps > b.laps;
    return a.transponder < b.transponder;
}

QList<RaceResult::Row> buildStandings(RaceType type, const QHash<int, QList<quint32>> &passes,
                                      const QHash<int, int> &finished, const QList<int> &entrantTransponders,
                                      const NameLookup &driverName, const NameLookup &carName,
                                      const QHash<int, int> &startOffsets)
{
    QList<int> cars;
    QSet<int> seen;
    for (int transponder : entrantTransponders) {
        if (!seen.contains(transponder)) {
            seen.insert(transponder);
            cars.append(transponder);
        }
    }
    // Cars that crossed without being entered are listed too. The hash has no fixed order, which
    // the final sort makes harmless.
    for (auto it = passes.cbegin(); it != passes.cend(); ++it) {
        if (!it.value().isEmpty() && !seen.contains(it.key())) {
            seen.insert(it.key());
            cars.append(it.key());
        }
    }

    QList<RaceResult::Row> rows;
    rows.reserve(cars.size());
    for (int transponder : std::as_const(cars)) {
        QList<quint32> crossings = passes.value(transponder);
        RaceResult::Row row;
        row.transponder = transponder;
        const auto done = finished.constFind(transponder);
        if (done != finished.cend()) {
            // Crossings after the flag are cut off: with 8 crossings and a count of 6, the last
            // two affect neither laps nor times.
            crossings = crossings.mid(0, std::max(0, done.value()));
            row.finished = true;
        }
        const int n = int(crossings.size());
        const auto offset = startOffsets.constFind(transponder);
        const bool firstCounts = n >= 1 && offset != startOffsets.cend();
        // Normally the first crossing only starts lap 1, so 4 crossings make 3 laps. With a start
        // offset it completes lap 1 and they make 4.
        row.laps = firstCounts ? n : std::max(0, n - 1);
        // Crossings at 1000, 2500 and 3900 give laps of 1500 and 1400, so best is 1400. A first
        // lap known only by its offset never counts as best.
        for (int i = 1; i < n; ++i) {
            const int lap = lapDifference(crossings.at(i), crossings.at(i - 1));
            if (row.best < 0 || lap < row.best)
                row.best = lap;
        }
        if (n >= 2)
            row.last = lapDifference(crossings.at(n - 1), crossings.at(n - 2));
        else if (firstCounts)
            row.last = offset.value();
        if (driverName)
            row.name = driverName(transponder);
        if (carName)
            row.car = carName(transponder);
        if (n > 0) {
            row.lastPass = crossings.last();
            row.firstPass = crossings.first();
        }
        row.startOffset = firstCounts ? offset.value() : -1;
        rows.append(row);
    }
    std::sort(rows.begin(), rows.end(),
              [type](const RaceResult::Row &a, const RaceResult::Row &b) { return standingsLess(type, a, b); });
    return rows;
}

} // namespace rigvane::race
