#include "PendingOperations.h"

#include <Ports.h>
#include <Workspace.h>

namespace perennia {

std::string CreatePortfolioWithoutWizard(Workspace &aWorkspace)
{
    const std::string name = "Portfolio";
    std::filesystem::create_directories(aWorkspace.Folder().PortfolioFolder(name));
    aWorkspace.OpenPortfolio(name);
    aWorkspace.Settings().SetLastPortfolio(name);
    return name;
}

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
