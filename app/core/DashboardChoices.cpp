#include "DashboardChoices.h"

#include <Workspace.h>

namespace perennia {

bool RecordDashboardPage(Workspace &aWorkspace, int aPage)
{
    // Hiding the page in front while the settings load makes the page control bring another one to
    // the front; that is no choice of the person's, and recording it would open the program on it.
    if (aWorkspace.LoadingSettings)
        return false;
    aWorkspace.Settings().SetStartApplicationWith(aPage);
    return true;
}

} // namespace perennia
