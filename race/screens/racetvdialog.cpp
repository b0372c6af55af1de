/*
 * Edits the TV board's settings in place and shows the board's state. A user's change is written
 * into the board's settings, then settingsEdited saves it and emits the board's changed signal,
 * which leads back to refresh. refresh reads the state back into the controls and also runs on a
 * timer and when the races change. This loop ends because the controls are connected through
 * signals that Qt emits for user actions, not for setChecked or setCurrentIndex.
 */
#include "race/screens/racetvdialog.h"

#include "cadrelui/components/factories.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/dialogchrome.h"
#include "cadrelui/theme/fonts.h"
#include "cadrelui/theme/theme.h"
#include "race/control/racemanager.h"
#include "race/control/racetvboard.h"

#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace rigvane {

// Builds the controls without their state; the refresh at the end fills them in. m_panel has to
// exist before the first optionToggle call, which uses it as parent.
RaceTvDialog::RaceTvDialog(RaceTvBoard *board, RaceManager *manager, QWidget *parent)
    : QDialog(parent)
    , m_board(board)
    , m_manager(manager)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("raceTvDialog"));
    setWindowTitle(tr("TV board"));
    setMinimumWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(14);

    m_on = new cadrel::Toggle(this);
    m_on->setObjectName(QStringLiteral("tvOn"));
    layout->addWidget(settingRow(tr("Show the leaderboard on a TV"),
                                 tr("This PC serves a page any TV, stick or laptop on this network can open. "
                                    "Nothing is installed on the TV."),
                                 m_on, this));
    // clicked, unlike toggled, is not emitted by setChecked, so refresh can set the switch without
    // calling setOn again.
    connect(m_on, &QAbstractButton::clicked, this, [this](bool on) { m_board->setOn(on); });

    m_status = cadrel::makeLabel(QString(), "body", this);
    m_status->setObjectName(QStringLiteral("tvStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    m_addressList = new QVBoxLayout;
    m_addressList->setSpacing(6);
    layout->addLayout(m_addressList);

    // The settings share one parent so that refresh can enable or disable them together.
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("tvSettings"));
    auto *panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(12);
    layout->addWidget(m_panel);
    panel->addWidget(cadrel::makeHairline(m_panel));

    m_show = new QComboBox(m_panel);
    m_show->setObjectName(QStringLiteral("tvShow"));
    m_show->setMinimumWidth(200);
    panel->addWidget(settingRow(tr("What the TV shows"), tr("One race, or each race in turn"), m_show, m_panel));
    // activated comes from a user's choice, not from setCurrentIndex, so refresh does not write
    // the setting back. The item data is a race id or "rotate".
    connect(m_show, &QComboBox::activated, this, [this](int index) {
        m_board->settings().show = m_show->itemData(index).toString();
        settingsEdited();
    });

    // The venue is read from the settings just once, here. refresh leaves this field alone, since
    // a run every 500 ms would overwrite a half-typed name.
    m_venue = new QLineEdit(m_board->settings().venue, m_panel);
    m_venue->setObjectName(QStringLiteral("tvVenue"));
    m_venue->setPlaceholderText(tr("Venue name"));
    m_venue->setMaxLength(VenueMaxLength);
    m_venue->setMinimumWidth(200);
    panel->addWidget(settingRow(tr("Venue name"), tr("Shown where there is no logo"), m_venue, m_panel));
    // editingFinished comes on Return or when the field loses focus, so a name is saved once per
    // edit and not per key. Outer spaces are dropped: "  Club  " is stored as "Club".
    connect(m_venue, &QLineEdit::editingFinished, this, [this] {
        m_board->settings().venue = m_venue->text().trimmed();
        settingsEdited();
    });

    auto *logoButtons = new QWidget(m_panel);
    auto *logoLayout = new QHBoxLayout(logoButtons);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->setSpacing(8);
    QPushButton *choose = cadrel::makeButton(tr("Choose image"), false, logoButtons);
    choose->setObjectName(QStringLiteral("tvChooseLogo"));
    m_remove = cadrel::makeButton(tr("Remove"), false, logoButtons);
    m_remove->setObjectName(QStringLiteral("tvRemoveLogo"));
    cadrel::setStyleProperty(m_remove, "ghost", true);
    logoLayout->addWidget(choose);
    logoLayout->addWidget(m_remove);
    panel->addWidget(settingRow(tr("Logo"), QString(), logoButtons, m_panel));
    connect(choose, &QPushButton::clicked, this, &RaceTvDialog::chooseLogo);
    connect(m_remove, &QPushButton::clicked, this, [this] { m_board->removeLogo(); });

    m_logoNote = cadrel::makeLabel(QString(), "muted", m_panel);
    m_logoNote->setObjectName(QStringLiteral("tvLogoNote"));
    panel->addWidget(m_logoNote);

    m_showLogo = optionToggle("tvShowLogo");
    panel->addWidget(settingRow(tr("Show the logo"), QString(), m_showLogo, m_panel));
    connect(m_showLogo, &QAbstractButton::clicked, this, [this](bool on) {
        m_board->settings().showLogo = on;
        settingsEdited();
    });
    m_announce = optionToggle("tvAnnounce");
    panel->addWidget(settingRow(tr("Announce fastest laps"), tr("Fastest lap and personal bests pop up"),
                                m_announce, m_panel));
    connect(m_announce, &QAbstractButton::clicked, this, [this](bool on) {
        m_board->settings().announce = on;
        settingsEdited();
    });
    m_sound = optionToggle("tvSound");
    panel->addWidget(settingRow(tr("Sound on the TV"), tr("Start beeps and a fastest-lap chime"), m_sound, m_panel));
    connect(m_sound, &QAbstractButton::clicked, this, [this](bool on) {
        m_board->settings().sound = on;
        settingsEdited();
    });
    m_dark = optionToggle("tvDark");
    panel->addWidget(settingRow(tr("Dark board"), QString(), m_dark, m_panel));
    connect(m_dark, &QAbstractButton::clicked, this, [this](bool on) {
        m_board->settings().dark = on;
        settingsEdited();
    });

    m_timer->setObjectName(QStringLiteral("tvDialogRefresh"));
    // The age of the last poll grows without any signal, so the status text needs a timer to
    // notice that a TV has stopped polling.
    m_timer->setInterval(RefreshMs);
    connect(m_timer, &QTimer::timeout, this, &RaceTvDialog::refresh);
    // settingsEdited emits this signal too, so an edit made here refreshes the dialog at once.
    connect(m_board, &RaceTvBoard::changed, this, &RaceTvDialog::refresh);
    connect(m_manager, &RaceManager::racesChanged, this, &RaceTvDialog::onRacesChanged);
    m_timer->start();

    cadrel::applyDialogChrome(this, QString());
    refresh();
}

