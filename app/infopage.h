#pragma once

#include <QScrollArea>
#include <QStringList>

namespace cadrel {
class Card;
class Toggle;
}

namespace rigvane {

// Page 2: what the application is and which build runs, the "Reduce motion" switch, the release
// notes, system information, supported hardware and where to find help. Built once; the switch
// is its only control.
class InfoPage : public QScrollArea
{
    Q_OBJECT

public:
    explicit InfoPage(QWidget *parent = nullptr);

    // Adds a titled row of hardware pills to the compatibility card.
    static void addCompatibilityGroup(cadrel::Card *card, const QString &title,
                                      const QStringList &entries);

    // The compiler's date and time of this build, for example "Dec  7 2026 11:57:53".
    static QString buildDate();
    static QString changelogHtml();

    cadrel::Toggle *reduceMotionToggle() const { return m_reduceMotion; }

private:
    cadrel::Card *buildAboutCard(QWidget *parent);
    cadrel::Card *buildChangelogCard(QWidget *parent);
    cadrel::Card *buildSystemCard(QWidget *parent);
    cadrel::Card *buildCompatibilityCard(QWidget *parent);
    cadrel::Card *buildSupportCard(QWidget *parent);

    cadrel::Toggle *m_reduceMotion = nullptr;
};

} // namespace rigvane
