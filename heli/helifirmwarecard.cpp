/*
 * Lays out one row per updatable device from a static table and turns each button click into a
 * signal of the card; no update is started here. Rows that need the transmitter go into a second
 * list as well, which setTransmitterConnected walks to dim or restore them. The dimming is only
 * visual, so a dimmed row's button still emits its signal.
 */
#include "heli/helifirmwarecard.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/theme/fonts.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rigvane {

HeliFirmwareCard::HeliFirmwareCard(QWidget *parent)
    : cadrel::Card(parent, cadrel::Card::Normal)
{
    // The texts are only marked for translation here and go through tr() when a row is built,
    // because the static table is initialised once and would otherwise keep the language of that
    // moment.
    struct RowSpec
    {
        const char *title;
        const char *subtitle;
        void (HeliFirmwareCard::*signal)();
        bool needsTransmitter;
    };
    static const RowSpec rows[] = {
        {QT_TR_NOOP("Transmitter"), QT_TR_NOOP("MCU firmware"),
         &HeliFirmwareCard::updateTransmitterFirmwareRequested, true},
        {QT_TR_NOOP("Receiver"), QT_TR_NOOP("Pick the receiver's port in the updater"),
         &HeliFirmwareCard::updateReceiverFirmwareRequested, false},
        {QT_TR_NOOP("Transmitter SoC"), QT_TR_NOOP("System software"),
         &HeliFirmwareCard::updateTransmitterSocFirmwareRequested, true},
    };

    cadrel::Card *card = this;
    QVBoxLayout *body = bodyLayout();
    body->setSpacing(8);
    body->addLayout(cadrel::makeCardHeader(tr("Firmware"), tr("Update VEQ hardware over USB"),
                                           nullptr, nullptr, &m_subtitle));
    for (const RowSpec &spec : rows) {
        auto *frame = new QFrame(card);
        frame->setProperty("row", true);
        auto *layout = new QHBoxLayout(frame);
        layout->setContentsMargins(14, 10, 10, 10);
        layout->setSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *title = new QLabel(tr(spec.title), frame);
        title->setFont(cadrel::font(14, 600));
        texts->addWidget(title);
        QLabel *subtitle = cadrel::makeLabel(tr(spec.subtitle), "muted", frame);
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        auto *update = new QPushButton(tr("Update"), frame);
        update->setCursor(Qt::PointingHandCursor);
        update->setProperty("small", true);
        // Copied by value so that the lambda holds the member pointer itself and not a reference
        // to the loop variable, which no longer exists when the click comes.
        const auto signal = spec.signal;
        connect(update, &QPushButton::clicked, this, [this, signal] { emit(this->*signal)(); });
        layout->addWidget(update);
        body->addWidget(frame);
        m_rows.append(frame);
        if (spec.needsTransmitter)
            m_txRows.append(frame);
    }
}

void HeliFirmwareCard::setTransmitterConnected(bool connected)
{
    for (QWidget *row : std::as_const(m_txRows)) {
        if (connected) {
            // A null effect makes Qt delete the installed one, so the row is drawn at full
            // strength again. The check below keeps repeated calls with false from building a new
            // effect each time.
            row->setGraphicsEffect(nullptr);
        } else if (!row->graphicsEffect()) {
            auto *dim = new QGraphicsOpacityEffect(row);
            dim->setOpacity(0.45);
            row->setGraphicsEffect(dim);
        }
    }
    m_subtitle->setText(connected ? tr("Update VEQ hardware over USB")
                                   : tr("Connect the VEQ Transmitter to update it"));
}

} // namespace rigvane
