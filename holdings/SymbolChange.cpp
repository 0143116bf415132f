/*
 * Renames a ticker symbol, or applies a share split, across the screener and the holdings and
 * transaction files of every portfolio in the data folder. ApplySymbolChange loads each
 * portfolio's files separately from the open workspace. For each one it rewrites the transactions
 * first and then the holdings, so that FollowTransactions can derive cost and commissions from
 * transactions that are already rewritten. It then checks the screener rewrite on a copy, backs up
 * the changed portfolios, saves everything inside one SaveTogether, and reloads the open
 * portfolio. SymbolChangeForm holds the window's field state. ContinueSymbolChange gates the
 * action, asks for confirmation, fetches a price and turns std::invalid_argument into a message.
 */
#include "SymbolChange.h"

#include "AddStock.h"
#include "Backups.h"
#include "Commissions.h"
#include "Portfolios.h"
#include "StockWindow.h"

#include <DataFiles.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <DatasetScopes.h>
#include <HoldingCalculator.h>
#include <Ports.h>
#include <Rounding.h>
#include <Schema.h>
#include <Settings.h>
#include <Text.h>
#include <ValueLimits.h>
#include <Workspace.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// A field that holds no double (null, text or an integer) reads as 0, so a missing share count or
// total counts as none.
double NumberIn(const Dataset::Record &aRow, size_t aField)
{
    const auto *value = std::get_if<double>(&aRow[aField]);
    return value != nullptr ? *value : 0.0;
}

// The place of the first record whose aField is aText exactly (every record, whatever the filter).
std::optional<size_t> FindExactly(const Dataset &aDataset, std::string_view aField, std::string_view aText)
{
    const size_t field = FieldPlace(aDataset, aField);
    for (size_t i = 0; i < aDataset.RecordCount(); ++i) {
        const auto *text = std::get_if<TextValue>(&aDataset.RecordAt(i)[field]);
        // A null or non-text field never matches, and only the first match is returned, so any
        // later duplicate is left alone.
        if (text != nullptr && *text == aText)
            return i;
    }
    return std::nullopt;
}

// Two share counts that are the same but for the noise of binary fractions.
bool SameShares(double aLeft, double aRight)
{
    // The tolerance is relative to aRight, with a floor of 1e-9. For aRight = 1000 two counts
    // within 1e-6 are the same; for aRight = 0.5 they must be within 1e-9.
    return std::fabs(aLeft - aRight) <= 1e-9 * std::max(1.0, std::fabs(aRight));
}

// Because every file is rewritten in memory before any is written, a throw here ends the whole
// change with nothing saved.
void Require(std::string_view aWhat, double aValue)
{
    if (const std::optional<std::string> problem = AmountProblem(aWhat, aValue))
        throw std::invalid_argument(*problem);
}

// The yield of the row being edited from its own dividend, frequency and price, as the price batch works it
// out; a fund's yield comes from its fund page and stays.
void ApplyYieldRule(Dataset &aDataset, bool aFund)
{
    // Worked example: frequency 4, next dividend 0.5 and price 40 give 4 × 0.5 / 40 × 100 = 5.00.
    // A zero in any input, or a fund, leaves the stored yield. Call it after SetNameAndPrice so
    // that a new price feeds the yield.
    const double lastPrice = aDataset.AsFloat("last_price");
    const double nextDividend = aDataset.AsFloat("next_dividend");
    const int64_t frequency = aDataset.AsInteger("dividend_frequency");
    if (nextDividend > 0 && frequency > 0 && lastPrice > 0 && !aFund)
        aDataset.Set("dividend_yield",
                     RoundToCents(static_cast<double>(frequency) * nextDividend / lastPrice * 100));
}

void SetNameAndPrice(Dataset &aDataset, const SymbolChangeRequest &aRequest)
{
    // The name is always replaced by the new symbol's name. The price is replaced only when
    // positive, so a price of 0 (none found) keeps the stored last_price.
    aDataset.Set("company_name", aRequest.identity.name);
    if (aRequest.price > 0)
        aDataset.Set("last_price", aRequest.price);
}

