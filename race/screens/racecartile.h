#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;

namespace cadrel::race {
class Bar;
class NumTile;
class StatusLine;
} // namespace cadrel::race

namespace rigvane {

class ClickArea;
class RaceManager;

// One car of the shown race on the live page: who drives it, its status and speed limit, its
// standing in the session, the driver's pedals and wheel, and the one action the car needs
// next. Everything is derived again on each refresh.
class RaceCarTile : public QFrame
{
    Q_OBJECT

public:
    RaceCarTile(RaceManager *manager, const QString &stationId, QWidget *parent);

    void refresh();

    QString stationId() const { return m_stationId; }
    QString styleKey() const { return m_styleKey; }
    ClickArea *headerArea() const { return m_header; }
    cadrel::race::NumTile *badge() const { return m_badge; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *stationLabel() const { return m_station; }
    cadrel::race::StatusLine *statusLine() const { return m_status; }
    QLabel *limitBadge() const { return m_limit; }
    QPushButton *actionButton() const { return m_action; }
    QWidget *statsRow() const { return m_stats; }
    const QList<QLabel *> &statValues() const { return m_statValues; }
    QWidget *barsRow() const { return m_bars; }
    const QList<cadrel::race::Bar *> &barList() const { return m_barList; }

private:
    void onAction();

    RaceManager *m_manager;
    QString m_stationId;
    QString m_styleKey;
    QString m_badgeKey;
    ClickArea *m_header = nullptr;
    cadrel::race::NumTile *m_badge = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_station = nullptr;
    cadrel::race::StatusLine *m_status = nullptr;
    QLabel *m_limit = nullptr;
    QPushButton *m_action = nullptr;
    QWidget *m_stats = nullptr;
    QList<QLabel *> m_statValues;
    QWidget *m_bars = nullptr;
    QList<cadrel::race::Bar *> m_barList;
};

} // namespace rigvane
