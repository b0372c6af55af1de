/*
 * Switches race control on and off through two buttons: one on a gate that covers the page while
 * control is off, and one passed in from outside that switches it off. Turning it off during a
 * running session takes two clicks, and the single-shot timer is the only record of the first.
 * refresh draws the state it is given and does not read it from the control, so the owner calls it
 * after the state changes or changed is emitted.
 */
#include "race/screens/raceactivation.h"

#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/screens/racecards.h"
#include "race/screens/racecommandbar.h"
#include "race/rcui/factories.h"
#include "race/rcui/palette.h"
#include "race/rcui/stylesheets.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace rigvane {

RaceActivation::RaceActivation(RaceControl *control, RaceManager *manager, QPushButton *button, QWidget *page)
    : QObject(page)
    , m_control(control)
    , m_manager(manager)
    , m_button(button)
    , m_page(page)
    , m_deactivateTimer(new QTimer(this))
{
    m_deactivateTimer->setObjectName(QStringLiteral("racePageDeactivateConfirm"));
    m_deactivateTimer->setSingleShot(true);
    m_deactivateTimer->setInterval(RaceCommandBar::ConfirmMs);
    // When the waiting time runs out, the running timer no longer marks the button as armed;
    // changed lets the owner refresh so that the warning text goes away.
    connect(m_deactivateTimer, &QTimer::timeout, this, &RaceActivation::changed);
    connect(m_button, &QPushButton::clicked, this, &RaceActivation::toggle);
    buildGate();
}

void RaceActivation::buildGate()
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    m_gate = new QWidget(m_page);
    m_gate->setObjectName(QStringLiteral("rcGate"));
    m_gate->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the card and labels inside do not inherit the
    // background. An alpha of 235 out of 255 lets about 8% of the page show through.
    m_gate->setStyleSheet(QStringLiteral("QWidget#rcGate { background: rgba(%1, %2, %3, 235); border-radius: 14px; }")
                              .arg(p.page.red())
                              .arg(p.page.green())
                              .arg(p.page.blue()));
    auto *outer = new QVBoxLayout(m_gate);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    QFrame *card = cadrel::race::card(m_gate, 18);
    card->setFixedWidth(560);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(12);
    auto text = [card, layout](const QString &line, const QColor &color) {
        QLabel *label = cadrel::race::plainLabel(line, 15, 400, color, card);
        label->setWordWrap(true);
        layout->addWidget(label);
    };
    layout->addWidget(cadrel::race::plainLabel(tr("Race control is off"), 26, 700, p.ink, card));
    text(tr("Every car drives normally and nothing here touches it."), p.muted);
    layout->addSpacing(6);
    text(tr("When you activate it:"), p.ink);
    text(tr("•  The cars on your list are stopped and held until you start a race."), p.ink);
    text(tr("•  You start and stop the races and set speed limits from here."), p.ink);
    text(tr("•  Each driver sees \"Stopped by race control\" while their car is held."), p.ink);
    layout->addSpacing(6);
    text(tr("Deactivate it when you finish, and every car drives normally again."), p.muted);
    layout->addSpacing(10);
    m_gateButton = cadrel::race::button(tr("Activate race control"), QStringLiteral("ink"), 64, 19, card, 14);
    // This calls setActive directly, because toggle returns early while control is off and could
    // never switch it on.
    connect(m_gateButton, &QPushButton::clicked, this, [this] { m_control->setActive(true); });
    layout->addWidget(m_gateButton);
    m_gate->hide();
}

// The gate is a child of the page but is not added to a layout here, so it has to be fitted again
// whenever the page changes size.
void RaceActivation::fitGate()
{
    m_gate->setGeometry(m_page->rect());
}

void RaceActivation::refresh(bool on)
{
    bool armed = false;
    if (on)
        armed = m_deactivateTimer->isActive();
    m_button->setVisible(on);
    m_gate->setVisible(!on);
    if (!on) {
        fitGate();
        // Puts the gate above its sibling widgets, including those created after it, so that it
        // covers them.
        m_gate->raise();
    }
    // The key sums up all that the button's look depends on: "10" is on, "11" is on and waiting
    // for the second click, "00" is off. An equal key means that the text and style sheet are
    // already right and need not be set again.
    const QString key = QStringLiteral("%1%2").arg(on ? 1 : 0).arg(m_deactivateTimer->isActive() ? 1 : 0);
    if (m_button->property("k").toString() == key)
        return;
    m_button->setProperty("k", key);
    QString kind;
    if (on && armed) {
        m_button->setText(tr("A session is on: click again"));
        kind = QStringLiteral("stop");
    } else if (on) {
        m_button->setText(tr("Deactivate"));
        kind = QStringLiteral("outline");
    } else {
        m_button->setText(tr("Activate race control"));
        kind = QStringLiteral("ink");
    }
    cadrel::race::styleButton(m_button, kind, 14, 20, 600, false);
}

void RaceActivation::toggle()
{
    // The button shows only while race control is on; inactive, that is the preview, whose
    // "Deactivate" must not switch race control on.
    if (!m_control->isActive())
        return;
    // One running race among all of them is enough to ask for confirmation; with none, the first
    // click switches off straight away.
    bool running = false;
    for (const RaceManager::Race &race : m_manager->races())
        running = running || RaceCards::isRunning(*m_manager, race.id);
    // Switching off in the middle of a session releases every car at once: that takes a
    // second click.
    if (running && !m_deactivateTimer->isActive()) {
        m_deactivateTimer->start();
        Q_EMIT changed();
        return;
    }
    // Stopped before the state changes, so that a refresh caused by setActive no longer sees the
    // button as armed and no late timeout follows.
    m_deactivateTimer->stop();
    m_control->setActive(false);
}

} // namespace rigvane
