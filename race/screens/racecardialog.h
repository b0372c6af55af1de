#pragma once

#include "race/screens/racecartuning.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace cadrel {
class Pill;
class Toggle;
}

namespace rigvane {

class RaceCarTuningSection;
class RaceControl;
class RaceManager;
struct RaceStation;

// Race control's window onto one driving station and its car: names the car and its driver,
// sets its transponder (typed, or picked by carrying the car over the loop), moves it to another
// race, shows its live inputs, caps its speed, allows reverse, tunes it remotely, asks the
// driver check again and stops, resumes or starts it. Re-reads the station every 100 ms and
// closes itself once race control has forgotten the station.
class RaceCarDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int RefreshMs = 100;
    static constexpr int MaxNameLength = 18;
    static constexpr int MaxTransponder = 9999999;
    // How long a crossing stays on the pick row.
    static constexpr int PickWindowMs = 20000;
    // How long the lap timer listens once the dialog started it.
    static constexpr int ListenSeconds = 600;

    RaceCarDialog(RaceControl *control, RaceManager *manager, const QString &stationId, int carIndex,
                  QWidget *parent = nullptr);
    ~RaceCarDialog() override;

    void refresh();
    void commitIdentity();
    void commitTransponder();
    void setSpeedCap(int percent);
    void toggleStop();
    void loadTuning();
    void saveAxis(const QJsonObject &patch);
    void saveFfb(const QJsonObject &patch);

    // A dialog whose station race control no longer knows is never shown.
    void setVisible(bool visible) override;

private:
    QWidget *statTile(const QString &title, const QColor &color, QLabel **value);
    QWidget *raceControls();
    void refreshPickRow();
    void refreshLive(const RaceStation &station);
    void refreshRaceControls(const RaceStation &station);
    void refreshStopButton(const RaceStation &station);
    void fineTune(int step);
    void command(QLatin1String event, const QJsonObject &data);

    RaceControl *m_control;
    RaceManager *m_manager;
    QString m_stationId;
    int m_carIndex;
    QTimer *m_timer;
    QString m_pickSignature;
    QList<QPair<int, QPushButton *>> m_capButtons;
    RaceCarTuning m_tuning;
    bool m_stationGone = false;

    cadrel::Pill *m_pill = nullptr;
    QLabel *m_status = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_driver = nullptr;
    QLineEdit *m_transponder = nullptr;
    QComboBox *m_race = nullptr;
    QWidget *m_pickRow = nullptr;
    QHBoxLayout *m_pickLayout = nullptr;
    QLabel *m_gas = nullptr;
    QLabel *m_brake = nullptr;
    QLabel *m_steer = nullptr;
    QLabel *m_gear = nullptr;
    QWidget *m_raceControls = nullptr;
    QLabel *m_capStatus = nullptr;
    QLabel *m_fineTune = nullptr;
    cadrel::Toggle *m_reverse = nullptr;
    QLabel *m_reverseStatus = nullptr;
    RaceCarTuningSection *m_tuningSection = nullptr;
    QPushButton *m_stop = nullptr;
};

} // namespace rigvane
