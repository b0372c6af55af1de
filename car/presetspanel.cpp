/*
 * Lets the user save, load and delete named presets of one kind through a combo box, a name field
 * and three buttons. Saving takes a snapshot from the host and gives it to the profile manager;
 * loading looks the preset up in the manager and has the host apply it. The list is rebuilt when
 * the manager announces a change for this kind, not by the delete code itself. Each combo entry
 * carries the preset id as its data, and that id, not the visible name, drives loading and
 * deleting.
 */
#include "car/presetspanel.h"

#include "cadrelui/components/elidedcombobox.h"
#include "cadrelui/components/factories.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/messagebox.h"
#include "profiles/presethost.h"
#include "profiles/profilemanager.h"
#include "profiles/userpreset.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

namespace {
constexpr int MaxNameLength = 40;
} // namespace

PresetsPanel::PresetsPanel(PresetHost *controller, const QString &kind,
                           const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_kind(kind)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    layout->addWidget(cadrel::makeLabel(title, "h2", this));
    QLabel *subtitleLabel = cadrel::makeLabel(subtitle, "muted", this);
    subtitleLabel->setWordWrap(true);
    layout->addWidget(subtitleLabel);

    auto *presetRow = new QHBoxLayout;
    presetRow->setSpacing(8);
    m_presetCombo = new cadrel::ElidedComboBox(this);
    m_presetCombo->setMinimumWidth(180);
    m_loadButton = cadrel::makeButton(tr("Load"), false, this);
    m_deleteButton = cadrel::makeButton(tr("Delete"), false, this);
    // Set before the first polish, so the stylesheet's borderless look applies from the start.
    m_deleteButton->setProperty("ghost", true);
    presetRow->addWidget(m_presetCombo, 1);
    presetRow->addWidget(m_loadButton);
    presetRow->addWidget(m_deleteButton);
    layout->addLayout(presetRow);

    auto *saveRow = new QHBoxLayout;
    saveRow->setSpacing(8);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setPlaceholderText(tr("Name for the current settings"));
    m_nameEdit->setMaxLength(MaxNameLength);
    m_saveButton = cadrel::makeButton(tr("Save"), false, this);
    saveRow->addWidget(m_nameEdit, 1);
    saveRow->addWidget(m_saveButton);
    layout->addLayout(saveRow);

    connect(m_loadButton, &QPushButton::clicked, this, &PresetsPanel::loadSelected);
    connect(m_deleteButton, &QPushButton::clicked, this, &PresetsPanel::deleteSelected);
    connect(m_saveButton, &QPushButton::clicked, this, &PresetsPanel::saveCurrent);
    // Return in the name field reaches saveCurrent even while the Save button is disabled, which
    // is why saveCurrent checks the name again.
    connect(m_nameEdit, &QLineEdit::returnPressed, this, &PresetsPanel::saveCurrent);
    connect(m_nameEdit, &QLineEdit::textChanged, this, &PresetsPanel::onNameChanged);
    if (ProfileManager *m = manager())
        connect(m, &ProfileManager::userPresetsChanged, this,
                &PresetsPanel::onUserPresetsChanged);

    // The field starts empty and textChanged has not fired yet, so the button state is set by
    // hand.
    m_saveButton->setEnabled(false);
    refresh();
}

// Rebuilds the combo from the manager and keeps the selection by id, so a renamed or reordered
// list does not move the user to another preset.
void PresetsPanel::refresh()
{
    // Must be read before clear(), which drops the current entry and its id.
    const QString rememberedId = currentId();

    m_presetCombo->clear();
    const QList<UserPreset> presets =
        manager() ? manager()->userPresets(m_kind) : QList<UserPreset>();
    for (const UserPreset &preset : presets)
        m_presetCombo->addItem(preset.name, preset.id);
    // This entry has no data, so currentId() returns an empty string for it and deleteSelected
    // stops there.
    if (presets.isEmpty())
        m_presetCombo->addItem(tr("Nothing saved yet"));

    const bool any = !presets.isEmpty();
    m_presetCombo->setEnabled(any);
    m_loadButton->setEnabled(any);
    m_deleteButton->setEnabled(any);

    if (!rememberedId.isEmpty()) {
        const int index = m_presetCombo->findData(rememberedId, Qt::UserRole,
                                                  Qt::MatchExactly | Qt::MatchCaseSensitive);
        // findData gives -1 when the remembered preset is gone; the combo then stays on its first
        // entry.
        if (index >= 0)
            m_presetCombo->setCurrentIndex(index);
    }
}

