#pragma once

#include "profiles/axissettings.h"

#include <QDialog>
#include <QPointer>

namespace rigvane {

class EscCarPage;
class EscSteeringPage;
class EscThrottlePage;
class RigvaneController;

// "Drive Settings": edits a copy of the car's drive settings (ESC range and presets, steering
// end points and trim, throttle safety, smooth deceleration, pit limiter, reverse). Its opener
// loads the copy with setConfig and, on Accepted, hands config() to the controller. Three things
// act at once: ESC preset edits (the presets are shared by every profile), and the steering end
// points, which go live to the controller as they move and are put back unless accepted.
// Each tab is a page of its own; the dialog holds the record and the footer.
class EscConfigDialog : public QDialog
{
    Q_OBJECT

public:
    EscConfigDialog(RigvaneController *controller, QWidget *parent = nullptr);
    ~EscConfigDialog() override;

    // Loads the whole record and shows it; pushes its steering end points to the controller.
    void setConfig(const AxisSettings &settings);
    // The working record, every field carried through.
    AxisSettings config() const;

    // What the radio calibration wizard measured, loaded as custom ESC values and end points
    // into the still open dialog; they reach the profile only when the dialog is accepted.
    void applyRadioCalibration(int throttleMax, int throttleNeutral, int throttleReverse,
                               int steeringLeft, int steeringCenter, int steeringRight);

    void done(int result) override;

Q_SIGNALS:
    void radioCalibrationRequested();

private:
    void buildUi(RigvaneController *controller);
    void onResetToDefaults();

    // The fields no page shows, carried through to config().
    AxisSettings m_config;
    EscThrottlePage *m_throttle = nullptr;
    EscSteeringPage *m_steering = nullptr;
    EscCarPage *m_car = nullptr;
    // Set once done() ran, so the destructor knows whether the end points were put back.
    bool m_finished = false;
};

} // namespace rigvane
