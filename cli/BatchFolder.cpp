/*
 * Opens a data folder for a headless batch in a fixed order: the folder's lock is taken and
 * checked first, then the workspace opens the global settings, the named or current portfolio and
 * the datasets a batch reads and writes. FolderLock refuses with a readable message when someone
 * else holds the lock or when an interrupted change could not be completed, so a refused folder is
 * never read. SetHeadlessMerge connects a batch engine's merge step to MergeBatch, converting
 * amounts at their day's rate, and sends a failed merge's text to a string the caller owns.
 */
#include "BatchFolder.h"

#include <BatchEngine.h>
#include <BatchMerge.h>
#include <BuiltinTables.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <ExchangeRates.h>
#include <Settings.h>
#include <TelAvivSecurities.h>
#include <Text.h>

#include <stdexcept>

namespace perennia::cli {
namespace {

// Rejects a path that is not a directory before the lock is built on it, so the lock constructor
// only ever receives an existing folder.
const std::filesystem::path &ExistingFolder(const std::filesystem::path &aDataFolder)
{
    if (!std::filesystem::is_directory(aDataFolder))
        throw std::runtime_error("There is no data folder at \"" + aDataFolder.string() + "\"");
    return aDataFolder;
}

} // namespace

void OpenNamedPortfolio(Workspace &aWorkspace, const std::optional<std::string> &aName)
{
    // An explicit name wins. Otherwise the last portfolio from the global settings is used, so the
    // settings must be open first. An empty name, or the All Portfolios caption compared without
    // case, leaves no single portfolio to open.
    const std::string name = aName.value_or(aWorkspace.Settings().LastPortfolio());
    if (name.empty() || EqualsNoCase(name, AllPortfoliosCaption))
        throw std::runtime_error("There is no current portfolio: name one with --portfolio");
    // The portfolio is opened under the folder name FindPortfolio returns, not the name as it was
    // typed.
    const std::optional<std::string> folder = aWorkspace.Folder().FindPortfolio(name);
    if (!folder)
        throw std::runtime_error("There is no portfolio named \"" + name + "\"");
    aWorkspace.OpenPortfolio(*folder);
}

void SetHeadlessMerge(BatchEngine &aEngine, Workspace &aWorkspace, const Clock &aClock, ExchangeRates &aRates,
                      Interaction &aInteraction, std::string &aMergeError)
{
    // Every capture is by reference, so the workspace, clock, rates, interaction and aMergeError
    // must outlive the engine's use of these callbacks. A new converter is built for each job; it
    // converts at the day's rate and passes false as the last flag.
    aEngine.SetMerge([&aWorkspace, &aClock, &aRates, &aInteraction](const BatchJob &aJob) {
        const AmountConverter convert
            = [&aRates](double aAmount, DateTime aDay, std::string_view aCurrency, bool aOpposite) {
                  return aRates.GetAmountAfterER(aAmount, aDay, aCurrency, aOpposite, false);
              };
        return MergeBatch({aWorkspace, aClock, convert, aInteraction}, aJob);
    });
    // Only the latest failure is kept: each failing merge overwrites the message of the one
    // before.
    aEngine.SetErrorHandler([&aMergeError](const std::string &aError) { aMergeError = aError; });
}

std::string FolderTakenMessage(const std::filesystem::path &aDataFolder, const InstanceLock &aLock)
{
    const std::optional<std::string> holder = aLock.Holder();
    const std::string open = " has the data folder \"" + aDataFolder.string() + "\" open: ";
    // A lock file that names no one comes from a program that records nothing.
    if (!holder)
        return std::string(kProgramLockHolder) + open + "close it first";
    // A holder that starts with perennia-cli is another run of the command-line program, so the
    // message says to retry once it has ended. Any other named holder is told to close the folder.
    if (holder->starts_with("perennia-cli"))
        return *holder + open + "try again when it has ended";
    return *holder + open + "close it first";
}

// The checks run in this order: a lock held elsewhere is reported before any recovery error, and
// both throw before the owning BatchFolder builds its workspace.
BatchFolder::FolderLock::FolderLock(const std::filesystem::path &aDataFolder, std::string_view aHolder)
    : lock(ExistingFolder(aDataFolder), aHolder)
{
    if (!lock.Taken())
        throw std::runtime_error(FolderTakenMessage(aDataFolder, lock));
    if (lock.RecoveryError())
        throw std::runtime_error("A change that was interrupted could not be completed: "
                                 + *lock.RecoveryError());
}

// Because lock_ is declared before workspace_, the lock is taken and checked before the workspace
// exists. A refused folder therefore throws before anything in it is opened.
BatchFolder::BatchFolder(const std::filesystem::path &aDataFolder,
                         const std::optional<std::string> &aPortfolio, std::string_view aHolder)
    : lock_(aDataFolder, aHolder)
    , workspace_(aDataFolder, DataFolder::ProgramFolder())
{
    workspace_.OpenGlobalSettings();
    OpenNamedPortfolio(workspace_, aPortfolio);
    const DataFolder &folder = workspace_.Folder();
    // Folder-wide datasets come from the data folder and portfolio datasets from the portfolio's
    // folder. The FileTest argument chooses how a file is judged loadable: Exists for the dividend
    // history and holdings, ValidBinFile for the screener and transactions.
    LoadPersistentDataset(folder.File(FileNames::kDividendHistory), workspace_.cdsDividendHistory,
                          FileTest::Exists);
    LoadPersistentDataset(folder.File(FileNames::kScreener), workspace_.cdsScreener, FileTest::ValidBinFile);
    LoadPersistentDataset(workspace_.PortfolioFolder() / std::string(FileNames::kPurchaseHistory),
                          workspace_.cdsPurchaseHistory, FileTest::ValidBinFile);
    LoadPersistentDataset(workspace_.PortfolioFolder() / std::string(FileNames::kPortfolio), workspace_.cds,
                          FileTest::Exists);
    // As at the program's start: the data folder's table when it has one.
    telAvivRefusal_ = LoadIsraelisMapTable(workspace_.cdsIsraelisMapTable, folder.Root());
}

} // namespace perennia::cli
