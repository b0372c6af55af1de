#pragma once

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace rigvane {

class RaceManager;

// The race view's results page: who leads or won the session and its standings.
class RaceResultsPane : public QWidget
{
    Q_OBJECT

public:
    RaceResultsPane(RaceManager *manager, QWidget *parent);

    void setRace(const QString &raceId);
    // Makes the next refresh rewrite the page even if the results look unchanged.
    void invalidate();
    void refresh();

    QLabel *caption() const { return m_resultsCaption; }
    QLabel *title() const { return m_resultsTitle; }
    QLabel *detail() const { return m_resultsDetail; }
    QPushButton *newSessionButton() const { return m_newSessionButton; }
    QFrame *card() const { return m_resultsCard; }
    QVBoxLayout *resultsLayout() const { return m_resultsLayout; }

Q_SIGNALS:
    void newSessionRequested();

private:
    RaceManager *m_manager;
    QString m_raceId;
    QString m_resultsSignature;
    QLabel *m_resultsCaption = nullptr;
    QLabel *m_resultsTitle = nullptr;
    QLabel *m_resultsDetail = nullptr;
    QPushButton *m_newSessionButton = nullptr;
    QFrame *m_resultsCard = nullptr;
    QVBoxLayout *m_resultsLayout = nullptr;
};

} // namespace rigvane
