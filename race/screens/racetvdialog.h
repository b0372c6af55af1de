#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace cadrel {
class Toggle;
}

namespace rigvane {

class RaceManager;
class RaceTvBoard;

// Settings of the TV leaderboard: switches the board on and off, lists the addresses a TV can
// open, tells whether a TV is polling and edits what the page shows.
class RaceTvDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int RefreshMs = 500;
    static constexpr int VenueMaxLength = 28;
    // A poll younger than this means a TV is showing the board.
    static constexpr int PollFreshMs = 5000;

    RaceTvDialog(RaceTvBoard *board, RaceManager *manager, QWidget *parent = nullptr);

public Q_SLOTS:
    // Public so tests can run it instead of waiting for the timer.
    void refresh();

private:
    QWidget *settingRow(const QString &title, const QString &caption, QWidget *control, QWidget *parent);
    cadrel::Toggle *optionToggle(const char *name);
    void rebuildAddresses(const QStringList &addresses);
    void settingsEdited();
    void chooseLogo();
    void onRacesChanged();

    RaceTvBoard *m_board;
    RaceManager *m_manager;
    QTimer *m_timer;
    cadrel::Toggle *m_on;
    QLabel *m_status;
    QVBoxLayout *m_addressList;
    QWidget *m_panel;
    QComboBox *m_show;
    QLineEdit *m_venue;
    QPushButton *m_remove;
    QLabel *m_logoNote;
    cadrel::Toggle *m_showLogo;
    cadrel::Toggle *m_announce;
    cadrel::Toggle *m_sound;
    cadrel::Toggle *m_dark;
    QString m_shownAddresses;
    bool m_addressesShown = false;
};

} // namespace rigvane
