#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QWidget;

namespace rigvane {

// One small value tile (caption over a large value, "—" until written) added to a row of a
// card; returns the value label, which the caller keeps to write the value.
QLabel *addStatTile(const QString &title, QBoxLayout *row, QWidget *parent, int stretch = 1);

} // namespace rigvane
