#pragma once

#include <QString>
#include <QStringList>

class QBoxLayout;
class QLabel;
class QWidget;

namespace rigvane {

// One small value tile (caption over a large value, "—" until written) added to a row of a
// card; returns the value label, which the caller keeps to write the value. Given the widest
// values it will show, the label keeps their size, so a new value runs no layout.
QLabel *addStatTile(const QString &title, QBoxLayout *row, QWidget *parent, int stretch = 1,
                    const QStringList &widestValues = {});

} // namespace rigvane
