#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QPushButton;
class QTimer;
class QWidget;

namespace cadrel::race {
class SegBar;
} // namespace cadrel::race

namespace rigvane {

class RaceControl;
class RaceManager;

// The race control page's bottom bar: the shown race's speed cap and stop or resume, the
// two-click release of stopped cars and STOP ALL; and a car row's own stop or release. It sends
// what the operator clicks to race control and shows what the stations report back; changed()
// asks the page to refresh.
class RaceCommandBar : public QObject
{
    Q_OBJECT

public:
    static constexpr int ConfirmMs = 3000;

    // The bar's widgets go into bar; toasts show on host.
    RaceCommandBar(RaceControl *control, RaceManager *manager, QWidget *bar, QWidget *host);

    // The station ids of all races, in race and station order, that race control knows.
    static QStringList knownStations(const RaceControl &control, const RaceManager &manager);

    // The race the page shows, empty for all races: the race-wide commands act on its cars.
    void setRace(const QString &raceId) { m_race = raceId; }
    // Of the known stations, those of the shown race, or all of them with none shown.
    QStringList scope(const QStringList &known) const;

    void refresh(bool on, const QStringList &known);
    void stopAll();
    // The two-click release of the stopped cars of "all" (every known station) or "race" (the
    // shown race). A second click releases only when the first was for the same scope.
    void resumeAll(const QString &scope);
    void stopOrResumeRace();
    void setRaceMaxSpeed(int percent);
    // A car row's button: a car whose transmission is off is asked to start it; any other is
    // stopped or released as the station's state at the click says.
    void toggleCar(const QString &stationId);

    QTimer *resumeTimer() const { return m_resumeTimer; }
    QString resumeScope() const { return m_resumeScope; }
    QWidget *maxSpeedGroup() const { return m_maxSpeedGroup; }
    cadrel::race::SegBar *maxSpeedBar() const { return m_maxSpeedBar; }
    QPushButton *raceButton() const { return m_raceButton; }
    QPushButton *resumeAllButton() const { return m_resumeAllButton; }
    QPushButton *stopAllButton() const { return m_stopAllButton; }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build(QWidget *bar);
    void refreshRaceButton(bool resumeMode, bool armed);
    int stopAllTextWidth(int pixelSize) const;
    void fitStopAllText();

    RaceControl *m_control;
    RaceManager *m_manager;
    QWidget *m_host;
    QString m_race;
    QTimer *m_resumeTimer;
    // The scope the running resume-confirm timer was armed for.
    QString m_resumeScope;
    QWidget *m_maxSpeedGroup = nullptr;
    cadrel::race::SegBar *m_maxSpeedBar = nullptr;
    QPushButton *m_raceButton = nullptr;
    QPushButton *m_resumeAllButton = nullptr;
    QPushButton *m_stopAllButton = nullptr;
};

} // namespace rigvane
