/*
 * Keeps a connection row's pill, button and chooser in step with its state and with whether it may
 * connect. Changes of state, lock, predicate and selection all end in updateButton(), which asks
 * canConnect() and restyles the button and chooser. A click asks again and emits a request or
 * shows a toast; it does not change the state, which the owner does through setState(). Width
 * changes only rearrange the same widgets in the grid.
 */
#include "cadrelui/components/devicerow.h"

#include "cadrelui/components/elidedcombobox.h"
#include "cadrelui/components/fadedbutton.h"
#include "cadrelui/components/monogram.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "cadrelui/theme/tokens.h"
#include "cadrelui/theme/tone.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace cadrel {

DeviceRow::DeviceRow(const QString &monogramText, const QString &title, const QString &subtitle,
                     QWidget *parent)
    : QFrame(parent)
    , m_title(new QLabel(this))
    , m_subtitle(new QLabel(this))
    , m_combo(new ElidedComboBox(this))
    , m_pill(new Pill(this, Pill::Status))
    , m_button(new FadedButton(tr("Connect"), this))
    , m_grid(new QGridLayout(this))
{
    setProperty("row", true);
    m_grid->setContentsMargins(14, 14, 14, 14);
    m_grid->setHorizontalSpacing(14);
    m_grid->setVerticalSpacing(12);

    // An empty monogram text leaves m_monogram null, so setState() and relayout() test it before
    // use.
    if (!monogramText.isEmpty()) {
        m_monogram = new Monogram(monogramText, Monogram::Outline, 40, this);
        m_monogram->setTextColor(Tokens::redText);
    }

    // Device names come from outside: never read them as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(title);
    m_title->setFont(cadrel::font(14.5, 600));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setText(subtitle);
    m_subtitle->setFont(cadrel::font(12.5, 400));
    setTextTone(m_subtitle, TextTone::Faint);

    m_combo->setCursor(Qt::PointingHandCursor);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_combo->setMinimumWidth(180);
    m_combo->setMinimumContentsLength(18);
    m_combo->setSizedByContentsLength(true);

    m_pill->setHeight(26);

    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setMinimumWidth(104);

    connect(m_combo, &QComboBox::currentIndexChanged, this, &DeviceRow::updateButton);
    connect(m_button, &QPushButton::clicked, this, &DeviceRow::onButtonClicked);

    // Both calls are needed: setState() fills the pill and the button, and relayout() places the
    // widgets, since resizeEvent() lays them out only when the width crosses its threshold.
    setState(NotConnected);
    relayout();
}

bool DeviceRow::canConnect() const
{
    if (m_canConnect)
        return m_canConnect();
    // Entry 0 does not count as a choice unless the row is locked: with three entries and index 0
    // the answer is false, and true once locked. A locked but empty chooser still gives false.
    return m_combo->currentIndex() > 0 || (m_locked && m_combo->count() > 0);
}

void DeviceRow::setState(int state, const QString &text)
{
    m_state = state;
    switch (state) {
    case Connecting:
        m_pill->setTone(Tones::Amber);
        m_pill->setText(text.isEmpty() ? tr("Connecting") : text);
        m_pill->setPulsePeriod(900);
        m_pill->setPulsing(true);
        break;
    case Connected:
        m_pill->setTone(Tones::Green);
        m_pill->setText(text.isEmpty() ? tr("Connected") : text);
        m_pill->setPulsing(false);
        break;
    // An unlisted value is stored as given, but the pill and the button show it as not connected.
    case NotConnected:
    default:
        m_pill->setTone(Tones::Neutral);
        m_pill->setText(text.isEmpty() ? tr("Not connected") : text);
        m_pill->setPulsing(false);
        break;
    }
    if (m_monogram)
        m_monogram->setTextColor(state == Connected ? Tokens::greenText : Tokens::redText);
    const bool connected = state == Connected;
    if (property("connected").toBool() != connected)
        setStyleProperty(this, "connected", connected);
    updateButton();
}

void DeviceRow::setLocked(bool locked)
{
    m_locked = locked;
    m_combo->setEnabled(!locked);
    updateButton();
}

void DeviceRow::setCanConnect(std::function<bool()> canConnect)
{
    // An empty function brings the chooser's rule back. The row is not told when the predicate's
    // answer changes, so the owner has to call updateButton() then.
    m_canConnect = std::move(canConnect);
    updateButton();
}

void DeviceRow::updateButton()
{
    if (m_state == Connected)
        m_button->setText(tr("Disconnect"));
    else if (m_state == Connecting)
        m_button->setText(tr("Connecting"));
    else
        m_button->setText(tr("Connect"));

    const bool able = canConnect();
    const bool primary = m_state != Connecting && m_state != Connected && able;
    if (m_button->property("primary").toBool() != primary)
        setStyleProperty(m_button, "primary", primary);

    // Looks inactive but stays clickable, so that a click can say what is missing.
    m_button->setOpacity(m_state == Connected || able ? 1.0 : 0.5);

    // A locked chooser does not take the placeholder look, even when it is empty.
    const bool placeholder = !able && !m_locked;
    if (m_combo->property("placeholder").toBool() != placeholder)
        setStyleProperty(m_combo, "placeholder", placeholder);
}

void DeviceRow::onButtonClicked()
{
    if (m_state == Connected) {
        emit disconnectRequested();
        return;
    }
    // Asked afresh, as a predicate may answer differently than when the button was last refreshed.
    if (canConnect()) {
        emit connectRequested();
        return;
    }
    showToast(this, tr("Choose a device first"));
}

void DeviceRow::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // 639 px is narrow and 640 is wide. Only crossing the threshold rebuilds the grid, so resizing
    // within one form leaves the layout items alone.
    const bool wide = width() >= 640;
    if (wide != m_wide) {
        m_wide = wide;
        relayout();
    }
}

void DeviceRow::relayout()
{
    // Deleting a layout item leaves its widget alive; the widgets belong to the row and are placed
    // again below.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        if (QLayout *nested = item->layout()) {
            while (QLayoutItem *inner = nested->takeAt(0))
                delete inner;
        }
        delete item;
    }
    // The grid keeps its column settings when the items go, so those of the other form must be
    // cleared. With a monogram the wide form stretches column 2 and the narrow one column 1; the
    // highest column used is 4.
    for (int column = 0; column <= 5; ++column) {
        m_grid->setColumnStretch(column, 0);
        m_grid->setColumnMinimumWidth(column, 0);
    }

    auto *labels = new QVBoxLayout;
    labels->setSpacing(1);
    labels->addWidget(m_title);
    labels->addWidget(m_subtitle);

    int c = 0;
    if (m_monogram) {
        m_grid->addWidget(m_monogram, 0, 0, Qt::AlignVCenter);
        c = 1;
    }
    m_grid->addLayout(labels, 0, c);

    if (m_wide) {
        m_grid->addWidget(m_combo, 0, c + 1);
        m_grid->addWidget(m_pill, 0, c + 2, Qt::AlignVCenter);
        m_grid->addWidget(m_button, 0, c + 3);
        m_grid->setColumnMinimumWidth(c, 150);
        m_grid->setColumnStretch(c + 1, 1);
    } else {
        m_grid->addWidget(m_pill, 0, c + 1, Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(m_button, 0, c + 2);
        // The chooser spans the whole second line: with a monogram c is 1 and it covers columns 0
        // to 3, without one columns 0 to 2.
        m_grid->addWidget(m_combo, 1, 0, 1, c + 3);
        m_grid->setColumnStretch(c, 1);
    }
    // The narrow form is taller: the layouts above must ask again.
    updateGeometry();
}

} // namespace cadrel
