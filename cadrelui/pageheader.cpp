/*
 * Lays out a page's header: the back button above the title on the left, a stretch, and the
 * trailing row on the right. The back button starts hidden and setBackText decides whether it
 * shows; its clicks are passed on as backClicked, so the owner does the navigating.
 */
#include "cadrelui/pageheader.h"

#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel {

PageHeader::PageHeader(QWidget *parent)
    : QWidget(parent)
    , m_back(new QPushButton(this))
    , m_title(new QLabel(this))
    , m_trailing(new QHBoxLayout)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 18, 8, 22);
    layout->setSpacing(20);

    auto *block = new QVBoxLayout;
    block->setSpacing(6);
    setStyleProperty(m_back, "back", true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->hide();
    connect(m_back, &QPushButton::clicked, this, &PageHeader::backClicked);
    block->addWidget(m_back, 0, Qt::AlignLeft);

    QFont titleFont = cadrel::font(28, 600);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.7);
    m_title->setFont(titleFont);
    // A title containing '<' is shown as typed, not read as markup.
    m_title->setTextFormat(Qt::PlainText);
    setTextTone(m_title, TextTone::Ink);
    block->addWidget(m_title);

    layout->addLayout(block);
    layout->addStretch();
    m_trailing->setSpacing(10);
    layout->addLayout(m_trailing);
    // Works only after addLayout, since the layout must already hold the row to align it.
    layout->setAlignment(m_trailing, Qt::AlignBottom);
}

void PageHeader::setTitle(const QString &title)
{
    m_title->setText(title);
}

void PageHeader::setBackText(const QString &sectionName)
{
    m_back->setText(QStringLiteral("←  ") + sectionName);
    // While hidden, the button takes no room in the block, so the title stands alone.
    m_back->setVisible(!sectionName.isEmpty());
}

} // namespace cadrel
