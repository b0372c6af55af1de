#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace rigvane {

class ProfileManager;

// The small modal dialog that lists, creates, renames, duplicates, deletes and activates
// profiles. Every change goes straight through the profile manager; the list follows the
// manager's profile list while the dialog is open.
class ProfileManagerDialog : public QDialog
{
    Q_OBJECT

public:
    ProfileManagerDialog(ProfileManager *manager, QWidget *parent = nullptr);

public Q_SLOTS:
    void refreshProfileList();
    void onProfileSelected();
    void onProfileDoubleClicked(QListWidgetItem *item);
    void onCreateProfile();
    void onRenameProfile();
    void onDuplicateProfile();
    void onDeleteProfile();

private:
    // The id of the current item; empty when there is none.
    QString currentProfileId() const;
    // The current item's id when the manager still holds that profile, else empty.
    QString currentExistingProfileId() const;
    void updateButtons();

    ProfileManager *m_manager = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_newButton = nullptr;
    QPushButton *m_renameButton = nullptr;
    QPushButton *m_duplicateButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};

} // namespace rigvane
