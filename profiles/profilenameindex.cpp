/*
 * Keeps two tables in step: how many profiles hold each lower-cased name, and which numbers are
 * taken for each base name. Adding and removing change the number table only when a name's count
 * leaves or returns to zero, so duplicates differing in case share one entry. The search for a
 * free name relies on those number lists being sorted and free of repeats.
 */
#include "profiles/profilenameindex.h"

#include <algorithm>

namespace rigvane {

namespace {

// Splits "<base> (n)" written as the unique-name rule writes it (decimal, no sign, no leading
// zero, n from 2); false for every other name.
bool splitNumbered(const QString &name, QString *base, qulonglong *number)
{
    if (!name.endsWith(QLatin1Char(')')))
        return false;
    const qsizetype open = name.lastIndexOf(QLatin1String(" ("));
    if (open < 0)
        return false;
    // The three characters left out are the space, the opening bracket and the closing one; "car
    // (12)" leaves "12".
    const QStringView digits = QStringView(name).sliced(open + 2, name.size() - open - 3);
    // Nineteen digits always fit in 64 bits, so the conversion below cannot overflow.
    if (digits.isEmpty() || digits.size() > 19 || digits.front() == u'0'
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    *number = digits.toULongLong();
    *base = name.left(open);
    return *number >= 2;
}

} // namespace

void ProfileNameIndex::clear()
{
    m_count.clear();
    m_numbers.clear();
}

void ProfileNameIndex::add(const QString &name)
{
    const QString lower = name.toLower();
    if (m_count[lower]++ > 0)
        return;
    QString base;
    qulonglong n = 0;
    if (!splitNumbered(lower, &base, &n))
        return;
    // "car (2) (3)" is filed under "car (2)", as only the last number is split off.
    std::vector<qulonglong> &numbers = m_numbers[base];
    numbers.insert(std::lower_bound(numbers.begin(), numbers.end(), n), n);
}

void ProfileNameIndex::remove(const QString &name)
{
    const QString lower = name.toLower();
    const auto count = m_count.find(lower);
    if (count == m_count.end())
        return;
    // Another profile still has this name, so its number stays taken.
    if (--*count > 0)
        return;
    m_count.erase(count);
    QString base;
    qulonglong n = 0;
    if (!splitNumbered(lower, &base, &n))
        return;
    const auto numbers = m_numbers.find(base);
    if (numbers == m_numbers.end())
        return;
    const auto at = std::lower_bound(numbers->begin(), numbers->end(), n);
    if (at != numbers->end() && *at == n)
        numbers->erase(at);
    // Drops the base with its last number, so empty lists don't pile up.
    if (numbers->empty())
        m_numbers.erase(numbers);
}

QString ProfileNameIndex::uniqueName(const QString &baseName) const
{
    const QString base = baseName.toLower();
    if (!m_count.contains(base))
        return baseName;
    qulonglong free = 2;
    const auto numbers = m_numbers.constFind(base);
    if (numbers != m_numbers.constEnd()) {
        // Ascending and distinct from 2: entry i holds 2 + i exactly up to the first gap, so the
        // gap is found by halving.
        const std::vector<qulonglong> &taken = *numbers;
        // With 2, 3 and 5 taken, entry 1 holds 3 as expected but entry 2 holds 5 instead of 4, so
        // low ends at 2 and the free number is 4.
        size_t low = 0;
        size_t high = taken.size();
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if (taken[mid] == mid + 2)
                low = mid + 1;
            else
                high = mid;
        }
        free = low + 2;
    }
    return QStringLiteral("%1 (%2)").arg(baseName).arg(free);
}

} // namespace rigvane
