#pragma once

#include "cadrelui/components/card.h"

namespace cadrel {

// A card whose body below its header is built when the card is first shown or first reached
// through an accessor: for cards that stay hidden until something calls for them. What is
// pushed into such a card before is the subclass's to keep and show when it builds.
class LazyCard : public Card
{
    Q_OBJECT

public:
    using Card::Card;

    bool isBodyBuilt() const { return m_built; }

    // Builds the body before a first show, so its first frame is laid out whole.
    void setVisible(bool visible) override;

protected:
    // Builds the body once; the subclass's accessors call it too.
    void ensureBody();
    virtual void buildBody() = 0;

private:
    bool m_built = false;
};

} // namespace cadrel
