/*
 * Keeps the list of portfolio folders and carries out the operations on them: name checks,
 * creation, opening, the merged All Portfolios view, the included-portfolio checks, renaming,
 * deleting, initialising and copying or moving holdings. names_ is read from the data folder once
 * at construction and then kept in step by each operation. Every operation works on the
 * workspace's shared datasets cds (holdings), cdsPurchaseHistory and cdsScreener, while another
 * portfolio's files go through separate datasets made by LoadOther and written back by SaveOther.
 * Opening runs SwitchTo, then OpenPortfolioFiles, then LoadOpenPortfolio and UpdateScreenerShares,
 * so the screener's stocks column follows the holdings just loaded.
 */
#include "Portfolios.h"

#include "HoldingEdits.h"

#include <DataFiles.h>
#include <DataFolder.h>
#include <DataPacket.h>
#include <DatasetScopes.h>
#include <Ports.h>
#include <ProfileFile.h>
#include <Schema.h>
#include <Settings.h>
#include <Text.h>
#include <Workspace.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace perennia {
namespace {

namespace fs = std::filesystem;

bool IsAllPortfolios(std::string_view aName)
{
    // Trimmed and case-blind, so " all portfolios " counts as the caption too.
    return EqualsNoCase(Trim(aName), AllPortfoliosCaption);
}

// Weighted average price of two lots of the same symbol. Two empty lots keep the price held.
double MergedPrice(double aPrice, double aStocks, double aOtherPrice, double aOtherStocks)
{
    // Example: 100 shares at 10 and 50 at 16 give (16*50 + 10*100) / 150 = 12. The zero guard also
    // catches lots that cancel out, such as 10 and -10 shares.
    const double stocks = aStocks + aOtherStocks;
    if (stocks == 0)
        return aPrice;
    return (aOtherPrice * aOtherStocks + aPrice * aStocks) / stocks;
}

// Merges the incoming holding at aSource's cursor into the one at aTarget's cursor: weighted price, summed
// shares and commissions; every other field keeps the target's value.
void MergeHolding(Dataset &aTarget, const Dataset &aSource)
{
    // All six values are read before the first Set, so the sums use the target's old figures.
    // Example: target 100 @ 10 with commission 5, incoming 50 @ 16 with commission 3, gives 150 @
    // 12 with commission 8.
    const double price = aTarget.AsFloat("price_bought");
    const double stocks = aTarget.AsFloat("stocks");
    const double commissions = aTarget.AsFloat("commissions");
    const double incomingPrice = aSource.AsFloat("price_bought");
    const double incomingStocks = aSource.AsFloat("stocks");
    const double incomingCommissions = aSource.AsFloat("commissions");
    aTarget.Edit();
    aTarget.Set("price_bought", MergedPrice(price, stocks, incomingPrice, incomingStocks));
    aTarget.Set("stocks", stocks + incomingStocks);
    aTarget.Set("commissions", commissions + incomingCommissions);
    aTarget.Post();
}

// Appends a copy of aSource's current record to aTarget, field by name, with a new identity.
void AppendCopy(Dataset &aTarget, const Dataset &aSource)
{
    std::vector<std::pair<std::string, Value>> values;
    // Only fields present in both datasets by name are copied. The rest keep whatever Append gives
    // them.
    for (const FieldDef &field : aTarget.Fields()) {
        if (field.name != "ID" && aSource.FieldIndex(field.name) >= 0)
            values.emplace_back(field.name, aSource.Get(field.name));
    }
    aTarget.Append();
    for (auto &[name, value] : values)
        aTarget.Set(name, std::move(value));
    aTarget.Post();
}

// A portfolio dataset read from another portfolio's folder, apart from the open one.
std::unique_ptr<Dataset> LoadOther(std::string_view aDatasetName, const fs::path &aFolder)
{
    // A missing or invalid file yields an empty dataset of that name, so callers treat it as a
    // portfolio with no records.
    auto dataset = MakeDataset(aDatasetName);
    const fs::path file = DataFolder::Entry(aFolder, SchemaOf(aDatasetName).fileName);
    if (validBinFile(file))
        LoadDataSetFile(file, *dataset);
    return dataset;
}

// Counterpart of LoadOther: the same schema file name, but under aFolder.
void SaveOther(const Workspace &aWorkspace, const Dataset &aDataset, const fs::path &aFolder)
{
    aWorkspace.SaveTo(aDataset, DataFolder::Entry(aFolder, SchemaOf(aDataset.Name()).fileName));
}

// Shows the progress window for the scope's lifetime and holds a ControlsScope on the holdings for
// the same span. On destruction the window is hidden in the body first, and controls_ is released
// afterwards as a member. Copying is deleted so the window is hidden only once.
class ProgressScope
{
public:
    ProgressScope(Interaction &aInteraction, Dataset &aHoldings)
        : interaction_(aInteraction)
        , controls_(aHoldings)
    {
        interaction_.ShowProgress("");
        interaction_.SetProgressBar(0, 100);
        // Lets the window paint before the caller's long work starts.
        interaction_.ProcessEvents();
    }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;
    ~ProgressScope() { interaction_.HideProgress(); }

