#pragma once

#include "race/control/raceconfig.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace cadrel {
class FlowLayout;
}

namespace cadrel::race {
class Lights;
class SegBar;
class Switch;
} // namespace cadrel::race

namespace rigvane {

class RaceCarTile;
class RaceManager;

// The working area of one race on the race control page: its set-up, the pre-start check and
// live page, the results and the countdown, one page each. Which page shows follows the
// session's phase and the operator's tab. Polls the race manager while visible.
class RaceView : public QWidget
{
    Q_OBJECT

public:
    enum Page { SetupPage = 0, LivePage = 1, ResultsPage = 2, CountdownPage = 3 };
    static constexpr int RefreshMs = 150;
    static constexpr int ConfirmMs = 3000;

    RaceView(RaceManager *manager, QWidget *parent);
    ~RaceView() override;

    void showRace(const QString &raceId);
    void setTab(int tab);
    bool canShowTab(int tab) const;
    // Leaves the race's session for the set-up page: the race is closed (a finished session
    // goes back to Idle, a running one is left alone).
    void backToSetup();

    QString raceId() const { return m_raceId; }
    int tab() const { return m_tab; }
    QStackedWidget *pages() const { return m_pages; }
    QTimer *liveTimer() const { return m_liveTimer; }
    QTimer *confirmTimer() const { return m_confirmTimer; }
    QLabel *resultsCaption() const { return m_resultsCaption; }
    QLabel *resultsTitle() const { return m_resultsTitle; }
    QLabel *resultsDetail() const { return m_resultsDetail; }
    QPushButton *newSessionButton() const { return m_newSessionButton; }
    QFrame *resultsCard() const { return m_resultsCard; }
    QVBoxLayout *resultsLayout() const { return m_resultsLayout; }
    const QList<RaceCarTile *> &tiles() const { return m_tiles; }

public Q_SLOTS:
    // The refresh of the live timer, public so tests can step it.
    void refreshLive();
    // Asks for a confirmation that repeats every open point, then launches the session.
    void startNow();

Q_SIGNALS:
    void openCar(const QString &stationId);
    void tabChanged(int tab);
    void countdownChanged(bool on);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildSetup();
    QWidget *buildLive();
    QWidget *buildResults();
    QWidget *buildCountdown();
    QWidget *buildPreStart();
    void choosePage();
    void rebuild();
    void fillResults();
    void refreshSetup();
    void refreshLapTimerLines(bool idle);
    void editConfig(const std::function<void(race::RaceConfig &)> &fn);
    void rebuildEntrants();
    void askOtherLength();
    void onCreate();
    void onConnectTimer();
    void onBridgeSettings();
    void openTagDialog(const QString &stationId);
    void refreshPreStart();
    void fillChecklist();
    void refreshCountdown();
    void refreshLivePanel();
    void fillStandings();
    void onEnd();
    void onCancelRace();
    void changeTab(int tab);
    int fittingTab() const;

    RaceManager *m_manager;
    QString m_raceId;
    QTimer *m_liveTimer;
    bool m_syncing = false;
    int m_tab = 0;
    int m_seenPhase = -1;
    bool m_countdownShown = false;
    QStackedWidget *m_pages = nullptr;
    QString m_entrantsSignature;
    QString m_checklistSignature;
    QTimer *m_confirmTimer;
    QString m_standingsSignature;
    QString m_chipsSignature;
    QString m_resultsSignature;
    QLabel *m_resultsCaption = nullptr;
    QLabel *m_resultsTitle = nullptr;
    QLabel *m_resultsDetail = nullptr;
    QPushButton *m_newSessionButton = nullptr;
    QFrame *m_resultsCard = nullptr;
    QVBoxLayout *m_resultsLayout = nullptr;

    // Set-up page.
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

    // Pre-start panel.
    QLabel *m_lengthLine = nullptr;
    QLabel *m_factsLine = nullptr;
    QPushButton *m_startButton = nullptr;
    QLabel *m_startError = nullptr;
    QVBoxLayout *m_checklist = nullptr;

    // Countdown page.
    QLabel *m_countdownCaption = nullptr;
    cadrel::race::Lights *m_lights = nullptr;
    QLabel *m_waitingLine = nullptr;
    cadrel::FlowLayout *m_chips = nullptr;
    QLabel *m_bigNumber = nullptr;
    int m_bigNumberPx = 420;

    // Live page.
    QList<RaceCarTile *> m_tiles;
    QGridLayout *m_tileGrid = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QStackedWidget *m_sideStack = nullptr;
    QLabel *m_liveCaption = nullptr;
    QLabel *m_liveTitle = nullptr;
    QLabel *m_liveDetail = nullptr;
    QPushButton *m_endButton = nullptr;
    QFrame *m_standingsCard = nullptr;
    QVBoxLayout *m_standingsLayout = nullptr;
};

} // namespace rigvane
