/*
 * Lays out the transmission card and keeps its three device lines up to date. The constructor
 * builds everything once, top to bottom, and connects no signals: other code reaches the widgets
 * through the accessors. Of the card's own methods, only setLine() changes what is shown after
 * construction, and it remembers each icon's last state in a dynamic property on the icon itself.
 */
#include "app/transmissioncard.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/components/txbutton.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

TransmissionCard::TransmissionCard(QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Raised)
{
    QVBoxLayout *body = bodyLayout();
    body->setContentsMargins(22, 22, 22, 22);
    body->setSpacing(14);
    body->addLayout(cadrel::makeCardHeader(tr("Transmission"), tr("Sends your inputs to the car")));

    auto *lines = new QVBoxLayout;
    lines->setSpacing(8);
    // The order must match the Line enum, whose values index m_icons and m_texts as well.
    const QString names[LineCount] = {tr("VEQ Transmitter"), tr("Wheel base"), tr("Pedals")};
    for (int i = 0; i < LineCount; ++i) {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        m_icons[i] = new QLabel(this);
        m_icons[i]->setFixedSize(18, 18);
        m_icons[i]->setAlignment(Qt::AlignCenter);
        line->addWidget(m_icons[i]);
        auto *name = new QLabel(names[i], this);
        name->setFont(cadrel::font(14, 500));
        line->addWidget(name);
        line->addStretch();
        m_texts[i] = cadrel::makeLabel(tr("Not connected"), "muted", this);
        line->addWidget(m_texts[i]);
        lines->addLayout(line);
    }
    body->addLayout(lines);

    body->addSpacing(4);
    m_startStop = new cadrel::TxButton(this);
    m_startStop->setObjectName(QStringLiteral("startStopBtn"));
    body->addWidget(m_startStop);

    m_hint = cadrel::makeLabel(tr("Connect the three devices above to start"), "muted", this);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    body->addWidget(m_hint);

    // Label and button share one container, so showing or hiding the notice is a single call. Both
    // start without text, and the box starts hidden.
    m_healthBox = new QWidget(this);
    auto *health = new QVBoxLayout(m_healthBox);
    health->setContentsMargins(0, 4, 0, 0);
    health->setSpacing(8);
    m_healthLabel = cadrel::makeLabel(QString(), "danger", m_healthBox);
    m_healthLabel->setWordWrap(true);
    health->addWidget(m_healthLabel);
    m_healthButton = cadrel::makeButton(QString(), false, m_healthBox);
    health->addWidget(m_healthButton, 0, Qt::AlignLeft);
    m_healthBox->hide();
    body->addWidget(m_healthBox);

    body->addSpacing(2);
    body->addWidget(cadrel::makeHairline(this));

    addRigRow(body, tr("Force feedback"), tr("Strength, centering, road feel and a wheel test"),
              &m_ffbToggle, &m_ffbStatus, &m_ffbSetup);
    addRigRow(body, tr("Motion rig"), tr("Where to send the car's motion (SimHub, FlyPT, SimTools)"),
              &m_motionToggle, &m_motionStatus, &m_motionSetup);

    // Never shown: it only mirrors the controller's auto-start flag.
    m_autoStart = new QPushButton(tr("Auto-start on device ready"), this);
    m_autoStart->setObjectName(QStringLiteral("autoStartBtn"));
    m_autoStart->setCheckable(true);
    m_autoStart->hide();
    body->addWidget(m_autoStart);

    // The icons have neither text nor style until now; this first pass draws the empty rings.
    for (int i = 0; i < LineCount; ++i)
        setLine(i, false, tr("Not connected"));
}

// Hands the row's three live widgets back through the out pointers, which must not be null as they
// are written unchecked. The subtitle is not shown in the row: it becomes the tooltip of the Set
// up button, and the second text line is the status, empty until the caller sets it.
void TransmissionCard::addRigRow(QVBoxLayout *body, const QString &title, const QString &subtitle,
                                 cadrel::Toggle **toggle, QLabel **status, QPushButton **setup)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(title, this);
    name->setFont(cadrel::font(14, 500));
    texts->addWidget(name);
    *status = cadrel::makeLabel(QString(), "muted", this);
    texts->addWidget(*status);
    // The stretch of 1 gives the texts the spare width, which keeps the button and the toggle at
    // the end of the row.
    row->addLayout(texts, 1);
    *setup = cadrel::makeButton(tr("Set up"), false, this);
    (*setup)->setProperty("small", true);
    (*setup)->setToolTip(subtitle);
    row->addWidget(*setup);
    *toggle = new cadrel::Toggle(this);
    row->addWidget(*toggle);
    body->addLayout(row);
}

void TransmissionCard::setLine(int line, bool connected, const QString &text)
{
    // LineCount is 3, so 0 to 2 pass and other values are ignored instead of indexing past the
    // arrays.
    if (line < 0 || line >= LineCount)
        return;
    // The car page refreshes its lines several times a second: a new style sheet re-polishes
    // and repaints the icon even when it is the same, so it is set only when the state changes.
    QLabel *icon = m_icons[line];
    // On the first call the property is unset, and an invalid variant reads as false. Without the
    // isValid() test, a first call with connected false would be skipped and the icon would have
    // no ring.
    const QVariant was = icon->property("connected");
    if (!was.isValid() || was.toBool() != connected) {
        icon->setProperty("connected", connected);
        if (connected) {
            icon->setText(QStringLiteral("✓"));
            icon->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 9px; "
                                               "font-size: 8pt; font-weight: 700;")
                                    .arg(cadrel::colorName(cadrel::Tokens::green)));
        } else {
            icon->clear();
            icon->setStyleSheet(
                QStringLiteral("background: transparent; border: 1.5px solid %1; border-radius: 9px;")
                    .arg(cadrel::colorName(cadrel::Tokens::border)));
        }
    }
    // Outside the check, since the text can change while the connection state does not.
    m_texts[line]->setText(text);
}

} // namespace rigvane
