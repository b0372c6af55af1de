#include "motion/motionoutputdialog.h"

#include "core/rigvanecontroller.h"
#include "motion/motiontelemetrysender.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"

#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace rigvane {

namespace {

const QString StatusStyle = QStringLiteral("font-family: 'Geist Mono'; font-size: 9pt;");
const QString Amber = QStringLiteral("#D98A00");
const QString Green = QStringLiteral("#12A66A");
const QString Muted = QStringLiteral("#5B6675");
const QString Red = QStringLiteral("#C81F24");
const QString DefaultHost = QStringLiteral("127.0.0.1");
constexpr int DefaultPort = 20777;

} // namespace

MotionOutputDialog::TelemetryPhrase MotionOutputDialog::telemetryPhrase(qint64 ageMs)
{
    if (ageMs < 0)
        return {tr("waiting for car telemetry (start a transmission) — output at rest"), Amber};
    if (ageMs > 999)
        return {tr("car telemetry lost %1 s ago — output at rest").arg(ageMs / 1000), Amber};
    return {tr("car telemetry live"), Green};
}

MotionOutputDialog::MotionOutputDialog(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("motionOutputDialog"));
    setWindowTitle(tr("Motion Rig Output"));
    setMinimumWidth(460);
    MotionTelemetrySender *output = sender();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto *intro = new QLabel(
        tr("Streams the car's motion telemetry (lateral G, yaw) as DiRT Rally-format UDP. In "
           "SimHub, FlyPT Mover or SimTools, select \"DiRT Rally\" as the game and your motion "
           "rig will be driven by the real car."),
        this);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *row = new QHBoxLayout;
    auto *hostLabel = new QLabel(tr("Target IP"), this);
    hostLabel->setTextFormat(Qt::PlainText);
    row->addWidget(hostLabel);
    m_host = new QLineEdit(output ? output->host() : DefaultHost, this);
    m_host->setObjectName(QStringLiteral("motionOutputHost"));
    m_host->setPlaceholderText(DefaultHost);
    m_host->setToolTip(tr("IP of the PC running the motion software (127.0.0.1 = this PC)"));
    row->addWidget(m_host, 1);
    auto *portLabel = new QLabel(tr("Port"), this);
    portLabel->setTextFormat(Qt::PlainText);
    row->addWidget(portLabel);
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("motionOutputPort"));
    m_port->setRange(1024, 65535);
    m_port->setValue(output ? output->port() : DefaultPort);
    m_port->setToolTip(tr("20777 is the port motion software listens on for DiRT Rally"));
    row->addWidget(m_port);
    layout->addLayout(row);

    const bool on = output && output->isEnabled();
    m_toggle = new QPushButton(toggleCaption(on), this);
    m_toggle->setObjectName(QStringLiteral("motionOutputToggle"));
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setCheckable(true);
    m_toggle->setChecked(on);
    cadrel::setStyleProperty(m_toggle, "danger", false);
    cadrel::setStyleProperty(m_toggle, "primary", true);
    layout->addWidget(m_toggle);

    // Plain text: the host comes from the user or the phone app and is shown as typed.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("motionOutputStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setStyleSheet(StatusStyle);
    layout->addWidget(m_status);

    auto *warning = new QLabel(tr("Motion platforms move — clear the area around the rig and start "
                                  "with low intensity in your motion software."),
                               this);
    warning->setTextFormat(Qt::PlainText);
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: %1; font-size: 9pt;").arg(Amber));
    layout->addWidget(warning);

    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("motionOutputClose"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);

    // Filled before connecting, so loading the fields retargets nothing.
    connect(m_host, &QLineEdit::editingFinished, this, &MotionOutputDialog::applyTarget);
    connect(m_port, &QSpinBox::valueChanged, this, &MotionOutputDialog::applyTarget);
    connect(m_toggle, &QPushButton::toggled, this, &MotionOutputDialog::onEnableToggled);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("motionOutputRefresh"));
    m_refreshTimer->setInterval(RefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &MotionOutputDialog::refreshStatus);
    m_refreshTimer->start();
    refreshStatus();

    cadrel::applyDialogChrome(this, QString());
}

