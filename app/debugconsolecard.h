#pragma once

#include "cadrelui/components/lazycard.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace rigvane {

// The car page's Debug console card (hidden until asked for): the raw link statistics line,
// a Clear button, the log's category filter and the log view.
//
// Below its header the card is built when it is first shown or first reached through an
// accessor; the statistics line and the categories pushed before are kept and shown then.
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
    // "All categories" (no data) first, then one entry per category, its name as data.
    QComboBox *categoryFilter();
    QTextEdit *console();

    QPushButton *clearButton() const { return m_clear; }

    // Offers these categories, keeping the chosen one.
    void setCategories(const QStringList &categories);
    // The raw link statistics line.
    void setLinkTexts(const QString &rssi, const QString &lq, const QString &snr,
                      const QString &rfMode);

Q_SIGNALS:
    // The log view and the category filter exist now.
    void built();

private:
    enum Stat { Rssi, Lq, Snr, RfMode, StatCount };

    void buildBody() override;
    void fillCategories();

    QLabel *m_stats[StatCount] = {};
    QString m_statTexts[StatCount];
    QStringList m_categories;
    QPushButton *m_clear = nullptr;
    QComboBox *m_categoryFilter = nullptr;
    QTextEdit *m_console = nullptr;
};

} // namespace rigvane