// Puts title and caption on the left, where they take the spare width, and the control on the
// right. An empty caption adds no label, so the title stands alone.
QWidget *RaceTvDialog::settingRow(const QString &title, const QString &caption, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    text->addWidget(cadrel::makeLabel(title, "h3", row));
    if (!caption.isEmpty()) {
        QLabel *captionLabel = cadrel::makeLabel(caption, "muted", row);
        captionLabel->setWordWrap(true);
        text->addWidget(captionLabel);
    }
    layout->addLayout(text, 1);
    // The control moves from the parent it was made with into the row, and is deleted with the
    // row.
    control->setParent(row);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

cadrel::Toggle *RaceTvDialog::optionToggle(const char *name)
{
    auto *toggle = new cadrel::Toggle(m_panel);
    toggle->setObjectName(QLatin1String(name));
    return toggle;
}

// Call it after the new value is in m_board->settings(). The changed signal runs refresh, which
// copies the settings into the controls, so a value not yet stored would make the control jump
// back.
void RaceTvDialog::settingsEdited()
{
    m_board->saveSettings();
    emit m_board->changed();
}

void RaceTvDialog::chooseLogo()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose a logo"), QDir::homePath(),
                                                      tr("Images (*.png *.jpg *.jpeg *.bmp *.webp *.svg)"));
    // An empty path means the file dialog was cancelled; the logo stays as it is.
    if (path.isEmpty())
        return;
    // setLogo reports two kinds of failure: with no error text the image could not be read, with a
    // text the saving failed and the text says why.
    QString saveError;
    if (!m_board->setLogo(path, &saveError))
        cadrel::showToast(this, saveError.isEmpty() ? tr("Couldn't read that image")
                                                    : tr("Couldn't save the logo: %1").arg(saveError));
}

void RaceTvDialog::onRacesChanged()
{
    // refresh fills the list only when it is empty, so clearing it is what brings in new, renamed
    // or removed races.
    m_show->clear();
    refresh();
}

