#pragma once

#include "profiles/buttoncode.h"

#include <QGroupBox>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace rigvane {

struct ButtonMapping;

// The "Button Configuration" form of the button dialog: action name, channel, behaviour and
// its values in percent or CRSF units, the pit limiter option and the add button. It turns
// its fields into a mapping and back; the values it hands out are always CRSF units.
class ButtonMappingEditor : public QGroupBox
{
    Q_OBJECT

public:
    explicit ButtonMappingEditor(QWidget *parent = nullptr);

    QPushButton *addButton() const { return m_addButton; }
    bool crsfUnits() const { return m_crsfUnits; }

    // The first problem with the fields as shown, or an empty text when they can be added.
    QString validationError() const;
    // The fields as a mapping driven by inputs (the first one is the primary input).
    ButtonMapping mapping(const QList<ButtonCode> &inputs) const;
    // Shows a mapping; a channel or behaviour the lists do not hold leaves that list as it is.
    void load(const ButtonMapping &mapping);
    // After an add: the name is emptied and the pit limiter unticked; the rest stays for the
    // next mapping.
    void clearForNext();

signals:
    // The unit changed; values shown elsewhere follow it.
    void unitsChanged(bool crsfUnits);

private:
    void applyUnits();
    void updateModeFields();
    int storedValue(const QSpinBox *box) const;
    void showValue(QSpinBox *box, int value);

    QLineEdit *m_name = nullptr;
    QComboBox *m_channel = nullptr;
    QComboBox *m_mode = nullptr;
    QLabel *m_help = nullptr;
    QComboBox *m_units = nullptr;
    QLabel *m_valueLabel = nullptr;
    QSpinBox *m_value = nullptr;
    QLabel *m_speedLabel = nullptr;
    QSpinBox *m_speed = nullptr;
    QLabel *m_minLabel = nullptr;
    QSpinBox *m_min = nullptr;
    QLabel *m_maxLabel = nullptr;
    QSpinBox *m_max = nullptr;
    QLabel *m_startLabel = nullptr;
    QSpinBox *m_start = nullptr;
    QCheckBox *m_pitLimiter = nullptr;
    QPushButton *m_addButton = nullptr;
    bool m_crsfUnits = false;
};

} // namespace rigvane
