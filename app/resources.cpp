#include "app/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE has to be used outside any namespace.
static void initEmbeddedResources()
{
    Q_INIT_RESOURCE(cadrel);
    Q_INIT_RESOURCE(chrome);
}

namespace rigvane {

void registerResources()
{
    static const bool done = [] {
        initEmbeddedResources();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace rigvane
