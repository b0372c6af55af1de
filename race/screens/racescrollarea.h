#pragma once

class QScrollArea;
class QWidget;

namespace rigvane {

// The transparent, frameless, vertically scrolling wrapper of the race view's pages and of
// the history view; the content becomes "rcScrollBody".
QScrollArea *raceScrollArea(QWidget *content, QWidget *parent);

} // namespace rigvane
