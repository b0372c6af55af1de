/*
 * Shows three live pedal bars fed by a timer, and a check box that unlocks the button which
 * accepts the dialog. The constructor builds the widgets before it starts the timer, so every tick
 * has bars to write to. A tick reads the three controller axes, scales them to 0..1 and hands them
 * to updateBar, which moves the bar and reveals a badge the first time its pedal passes a
 * threshold. The badges gate nothing: the start button follows the check box alone.
 */
#include "car/pedalverificationdialog.h"

#include "core/rigvanecontroller.h"

#include "cadrelui/dialogchrome.h"
#include "cadrelui/dimoverlay.h"
#include "cadrelui/theme/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace rigvane {

PedalVerificationDialog::PedalVerificationDialog(RigvaneController *controller, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_pollTimer(new QTimer(this))
{
    buildUi();
    connect(m_pollTimer, &QTimer::timeout, this, &PedalVerificationDialog::onPollTimer);
    m_pollTimer->start(PollIntervalMs);
    cadrel::applyDialogChrome(this, QString());
}

void PedalVerificationDialog::buildUi()
{
    setWindowTitle(tr("Verify pedals before transmitting"));
    setMinimumWidth(420);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(16, 16, 16, 16);

    auto *instructions = new QLabel(tr("Press each pedal once and make sure the right bar lights "
                                       "up.\nDo not continue if a pedal triggers the wrong axis."),
                                    this);
    instructions->setWordWrap(true);
    instructions->setStyleSheet(QStringLiteral("color: #0F1720; font-size: 10pt;"));
    layout->addWidget(instructions);

    // makeBarRow appends to the dialog's layout itself, so these calls must stay after the layout
    // is created and in the order the rows should appear.
    m_throttleBar = makeBarRow(tr("Throttle"), "green", &m_throttleBadge);
    m_brakeBar = makeBarRow(tr("Brake"), "red", &m_brakeBadge);
    m_clutchBar = makeBarRow(tr("Clutch"), "blue", &m_clutchBadge);

    m_confirm = new QCheckBox(tr("I confirm the pedals are working as I expect."), this);
    m_confirm->setStyleSheet(QStringLiteral(
        "QCheckBox { padding: 12px 14px; background: #F7F9FB; border-radius: 12px; }"));
    connect(m_confirm, &QCheckBox::toggled, this, &PedalVerificationDialog::onConfirmToggled);
    layout->addWidget(m_confirm);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_startButton = new QPushButton(tr("Start Transmission"), this);
    // toggled fires only on a change, so the state that matches the unticked box has to be set by
    // hand here.
    m_startButton->setEnabled(false);
    cadrel::setStyleProperty(m_startButton, "danger", false);
    cadrel::setStyleProperty(m_startButton, "primary", true);
    connect(m_startButton, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_startButton);
    layout->addLayout(buttons);
}

// Builds one row with a caption, a hidden badge and a bar. The bar is returned and the badge comes
// back through the pointer argument, which must not be null.
QProgressBar *PedalVerificationDialog::makeBarRow(const QString &caption, const char *tone,
                                                  QLabel **badge)
{
    auto *row = new QWidget(this);
    auto *rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(4);

    auto *line = new QHBoxLayout;
    auto *captionLabel = new QLabel(caption, row);
    captionLabel->setStyleSheet(QStringLiteral("color: #0F1720; font-weight: bold;"));
    line->addWidget(captionLabel);
    *badge = new QLabel(tr("moved"), row);
    (*badge)->setStyleSheet(QStringLiteral("color: #12A66A; font-size: 8pt; letter-spacing: 1px;"));
    (*badge)->hide();
    line->addWidget(*badge);
    line->addStretch();
    rowLayout->addLayout(line);

    auto *bar = new QProgressBar(row);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setProperty("tone", QString::fromLatin1(tone));
    rowLayout->addWidget(bar);

    // The cast relies on buildUi having already installed a QVBoxLayout on the dialog.
    static_cast<QVBoxLayout *>(layout())->addWidget(row);
    return bar;
}

void PedalVerificationDialog::onPollTimer()
{
    if (!m_controller)
        return;
    const auto fraction = [](float value) {
        // Maps an axis from -1..1 to 0..1 and clamps the rest: -1 gives 0, 0 gives 0.5, and 1.4
        // gives 1.2, which is cut to 1.
        return qBound(0.0f, (value + 1.0f) * 0.5f, 1.0f);
    };
    updateBar(m_throttleBar, m_throttleBadge, &m_throttleMoved, fraction(m_controller->throttle()));
    updateBar(m_brakeBar, m_brakeBadge, &m_brakeMoved, fraction(m_controller->brake()));
    updateBar(m_clutchBar, m_clutchBadge, &m_clutchMoved, fraction(m_controller->clutch()));
}

void PedalVerificationDialog::onConfirmToggled(bool checked)
{
    m_startButton->setEnabled(checked);
}

void PedalVerificationDialog::updateBar(QProgressBar *bar, QLabel *badge, bool *moved,
                                        float fraction)
{
    const int percent = int(std::lround(double(fraction) * 100.0));
    bar->setValue(percent);
    bar->setFormat(QStringLiteral("%1%").arg(percent));
    // The flag latches, so the badge stays after the pedal is released. A fraction of 0.1 is an
    // axis value of -0.8; the pedal must rise above that.
    if (!*moved && fraction > 0.1f) {
        *moved = true;
        badge->show();
    }
}

} // namespace rigvane
