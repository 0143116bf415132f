/*
 * Reads a typed CSV portfolio and replaces the current portfolio with it. ValidateImportText
 * splits each non-blank line with SplitImportLine and checks it through LineProblem and the
 * per-share price, stopping at the first failure. ImportPortfolio refuses during a batch or in the
 * All Portfolios view, validates, asks and backs up when the portfolio holds anything, then runs
 * ReplacePortfolio while a progress window shows. ReplacePortfolio first plans every symbol
 * (identity, price, transactions, derived holding or a skip reason) without changing any dataset.
 * Only then does it empty holdings and history, append the transactions, update screener and
 * holdings, and save the three datasets as one change.
 */
#include "PortfolioImport.h"

#include "Backups.h"
#include "Commissions.h"
#include "StockWindow.h"
#include "Transactions.h"

#include <Calendar.h>
#include <Currencies.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <DatasetScopes.h>
#include <Ports.h>
#include <Rounding.h>
#include <Schema.h>
#include <Settings.h>
#include <Text.h>
#include <ValueLimits.h>
#include <Workspace.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace perennia {
namespace {

// Any byte up to space counts as blank, so tabs and a CR before the line break do too; the cast
// keeps UTF-8 bytes above 127 from reading as negative and so as blank.
bool Blank(char aChar)
{
    return static_cast<unsigned char>(aChar) <= ' ';
}

// Text that is no number and a number whose size passes kLargestAmount both give nullopt, so both
// end in the same "not a valid number" message.
std::optional<double> ImportNumber(std::string_view aText)
{
    const std::optional<double> number = ParseTypedNumber(aText);
    if (!number || std::fabs(*number) > kLargestAmount)
        return std::nullopt;
    return number;
}

std::string CleanTicker(std::string_view aField)
{
    // For example " brk-b " becomes "BRK.B".
    std::string ticker = ToUpperAscii(Trim(aField));
    std::replace(ticker.begin(), ticker.end(), '-', '.');
    return ticker;
}

bool IsCurrencyCode(std::string_view aTicker)
{
    return std::any_of(kCurrencies.begin(), kCurrencies.end(), [aTicker](const Currency &aCurrency) {
        return EqualsNoCase(aCurrency.code, aTicker);
    });
}

// The first failing test of one line, as its message without the prefix.
std::optional<std::string_view> LineProblem(const std::vector<std::string> &aFields, ImportDateFormat aFormat,
                                            ImportLine &aLine)
{
    // Exactly four fields are needed: ticker, shares, cost and date. A thousand separator such as
    // 1,000 splits a number and gives five.
    if (aFields.size() != 4)
        return kImportFormatWrong;
    aLine.ticker = CleanTicker(aFields[0]);
    if (aLine.ticker.empty())
        return kImportTickerEmpty;
    if (SymbolProblem(aLine.ticker))
        return kImportTickerTooLong;
    if (IsCurrencyCode(aLine.ticker))
        return kImportTickerIsCurrency;
    const std::optional<double> shares = ImportNumber(aFields[1]);
    if (!shares)
        return kImportSharesNotNumber;
    // Zero shares is refused because the price per share is the total divided by the shares.
    if (*shares == 0)
        return kImportSharesZero;
    const std::optional<double> cost = ImportNumber(aFields[2]);
    if (!cost)
        return kImportCostNotNumber;
    aLine.date = ParseImportDate(aFormat, aFields[3]);
    if (aLine.date == Date{})
        return kImportDateWrong;
    aLine.shares = *shares;
    // The sign of the cost is dropped and TransactionOf rebuilds it from the sign of the shares; a
    // cost of 0 is recorded as 0.01.
    aLine.cost = *cost == 0 ? 0.01 : std::fabs(*cost);
    return std::nullopt;
}

// A line as the purchase history records it: a sale's total negative, the price per share in cents.
TransactionValues TransactionOf(const ImportLine &aLine, const CommissionPlan &aPlan)
{
    // For example shares -10 with cost 500 gives total -500 and a share price of RoundToCents(-500
    // / -10) = 50.
    const double total = aLine.shares < 0 ? -aLine.cost : aLine.cost;
    return {aLine.ticker,
            aLine.shares,
            total,
            RoundToCents(total / aLine.shares),
            MakeDateTime(aLine.date),
            CalculateCommissions(aLine.shares, total, CommissionMode::Selected, aPlan)};
}

// What one symbol of the text becomes.
struct SymbolPlan
{
    // Indexes into aLines, in the date order the lines are applied.
    std::vector<size_t> lines; // into the applied order
    std::vector<TransactionValues> transactions;
    // Whether the screener already has a row for this ticker.
    bool known = false;
    CompanyIdentity identity;
    double lastPrice = 0;
    // Once set, every line of the symbol is skipped; the first reason found is the one reported.
    std::optional<std::string> skipReason;
    DerivedHolding holding;
};

// Writes into a bare record by field position, before the record is appended.
void Fill(Dataset::Record &aRecord, const Dataset &aDataset, std::string_view aField, Value aValue)
{
    aRecord[static_cast<size_t>(aDataset.FieldIndex(aField))] = std::move(aValue);
}

// Shows the progress window with an empty bar while it lives and hides it at destruction, so the
// window also goes away when ReplacePortfolio throws.
class ImportProgress
{
public:
    explicit ImportProgress(Interaction &aInteraction)
        : interaction_(aInteraction)
    {
        interaction_.ShowProgress("Importing portfolio...");
        interaction_.SetProgressBar(0, 100);
        interaction_.ProcessEvents();
    }
    ImportProgress(const ImportProgress &) = delete;
    ImportProgress &operator=(const ImportProgress &) = delete;
    ~ImportProgress() { interaction_.HideProgress(); }

private:
    Interaction &interaction_;
};

} // namespace

