#include "cadrelui/components/lazycard.h"

namespace cadrel {

void LazyCard::setVisible(bool visible)
{
    // Every show goes through here, a page showing its children included.
    if (visible)
        ensureBody();
    Card::setVisible(visible);
}

void LazyCard::ensureBody()
{
    if (m_built)
        return;
    m_built = true;
    buildBody();
}

} // namespace cadrel
