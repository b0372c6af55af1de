#pragma once

#include "car/radiocalibrationmeasure.h"

#include <QDialog>
#include <QPointer>

class QCloseEvent;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace rigvane {

class EscConfigDialog;
class RigvaneController;

// "Radio Calibration Wizard": measures the pulses of the user's own RC radio through the VEQ
// Receiver's console (six held positions of throttle and steering), writes the receiver's
// failsafe from the measured throttle neutral and steering centre, and hands the six values to
// its opener. The values reach the profile only through the drive settings dialog.
//
// Opener: RadioCalibrationDialog wizard(controller, window);
//         wizard.exec();
//         wizard.handOverTo(driveDialog);   // only an accepted wizard hands anything over
class RadioCalibrationDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IntroStep = 0;
    static constexpr int SetupStep = 1;
    static constexpr int FirstMeasureStep = 2;
    static constexpr int LastMeasureStep = 7;
    static constexpr int CompleteStep = 8;
    static constexpr int CountdownIntervalMs = 1000;
    static constexpr int RecordPauseMs = 1500;

    RadioCalibrationDialog(RigvaneController *controller, QWidget *parent = nullptr);
    ~RadioCalibrationDialog() override;

    int throttleMax() const { return m_throttleMax; }
    int throttleNeutral() const { return m_throttleNeutral; }
    int throttleReverse() const { return m_throttleReverse; }
    int steeringLeft() const { return m_steeringLeft; }
    int steeringCenter() const { return m_steeringCenter; }
    int steeringRight() const { return m_steeringRight; }

    // Loads the six values into the still open drive settings dialog (custom ESC range and
    // steering end points); they reach the profile when that dialog is applied. Only a wizard
    // that ended on Finish hands anything over: false and nothing changed otherwise.
    bool handOverTo(EscConfigDialog &drive) const;

    int step() const { return m_step; }
    bool isCalibrationEntered() const { return m_calibrationEntered; }
    const RadioCalibrationMeasure &measure() const { return m_measure; }
    QTimer *countdownTimer() const { return m_countdownTimer; }
    // Tests shorten the pause between a recorded value and the next step.
    void setRecordPauseMs(int ms) { m_recordPauseMs = ms; }

    void reject() override;

public Q_SLOTS:
    void onNextStep();
    void onPrevStep();
    void onReceiverData(const QString &line);
    void onCountdownTick();
    void onRetry();
    void onReceiverRefreshPorts();
    void onReceiverConnectClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    QWidget *buildIntroPage();
    QWidget *buildWiringPage();
    QWidget *buildMeasurePage(const QString &title, const QString &instruction);
    QWidget *buildCompletePage();
    void goToStep(int step);
    void startMeasuring();
    void recordValue();
    void finish();
    void exitCalibration();
    void parseLine(const QString &line);
    void updateStepUi();
    void updateConnectCard();

    bool isReceiverOpen() const;
    void writeCommand(const QByteArray &command);
    void setPageStatus(const QString &text, const QString &style);
    void setPageCountdown(const QString &text, int progress);
    RadioCalibrationMeasure::Channel stepChannel() const;

    QPointer<RigvaneController> m_controller;
    RadioCalibrationMeasure m_measure;

    int m_throttleMax = 0;
    int m_throttleNeutral = 0;
    int m_throttleReverse = 0;
    int m_steeringLeft = 0;
    int m_steeringCenter = 0;
    int m_steeringRight = 0;

    int m_step = IntroStep;
    // A value was recorded on this step and the pause before the next one runs.
    bool m_recorded = false;
    bool m_calibrationEntered = false;
    bool m_openedReceiverPort = false;
    int m_recordPauseMs = RecordPauseMs;

    QTimer *m_countdownTimer = nullptr;
    QLabel *m_stepCaption = nullptr;
    QFrame *m_connectCard = nullptr;
    QComboBox *m_portCombo = nullptr;
    QPushButton *m_connectButton = nullptr;
    QLabel *m_connectStatus = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_summaryLabel = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_nextButton = nullptr;
};

} // namespace rigvane
