#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace rigvane {

class RaceManager;

// The race view's pre-start panel: what will run, the start button, the checklist of what
// stands between the operator and a clean start, and the confirmation before the launch.
class RacePrestartPane : public QWidget
{
    Q_OBJECT

public:
    RacePrestartPane(RaceManager *manager, QWidget *parent);

    // The race the panel starts; a new race rebuilds the checklist on the next refresh.
    void setRace(const QString &raceId);
    void refresh();
    void hideStartError();
    // Asks for a confirmation that repeats every open point, then launches the session.
    void startNow();

Q_SIGNALS:
    // Something on the panel changed what the view shows: it refreshes the whole view.
    void refreshRequested();
    void cancelRequested();
    // The operator asked to give a car its transponder.
    void fixTransponder(const QString &stationId);

private:
    void fillChecklist();

    RaceManager *m_manager;
    QString m_raceId;
    QString m_checklistSignature;
    QLabel *m_lengthLine = nullptr;
    QLabel *m_factsLine = nullptr;
    QPushButton *m_startButton = nullptr;
    QLabel *m_startError = nullptr;
    QVBoxLayout *m_checklist = nullptr;
};

} // namespace rigvane
