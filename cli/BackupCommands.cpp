/*
 * Runs the backup, backups and copy-data-folder commands against a data folder. RunBackupCommand
 * checks the words of backup and copy-data-folder first, then holds the folder's lock while a
 * workspace with its global settings is open. Any other first word goes to Backups, which lists,
 * deletes or restores one portfolio's backups.
 */
#include "BackupCommands.h"

#include "BatchFolder.h"

#include <Backups.h>
#include <Csv.h>
#include <DataFolder.h>
#include <Ports.h>
#include <Workspace.h>

#include <ostream>
#include <stdexcept>

namespace perennia::cli {
namespace {

Date DayArgument(const std::string &aText)
{
    const std::optional<Date> day = ParseBackupDay(aText);
    // The length check demands exactly the ten characters of yyyy-mm-dd.
    if (!day || aText.size() != 10)
        throw std::runtime_error("\"" + aText + "\" is not a day of the form yyyy-mm-dd");
    return *day;
}

void PrintList(const BackupList &aList, std::ostream &aOut)
{
    aOut << BackupBoxTitle(aList.totalBytes) << "\n";
    for (const Date day : aList.days)
        aOut << BackupEntryText(day) << "\n";
}

int Backup(Workspace &aWorkspace, const BackupRequest &aRequest, bool aForce, Date aToday, std::ostream &aOut)
{
    // Only a forced backup names a portfolio; without --force, --portfolio is a usage error.
    if (aForce)
        OpenNamedPortfolio(aWorkspace, aRequest.portfolio);
    else if (aRequest.portfolio)
        throw BackupUsageError("--portfolio belongs to backup --force: without it every portfolio is due");
    // Each backup made is written as one CSV row of portfolio and day.
    for (const MadeBackup &made : BackupPortfolios(aWorkspace, aForce, aToday))
        aOut << FormatCsvRow({made.portfolio, BackupFileDay(made.day)}) << "\n";
    return 0;
}

int Backups(Workspace &aWorkspace, const BackupRequest &aRequest, std::ostream &aOut)
{
    const std::vector<std::string> &words = aRequest.words;
    // A bare "backups" lists the named portfolio's backups after refreshing the list.
    if (words.size() == 1) {
        OpenNamedPortfolio(aWorkspace, aRequest.portfolio);
        PrintList(RefreshBackupList(aWorkspace.PortfolioFolder()), aOut);
        return 0;
    }
    if (words[1] == "delete") {
        if (words.size() < 3)
            throw BackupUsageError("backups delete needs at least one day");
        std::vector<Date> days;
        // Every day is parsed before the portfolio is opened, so one bad day throws before any
        // backup is deleted.
        for (size_t i = 2; i < words.size(); ++i)
            days.push_back(DayArgument(words[i]));
        OpenNamedPortfolio(aWorkspace, aRequest.portfolio);
        BackupList list = ListBackups(aWorkspace.PortfolioFolder());
        DeleteBackups(aWorkspace.PortfolioFolder(), days, list);
        // The list printed is the one DeleteBackups was given, after the deletion.
        PrintList(list, aOut);
        return 0;
    }
    if (words[1] == "restore") {
        if (words.size() != 3)
            throw BackupUsageError("backups restore takes 1 day");
        const Date day = DayArgument(words[2]);
        OpenNamedPortfolio(aWorkspace, aRequest.portfolio);
        RestoreBackupFiles(aWorkspace.PortfolioFolder(), day);
        aOut << kRestoreSucceeded << "\n";
        return 0;
    }
    throw BackupUsageError("backups takes nothing, delete DAY... or restore DAY");
}

} // namespace

int RunBackupCommand(const BackupRequest &aRequest, std::ostream &aOut)
{
    const std::vector<std::string> &words = aRequest.words;
    // at throws std::out_of_range when no words are given.
    const std::string &command = words.at(0);
    bool force = false;
    if (command == "backup") {
        for (size_t i = 1; i < words.size(); ++i) {
            if (words[i] != "--force")
                throw BackupUsageError("backup does not take \"" + words[i] + "\"");
            force = true;
        }
    } else if (command == "copy-data-folder") {
        if (words.size() != 2)
            throw BackupUsageError("copy-data-folder takes 1 argument");
        if (aRequest.portfolio)
            throw BackupUsageError("--portfolio does not belong to copy-data-folder");
    }
    // The lock lasts until this function returns or throws, covering every command below.
    const BatchFolder::FolderLock lock(aRequest.dataFolder, aRequest.holder);
    Workspace workspace(aRequest.dataFolder, DataFolder::ProgramFolder());
    workspace.OpenGlobalSettings();
    if (command == "backup") {
        const SystemClock systemClock;
        const Clock &clock = aRequest.clock != nullptr ? *aRequest.clock : systemClock;
        return Backup(workspace, aRequest, force, clock.Today(), aOut);
    }
    if (command == "copy-data-folder") {
        CopyDataFolderTo(workspace, words[1]);
        return 0;
    }
    // Usage errors of the backups subcommands are raised here, after the lock is taken.
    return Backups(workspace, aRequest, aOut);
}

} // namespace perennia::cli