void PresetsPanel::onUserPresetsChanged(const QString &kind)
{
    if (kind != m_kind)
        return;
    refresh();
    // A preset saved or removed elsewhere can change whether the typed name overwrites.
    onNameChanged(m_nameEdit->text());
}

// Keeps the Save button in step with the typed name: disabled when only blanks are left after
// trimming, and labelled Overwrite when a preset of this kind already has the name.
void PresetsPanel::onNameChanged(const QString &text)
{
    const QString name = text.trimmed();
    m_saveButton->setEnabled(!name.isEmpty());

    bool taken = false;
    if (!name.isEmpty() && manager()) {
        for (const UserPreset &preset : manager()->userPresets(m_kind)) {
            // Case is ignored, so typing " race " finds a preset called "Race".
            if (preset.name.compare(name, Qt::CaseInsensitive) == 0) {
                taken = true;
                break;
            }
        }
    }
    m_saveButton->setText(taken ? tr("Overwrite") : tr("Save"));
}

void PresetsPanel::saveCurrent()
{
    const QString name = m_nameEdit->text().trimmed();
    if (name.isEmpty() || !m_controller || !manager())
        return;

    const QJsonObject snapshot = m_controller->capturePreset(m_kind);
    // The manager announces the change before it returns, so the list is already current.
    const QString id = manager()->saveUserPreset(m_kind, name, snapshot);
    if (id.isEmpty())
        return;

    // Clearing fires textChanged, so onNameChanged disables the button and sets its label back to
    // Save.
    m_nameEdit->clear();
    // Select the preset just saved, so Load and Delete act on it next.
    const int index = m_presetCombo->findData(id, Qt::UserRole,
                                              Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_presetCombo->setCurrentIndex(index);
    cadrel::showToast(this, tr("Saved \u201C%1\u201D").arg(name));
}

void PresetsPanel::loadSelected()
{
    if (!m_controller || !manager())
        return;
    const UserPreset *found = manager()->findUserPreset(currentId());
    if (!found)
        return;
    // A copy: applying may change the stores behind the pointer.
    const UserPreset preset = *found;

    QString message;
    // The host fills the message; when it is left empty after a successful apply, a short toast is
    // shown instead of a box.
    if (!m_controller->applyPreset(preset.kind, preset.data, &message))
        return;

    // A slot connected to presetLoaded may delete this panel, so no member may be touched after
    // the emit until the guard has been checked.
    QPointer<PresetsPanel> guard(this);
    emit presetLoaded();
    if (!guard)
        return;

    if (message.isEmpty()) {
        cadrel::showToast(this, tr("Loaded \u201C%1\u201D").arg(preset.name));
        return;
    }
    cadrel::MessageBox box(QMessageBox::Information, tr("Preset loaded"), message, QMessageBox::Ok, this);
    box.exec();
}

void PresetsPanel::deleteSelected()
{
    // Taken before the question opens: its nested event loop can let a refresh change the current
    // entry, and the preset asked about must be the one removed.
    const QString id = currentId();
    if (id.isEmpty() || !manager())
        return;

    // The name is the user's: shown as typed, never as markup.
    cadrel::MessageBox box(QMessageBox::Question, tr("Delete preset"),
                    tr("Delete \u201C%1\u201D?").arg(m_presetCombo->currentText()),
                    QMessageBox::Yes | QMessageBox::No, this);
    if (box.exec() != QMessageBox::Yes)
        return;
    // The list refreshes through the manager's announcement; a preset already removed
    // elsewhere while the question was open is simply not found.
    manager()->removeUserPreset(id);
}

// Returns null when there is no host or the host has no manager; callers have to test for it.
ProfileManager *PresetsPanel::manager() const
{
    return m_controller ? m_controller->profileManager() : nullptr;
}

QString PresetsPanel::currentId() const
{
    return m_presetCombo->currentData(Qt::UserRole).toString();
}

} // namespace rigvane
