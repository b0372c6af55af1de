#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace cadrel {
class Toggle;
}

namespace rigvane {

class RaceCarTuning;

// The remote tuning rows of the race car dialog: steering trim with its undo, smooth
// deceleration and its rate, and the station's wheel force feedback. Shows a RaceCarTuning and
// hands every click and step to the dialog, which sends it.
class RaceCarTuningSection : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void(int step)> trim;
        std::function<void()> undo;
        std::function<void(bool on)> smoothDeceleration;
        std::function<void(int step)> rate;
        std::function<void(bool on)> forceFeedback;
        std::function<void(int step)> strength;
        std::function<void(int step)> centering;
    };

    RaceCarTuningSection(Actions actions, QWidget *parent = nullptr);

    // Brings every row up to date with the tuning.
    void showTuning(const RaceCarTuning &tuning);

private:
    QWidget *settingRow(const QString &title, QLabel *caption);

    QLabel *m_loading;
    QLabel *m_trim = nullptr;
    QPushButton *m_undo;
    cadrel::Toggle *m_smooth;
    QWidget *m_rateRow;
    QLabel *m_rate = nullptr;
    cadrel::Toggle *m_ffb;
    QLabel *m_ffbStatus;
    QWidget *m_ffbGrid;
    QLabel *m_strength = nullptr;
    QLabel *m_centering = nullptr;
};

} // namespace rigvane
