#pragma once

#include "cadrelui/components/lazycard.h"

#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;

namespace rigvane {

// The car page's Debug console card (hidden until asked for): the raw link statistics line,
// a Clear button and the log view.
//
// Below its header the card is built when it is first shown or first reached through an
// accessor; the statistics line pushed before is kept and shown then.
class DebugConsoleCard : public cadrel::LazyCard
{
    Q_OBJECT

public:
    explicit DebugConsoleCard(QWidget *parent = nullptr);

    // Each builds the card's contents when they are not built yet.
    QLabel *rssiLabel();
    QLabel *lqLabel();
    QLabel *snrLabel();
    QLabel *rfModeLabel();
    QTextEdit *console();

    QPushButton *clearButton() const { return m_clear; }

    // The raw link statistics line.
    void setLinkTexts(const QString &rssi, const QString &lq, const QString &snr,
                      const QString &rfMode);

Q_SIGNALS:
    // The log view exists now.
    void built();

private:
    enum Stat { Rssi, Lq, Snr, RfMode, StatCount };

    void buildBody() override;

    QLabel *m_stats[StatCount] = {};
    QString m_statTexts[StatCount];
    QPushButton *m_clear = nullptr;
    QTextEdit *m_console = nullptr;
};

} // namespace rigvane
