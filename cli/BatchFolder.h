#pragma once

#include <InstanceLock.h>
#include <Workspace.h>

#include <filesystem>
#include <optional>
#include <string>

namespace perennia {
class BatchEngine;
class Clock;
class ExchangeRates;
class Interaction;
} // namespace perennia

namespace perennia::cli {

// A data folder opened for a headless batch, as the program holds it: the folder's lock for as long as the
// object lives (refused while the program or another command has it), the global settings, the portfolio
// (aPortfolio, else the current one) and the datasets a batch reads and writes: the dividend history, the
// screener, the portfolio's holdings and transactions and the Tel Aviv securities table.
// The end of a headless batch as the program runs it: MergeBatch with amounts converted at their day's rate
// and its messages to aInteraction. A merge that fails leaves its message in aMergeError.
void SetHeadlessMerge(BatchEngine &aEngine, Workspace &aWorkspace, const Clock &aClock, ExchangeRates &aRates,
                      Interaction &aInteraction, std::string &aMergeError);

// The refusal when the data folder's lock is held by another: who holds it, and what to do.
std::string FolderTakenMessage(const std::filesystem::path &aDataFolder, const InstanceLock &aLock);

// Opens the portfolio aName (else the current one) of the workspace, whose global settings are open.
// Throws std::runtime_error when there is none: no current portfolio, All Portfolios, an unknown name.
void OpenNamedPortfolio(Workspace &aWorkspace, const std::optional<std::string> &aName);

class BatchFolder
{
public:
    // The data folder's lock, held as the program holds it for as long as the object lives; refused with a
    // clear message while the program or another command has it. Taken before a workspace exists, so that
    // a refused folder is never touched. aHolder is recorded in the lock for whoever meets it.
    struct FolderLock
    {
        FolderLock(const std::filesystem::path &aDataFolder, std::string_view aHolder);
        DataFolderLock lock;
    };

    BatchFolder(const std::filesystem::path &aDataFolder, const std::optional<std::string> &aPortfolio,
                std::string_view aHolder);
    BatchFolder(const BatchFolder &) = delete;
    BatchFolder &operator=(const BatchFolder &) = delete;

    Workspace &Space() { return workspace_; }
    // Why the data folder's TelAvivSecurities.csv was refused (the built-in table is then used).
    const std::optional<std::string> &TelAvivRefusal() const { return telAvivRefusal_; }

private:
    FolderLock lock_;
    Workspace workspace_;
    std::optional<std::string> telAvivRefusal_;
};

} // namespace perennia::cli
