#pragma once

#include "car/buttoncapture.h"
#include "profiles/buttonmappingset.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace rigvane {

class ButtonInputTexts;
class ButtonMappingEditor;
class InputDevice;
class RigvaneController;

// "Configure Buttons": binds captured controller inputs to free RC channels. It edits a copy
// of a button mapping set and never writes to the controller; on Accepted the opener hands
// mappings() to RigvaneController::setButtonMappings.
class ButtonConfigDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int PollIntervalMs = 33;

    // Polls the controller's wheel base (nothing without a controller).
    explicit ButtonConfigDialog(RigvaneController *controller, QWidget *parent = nullptr);
    ~ButtonConfigDialog() override;

    // Replaces the polled devices and their display names (used when several are listed).
    void setDevices(const QList<InputDevice *> &devices, const QStringList &names);
    void setMappings(const ButtonMappingSet &mappings);
    ButtonMappingSet mappings() const { return m_set; }

    int editIndex() const { return m_editIndex; }
    QList<ButtonCode> captured() const { return m_capture.captured(); }

public slots:
    void onPollButtons();
    void onResetCapture();
    void onClearCapturedButtons();
    void onAddMapping();
    void onRemoveMapping();
    void onMappingSelected();
    void onClearAll();
    void onApply();
    void onInfoClicked();

private:
    void buildUi();
    void refreshList();
    void updateCaptureLabel();
    ButtonInputTexts texts() const;
    int selectedRow() const;
    void showError(const QString &text);

    RigvaneController *m_controller = nullptr;
    ButtonCapture m_capture;
    QStringList m_deviceNames;
    ButtonMappingSet m_set;
    int m_editIndex = -1;
    QTimer *m_pollTimer = nullptr;

    QLabel *m_captureLabel = nullptr;
    ButtonMappingEditor *m_editor = nullptr;
    QPushButton *m_addButton = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_removeButton = nullptr;
};

} // namespace rigvane
