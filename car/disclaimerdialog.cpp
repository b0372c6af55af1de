/*
 * Builds a modal dialog with scrolling terms and two buttons, and records the consent in the
 * application's settings. ensureAccepted is the entry point: it reads the stored flag through
 * isAccepted and creates the dialog only when that is false. Agreeing goes through onAgree, which
 * stores the flag before closing, while Decline goes straight to reject and writes nothing.
 * Reading and writing both use a default-constructed QSettings and the same key, so they meet in
 * the same store.
 */
#include "car/disclaimerdialog.h"

// The chrome header needs the overlay type complete for its inline accessor.
#include "cadrelui/dimoverlay.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/store/settingssync.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

namespace rigvane {

namespace {
// Renaming this key would make an earlier acceptance unreadable, and the dialog would be shown
// again.
const char kAcceptedKey[] = "disclaimer/accepted";

// The plain text format keeps a translated string from being taken for rich text when it contains
// markup characters. The parent owns the label.
QLabel *makeText(const QString &text, const char *objectName, bool wrap, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}
} // namespace

DisclaimerDialog::DisclaimerDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("VEQ Rigvane — Terms of Use"));
    setMinimumSize(520, 520);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(20, 20, 20, 20);

    QLabel *title = makeText(tr("VEQ Rigvane"), "titleLabel", false, this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    layout->addWidget(makeText(
        tr("This application connects your sim-racing hardware to RC vehicles over a wireless "
           "link. By using it you acknowledge and agree to the terms below."),
        "bodyLabel", true, this));

    auto *scroll = new QScrollArea(this);
    // The content follows the width of the viewport, so with the horizontal bar off the wrapped
    // paragraphs grow downwards and only vertical scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("scrollContent"));
    auto *body = new QVBoxLayout(content);
    body->setSpacing(6);
    body->setContentsMargins(0, 0, 8, 0);

    // This helper and the next append to body as they are called, so the order of the calls below
    // is the order on screen.
    const auto section = [&](const QString &heading) {
        body->addWidget(makeText(heading, "sectionLabel", false, content));
    };
    const auto paragraph = [&](const QString &text, const char *objectName = "bodyLabel") {
        body->addWidget(makeText(text, objectName, true, content));
    };

    section(tr("Hardware Interaction"));
    paragraph(tr("The application uses Bluetooth for the initial setup of your devices and Wi-Fi "
                 "to manage the VEQ Transmitter. Transmitter and receiver talk to each other over "
                 "ELRS, which has its own security measures, as do all the connected devices. "
                 "Quennel is not responsible for damage to hardware, RC vehicles or other "
                 "property caused by using the application. Configure every device properly "
                 "before operating it."));
    section(tr("Safety"));
    paragraph(tr("RC vehicles can be dangerous. Operate them only in a safe environment, at a safe "
                 "distance from people and obstacles, and never without line of sight. "
                 "You alone are responsible for operating the equipment safely."));
    paragraph(tr("IMPORTANT: Before every drive, check in the application or in the mobile app "
                 "that throttle and brake respond correctly. Sim-racing peripherals can send "
                 "unexpected values through software faults or bad calibration and make the "
                 "vehicle accelerate unexpectedly. Never drive without confirming the controls."),
              "warningLabel");
    section(tr("Permissions"));
    paragraph(tr("Bluetooth permissions serve the initial setup of your devices and Wi-Fi "
                 "permissions the management of the VEQ Transmitter. They are used only to "
                 "connect to your devices; no personal data is collected or sent to outside "
                 "servers."));
    section(tr("Limitation of Liability"));
    paragraph(tr("The software is provided \"as is\", without warranty of any kind. Quennel is not "
                 "liable for any claim, damage or loss arising from the use of the application or "
                 "of the connected hardware."));
    // Takes up spare height below the last paragraph, so the texts stay packed at the top when the
    // viewport is taller than they are.
    body->addStretch();
    scroll->setWidget(content);
    // The stretch factor gives extra dialog height to the terms rather than to the title or the
    // buttons.
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *decline = new QPushButton(tr("Decline"), this);
    decline->setObjectName(QStringLiteral("declineBtn"));
    connect(decline, &QPushButton::clicked, this, &QDialog::reject);
    auto *agree = new QPushButton(tr("I Agree"), this);
    agree->setObjectName(QStringLiteral("acceptBtn"));
    agree->setProperty("primary", true);
    agree->setCursor(Qt::PointingHandCursor);
    connect(agree, &QPushButton::clicked, this, &DisclaimerDialog::onAgree);
    buttons->addWidget(decline);
    buttons->addWidget(agree);
    layout->addLayout(buttons);

    cadrel::applyDialogChrome(this, QString());
}

bool DisclaimerDialog::ensureAccepted(QWidget *parent)
{
    if (isAccepted())
        return true;
    // exec blocks until the dialog is closed, so it can live on the stack.
    DisclaimerDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

bool DisclaimerDialog::isAccepted()
{
    // A missing key reads as false, so a first start counts as not accepted.
    return QSettings().value(QLatin1String(kAcceptedKey), false).toBool();
}

// The flag is written and handed to syncSettings before accept ends exec, so it is already set
// when ensureAccepted returns true.
void DisclaimerDialog::onAgree()
{
    QSettings settings;
    settings.setValue(QLatin1String(kAcceptedKey), true);
    rigvane::syncSettings(settings);
    accept();
}

} // namespace rigvane