double NewShares(const SymbolChangeRequest &aRequest, double aShares)
{
    // A rename leaves the count as it is. With ratioFrom 1 and ratioTo 2, a count of 100 becomes
    // 200.
    return aRequest.split ? ScaleShares(aShares, aRequest.ratioFrom, aRequest.ratioTo) : aShares;
}

// One portfolio's files, read apart from the open portfolio and rewritten in memory.
struct PortfolioRewrite
{
    std::string name;
    fs::path folder;
    std::unique_ptr<Dataset> holdings;
    std::unique_ptr<Dataset> history;
    // These count changed records. A portfolio where both are 0 is dropped, and a single file at 0
    // is not written.
    size_t holdingsChanged = 0;
    size_t historyChanged = 0;
};

std::unique_ptr<Dataset> LoadIfValid(std::string_view aDatasetName, const fs::path &aFile)
{
    // When the file fails validBinFile, an empty dataset of that name is returned, so a portfolio
    // without the file simply has nothing to rewrite.
    auto dataset = MakeDataset(aDatasetName);
    if (validBinFile(aFile))
        LoadDataSetFile(aFile, *dataset);
    return dataset;
}

// The transactions of the old symbol: scaled for a split (the total stays, the price per share follows),
// else renamed. Returns how many changed.
size_t RewriteTransactions(Dataset &aHistory, const SymbolChangeRequest &aRequest)
{
    // The places are collected before any edit, so editing one record cannot disturb the scan.
    const size_t symbol = FieldPlace(aHistory, "symbol");
    std::vector<size_t> places;
    for (size_t i = 0; i < aHistory.RecordCount(); ++i) {
        const auto *text = std::get_if<TextValue>(&aHistory.RecordAt(i)[symbol]);
        if (text != nullptr && *text == aRequest.fromSymbol)
            places.push_back(i);
    }
    if (!aRequest.split) {
        // Renaming changes no place in the buy-date order: the places stay good while editing.
        for (const size_t place : places) {
            aHistory.MoveTo(place);
            aHistory.Edit();
            aHistory.Set("symbol", aRequest.toSymbol);
            aHistory.Post();
        }
        return places.size();
    }
    const size_t sharesField = FieldPlace(aHistory, "shares");
    const size_t totalField = FieldPlace(aHistory, "total_price");
    for (const size_t place : places) {
        const Dataset::Record &row = aHistory.RecordAt(place);
        // Values are read from the stored record before Edit. Only shares and share_price change;
        // total_price stays.
        const double shares = NewShares(aRequest, NumberIn(row, sharesField));
        const double total = NumberIn(row, totalField);
        Require("The number of shares", shares);
        aHistory.MoveTo(place);
        aHistory.Edit();
        aHistory.Set("shares", shares);
        // Example: 10 shares totalling 500, with ratioFrom 1 and ratioTo 2, become 20 shares at
        // 25. A count of 0 leaves the old share_price.
        if (shares != 0)
            aHistory.Set("share_price", total / shares);
        aHistory.Post();
    }
    return places.size();
}

