#pragma once

#include "cadrelui/components/card.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace rigvane {

struct LinkStatistics;

// The car page's Debug console card (hidden until asked for): the raw link statistics line,
// a Clear button, the log's category filter and the log view.
class DebugConsoleCard : public cadrel::Card
{
    Q_OBJECT

public:
    explicit DebugConsoleCard(QWidget *parent = nullptr);

    QLabel *rssiLabel() const { return m_rssi; }
    QLabel *lqLabel() const { return m_lq; }
    QLabel *snrLabel() const { return m_snr; }
    QLabel *rfModeLabel() const { return m_rfMode; }
    QPushButton *clearButton() const { return m_clear; }
    // "All categories" (no data) first, then one entry per category, its name as data.
    QComboBox *categoryFilter() const { return m_categoryFilter; }
    // Offers these categories, keeping the chosen one.
    void setCategories(const QStringList &categories);
    QTextEdit *console() const { return m_console; }

private:
    QLabel *m_rssi = nullptr;
    QLabel *m_lq = nullptr;
    QLabel *m_snr = nullptr;
    QLabel *m_rfMode = nullptr;
    QPushButton *m_clear = nullptr;
    QComboBox *m_categoryFilter = nullptr;
    QTextEdit *m_console = nullptr;
};

} // namespace rigvane
