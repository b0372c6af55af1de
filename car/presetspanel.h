#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace rigvane {

class PresetHost;
class ProfileManager;

// Saves the current settings of one family ("controls", "ffb") under a name and loads them back
// in any profile. The snapshot and its application are the controller's; the presets are the
// profile manager's, and the panel follows the manager's presets of its kind while it exists.
class PresetsPanel : public QWidget
{
    Q_OBJECT

public:
    PresetsPanel(PresetHost *controller, const QString &kind, const QString &title,
                 const QString &subtitle, QWidget *parent = nullptr);

    QString kind() const { return m_kind; }

Q_SIGNALS:
    // A preset has been applied; owners re-read the settings it changed into their editors.
    void presetLoaded();

public Q_SLOTS:
    void refresh();
    void loadSelected();
    void deleteSelected();
    void saveCurrent();

private Q_SLOTS:
    void onNameChanged(const QString &text);
    void onUserPresetsChanged(const QString &kind);

private:
    ProfileManager *manager() const;
    QString currentId() const;

    PresetHost *m_controller = nullptr;
    QString m_kind;
    QComboBox *m_presetCombo = nullptr;
    QPushButton *m_loadButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QPushButton *m_saveButton = nullptr;
};

} // namespace rigvane