// The holdings of one portfolio; the transactions are rewritten already.
size_t RewriteHoldings(PortfolioRewrite &aPortfolio, const SymbolChangeRequest &aRequest)
{
    // Returns 0 when the old symbol is not held, 1 for a rewrite in place, and 2 for a merge (one
    // row updated, one deleted). It must run after RewriteTransactions.
    Dataset &holdings = *aPortfolio.holdings;
    const std::optional<size_t> oldPlace = FindExactly(holdings, "ticker", aRequest.fromSymbol);
    if (!oldPlace)
        return 0;
    holdings.MoveTo(*oldPlace);
    const double oldStocks = holdings.AsFloat("stocks");
    const double oldPrice = holdings.AsFloat("price_bought");
    const double oldCommissions = holdings.AsFloat("commissions");
    const double oldIncome = holdings.AsFloat("income");
    // The old row's ID is kept so the row can be found again by ID after the target row is edited
    // and posted.
    const Value oldId = holdings.Get("ID");
    const double n = NewShares(aRequest, oldStocks);
    Require("The number of shares held", n);

    // A split keeps the same row. A rename looks for a row already holding the new symbol,
    // compared exactly.
    const std::optional<size_t> newPlace
        = aRequest.split ? oldPlace : FindExactly(holdings, "ticker", aRequest.toSymbol);
    if (newPlace && !aRequest.split) {
        // A merge into a held symbol: the lots are averaged, commissions and income added.
        holdings.MoveTo(*newPlace);
        const double stocks = holdings.AsFloat("stocks");
        const double total = stocks + n;
        // Weighted average: 10 held at 20 plus 30 moved at 40 gives (200 + 1200) / 40 = 35. A
        // combined count of 0 keeps the target's price.
        const double price = total != 0 ? (holdings.AsFloat("price_bought") * stocks + oldPrice * n) / total
                                        : holdings.AsFloat("price_bought");
        Require("The number of shares held", total);
        holdings.Edit();
        holdings.Set("stocks", total);
        holdings.Set("income", holdings.AsFloat("income") + oldIncome);
        SetNameAndPrice(holdings, aRequest);
        // The transactions are already renamed, so those of toSymbol now include both lots. The
        // summed commissions are only the fallback for when they do not add up.
        FollowTransactions(holdings, *aPortfolio.history, aRequest.toSymbol, price,
                           holdings.AsFloat("commissions") + oldCommissions);
        // On a merge the target's own industry decides the fund rule, since only its name and
        // price are replaced.
        ApplyYieldRule(holdings, holdings.AsString("industry") == "ETF");
        holdings.Post();
        // The old row is deleted only after the merged row is posted. If its ID is no longer
        // found, nothing is deleted.
        if (holdings.Locate("ID", oldId))
            holdings.Delete();
        return 2;
    }
    // The cursor is still on the old symbol's row, where MoveTo left it.
    holdings.Edit();
    holdings.Set("stocks", n);
    SetNameAndPrice(holdings, aRequest);
    if (!aRequest.split) {
        holdings.Set("ticker", aRequest.toSymbol);
        holdings.Set("industry", aRequest.identity.industry);
    }
    // A split keeps the cost basis: 100 bought at 50 becomes 200 at 50 × 100 / 200 = 25. A rename
    // keeps the old price.
    const double price = aRequest.split && n != 0 ? oldPrice * oldStocks / n : oldPrice;
    FollowTransactions(holdings, *aPortfolio.history, aRequest.toSymbol, price, oldCommissions);
    // For a rename the industry was just taken from the new identity, so that identity decides
    // whether the yield is kept as a fund's.
    ApplyYieldRule(holdings, holdings.AsString("industry") == "ETF");
    holdings.Post();
    return 1;
}

// The screener row of the old symbol, with the screener's own share count; returns how many rows changed.
size_t RewriteScreener(Dataset &aScreener, const SymbolChangeRequest &aRequest)
{
    const std::optional<size_t> oldPlace = FindExactly(aScreener, "ticker", aRequest.fromSymbol);
    if (!oldPlace)
        return 0;
    // Here the fund rule follows the new identity's stock type, not the row's industry as in the
    // holdings.
    const bool fund = aRequest.identity.stockType == ETF;
    aScreener.MoveTo(*oldPlace);
    const Value oldId = aScreener.Get("ID");
    const double n = NewShares(aRequest, aScreener.AsFloat("stocks"));
    Require("The number of shares held", n);
    // The screener's symbols are unique without regard to case.
    const bool merge = !aRequest.split && aScreener.Locate("ticker", Value(aRequest.toSymbol));
    // A screener merge only adds the share counts; it has no price or commissions to average.
    if (merge) {
        const double stocks = aScreener.AsFloat("stocks") + n;
        Require("The number of shares held", stocks);
        aScreener.Edit();
        aScreener.Set("stocks", stocks);
        SetNameAndPrice(aScreener, aRequest);
        ApplyYieldRule(aScreener, fund);
        aScreener.Post();
        if (aScreener.Locate("ID", oldId))
            aScreener.Delete();
        return 2;
    }
    // Locate may have moved the cursor, so it is set back on the old row before editing.
    aScreener.MoveTo(*oldPlace);
    aScreener.Edit();
    aScreener.Set("stocks", n);
    SetNameAndPrice(aScreener, aRequest);
    if (!aRequest.split) {
        aScreener.Set("ticker", aRequest.toSymbol);
        aScreener.Set("industry", aRequest.identity.industry);
    }
    ApplyYieldRule(aScreener, fund);
    aScreener.Post();
    return 1;
}

