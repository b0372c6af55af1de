/*
 * Builds the controller's connection bar: a status dot and text, the port list, the buttons and a
 * link label. Clicks are not connected here. refreshPorts() refills the list and tries to keep the
 * selection, while refreshState() turns the connection flag and the state word into text, colour
 * and ripple. refreshState() also reads the selected port to decide whether Connect is
 * highlighted, so a changed list shows on that button only at its next call.
 */
#include "motion/motioncontrollercard.h"

#include "cadrelui/components/busybutton.h"
#include "cadrelui/components/dot.h"
#include "cadrelui/components/factories.h"
#include "cadrelui/components/lazypopupcombobox.h"
#include "cadrelui/components/flowlayout.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "motion/motionsystemcontroller.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// Divides the port name from its description in the texts of availablePorts(); the blanks are part
// of it, so the name comes out without a trailing one.
const QString PortSeparator = QStringLiteral(" — ");

} // namespace

MotionControllerCard::MotionControllerCard(QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Raised)
{
    QVBoxLayout *body = bodyLayout();
    body->setContentsMargins(22, 18, 22, 18);
    body->setSpacing(12);
    auto *flow = new cadrel::FlowLayout(nullptr, 14, 12);

    auto *block = new QWidget(this);
    auto *blockRow = new QHBoxLayout(block);
    blockRow->setContentsMargins(0, 0, 0, 0);
    m_dot = new cadrel::Dot(block, 52);
    m_dot->setColor(cadrel::Tokens::disabled);
    blockRow->addWidget(m_dot);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(cadrel::makeLabel(tr("Controller"), "muted", block));
    m_status = cadrel::makeLabel(tr("Offline"), nullptr, block);
    m_status->setFont(cadrel::font(20, 600));
    column->addWidget(m_status);
    blockRow->addLayout(column);
    flow->addWidget(block);

    m_ports = new cadrel::LazyPopupComboBox(this);
    m_ports->setMinimumWidth(300);
    m_ports->setFixedHeight(38);
    m_ports->setCursor(Qt::PointingHandCursor);
    flow->addWidget(m_ports);

    m_refresh = new cadrel::BusyButton(tr("Refresh"), this);
    m_refresh->setFixedHeight(38);
    flow->addWidget(m_refresh);

    m_web = new QPushButton(tr("Web panel ↗"), this);
    m_web->setCheckable(true);
    m_web->setFixedHeight(38);
    m_web->setCursor(Qt::PointingHandCursor);
    m_web->setToolTip(tr("Run tests and tune settings from your phone — scan the QR code"));
    flow->addWidget(m_web);

    m_connect = new QPushButton(tr("Connect"), this);
    m_connect->setMinimumWidth(110);
    m_connect->setFixedHeight(38);
    m_connect->setCursor(Qt::PointingHandCursor);
    flow->addWidget(m_connect);
    // The flow layout was made without a parent; adding it here gives it an owner and places its
    // widgets in the card.
    body->addLayout(flow);

    m_webLink = new QLabel(this);
    m_webLink->setTextFormat(Qt::PlainText);
    m_webLink->setFont(cadrel::monoFont(12.5, 400));
    m_webLink->setCursor(Qt::PointingHandCursor);
    m_webLink->setToolTip(tr("Click to show the QR code again"));
    // Stays hidden until there is a link to show.
    m_webLink->hide();
    body->addWidget(m_webLink);
}

void MotionControllerCard::refreshPorts()
{
    // Has to be read before clear(), which drops the current item and its data.
    const QString remembered = currentPortName();
    m_ports->clear();
    const QString motionLabel = tr("VEQ Motion Controller");
    int firstMotion = -1;
    for (const QString &text : MotionSystemController::availablePorts()) {
        // "COM3 — Some device" is stored under "COM3"; a text without the separator is itself the
        // name. The full text is only for display.
        const int cut = text.indexOf(PortSeparator);
        const QString name = cut < 0 ? text : text.left(cut);
        m_ports->addItem(text, name);
        const int index = m_ports->count() - 1;
        if (firstMotion < 0 && text.contains(motionLabel))
            firstMotion = index;
        if (!remembered.isEmpty() && name == remembered)
            m_ports->setCurrentIndex(index);
    }
    // The first motion controller is picked only when nothing was selected before; an earlier
    // selection, even an automatic one, takes precedence.
    if (remembered.isEmpty() && firstMotion >= 0)
        m_ports->setCurrentIndex(firstMotion);
    // The placeholder carries an empty name, so currentPortName() reports no port, Connect is not
    // highlighted, and the next refresh is free to pick a motion controller.
    if (m_ports->count() == 0)
        m_ports->addItem(tr("No serial ports found"), QString());
}

QString MotionControllerCard::currentPortName() const
{
    // Reads the item's data, not its text, which may include the description.
    return m_ports->currentData().toString();
}

void MotionControllerCard::refreshState(bool connected, const QString &state)
{
    m_connect->setText(connected ? tr("Disconnect") : tr("Connect"));
    // Connect is highlighted only while offline with a real port selected.
    const bool primary = !connected && !currentPortName().isEmpty();
    // Restyles the button only on a change. A property not yet set reads as false, so the first
    // call does nothing unless the highlight is wanted.
    if (m_connect->property("primary").toBool() != primary)
        cadrel::setStyleProperty(m_connect, "primary", primary);
    // The list is locked while connected, so the port shown stays the one selected at the time.
    m_ports->setEnabled(!connected);

    QString text;
    QColor colour;
    bool ripple = false;
    int period = 2400;
    if (!connected) {
        text = tr("Offline");
        // Being offline outranks the state word, so a word left from an earlier connection is not
        // shown.
        colour = cadrel::Tokens::disabled;
    } else if (state.isEmpty()) {
        // Connected, but without a state word so far; the shorter period makes the dot ripple
        // faster, as it does for homing.
        text = tr("Connecting");
        colour = cadrel::Tokens::amber;
        ripple = true;
        period = 1100;
    } else if (state == QLatin1String("ready")) {
        text = tr("Online");
        colour = cadrel::Tokens::green;
        ripple = true;
    } else if (state == QLatin1String("FAIL")) {
        text = tr("Fault — fix, then Auto home");
        colour = cadrel::Tokens::red;
    } else if (state == QLatin1String("released")) {
        text = tr("Released — Auto home to resume");
        colour = cadrel::Tokens::amber;
    } else if (state == QLatin1String("calibrate")) {
        text = tr("Calibrating");
        colour = cadrel::Tokens::accent;
        ripple = true;
    } else if (state == QLatin1String("homing")) {
        text = tr("Homing");
        colour = cadrel::Tokens::amber;
        ripple = true;
        period = 1100;
    } else {
        // An unlisted word is shown as it came with a capital first letter, so "moving" reads
        // "Moving", in amber and without a ripple.
        text = state.left(1).toUpper() + state.mid(1);
        colour = cadrel::Tokens::amber;
    }
    m_status->setText(text);
    m_dot->setColor(colour);
    m_dot->setRipple(ripple, period);
}

} // namespace rigvane
