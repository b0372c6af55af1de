/*
 * Shows four link statistics above a read-only log view, in a card whose body is built on demand.
 * The constructor makes the header alone; buildBody creates the labels and the console, and the
 * accessors call ensureBody first so that they can return them. Statistics set before that are
 * held in m_statTexts and become the labels' first texts.
 */
#include "app/debugconsolecard.h"

#include "cadrelui/components/factories.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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
    // These object names, m_statTexts, m_stats and the array in setLinkTexts share one order:
    // RSSI, LQ, SNR, RF mode.
    const char *const names[StatCount] = {"rssiLabel", "lqLabel", "snrLabel", "rfModeLabel"};
    for (int stat = 0; stat < StatCount; ++stat) {
        QLabel *label = cadrel::makeLabel(m_statTexts[stat], "mono", this);
        label->setObjectName(QLatin1String(names[stat]));
        stats->addWidget(label);
        m_stats[stat] = label;
    }
    stats->addStretch();
    bodyLayout()->addLayout(stats);

    m_console = new QTextEdit(this);
    m_console->setObjectName(QStringLiteral("consoleOutput"));
    m_console->setReadOnly(true);
    m_console->setProperty("log", true);
    m_console->setMinimumHeight(180);
    bodyLayout()->addWidget(m_console);
    // The button exists from the start but gets its clear action here, since there is no console
    // to clear before.
    connect(m_clear, &QPushButton::clicked, m_console, &QTextEdit::clear);
    // Sent last, so a listener finds the labels and the console in place.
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
        // Stored whether or not the label exists, for buildBody to start from.
        m_statTexts[stat] = texts[stat];
        if (m_stats[stat])
            m_stats[stat]->setText(texts[stat]);
    }
}

} // namespace rigvane