    void Status(const std::string &aText)
    {
        interaction_.SetProgressText(aText);
        interaction_.ProcessEvents();
    }

private:
    Interaction &interaction_;
    ControlsScope controls_;
};

// Busy is cleared by the destructor, so it is also cleared when the guarded work throws.
class BusyScope
{
public:
    explicit BusyScope(Interaction &aInteraction)
        : interaction_(aInteraction)
    {
        interaction_.SetBusy(true);
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
    ~BusyScope() { interaction_.SetBusy(false); }

private:
    Interaction &interaction_;
};

} // namespace

std::optional<std::string_view> CheckNewPortfolioName(const std::vector<std::string> &aExisting,
                                                      std::string_view aName)
{
    // The order of the checks decides the message. Example: with "stocks" existing, " Stocks " is
    // trimmed and refused as existing; "a/b" passes every check but the last.
    const std::string_view name = Trim(aName);
    if (name.empty())
        return kPortfolioNameMissing;
    if (IsReservedPortfolioName(name))
        return kPortfolioNameReserved;
    if (std::any_of(aExisting.begin(), aExisting.end(),
                    [name](const std::string &aOther) { return EqualsNoCase(aOther, name); }))
        return kPortfolioNameExists;
    if (!IsPlainFolderName(name))
        return kPortfolioNameNotFolder;
    return std::nullopt;
}

Portfolios::Portfolios(Workspace &aWorkspace, Interaction &aInteraction, std::function<bool()> aProcessing)
    : workspace_(aWorkspace)
    , interaction_(aInteraction)
    , processing_(std::move(aProcessing))
    , names_(aWorkspace.Folder().Portfolios())
{}

bool Portfolios::RefuseDuringBatch(std::string_view aMessage)
{
    // With no processing_ callback nothing is ever refused.
    if (!processing_ || !processing_())
        return false;
    interaction_.ShowMessage(aMessage);
    return true;
}

int Portfolios::IndexOfPortfolioTab(std::string_view aName) const
{
    // "General" is checked first, so it shadows a portfolio of that name. Example: names_
    // {"A","B"} gives "b" → 2.
    if (EqualsNoCase(aName, "General"))
        return 0;
    for (size_t i = 0; i < names_.size(); ++i) {
        if (EqualsNoCase(names_[i], aName))
            return static_cast<int>(i) + 1;
    }
    return -1;
}

std::vector<std::string> Portfolios::OtherPortfolios() const
{
    // Compared with LastPortfolio, so while the caption is stored there, every portfolio is
    // returned.
    const std::string current = workspace_.Settings().LastPortfolio();
    std::vector<std::string> others;
    for (const std::string &name : names_)
        if (!EqualsNoCase(name, current))
            others.push_back(name);
    return others;
}

std::optional<std::string> Portfolios::CreatePortfolio(std::string_view aName)
{
    if (RefuseDuringBatch(kCreateDuringBatch))
        return std::nullopt;
    // Folders made by hand since the start count as taken too.
    std::vector<std::string> taken = names_;
    // Duplicates between both lists are harmless to the any_of check.
    for (std::string &name : workspace_.Folder().Portfolios())
        taken.push_back(std::move(name));
    if (const auto refusal = CheckNewPortfolioName(taken, aName)) {
        interaction_.ShowMessage(*refusal);
        return std::nullopt;
    }
    const std::string name(Trim(aName));
    const fs::path folder = workspace_.Folder().Root() / name;
    // This overload throws std::filesystem::error on failure, before names_ or the settings
    // change.
    fs::create_directories(folder);
    ProfileFile::Recreate(DataFolder::Entry(folder, FileNames::kSettings));
    // Read before the push_back, so the new name is not built into items from names_ as well and
    // added twice.
    auto items = IncludedItems();
    names_.push_back(name);
    items.emplace_back(name, true);
    StoreIncluded(items);
    return name;
}

std::optional<std::string> Portfolios::PromptNewPortfolio()
{
    if (RefuseDuringBatch(kCreateDuringBatch))
        return std::nullopt;
    // After each refusal, CreatePortfolio has already shown why, so the loop simply asks again;
    // only Cancel ends it without a name.
    for (;;) {
        const auto answer = interaction_.Prompt("Perennia", "Portfolio name:", "Portfolio");
        if (!answer)
            return std::nullopt;
        if (auto created = CreatePortfolio(*answer))
            return created;
    }
}

void Portfolios::LoadOpenPortfolio()
{
    // Both are emptied, but only the holdings are loaded here. OpenPortfolioFiles loads the
    // transactions afterwards. An invalid holdings file leaves cds empty.
    workspace_.cds.EmptyDataset();
    workspace_.cdsPurchaseHistory.EmptyDataset();
    const fs::path holdings = workspace_.FileOf(workspace_.cds);
    if (validBinFile(holdings))
        LoadDataSetFile(holdings, workspace_.cds);
}

void Portfolios::UpdateScreenerShares()
{
    Dataset &holdings = workspace_.cds;
    Dataset &screener = workspace_.cdsScreener;
    // Both filters are cleared so every screener row is visited and FindKey can find any holding.
    // The position and display scopes restore the screener when the function returns.
    ControlsScope display(screener);
    PositionScope position(screener);
    FilterScope everyHolding(holdings, {});
    FilterScope everySymbol(screener, {});
    const auto events = screener.SuspendEvents();
    for (screener.First(); !screener.Eof(); screener.Next()) {
        // A symbol not held gets 0.
        const double stocks
            = holdings.FindKey({Value(screener.AsString("ticker"))}) ? holdings.AsFloat("stocks") : 0.0;
        // Only null or differing rows are edited, so unchanged rows are not written.
        if (screener.IsNullField("stocks") || screener.AsFloat("stocks") != stocks) {
            screener.Edit();
            screener.Set("stocks", stocks);
            screener.Post();
        }
    }
}

Portfolios::SwitchResult Portfolios::SwitchTo(const std::string &aName)
{
    if (RefuseDuringBatch(kSwitchDuringBatch))
        return SwitchResult::Refused;
    GlobalSettings &settings = workspace_.Settings();
    // An exact, case-sensitive comparison. From the All Portfolios view LastPortfolio holds the
    // caption, so any real name switches.
    if (aName.empty() || aName == settings.LastPortfolio())
        return SwitchResult::Unchanged;

    OpenPortfolioFiles(aName);
    return SwitchResult::Switched;
}

void Portfolios::AdoptNewPortfolio(const std::string &aName)
{
    // Same read-before-push order as CreatePortfolio, but with no batch check here.
    auto items = IncludedItems();
    names_.push_back(aName);
    items.emplace_back(aName, true);
    StoreIncluded(items);
    OpenPortfolioFiles(aName);
}

void Portfolios::OpenPortfolioFiles(const std::string &aName)
{
    GlobalSettings &settings = workspace_.Settings();
    ProgressScope progress(interaction_, workspace_.cds);
    workspace_.OpenPortfolio(aName);
    // Stores the name the workspace settled on, not aName.
    settings.SetLastPortfolio(workspace_.CurrentPortfolio());
    // The aggregate flag is cleared before the datasets are refilled with this portfolio's data.
    workspace_.SetAggregateShown(false);
    progress.Status("Loading portfolio...");
    LoadOpenPortfolio();
    // The screener is saved whether or not the update threw. On a throw the transactions are not
    // loaded.
    try {
        UpdateScreenerShares();
    } catch (...) {
        workspace_.Save(workspace_.cdsScreener);
        throw;
    }
    workspace_.Save(workspace_.cdsScreener);
    progress.Status("Loading purchase history...");
    LoadPersistentDataset(workspace_.FileOf(workspace_.cdsPurchaseHistory), workspace_.cdsPurchaseHistory,
                          FileTest::ValidBinFile);
}

Portfolios::SwitchResult Portfolios::ChoosePortfolioLink(const std::string &aName)
{
    GlobalSettings &settings = workspace_.Settings();
    const SwitchResult result = SwitchTo(aName);
    // Unchanged also forgets the remembered portfolio; only Refused keeps it.
    if (result != SwitchResult::Refused)
        settings.SetLastBeforeAllPortfolios(std::nullopt);
    return result;
}

bool Portfolios::ShowAllPortfolios(bool aForced)
{
    GlobalSettings &settings = workspace_.Settings();
    const std::string last = settings.LastPortfolio();
    // Only a real portfolio is remembered, so a forced rebuild keeps the one remembered before the
    // view.
    if (!IsAllPortfolios(last))
        settings.SetLastBeforeAllPortfolios(last);
    // Already shown and not forced: nothing is rebuilt.
    if (IsAllPortfolios(last) && !aForced)
        return false;

    ProgressScope progress(interaction_, workspace_.cds);
    Dataset &holdings = workspace_.cds;
    Dataset &history = workspace_.cdsPurchaseHistory;
    // Raised before anything is emptied, so that no handler can write the half-built picture over a
    // portfolio's files.
    workspace_.SetAggregateShown(true);
    holdings.EmptyDataset();
    history.EmptyDataset();
    // The transactions are gathered and taken in at once: appending tens of thousands one by one would
    // place each in the dataset's order on its own.
    Packet transactions = history.ToPacket();
    // Column of ID in each packet row, used to renumber rows from different portfolios.
    const size_t idPlace = FieldPlace(history, "ID");
    {
        FilterScope everyHolding(holdings, {});
        for (const std::string &name : names_) {
            if (!IsIncluded(name))
                continue;
            progress.Status("Collecting portfolio " + name);
            const fs::path folder = workspace_.Folder().Root() / name;
            const auto incoming = LoadOther("cds", folder);
            // A portfolio without holdings is skipped before its transactions are read, so it adds
            // none.
            if (incoming->IsEmpty())
                continue;
            {
                const auto events = holdings.SuspendEvents();
                for (incoming->First(); !incoming->Eof(); incoming->Next()) {
                    // Matched by ticker key: an equal ticker is merged with MergeHolding, a new
                    // one is appended.
                    if (holdings.FindKey({incoming->Get("ticker")}))
                        MergeHolding(holdings, *incoming);
                    else
                        AppendCopy(holdings, *incoming);
                }
            }
            Packet moreTransactions = LoadOther("cdsPurchaseHistory", folder)->ToPacket();
            for (auto &row : moreTransactions.rows) {
                // Renumbered in the order gathered so IDs from different files cannot clash.
                // Example: the first portfolio's 3 rows get 1–3, and the next starts at 4.
                row[idPlace] = Value(static_cast<int64_t>(transactions.rows.size() + 1));
                transactions.rows.push_back(std::move(row));
            }
        }
    }
    // The next ID follows the last one given: 7 rows give 8.
    transactions.autoIncValue = static_cast<int32_t>(transactions.rows.size() + 1);
    history.TakePacketData(std::move(transactions));
    // The screener now shows the summed shares of the included portfolios.
    UpdateScreenerShares();
    settings.SetLastPortfolio(AllPortfoliosCaption);
    return true;
}

bool AllPortfoliosViewShown(Workspace &aWorkspace)
{
    // Either the stored last portfolio or the workspace's open name may carry the caption.
    return EqualsNoCase(aWorkspace.Settings().LastPortfolio(), AllPortfoliosCaption)
           || EqualsNoCase(aWorkspace.CurrentPortfolio(), AllPortfoliosCaption);
}

std::vector<std::pair<std::string, bool>> IncludedPortfolioChecks(const std::vector<std::string> &aNames,
                                                                  const std::vector<std::string> &aStored)
{
    std::vector<std::pair<std::string, bool>> items;
    bool anyChecked = false;
    // Example: names {A,B,C} with stored {"b","X"} give A off, B on, C off. Stored {"X"} names
    // none of them, so all three come back on. Stored names that are not portfolios are dropped.
    for (const std::string &name : aNames) {
        const bool checked = std::any_of(aStored.begin(), aStored.end(), [&name](const std::string &aItem) {
            return EqualsNoCase(aItem, name);
        });
        anyChecked = anyChecked || checked;
        items.emplace_back(name, checked);
    }
    if (!anyChecked) {
        for (auto &item : items)
            item.second = true;
    }
    return items;
}

std::vector<std::pair<std::string, bool>> Portfolios::IncludedItems() const
{
    return IncludedPortfolioChecks(names_, workspace_.Settings().IncludedPortfolioItems());
}

bool Portfolios::IsIncluded(std::string_view aName) const
{
    // Rebuilds the whole list on every call; ShowAllPortfolios calls it once per portfolio.
    const auto items = IncludedItems();
    return std::any_of(items.begin(), items.end(), [aName](const auto &aItem) {
        return aItem.second && EqualsNoCase(aItem.first, aName);
    });
}

void Portfolios::StoreIncluded(const std::vector<std::pair<std::string, bool>> &aItems)
{
    // Only checked names are stored. Storing none would read back as all included, through
    // IncludedPortfolioChecks.
    std::vector<std::string> checked;
    for (const auto &[name, included] : aItems) {
        if (included)
            checked.push_back(name);
    }
    workspace_.Settings().SetIncludedPortfolios(checked);
}

std::vector<std::pair<std::string, bool>> Portfolios::ToggleIncluded(std::string_view aName)
{
    auto items = IncludedItems();
    for (auto &item : items) {
        if (EqualsNoCase(item.first, aName))
            item.second = !item.second;
    }
    // Example: only A checked, toggling A leaves none checked, so A is checked again. When the
    // stored list named none, all start checked and toggling A stores every other name.
    if (std::none_of(items.begin(), items.end(), [](const auto &aItem) { return aItem.second; })) {
        for (auto &item : items) {
            if (EqualsNoCase(item.first, aName))
                item.second = true;
        }
    }
    StoreIncluded(items);
    return items;
}

std::optional<Portfolios::Renamed> Portfolios::RenamePortfolio()
{
    if (RefuseDuringBatch(kRenameDuringBatch))
        return std::nullopt;
    const std::string oldName = workspace_.CurrentPortfolio();
    std::string newName;
    for (;;) {
        const auto answer = interaction_.Prompt("Perennia", "Enter new name:", oldName);
        // An unchanged answer cancels. " Stocks" for "Stocks" is not equal here, but is trimmed
        // below and then refused by the tab check as existing.
        if (!answer || *answer == oldName)
            return std::nullopt;
        newName = std::string(Trim(*answer));
        if (newName.empty()) {
            interaction_.ShowMessage(kPortfolioNameMissing);
            continue;
        }
        // The tab lookup covers every existing name, the current one and "General".
        if (IndexOfPortfolioTab(newName) >= 0 || IsAllPortfolios(newName)) {
            interaction_.ShowMessage(kRenameRefused);
            continue;
        }
        break;
    }

    const fs::path oldFolder = workspace_.PortfolioFolder();
    const fs::path newFolder = workspace_.Folder().Root() / newName;
    std::error_code error;
    // The error_code overloads report failure in error instead of throwing, and a failed rename
    // leaves settings and names_ untouched.
    if (!IsPlainFolderName(newName) || fs::exists(newFolder, error)) {
        interaction_.ShowMessage("The portfolio could not be renamed to \"" + newName + "\"");
        return std::nullopt;
    }
    fs::rename(oldFolder, newFolder, error);
    if (error) {
        interaction_.ShowMessage("The portfolio could not be renamed to \"" + newName
                                 + "\": " + error.message());
        return std::nullopt;
    }

    GlobalSettings &settings = workspace_.Settings();
    // In the All Portfolios view LastPortfolio holds the caption, so it is left as is.
    const bool wasCurrent = settings.LastPortfolio() == oldName;
    if (wasCurrent)
        settings.SetLastPortfolio(newName);
    auto items = IncludedItems();
    for (auto &item : items) {
        // Exact-case comparison, matching how names_ is searched below.
        if (item.first == oldName)
            item.first = newName;
    }
    std::replace(names_.begin(), names_.end(), oldName, newName);
    StoreIncluded(items);
    if (settings.LastBeforeAllPortfolios() == oldName)
        settings.SetLastBeforeAllPortfolios(newName);
    // Reopens the workspace under the new folder before the transactions are rewritten and saved.
    workspace_.OpenPortfolio(newName);

    // While the All Portfolios view is shown the transactions in memory are not this portfolio's: its file
    // is rewritten on its own.
    std::unique_ptr<Dataset> ownHistory;
    // In the aggregate view, this portfolio's own file is loaded from the new folder, rewritten
    // and saved back there.
    if (workspace_.AggregateShown())
        ownHistory = LoadOther("cdsPurchaseHistory", newFolder);
    Dataset &history = ownHistory ? *ownHistory : workspace_.cdsPurchaseHistory;
    const auto save = [&] {
        if (ownHistory)
            SaveOther(workspace_, history, newFolder);
        else
            workspace_.Save(history);
    };
    // The transactions are saved on both paths, then any exception is rethrown.
    try {
        ControlsScope display(history);
        PositionScope position(history);
        FilterScope everyTransaction(history, {});
        for (history.First(); !history.Eof(); history.Next()) {
            history.Edit();
            history.Set("portfolio", newName);
            history.Post();
        }
    } catch (...) {
        save();
        throw;
    }
    save();
    return Renamed{oldName, newName};
}

std::optional<Portfolios::Deleted> Portfolios::DeleteCurrentPortfolio()
{
    if (RefuseDuringBatch(kDeleteDuringBatch))
        return std::nullopt;
    const std::string name = workspace_.CurrentPortfolio();
    // Exact-case search. In the All Portfolios view the current name is not a portfolio, so
    // nothing happens.
    const auto place = std::find(names_.begin(), names_.end(), name);
    if (place == names_.end())
        return std::nullopt;
    // With the only portfolio, initialising is offered instead, and nullopt is returned whether or
    // not it ran.
    if (names_.size() == 1) {
        if (interaction_.AskYesNo(kDeleteOnlyPortfolio))
            InitializeTransactions();
        return std::nullopt;
    }
    if (!interaction_.AskYesNo(kDeletePortfolioQuestion))
        return std::nullopt;

    auto items = IncludedItems();
    std::erase_if(items, [&name](const auto &aItem) { return aItem.first == name; });
    StoreIncluded(items);
    // Taken before names_ changes and before the next portfolio is opened.
    const fs::path folder = workspace_.PortfolioFolder();
    names_.erase(place);
    // The datasets in memory still hold the deleted portfolio: nothing may write them back into a folder
    // of that name before the next portfolio is open.
    workspace_.cds.EmptyDataset();
    workspace_.cdsPurchaseHistory.EmptyDataset();
    fs::remove_all(folder);
    // The tab before the deleted one when it was the last tab, otherwise the last tab: either way the
    // portfolio that is now last.
    const std::string opened = names_.back();
    // LastPortfolio still holds the deleted name, so the switch is not Unchanged. The batch check
    // already passed above.
    SwitchTo(opened);
    return Deleted{name, opened};
}

bool Portfolios::InitializeTransactions()
{
    if (RefuseDuringBatch(kInitializeDuringBatch))
        return false;
    if (!interaction_.AskYesNo(kInitializeQuestion))
        return false;
    // In the aggregate view the datasets hold the merged picture and are left alone; only the
    // files are removed.
    if (!workspace_.AggregateShown()) {
        // Emptied in memory too: the holdings are saved after every change, and a later save would bring
        // the deleted holdings back.
        const auto events = workspace_.cds.SuspendEvents();
        workspace_.cds.EmptyDataset();
        workspace_.cdsPurchaseHistory.EmptyDataset();
    }
    const fs::path folder = workspace_.PortfolioFolder();
    // Only existing files are removed; this fs::remove overload throws on failure.
    for (std::string_view file : {FileNames::kPurchaseHistory, FileNames::kPortfolio}) {
        const fs::path path = DataFolder::Entry(folder, file);
        if (fs::exists(path))
            fs::remove(path);
    }
    Dataset &screener = workspace_.cdsScreener;
    try {
        ControlsScope display(screener);
        PositionScope position(screener);
        FilterScope everySymbol(screener, {});
        const auto events = screener.SuspendEvents();
        // The screener is zeroed and then saved on both paths, with the exception rethrown.
        for (screener.First(); !screener.Eof(); screener.Next()) {
            if (screener.AsFloat("stocks") != 0) {
                screener.Edit();
                screener.Set("stocks", 0.0);
                screener.Post();
            }
        }
    } catch (...) {
        workspace_.Save(screener);
        throw;
    }
    workspace_.Save(screener);
    return true;
}

void Portfolios::CopyHoldingsTo(const std::string &aTarget, const std::vector<std::string> &aTickers)
{
    const auto target = workspace_.Folder().FindPortfolio(aTarget);
    // Naming the open portfolio, or one that cannot be found, throws before any change.
    if (!target || EqualsNoCase(*target, workspace_.CurrentPortfolio()))
        throw std::invalid_argument("There is no other portfolio named \"" + aTarget + "\"");
    const fs::path folder = workspace_.Folder().Root() / *target;
    BusyScope busy(interaction_);
    Dataset &holdings = workspace_.cds;
    Dataset &history = workspace_.cdsPurchaseHistory;
    ControlsScope holdingsDisplay(holdings);
    ControlsScope historyDisplay(history);
    PositionScope holdingsPosition(holdings);
    // Cleared so FindKey sees every holding, whatever filter the view had.
    FilterScope everyHolding(holdings, {});

    // The other portfolio's holdings and transactions are one change.
    SaveTogether together(workspace_);
    std::vector<std::string> copied;
    const auto targetHoldings = LoadOther("cds", folder);
    for (const std::string &ticker : aTickers) {
        if (!holdings.FindKey({Value(ticker)}))
            continue;
        // cds's own spelling of the ticker is kept, to filter the transactions below.
        copied.push_back(holdings.AsString("ticker"));
        if (targetHoldings->Locate("ticker", Value(copied.back()), LocateOptions{false, false}))
            MergeHolding(*targetHoldings, holdings);
        else
            AppendCopy(*targetHoldings, holdings);
    }
    // The target's holdings are saved before its transactions are loaded.
    SaveOther(workspace_, *targetHoldings, folder);

    const auto targetHistory = LoadOther("cdsPurchaseHistory", folder);
    {
        PositionScope historyPosition(history);
        FilterScope transactions(history, {});
        for (const std::string &ticker : copied) {
            // One filter per copied ticker. Each transaction is appended with a new ID, and its
            // portfolio field is set to the target's folder name.
            transactions.Set("symbol=" + QuotedText(ticker));
            for (history.First(); !history.Eof(); history.Next()) {
                AppendCopy(*targetHistory, history);
                targetHistory->Edit();
                targetHistory->Set("portfolio", *target);
                targetHistory->Post();
            }
        }
    }
    SaveOther(workspace_, *targetHistory, folder);
    // Commits only after both files are saved; an exception before this point skips the commit.
    together.Commit();
    interaction_.ShowMessage("Stocks were transferred to " + aTarget);
}

void Portfolios::MoveHoldingsTo(const std::string &aTarget, const std::vector<std::string> &aTickers)
{
    // What arrives there and what leaves here are one change: a kill never leaves a holding in both or
    // in neither.
    SaveTogether together(workspace_);
    // If the copy throws, the holdings are not deleted here and the outer commit is not reached.
    CopyHoldingsTo(aTarget, aTickers);
    DeleteHoldings(workspace_, aTickers);
    together.Commit();
}

} // namespace perennia
