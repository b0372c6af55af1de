#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace cadrel::race {
class NumTile;
class StatusLine;
} // namespace cadrel::race

namespace rigvane {

class RaceControl;
class RaceManager;

// The race cards of the all-races view: one per race, with a row per car, built when the races
// or their stations change and refreshed in place on every tick. It only shows; every click is
// a signal that the page acts on.
class RaceCards : public QObject
{
    Q_OBJECT

public:
    // One car of a race card; the keys are what its tile and action button were last styled for.
    struct CarRow
    {
        QString stationId;
        QWidget *row = nullptr;
        cadrel::race::NumTile *tile = nullptr;
        QLabel *name = nullptr;
        cadrel::race::StatusLine *status = nullptr;
        QPushButton *action = nullptr;
        QString tileKey;
        QString actionKey;
    };

    struct RaceCard
    {
        QString raceId;
        QFrame *card = nullptr;
        QPushButton *header = nullptr;
        QLabel *name = nullptr;
        QLabel *caption = nullptr;
        QLabel *big = nullptr;
        QLabel *small = nullptr;
        QPushButton *start = nullptr;
        QVBoxLayout *rows = nullptr;
        QPushButton *stop = nullptr;
        QPushButton *remove = nullptr;
        QList<CarRow> cars;
    };

    // The cards go into row, whose widget is their parent.
    RaceCards(RaceControl *control, RaceManager *manager, QHBoxLayout *row, QObject *parent = nullptr);

    // The race's session phase, Idle for a race without one; and whether that phase is on track.
    static int phaseOf(const RaceManager &manager, const QString &raceId);
    static bool isRunning(const RaceManager &manager, const QString &raceId);

    // Rebuilds the cards when the races or their known stations changed, then fills them.
    void refresh(bool on);
    // The next refresh rebuilds the cards whatever the races are.
    void invalidate() { m_key.clear(); }
    const QList<RaceCard> &cards() const { return m_cards; }

Q_SIGNALS:
    void raceClicked(const QString &raceId);
    void startClicked(const QString &raceId);
    void carClicked(const QString &stationId);
    void carActionClicked(const QString &stationId);
    void removeClicked(const QString &raceId);

private:
    void rebuild();
    RaceCard makeRaceCard(const QString &raceId);
    CarRow makeCarRow(const QString &stationId, QWidget *parent);
    // True when the row's car is running.
    bool refreshCarRow(CarRow &row, bool on);

    RaceControl *m_control;
    RaceManager *m_manager;
    QHBoxLayout *m_row;
    QString m_key;
    QList<RaceCard> m_cards;
};

} // namespace rigvane
