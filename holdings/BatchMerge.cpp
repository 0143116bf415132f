#include "BatchMerge.h"

#include "Commissions.h"
#include "Transactions.h"

#include <Calendar.h>
#include <Dataset.h>
#include <DatasetScopes.h>
#include <DividendMerge.h>
#include <Ports.h>
#include <Settings.h>
#include <Text.h>
#include <ValueLimits.h>
#include <Workspace.h>

#include <optional>
#include <unordered_map>

namespace perennia {
namespace {

const std::vector<std::string> kPriceFields = {"last_price", "dividend_yield"};
// What a price found for one list carries over to the other.
const std::vector<std::string> kCarried = {"last_price", "next_dividend", "next_div_date"};
const std::vector<std::string> kDividendFields = {"next_dividend", "dividend_yield", "next_div_date"};
const std::vector<std::string> kFinancialInfoFields
    = {"market_capital",  "price_earning", "forward_price_earning", "price_book",    "return_equity",
       "estimate5growth", "past5growth",   "debt_equity",           "Beta",          "high52",
       "low52",           "last_price",    "payout_ratio",          "growth1y",      "growth3y",
       "growth5y",        "growth10y",     "dividend_frequency",    "recorded_years"};

std::string Key(std::string_view aTicker)
{
    return ToUpperAscii(aTicker);
}

std::string_view TextOf(const Value &aValue)
{
    const auto *text = std::get_if<TextValue>(&aValue);
    return text != nullptr ? text->View() : std::string_view();
}

// The rows of a dataset by symbol (the first one the dataset shows of each), found again by bookmark
// however the merge reorders the rows.
class RowsBySymbol
{
public:
    explicit RowsBySymbol(Dataset &aDataset)
        : dataset_(aDataset)
    {
        const int ticker = aDataset.FieldIndex("ticker");
        const PositionScope keep(aDataset);
        for (size_t i = 0; i < aDataset.RecordCount(); ++i) {
            aDataset.MoveTo(i);
            rows_.emplace(Key(TextOf(aDataset.RecordAt(i)[static_cast<size_t>(ticker)])),
                          aDataset.GetBookmark());
        }
    }

