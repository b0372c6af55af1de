#pragma once

#include <QString>

#include <functional>

class QFrame;
class QHBoxLayout;
class QIcon;
class QLabel;
class QPushButton;
class QWidget;

namespace cadrel {

// The small factories every screen is assembled from. Each sets its style properties before the
// widget is first polished, so the application stylesheet matches them from the start.

// A label with an optional stylesheet role ("h2", "muted", "caption", "mono", …). The text is
// shown as plain text: a caller that wants rich text sets the format itself.
QLabel *makeLabel(const QString &text, const char *role = nullptr, QWidget *parent = nullptr);

// A push button with the pointing-hand cursor; primary buttons are the filled dark ones.
QPushButton *makeButton(const QString &text, bool primary = false, QWidget *parent = nullptr);

// A card's header row: title (role "h2") over an optional subtitle (role "muted", word-wrapped,
// made only when the subtitle is not a null text), with an optional trailing widget at the top
// right. The layout has no parent; the out arguments receive the labels (none for no subtitle).
QHBoxLayout *makeCardHeader(const QString &title, const QString &subtitle = QString(),
                            QWidget *trailing = nullptr, QLabel **titleLabel = nullptr,
                            QLabel **subtitleLabel = nullptr);

// A one-pixel separator line.
QFrame *makeHairline(QWidget *parent = nullptr);

// A round checkable button that shows (checked) or hides the body. With a settings key the state
// is read from the settings store at creation and written there on every toggle. beforeOpen, when
// given, runs each time just before the body is shown (a body that builds its contents then).
QPushButton *makeCollapseButton(QWidget *body, bool defaultOpen, const QString &settingsKey,
                                QWidget *parent = nullptr,
                                const std::function<void()> &beforeOpen = {});

// Shows or hides the body and gives the button the matching chevron and tooltip.
void applyCollapse(QPushButton *button, QWidget *body, bool open);

// A 14 × 14 chevron, pointing up when open and down when closed, at device pixel ratios 1 and 2.
QIcon makeChevronIcon(bool open);

} // namespace cadrel
