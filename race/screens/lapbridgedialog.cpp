/*
 * Shows a lap bridge's live state at the top and edits its settings below. The two directions are
 * separate: the timer's changed signal runs refresh, which rewrites only the status label, while
 * the input fields are filled once and read when a command goes out. Save, the Wi-Fi move and the
 * tool buttons send their JSON commands through send, which reports to the result label; the
 * brightness slider bypasses it and reports nothing. All the commands need the timer, which is
 * held weakly and may vanish while the dialog is open.
 */
#include "race/screens/lapbridgedialog.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace rigvane {

namespace {

// Text longer than maxLength is cut by the line edit, so an overlong value from the bridge is
// shown shortened and would be saved that way.
QLineEdit *field(const QString &text, int maxLength, const QString &placeholder, const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    edit->setText(text);
    edit->setPlaceholderText(placeholder);
    return edit;
}

QPushButton *smallButton(const QString &text, const QString &tooltip, const char *name, QWidget *parent)
{
    QPushButton *button = cadrel::makeButton(text, false, parent);
    button->setObjectName(QLatin1String(name));
    cadrel::setStyleProperty(button, "small", true);
    button->setToolTip(tooltip);
    return button;
}

} // namespace

LapBridgeDialog::LapBridgeDialog(LapTimer *timer, QWidget *parent)
    : QDialog(parent)
    , m_timer(timer)
{
    // The fields show the bridge as it was when the dialog opened; they are never refreshed.
    const LapTimer::BridgeStatus status = timer ? timer->bridgeStatus() : LapTimer::BridgeStatus();
    setObjectName(QStringLiteral("lapBridgeDialog"));
    // A bridge without a name is titled by its address.
    setWindowTitle(tr("Lap bridge · %1").arg(status.name.isEmpty() ? status.address : status.name));
    setMinimumWidth(500);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(10);

    m_status = cadrel::makeLabel(QString(), "body", this);
    m_status->setObjectName(QStringLiteral("bridgeStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    layout->addWidget(cadrel::makeHairline(this));

    layout->addWidget(cadrel::makeLabel(tr("Bridge name (on its screen)"), "muted", this));
    m_name = field(status.name, NameMaxLength, QString(), "bridgeName", this);
    layout->addWidget(m_name);
    layout->addWidget(cadrel::makeLabel(tr("Bridge ID"), "muted", this));
    m_bridgeId = field(status.bridgeId, BridgeIdMaxLength, QString(), "bridgeId", this);
    layout->addWidget(m_bridgeId);
    layout->addWidget(cadrel::makeLabel(tr("Lap timer name"), "muted", this));
    m_timerName = field(status.timerName, NameMaxLength, tr("For example: Main loop"), "bridgeTimerName", this);
    layout->addWidget(m_timerName);

    layout->addWidget(cadrel::makeLabel(tr("Screen brightness"), "muted", this));
    m_brightness = new QSlider(Qt::Horizontal, this);
    m_brightness->setObjectName(QStringLiteral("bridgeBrightness"));
    // The range has to be set before the value: a slider's default maximum is 99, so a brightness
    // of 100 would be clamped. With this range, a reported 5 shows as 10.
    m_brightness->setRange(10, 100);
    m_brightness->setSingleStep(5);
    m_brightness->setValue(status.brightness);
    layout->addWidget(m_brightness);
    // sliderReleased comes once, at the end of a mouse drag, so the bridge gets one command and
    // not one for each step. A change made with the keyboard does not emit it and goes out with
    // Save.
    connect(m_brightness, &QSlider::sliderReleased, this, &LapBridgeDialog::sendBrightness);

    m_flip = new QCheckBox(tr("Screen upside down"), this);
    m_flip->setObjectName(QStringLiteral("bridgeFlip"));
    m_flip->setChecked(status.flip);
    layout->addWidget(m_flip);

    QPushButton *save = cadrel::makeButton(tr("Save"), true, this);
    save->setObjectName(QStringLiteral("bridgeSave"));
    layout->addWidget(save, 0, Qt::AlignLeft);
    connect(save, &QPushButton::clicked, this, &LapBridgeDialog::saveSettings);
    layout->addWidget(cadrel::makeHairline(this));

    QLabel *wifiNote = cadrel::makeLabel(tr("Move the bridge to another Wi-Fi. If it can't join, it stays on the one it has."),
                                         "muted", this);
    wifiNote->setWordWrap(true);
    layout->addWidget(wifiNote);
    auto *wifiRow = new QHBoxLayout;
    wifiRow->setSpacing(8);
    m_wifiName = field(QString(), WifiNameMaxLength, tr("Wi-Fi name"), "bridgeWifiName", this);
    m_password = field(QString(), PasswordMaxLength, tr("Password"), "bridgeWifiPassword", this);
    m_password->setEchoMode(QLineEdit::Password);
    QPushButton *move = cadrel::makeButton(tr("Move"), false, this);
    move->setObjectName(QStringLiteral("bridgeMove"));
    wifiRow->addWidget(m_wifiName, 1);
    wifiRow->addWidget(m_password, 1);
    wifiRow->addWidget(move);
    layout->addLayout(wifiRow);
    connect(move, &QPushButton::clicked, this, &LapBridgeDialog::moveWifi);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(8);
    QPushButton *setupCode
        = smallButton(tr("Show the Wi-Fi set-up code"),
                      tr("The bridge's screen shows a QR code: scan it with a phone to pick the Wi-Fi there"),
                      "bridgeWifiSetup", this);
    QPushButton *pair = smallButton(tr("Pair with another LapWiz"),
                                    tr("The bridge forgets its LapWiz and takes the first one it finds"),
                                    "bridgeForgetDecoder", this);
    QPushButton *restart = smallButton(tr("Restart"), QString(), "bridgeRestart", this);
    tools->addWidget(setupCode);
    tools->addWidget(pair);
    tools->addWidget(restart);
    tools->addStretch(1);
    layout->addLayout(tools);
    // These three buttons carry fixed commands and read none of the fields, so unsaved edits stay
    // where they are.
    connect(setupCode, &QPushButton::clicked, this, [this] {
        send(QJsonObject {{QStringLiteral("cmd"), QStringLiteral("wifi_setup")}, {QStringLiteral("on"), true}},
             tr("The bridge's screen now shows the code to scan."));
    });
    connect(pair, &QPushButton::clicked, this, [this] {
        send(QJsonObject {{QStringLiteral("cmd"), QStringLiteral("forget_decoder")}},
             tr("Forgotten. The bridge takes the first LapWiz it finds."));
    });
    connect(restart, &QPushButton::clicked, this, [this] {
        send(QJsonObject {{QStringLiteral("cmd"), QStringLiteral("reboot")}}, tr("The bridge is restarting."));
    });

    m_result = cadrel::makeLabel(QString(), "muted", this);
    m_result->setObjectName(QStringLiteral("bridgeResult"));
    m_result->setWordWrap(true);
    layout->addWidget(m_result);

    // Connected only after m_status exists, since refresh writes to it.
    if (timer)
        connect(timer, &LapTimer::changed, this, &LapBridgeDialog::refresh);
    cadrel::applyDialogChrome(this);
    // Fills the status label at once instead of waiting for the next change; without a timer it
    // stays empty.
    refresh();
}

// Sends a command and shows its progress in m_result: first "Sending…", then successText, or the
// error that came back. An error without text is replaced by a general sentence, so a failure
// never leaves the label blank.
void LapBridgeDialog::send(const QJsonObject &command, const QString &successText)
{
    if (!m_timer)
        return;
    // Set before the call, so that an answer arriving during it is not overwritten by "Sending…".
    m_result->setText(tr("Sending…"));
    // The answer may come after the dialog has been closed and destroyed; the guard is then null
    // and the callback touches no label.
    const QPointer<LapBridgeDialog> guard(this);
    m_timer->sendBridgeCommand(command, [guard, successText](bool ok, const QString &error) {
        if (!guard)
            return;
        if (ok)
            guard->m_result->setText(successText);
        else
            guard->m_result->setText(error.isEmpty() ? tr("The bridge didn't take that.") : error);
    });
}

void LapBridgeDialog::saveSettings()
{
    // All five settings go out together, changed or not, so fields left alone send back the values
    // from when the dialog opened. Names lose the blanks at both ends, and a cleared field is sent
    // as an empty string.
    send(QJsonObject {{QStringLiteral("cmd"), QStringLiteral("config")},
                      {QStringLiteral("name"), m_name->text().trimmed()},
                      {QStringLiteral("bridgeId"), m_bridgeId->text().trimmed()},
                      {QStringLiteral("timerName"), m_timerName->text().trimmed()},
                      {QStringLiteral("brightness"), m_brightness->value()},
                      {QStringLiteral("flip"), m_flip->isChecked()}},
         tr("Saved."));
}

void LapBridgeDialog::moveWifi()
{
    // The network name is trimmed, unlike the password. A blank name sends nothing and leaves the
    // result label as it was.
    const QString ssid = m_wifiName->text().trimmed();
    if (ssid.isEmpty())
        return;
    // The password goes only into this command, as typed: blanks can be part of it.
    send(QJsonObject {{QStringLiteral("cmd"), QStringLiteral("wifi")},
                      {QStringLiteral("ssid"), ssid},
                      {QStringLiteral("pass"), m_password->text()}},
         tr("The bridge is joining %1. Its screen shows the new address: connect to that one.").arg(ssid));
}

void LapBridgeDialog::sendBrightness()
{
    if (!m_timer)
        return;
    // The command holds only the brightness, so name edits that are not saved yet stay out of it.
    // The empty callback keeps the result label free for the commands that the operator started
    // with a button.
    m_timer->sendBridgeCommand(QJsonObject {{QStringLiteral("cmd"), QStringLiteral("config")},
                                            {QStringLiteral("brightness"), m_brightness->value()}},
                               {});
}

// Runs at opening and on each change of the timer, and rebuilds the whole status text from a new
// snapshot. It leaves the input fields alone, so an update cannot wipe out what is being typed.
void LapBridgeDialog::refresh()
{
    if (!m_timer)
        return;
    const LapTimer::BridgeStatus status = m_timer->bridgeStatus();
    // While the bridge is silent its other values are not shown, because they could be out of
    // date: the one sentence replaces all three lines.
    if (!status.answered) {
        m_status->setText(tr("The lap bridge isn't answering. Looking for it…"));
        return;
    }
    // One arg() call for all three, so a "%1" in what the bridge reports stays as it is.
    const QString wifi = tr("Wi-Fi: %1 · %2 · %3 dBm")
                             .arg(status.wifiSsid, status.wifiIp.isEmpty() ? status.address : status.wifiIp,
                                  QString::number(status.wifiRssi));
    QString decoder;
    // A live link is tested first and wins over paired; paired alone means that a known decoder is
    // still being looked for, and neither means that the bridge has yet to take one.
    if (m_timer->linkState() == LapTimer::Linked) {
        // A negative battery level drops that part of the line, while 0 is still shown. With no
        // decoder name and a level of 80 the line reads "Lap timer: LapWiz, connected · battery
        // 80%".
        const int battery = m_timer->battery();
        decoder = tr("Lap timer: %1, connected%2")
                      .arg(status.decoder.isEmpty() ? QStringLiteral("LapWiz") : status.decoder,
                           battery >= 0 ? tr(" · battery %1%").arg(battery) : QString());
    } else if (status.paired) {
        decoder = tr("Lap timer: looking for %1…").arg(status.decoder.isEmpty() ? tr("its LapWiz") : status.decoder);
    } else {
        decoder = tr("Lap timer: looking for a LapWiz (not paired yet)…");
    }
    // Only exactly 1 takes the singular; 0 gives "0 apps connected".
    const QString apps = status.clients == 1 ? tr("1 app connected") : tr("%1 apps connected").arg(status.clients);
    const QString firmware = tr("Firmware %1 · hardware %2 · %3").arg(status.fw, status.id, apps);
    m_status->setText(wifi + QLatin1Char('\n') + decoder + QLatin1Char('\n') + firmware);
}

void LapBridgeDialog::keyPressEvent(QKeyEvent *event)
{
    // Return belongs to the field it is typed in; it never presses one of the dialog's buttons.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // No field here acts on Return, so the key is simply swallowed. Passed on, it would let
        // QDialog click its default button and send a command in the middle of typing.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace rigvane
