/*
 * Searches for lap bridges as soon as the event loop runs and turns the result into one of three
 * paths: one bridge is connected at once, several become a list of buttons, and none shows the
 * retry button and address field. Every bridge path ends in connectTo, while Bluetooth has its own
 * way past the search. Both hand the work to the timer and close the dialog without waiting for
 * the connection. The timer is held weakly, so it may go away while the dialog is open.
 */
#include "race/screens/lapbridgeconnectdialog.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/literalmnemonic.h"
#include "cadrelui/components/spinner.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "race/control/laptimer.h"
#include "race/rcui/factories.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace rigvane {

LapBridgeConnectDialog::LapBridgeConnectDialog(LapTimer *timer, QWidget *parent)
    : QDialog(parent)
    , m_timer(timer)
{
    setObjectName(QStringLiteral("lapBridgeConnectDialog"));
    setWindowTitle(tr("Lap timer"));
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(12);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(12);
    m_spinner = new cadrel::Spinner(this, 22, cadrel::Tokens::muted);
    m_spinner->setObjectName(QStringLiteral("bridgeSpinner"));
    // The search takes seconds: the operator must see it is still busy, reduced motion or not.
    m_spinner->setForceAnimation(true);
    m_status = cadrel::makeLabel(QString(), "body", this);
    m_status->setObjectName(QStringLiteral("bridgeSearchStatus"));
    statusRow->addWidget(m_spinner);
    statusRow->addWidget(m_status, 1);
    layout->addLayout(statusRow);

    m_found = new QVBoxLayout;
    m_found->setSpacing(6);
    layout->addLayout(m_found);

    m_manual = new QWidget(this);
    m_manual->setObjectName(QStringLiteral("bridgeManual"));
    auto *manual = new QVBoxLayout(m_manual);
    manual->setContentsMargins(0, 0, 0, 0);
    manual->setSpacing(10);
    m_tryAgain = cadrel::makeButton(tr("Try again"), true, m_manual);
    m_tryAgain->setObjectName(QStringLiteral("bridgeTryAgain"));
    manual->addWidget(m_tryAgain);
    auto *addressRow = new QHBoxLayout;
    addressRow->setSpacing(8);
    m_address = new QLineEdit(m_manual);
    m_address->setObjectName(QStringLiteral("bridgeAddress"));
    m_address->setMaxLength(AddressMaxLength);
    // Without a timer the field starts empty; otherwise it offers the last remembered bridge, cut
    // to AddressMaxLength characters.
    m_address->setText(timer ? timer->rememberedBridge() : QString());
    m_address->setPlaceholderText(tr("Or type its address"));
    QPushButton *connectButton = cadrel::makeButton(tr("Connect"), false, m_manual);
    connectButton->setObjectName(QStringLiteral("bridgeConnect"));
    addressRow->addWidget(m_address, 1);
    addressRow->addWidget(connectButton);
    manual->addLayout(addressRow);
    layout->addWidget(m_manual);

    // A decoder without a bridge is reached over this PC's own Bluetooth.
    layout->addWidget(cadrel::makeHairline(this));
    QPushButton *bluetooth = cadrel::makeButton(tr("Connect a LapWiz over Bluetooth instead"), false, this);
    bluetooth->setObjectName(QStringLiteral("bluetoothConnect"));
    bluetooth->setToolTip(tr("No bridge: this PC finds the nearest LapWiz decoder and connects to it"));
    layout->addWidget(bluetooth);
    connect(bluetooth, &QPushButton::clicked, this, &LapBridgeConnectDialog::connectBluetooth);

    connect(m_tryAgain, &QPushButton::clicked, this, &LapBridgeConnectDialog::find);
    connect(connectButton, &QPushButton::clicked, this, [this] { connectTo(m_address->text()); });
    connect(m_address, &QLineEdit::returnPressed, this, [this] { connectTo(m_address->text()); });

    cadrel::applyDialogChrome(this);
    // The first search waits until the constructor has returned. A single result closes the dialog
    // through accept(), which would be lost if it came before the caller had opened it.
    QTimer::singleShot(0, this, &LapBridgeConnectDialog::find);
}

void LapBridgeConnectDialog::find()
{
    // Choices from an earlier search go first, or a repeated search would list the same bridges
    // twice.
    cadrel::race::clearLayout(m_found);
    // This also hides "Try again", which sits inside m_manual, so the operator cannot start a
    // second search from here while one is running.
    m_manual->hide();
    m_spinner->show();
    m_status->setText(tr("Looking for the lap timer…"));
    if (m_status->property("role").toString() != QLatin1String("body"))
        cadrel::setStyleProperty(m_status, "role", "body");
    adjustSize();
    // The answer comes through a callback that can outlive the dialog. The QPointer turns null
    // when the dialog is destroyed, and a late result is then dropped.
    const QPointer<LapBridgeConnectDialog> guard(this);
    LapTimer::findBridges(this, [guard](const QList<LapTimer::FoundBridge> &bridges) {
        if (guard)
            guard->showFound(bridges);
    });
}

void LapBridgeConnectDialog::showFound(const QList<LapTimer::FoundBridge> &bridges)
{
    // With exactly one bridge there is nothing to choose, so the operator is not asked.
    if (bridges.size() == 1) {
        connectTo(bridges.first().address);
        return;
    }
    m_spinner->hide();
    // The address field appears only when nothing was found; with two or more bridges the buttons
    // below take its place.
    m_manual->setVisible(bridges.isEmpty());
    m_status->setText(bridges.isEmpty() ? tr("Not showing up?") : tr("Which one?"));
    for (const LapTimer::FoundBridge &bridge : bridges) {
        // A nameless bridge still gets a readable button: with ID 7 it reads "Lap bridge   ·   ID
        // 7", and without an ID just "Lap bridge".
        QString text = bridge.name.isEmpty() ? tr("Lap bridge") : bridge.name;
        if (!bridge.bridgeId.isEmpty())
            text += QStringLiteral("   ·   ") + tr("ID %1").arg(bridge.bridgeId);
        // A bridge's name is its own text: an "&" in it is no shortcut mark.
        QPushButton *button = cadrel::makeButton(cadrel::literalMnemonic(text), true, this);
        button->setObjectName(QStringLiteral("bridgeChoice"));
        button->setMinimumHeight(48);
        // The click comes long after this loop has ended, so the handler keeps its own copy of the
        // address instead of a reference to the list.
        const QString address = bridge.address;
        connect(button, &QPushButton::clicked, this, [this, address] { connectTo(address); });
        m_found->addWidget(button);
    }
    adjustSize();
}

void LapBridgeConnectDialog::connectTo(const QString &address)
{
    // An empty or blank address leaves the dialog open, so the operator can go on typing.
    if (!m_timer || address.trimmed().isEmpty())
        return;
    // The timer normalises the address and reports how the connection goes, or why it failed.
    m_timer->connectBridge(address);
    accept();
}

void LapBridgeConnectDialog::connectBluetooth()
{
    if (!m_timer)
        return;
    // The timer scans, picks the decoder and reports how it goes (or why it cannot).
    m_timer->connectBluetooth();
    accept();
}

void LapBridgeConnectDialog::keyPressEvent(QKeyEvent *event)
{
    // Return belongs to the field it is typed in; it never presses one of the dialog's buttons.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // QLineEdit emits returnPressed and then lets the key travel on to the dialog, where
        // QDialog would click its default button. Accepting the key here stops that, while the
        // address field has already started its connection.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace rigvane
