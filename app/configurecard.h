#pragma once

#include "cadrelui/components/card.h"

#include <QList>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace cadrel {
class ListRow;
class Segmented;
} // namespace cadrel

namespace rigvane {

// The car page's Configure card: a collapsible body with the tabs "Car setup", "Extras" and
// "Firmware", each a grid of rows that ask for a setup dialog or tool. A row with a dialog of
// the dialog table asks for it by name; every other row reports its action. The last tab and
// the collapse state are kept in the settings store.
//
// The body starts collapsed, so its tabs and rows are built when it is first opened or first
// reached through an accessor. What is pushed into the card before (the transmitter's state,
// a row's texts) is kept and applied when they are built.
class ConfigureCard : public cadrel::Card
{
    Q_OBJECT

public:
    enum Action : int {
        AxisConfig,
        DriveSettings,
        ButtonMapping,
        ForceFeedback,
        LedStrip,
        Dashboard,
        MotionRigOutput,
        MotionCalibration,
        MotionPreview,
        SetupGuide,
        DebugConsole,
        FirmwareTransmitter,
        FirmwareReceiverV4,
        FirmwareReceiver,
        FirmwareTransmitterSoc,
        FirmwareTransmitterSocV2,
        ActionCount
    };

    explicit ConfigureCard(QWidget *parent = nullptr);

    // Shows one tab and lets the stack be only as tall as that tab.
    static void showConfigureTab(QStackedWidget *stack, int index);

    // Each builds the body when it is not built yet.
    cadrel::ListRow *row(int action);
    // The firmware rows that update the transmitter or its system-on-chip.
    const QList<cadrel::ListRow *> &transmitterRows();
    QLabel *firmwareNote();
    cadrel::Segmented *tabs();
    QStackedWidget *stack();

    QWidget *body() const { return m_body; }
    QPushButton *collapseButton() const { return m_collapse; }
    bool isBodyBuilt() const { return m_tabs != nullptr; }

    // The firmware rows for the transmitter are dimmed, with a hint, until it is connected.
    void setTransmitterConnected(bool connected);
    void setRowTitle(int action, const QString &title);
    void setRowSubtitle(int action, const QString &subtitle);

public Q_SLOTS:
    void onConfigureTabChanged(int index);

Q_SIGNALS:
    // A row with a dialog was clicked: the dialog table's name of it.
    void dialogRequested(const QString &name);
    // A row without a dialog was clicked.
    void actionRequested(int action);

private:
    struct RowTexts
    {
        QString title;
        QString subtitle;
    };

    void ensureBody();
    void applyTransmitterState();
    QWidget *addTabPage(QWidget **grid);
    // dialog: the row's name in the dialog table, empty for a row that opens none.
    void addRow(QWidget *grid, int action, const QString &dialog = QString());

    QWidget *m_body = nullptr;
    QPushButton *m_collapse = nullptr;
    cadrel::Segmented *m_tabs = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_firmwareNote = nullptr;
    QList<cadrel::ListRow *> m_rows;
    QList<cadrel::ListRow *> m_transmitterRows;
    QList<RowTexts> m_texts;
    bool m_transmitterConnected = true;
};

} // namespace rigvane
