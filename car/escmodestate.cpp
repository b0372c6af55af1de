/*
 * Keeps the ESC mode, the selected preset id and the three channel values in step, and derives
 * from them what the mode list shows. A record comes in through load(), list entries and slider
 * moves change the state through choose() and the setters, and writeTo() hands it back. An id is
 * held in custom mode only, which lets state() tell the three states apart. The presets belong to
 * a shared manager that may be null, so they are looked up by id on each use, and
 * syncWithPresets() has to follow a change of the list.
 */
#include "car/escmodestate.h"

#include "profiles/axissettings.h"
#include "profiles/escpreset.h"
#include "profiles/profilemanager.h"

#include <QCoreApplication>

namespace rigvane {

EscModeState::EscModeState(ProfileManager *presets)
    : m_presets(presets)
{
}

void EscModeState::load(const AxisSettings &settings)
{
    // Any mode but 0 becomes 2 here: a record with mode 1 loads as 2, and writeTo() then stores 2.
    m_mode = settings.escMode == StandardMode ? StandardMode : CustomMode;
    m_presetId = settings.escPresetId;
    m_neutral = settings.escNeutral;
    m_fullForward = settings.escFullForward;
    m_fullReverse = settings.escFullReverse;
    // A stale id would make "Update Preset" write nowhere; the standard range has no preset.
    if (m_mode == StandardMode || !presetExists(m_presetId))
        m_presetId.clear();
}

void EscModeState::writeTo(AxisSettings &settings) const
{
    settings.escMode = m_mode;
    settings.escPresetId = m_presetId;
    settings.escNeutral = m_neutral;
    settings.escFullForward = m_fullForward;
    settings.escFullReverse = m_fullReverse;
}

EscModeState::State EscModeState::state() const
{
    if (m_mode == StandardMode)
        return StandardState;
    return m_presetId.isEmpty() ? CustomState : PresetState;
}

QList<EscModeItem> EscModeState::items() const
{
    QList<EscModeItem> list;
    // The numbers read reverse-neutral-forward, here and in the preset entries. choose() goes by
    // the type of the data: int for a mode, text for an id, invalid for a separator.
    list.append({EscModeItem::Standard,
                 QCoreApplication::translate("rigvane::EscModeState",
                                             "Traxxas/Tamiya/Arma Standard (172-992-1811)"),
                 QVariant(StandardMode)});
    const QList<EscPreset> presets = m_presets ? m_presets->escPresets() : QList<EscPreset>();
    if (!presets.isEmpty()) {
        list.append({EscModeItem::Separator, QString(), QVariant()});
        for (const EscPreset &preset : presets) {
            const QString text = QStringLiteral("%1 (%2-%3-%4)")
                                     .arg(preset.name)
                                     .arg(preset.fullReverse)
                                     .arg(preset.neutral)
                                     .arg(preset.fullForward);
            list.append({EscModeItem::Preset, text, QVariant(preset.id)});
        }
    }
    list.append({EscModeItem::Separator, QString(), QVariant()});
    list.append({EscModeItem::Custom, QCoreApplication::translate("rigvane::EscModeState", "Custom..."),
                 QVariant(CustomMode)});
    return list;
}

// Separators count too, so the index fits a combo filled from the same list. With two presets the
// entries are standard 0, separator 1, presets 2 and 3, separator 4, custom 5; with none, custom
// is 2. A selected id missing from the list falls through to 0, the standard entry.
int EscModeState::currentIndex(const QList<EscModeItem> &items) const
{
    for (int i = 0; i < items.size(); ++i) {
        const EscModeItem &item = items.at(i);
        switch (state()) {
        case StandardState:
            if (item.kind == EscModeItem::Standard)
                return i;
            break;
        case CustomState:
            if (item.kind == EscModeItem::Custom)
                return i;
            break;
        case PresetState:
            if (item.kind == EscModeItem::Preset && item.data.toString() == m_presetId)
                return i;
            break;
        }
    }
    return 0;
}

bool EscModeState::choose(const QVariant &data)
{
    // The type is tested before any conversion, since toInt() would also accept an id made of
    // digits; a separator's invalid data fails both tests.
    if (data.typeId() == QMetaType::QString) {
        const EscPreset *preset = m_presets ? m_presets->findEscPreset(data.toString()) : nullptr;
        if (!preset)
            return false;
        m_mode = CustomMode;
        m_presetId = preset->id;
        m_neutral = preset->neutral;
        m_fullForward = preset->fullForward;
        m_fullReverse = preset->fullReverse;
        return true;
    }
    if (data.typeId() != QMetaType::Int)
        return false;
    const int mode = data.toInt();
    if (mode != StandardMode && mode != CustomMode)
        return false;
    // Choosing custom drops the preset but keeps its values as a starting point, and still returns
    // true.
    m_mode = mode;
    m_presetId.clear();
    if (mode == StandardMode) {
        // The standard range overwrites the custom values: "Custom..." then starts from it.
        m_neutral = StandardNeutral;
        m_fullForward = StandardFullForward;
        m_fullReverse = StandardFullReverse;
    }
    return true;
}

void EscModeState::setNeutral(int value)
{
    m_neutral = value;
    pushToPreset();
}

void EscModeState::setFullForward(int value)
{
    m_fullForward = value;
    pushToPreset();
}

void EscModeState::setFullReverse(int value)
{
    m_fullReverse = value;
    pushToPreset();
}

QString EscModeState::saveAsPreset(const QString &name)
{
    if (!m_presets || name.isEmpty())
        return QString();
    // The id is set after the manager returns, so a listener called from inside addEscPreset()
    // still sees the previous selection.
    const QString id = m_presets->addEscPreset(name, m_neutral, m_fullForward, m_fullReverse);
    m_mode = CustomMode;
    m_presetId = id;
    return id;
}

bool EscModeState::updatePreset()
{
    if (m_presetId.isEmpty())
        return false;
    if (m_presets && m_presets->updateEscPreset(m_presetId, m_neutral, m_fullForward, m_fullReverse))
        return true;
    m_presetId.clear();
    return false;
}

bool EscModeState::deletePreset()
{
    // Passing this test also proves that m_presets is not null, which the last line relies on.
    if (!presetExists(m_presetId))
        return false;
    const QString id = m_presetId;
    // Cleared first: the manager tells every listener synchronously, this state included.
    m_presetId.clear();
    return m_presets->removeEscPreset(id);
}

QString EscModeState::presetName() const
{
    const EscPreset *preset = m_presets && !m_presetId.isEmpty() ? m_presets->findEscPreset(m_presetId)
                                                                 : nullptr;
    return preset ? preset->name : QString();
}

bool EscModeState::syncWithPresets()
{
    if (m_presetId.isEmpty() || presetExists(m_presetId))
        return false;
    m_presetId.clear();
    return true;
}

bool EscModeState::presetExists(const QString &id) const
{
    return m_presets && !id.isEmpty() && m_presets->findEscPreset(id);
}

void EscModeState::pushToPreset()
{
    // All three values are sent each time, so a setter has to store its own before calling this.
    if (!m_presetId.isEmpty() && m_presets)
        m_presets->updateEscPreset(m_presetId, m_neutral, m_fullForward, m_fullReverse);
}

} // namespace rigvane
