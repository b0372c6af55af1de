/*
 * Shows the manager's profiles as a sorted list and turns button clicks and double clicks into
 * calls on the manager. Each list item carries its profile id under Qt::UserRole, and the handlers
 * work from that id, not from the row or the shown text. Rename, duplicate and delete first check
 * that the manager still holds the profile, then leave the rebuilding of the list to its
 * profileListChanged signal; activating and creating rebuild it themselves. Two states stay apart:
 * the active profile, marked by a bullet, and the current item, which Rename, Duplicate and Delete
 * act on.
 */
#include "app/profilemanagerdialog.h"

#include "cadrelui/dialogchrome.h"
// The chrome header's inline overlay() needs the complete overlay type.
#include "cadrelui/dimoverlay.h"
#include "cadrelui/messagebox.h"
#include "cadrelui/theme/theme.h"
#include "profiles/profile.h"
#include "profiles/profilemanager.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace rigvane {

namespace {

// An active "Drift" changed on 7 March reads as a bullet, "Drift", four spaces and "03/07" in
// local time; an invalid date leaves out only the date.
QString itemText(const Profile &profile, bool active)
{
    QString text;
    if (active)
        text += QStringLiteral("\u2022 ");
    text += profile.name;
    text += QStringLiteral("    ");
    if (profile.modifiedAt.isValid())
        text += profile.modifiedAt.toLocalTime().toString(QStringLiteral("MM/dd"));
    return text;
}

// Asks for one line of text; false when the user cancelled or confirmed an empty text.
bool askName(QWidget *parent, const QString &title, const QString &label, const QString &initial,
             QString *name)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(initial);
    // The caller's name is left untouched unless the result is true. exec() runs its own event
    // loop, so callers should not hold pointers into the manager's data across this call.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString text = dialog.textValue();
    if (text.isEmpty())
        return false;
    *name = text;
    return true;
}

} // namespace

ProfileManagerDialog::ProfileManagerDialog(ProfileManager *manager, QWidget *parent)
    : QDialog(parent)
    , m_manager(manager)
{
    setWindowTitle(tr("Manage Profiles"));
    setMinimumSize(380, 300);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::currentItemChanged, this,
            &ProfileManagerDialog::onProfileSelected);
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            &ProfileManagerDialog::onProfileDoubleClicked);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_newButton = new QPushButton(tr("+ New"), this);
    cadrel::setStyleProperty(m_newButton, "danger", false);
    cadrel::setStyleProperty(m_newButton, "primary", true);
    m_renameButton = new QPushButton(tr("Rename"), this);
    m_duplicateButton = new QPushButton(tr("Duplicate"), this);
    m_deleteButton = new QPushButton(tr("Delete"), this);
    cadrel::setStyleProperty(m_deleteButton, "primary", false);
    cadrel::setStyleProperty(m_deleteButton, "danger", true);
    m_closeButton = new QPushButton(tr("Close"), this);
    buttons->addWidget(m_newButton);
    buttons->addWidget(m_renameButton);
    buttons->addWidget(m_duplicateButton);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch();
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);

    connect(m_newButton, &QPushButton::clicked, this, &ProfileManagerDialog::onCreateProfile);
    connect(m_renameButton, &QPushButton::clicked, this, &ProfileManagerDialog::onRenameProfile);
    connect(m_duplicateButton, &QPushButton::clicked, this,
            &ProfileManagerDialog::onDuplicateProfile);
    connect(m_deleteButton, &QPushButton::clicked, this, &ProfileManagerDialog::onDeleteProfile);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);

    // The list and the buttons must exist by now: the refresh fills the list and ends in
    // updateButtons(), which uses each button. Without a manager the list stays empty.
    refreshProfileList();
    if (m_manager)
        connect(m_manager, &ProfileManager::profileListChanged, this,
                &ProfileManagerDialog::refreshProfileList);

    cadrel::applyDialogChrome(this, QString());
}

