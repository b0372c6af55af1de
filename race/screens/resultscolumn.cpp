/*
 * Builds the widget skeleton of a results page and hands back pointers to the parts a caller still
 * has to fill. The labels start out empty and the results card has a layout without rows. The page
 * must not have a layout yet, because a new one is installed on it.
 */
#include "race/screens/resultscolumn.h"

#include "race/screens/racescrollarea.h"
#include "race/rcui/factories.h"
#include "race/rcui/palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace rigvane {

ResultsColumn buildResultsColumn(QWidget *page)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    ResultsColumn parts;
    parts.pageLayout = new QHBoxLayout(page);
    parts.pageLayout->setContentsMargins(16, 16, 16, 16);
    parts.pageLayout->setSpacing(16);
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(12);
    // Stretch 1 gives the column the width left over by whatever is later added beside it with no
    // stretch.
    parts.pageLayout->addWidget(raceScrollArea(column, page), 1);

    QFrame *header = cadrel::race::card(column, 16);
    parts.headerLayout = new QHBoxLayout(header);
    parts.headerLayout->setContentsMargins(20, 16, 16, 16);
    parts.headerLayout->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    parts.caption = cadrel::race::caption(QString(), header);
    parts.title = cadrel::race::label(QString(), 52, p.ink, header, 700);
    parts.detail = cadrel::race::plainLabel(QString(), 14, 400, p.muted, header);
    parts.detail->setWordWrap(true);
    texts->addWidget(parts.caption);
    texts->addWidget(parts.title);
    texts->addWidget(parts.detail);
    // The texts take the spare width, which pushes later header items to the right edge.
    parts.headerLayout->addLayout(texts, 1);
    columnLayout->addWidget(header);

    parts.resultsCard = cadrel::race::card(column, 16);
    parts.resultsLayout = new QVBoxLayout(parts.resultsCard);
    // No side margins here: table rows bring their own 20 px, while separators can run the card's
    // full width.
    parts.resultsLayout->setContentsMargins(0, 12, 0, 0);
    parts.resultsLayout->setSpacing(0);
    columnLayout->addWidget(parts.resultsCard);
    // Takes up spare height, so the cards stay at the top instead of being stretched.
    columnLayout->addStretch(1);
    return parts;
}

} // namespace rigvane
