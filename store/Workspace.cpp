/*
 * Builds one dataset per schema, binds the named dataset members to them, and routes saves to
 * their files. A save goes through FileOf, which picks the data folder or the open portfolio's
 * folder from the dataset's schema. While a SaveTogether is open, SaveTo hands the encoded bytes
 * to it instead of writing, and its Commit writes them all through WriteFilesTogether.
 * OpenGlobalSettings and OpenPortfolio must run before Settings, Portfolio or a save of a
 * portfolio dataset; otherwise those throw.
 */
#include "Workspace.h"

#include "DataFiles.h"
#include "SaveJournal.h"
#include "Schema.h"

#include <map>

namespace perennia {

struct Workspace::Storage
{
    // One dataset per schema, keyed by the schema's name. They sit behind unique_ptr, so the
    // references bound to them stay valid when the map or the Storage is moved.
    Storage()
    {
        for (const auto &schema : AllSchemas())
            datasets.emplace(schema.name, MakeDataset(schema));
    }
    // at throws std::out_of_range for a name that has no schema.
    Dataset &operator[](const std::string &aName) { return *datasets.at(aName); }

    std::map<std::string, std::unique_ptr<Dataset>> datasets;
};

Workspace::Workspace(std::filesystem::path aDataFolder, std::filesystem::path aProgramFolder)
    : Workspace(std::make_unique<Storage>(), std::move(aDataFolder), std::move(aProgramFolder))
{}

// The storage arrives as a parameter because the dataset references are declared before storage_
// and are therefore initialised first. Taking them from aStorage lets them bind before storage_
// takes ownership.
Workspace::Workspace(std::unique_ptr<Storage> aStorage, std::filesystem::path aDataFolder,
                     std::filesystem::path aProgramFolder)
    : cds((*aStorage)["cds"])
    , cdsScreener((*aStorage)["cdsScreener"])
    , cdsDividendHistory((*aStorage)["cdsDividendHistory"])
    , cdsPurchaseHistory((*aStorage)["cdsPurchaseHistory"])
    , cdsERHistory((*aStorage)["cdsERHistory"])
    , cdsConditionalFormatting((*aStorage)["cdsConditionalFormatting"])
    , cdsIsraelisMapTable((*aStorage)["cdsIsraelisMapTable"])
    , cds4Process((*aStorage)["cds4Process"])
    , cdsDividendHistory4Process((*aStorage)["cdsDividendHistory4Process"])
    , cdsDivMonthlyGraph((*aStorage)["cdsDivMonthlyGraph"])
    , cdsMatrix((*aStorage)["cdsMatrix"])
    , cdsMatrixColoring((*aStorage)["cdsMatrixColoring"])
    , cdsTotalReturns((*aStorage)["cdsTotalReturns"])
    , cdsPortfolioGrowth((*aStorage)["cdsPortfolioGrowth"])
    , cdsInvestments((*aStorage)["cdsInvestments"])
    , cdsActivityReport((*aStorage)["cdsActivityReport"])
    , cdsIncreases((*aStorage)["cdsIncreases"])
    , storage_(std::move(aStorage))
    , folder_(std::move(aDataFolder))
    , programFolder_(std::move(aProgramFolder))
{}

Workspace::~Workspace() = default;

GlobalSettings &Workspace::Settings()
{
    if (!globalSettings_)
        throw std::logic_error("The global settings are used before they were opened");
    return *globalSettings_;
}

void Workspace::OpenGlobalSettings()
{
    globalSettings_ = std::make_unique<GlobalSettings>(folder_.Root(), programFolder_);
}

PortfolioSettings &Workspace::Portfolio()
{
    if (!portfolioSettings_)
        throw std::logic_error("The portfolio settings are used before a portfolio was opened");
    return *portfolioSettings_;
}

void Workspace::OpenPortfolio(const std::string &aName)
{
    // Opening again replaces the folder, the name and the settings of the portfolio that was open
    // before.
    portfolioFolder_ = folder_.PortfolioFolder(aName);
    // The name as its folder spells it, so that every later comparison and record uses one spelling.
    currentPortfolio_ = portfolioFolder_.filename().string();
    portfolioSettings_ = std::make_unique<PortfolioSettings>(portfolioFolder_);
}

std::filesystem::path Workspace::FileOf(const Dataset &aDataset) const
{
    const DatasetSchema &schema = SchemaOf(aDataset.Name());
    switch (schema.location) {
    case FileLocation::DataFolder:
        return folder_.File(schema.fileName);
    case FileLocation::PortfolioFolder:
        // An empty folder means no portfolio has been opened yet.
        if (portfolioFolder_.empty())
            throw DatasetError(aDataset.Name() + " is saved before a portfolio was opened");
        return DataFolder::Entry(portfolioFolder_, schema.fileName);
    case FileLocation::None:
        break;
    }
    throw DatasetError(aDataset.Name() + " is not kept in a file");
}

void Workspace::Save(const Dataset &aDataset) const
{
    if (aggregateShown_ && SchemaOf(aDataset.Name()).location == FileLocation::PortfolioFolder)
        return;
    SaveTo(aDataset, FileOf(aDataset));
}

void Workspace::SaveTo(const Dataset &aDataset, const std::filesystem::path &aFile) const
{
    // Inside a change, the bytes are encoded now and kept back; the file is written only on
    // Commit.
    if (together_ != nullptr)
        together_->Keep(aFile, aDataset.EncodeToPacket());
    else
        SaveDataSet(aDataset, aFile);
}

SaveTogether::SaveTogether(Workspace &aWorkspace)
    : workspace_(aWorkspace)
    , outermost_(aWorkspace.together_ == nullptr)
{
    // Only the outermost SaveTogether registers itself. An inner one leaves the pointer on the
    // outer one, so its saves join the outer list and its own Commit does nothing.
    if (outermost_)
        workspace_.together_ = this;
}

SaveTogether::~SaveTogether()
{
    // Commit may already have cleared the pointer, so it is cleared here only when it still points
    // at this object.
    if (outermost_ && workspace_.together_ == this)
        workspace_.together_ = nullptr;
}

void SaveTogether::Keep(const std::filesystem::path &aFile, std::string aBytes)
{
    for (auto &[file, bytes] : files_)
        if (file == aFile) {
            bytes = std::move(aBytes);
            return;
        }
    files_.emplace_back(aFile, std::move(aBytes));
}

void SaveTogether::Commit()
{
    if (!outermost_ || workspace_.together_ != this)
        return;
    // The pointer is cleared and the list emptied before writing, so a second Commit does nothing.
    // If the write throws, later saves go straight to their files.
    workspace_.together_ = nullptr;
    std::vector<PendingFile> files;
    files.reserve(files_.size());
    for (auto &[file, bytes] : files_)
        files.push_back({file, std::move(bytes)});
    files_.clear();
    WriteFilesTogether(workspace_.Folder().Root(), files);
}

Dataset &Workspace::Get(std::string_view aDatasetName)
{
    // The name is resolved through SchemaOf and the schema's own name is used as the key, so the
    // map is reached with the spelling it was built with.
    return (*storage_)[SchemaOf(aDatasetName).name];
}

} // namespace perennia
