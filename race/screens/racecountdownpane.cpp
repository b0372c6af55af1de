/*
 * Shows the countdown before a race starts: the start lights, a large number, the cars that are
 * waiting and a button that cancels the start. The widgets are built once, and only the chips of
 * the waiting cars are made anew later. The pane does no counting of its own: setRace() picks the
 * race, and each refresh() reads the seconds left from that race's session, so the display moves
 * only as often as refresh() is called. Cancelling goes to the session as well.
 */
#include "race/screens/racecountdownpane.h"

#include "race/control/racecontrol.h"
#include "race/control/racemanager.h"
#include "race/control/racesession.h"
#include "race/control/racestation.h"
#include "race/screens/racescrollarea.h"
#include "race/screens/raceviewtexts.h"
#include "race/rcui/factories.h"
#include "race/rcui/lights.h"
#include "race/rcui/numtile.h"
#include "race/rcui/palette.h"
#include "race/rcui/racefont.h"
#include "race/rcui/stylesheets.h"

#include "cadrelui/components/flowlayout.h"
#include "cadrelui/theme/tokens.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace rigvane {

using cadrel::colorName;

RaceCountdownPane::RaceCountdownPane(RaceManager *manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
{
    const cadrel::race::Palette &p = cadrel::race::palette();
    QWidget *page = this;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // In a low window the waiting cars scroll; the number takes the height that is left.
    auto *bodyWidget = new QWidget;
    auto *body = new QHBoxLayout(bodyWidget);
    body->setContentsMargins(56, 0, 56, 0);
    body->setSpacing(40);
    auto *left = new QVBoxLayout;
    left->setSpacing(28);
    // This stretch and the equal one at the end of the column keep its content centred vertically.
    left->addStretch(1);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(6);
    m_countdownCaption = cadrel::race::caption(QString(), page);
    m_countdownCaption->setObjectName(QStringLiteral("rvCountdownCaption"));
    heading->addWidget(m_countdownCaption);
    heading->addWidget(cadrel::race::plainLabel(tr("Get ready. The clock starts on GO."), 22, 600, p.ink, page));
    left->addLayout(heading);
    m_lights = new cadrel::race::Lights(page, 72, 16);
    m_lights->setObjectName(QStringLiteral("rvLights"));
    left->addWidget(m_lights, 0, Qt::AlignLeft);
    auto *waiting = new QVBoxLayout;
    waiting->setSpacing(10);
    m_waitingLine = cadrel::race::plainLabel(QString(), 14, 400, p.muted, page);
    m_waitingLine->setObjectName(QStringLiteral("rvWaitingLine"));
    waiting->addWidget(m_waitingLine);
    auto *chipHolder = new QWidget(page);
    m_chips = new cadrel::FlowLayout(chipHolder, 8, 8);
    m_chips->setObjectName(QStringLiteral("rvChips"));
    m_chips->setContentsMargins(0, 0, 0, 0);
    waiting->addWidget(chipHolder);
    left->addLayout(waiting);
    left->addStretch(1);
    // The labels and lights were created with the page as parent. Adding the column to the body's
    // layout moves them under the body widget, which is what makes them scroll with it.
    body->addLayout(left, 1);
    m_bigNumber = cadrel::race::label(QString(), 420, p.ink, page, 700);
    m_bigNumber->setObjectName(QStringLiteral("rvBigNumber"));
    m_bigNumber->setAlignment(Qt::AlignCenter);
    m_bigNumber->setMinimumWidth(400);
    // The number draws as large as the page allows; it must not make the window taller.
    m_bigNumber->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    body->addWidget(m_bigNumber, 0, Qt::AlignCenter);
    // The scroll area takes all the spare height. The cancel button is laid out below it, outside
    // the scrolled part, so it stays in reach in a low window.
    layout->addWidget(raceScrollArea(bodyWidget, page), 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 0, 16, 16);
    auto *cancel = new QPushButton(tr("CANCEL THE START    ·    cars stay stopped"), page);
    cancel->setObjectName(QStringLiteral("rcCancelStart"));
    cancel->setFixedHeight(76);
    cancel->setCursor(Qt::PointingHandCursor);
    // Style sheet heights leave out the border: 72 px of content plus 2 px above and below make
    // the fixed height of 76 set above. Change these numbers together.
    cancel->setStyleSheet(QStringLiteral("QPushButton { font-family: \"%1\"; font-size: 32px; font-weight: 700; "
                                         "letter-spacing: 1.5px; color: %2; background: transparent; border: 2px solid %2; "
                                         "border-radius: 14px; min-height: 72px; max-height: 72px; }")
                              .arg(cadrel::race::raceFont(32, 700).family(), colorName(p.ink)));
    // The session is looked up at the click, not when the button is built, so the button follows
    // setRace() and does nothing when the race has no session.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (RaceSession *session = m_manager->session(m_raceId))
            session->cancelCountdown();
    });
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
}

