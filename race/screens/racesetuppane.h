#pragma once

#include "race/control/raceconfig.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace cadrel::race {
class SegBar;
class Switch;
} // namespace cadrel::race

namespace rigvane {

class RaceManager;

// The race view's set-up page: what the race runs, how long, how it starts, its lap timer and
// its entrants, and the button that creates the race. The view decides when it refreshes.
class RaceSetupPane : public QWidget
{
    Q_OBJECT

public:
    RaceSetupPane(RaceManager *manager, QWidget *parent);

    // The race the page edits; a new race rebuilds the entrants list on the next refresh.
    void setRace(const QString &raceId);
    void refresh();

Q_SIGNALS:
    void openCar(const QString &stationId);
    // The operator asked to give a car its transponder.
    void fixTransponder(const QString &stationId);
    // Something on the page changed what the view shows: it refreshes the whole view.
    void refreshRequested();
    // The create button was pressed, before the entrants are checked.
    void createAttempted();
    // The race's session was opened from this page.
    void raceOpened();

private:
    void refreshLapTimerLines(bool idle);
    void editConfig(const std::function<void(race::RaceConfig &)> &fn);
    void rebuildEntrants();
    void askOtherLength();
    void onCreate();
    void onConnectTimer();
    void onBridgeSettings();

    RaceManager *m_manager;
    QString m_raceId;
    // Set while the refresh writes the controls, so their signals edit nothing.
    bool m_syncing = false;
    QString m_entrantsSignature;
    // The lap timer's last failure, shown until the operator connects again.
    QString m_timerError;
    QWidget *m_setupLeft = nullptr;
    QWidget *m_typeBlock = nullptr;
    QList<QPushButton *> m_typeButtons;
    QLabel *m_typeDescription = nullptr;
    QLabel *m_lengthNumber = nullptr;
    QWidget *m_timingGroup = nullptr;
    QList<QPushButton *> m_timingButtons;
    QWidget *m_presetRow = nullptr;
    QList<QPushButton *> m_presetButtons;
    QLabel *m_unitLabel = nullptr;
    QWidget *m_formatRow = nullptr;
    cadrel::race::SegBar *m_formatBar = nullptr;
    QPushButton *m_otherButton = nullptr;
    QWidget *m_startBlock = nullptr;
    QWidget *m_countdownRow = nullptr;
    cadrel::race::Switch *m_countdownSwitch = nullptr;
    QWidget *m_countRow = nullptr;
    cadrel::race::SegBar *m_countBar = nullptr;
    QFrame *m_startSeparator = nullptr;
    QLabel *m_stopSubText = nullptr;
    QFrame *m_lapTimerCard = nullptr;
    QLabel *m_notConnectedLine = nullptr;
    QLabel *m_bridgeLine = nullptr;
    QLabel *m_decoderLine = nullptr;
    QPushButton *m_connectButton = nullptr;
    QPushButton *m_bridgeSettingsButton = nullptr;
    QLabel *m_timerFailureLine = nullptr;
    QLabel *m_entrantsNumber = nullptr;
    QLabel *m_entrantsTitle = nullptr;
    QVBoxLayout *m_entrantsLayout = nullptr;
    QFrame *m_timerCard = nullptr;
    QLabel *m_connectedLine = nullptr;
    QPushButton *m_bridgeButton = nullptr;
    QPushButton *m_disconnectButton = nullptr;
    QLabel *m_summaryLine = nullptr;
    QLabel *m_transponderWarning = nullptr;
    QPushButton *m_createButton = nullptr;
    QLabel *m_createError = nullptr;
};

} // namespace rigvane
