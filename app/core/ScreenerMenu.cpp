#include "ScreenerMenu.h"

#include <GridView.h>
#include <Ports.h>

namespace perennia {

bool ScreenerMenuMayOpen(const GridView &aShown, const Dataset &aScreener, Interaction &aInteraction)
{
    if (!aShown.ShownRows(aScreener).empty())
        return true;
    aInteraction.ShowMessage(kFirstAddToScreener);
    return false;
}

} // namespace perennia
