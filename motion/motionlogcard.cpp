/*
 * Keeps a running log in a rich-text view: appendLog puts each message in a small table of its own
 * at the top of the document, coloured through rowColor, and cuts off the bottom one once MaxRows
 * is passed. The document and m_count change together in appendLog and clear. The pill shows the
 * count even while the view is folded away, which is how it starts.
 */
#include "motion/motionlogcard.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/theme/tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextFrame>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

namespace rigvane {

namespace {

QPushButton *makeLinkButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("link", true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

MotionLogCard::MotionLogCard(QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Normal)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(cadrel::makeLabel(tr("Controller log"), "h2", this));
    m_pill = new cadrel::Pill(this);
    m_pill->setDotVisible(false);
    m_pill->setHeight(22);
    m_pill->setText(QStringLiteral("0"));
    row->addWidget(m_pill);
    row->addStretch(1);
    m_clear = makeLinkButton(tr("Clear"), this);
    m_clear->setToolTip(tr("Empty the log"));
    row->addWidget(m_clear);
    m_show = makeLinkButton(tr("Show"), this);
    row->addWidget(m_show);
    bodyLayout()->addLayout(row);

    m_view = new QTextEdit(this);
    m_view->setReadOnly(true);
    m_view->setProperty("log", true);
    m_view->setFixedHeight(260);
    m_view->hide();
    bodyLayout()->addWidget(m_view);

    connect(m_clear, &QPushButton::clicked, this, &MotionLogCard::clear);
    connect(m_show, &QPushButton::clicked, this, &MotionLogCard::toggleView);
}

QColor MotionLogCard::rowColor(const QString &text)
{
    // The mark counts only as the very first character and is tested before the word search, so
    // such a message is red whatever else it says.
    if (text.startsWith(QLatin1Char('!')))
        return cadrel::Tokens::red;
    // Searched in this order, by substring, so the first word found decides.
    static const struct { const char *word; int tone; } rules[] = {
        {"fail", 0}, {"error", 0}, {"released", 1}, {"homing", 1},
        {"saved", 2}, {"started", 2}, {"ready", 2}, {"done", 2},
    };
    // Lowered to match the table's words: "Homing done" holds both "homing" and "done" and gets
    // amber, because "homing" stands earlier in the table.
    const QString lower = text.toLower();
    for (const auto &rule : rules) {
        if (!lower.contains(QLatin1String(rule.word)))
            continue;
        switch (rule.tone) {
        case 0:
            return cadrel::Tokens::red;
        case 1:
            return cadrel::Tokens::amber;
        default:
            return cadrel::Tokens::green;
        }
    }
    return cadrel::Tokens::faint;
}

void MotionLogCard::appendLog(const QString &text)
{
    // All five values go in through one arg call, so a "%1" inside a message is not taken for a
    // placeholder, and the message is escaped so that its "<" or "&" shows as typed.
    const QString html = QStringLiteral(
        "<table cellspacing='0' cellpadding='0'><tr>"
        "<td style='color:%1; padding-right:10px;'>%2</td>"
        "<td style='color:%3; padding-right:8px;'>&#9679;</td>"
        "<td style='color:%4;'>%5</td></tr></table>")
        .arg(cadrel::colorName(cadrel::Tokens::faint),
             QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
             cadrel::colorName(rowColor(text)), cadrel::colorName(cadrel::Tokens::ink),
             text.toHtmlEscaped());
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertHtml(html);
    cursor.insertBlock();

    ++m_count;
    if (m_count > MaxRows) {
        // The oldest row is the last table: drop it with the break that leads to it.
        const QList<QTextFrame *> rows = m_view->document()->rootFrame()->childFrames();
        if (!rows.isEmpty()) {
            QTextCursor last(m_view->document());
            // firstPosition lies inside the table: one step back is the table's frame start, and a
            // second passes the break before it. The selection then runs to the end of the
            // document.
            last.setPosition(std::max(0, rows.last()->firstPosition() - 2));
            last.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            last.removeSelectedText();
        }
        m_count = MaxRows;
    }
    m_pill->setText(QString::number(m_count));
}

void MotionLogCard::clear()
{
    m_view->clear();
    m_count = 0;
    m_pill->setText(QStringLiteral("0"));
}

void MotionLogCard::toggleView()
{
    // isHidden tells whether the view itself was folded, whereas isVisible would also be false
    // while a parent is not shown.
    const bool wasVisible = !m_view->isHidden();
    m_view->setVisible(!wasVisible);
    m_show->setText(wasVisible ? tr("Show") : tr("Hide"));
}

} // namespace rigvane
