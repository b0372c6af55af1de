#include "app/debugconsolecard.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/lazypopupcombobox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

namespace rigvane {

DebugConsoleCard::DebugConsoleCard(QWidget *parent)
    : cadrel::LazyCard(parent, cadrel::Card::Normal)
    , m_statTexts{QStringLiteral("RSSI: --"), QStringLiteral("LQ: --"), QStringLiteral("SNR: --"),
                  QStringLiteral("RF: --")}
{
    m_clear = new QPushButton(tr("Clear"), this);
    m_clear->setProperty("small", true);
    m_clear->setObjectName(QStringLiteral("clearConsoleBtn"));
    bodyLayout()->addLayout(cadrel::makeCardHeader(
        tr("Debug console"), tr("Raw link statistics and log output"), m_clear));
}

void DebugConsoleCard::buildBody()
{
    auto *stats = new QHBoxLayout;
    stats->setSpacing(18);
    const char *const names[StatCount] = {"rssiLabel", "lqLabel", "snrLabel", "rfModeLabel"};
    for (int stat = 0; stat < StatCount; ++stat) {
        QLabel *label = cadrel::makeLabel(m_statTexts[stat], "mono", this);
        label->setObjectName(QLatin1String(names[stat]));
        stats->addWidget(label);
        m_stats[stat] = label;
    }
    stats->addStretch();
    m_categoryFilter = new cadrel::LazyPopupComboBox(this);
    m_categoryFilter->setObjectName(QStringLiteral("consoleCategoryFilter"));
    m_categoryFilter->setToolTip(tr("Show only the log lines of this category"));
    m_categoryFilter->addItem(tr("All categories"));
    fillCategories();
    stats->addWidget(m_categoryFilter);
    bodyLayout()->addLayout(stats);

    m_console = new QTextEdit(this);
    m_console->setObjectName(QStringLiteral("consoleOutput"));
    m_console->setReadOnly(true);
    m_console->setProperty("log", true);
    m_console->setMinimumHeight(180);
    bodyLayout()->addWidget(m_console);
    connect(m_clear, &QPushButton::clicked, m_console, &QTextEdit::clear);
    emit built();
}

QLabel *DebugConsoleCard::rssiLabel()
{
    ensureBody();
    return m_stats[Rssi];
}

QLabel *DebugConsoleCard::lqLabel()
{
    ensureBody();
    return m_stats[Lq];
}

QLabel *DebugConsoleCard::snrLabel()
{
    ensureBody();
    return m_stats[Snr];
}

QLabel *DebugConsoleCard::rfModeLabel()
{
    ensureBody();
    return m_stats[RfMode];
}

QComboBox *DebugConsoleCard::categoryFilter()
{
    ensureBody();
    return m_categoryFilter;
}

QTextEdit *DebugConsoleCard::console()
{
    ensureBody();
    return m_console;
}

void DebugConsoleCard::setLinkTexts(const QString &rssi, const QString &lq, const QString &snr,
                                    const QString &rfMode)
{
    const QString texts[StatCount] = {rssi, lq, snr, rfMode};
    for (int stat = 0; stat < StatCount; ++stat) {
        m_statTexts[stat] = texts[stat];
        if (m_stats[stat])
            m_stats[stat]->setText(texts[stat]);
    }
}

void DebugConsoleCard::setCategories(const QStringList &categories)
{
    m_categories = categories;
    if (m_categoryFilter)
        fillCategories();
}

void DebugConsoleCard::fillCategories()
{
    const QVariant chosen = m_categoryFilter->currentData();
    const QSignalBlocker quiet(m_categoryFilter);
    while (m_categoryFilter->count() > 1)
        m_categoryFilter->removeItem(1);
    for (const QString &category : std::as_const(m_categories))
        m_categoryFilter->addItem(category, category);
    const int index = chosen.isValid() ? m_categoryFilter->findData(chosen) : 0;
    m_categoryFilter->setCurrentIndex(qMax(0, index));
}

} // namespace rigvane
