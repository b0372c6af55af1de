#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace rigvane {

class RaceManager;
class RaceHistoryView;

// Refills the whole history view from the race manager's stored results.
void fillRaceHistory(RaceHistoryView *view);

// The stored results of finished sessions on this PC: the chosen one (the newest unless the
// operator picks another) in the results' form, and the list of all of them beside it.
class RaceHistoryView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ListWidth = 320;

    RaceHistoryView(RaceManager *manager, QWidget *parent);

    qint64 selectedId() const { return m_selectedId; }
    QLabel *caption() const { return m_caption; }
    QLabel *title() const { return m_title; }
    QLabel *detail() const { return m_detail; }
    QFrame *resultsCard() const { return m_resultsCard; }
    QVBoxLayout *resultsLayout() const { return m_resultsLayout; }
    QVBoxLayout *listBox() const { return m_listBox; }
    QPushButton *clearButton() const { return m_clearButton; }

private:
    friend void fillRaceHistory(RaceHistoryView *view);
    QPushButton *addEntry(int index, bool shown);

    RaceManager *m_manager;
    QLabel *m_caption = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QFrame *m_resultsCard = nullptr;
    QVBoxLayout *m_resultsLayout = nullptr;
    QWidget *m_listWidget = nullptr;
    QVBoxLayout *m_listBox = nullptr;
    QPushButton *m_clearButton = nullptr;
    qint64 m_selectedId = 0;
};

} // namespace rigvane