MotionOutputDialog::~MotionOutputDialog()
{
    // The host field loses its focus while the dialog is torn down, which would apply the
    // target through a half-destroyed dialog.
    disconnect(m_host, nullptr, this, nullptr);
}

MotionTelemetrySender *MotionOutputDialog::sender() const
{
    return m_controller ? m_controller->motionTelemetrySender() : nullptr;
}

QString MotionOutputDialog::toggleCaption(bool on)
{
    return on ? tr("Streaming — click to stop") : tr("Start motion output");
}

bool MotionOutputDialog::isUsableHost(const QString &text)
{
    const QString host = text.trimmed();
    return host.isEmpty() || !QHostAddress(host).isNull();
}

bool MotionOutputDialog::applyTarget()
{
    MotionTelemetrySender *output = sender();
    if (!output)
        return false;
    // Names are not looked up: the sender would send to this PC instead, so a text that is no
    // address is refused here rather than streamed somewhere the user did not type.
    if (!isUsableHost(m_host->text())) {
        m_refusal = tr("“%1” is not an IP address. Type the address of the PC running the "
                       "motion software, such as 192.168.1.20 (127.0.0.1 = this PC).")
                        .arg(m_host->text().trimmed());
        refreshStatus();
        return false;
    }
    m_refusal.clear();
    // An empty field means this PC; the field itself keeps what the user typed.
    QString host = m_host->text().trimmed();
    if (host.isEmpty())
        host = DefaultHost;
    output->setTarget(host, quint16(m_port->value()));
    refreshStatus();
    return true;
}

void MotionOutputDialog::onEnableToggled(bool on)
{
    MotionTelemetrySender *output = sender();
    if (!output)
        return;
    // The stream starts at what the fields show, or not at all.
    if (on && !applyTarget()) {
        const QSignalBlocker block(m_toggle);
        m_toggle->setChecked(false);
        on = false;
    }
    output->setEnabled(on);
    m_toggle->setText(toggleCaption(on));
    refreshStatus();
}

void MotionOutputDialog::setStatus(const QString &text, const QString &colour)
{
    if (m_status->text() == text && m_status->property("statusColour").toString() == colour)
        return;
    m_status->setText(text);
    m_status->setProperty("statusColour", colour);
    m_status->setStyleSheet(StatusStyle + QStringLiteral(" color: %1;").arg(colour));
    // A status that wraps to more lines makes the dialog taller instead of cutting its intro.
    cadrel::growDialogToContent(this, m_status);
}

void MotionOutputDialog::refreshStatus()
{
    MotionTelemetrySender *output = sender();
    if (!output) {
        m_status->setText(tr("Not available."));
        return;
    }
    if (!m_refusal.isEmpty()) {
        setStatus(m_refusal, Red);
        return;
    }
    if (!output->isEnabled()) {
        setStatus(tr("Output stopped."), Muted);
        return;
    }
    const TelemetryPhrase phrase = telemetryPhrase(output->telemetryAgeMs());
    // Where packets really go: a host set elsewhere (the phone app) that is no address is sent
    // to this PC, and the line says so. One pass, so a host holding "%3" stays as typed.
    const QString where = output->targetAddress().toString();
    const QString host = output->host();
    const QString text = QHostAddress(host) == output->targetAddress()
        ? tr("Streaming to %1:%2 — %3 packets sent · %4")
              .arg(where, QString::number(output->port()), QString::number(output->packetsSent()),
                   phrase.text)
        : tr("Streaming to %1:%2 (“%3” is not an IP address) — %4 packets sent · %5")
              .arg(where, QString::number(output->port()), host,
                   QString::number(output->packetsSent()), phrase.text);
    setStatus(text, phrase.color);
}

} // namespace rigvane
