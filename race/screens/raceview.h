#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace rigvane {

class RaceCarTile;
class RaceCountdownPane;
class RaceManager;
class RacePrestartPane;
class RaceResultsPane;
class RaceSetupPane;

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
    QLabel *resultsCaption() const;
    QLabel *resultsTitle() const;
    QLabel *resultsDetail() const;
    QPushButton *newSessionButton() const;
    QFrame *resultsCard() const;
    QVBoxLayout *resultsLayout() const;
    // The live page's car tiles; the page is built on the first call.
    const QList<RaceCarTile *> &tiles();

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
    QWidget *buildLive();
    // Builds the live page when it is first needed.
    void live();
    void rebuildTiles();
    void choosePage();
    RaceResultsPane *results() const;
    RaceCountdownPane *countdown() const;
    void rebuild();
    void openTagDialog(const QString &stationId);
    void refreshLivePanel();
    void fillStandings();
    void onEnd();
    void onCancelRace();
    void changeTab(int tab);
    int fittingTab() const;

    RaceManager *m_manager;
    QString m_raceId;
    QTimer *m_liveTimer;
    int m_tab = 0;
    int m_seenPhase = -1;
    bool m_countdownShown = false;
    QStackedWidget *m_pages = nullptr;
    RaceSetupPane *m_setup = nullptr;
    RacePrestartPane *m_prestart = nullptr;
    // Built on first use (results(), countdown()), by const accessors too.
    mutable RaceCountdownPane *m_countdown = nullptr;
    mutable RaceResultsPane *m_results = nullptr;
    QTimer *m_confirmTimer;
    QString m_standingsSignature;

    // Live page, built on first use (live()).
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