// Call refresh() afterwards to show the new race. With the signature cleared, the next refresh
// that finds a waiting car builds its chips again, even if the same stations were waiting before.
void RaceCountdownPane::setRace(const QString &raceId)
{
    m_raceId = raceId;
    m_chipsSignature.clear();
}

void RaceCountdownPane::refresh()
{
    const RaceManager::Race *r = m_manager->race(m_raceId);
    const RaceSession *session = m_manager->session(m_raceId);
    // Without a race or a session the widgets keep what they last showed.
    if (!r || !session)
        return;
    m_countdownCaption->setText(raceLengthText(m_manager, m_raceId).toUpper());
    // 420 px where the page allows, smaller in a low window so the digit is never cut.
    const int px = std::clamp(int(m_bigNumber->height() / 1.25), 96, 420);
    // The label is styled again only when the size changes, not on every refresh.
    if (px != m_bigNumberPx) {
        m_bigNumberPx = px;
        cadrel::race::styleLabel(m_bigNumber, px, 700, cadrel::race::palette().ink, true);
    }
    // At least 1, because the next step divides by it.
    const int n = std::max(1, session->config().countdownSeconds);
    const int left = session->countdownLeft();
    // The lights fill up as the seconds run down, with at least one lit from the start. For a
    // countdown of 3, the values 3, 2 and 1 light 2, 4 and 5 lamps; for 10, the first two seconds
    // light one. At 0 the formula goes past five, hence the cap.
    m_lights->setLit(std::min(5, int(std::ceil((n - left + 1) * 5.0 / n))));
    m_bigNumber->setText(QString::number(std::max(0, left)));

    QStringList waiting;
    for (const QString &id : r->stations) {
        const RaceStation *station = m_manager->control()->station(id);
        // A car is listed only if race control knows its station, the station is supported and it
        // is among the race's entrants.
        if (station && stationSupported(*station) && r->config.entrants.contains(id))
            waiting << id;
    }
    m_waitingLine->setText(waiting.size() == 1 ? tr("1 car is waiting.")
                                               : tr("%1 cars are waiting. They all go together.").arg(waiting.size()));
    // The chips are rebuilt only when the waiting stations or their order change, not on every
    // refresh.
    const QString signature = waiting.join(QLatin1Char(','));
    if (signature == m_chipsSignature)
        return;
    m_chipsSignature = signature;
    cadrel::race::clearLayout(m_chips);
    const cadrel::race::Palette &p = cadrel::race::palette();
    QWidget *holder = m_chips->parentWidget();
    for (const QString &id : waiting) {
        auto *chip = new QFrame(holder);
        chip->setObjectName(QStringLiteral("rcChip"));
        chip->setFixedHeight(52);
        // The rule names the chip's object name because QLabel is a QFrame too: a plain QFrame
        // rule would draw the border around the driver's name as well.
        chip->setStyleSheet(QStringLiteral("QFrame#rcChip { border: 1.5px solid %1; border-radius: 12px; background: transparent; }")
                                .arg(colorName(p.red)));
        auto *box = new QHBoxLayout(chip);
        box->setContentsMargins(6, 0, 14, 0);
        box->setSpacing(10);
        auto *tile = new cadrel::race::NumTile(chip, 36, 40, 26, 8);
        cadrel::race::styleTile(tile, QString::number(m_manager->carNumber(id)), 1);
        box->addWidget(tile);
        box->addWidget(cadrel::race::plainLabel(m_manager->driverName(id), 16, 600, p.ink, chip));
        m_chips->addWidget(chip);
        // A widget created under a parent that is already on screen starts out hidden.
        chip->show();
    }
}

} // namespace rigvane