void ProfileManagerDialog::refreshProfileList()
{
    // Read before clear(), which deletes the items and with them the current id.
    const QString rememberedId = currentProfileId();
    const QString activeId = m_manager ? m_manager->activeProfileId() : QString();

    m_list->clear();

    QList<Profile> profiles;
    if (m_manager)
        profiles = m_manager->allProfiles();
    // Equal names (ignoring case) keep the manager's id order, so the list does not shuffle
    // from one refresh to the next.
    std::stable_sort(profiles.begin(), profiles.end(), [](const Profile &a, const Profile &b) {
        // Ignoring case puts "alpha" before "Beta"; a plain QString comparison would put the
        // capital first.
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });

    // On the first fill nothing is current, so the active profile is chosen. Later the remembered
    // id wins even if its profile is gone: when B was current and is deleted while A is active, B
    // matches nothing and no item becomes current, so the buttons do not silently move on to A.
    const QString wantedId = rememberedId.isEmpty() ? activeId : rememberedId;
    QListWidgetItem *target = nullptr;
    for (const Profile &profile : profiles) {
        auto *item = new QListWidgetItem(itemText(profile, profile.id == activeId), m_list);
        item->setData(Qt::UserRole, profile.id);
        if (!target && !wantedId.isEmpty() && profile.id == wantedId)
            target = item;
    }

    if (target)
        m_list->setCurrentItem(target);
    else
        // Through the view, so that giving the list focus later does not pick an item.
        m_list->setCurrentIndex(QModelIndex());
    // Called directly as well as through the selection signal, because Delete also depends on the
    // profile count, which can change without a new selection.
    updateButtons();
}

void ProfileManagerDialog::onProfileSelected()
{
    updateButtons();
}

void ProfileManagerDialog::onProfileDoubleClicked(QListWidgetItem *item)
{
    if (!item || !m_manager)
        return;
    // Copied out first, because the refresh below deletes the item.
    const QString id = item->data(Qt::UserRole).toString();
    if (id.isEmpty())
        return;
    m_manager->setActiveProfile(id);
    refreshProfileList();
}

void ProfileManagerDialog::onCreateProfile()
{
    if (!m_manager)
        return;
    QString name;
    if (!askName(this, tr("New Profile"), tr("Profile name:"), tr("New Profile"), &name))
        return;
    // A profile that could not be written is reported by the manager and never listed.
    const QString id = m_manager->createProfile(name);
    if (id.isEmpty())
        return;
    // The marker moves to the new profile; the item that was current stays current.
    m_manager->setActiveProfile(id);
    refreshProfileList();
}

void ProfileManagerDialog::onRenameProfile()
{
    const QString id = currentExistingProfileId();
    if (id.isEmpty())
        return;
    // Not null here, since currentExistingProfileId() has just looked it up. The name is copied
    // and the pointer dropped before the prompt opens.
    const QString currentName = m_manager->profileById(id)->name;
    QString name;
    if (!askName(this, tr("Rename Profile"), tr("New name:"), currentName, &name))
        return;
    // A refusal is reported by the manager's errorOccurred; the list stays as it was.
    m_manager->renameProfile(id, name);
}

void ProfileManagerDialog::onDuplicateProfile()
{
    const QString id = currentExistingProfileId();
    if (id.isEmpty())
        return;
    const QString initial = m_manager->profileById(id)->name + tr(" (Copy)");
    QString name;
    if (!askName(this, tr("Duplicate Profile"), tr("New profile name:"), initial, &name))
        return;
    m_manager->duplicateProfile(id, name);
}

void ProfileManagerDialog::onDeleteProfile()
{
    const QString id = currentExistingProfileId();
    if (id.isEmpty())
        return;

    // updateButtons() already disables Delete below two profiles, but this slot is public, so the
    // count is read again when it runs. With 2 profiles the question appears; with 1 only the
    // warning does.
    if (m_manager->profileCount() > 1) {
        const QString name = m_manager->profileById(id)->name;
        // The name is the user's: shown as typed, never as markup.
        cadrel::MessageBox box(QMessageBox::Question, tr("Delete Profile"),
                        tr("Are you sure you want to delete the profile \"%1\"?").arg(name),
                        QMessageBox::Yes | QMessageBox::No, this);
        if (box.exec() == QMessageBox::Yes)
            m_manager->deleteProfile(id);
        return;
    }

    cadrel::MessageBox box(QMessageBox::Warning, tr("Cannot Delete"),
                    tr("Cannot delete the last profile."), QMessageBox::Ok, this);
    box.exec();
}

QString ProfileManagerDialog::currentProfileId() const
{
    const QListWidgetItem *item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

QString ProfileManagerDialog::currentExistingProfileId() const
{
    const QString id = currentProfileId();
    // The id comes from the list and is looked up again in the manager. A non-empty result also
    // proves that m_manager is not null, which the callers rely on.
    if (id.isEmpty() || !m_manager || !m_manager->profileById(id))
        return QString();
    return id;
}

void ProfileManagerDialog::updateButtons()
{
    // Taken from the list alone. When the only profile is current, Rename and Duplicate are
    // enabled and Delete is not.
    const bool hasCurrent = !currentProfileId().isEmpty();
    m_renameButton->setEnabled(hasCurrent);
    m_duplicateButton->setEnabled(hasCurrent);
    m_deleteButton->setEnabled(hasCurrent && m_manager && m_manager->profileCount() >= 2);
    m_newButton->setEnabled(true);
    m_closeButton->setEnabled(true);
}

} // namespace rigvane
