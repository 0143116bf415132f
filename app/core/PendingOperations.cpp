#include "PendingOperations.h"

#include <Ports.h>
#include <Workspace.h>

namespace perennia {

void HandOverToNewVersion(Workspace &, Interaction &aInteraction)
{
    aInteraction.SetProgressText("Processing new version...");
    aInteraction.ProcessEvents();
}

bool FetchServerMessage(Workspace &aWorkspace)
{
    return !aWorkspace.ServerMessage.empty();
}

} // namespace perennia
