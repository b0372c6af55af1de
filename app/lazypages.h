#pragma once

#include "app/pagetable.h"

#include <QObject>

#include <bitset>
#include <functional>

class QString;
class QWidget;

namespace cadrel {
class PageStack;
} // namespace cadrel

namespace rigvane {

class HelicopterSetupWidget;
class MotionSystemController;
class MotionSystemWidget;
class RaceControl;
class RaceControlPage;
class RaceManager;
class RigvaneController;
class StatusDisplays;

// The window's pages past the dashboard: each has a stand-in in the stack until it is first
// shown, and is then built in its place, so the first frame waits for none of them.
class LazyPages : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        RigvaneController *controller = nullptr;
        cadrel::PageStack *stack = nullptr;
        RaceControl *raceControl = nullptr;
        RaceManager *raceManager = nullptr;
        // Owns the motion controller, which lives as long as the window.
        QObject *window = nullptr;
        // The car page is the window's: it builds and wires it, under the parent it is given.
        std::function<QWidget *(QWidget *parent)> buildCarPage;
    };

    // Adds the stand-ins after the pages the stack already holds, which count as built.
    explicit LazyPages(const Parts &parts, QObject *parent = nullptr);

    // The motion page's controller is shown on the status displays once it exists.
    void setStatusDisplays(StatusDisplays *displays) { m_statusDisplays = displays; }

    bool isBuilt(int index) const;
    // Builds the page at the index in its place in the stack unless it is there already.
    void ensure(int index);

    // Null until their page is built.
    MotionSystemController *motionController() const { return m_motionController; }
    MotionSystemWidget *motionPage() const { return m_motionPage; }
    HelicopterSetupWidget *helicopterPage() const { return m_helicopterPage; }
    RaceControlPage *raceControlPage() const { return m_raceControlPage; }

Q_SIGNALS:
    void vehicleChosen(const QString &key);
    void motionPlatformChosen(const QString &key);
    // The helicopter page's firmware actions, as the car page's Configure rows
    // (ConfigureCard::Action).
    void configureActionRequested(int action);

private:
    QWidget *buildVehicleChooser(QWidget *parent);
    QWidget *buildMotionChooser(QWidget *parent);
    QWidget *buildMotionPanel(QWidget *parent);
    QWidget *buildHelicopterPage(QWidget *parent);
    QWidget *buildRaceControlPage(QWidget *parent);

    Parts m_parts;
    StatusDisplays *m_statusDisplays = nullptr;
    std::bitset<Page::Count> m_built;
    MotionSystemController *m_motionController = nullptr;
    MotionSystemWidget *m_motionPage = nullptr;
    HelicopterSetupWidget *m_helicopterPage = nullptr;
    RaceControlPage *m_raceControlPage = nullptr;
};

} // namespace rigvane
