/*
 * Builds a vertically scrolling page with a header layout on top and a responsive card grid below
 * it. The public constructor makes a title header and hands it to the protected one, which does
 * the building; a subclass can pass a header of its own. Cards are added later through grid().
 */
#include "app/chooserpage.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/responsivegrid.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/theme/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace rigvane {

ChooserPage::ChooserPage(const QString &title, const QString &subtitle, QWidget *parent)
    : ChooserPage(makeTitleHeader(title, subtitle), 260, parent)
{
}

ChooserPage::ChooserPage(QLayout *header, int minimumColumnWidth, QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_content = new QWidget;
    m_content->setMaximumWidth(1336);
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->setSpacing(16);
    layout->addLayout(header);
    m_grid = new cadrel::ResponsiveGrid(minimumColumnWidth, 16);
    layout->addLayout(m_grid);
    // Takes the height left over, so a few cards stay under the header instead of spreading down
    // the page.
    layout->addStretch();
    setWidget(m_content);
}

// Static because it runs while the constructor's arguments are evaluated, before the base class
// exists.
QLayout *ChooserPage::makeTitleHeader(const QString &title, const QString &subtitle)
{
    auto *header = new QVBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    header->setSpacing(4);
    QLabel *titleLabel = cadrel::makeLabel(title);
    titleLabel->setFont(cadrel::font(17, 600));
    QLabel *subtitleLabel = cadrel::makeLabel(subtitle);
    subtitleLabel->setFont(cadrel::font(14, 400));
    cadrel::setTextTone(subtitleLabel, cadrel::TextTone::Faint);
    header->addWidget(titleLabel);
    header->addWidget(subtitleLabel);
    return header;
}

} // namespace rigvane
