#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace cadrel {
class Toggle;
}

namespace rigvane {

class RaceControl;

// The safety link and the venue's station list: which stations this PC controls, which it
// forgets, and which it adds by address or from a network scan. Every change goes to race
// control at once; the list follows race control's signals.
class RaceStationsDialog : public QDialog
{
    Q_OBJECT

public:
    // Room for the heading and two found stations before the results scroll.
    static constexpr int ResultsMinHeight = 96;
    static constexpr int ListMinHeight = 220;
    // The list's minimum while found stations are shown under it.
    static constexpr int ListShortScreenMinHeight = 140;

    RaceStationsDialog(RaceControl *control, QWidget *parent = nullptr);

    void scan();
    // Entries are "address|version", as race control's scan delivers them.
    void showScanResults(const QList<QString> &results);
    QString pendingRemoval() const { return m_pendingRemoval; }

public Q_SLOTS:
    void rebuildList();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void chooseTimeout(int ms);
    void addByAddress();
    void addFound(const QString &address, QWidget *row);
    void showResultsArea();
    void fitListToResults();
    // Says why an add did not happen, under the add row (a toast would cover the row).

    RaceControl *m_control;
    cadrel::Toggle *m_safety;
    QList<QPair<int, QPushButton *>> m_timeouts;
    QLabel *m_count;
    QLineEdit *m_search;
    QScrollArea *m_listArea;
    QWidget *m_listContainer;
    QVBoxLayout *m_list;
    QLineEdit *m_address;
    QPushButton *m_add;
    QPushButton *m_scan;
    QScrollArea *m_resultsArea;
    QVBoxLayout *m_results;
    QString m_pendingRemoval;
};

} // namespace rigvane
