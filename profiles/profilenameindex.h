#pragma once

#include <QHash>
#include <QString>

#include <vector>

namespace rigvane {

// The profile names in use, ignoring case, kept up to date as profiles come and go, so that a
// free name is found without looking at every profile or trying "(2)", "(3)" … in turn: a
// create costs the same with three profiles as with three thousand.
class ProfileNameIndex
{
public:
    void clear();
    void add(const QString &name);
    void remove(const QString &name);
    bool contains(const QString &name) const { return m_count.contains(name.toLower()); }
    // The base name when no profile has it, else "<base> (n)" with the smallest free n from 2.
    QString uniqueName(const QString &baseName) const;

private:
    QHash<QString, int> m_count;   // lower-case name -> profiles that have it
    // lower-case base -> the n of every "<base> (n)" in use, ascending, each once
    QHash<QString, std::vector<qulonglong>> m_numbers;
};

} // namespace rigvane
