#pragma once

#include "cadrelui/components/elidedcombobox.h"
#include "cadrelui/components/fadedbutton.h"

#include <QFrame>

#include <functional>

class QGridLayout;
class QLabel;

namespace cadrel {

class Monogram;
class Pill;

// The line of one device in a connection card: initials tile, kind and description, the device
// chooser, a status pill and the connect button. It lays itself out on one line from 640 px and
// on two below. The owner fills the chooser, drives the state and handles the requests.
class DeviceRow : public QFrame
{
    Q_OBJECT
public:
    enum State : int { NotConnected = 0, Connecting = 1, Connected = 2 };

    DeviceRow(const QString &monogramText, const QString &title, const QString &subtitle,
              QWidget *parent = nullptr);

    QComboBox *combo() const { return m_combo; }
    FadedButton *button() const { return m_button; }
    Pill *pill() const { return m_pill; }
    Monogram *monogram() const { return m_monogram; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    int state() const { return m_state; }
    bool isWide() const { return m_wide; }
    bool isLocked() const { return m_locked; }

    // A non-empty text replaces the pill's own wording for the state.
    void setState(int state, const QString &text = QString());
    // A locked row's device is fixed: the chooser is disabled and any entry counts as chosen.
    void setLocked(bool locked);
    // When set, decides whether the row may connect, in place of the chooser's selection.
    void setCanConnect(std::function<bool()> canConnect);
    // Refreshes the button and the chooser's look; call it after refilling the chooser.
    void updateButton();
    bool canConnect() const;

signals:
    void connectRequested();
    void disconnectRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onButtonClicked();
    void relayout();

    Monogram *m_monogram = nullptr;
    QLabel *m_title;
    QLabel *m_subtitle;
    ElidedComboBox *m_combo;
    Pill *m_pill;
    FadedButton *m_button;
    QGridLayout *m_grid;
    int m_state = NotConnected;
    bool m_wide = true;
    bool m_locked = false;
    std::function<bool()> m_canConnect;
};

} // namespace cadrel
