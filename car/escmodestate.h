#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace rigvane {

class ProfileManager;
struct AxisSettings;

// One entry of the ESC mode list: the standard range, a separator, a user preset or "Custom...".
// The data is what the combo carries in its user role: an int mode, or a preset's id as text.
struct EscModeItem
{
    enum Kind { Standard, Separator, Preset, Custom };
    Kind kind = Standard;
    QString text;
    QVariant data;
};

// The ESC part of the drive settings without a widget: the mode, the selected user preset and
// the three channel values, and the operations on the shared preset list. Three states: standard
// (mode 0, no preset), custom (mode 2, no preset) and preset (mode 2, an existing preset's id).
class EscModeState
{
public:
    static constexpr int StandardMode = 0;
    static constexpr int CustomMode = 2;
    static constexpr int StandardNeutral = 992;
    static constexpr int StandardFullForward = 1811;
    static constexpr int StandardFullReverse = 172;

    enum State { StandardState, CustomState, PresetState };

    // The presets live in the profile manager; without one the list is empty.
    explicit EscModeState(ProfileManager *presets = nullptr);

    // Takes the ESC fields of a record. An id that names no preset is dropped (the values stay
    // as custom values), as is an id on the standard range; a mode other than 0 drives with the
    // record's values, so it is shown as custom.
    void load(const AxisSettings &settings);
    void writeTo(AxisSettings &settings) const;

    int mode() const { return m_mode; }
    QString presetId() const { return m_presetId; }
    int neutral() const { return m_neutral; }
    int fullForward() const { return m_fullForward; }
    int fullReverse() const { return m_fullReverse; }
    State state() const;

    // The list in combo order and the index of the entry that shows the current state.
    QList<EscModeItem> items() const;
    int currentIndex(const QList<EscModeItem> &items) const;

    // Chooses an entry by its data. Returns true when the three values changed, so the sliders
    // must follow; choosing never writes a preset. Data that names nothing changes nothing.
    bool choose(const QVariant &data);

    // A slider moved: stores the value and, with a preset selected, writes it into the preset.
    void setNeutral(int value);
    void setFullForward(int value);
    void setFullReverse(int value);

    // Saves the current values as a new preset and selects it; an empty name saves nothing.
    // Returns the new id, empty when nothing was saved.
    QString saveAsPreset(const QString &name);
    // Writes the current values into the selected preset. False when no preset is selected or
    // the selected one no longer exists; then the selection is dropped (custom state).
    bool updatePreset();
    // Removes the selected preset; the values stay as custom values. False when there is none.
    bool deletePreset();
    // The selected preset's name, empty when none is selected or it no longer exists.
    QString presetName() const;

    // After any change of the preset list: drops a selection whose preset has gone. Returns
    // true when it did.
    bool syncWithPresets();

    // What the dialog shows: the value rows are editable in mode 2 only; the save button shows
    // in mode 2 and reads "Update Preset" with a preset selected; delete needs a selection.
    bool valuesEditable() const { return m_mode == CustomMode; }
    bool saveVisible() const { return m_mode == CustomMode; }
    bool saveUpdatesPreset() const { return !m_presetId.isEmpty(); }
    bool deleteVisible() const { return !m_presetId.isEmpty(); }

private:
    bool presetExists(const QString &id) const;
    void pushToPreset();

    ProfileManager *m_presets;
    int m_mode = StandardMode;
    QString m_presetId;
    int m_neutral = StandardNeutral;
    int m_fullForward = StandardFullForward;
    int m_fullReverse = StandardFullReverse;
};

} // namespace rigvane
