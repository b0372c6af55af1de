#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace cadrel {
class FlowLayout;
}

namespace cadrel::race {
class Lights;
}

namespace rigvane {

class RaceManager;

// The race view's countdown page: the start lights, the seconds left, the waiting cars and
// the button that cancels the start.
class RaceCountdownPane : public QWidget
{
    Q_OBJECT

public:
    RaceCountdownPane(RaceManager *manager, QWidget *parent);

    // The race the page counts down; a new race rebuilds the waiting cars on the next refresh.
    void setRace(const QString &raceId);
    void refresh();

private:
    RaceManager *m_manager;
    QString m_raceId;
    QString m_chipsSignature;
    QLabel *m_countdownCaption = nullptr;
    cadrel::race::Lights *m_lights = nullptr;
    QLabel *m_waitingLine = nullptr;
    cadrel::FlowLayout *m_chips = nullptr;
    QLabel *m_bigNumber = nullptr;
    // The digit's current size, so a refresh restyles it only when the page height changed.
    int m_bigNumberPx = 420;
};

} // namespace rigvane
