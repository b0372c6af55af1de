/*
 * Builds a panel of receiver commands with a console, and sends what the user picks or types
 * through the config manager. build() makes the widgets once and collects those that need the
 * cable in m_usbOnlyWidgets; refresh() enables or disables that list to match the port. Buttons,
 * input line and mounting dialog all end in sendConsoleCommand(), which echoes to the view. The
 * checked state of the two stream buttons doubles as the record of which streams are on, and both
 * refresh() and the destructor rely on it.
 */
#include "receiver/receiverdevtools.h"

#include "cadrelui/theme/colorremap.h"
#include "receiver/receiverconfigmanager.h"
#include "receiver/receiverpanelwidgets.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// Beyond this many lines the view drops its oldest, so a stream left running cannot grow it
// without end.
constexpr int kConsoleLines = 1000;

} // namespace

ReceiverDevTools::ReceiverDevTools(ReceiverConfigManager *manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
{
    // Works without a manager: the handlers look at m_manager when they run, not here. Until the
    // first refresh() the cable tools are enabled whatever the port's state.
    build();
}

ReceiverDevTools::~ReceiverDevTools()
{
    // Without an echo: the console goes with the tools, the manager's queue sends on.
    if (!m_manager)
        return;
    // The buttons can still be asked here: QWidget's own destructor deletes the children, and it
    // runs after this body.
    if (m_rawNmea->isChecked())
        m_manager->sendCommand(QStringLiteral("GPS_DEBUG 0"));
    if (m_liveStream->isChecked())
        m_manager->sendCommand(QStringLiteral("IMU_DEBUG 0"));
}

void ReceiverDevTools::build()
{
    setObjectName(QStringLiteral("devContainer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QString headingStyle =
        cadrel::remapColors(QStringLiteral("color: #0F1720; font-weight: 600; padding-top: 6px;"));

    auto *heading = new QLabel(tr("USB cable tools"), this);
    heading->setStyleSheet(headingStyle);
    layout->addWidget(heading);

    auto *mountingRow = new QHBoxLayout;
    mountingRow->addWidget(new QLabel(tr("IMU mounting"), this));
    mountingRow->addStretch(1);
    m_imuMounting = new QLabel(QStringLiteral("—"), this);
    m_imuMounting->setObjectName(QStringLiteral("imuMountingLabel"));
    // The axes are the receiver's text.
    m_imuMounting->setTextFormat(Qt::PlainText);
    m_imuMounting->setStyleSheet(
        cadrel::remapColors(QStringLiteral("font-family: 'Geist Mono'; color: #0F1720;")));
    mountingRow->addWidget(m_imuMounting);
    layout->addLayout(mountingRow);

    auto *byHandRow = new QHBoxLayout;
    QPushButton *byHand = makeSmallButton(tr("Set mounting by hand…"), this);
    byHand->setObjectName(QStringLiteral("mountingByHandButton"));
    connect(byHand, &QPushButton::clicked, this, &ReceiverDevTools::setMountingByHand);
    m_usbOnlyWidgets.append(byHand);
    byHandRow->addWidget(byHand);
    byHandRow->addStretch(1);
    layout->addLayout(byHandRow);

    auto *first = new QHBoxLayout;
    // Plain buttons need no member, since addCommandButton() wires and registers them. The two
    // stream buttons are kept because their state is read later.
    addCommandButton(this, first, tr("GPS status"), QStringLiteral("GPS"),
                     tr("GPS status in the console"));
    m_rawNmea = addCommandButton(this, first, tr("Raw NMEA"), QStringLiteral("GPS_DEBUG"),
                                 tr("Echo the raw GPS sentences in the console"), true);
    m_rawNmea->setObjectName(QStringLiteral("rawNmeaButton"));
    addCommandButton(this, first, tr("IMU status"), QStringLiteral("IMU"),
                     tr("IMU status and diagnostics"));
    addCommandButton(this, first, tr("G-forces"), QStringLiteral("MOTION"),
                     tr("The values the G-force frame carries now"));
    addCommandButton(this, first, tr("Bench check"), QStringLiteral("IMU_DIAG"),
                     tr("I2C check of the IMU (radio disconnected)"));
    m_liveStream = addCommandButton(
        this, first, tr("Live stream"), QStringLiteral("IMU_DEBUG"),
        tr("Acceleration, gyro, roll/pitch/yaw and temperature 10 times a second"), true);
    m_liveStream->setObjectName(QStringLiteral("liveStreamButton"));
    first->addStretch(1);
    layout->addLayout(first);

    auto *second = new QHBoxLayout;
    addCommandButton(this, second, tr("HUD status"), QStringLiteral("GET_OSD"),
                     tr("OSD mode and frame statistics"));
    addCommandButton(this, second, tr("Telemetry settings"), QStringLiteral("GET_TELEM"),
                     tr("What the receiver has saved"));
    addCommandButton(this, second, tr("All commands"), QStringLiteral("HELP"),
                     tr("Every console command"));
    second->addStretch(1);
    layout->addLayout(second);

    auto *consoleHeading = new QLabel(tr("Console"), this);
    consoleHeading->setStyleSheet(headingStyle);
    layout->addWidget(consoleHeading);

    m_consoleView = new QPlainTextEdit(this);
    m_consoleView->setObjectName(QStringLiteral("consoleView"));
    m_consoleView->setReadOnly(true);
    m_consoleView->setMaximumBlockCount(kConsoleLines);
    m_consoleView->setMinimumHeight(160);
    m_consoleView->setStyleSheet(cadrel::remapColors(QStringLiteral(
        "QPlainTextEdit { background: #F3F5F8; color: #0F1720; border: 1px solid #E6EAF0; "
        "border-radius: 6px; font-family: 'Geist Mono'; font-size: 9pt; }")));
    layout->addWidget(m_consoleView);

    m_consoleInput = new QLineEdit(this);
    m_consoleInput->setObjectName(QStringLiteral("consoleInput"));
    m_consoleInput->setPlaceholderText(
        tr("Type a receiver command (e.g. GPS, IMU, GET_TELEM) and press Enter"));
    m_consoleInput->setStyleSheet(cadrel::remapColors(QStringLiteral(
        "QLineEdit { background: #F3F5F8; color: #0F1720; border: 1px solid #E6EAF0; "
        "border-radius: 4px; padding: 6px 8px; font-family: 'Geist Mono'; font-size: 9pt; }")));
    connect(m_consoleInput, &QLineEdit::returnPressed, this, &ReceiverDevTools::onConsoleReturn);
    // The view above stays out of this list, so earlier lines can still be scrolled and copied
    // without the cable.
    m_usbOnlyWidgets.append(m_consoleInput);
    layout->addWidget(m_consoleInput);
}

// Makes a button for command and adds it to the row and the cable-only list. A plain button sends
// the text as it stands; a checkable one appends its new state, so GPS_DEBUG goes out as
// "GPS_DEBUG 1" when pressed in and "GPS_DEBUG 0" when released.
QPushButton *ReceiverDevTools::addCommandButton(QWidget *parent, QLayout *row,
                                                const QString &caption, const QString &command,
                                                const QString &tooltip, bool checkable)
{
    QPushButton *button = makeSmallButton(caption, parent);
    button->setToolTip(tooltip);
    if (checkable) {
        // A stream stays on in the receiver until it is switched off again.
        button->setCheckable(true);
        // toggled also fires when code changes the state, not just on a click; refresh() has to
        // allow for that.
        connect(button, &QPushButton::toggled, this, [this, command](bool on) {
            sendConsoleCommand(QStringLiteral("%1 %2").arg(command).arg(on ? 1 : 0));
        });
    } else {
        connect(button, &QPushButton::clicked, this, [this, command] { sendConsoleCommand(command); });
    }
    row->addWidget(button);
    m_usbOnlyWidgets.append(button);
    return button;
}

void ReceiverDevTools::refresh()
{
    if (!m_manager)
        return;
    const QString axes = m_manager->imuAxes();
    m_imuMounting->setText(axes.isEmpty() ? QStringLiteral("—") : axes);
    const bool usb = m_manager->isUsbConnected();
    for (QWidget *widget : std::as_const(m_usbOnlyWidgets))
        widget->setEnabled(usb);
    if (!usb) {
        // The streams ended with the port; nothing to switch off.
        for (QPushButton *stream : {m_rawNmea, m_liveStream}) {
            // Without the blocker, setChecked(false) would fire toggled, and the handler would try
            // to send the switch-off command and add a line to the console.
            const QSignalBlocker blocker(stream);
            stream->setChecked(false);
        }
    }
}

// The echo depends on sendCommand() accepting the command. A refusal or a manager that is gone
// prints the hint instead, so an echoed command is one the manager took.
void ReceiverDevTools::sendConsoleCommand(const QString &command)
{
    if (m_manager && m_manager->sendCommand(command))
        appendConsoleLine(QStringLiteral("> %1").arg(command));
    else
        appendConsoleLine(tr("! Connect the receiver first"));
}

void ReceiverDevTools::appendConsoleLine(const QString &line)
{
    // The view jumps to its end after each line, even if the user had scrolled up.
    m_consoleView->appendPlainText(line);
    QScrollBar *bar = m_consoleView->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ReceiverDevTools::onConsoleReturn()
{
    // The whole trimmed text is compared with DFU regardless of case, so " dfu " is caught too.
    // Blank input leaves the field untouched; other input clears it, even when the command was
    // refused.
    const QString text = m_consoleInput->text().trimmed();
    if (text.isEmpty())
        return;
    if (text.compare(QLatin1String("DFU"), Qt::CaseInsensitive) == 0)
        appendConsoleLine(tr("! DFU is not available here — use Firmware → Update receiver"));
    else
        sendConsoleCommand(text);
    m_consoleInput->clear();
}

void ReceiverDevTools::setMountingByHand()
{
    // getText() runs its own event loop, in which this panel can be deleted. The pointer is null
    // then, and the check after the dialog returns before a member is touched.
    const QPointer<ReceiverDevTools> self(this);
    bool ok = false;
    const QString answer = QInputDialog::getText(
        this, tr("Set mounting by hand"),
        tr("Board axes pointing forward, left and up, e.g. -Y +X +Z:"), QLineEdit::Normal,
        QStringLiteral("-Y +X +Z"), &ok);
    if (!self || !ok)
        return;
    // simplified() trims and collapses every inner run of white space into one blank.
    const QString axes = answer.toUpper().simplified();
    // An answer of nothing but blanks is dropped silently, unlike a malformed one, which prints a
    // hint.
    if (axes.isEmpty())
        return;
    // Matched after upper-casing and folding: "-y   +x +z" becomes "-Y +X +Z" and goes out as
    // "SET_IMU_AXES -Y +X +Z". "Y X Z" fails because each axis needs its sign.
    static const QRegularExpression form(QStringLiteral("^[+-][XYZ] [+-][XYZ] [+-][XYZ]$"));
    if (form.match(axes).hasMatch())
        sendConsoleCommand(QStringLiteral("SET_IMU_AXES %1").arg(axes));
    else
        appendConsoleLine(tr("! Use three axes like -Y +X +Z"));
}

} // namespace rigvane