std::optional<ImportDateFormat> ImportDateFormatNamed(std::string_view aCaption)
{
    // The position of a caption in kImportDateFormats is the enum value, because both list the
    // three orders in the same order.
    for (size_t i = 0; i < kImportDateFormats.size(); ++i)
        if (aCaption == kImportDateFormats[i])
            return static_cast<ImportDateFormat>(i);
    return std::nullopt;
}

Date ParseImportDate(ImportDateFormat aFormat, std::string_view aText)
{
    // The short date reader takes the same three orders, numbers separated by "/", and real days only.
    const std::optional<Date> day = ParseShortDate(aText, static_cast<int>(aFormat));
    // A text that parses to a day which IsFileDay rejects also gives Date{}, the failure value
    // LineProblem tests.
    return day && IsFileDay(*day) ? *day : Date{};
}

std::vector<std::string> SplitImportLine(std::string_view aLine)
{
    // For example `AAPL, 10 ,"1 000",01/02/2020` gives AAPL, 10, 1 000 and 01/02/2020, while `a b`
    // gives the two fields a and b.
    std::vector<std::string> fields;
    size_t at = 0;
    const size_t size = aLine.size();
    const auto skipBlanks = [&] {
        while (at < size && Blank(aLine[at]))
            ++at;
    };
    skipBlanks();
    while (at < size) {
        std::string field;
        // Inside quotes a doubled quote stands for one quote, and a quote with no closing quote
        // takes the rest of the line.
        if (aLine[at] == '"') {
            ++at;
            while (at < size) {
                if (aLine[at] == '"') {
                    if (at + 1 < size && aLine[at + 1] == '"') {
                        field += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += aLine[at++];
            }
        } else {
            // An unquoted field ends at a comma or a blank; at a second comma in a row it ends at
            // once, so "a,,b" gives a, an empty field, and b.
            while (at < size && aLine[at] != ',' && !Blank(aLine[at]))
                field += aLine[at++];
        }
        fields.push_back(std::move(field));
        skipBlanks();
        if (at < size && aLine[at] == ',') {
            ++at;
            // A comma at the end still closes an empty field.
            if (at == size)
                fields.emplace_back();
            skipBlanks();
        }
    }
    return fields;
}

ImportValidation ValidateImportText(std::string_view aText, ImportDateFormat aFormat)
{
    ImportValidation result;
    // A text that is only blanks gives the missing-data message and no lines.
    if (Trim(aText).empty()) {
        result.error = std::string(kPortfolioDataMissing);
        return result;
    }
    size_t lineNumber = 0;
    size_t start = 0;
    // The `<=` reads the text after the last line break too; a text that ends in a line break
    // gives an empty last line, which is skipped as blank.
    while (start <= aText.size()) {
        size_t end = aText.find('\n', start);
        if (end == std::string_view::npos)
            end = aText.size();
        const std::string_view line = aText.substr(start, end - start);
        start = end + 1;
        // The line is counted before the blank test, so the numbers match the text's own lines,
        // blank ones included.
        ++lineNumber;
        if (Trim(line).empty())
            continue;
        const std::vector<std::string> fields = SplitImportLine(line);
        ImportLine read;
        read.lineNumber = lineNumber;
        if (const auto problem = LineProblem(fields, aFormat, read)) {
            result.lines.clear();
            // The message texts start with ": ", so the first field as typed comes before them; a
            // line with no fields gives a message that starts with ": ".
            result.error = (fields.empty() ? std::string() : fields.front()) + std::string(*problem);
            return result;
        }
        // A price per share that the files cannot hold (a tiny number of shares) is refused here too.
        const double total = read.shares < 0 ? -read.cost : read.cost;
        // LineProblem passed here, so the line has four fields and fields.front() exists.
        if (const auto problem = AmountProblem("The price per share", RoundToCents(total / read.shares))) {
            result.lines.clear();
            result.error = fields.front() + ": " + *problem;
            return result;
        }
        result.lines.push_back(std::move(read));
    }
    return result;
}

std::string ImportOutcomeMessage(const ImportOutcome &aOutcome)
{
    if (aOutcome.skipped.empty())
        return std::string(kImportFinished);
    // For example 8 imported and 2 skipped gives "Imported 8 of 10 lines." followed by the two
    // skipped lines.
    std::string message = "Imported " + std::to_string(aOutcome.imported) + " of "
                          + std::to_string(aOutcome.imported + aOutcome.skipped.size())
                          + " lines. These lines were skipped:";
    for (const SkippedLine &line : aOutcome.skipped)
        message += "\r\nLine " + std::to_string(line.lineNumber) + ", " + line.ticker + ": " + line.reason;
    return message;
}

std::string ImportReplaceQuestion(std::string_view aPortfolio)
{
    return "The import replaces everything portfolio " + std::string(aPortfolio)
           + " holds: its holdings, its transactions and its cash. A backup of it is made first. Do you want "
             "to continue?";
}

bool PortfolioHoldsAnything(Workspace &aWorkspace)
{
    return aWorkspace.cds.TotalRecordCount() > 0 || aWorkspace.cdsPurchaseHistory.TotalRecordCount() > 0;
}

ImportOutcome ReplacePortfolio(const ImportServices &aServices, const std::vector<ImportLine> &aLines)
{
    Workspace &workspace = aServices.workspace;
    Dataset &holdings = workspace.cds;
    Dataset &history = workspace.cdsPurchaseHistory;
    Dataset &screener = workspace.cdsScreener;
    // The plan is loaded once, and every imported transaction's commission is computed with it.
    const CommissionPlan plan = LoadCommissionPlan(workspace.Portfolio());

    // Date order, lines of one day in the text's order: a text written newest first buys before it sells.
    std::vector<size_t> order(aLines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&aLines](size_t aLeft, size_t aRight) {
        return aLines[aLeft].date < aLines[aRight].date;
    });

    // These scopes live to the end of the function, so they cover every edit and save below.
    const ControlsScope holdingsControls(holdings);
    const ControlsScope historyControls(history);
    const ControlsScope screenerControls(screener);
    const FilterScope allHoldings(holdings, {});
    const FilterScope allTransactions(history, {});
    const FilterScope allScreener(screener, {});

    // The unordered map keeps no order, so this list fixes the order in which symbols are planned
    // and written.
    std::vector<std::string> tickers; // in order of their first applied line
    std::unordered_map<std::string, SymbolPlan> plans;
    for (size_t i = 0; i < order.size(); ++i) {
        const ImportLine &line = aLines[order[i]];
        auto [found, added] = plans.try_emplace(line.ticker);
        if (added)
            tickers.push_back(line.ticker);
        found->second.lines.push_back(order[i]);
    }

    for (const std::string &ticker : tickers) {
        SymbolPlan &symbol = plans[ticker];
        // Locate also moves the screener to the row that is read just below.
        symbol.known = screener.Locate("ticker", Value(ticker));
        if (symbol.known) {
            symbol.identity = {screener.AsString("company_name"), screener.AsString("industry"),
                               static_cast<int>(screener.AsInteger("stock_type"))};
            symbol.lastPrice = screener.AsFloat("last_price");
        } else {
            // Without an identify service the identity stays empty, so an unknown symbol is
            // skipped.
            symbol.identity = aServices.identify ? aServices.identify(ticker) : CompanyIdentity{};
            if (symbol.identity.name.empty()) {
                symbol.skipReason = "The sources do not know this symbol";
                continue;
            }
            const double price = aServices.price ? aServices.price(ticker) : 0;
            // A price that is not finite or not plausible is kept as 0.
            symbol.lastPrice = std::isfinite(price) && IsPlausiblePrice(price) ? price : 0;
        }
        std::vector<SharesAndTotal> oldestFirst;
        for (const size_t index : symbol.lines) {
            // The first transaction that cannot be recorded skips the whole symbol; its
            // transactions stay partial, but a skipped symbol's transactions are never written.
            TransactionValues values = TransactionOf(aLines[index], plan);
            if (const auto problem = TransactionProblem(values)) {
                symbol.skipReason = *problem;
                break;
            }
            oldestFirst.push_back({values.shares, values.totalPrice});
            // For example a buy of 10 then a sale of 4 leaves a holding of 6 shares.
            symbol.holding.shares += values.shares;
            symbol.holding.commissions += values.commissions;
            symbol.transactions.push_back(std::move(values));
        }
        if (symbol.skipReason)
            continue;
        // AveragePriceOf is only called when shares remain; it gets the lines oldest first because
        // symbol.lines follows the date order.
        symbol.holding.averagePrice = symbol.holding.shares == 0 ? 0 : AveragePriceOf(oldestFirst);
        const std::pair<const char *, double> amounts[]
            = {{"The number of shares held", symbol.holding.shares},
               {"The average price", symbol.holding.averagePrice},
               {"The commissions", symbol.holding.commissions}};
        // The !symbol.skipReason test keeps the first failing amount as the reason.
        for (const auto &[what, amount] : amounts)
            if (auto problem = AmountProblem(what, amount); problem && !symbol.skipReason)
                symbol.skipReason = *problem;
    }

    ImportOutcome outcome;
    for (const size_t index : order) {
        const ImportLine &line = aLines[index];
        const SymbolPlan &symbol = plans[line.ticker];
        if (symbol.skipReason)
            outcome.skipped.push_back({line.lineNumber, line.ticker, *symbol.skipReason});
        else
            ++outcome.imported;
    }
    // Counting walked the date order, so skipped lines are sorted back into text order for the
    // message.
    std::sort(outcome.skipped.begin(), outcome.skipped.end(),
              [](const SkippedLine &aLeft, const SkippedLine &aRight) {
                  return aLeft.lineNumber < aRight.lineNumber;
              });

    // The portfolio, its transactions and the screener rows it changes are one change of three files.
    SaveTogether together(workspace);
    // Collected before the datasets are emptied, so that symbols this import no longer holds can
    // have their screener share counts set to zero further down.
    std::vector<std::string> heldBefore;
    for (size_t i = 0; i < holdings.RecordCount(); ++i) {
        holdings.MoveTo(i);
        heldBefore.push_back(holdings.AsString("ticker"));
    }
    holdings.EmptyDataset();
    history.EmptyDataset();

    // Appended in the natural order and sorted once: the history keeps its newest-first order.
    const std::string historyIndex = history.ActiveIndex();
    history.SetActiveIndex("");
    const std::string &portfolio = workspace.CurrentPortfolio();
    // The portfolio field is filled only for a named portfolio, not for an empty name or the All
    // Portfolios caption.
    const bool namePortfolio = !portfolio.empty() && !EqualsNoCase(portfolio, AllPortfoliosCaption);
    std::map<std::string, size_t> applied;
    size_t done = 0;
    for (const size_t index : order) {
        const ImportLine &line = aLines[index];
        const SymbolPlan &symbol = plans[line.ticker];
        if (aServices.progress)
            aServices.progress(++done, order.size());
        if (symbol.skipReason)
            continue;
        // Both this loop and the planning loop walk `order`, so the n-th line of a ticker here
        // takes the n-th transaction planned for it.
        const TransactionValues &values = symbol.transactions[applied[line.ticker]++];
        Dataset::Record record(history.Fields().size());
        Fill(record, history, "symbol", Value(values.symbol));
        Fill(record, history, "shares", Value(values.shares));
        Fill(record, history, "total_price", Value(values.totalPrice));
        Fill(record, history, "share_price", Value(values.sharePrice));
        Fill(record, history, "buy_date", Value(values.buyDate));
        Fill(record, history, "commissions", Value(values.commissions));
        if (namePortfolio)
            Fill(record, history, "portfolio", Value(portfolio));
        history.AppendRecord(std::move(record));
    }
    history.SetActiveIndex(historyIndex);

    // Every new holding gets the portfolio's default tax.
    const double tax = workspace.Portfolio().TaxDeduction();
    for (const std::string &ticker : tickers) {
        const SymbolPlan &symbol = plans[ticker];
        if (symbol.skipReason)
            continue;
        // A known symbol's row is edited in place; an unknown one is added as a manual row with no
        // dividend data and the price found earlier.
        if (symbol.known) {
            screener.Locate("ticker", Value(ticker));
            screener.Edit();
        } else {
            screener.Append();
            screener.Set("ticker", ticker);
            screener.Set("company_name", symbol.identity.name);
            screener.Set("industry", symbol.identity.industry);
            screener.Set("stock_type", int64_t{symbol.identity.stockType});
            screener.Set("manual", true);
            screener.Set("dividend_frequency", Value(int64_t{0}));
            screener.Set("coloring", Value(int64_t{0}));
            screener.Set("next_dividend", 0.0);
            screener.Set("last_price", symbol.lastPrice);
        }
        // The screener's share count is always written, even 0, but a holding row is only made
        // when shares remain.
        screener.Set("stocks", symbol.holding.shares);
        screener.Post();
        if (symbol.holding.shares == 0)
            continue;
        holdings.Append();
        for (const char *field :
             {"company_name", "ticker", "industry", "recorded_years", "next_dividend", "next_div_date"})
            holdings.Set(field, screener.Get(field));
        const int64_t kind = screener.AsInteger("stock_type");
        const int64_t frequency
            = screener.IsNullField("dividend_frequency") ? 0 : screener.AsInteger("dividend_frequency");
        const double nextDividend = screener.AsFloat("next_dividend");
        holdings.Set("stock_type", kind);
        holdings.Set("dividend_frequency", frequency);
        holdings.Set("last_price", symbol.lastPrice);
        if (YieldApplies(symbol.lastPrice, nextDividend, frequency, kind))
            holdings.Set("dividend_yield", DividendYield(frequency, nextDividend, symbol.lastPrice));
        holdings.Set("price_bought", symbol.holding.averagePrice);
        holdings.Set("commissions", symbol.holding.commissions);
        holdings.Set("stocks", symbol.holding.shares);
        holdings.Set("tax", tax);
        holdings.Set("Rating_percent", 50.0);
        holdings.Set("coloring", int64_t{-1});
        holdings.Post();
    }
    // Symbols held before and not now hold no shares any more.
    for (const std::string &ticker : heldBefore) {
        // Symbols imported here already have their share counts; held symbols that were skipped or
        // are no longer in the text are set to 0, but only when their count is not already 0.
        if (plans.contains(ticker) && !plans[ticker].skipReason)
            continue;
        if (screener.Locate("ticker", Value(ticker)) && screener.AsFloat("stocks") != 0) {
            screener.Edit();
            screener.Set("stocks", 0.0);
            screener.Post();
        }
    }
    // All three saves come before Commit, so the portfolio and the screener change together.
    workspace.Save(history);
    workspace.Save(holdings);
    workspace.Save(screener);
    together.Commit();
    return outcome;
}

std::optional<ImportOutcome> ImportPortfolio(const ImportServices &aServices, Interaction &aInteraction,
                                             bool aBatchRunning, std::string_view aText,
                                             ImportDateFormat aFormat)
{
    Workspace &workspace = aServices.workspace;
    // Each refusal returns before anything is changed.
    if (aBatchRunning) {
        aInteraction.ShowMessage(kImportDuringBatch);
        return std::nullopt;
    }
    // The All Portfolios view is recognised three ways: no open portfolio, the aggregate shown, or
    // that caption as the current name.
    if (!workspace.HasPortfolio() || workspace.AggregateShown()
        || EqualsNoCase(workspace.CurrentPortfolio(), AllPortfoliosCaption)) {
        aInteraction.ShowMessage(kImportInAllPortfolios);
        return std::nullopt;
    }
    const ImportValidation validation = ValidateImportText(aText, aFormat);
    if (validation.error) {
        aInteraction.ShowMessage(*validation.error);
        return std::nullopt;
    }
    if (PortfolioHoldsAnything(workspace)) {
        if (!aInteraction.AskYesNo(ImportReplaceQuestion(workspace.CurrentPortfolio())))
            return std::nullopt;
        // The backup is made only when there is something to replace, and only after the user
        // agreed.
        BackupPortfolio(workspace.PortfolioFolder(), true, 0, aServices.clock.Today());
    }
    ImportOutcome outcome;
    {
        // The block closes before the outcome message, so the progress window is already hidden
        // when the message shows.
        const ImportProgress shown(aInteraction);
        // A copy of the services with progress wrapped, so the bar is driven here while the
        // caller's own progress callback is still called.
        ImportServices services = aServices;
        services.progress = [&aInteraction, &aServices](size_t aDone, size_t aCount) {
            // A repaint every few lines keeps a large import quick.
            if (aDone % 100 == 0 || aDone == aCount) {
                // Validation leaves at least one line, so aCount is not 0; for 250 lines the bar
                // moves at 100, 200 and 250, that is to 40, 80 and 100 percent.
                aInteraction.SetProgressBar(static_cast<int>(aDone * 100 / aCount), 100);
                aInteraction.ProcessEvents();
            }
            if (aServices.progress)
                aServices.progress(aDone, aCount);
        };
        outcome = ReplacePortfolio(services, validation.lines);
    }
    aInteraction.ShowMessage(ImportOutcomeMessage(outcome));
    return outcome;
}

} // namespace perennia