std::string Relative(const Workspace &aWorkspace, const fs::path &aFile)
{
    // generic_string gives "/" between names on every platform, so the reported paths look the
    // same everywhere.
    return fs::relative(aFile, aWorkspace.Folder().Root()).generic_string();
}

} // namespace

std::string SymbolDetails(std::string_view aSymbol, const CompanyIdentity &aIdentity)
{
    return "Ticker: " + std::string(aSymbol) + "\nCompany: " + aIdentity.name
           + "\nSector: " + aIdentity.industry;
}

double ScaleShares(double aShares, double aRatioFrom, double aRatioTo)
{
    // No rounding is done. A ratioFrom of 0 is kept out by SymbolChangeProblem.
    return aShares * aRatioTo / aRatioFrom;
}

std::optional<std::string> SymbolChangeProblem(const SymbolChangeRequest &aRequest)
{
    // The checks run in order and the first problem found is the one reported. Symbols made only
    // of spaces count as missing.
    if (Trim(aRequest.fromSymbol).empty() || Trim(aRequest.toSymbol).empty())
        return std::string(kSymbolMissing);
    if (auto problem = SymbolProblem(aRequest.toSymbol))
        return problem;
    // An empty name means the new symbol was never successfully looked up.
    if (aRequest.identity.name.empty())
        return std::string(kGetNewTickerInfo);
    if (aRequest.split) {
        // A split compares the symbols exactly, while a rename is refused when the two differ only
        // in case.
        if (aRequest.toSymbol != aRequest.fromSymbol)
            return "A split keeps the symbol: the new symbol must be " + aRequest.fromSymbol;
        // The negated test also refuses NaN, since every comparison with NaN is false.
        for (const double value : {aRequest.ratioFrom, aRequest.ratioTo})
            if (!(value > 0 && value <= kLargestSplitRatio))
                return std::string(kRatioProblem);
    } else if (EqualsNoCase(aRequest.toSymbol, aRequest.fromSymbol)) {
        return std::string(kSameSymbol);
    }
    // A price of 0 is accepted and means none was found.
    if (!std::isfinite(aRequest.price) || aRequest.price < 0)
        return "The price of " + aRequest.toSymbol + " is not a price";
    return std::nullopt;
}

void FollowTransactions(Dataset &aHoldings, Dataset &aTransactions, std::string_view aTicker, double aPrice,
                        double aCommissions)
{
    // The count is read from the holding being edited, so stocks must already be set.
    const double shares = aHoldings.AsFloat("stocks");
    DerivedHolding derived;
    {
        // The filter holds only inside this block and is removed before TotalRecordCount is read.
        const FilterScope symbol(aTransactions, PurchaseHistoryFilter(aTicker));
        derived = DeriveHolding(aTransactions);
    }
    // Example: a holding of 200 whose transactions sum to 120 + 80 takes the derived average price
    // and commissions. If they sum to 150, aPrice and aCommissions are used.
    const bool follows
        = aTransactions.TotalRecordCount() > 0 && derived.shares != 0 && SameShares(derived.shares, shares);
    const double price = follows ? derived.averagePrice : aPrice;
    const double commissions = follows ? derived.commissions : aCommissions;
    // Both values are checked before either is set, so a bad amount leaves the row unchanged.
    Require("The average price", price);
    Require("The commissions", commissions);
    aHoldings.Set("price_bought", price);
    aHoldings.Set("commissions", commissions);
}

