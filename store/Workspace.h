#pragma once

#include "DataFolder.h"
#include "Dataset.h"
#include "Settings.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace perennia {

class SaveTogether;

// Everything one running program holds: the seventeen datasets, the two settings files, the four locks
// and where the files live. The main window owns one; tests make their own in a temporary folder.
// Operations take it (or the parts they need) as a parameter.
class Workspace
{
public:
    Workspace(std::filesystem::path aDataFolder, std::filesystem::path aProgramFolder);
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;
    ~Workspace();

    const DataFolder &Folder() const { return folder_; }
    const std::filesystem::path &ProgramFolder() const { return programFolder_; }

    // The global settings; opened by OpenGlobalSettings (the data folder must exist by then).
    GlobalSettings &Settings();
    void OpenGlobalSettings();

    // The current portfolio: its name, folder and settings. The name may be "All Portfolios" while the
    // aggregate is shown; a portfolio whose folder is gone still opens (its files are then absent).
    const std::string &CurrentPortfolio() const { return currentPortfolio_; }
    const std::filesystem::path &PortfolioFolder() const { return portfolioFolder_; }
    bool HasPortfolio() const { return portfolioSettings_ != nullptr; }
    PortfolioSettings &Portfolio();
    void OpenPortfolio(const std::string &aName);

    // Where a persistent dataset lives: the data folder or the current portfolio's folder. Throws
    // DatasetError for a dataset that is not kept in a file.
    std::filesystem::path FileOf(const Dataset &aDataset) const;
    // Writes a persistent dataset to its file, whole and atomically. While the All Portfolios view is
    // shown, the portfolio datasets hold a picture merged from several portfolios that belongs to none of
    // them, so their saves leave every file alone.
    void Save(const Dataset &aDataset) const;
    // Writes a dataset to a file of its kind elsewhere (another portfolio's folder), whole and atomically.
    void SaveTo(const Dataset &aDataset, const std::filesystem::path &aFile) const;

    // Whether cds and cdsPurchaseHistory hold the All Portfolios aggregate (see Save).
    bool AggregateShown() const { return aggregateShown_; }
    void SetAggregateShown(bool aShown) { aggregateShown_ = aShown; }

    Dataset &Get(std::string_view aDatasetName);

    // The datasets, named as everywhere in the system.
    Dataset &cds;
    Dataset &cdsScreener;
    Dataset &cdsDividendHistory;
    Dataset &cdsPurchaseHistory;
    Dataset &cdsERHistory;
    Dataset &cdsConditionalFormatting;
    Dataset &cdsIsraelisMapTable;
    Dataset &cds4Process;
    Dataset &cdsDividendHistory4Process;
    Dataset &cdsDivMonthlyGraph;
    Dataset &cdsMatrix;
    Dataset &cdsMatrixColoring;
    Dataset &cdsTotalReturns;
    Dataset &cdsPortfolioGrowth;
    Dataset &cdsInvestments;
    Dataset &cdsActivityReport;
    Dataset &cdsIncreases;

    // The four locks of the batch engine and the conversion routine. No code holds two at once.
    std::mutex ProcessLock;
    std::mutex CounterLock;
    std::mutex HistoryLock;
    std::mutex RatesLock;

    // Process-wide state of the running program.
    bool LoadingSettings = false;
    bool FeedbackPending = false;
    std::atomic<bool> CalculationCancelled{false};
    std::atomic<bool> CancelRequested{false};
    std::atomic<bool> BatchRunning{false};
    std::atomic<int> ItemsRemaining{0};
    std::string ServerMessage;

private:
    friend class SaveTogether;
    struct Storage;
    Workspace(std::unique_ptr<Storage> aStorage, std::filesystem::path aDataFolder,
              std::filesystem::path aProgramFolder);

    std::unique_ptr<Storage> storage_;
    DataFolder folder_;
    std::filesystem::path programFolder_;
    std::unique_ptr<GlobalSettings> globalSettings_;
    std::string currentPortfolio_;
    std::filesystem::path portfolioFolder_;
    std::unique_ptr<PortfolioSettings> portfolioSettings_;
    bool aggregateShown_ = false;
    // The change whose saves are being kept back, while one is open.
    SaveTogether *together_ = nullptr;
};

// The saves of one change that spans several files (a purchase and the holding it makes, a holding moved
// to another portfolio...): while the object lives, the workspace's saves are kept back, and Commit writes
// them all through the data folder's journal (WriteFilesTogether), so that a kill leaves either none of
// them or, once the folder is next taken with its lock, all of them. When the change ends without Commit
// (an exception), nothing kept back is written. Opened inside another one, it is part of that one.
class SaveTogether
{
public:
    explicit SaveTogether(Workspace &aWorkspace);
    SaveTogether(const SaveTogether &) = delete;
    SaveTogether &operator=(const SaveTogether &) = delete;
    ~SaveTogether();

    void Commit();

private:
    friend class Workspace;
    // The last save of a file is the one that counts.
    void Keep(const std::filesystem::path &aFile, std::string aBytes);

    Workspace &workspace_;
    bool outermost_;
    std::vector<std::pair<std::filesystem::path, std::string>> files_;
};

} // namespace perennia
