#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QSlider;

namespace rigvane {

class RigvaneController;
class SteeringRangePreview;
struct AxisSettings;

// The "Steering" page of the drive settings: trim and end points, which go live to the
// controller as they move so the car answers at once; restore() puts back what was live before.
class EscSteeringPage : public QWidget
{
    Q_OBJECT

public:
    explicit EscSteeringPage(RigvaneController *controller, QWidget *parent = nullptr);

    // Shows the end points of settings and makes them live.
    void load(const AxisSettings &settings);
    void writeTo(AxisSettings &settings) const;
    // Puts back the end points the controller had when the page was made.
    void restore();

private:
    void showEndpoints();
    void push();
    void setEndpoint(int &endpoint, int value);
    void onCenterChanged(int value);
    void onTrimChanged(int trim);

    QPointer<RigvaneController> m_controller;
    int m_left = 0;
    int m_center = 1024;
    int m_right = 2047;
    int m_savedLeft = 0;
    int m_savedCenter = 1024;
    int m_savedRight = 2047;

    QSlider *m_trimSlider = nullptr;
    QLabel *m_trimLabel = nullptr;
    bool m_trimGuard = false;
    QSlider *m_leftSlider = nullptr;
    QSlider *m_centerSlider = nullptr;
    QSlider *m_rightSlider = nullptr;
    SteeringRangePreview *m_preview = nullptr;
};

} // namespace rigvane
