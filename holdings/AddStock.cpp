/*
 * Adds a symbol to the screener, and with a dated, priced purchase also as a holding, by running a
 * financial-info batch on one prepared row. AddToScreener and AddToPortfolio clean the entry, stop
 * when the symbol is already present, and call ProcessNewStock. ProcessNewStock refuses while the
 * engine is busy, for a bad stock or a cash problem; otherwise it looks the company up and
 * prepares the engine on a view of only that ticker. It then fills cds4Process with a single row
 * and starts the batch. AddingProgress keeps the progress display up from the lookup until
 * ProcessNewStock returns.
 */
#include "AddStock.h"

#include "Transactions.h"

#include <BatchEngine.h>
#include <Calendar.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <DividendHistory.h>
#include <GridView.h>
#include <Ports.h>
#include <Schema.h>
#include <Settings.h>
#include <Text.h>
#include <ValueLimits.h>
#include <Workspace.h>

namespace perennia {
namespace {

// Shown from the start of an add until its batch is over, whatever ends it.
class AddingProgress
{
public:
    // Events are processed so the message and bar show before the lookup that follows can block.
    AddingProgress(Interaction &aInteraction, const std::string &aTicker)
        : interaction_(aInteraction)
    {
        interaction_.ShowProgress("Adding symbol " + aTicker + "...");
        interaction_.SetProgressBar(0, 100);
        interaction_.ProcessEvents();
    }
    AddingProgress(const AddingProgress &) = delete;
    AddingProgress &operator=(const AddingProgress &) = delete;
    // The progress is hidden on every return path, including exceptions.
    ~AddingProgress() { interaction_.HideProgress(); }

private:
    Interaction &interaction_;
};

// A given identity wins; with no identify function the identity is empty, which ProcessNewStock
// treats as not found.
CompanyIdentity IdentityOf(const AddStockServices &aServices, const NewStock &aStock)
{
    if (aStock.identity)
        return *aStock.identity;
    return aServices.identify ? aServices.identify(aStock.ticker) : CompanyIdentity{};
}

// Cleans the entry, writes it back and says when nothing is left.
bool ReadEntry(const AddStockServices &aServices, std::string &aEntry, std::string &aTicker)
{
    // The entry is written back cleaned even when it is then refused.
    aEntry = CleanSymbolEntry(aEntry);
    aTicker = aEntry;
    if (Trim(aTicker).empty()) {
        aServices.interaction.ShowMessage(kSymbolMissing);
        return false;
    }
    if (const auto problem = SymbolProblem(aTicker)) {
        aServices.interaction.ShowMessage(*problem);
        return false;
    }
    return true;
}

} // namespace

// Only the space character is removed: "ab c" becomes "ABC", while tabs stay.
std::string CleanSymbolEntry(std::string_view aEntry)
{
    std::string cleaned;
    for (const char c : aEntry)
        if (c != ' ')
            cleaned += c;
    return ToUpperAscii(cleaned);
}

std::string SymbolNotFoundMessage(std::string_view aTicker)
{
    // The lines are joined with "\r\n".
    return "There was a problem retrieving the name of symbol: " + std::string(aTicker) + "\r\n"
           + "Make sure this symbol exists in Google Finance" + "\r\n"
           + "Try adding a required prefix to the symbol";
}

std::optional<std::string> NewStockProblem(const NewStock &aStock, double aCommission)
{
    if (auto problem = SymbolProblem(aStock.ticker))
        return problem;
    // No shares and no price means a screener-only add, for which only the symbol is checked.
    if (aStock.shares == 0 && aStock.sharePrice == 0)
        return std::nullopt;
    // The negated test also refuses NaN as well as zero and negative share counts.
    if (!(aStock.shares > 0))
        return std::string(kPurchaseNeedsShares);
    // Without a date only the holding's figures are kept, no transaction.
    const Date when = aStock.when == Date{} ? kFirstFileDay : aStock.when;
    // The date only feeds the check; the transaction itself is built later by the batch's merge.
    return TransactionProblem({aStock.ticker, aStock.shares, aStock.sharePrice * aStock.shares,
                               aStock.sharePrice, MakeDateTime(when), aCommission});
}

AddResult ProcessNewStock(const AddStockServices &aServices, const NewStock &aStock)
{
    Workspace &workspace = aServices.workspace;
    Interaction &interaction = aServices.interaction;
    if (aServices.engine.Processing()) {
        interaction.ShowMessage(kWaitForCurrentProcess);
        return AddResult::Busy;
    }
    const CommissionPlan plan
        = workspace.HasPortfolio() ? LoadCommissionPlan(workspace.Portfolio()) : CommissionPlan{};
    // The commission is taken on shares × price under the portfolio's plan, or under a default
    // plan when no portfolio is open.
    const double commission = CalculateCommissions(aStock.shares, aStock.sharePrice * aStock.shares,
                                                   CommissionMode::Selected, plan);
    std::optional<std::string> problem = NewStockProblem(aStock, commission);
    // Cash is checked only for a purchase in an open portfolio: 10 shares at 20 with a commission
    // of 5 checks a change of −205.
    if (!problem && aStock.shares != 0 && workspace.HasPortfolio())
        problem = DollarCashProblem(workspace, -(aStock.sharePrice * aStock.shares) - commission);
    if (problem) {
        interaction.ShowMessage(*problem);
        return AddResult::Refused;
    }
    // The progress appears only once every check has passed.
    const AddingProgress progress(interaction, aStock.ticker);
    const CompanyIdentity identity = IdentityOf(aServices, aStock);
    if (identity.name.empty()) {
        // Hidden here before the message; the destructor hides it again on return.
        interaction.HideProgress();
        interaction.ShowMessage(SymbolNotFoundMessage(aStock.ticker));
        return AddResult::NotFound;
    }

    // The batch takes its one working row from this view: the symbol's screener row when there is one,
    // which is replaced below by the row the add request describes.
    GridView onlyThis(kScreenerGrid);
    FilterCriteria criteria;
    criteria.conditions.push_back({"ticker", FilterOperator::Equal, Value(aStock.ticker), {}, {}, {}});
    onlyThis.SetFilter(criteria);
    Dataset *target = aServices.engine.PrepareProcess(true, onlyThis, interaction);
    // No message is shown here; the engine received the interaction for that.
    if (target == nullptr)
        return AddResult::Busy;
    Dataset &process = workspace.cds4Process;
    // Both process datasets are emptied so the batch sees only this row and no earlier dividend
    // rows.
    process.EmptyDataset();
    workspace.cdsDividendHistory4Process.EmptyDataset();
    process.Append();
    process.Set("ticker", aStock.ticker);
    process.Set("stock_type", int64_t{identity.stockType});
    process.Set("company_name", identity.name);
    process.Set("industry", identity.industry);
    process.Set("stocks", aStock.shares);
    process.Set("price_bought", aStock.sharePrice);
    process.Set("commissions", commission);
    process.Set("manual", true);
    process.Set("tax", workspace.HasPortfolio() ? workspace.Portfolio().TaxDeduction() : 0.0);
    process.Post();

    // The purchase date goes to the batch only with a date and a non-zero price; shares without a
    // date become holding figures only.
    const bool withPurchase = aStock.when != Date{} && aStock.sharePrice != 0;
    aServices.engine.Start(BatchMode::FinancialInfo, withPurchase ? aStock.when : Date{}, *target,
                           "," + aStock.ticker + ",");
    // Without waitForBatch, Added is returned right after the start, before the merge has run.
    if (aServices.waitForBatch)
        aServices.waitForBatch();
    return AddResult::Added;
}

AddCommandResult AddToScreener(const AddStockServices &aServices, std::string &aEntry,
                               const EditStock &aEditStock)
{
    std::string ticker;
    if (!ReadEntry(aServices, aEntry, ticker))
        return AddCommandResult::SymbolMissing;
    Dataset &screener = aServices.workspace.cdsScreener;
    // Locate makes the found row current, which the AsString below reads.
    if (screener.Locate("ticker", Value(ticker))) {
        const bool view
            = aServices.interaction.AskYesNo(ticker
                                             + " is already in the screener, do you want to view its "
                                               "details?");
        // The entry is cleared whatever the answer to the question.
        aEntry.clear();
        if (view && aEditStock)
            aEditStock(screener.AsString("ticker"));
        return AddCommandResult::AlreadyThere;
    }
    // A screener add has no shares, price, date or known identity.
    const AddResult result = ProcessNewStock(aServices, {ticker, 0, 0, Date{}, std::nullopt});
    aEntry.clear();
    return result == AddResult::Added ? AddCommandResult::Added : AddCommandResult::NotAdded;
}

AddCommandResult AddToPortfolio(const AddStockServices &aServices, std::string &aEntry,
                                const TransactionDialog &aDialog, const EditStock &aEditStock)
{
    std::string ticker;
    if (!ReadEntry(aServices, aEntry, ticker))
        return AddCommandResult::SymbolMissing;
    Dataset &holdings = aServices.workspace.cds;
    if (holdings.Locate("ticker", Value(ticker))) {
        const bool view
            = aServices.interaction.AskYesNo(ticker
                                             + " is already in the portfolio, do you want to view "
                                               "its details?");
        aEntry.clear();
        // The stock window opens only when the held symbol is also in the screener.
        if (view && aEditStock && aServices.workspace.cdsScreener.Locate("ticker", Value(ticker)))
            aEditStock(aServices.workspace.cdsScreener.AsString("ticker"));
        return AddCommandResult::AlreadyThere;
    }
    const std::optional<TransactionValues> purchase
        = aDialog ? aDialog({ticker, 0, 0, DateTime{}, 0, -1}) : std::nullopt;
    NewStock stock{ticker, 0, 0, Date{}, std::nullopt};
    // With no dialog, a cancel or no purchase, the stock goes to the screener only.
    if (purchase) {
        // The dialog's total and commission are not taken: the batch's merge works them out again.
        stock.shares = purchase->shares;
        stock.sharePrice = purchase->sharePrice;
        stock.when = DateOf(purchase->buyDate);
    }
    const AddResult result = ProcessNewStock(aServices, stock);
    aEntry.clear();
    return result == AddResult::Added ? AddCommandResult::Added : AddCommandResult::NotAdded;
}

} // namespace perennia
