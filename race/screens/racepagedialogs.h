#pragma once

#include <QObject>
#include <QString>

class QDialog;
class QWidget;

namespace rigvane {

class RaceControl;
class RaceManager;
class RaceTvBoard;

// What the race control page opens over itself: the Settings menu and its dialogs, the TV
// board's, a car's, and the question before a race is removed. Each dialog is the page's child,
// window-modal and gone once closed.
class RacePageDialogs : public QObject
{
    Q_OBJECT

public:
    RacePageDialogs(RaceControl *control, RaceManager *manager, RaceTvBoard *tvBoard, QWidget *page);

    // The menu opens just under anchor's left edge.
    void showSettingsMenu(QWidget *anchor);
    void openCarDialog(const QString &stationId);
    void confirmRemoveRace(const QString &raceId);

public Q_SLOTS:
    void openStationsDialog();
    void openRaceListDialog();
    void openTvDialog();

private:
    void openOwnedDialog(QDialog *dialog);

    RaceControl *m_control;
    RaceManager *m_manager;
    RaceTvBoard *m_tvBoard;
    QWidget *m_page;
};

} // namespace rigvane
