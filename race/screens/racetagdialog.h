#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace rigvane {

class RaceManager;

// Picks the transponder number of one station's car: from the numbers the race's lap timer
// hears while the car is carried over the loop, or typed from the transponder's label.
class RaceTagDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int RefreshMs = 300;
    static constexpr int ListenSeconds = 900;
    static constexpr int NumberMaxLength = 7;
    // The crossings list is built again when an age passes a step of this length.
    static constexpr int AgeStepMs = 5000;

    RaceTagDialog(RaceManager *manager, const QString &stationId, QWidget *parent = nullptr);

    void listen();
    void useTypedNumber();
    bool startFailed() const { return m_startFailed; }

public Q_SLOTS:
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuildCrossings(const QString &raceId, const QList<QPair<int, qint64>> &crossings, qint64 now);

    RaceManager *m_manager;
    QString m_stationId;
    QTimer *m_timer;
    QLabel *m_status;
    QPushButton *m_listen;
    QVBoxLayout *m_crossings;
    QLineEdit *m_number;
    bool m_startFailed = false;
    QString m_signature;
};

} // namespace rigvane
