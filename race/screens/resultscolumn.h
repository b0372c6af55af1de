#pragma once

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace rigvane {

// The scrolled left column the results page and the history share: a header card with the
// caption, title and detail above the card the result table fills.
struct ResultsColumn
{
    QHBoxLayout *pageLayout = nullptr;
    QHBoxLayout *headerLayout = nullptr;
    QLabel *caption = nullptr;
    QLabel *title = nullptr;
    QLabel *detail = nullptr;
    QFrame *resultsCard = nullptr;
    QVBoxLayout *resultsLayout = nullptr;
};

// Lays the column out as the first item of the page's new row layout; a caller adds what
// stands beside the texts to headerLayout and what stands beside the column to pageLayout.
ResultsColumn buildResultsColumn(QWidget *page);

} // namespace rigvane
