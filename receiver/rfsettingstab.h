#pragma once

#include "receiver/manualrfpanel.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace rigvane {

class ElrsParameterManager;
class RigvaneController;
class WifiUpdateCard;
struct ElrsParameter;

// The Telemetry window's RF settings page: the user-facing side of the controller's
// configuration mode. Entering it waits for the module to engage, discovers the module's ELRS
// parameters and shows them as a tree of drop-downs whose changes are held until "Apply &&
// restart"; a module that cannot report its parameters gets a fixed table written blind (its
// ManualRfPanel).
class RfSettingsTab : public QWidget
{
    Q_OBJECT

public:
    enum RfViewState { Idle = 0, Engaging = 1, Discovering = 2, Editable = 3, ReadOnly = 4, Failed = 5, Manual = 6 };
    Q_ENUM(RfViewState)

    struct PendingWrite
    {
        int requested = 0;
        int previous = 0;
    };
    using ManualRow = ManualRfPanel::Row;

    static constexpr int EngageDelayMs = 6000;
    static constexpr int ApplyFinishDelayMs = 1000;
    static constexpr int AppliedShownMs = 5000;
    static constexpr int WriteTimeoutMs = 3000;
    static constexpr int WriteMessageShownMs = 3000;

    RfSettingsTab(RigvaneController *controller, QWidget *parent = nullptr);

    RfViewState rfState() const { return m_rfState; }
    int unsavedCount() const { return int(m_pendingChanges.size()) + m_manualPanel->pendingCount(); }
    // The module's option text for its power, empty while it is not known.
    QString txPowerText() const;

    void refreshRfState();
    void refreshConfigureButton();
    void updateUnsavedCount();
    void rebuildParameterTree();
    void clearPendingChanges();
    void applyChanges();
    void finishApply();
    void discardChanges();
    void onEngageTimeout();

    // The row widget of a parameter with a drop-down, null for any other.
    QWidget *findParameterRow(const QString &name) const;
    QComboBox *parameterCombo(const QString &name) const;
    QLabel *pendingLabel(const QString &name) const;

    QTimer *engageTimer() const { return m_engageTimer; }
    QTreeWidget *parameterTree() const { return m_tree; }
    QPushButton *configureButton() const { return m_configure; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *discardButton() const { return m_discard; }
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *useManualButton() const { return m_useManual; }
    QLabel *stateBannerLabel() const { return m_stateLabel; }
    QLabel *errorBannerLabel() const { return m_errorLabel; }
    QLabel *discoveringLabel() const { return m_discoveringLabel; }
    QLabel *unsavedLabel() const { return m_unsavedLabel; }
    QLabel *appliedLabel() const { return m_appliedLabel; }
    QList<ManualRow> manualRows() const { return m_manualPanel->rows(); }
    WifiUpdateCard *wifiCard() const { return m_wifiCard; }

public Q_SLOTS:
    void onDiscoveryStarted();
    void onDiscoveryProgress(int done, int total);
    void onDiscoveryComplete();
    void onDiscoveryAborted();
    void onParameterUpdated(const QString &name);
    void onManagerError(const QString &message);
    void onRunningChanged(bool running);
    void onConfigModeChanged(bool active);
    void onConfigureClicked();
    void onComboActivated(const QString &paramName, int optionIndex);
    void onWriteTimeout(const QString &paramName);
    void onRetryClicked();
    void onUseManualClicked();

Q_SIGNALS:
    // The link grid shows the module's power text: it should read the stored statistics again.
    void linkRefreshRequested();

private:
    bool isConfig() const;
    void buildRfCard();
    void addParameterRow(const ElrsParameter &parameter, QTreeWidgetItem *parentRow);
    void setParameterCombosEnabled();
    void writeParameter(const QString &name, int optionIndex);
    void finishWrite(const QString &name, bool ok);
    void showTimedMessage(QLabel *label, const QString &text);
    void selectByData(QComboBox *combo, int data);

    QPointer<RigvaneController> m_controller;
    QPointer<ElrsParameterManager> m_manager;
    QPushButton *m_configure = nullptr;
    QFrame *m_stateBanner = nullptr;
    QLabel *m_stateLabel = nullptr;
    QFrame *m_errorBanner = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_retry = nullptr;
    QLabel *m_discoveringLabel = nullptr;
    QPushButton *m_useManual = nullptr;
    QTreeWidget *m_tree = nullptr;
    ManualRfPanel *m_manualPanel = nullptr;
    QFrame *m_applyBar = nullptr;
    QLabel *m_unsavedLabel = nullptr;
    QPushButton *m_discard = nullptr;
    QPushButton *m_apply = nullptr;
    QLabel *m_appliedLabel = nullptr;
    WifiUpdateCard *m_wifiCard = nullptr;
    RfViewState m_rfState = Idle;
    QString m_errorText;
    bool m_manualMode = false;
    QTimer *m_engageTimer = nullptr;
    // Ordered by name, so an apply writes in the same order every time.
    QMap<QString, int> m_pendingChanges;
    QHash<QString, PendingWrite> m_pendingWrites;
};

} // namespace rigvane
