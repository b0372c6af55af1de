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
    : cadrel::Card(parent, cadrel::Card::Normal)
{
    m_clear = new QPushButton(tr("Clear"), this);
    m_clear->setProperty("small", true);
    m_clear->setObjectName(QStringLiteral("clearConsoleBtn"));
    bodyLayout()->addLayout(cadrel::makeCardHeader(
        tr("Debug console"), tr("Raw link statistics and log output"), m_clear));

    auto *stats = new QHBoxLayout;
    stats->setSpacing(18);
    const auto statLabel = [this, stats](const char *text, const char *name) {
        QLabel *label = cadrel::makeLabel(QLatin1String(text), "mono", this);
        label->setObjectName(QLatin1String(name));
        stats->addWidget(label);
        return label;
    };
    m_rssi = statLabel("RSSI: --", "rssiLabel");
    m_lq = statLabel("LQ: --", "lqLabel");
    m_snr = statLabel("SNR: --", "snrLabel");
    m_rfMode = statLabel("RF: --", "rfModeLabel");
    stats->addStretch();
    m_categoryFilter = new cadrel::LazyPopupComboBox(this);
    m_categoryFilter->setObjectName(QStringLiteral("consoleCategoryFilter"));
    m_categoryFilter->setToolTip(tr("Show only the log lines of this category"));
    m_categoryFilter->addItem(tr("All categories"));
    stats->addWidget(m_categoryFilter);
    bodyLayout()->addLayout(stats);

    m_console = new QTextEdit(this);
    m_console->setObjectName(QStringLiteral("consoleOutput"));
    m_console->setReadOnly(true);
    m_console->setProperty("log", true);
    m_console->setMinimumHeight(180);
    bodyLayout()->addWidget(m_console);
}

void DebugConsoleCard::setCategories(const QStringList &categories)
{
    const QVariant chosen = m_categoryFilter->currentData();
    const QSignalBlocker quiet(m_categoryFilter);
    while (m_categoryFilter->count() > 1)
        m_categoryFilter->removeItem(1);
    for (const QString &category : categories)
        m_categoryFilter->addItem(category, category);
    const int index = chosen.isValid() ? m_categoryFilter->findData(chosen) : 0;
    m_categoryFilter->setCurrentIndex(qMax(0, index));
}

} // namespace rigvane
