#pragma once

#include "profiles/helicopterconfig.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QSpinBox;

namespace rigvane {

class CurvePreviewWidget;

// "Curves": the five-point pitch and throttle curves over the collective stick, each with its
// enable switch and a live plot, and the motor channel the throttle curve drives. Edits a copy
// of the configuration; the opener reads config() after Accepted.
class HelicopterCurvesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HelicopterCurvesDialog(QWidget *parent = nullptr);

    void setConfig(const HelicopterConfig &config);
    HelicopterConfig config() const { return m_config; }

private:
    enum Curve { Pitch, Throttle, CurveCount };

    struct CurveControls
    {
        QCheckBox *enable = nullptr;
        std::array<QSpinBox *, 5> points{};
        CurvePreviewWidget *preview = nullptr;
    };

    QGroupBox *buildCurveGroup(Curve curve, const QString &title, const QString &hint);
    HeliCurve &curveField(Curve curve);
    void showEnabled(Curve curve);

    HelicopterConfig m_config;
    std::array<CurveControls, CurveCount> m_curves;
    QComboBox *m_motorChannel = nullptr;
};

} // namespace rigvane
