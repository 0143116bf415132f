#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QStringList>

namespace perennia {

class InstanceLock;
class Interaction;

// The program's command line: --data DIR chooses the data folder, --screenshot DIR draws the main window
// and its pages into PNG files there and ends, --today yyyy-mm-dd makes that day today (reproducible
// pictures).
struct ProgramOptions
{
    std::optional<std::string> dataFolder;
    std::optional<std::string> screenshotFolder;
    std::optional<std::string> today;
    std::string error; // a text for the terminal when the command line cannot be read
};
ProgramOptions ParseProgramOptions(const QStringList &aArguments);

// The single-instance rule at the program's entry: takes the instance lock in aLockFile; when this copy
// must end, shows "Perennia is already running" and returns false. The lock stays taken while aLock lives.
bool PassesSingleInstanceRule(std::string_view aProgramFileName, const std::filesystem::path &aLockFile,
                              Interaction &aInteraction, std::unique_ptr<InstanceLock> &aLock);

// Where the instance lock lives: the user's runtime folder.
std::filesystem::path InstanceLockFile();

// The whole program: single instance, the main window's start-up, the event loop.
int RunPerennia(int aArgc, char **aArgv);

} // namespace perennia
