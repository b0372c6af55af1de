#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QFrame;
class QLabel;
class QWidget;

namespace cadrel::race {
class CountChip;
class StatusLine;
class StepPill;
} // namespace cadrel::race

namespace rigvane {

class RaceControl;
class RaceManager;
class RaceView;

// The race control page's second bar: the shown race's steps (or the view's title), the
// driving, stopped and offline counts, and the lap timer and safety link lines.
class RaceStepBar : public QObject
{
    Q_OBJECT

public:
    // The bar's widgets go into bar.
    RaceStepBar(RaceControl *control, RaceManager *manager, QWidget *bar, QObject *parent = nullptr);

    // raceId is the shown race (empty for all races or the history, which history tells
    // apart); stations are the cars the counts are for.
    void refresh(bool on, const QString &raceId, bool history, const QStringList &stations, const RaceView &view);

    QWidget *stepStrip() const { return m_stepStrip; }
    cadrel::race::StepPill *stepPill(int index) const { return m_steps[index]; }
    QFrame *resultsConnector() const { return m_resultsConnector; }
    QLabel *title() const { return m_title; }
    cadrel::race::CountChip *countChip(int index) const { return m_counts[index]; }
    cadrel::race::StatusLine *lapTimerLine() const { return m_lapTimerLine; }
    cadrel::race::StatusLine *safetyLine() const { return m_safetyLine; }

    // A thin line in the bars' colour.
    static QFrame *divider(QWidget *parent, int width, int height);

Q_SIGNALS:
    void stepClicked(int index);

private:
    RaceControl *m_control;
    RaceManager *m_manager;
    QWidget *m_stepStrip = nullptr;
    cadrel::race::StepPill *m_steps[3] = {};
    QFrame *m_resultsConnector = nullptr;
    QLabel *m_title = nullptr;
    cadrel::race::CountChip *m_counts[3] = {};
    cadrel::race::StatusLine *m_lapTimerLine = nullptr;
    cadrel::race::StatusLine *m_safetyLine = nullptr;
};

} // namespace rigvane
