#pragma once

#include "profiles/helicopterconfig.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace rigvane {

// "Arming & Safety": whether an arm channel is sent, on which output channel, and the pulse
// widths that mean armed and safe to the receiver's motor safety switch. Edits a copy of the
// configuration; the opener reads config() after Accepted.
class HelicopterElrsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HelicopterElrsDialog(QWidget *parent = nullptr);

    void setConfig(const HelicopterConfig &config);
    HelicopterConfig config() const { return m_config; }

private:
    void showEnabled();

    HelicopterConfig m_config;
    QCheckBox *m_enabled = nullptr;
    QComboBox *m_channel = nullptr;
    QSpinBox *m_armed = nullptr;
    QSpinBox *m_safe = nullptr;
};

} // namespace rigvane
