/*
 * Declares a dialog that leaves the actual work to others: the controller makes the connections,
 * and two signals ask the opener for the axis dialog and the start of transmission. The slots can
 * be called directly as well as by button clicks, and the accessors expose the widgets whose state
 * the timer keeps up to date.
 */
#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace rigvane {

// Names are enough here, as the class uses these types only through pointers, member pointers and
// a QPointer. The source file includes the full definitions.
class InputDevice;
class RigvaneController;

// "Rigvane setup guide": seven pages from the safety notes to the first start. Every connection
// it makes is the controller's own, so it stays whatever the wizard's result; the wizard itself
// stores nothing. Next is gated per page on the live state (a ticked confirmation, an open
// transmitter port, a connected wheel base and pedals), followed on a 50 ms tick.
//
// Opener: OnboardingWizard wizard(controller, window);
//         connect(&wizard, &OnboardingWizard::requestOpenAxisConfig, window, <axis dialog>);
//         connect(&wizard, &OnboardingWizard::requestStartTransmission, window, <start path>);
//         wizard.exec();
class OnboardingWizard : public QDialog
{
    Q_OBJECT

public:
    // Used for the step label only. It is not derived from the page list, so it has to be changed
    // by hand when a page is added or removed.
    static constexpr int PageCount = 7;
    static constexpr int TickIntervalMs = 50;

    OnboardingWizard(RigvaneController *controller, QWidget *parent = nullptr);
    ~OnboardingWizard() override;

    // Zero-based index of the visible page, or -1 when there is none.
    int currentPage() const;
    bool canAdvance() const;

    // The accessors return widgets that the dialog owns. Callers must not delete them or keep them
    // beyond the dialog's lifetime.
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *skipButton() const { return m_skipButton; }
    QPushButton *nextButton() const { return m_nextButton; }
    QLabel *stepLabel() const { return m_stepLabel; }
    QCheckBox *powerCheckBox() const { return m_powerCheck; }
    QComboBox *transmitterCombo() const { return m_portCombo; }
    QPushButton *transmitterButton() const { return m_portButton; }
    QLabel *transmitterStatus() const { return m_portStatus; }
    QComboBox *wheelCombo() const { return m_wheel.combo; }
    QComboBox *pedalsCombo() const { return m_pedals.combo; }
    QComboBox *shifterCombo() const { return m_shifter.combo; }
    QPushButton *wheelButton() const { return m_wheel.button; }
    QPushButton *pedalsButton() const { return m_pedals.button; }
    QPushButton *shifterButton() const { return m_shifter.button; }
    QLabel *wheelStatus() const { return m_wheel.status; }
    QLabel *pedalsStatus() const { return m_pedals.status; }
    QLabel *shifterStatus() const { return m_shifter.status; }
    QLabel *presetLabel() const { return m_presetLabel; }
    QProgressBar *steeringBar() const { return m_steeringBar; }
    QProgressBar *throttleBar() const { return m_throttleBar; }
    QProgressBar *brakeBar() const { return m_brakeBar; }
    QProgressBar *clutchBar() const { return m_clutchBar; }
    QTimer *tickTimer() const { return m_tickTimer; }

Q_SIGNALS:
    // Emitted on the last page just before the dialog accepts, so it is still open when a directly
    // connected slot runs.
    void requestStartTransmission();
    // Can be emitted repeatedly while the wizard stays open.
    void requestOpenAxisConfig();

public Q_SLOTS:
    void onNext();
    void onBack();
    void onSkip();
    void onTick();
    void onConnectTransmitterClicked();
    void onRefreshPorts();
    void onConnectWheelClicked();
    void onConnectPedalsClicked();
    void onConnectShifterClicked();
    void onRefreshDevices();

private:
    // Groups the widgets of one device card. The pointers do not own anything, so copies refer to
    // the same widgets.
    struct DeviceRow
    {
        QComboBox *combo = nullptr;
        QPushButton *button = nullptr;
        QLabel *status = nullptr;
    };

    void buildUi();
    QWidget *buildWelcomePage();
    QWidget *buildPowerPage();
    QWidget *buildTransmitterPage();
    QWidget *buildConnectControlsPage();
    QWidget *buildMapControlsPage();
    QWidget *buildCheckInputsPage();
    QWidget *buildDonePage();
    // Both fill functions replace the whole list and then try to restore the earlier selection.
    void fillPorts();
    void fillDevices(QComboBox *combo, InputDevice *device);
    void updateNextButton();
    void updateStepLabel();

    QWidget *makePage(int spacing, const QString &heading, QVBoxLayout **layout);
    DeviceRow makeDeviceRow(QWidget *page, QVBoxLayout *layout, const QString &caption,
                            void (OnboardingWizard::*slot)());
    QProgressBar *makeBarRow(QWidget *page, QVBoxLayout *layout, const QString &name,
                             int minimum);
    void showPage(int index);
    // `device` gives the object whose state decides the direction. `connect` takes the position
    // stored in the combo and returns false on failure, which shows `failureText`.
    void connectDevice(const DeviceRow &row, InputDevice *(RigvaneController::*device)() const,
                       void (RigvaneController::*disconnect)(),
                       bool (RigvaneController::*connect)(int), const QString &failureText);
    void showDeviceState(const DeviceRow &row, bool connected, const QString &name);

    // Turns null by itself if the controller is destroyed while the dialog is open. The slots and
    // canAdvance() test it before use.
    QPointer<RigvaneController> m_controller;
    // The widget pointers are null until buildUi() assigns them, and some methods rely on that to
    // detect a window still being built.
    QStackedWidget *m_pages = nullptr;
    QLabel *m_stepLabel = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_skipButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QCheckBox *m_powerCheck = nullptr;
    QComboBox *m_portCombo = nullptr;
    QPushButton *m_portButton = nullptr;
    QLabel *m_portStatus = nullptr;
    DeviceRow m_wheel;
    DeviceRow m_pedals;
    DeviceRow m_shifter;
    QLabel *m_presetLabel = nullptr;
    QProgressBar *m_steeringBar = nullptr;
    QProgressBar *m_throttleBar = nullptr;
    QProgressBar *m_brakeBar = nullptr;
    QProgressBar *m_clutchBar = nullptr;
    // Created after the widgets, since its tick writes to them without checking each one.
    QTimer *m_tickTimer = nullptr;
};

} // namespace rigvane
