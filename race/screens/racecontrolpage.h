#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "race/screens/raceactivation.h"
#include "race/screens/raceallracesview.h"
#include "race/screens/racecards.h"
#include "race/screens/racecommandbar.h"
#include "race/screens/racepagedialogs.h"
#include "race/screens/racestepbar.h"
#include "race/screens/racetopbar.h"

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace cadrel::race {
class CountChip;
class Pill;
class SegBar;
class StatusLine;
class StepPill;
} // namespace cadrel::race

namespace rigvane {

class RaceControl;
class RaceHistoryView;
class RaceManager;
class RaceTvBoard;
class RaceView;

// The operator's desk: one PC controls the cars of every driving station in the venue. Top
// bar with the races, the history, activation, settings and the TV board; a second bar with
// the selected race's steps and the car counters; the all-races, race and history views; and
// while race control is off, a gate over everything that offers to switch it on. It only asks
// race control and the race manager for changes and always shows what they report back. Each
// bar, the activation, the all-races view and what the page opens are parts of their own; the
// page moves between its views and refreshes its parts in order.
class RaceControlPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RefreshMs = 150;
    static constexpr int PageRadius = 14;
    static constexpr int ConfirmMs = RaceCommandBar::ConfirmMs;
    enum View { AllRacesView = 0, OneRaceView = 1, HistoryView = 2 };

    using CarRow = RaceCards::CarRow;
    using RaceCard = RaceCards::RaceCard;

    RaceControlPage(RaceControl *control, RaceManager *manager, QWidget *parent = nullptr);
    ~RaceControlPage() override;

    // On by default: the first show opens race control's links to the stations. Off, the page
    // only shows what race control already holds (a window that photographs itself).
    void setOpensLinksWhenShown(bool open) { m_opensLinksWhenShown = open; }

    void refresh();
    void toggleActive() { m_activation->toggle(); }
    // An empty id, or one the race manager does not have, shows all races.
    void selectRace(const QString &raceId);
    void showHistory();
    void rebuildRacePills() { m_topPills->rebuildRacePills(); }
    void showSettingsMenu();
    void openCarDialog(const QString &stationId) { m_dialogs->openCarDialog(stationId); }
    // The station ids of all races, in race and station order, that race control knows.
    QStringList knownStations() const;

    // What acts on cars: a row's button, the bottom bar's commands and the removal of a race.
    void toggleCar(const QString &stationId) { m_commands->toggleCar(stationId); }
    void stopAll() { m_commands->stopAll(); }
    // The two-click release of the stopped cars of "all" (every known station) or "race" (the
    // selected race). A second click releases only when the first was for the same scope.
    void resumeAll(const QString &scope) { m_commands->resumeAll(scope); }
    void stopOrResumeRace() { m_commands->stopOrResumeRace(); }
    void setRaceMaxSpeed(int percent) { m_commands->setRaceMaxSpeed(percent); }
    void confirmRemoveRace(const QString &raceId) { m_dialogs->confirmRemoveRace(raceId); }

    // The all-races view's cards; the view is built on the first call.
    const QList<RaceCard> &raceCards() const { return allRaces()->cards()->cards(); }
    QTimer *resumeTimer() const { return m_commands->resumeTimer(); }
    QString resumeScope() const { return m_commands->resumeScope(); }
    QWidget *maxSpeedGroup() const { return m_commands->maxSpeedGroup(); }
    cadrel::race::SegBar *maxSpeedBar() const { return m_commands->maxSpeedBar(); }
    QPushButton *raceButton() const { return m_commands->raceButton(); }
    QPushButton *resumeAllButton() const { return m_commands->resumeAllButton(); }
    QPushButton *stopAllButton() const { return m_commands->stopAllButton(); }

    RaceTvBoard *tvBoard() const { return m_tvBoard; }
    // The Settings menu's dialogs and the others the page opens.
    RacePageDialogs *dialogs() const { return m_dialogs; }
    RaceView *raceView() const { return m_raceView; }
    // Built on the first call: the page shows the history only when asked.
    RaceHistoryView *historyView();
    QString selectedRace() const { return m_selectedRace; }
    bool historyShown() const { return m_history; }
    QStackedWidget *stack() const { return m_stack; }
    QWidget *gate() const { return m_activation->gate(); }
    QPushButton *gateButton() const { return m_activation->gateButton(); }
    QPushButton *activationButton() const { return m_topPills->activationButton(); }
    QTimer *refreshTimer() const { return m_refreshTimer; }
    QTimer *deactivateTimer() const { return m_activation->deactivateTimer(); }
    QWidget *topBar() const { return m_topBar; }
    QWidget *secondBar() const { return m_secondBar; }
    QWidget *bottomBar() const { return m_bottomBar; }
    cadrel::race::Pill *allRacesPill() const { return m_topPills->allRacesPill(); }
    cadrel::race::Pill *addRacePill() const { return m_topPills->addRacePill(); }
    cadrel::race::Pill *historyPill() const { return m_topPills->historyPill(); }
    cadrel::race::Pill *settingsPill() const { return m_topPills->settingsPill(); }
    cadrel::race::Pill *tvPill() const { return m_topPills->tvPill(); }
    const QList<QPair<QString, cadrel::race::Pill *>> &racePills() const { return m_topPills->racePills(); }
    QWidget *stepStrip() const { return m_stepBar->stepStrip(); }
    cadrel::race::StepPill *stepPill(int index) const { return m_stepBar->stepPill(index); }
    QFrame *resultsConnector() const { return m_stepBar->resultsConnector(); }
    QLabel *title() const { return m_stepBar->title(); }
    cadrel::race::CountChip *drivingChip() const { return m_stepBar->countChip(0); }
    cadrel::race::CountChip *stoppedChip() const { return m_stepBar->countChip(1); }
    cadrel::race::CountChip *offlineChip() const { return m_stepBar->countChip(2); }
    cadrel::race::StatusLine *lapTimerLine() const { return m_stepBar->lapTimerLine(); }
    cadrel::race::StatusLine *safetyLine() const { return m_stepBar->safetyLine(); }
    QLabel *hint() const { return allRaces()->hint(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeBar(const QString &name, bool filled, bool lineAbove, bool lineBelow);
    void buildStack();
    void buildAllRaces();
    // The all-races view, built when first shown or asked for.
    RaceAllRacesView *allRaces() const;
    void refreshAllRaces(bool on, const QStringList &known);
    void setBarsVisible(bool visible);
    int phaseOf(const QString &raceId) const;
    bool raceControlOn() const;

    RaceControl *m_control;
    RaceManager *m_manager;
    RaceTvBoard *m_tvBoard;
    QTimer *m_refreshTimer;
    QString m_selectedRace;
    bool m_history = false;
    bool m_opensLinksWhenShown = true;
    bool m_choosingView = false;
    // "VEQCADREL_RACE_VIEW" as it was at construction.
    QString m_startView;

    QWidget *m_topBar = nullptr;
    QWidget *m_secondBar = nullptr;
    QWidget *m_bottomBar = nullptr;
    RaceTopBar *m_topPills = nullptr;
    RaceStepBar *m_stepBar = nullptr;
    RaceCommandBar *m_commands = nullptr;
    RaceActivation *m_activation = nullptr;
    RacePageDialogs *m_dialogs = nullptr;
    QStackedWidget *m_stack = nullptr;
    RaceAllRacesView *m_allRaces = nullptr;
    RaceView *m_raceView = nullptr;
    RaceHistoryView *m_historyView = nullptr;
};

} // namespace rigvane
