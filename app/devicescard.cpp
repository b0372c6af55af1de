/*
 * Builds the four device rows from one static table and refills their choosers when given fresh
 * port or controller lists. Each row gets a rule that decides from the current item's data whether
 * connecting is possible: a port name for the transmitter, an index for the controllers. The fill
 * methods store exactly that data and then ask the row to refresh its button, so the data stored
 * here and the rules set in the constructor must change together.
 */
#include "app/devicescard.h"

#include "core/inputbackend.h"
#include "core/inputdeviceinfo.h"
#include "core/serialportinfo.h"

#include "cadrelui/components/busybutton.h"
#include "cadrelui/components/devicerow.h"
#include "cadrelui/components/factories.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// The fixed texts of one row. A null subtitle means it is worked out at run time by rowSubtitle();
// combo and button are object names, not visible texts.
struct RowText
{
    const char *monogram;
    const char *title;
    const char *subtitle;
    const char *combo;
    const char *button;
};

// Indexed by DevicesCard::Row, so the entries must stay in the order of that enum. The strings are
// only marked for translation here; tr() looks them up when the card is built.
constexpr RowText rowTexts[DevicesCard::RowCount] = {
    {"TX", QT_TRANSLATE_NOOP("rigvane::DevicesCard", "VEQ Transmitter"),
     QT_TRANSLATE_NOOP("rigvane::DevicesCard", "Serial"), "transmitterCombo", "connectTransmitterBtn"},
    {"WB", QT_TRANSLATE_NOOP("rigvane::DevicesCard", "Wheel base"),
     nullptr, "wheelBaseCombo", "connectWheelBaseBtn"},
    {"PD", QT_TRANSLATE_NOOP("rigvane::DevicesCard", "Pedals"),
     nullptr, "pedalsCombo", "connectPedalsBtn"},
    {"SH", QT_TRANSLATE_NOOP("rigvane::DevicesCard", "Shifter"),
     nullptr, "shifterCombo",
     "connectShifterBtn"},
};

// The game controllers' rows name the input layer that really reads them.
QString rowSubtitle(int row)
{
    if (const char *fixed = rowTexts[row].subtitle)
        return DevicesCard::tr(fixed);
    // Without a backend the layer name is empty: wheel base and pedals then have an empty
    // subtitle, and the shifter shows just "optional".
    const InputBackend *backend = InputBackend::current();
    const QString layer = backend ? backend->layerName() : QString();
    if (row == DevicesCard::Shifter)
        return layer.isEmpty() ? DevicesCard::tr("optional") : DevicesCard::tr("%1 · optional").arg(layer);
    return layer;
}

} // namespace

DevicesCard::DevicesCard(QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Normal)
{
    // The rows live in a widget of their own so that the collapse button can act on them apart
    // from the header. It is created before the button that takes it, and joins the card's layout
    // last, below the header.
    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 4, 0, 0);
    bodyLayout->setSpacing(10);

    auto *trailing = new QWidget(this);
    auto *trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(8);
    m_refresh = new cadrel::BusyButton(tr("Refresh"), trailing);
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setObjectName(QStringLiteral("refreshDevicesBtn"));
    trailingLayout->addWidget(m_refresh);
    m_collapse = cadrel::makeCollapseButton(m_body, true, QStringLiteral("ui/carDevicesOpen"),
                                            trailing);
    trailingLayout->addWidget(m_collapse);

    // The Card:: prefix is needed because the local variable bodyLayout hides the inherited method
    // of that name.
    Card::bodyLayout()->addLayout(cadrel::makeCardHeader(
        tr("Devices"), tr("Choose each device, then connect"), trailing, nullptr, &m_subtitle));

    for (int i = 0; i < RowCount; ++i) {
        const RowText &t = rowTexts[i];
        m_rows[i] = new cadrel::DeviceRow(QLatin1String(t.monogram), tr(t.title), rowSubtitle(i),
                                          m_body);
        m_rows[i]->combo()->setObjectName(QLatin1String(t.combo));
        m_rows[i]->button()->setObjectName(QLatin1String(t.button));
        bodyLayout->addWidget(m_rows[i]);
    }

    // The transmitter is chosen when its item names a port; a game controller when its item
    // holds an enumeration index (the placeholder holds -1).
    QComboBox *ports = m_rows[Transmitter]->combo();
    // The lambda holds the combo pointer and reads the current item at each call, so it follows
    // the selection and later refills.
    m_rows[Transmitter]->setCanConnect(
        [ports] { return !ports->currentData(Qt::UserRole).toString().isEmpty(); });
    for (int i = WheelBase; i < RowCount; ++i) {
        QComboBox *devices = m_rows[i]->combo();
        // The count check matters: an empty combo returns an invalid QVariant, whose toInt() is 0,
        // and that would pass as the valid index 0.
        m_rows[i]->setCanConnect([devices] {
            return devices->count() > 0 && devices->currentData(Qt::UserRole).toInt() >= 0;
        });
    }

    Card::bodyLayout()->addWidget(m_body);
}

void DevicesCard::fillSerialCombo(const QList<SerialPortInfo> &ports)
{
    QComboBox *combo = m_rows[Transmitter]->combo();
    combo->clear();
    // The placeholder is added first to the cleared combo, so it becomes the current item and any
    // earlier choice is dropped.
    combo->addItem(tr("Choose VEQ Transmitter"), QString());
    // Name and description, the description empty when the system gives none.
    for (const SerialPortInfo &port : ports)
        combo->addItem(QStringLiteral("%1 - %2").arg(port.portName, port.description), port.portName);
    combo->setEnabled(true);
    m_rows[Transmitter]->updateButton();
}

void DevicesCard::fillDeviceCombo(int which, const QList<InputDeviceInfo> &devices)
{
    // The transmitter's slot is null because fillSerialCombo() has its own placeholder; the range
    // check below keeps that slot from being used.
    static const char *placeholders[RowCount] = {
        nullptr, QT_TR_NOOP("Choose wheel base"), QT_TR_NOOP("Choose pedals"),
        QT_TR_NOOP("Choose shifter")};
    // Accepts 1 to 3 only. The transmitter (0) is refused too, since its items carry port names,
    // not indexes.
    if (which < WheelBase || which >= RowCount)
        return;
    QComboBox *combo = m_rows[which]->combo();
    combo->clear();
    combo->addItem(tr(placeholders[which]), -1);
    for (const InputDeviceInfo &device : devices)
        combo->addItem(inputDeviceLabel(device), device.index);
    // Refreshed after the refill because the row's rule now sees the placeholder's -1.
    m_rows[which]->updateButton();
}

QString DevicesCard::inputDeviceLabel(const InputDeviceInfo &device)
{
    QString text = QStringLiteral("%1 (%2 axes, %3 btn)")
                       .arg(device.instanceName)
                       .arg(device.axes)
                       .arg(device.buttons);
    // A wheel with 6 axes and 12 buttons reads "Name (6 axes, 12 btn) [FFB]"; without force
    // feedback the suffix is left out.
    if (device.hasForceFeedback)
        text += QStringLiteral(" [FFB]");
    return text;
}

} // namespace rigvane