std::optional<CompanyIdentity> StoredIdentity(Workspace &aWorkspace, std::string_view aSymbol)
{
    const auto identityAt = [](const Dataset &aDataset, size_t aPlace) {
        const Dataset::Record &row = aDataset.RecordAt(aPlace);
        const auto text = [&](std::string_view aField) {
            const auto *value = std::get_if<TextValue>(&row[FieldPlace(aDataset, aField)]);
            return value != nullptr ? value->Str() : std::string();
        };
        // A missing or negative stock_type reads as REGULAR.
        const auto *kind = std::get_if<int64_t>(&row[FieldPlace(aDataset, "stock_type")]);
        return CompanyIdentity{text("company_name"), text("industry"),
                               kind != nullptr && *kind >= 0 ? static_cast<int>(*kind) : REGULAR};
    };
    Dataset &screener = aWorkspace.cdsScreener;
    // The screener's filter is lifted for this scope, so a symbol hidden by it is still found.
    const FilterScope everySymbol(screener, {});
    if (const std::optional<size_t> place = FindExactly(screener, "ticker", aSymbol))
        return identityAt(screener, *place);
    const DataFolder &folder = aWorkspace.Folder();
    // The portfolios are read from their saved files in the folder's own order, and the first one
    // holding the symbol wins.
    for (const std::string &name : folder.Portfolios()) {
        const auto holdings
            = LoadIfValid("cds", DataFolder::Entry(folder.PortfolioFolder(name), FileNames::kPortfolio));
        if (const std::optional<size_t> place = FindExactly(*holdings, "ticker", aSymbol))
            return identityAt(*holdings, *place);
    }
    return std::nullopt;
}

