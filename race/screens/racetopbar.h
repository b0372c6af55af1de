#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace cadrel::race {
class Pill;
} // namespace cadrel::race

namespace rigvane {

class RaceManager;
class RacePillStrip;
class RaceTvBoard;

// The race control page's top bar: "All races", one pill per race, "+ Add a race", History,
// the activation button's place, Settings and the TV board's pill. It shows which view is on and
// what each race is doing; every click is a signal that the page acts on.
class RaceTopBar : public QObject
{
    Q_OBJECT

public:
    // The bar's widgets go into bar; the TV pill reads what the board shows.
    RaceTopBar(RaceManager *manager, const RaceTvBoard *tvBoard, QWidget *bar, QObject *parent = nullptr);

    // One pill per race of the race manager, in its order; their content comes with refresh.
    void rebuildRacePills();
    // raceId is the shown race (empty for all races or the history, which history tells apart).
    void refresh(bool on, const QString &raceId, bool history);
    // Scrolls the race pills so that this race's shows whole.
    void bringIntoView(const QString &raceId);

    cadrel::race::Pill *allRacesPill() const { return m_allRacesPill; }
    cadrel::race::Pill *addRacePill() const { return m_addRacePill; }
    cadrel::race::Pill *historyPill() const { return m_historyPill; }
    cadrel::race::Pill *settingsPill() const { return m_settingsPill; }
    cadrel::race::Pill *tvPill() const { return m_tvPill; }
    // Text, look and click are the page's activation's.
    QPushButton *activationButton() const { return m_activationButton; }
    const QList<QPair<QString, cadrel::race::Pill *>> &racePills() const { return m_racePills; }

Q_SIGNALS:
    // A race pill, or "All races" with an empty id.
    void raceClicked(const QString &raceId);
    void addRaceClicked();
    void historyClicked();
    void settingsClicked();
    void tvClicked();

private:
    RaceManager *m_manager;
    const RaceTvBoard *m_tvBoard;
    QList<QPair<QString, cadrel::race::Pill *>> m_racePills;
    cadrel::race::Pill *m_allRacesPill = nullptr;
    QHBoxLayout *m_racePillRow = nullptr;
    RacePillStrip *m_racePillStrip = nullptr;
    cadrel::race::Pill *m_addRacePill = nullptr;
    cadrel::race::Pill *m_historyPill = nullptr;
    QPushButton *m_activationButton = nullptr;
    cadrel::race::Pill *m_settingsPill = nullptr;
    cadrel::race::Pill *m_tvPill = nullptr;
};

} // namespace rigvane