// Copies the board's state into the dialog. It runs twice a second, so the costlier parts, the
// address rows and the race list, are rebuilt only when needed.
void RaceTvDialog::refresh()
{
    const bool on = m_board->isOn();
    m_on->setChecked(on);

    const QStringList addresses = m_board->addresses();
    const qint64 last = m_board->lastPollMs();
    // A last poll of 0 means none so far and gives -1. With a last poll at 10000 and now at 14200
    // the age is 4200, below PollFreshMs, so a TV counts as showing the board; at 15000 the age is
    // 5000 and it no longer does.
    const qint64 age = last == 0 ? -1 : m_board->nowMs() - last;
    if (!on)
        m_status->setText(tr("Off."));
    else if (addresses.isEmpty())
        m_status->setText(tr("On, but this PC isn't on a network."));
    else if (age < 0 || age >= PollFreshMs)
        m_status->setText(tr("Open this address in the browser of a TV, a stick or a laptop on this network:"));
    else
        m_status->setText(tr("A TV is showing the board."));

    const QString joined = addresses.join(QLatin1Char('|'));
    // Rebuilding on every run would replace the Copy and Open buttons under the mouse and drop a
    // text selection. m_addressesShown makes the first run count as a change even for an empty
    // list, whose joined text equals the initial empty string.
    if (!m_addressesShown || joined != m_shownAddresses) {
        m_addressesShown = true;
        m_shownAddresses = joined;
        rebuildAddresses(addresses);
    }

    m_panel->setEnabled(on);

    if (m_show->count() == 0) {
        for (const RaceManager::Race &r : m_manager->races())
            m_show->addItem(r.name, r.id);
        // Taking turns makes sense with two races or more, so a single race gets no such entry.
        if (m_manager->races().size() > 1)
            m_show->addItem(tr("Each race in turn"), QStringLiteral("rotate"));
    }
    // Selects the entry whose data equals the setting. With races A and B, "rotate" is found at
    // index 2. If nothing matches, such as after the chosen race was removed, the first entry is
    // shown while the stored setting stays unchanged.
    int index = 0;
    for (int i = 0; i < m_show->count(); ++i) {
        if (m_show->itemData(i).toString() == m_board->settings().show) {
            index = i;
            break;
        }
    }
    m_show->setCurrentIndex(index);

    const bool hasLogo = !m_board->logo().isEmpty();
    m_logoNote->setText(hasLogo ? tr("A logo is set.") : tr("No logo: the venue name is shown."));
    m_remove->setVisible(hasLogo);
    m_showLogo->setChecked(m_board->settings().showLogo);
    // Without a logo the switch is disabled but still shows the stored choice, which applies again
    // once a logo is set.
    m_showLogo->setEnabled(hasLogo);
    m_announce->setChecked(m_board->settings().announce);
    m_sound->setChecked(m_board->settings().sound);
    m_dark->setChecked(m_board->settings().dark);
}

void RaceTvDialog::rebuildAddresses(const QStringList &addresses)
{
    // takeAt releases just the layout item, so the row widget is deleted too, and its label and
    // buttons go with it.
    while (QLayoutItem *item = m_addressList->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &address : addresses) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("tvAddressRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        QLabel *label = cadrel::makeLabel(address, nullptr, row);
        label->setObjectName(QStringLiteral("tvAddress"));
        label->setFont(cadrel::monoFont(15, 600));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label, 1);
        QPushButton *copy = cadrel::makeButton(tr("Copy"), false, row);
        copy->setObjectName(QStringLiteral("tvCopyAddress"));
        cadrel::setStyleProperty(copy, "small", true);
        QPushButton *open = cadrel::makeButton(tr("Open on this PC"), false, row);
        open->setObjectName(QStringLiteral("tvOpenAddress"));
        cadrel::setStyleProperty(open, "small", true);
        layout->addWidget(copy);
        layout->addWidget(open);
        // The address is captured by value, because the loop's reference is gone by the time of
        // the click.
        connect(copy, &QPushButton::clicked, this, [this, address] {
            QGuiApplication::clipboard()->setText(address);
            cadrel::showToast(this, tr("Address copied"));
        });
        connect(open, &QPushButton::clicked, this, [address] { QDesktopServices::openUrl(QUrl(address)); });
        m_addressList->addWidget(row);
    }
}

} // namespace rigvane
