#pragma once

#include <filesystem>
#include <string>

namespace perennia {

class Interaction;
class Workspace;

// Operations that the start-up and shut-down call but that belong to pieces of the system still to be
// built. Each does nothing yet; the order in which they are called, and the texts around them, are final.

// Version check: the version-check issue replaces the program file by the downloaded one and starts it.
void HandOverToNewVersion(Workspace &aWorkspace, Interaction &aInteraction);
// The maker's message: fetched by the web-access issue; true when a message is now in ServerMessage.
bool FetchServerMessage(Workspace &aWorkspace);

} // namespace perennia
