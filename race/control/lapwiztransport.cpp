/*
 * Chooses which transport a lap timer gets: create asks the installed factory first and falls back
 * to the Qt Bluetooth one.
 */
#include "race/control/lapwiztransport.h"

#include "race/control/qtlapwiztransport.h"

namespace rigvane {

namespace {

LapWizTransport::Factory &installedFactory()
{
    // Built on first use, so a factory can be installed even during static initialisation.
    static LapWizTransport::Factory factory;
    return factory;
}

} // namespace

LapWizTransport::LapWizTransport(QObject *parent)
    : QObject(parent)
{
}

LapWizTransport::~LapWizTransport() = default;

LapWizTransport *LapWizTransport::create(QObject *parent)
{
    if (installedFactory())
        return installedFactory()(parent);
    return new QtLapWizTransport(parent);
}

void LapWizTransport::installFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}

} // namespace rigvane