std::vector<RewrittenFile> ApplySymbolChange(Workspace &aWorkspace, const SymbolChangeRequest &aRequest,
                                             Date aToday)
{
    // The request is checked again here, so a caller that skips SymbolChangeProblem still cannot
    // write a bad change.
    if (const std::optional<std::string> problem = SymbolChangeProblem(aRequest))
        throw std::invalid_argument(*problem);
    const DataFolder &folder = aWorkspace.Folder();

    // Every file is rewritten in memory first, so that an amount that cannot be stored stops the change
    // before anything is written.
    std::vector<PortfolioRewrite> portfolios;
    // In name order, so that what is said of the files is the same on every machine.
    std::vector<std::string> names = folder.Portfolios();
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        PortfolioRewrite portfolio;
        portfolio.name = name;
        portfolio.folder = folder.PortfolioFolder(name);
        portfolio.holdings = LoadIfValid("cds", DataFolder::Entry(portfolio.folder, FileNames::kPortfolio));
        portfolio.history = LoadIfValid("cdsPurchaseHistory",
                                        DataFolder::Entry(portfolio.folder, FileNames::kPurchaseHistory));
        // Transactions are rewritten before holdings because FollowTransactions in RewriteHoldings
        // reads the rewritten history.
        portfolio.historyChanged = RewriteTransactions(*portfolio.history, aRequest);
        const CommissionPlan plan = LoadCommissionPlan(PortfolioSettings(portfolio.folder));
        // Calculated fields use this portfolio's own commission plan. The plan is captured by
        // value so it outlives the loop iteration.
        portfolio.holdings->OnCalcFields = [plan](Dataset &aHoldings) {
            CalculateHoldingFields(aHoldings, [&plan](double aStocks, double aCost) {
                return CalculateCommissions(aStocks, aCost, CommissionMode::Selected, plan);
            });
        };
        portfolio.holdingsChanged = RewriteHoldings(portfolio, aRequest);
        if (portfolio.holdingsChanged > 0)
            UpdatePortions(*portfolio.holdings, {});
        // Portfolios that touch neither file are dropped, so they are neither backed up nor
        // written.
        if (portfolio.holdingsChanged > 0 || portfolio.historyChanged > 0)
            portfolios.push_back(std::move(portfolio));
    }

    Dataset &screener = aWorkspace.cdsScreener;
    // A list's filter narrows what it shows, not what the rewrite changes.
    const FilterScope everySymbol(screener, {});
    const bool inScreener = FindExactly(screener, "ticker", aRequest.fromSymbol).has_value();
    if (!inScreener && portfolios.empty())
        throw std::invalid_argument(aRequest.fromSymbol + " is in neither the screener nor any portfolio");
    if (inScreener) {
        // Checked on a copy: the open screener changes only once nothing can stop the change.
        auto check = MakeDataset("cdsScreener");
        // A throw from the copy's rewrite stops the change before any backup or write.
        check->CopyDataFrom(screener);
        RewriteScreener(*check, aRequest);
    }

    // The backups run only after every in-memory rewrite has passed its checks.
    for (const PortfolioRewrite &portfolio : portfolios)
        BackupPortfolio(portfolio.folder, true, 0, aToday);

    std::vector<RewrittenFile> written;
    SaveTogether together(aWorkspace);
    if (inScreener) {
        const ControlsScope display(screener);
        const PositionScope position(screener);
        // Only now is the live screener changed, once every check has passed.
        const size_t changed = RewriteScreener(screener, aRequest);
        aWorkspace.Save(screener);
        written.push_back({Relative(aWorkspace, aWorkspace.FileOf(screener)), changed});
    }
    for (const PortfolioRewrite &portfolio : portfolios) {
        if (portfolio.holdingsChanged > 0) {
            const fs::path file = DataFolder::Entry(portfolio.folder, FileNames::kPortfolio);
            aWorkspace.SaveTo(*portfolio.holdings, file);
            written.push_back({Relative(aWorkspace, file), portfolio.holdingsChanged});
        }
        if (portfolio.historyChanged > 0) {
            const fs::path file = DataFolder::Entry(portfolio.folder, FileNames::kPurchaseHistory);
            aWorkspace.SaveTo(*portfolio.history, file);
            written.push_back({Relative(aWorkspace, file), portfolio.historyChanged});
        }
    }
    // Commit runs after every save has returned. An exception from a save leaves this line
    // unreached.
    together.Commit();

    // The open portfolio is read again from its rewritten files.
    if (aWorkspace.HasPortfolio() && !aWorkspace.AggregateShown()) {
        for (const PortfolioRewrite &portfolio : portfolios) {
            // The portfolio names are compared ignoring case.
            if (!EqualsNoCase(portfolio.name, aWorkspace.CurrentPortfolio()))
                continue;
            for (Dataset *dataset : {&aWorkspace.cds, &aWorkspace.cdsPurchaseHistory}) {
                const ControlsScope display(*dataset);
                dataset->EmptyDataset();
                const fs::path file = aWorkspace.FileOf(*dataset);
                // If a rewritten file fails validBinFile, the dataset is left empty.
                if (validBinFile(file))
                    LoadDataSetFile(file, *dataset);
            }
        }
    }
    return written;
}

// --- The window's rules ------------------------------------------------------------------------------

SymbolChangeForm::SymbolChangeForm(IdentifySymbolFn aIdentify)
    : identify_(std::move(aIdentify))
{}

void SymbolChangeForm::FromSymbolEdited(std::string_view aText)
{
    // Typing only upper-cases the text; no lookup runs until the field is left.
    fromSymbol_ = ToUpperAscii(aText);
}

void SymbolChangeForm::ToSymbolEdited(std::string_view aText)
{
    const std::string text = ToUpperAscii(aText);
    // Only a real change clears the check, so retyping the same symbol keeps its lookup.
    if (text != toSymbol_)
        newSymbolChecked_ = false;
    toSymbol_ = text;
}

void SymbolChangeForm::FromSymbolLeft()
{
    // The details are cleared first, so a failed or impossible lookup leaves none shown.
    fromDetails_.clear();
    if (Trim(fromSymbol_).empty() || !identify_)
        return;
    const CompanyIdentity identity = identify_(fromSymbol_);
    if (!identity.name.empty())
        fromDetails_ = SymbolDetails(fromSymbol_, identity);
}