    bool Has(std::string_view aTicker) const { return rows_.contains(Key(aTicker)); }
    // Moves the cursor to the symbol's row; false when there is none.
    bool Find(std::string_view aTicker)
    {
        const auto found = rows_.find(Key(aTicker));
        return found != rows_.end() && dataset_.GotoBookmark(found->second);
    }
    void Remember(std::string_view aTicker) { rows_.emplace(Key(aTicker), dataset_.GetBookmark()); }

private:
    Dataset &dataset_;
    std::unordered_map<std::string, Dataset::Bookmark> rows_;
};

// Every field but the first whose name the working row also has, where the working row holds a value:
// defaults given to a new row stay where the batch found nothing.
void CopyWorkingRow(const Dataset &aProcess, Dataset &aTarget)
{
    const auto &fields = aTarget.Fields();
    for (size_t i = 1; i < fields.size(); ++i) {
        if (aProcess.FieldIndex(fields[i].name) < 0)
            continue;
        const Value &value = aProcess.Get(fields[i].name);
        if (!IsNull(value))
            aTarget.Set(fields[i].name, value);
    }
}

// A working row whose fetched figures a file could not keep (a number not finite or beyond kLargestAmount,
// a date outside the files' days) is no answer: its symbol is left as it was. The readers refuse such
// figures already; this holds for whatever worker filled the row.
bool FetchedValuesUsable(const Dataset &aProcess, const std::vector<std::string> &aFetched)
{
    for (const std::string &field : aFetched) {
        if (aProcess.FieldIndex(field) < 0)
            continue;
        const Value &value = aProcess.Get(field);
        if (const auto *number = std::get_if<double>(&value);
            number != nullptr && AmountProblem(field, *number))
            return false;
        if (StoredValueProblem(value))
            return false;
    }
    return true;
}

void SetIfPresent(Dataset &aDataset, std::string_view aField, Value aValue)
{
    if (aDataset.FieldIndex(aField) >= 0)
        aDataset.Set(aField, std::move(aValue));
}

// Whether the worker of aTicker set aField in its working row.
bool WorkerSet(const BatchJob &aJob, std::string_view aTicker, std::string_view aField)
{
    return aJob.rows != nullptr && aJob.rows->WasSet(aTicker, aField);
}

void MergeRows(const BatchMergeContext &aContext, const BatchJob &aJob, Dataset &aTarget, bool aScreener)
{
    Workspace &workspace = aContext.workspace;
    Dataset &process = workspace.cds4Process;
    const std::vector<std::string> fetched = FieldsFetchedBy(aJob.mode);
    RowsBySymbol targetRows(aTarget);
    const size_t count = process.RecordCount();
    for (size_t i = 0; i < count; ++i) {
        process.MoveTo(i);
        aContext.interaction.SetProgressText("Updating data (" + std::to_string(count - i) + ")...");
        aContext.interaction.ProcessEvents();
        const std::string ticker = process.AsString("ticker");
        if (!FetchedValuesUsable(process, fetched))
            continue;
        if (targetRows.Find(ticker)) {
            aTarget.Edit();
            for (const std::string &field : fetched)
                if (aTarget.FieldIndex(field) >= 0 && WorkerSet(aJob, ticker, field))
                    aTarget.Set(field, process.Get(field));
        } else if (aJob.rows != nullptr && aJob.rows->Prepared(ticker)) {
            // The row was deleted while the batch ran: it stays deleted.
            continue;
        } else {
            aTarget.Append();
            SetIfPresent(aTarget, "dividend_frequency", Value(int64_t{0}));
            SetIfPresent(aTarget, "stocks", Value(0.0));
            SetIfPresent(aTarget, "coloring", Value(int64_t{0}));
            SetIfPresent(aTarget, "last_price", Value(0.0));
            SetIfPresent(aTarget, "next_dividend", Value(0.0));
            if (aScreener) {
                SetIfPresent(aTarget, "manual", Value(true));
            } else {
                SetIfPresent(aTarget, "price_bought", Value(0.0));
                SetIfPresent(aTarget, "Rating_percent", Value(50.0));
                SetIfPresent(aTarget, "tax", Value(workspace.Portfolio().TaxDeduction()));
            }
            CopyWorkingRow(process, aTarget);
        }
        aTarget.Post();
        targetRows.Remember(ticker);
    }
}

// New prices found for one list also reach the same symbols of the other one: of the fields carried over,
// those the symbol's worker set.
void CarryPricesOver(const BatchMergeContext &aContext, const BatchJob &aJob, Dataset &aOther,
                     bool aToPortfolio)
{
    Workspace &workspace = aContext.workspace;
    Dataset &process = workspace.cds4Process;
    const ControlsScope controls(aOther);
    const PositionScope position(aOther);
    {
        const Dataset::EventSuspension quiet(aOther);
        RowsBySymbol rows(aOther);
        for (size_t i = 0; i < process.RecordCount(); ++i) {
            process.MoveTo(i);
            const std::string ticker = process.AsString("ticker");
            if (process.AsFloat("last_price") == 0 || !FetchedValuesUsable(process, kCarried)
                || !rows.Find(ticker))
                continue;
            aOther.Edit();
            if (aToPortfolio) {
                for (const char *field : {"next_div_date", "next_dividend"})
                    if (WorkerSet(aJob, ticker, field))
                        aOther.Set(field, process.Get(field));
            }
            if (WorkerSet(aJob, ticker, "last_price"))
                aOther.Set("last_price", process.Get("last_price"));
            aOther.Post();
        }
    }
    if (aToPortfolio && !workspace.HasPortfolio())
        return;
    workspace.Save(aOther);
}

// The dividends found for the target's symbols, each recorded unless the history already has it, all in one
// pass over the history.
int MergeDividends(const BatchMergeContext &aContext, const RowsBySymbol &aTargetRows)
{
    Workspace &workspace = aContext.workspace;
    Dataset &found = workspace.cdsDividendHistory4Process;
    std::vector<DownloadedDividend> dividends;
    dividends.reserve(found.RecordCount());
    const size_t count = found.RecordCount();
    for (size_t i = 0; i < count; ++i) {
        found.MoveTo(i);
        std::string ticker = found.AsString("ticker");
        if (!aTargetRows.Has(ticker) || StoredValueProblem(found.Get("ex_day"))
            || StoredValueProblem(found.Get("pay_day")) || AmountProblem("amount", found.AsFloat("amount")))
            continue;
        dividends.push_back({std::move(ticker),
                             {found.AsDate("ex_day"), found.AsDate("pay_day"), found.AsFloat("amount"),
                              found.AsBoolean("special")}});
    }
    aContext.interaction.SetProgressText("Updating data (" + std::to_string(dividends.size()) + ")...");
    aContext.interaction.ProcessEvents();
    const int added
        = RecordDividends(workspace.cdsDividendHistory, dividends, aContext.clock, aContext.convert);
    // A download that brought nothing new leaves the file as it is.
    if (added > 0)
        workspace.Save(workspace.cdsDividendHistory);
    return added;
}

// A new stock added with a purchase: the purchase is recorded (it pays from the dollar cash) and the
// holding joins the portfolio.
void RecordNewStockPurchase(const BatchMergeContext &aContext, const BatchJob &aJob)
{
    Workspace &workspace = aContext.workspace;
    Dataset &process = workspace.cds4Process;
    if (aJob.mode != BatchMode::FinancialInfo || process.RecordCount() != 1 || aJob.purchaseDate == Date{}
        || !workspace.HasPortfolio())
        return;
    process.First();
    const double price = process.AsFloat("price_bought");
    if (price == 0)
        return;
    const double stocks = process.AsFloat("stocks");
    const double commissions = CalculateCommissions(stocks, price * stocks, CommissionMode::Selected,
                                                    LoadCommissionPlan(workspace.Portfolio()));
    UpdatePurchaseHistory(workspace, aContext.clock,
                          {process.AsString("ticker"), stocks, price * stocks, price,
                           MakeDateTime(aJob.purchaseDate), commissions},
                          true, true);
    Dataset &holdings = workspace.cds;
    holdings.Append();
    CopyWorkingRow(process, holdings);
    holdings.Post();
}

} // namespace

std::vector<std::string> FieldsFetchedBy(BatchMode aMode)
{
    std::vector<std::string> fields;
    const auto add = [&fields](const std::vector<std::string> &aMore) {
        for (const std::string &field : aMore)
            if (std::find(fields.begin(), fields.end(), field) == fields.end())
                fields.push_back(field);
    };
    switch (aMode) {
    case BatchMode::Prices:
        add(kPriceFields);
        break;
    case BatchMode::Dividends:
        add(kDividendFields);
        break;
    case BatchMode::PricesAndDividends:
        add(kPriceFields);
        add(kDividendFields);
        break;
    case BatchMode::History:
        break;
    case BatchMode::FinancialInfo:
        add(kFinancialInfoFields);
        add(kDividendFields);
        break;
    }
    return fields;
}

int MergeBatch(const BatchMergeContext &aContext, const BatchJob &aJob)
{
    Workspace &workspace = aContext.workspace;
    Interaction &interaction = aContext.interaction;
    Dataset &target = *aJob.target;
    Dataset &history = workspace.cdsDividendHistory;
    const bool screener = &target == &workspace.cdsScreener;
    const bool portfolio = &target == &workspace.cds;

    interaction.ShowProgress("Updating data...");
    interaction.SetProgressBar(0, 100);
    struct HideProgress
    {
        Interaction &interaction;
        ~HideProgress() { interaction.HideProgress(); }
    } hideProgress{interaction};

    int added = 0;
    // The lists, the history, a new stock's purchase and its holding are one change of several files.
    SaveTogether together(workspace);
    {
        const ControlsScope targetControls(target);
        const ControlsScope historyControls(history);
        const PositionScope targetPosition(target);
        const PositionScope historyPosition(history);
        std::optional<Dataset::EventSuspension> detached;
        if (portfolio)
            detached.emplace(target);

        if (aJob.mode != BatchMode::History) {
            MergeRows(aContext, aJob, target, screener);
            if (screener)
                CarryPricesOver(aContext, aJob, workspace.cds, true);
            else
                CarryPricesOver(aContext, aJob, workspace.cdsScreener, false);
        }
        if (screener)
            workspace.Save(target);
        added = MergeDividends(aContext, RowsBySymbol(target));
        RecordNewStockPurchase(aContext, aJob);
        detached.reset();
        if (portfolio) {
            // As on loading, every holding's computed fields are brought up to date before the portions are
            // formed: a row the merge did not post (cash) may come from its file without them.
            {
                const FilterScope everyRow(target, {});
                target.RecalculateAll();
            }
            // The after-post handler recomputes the portions and saves the portfolio.
            if (target.AfterPost)
                target.AfterPost(target);
            else
                workspace.Save(target);
        }
    }
    together.Commit();

    if (workspace.HasPortfolio()) {
        const DateTime now = aContext.clock.NowLocal();
        PortfolioSettings &settings = workspace.Portfolio();
        if (aJob.mode == BatchMode::Prices || aJob.mode == BatchMode::PricesAndDividends)
            settings.SetLastUpdatePrices(now);
        if (aJob.mode == BatchMode::Dividends || aJob.mode == BatchMode::PricesAndDividends)
            settings.SetLastUpdateDividends(now);
    }
    return added;
}

std::string LastUpdatedText(DateTime aWhen, int aDateFormat)
{
    if (aWhen == MakeDateTime(DateFromSettingsDays(0)))
        return "Last updated at N/A";
    const int64_t msecs = aWhen.msecs % kMsecsPerDay;
    return "Last updated at " + FormatShortDate(DateOf(aWhen), aDateFormat) + " "
           + FormatIsoTime(TimeOfDay{static_cast<int32_t>(msecs)});
}

std::string LastPricesUpdateText(const PortfolioSettings &aSettings, int aDateFormat)
{
    return LastUpdatedText(aSettings.LastUpdatePrices(), aDateFormat);
}

std::string LastDividendsUpdateText(const PortfolioSettings &aSettings, int aDateFormat)
{
    return LastUpdatedText(aSettings.LastUpdateDividends(), aDateFormat);
}

} // namespace perennia
