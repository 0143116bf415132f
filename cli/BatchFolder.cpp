#include "BatchFolder.h"

#include <BuiltinTables.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <Settings.h>
#include <Text.h>

#include <stdexcept>

namespace perennia::cli {
namespace {

std::filesystem::path LockFileOf(const std::filesystem::path &aDataFolder)
{
    if (!std::filesystem::is_directory(aDataFolder))
        throw std::runtime_error("There is no data folder at \"" + aDataFolder.string() + "\"");
    return DataFolderLockFile(aDataFolder);
}

void OpenPortfolio(Workspace &aWorkspace, const std::optional<std::string> &aName)
{
    const std::string name = aName.value_or(aWorkspace.Settings().LastPortfolio());
    if (name.empty() || EqualsNoCase(name, AllPortfoliosCaption))
        throw std::runtime_error("There is no current portfolio: name one with --portfolio");
    const std::optional<std::string> folder = aWorkspace.Folder().FindPortfolio(name);
    if (!folder)
        throw std::runtime_error("There is no portfolio named \"" + name + "\"");
    aWorkspace.OpenPortfolio(*folder);
}

} // namespace

BatchFolder::FolderLock::FolderLock(const std::filesystem::path &aDataFolder)
    : lock(LockFileOf(aDataFolder))
{
    if (!lock.Taken())
        throw std::runtime_error("Perennia has the data folder \"" + aDataFolder.string()
                                 + "\" open: close it first");
}

BatchFolder::BatchFolder(const std::filesystem::path &aDataFolder,
                         const std::optional<std::string> &aPortfolio)
    : lock_(aDataFolder)
    , workspace_(aDataFolder, DataFolder::ProgramFolder())
{
    workspace_.OpenGlobalSettings();
    OpenPortfolio(workspace_, aPortfolio);
    const DataFolder &folder = workspace_.Folder();
    LoadPersistentDataset(folder.File(FileNames::kDividendHistory), workspace_.cdsDividendHistory,
                          FileTest::Exists);
    LoadPersistentDataset(folder.File(FileNames::kScreener), workspace_.cdsScreener, FileTest::ValidBinFile);
    LoadPersistentDataset(workspace_.PortfolioFolder() / std::string(FileNames::kPurchaseHistory),
                          workspace_.cdsPurchaseHistory, FileTest::ValidBinFile);
    LoadPersistentDataset(workspace_.PortfolioFolder() / std::string(FileNames::kPortfolio), workspace_.cds,
                          FileTest::Exists);
    FillIsraelisMapTable(workspace_.cdsIsraelisMapTable);
}

} // namespace perennia::cli