void SymbolChangeForm::ToSymbolLeft()
{
    toDetails_.clear();
    newIdentity_ = {};
    if (Trim(toSymbol_).empty() || !identify_)
        return;
    const CompanyIdentity identity = identify_(toSymbol_);
    // An empty name counts as a failed lookup: the identity stays empty and the symbol stays
    // unchecked.
    if (identity.name.empty())
        return;
    newIdentity_ = identity;
    toDetails_ = SymbolDetails(toSymbol_, identity);
    newSymbolChecked_ = true;
    // Entering the symbol to change ticks Split and disables the new-symbol field.
    toEnabled_ = toSymbol_ != fromSymbol_;
    split_ = toSymbol_ == fromSymbol_;
}

void SymbolChangeForm::SplitClicked(bool aChecked)
{
    if (aChecked) {
        // Without a symbol to change, ticking does nothing and Split stays off.
        if (Trim(fromSymbol_).empty())
            return;
        // The new symbol is looked up as when it is left: a split without the symbol's details would write
        // an empty name into every holding.
        if (toSymbol_ != fromSymbol_ || !newSymbolChecked_) {
            toSymbol_ = fromSymbol_;
            newSymbolChecked_ = false;
            // If this lookup fails, newSymbolChecked_ stays false and Request refuses the change.
            ToSymbolLeft();
        }
        split_ = true;
        toEnabled_ = false;
        return;
    }
    // Unticking clears every part of the new-symbol side, so it must be entered and looked up
    // again.
    split_ = false;
    toSymbol_.clear();
    toDetails_.clear();
    newIdentity_ = {};
    toEnabled_ = true;
    newSymbolChecked_ = false;
}

std::optional<SymbolChangeRequest> SymbolChangeForm::Request(Interaction &aInteraction) const
{
    if (!newSymbolChecked_) {
        aInteraction.ShowMessage(kGetNewTickerInfo);
        return std::nullopt;
    }
    // The price is 0 here; ContinueSymbolChange fills it in after the confirmation.
    SymbolChangeRequest request{fromSymbol_, toSymbol_, split_, ratioFrom, ratioTo, newIdentity_, 0};
    if (const std::optional<std::string> problem = SymbolChangeProblem(request)) {
        aInteraction.ShowMessage(*problem);
        return std::nullopt;
    }
    return request;
}

std::optional<std::vector<RewrittenFile>>
ContinueSymbolChange(Workspace &aWorkspace, Interaction &aInteraction, const SymbolChangeForm &aForm,
                     const PriceOfSymbol &aPrice, bool aBatchRunning, Date aToday)
{
    if (aBatchRunning) {
        aInteraction.ShowMessage(kSymbolChangeDuringBatch);
        return std::nullopt;
    }
    if (aWorkspace.AggregateShown() || AllPortfoliosViewShown(aWorkspace)) {
        aInteraction.ShowMessage(kSymbolChangeInAllPortfolios);
        return std::nullopt;
    }
    std::optional<SymbolChangeRequest> request = aForm.Request(aInteraction);
    if (!request || !aInteraction.AskYesNo(kNewTickerInfoCorrect))
        return std::nullopt;
    aInteraction.SetBusy(true);
    try {
        // Without a price function, or when it returns NaN, infinity or a negative number, the
        // price becomes 0 and the stored prices stay.
        request->price = aPrice ? aPrice(request->toSymbol) : 0;
        if (!std::isfinite(request->price) || request->price < 0)
            request->price = 0;
        std::vector<RewrittenFile> written = ApplySymbolChange(aWorkspace, *request, aToday);
        aInteraction.SetBusy(false);
        return written;
    } catch (const std::invalid_argument &error) {
        aInteraction.SetBusy(false);
        aInteraction.ShowMessage(error.what());
        return std::nullopt;
    } catch (...) {
        aInteraction.SetBusy(false);
        throw;
    }
}

} // namespace perennia
