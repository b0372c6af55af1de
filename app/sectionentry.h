#pragma once

#include <QObject>

class QString;
class QWidget;

namespace rigvane {

class LazyPages;
class PageNavigator;
class RigvaneController;

// The way from a chooser card into its section: the motion panel with the chosen platform, or
// the car or helicopter section behind the terms of use and with a profile of that vehicle
// active. A card of a vehicle not supported yet is announced instead.
class SectionEntry : public QObject
{
    Q_OBJECT

public:
    // The window parents the terms and the announcement; everything given outlives this object.
    SectionEntry(RigvaneController *controller, PageNavigator *navigator, LazyPages *pages,
                 QWidget *window, QObject *parent = nullptr);

public Q_SLOTS:
    void selectProduct(const QString &key);
    void selectMotionPlatform(const QString &key);
    void enterCarSection();

Q_SIGNALS:
    // The terms were accepted for the first time on the way into the car section: on the next
    // turn of the event loop, once the car page shows, the onboarding guide is due.
    void onboardingDue();

private:
    RigvaneController *m_controller;
    PageNavigator *m_navigator;
    LazyPages *m_pages;
    QWidget *m_window;
};

} // namespace rigvane
