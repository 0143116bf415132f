#pragma once

#include <Ports.h>

namespace perennia {

// Shows the busy cursor for the life of the object, when there is someone to show it to.
class BusyCursor
{
public:
    explicit BusyCursor(Interaction *aInteraction)
        : interaction_(aInteraction)
    {
        if (interaction_ != nullptr)
            interaction_->SetBusy(true);
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
    ~BusyCursor()
    {
        if (interaction_ != nullptr)
            interaction_->SetBusy(false);
    }

private:
    Interaction *interaction_;
};

} // namespace perennia
