/*
 * Records transactions in the purchase history and keeps the cash holdings in step with them.
 * UpdatePurchaseHistory wraps RecordTransaction in a SaveTogether. RecordTransaction validates
 * first and throws before writing, then writes the history record, moves the dollar cash holding
 * and records its new balance as another transaction. Writing cancels a dataset left mid-edit by
 * an exception. UpdateCashBalance validates a request from the Cash box, converts its amount,
 * creates, edits or deletes the cash row, records the balance and then generates a 30-day activity
 * report. AveragePriceOf computes the average cost that CalculateAveragePrice reads from the
 * history.
 */
#include "Transactions.h"

#include "ActivityReport.h"

#include <Calendar.h>
#include <Currencies.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <DatasetScopes.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <Rounding.h>
#include <Schema.h>
#include <Settings.h>
#include <Text.h>
#include <ValueLimits.h>
#include <Workspace.h>

#include <cmath>
#include <stdexcept>

namespace perennia {
namespace {

// Leaves a dataset in browse state when a write fails half-way, so that the next operation starts clean.
template<typename Write>
void Writing(Dataset &aDataset, Write aWrite)
{
    try {
        aWrite();
    } catch (...) {
        // A dataset already back in browse state (the failure came after Post) is left alone. The
        // exception is rethrown either way, so the caller still sees it.
        if (aDataset.State() != DatasetState::Browse)
            aDataset.Cancel();
        throw;
    }
}

// Calls ResetAmount on the box on every exit from its scope, whether by return or by exception.
class AmountReset
{
public:
    explicit AmountReset(CashBox &aBox)
        : box_(aBox)
    {}
    AmountReset(const AmountReset &) = delete;
    AmountReset &operator=(const AmountReset &) = delete;
    ~AmountReset() { box_.ResetAmount(); }

private:
    CashBox &box_;
};

// The balance becomes a one-share transaction with total and share price both equal to the
// balance, dated now, with no commission. aUpdateCash is false, so recording it does not move the
// cash holding a second time.
void RecordCashBalance(Workspace &aWorkspace, const Clock &aClock, std::string_view aCurrencyCode,
                       double aBalance)
{
    UpdatePurchaseHistory(aWorkspace, aClock,
                          {std::string(aCurrencyCode), 1, aBalance, aBalance, aClock.NowLocal(), 0}, true,
                          false);
}

} // namespace

// Checks stop at the first problem in the order symbol, date, shares, share price, total,
// commission. With both the shares and the commission out of range, only the shares message is
// returned.
std::optional<std::string> TransactionProblem(const TransactionValues &aValues)
{
    if (auto problem = SymbolProblem(aValues.symbol))
        return problem;
    if (!IsFileDateTime(aValues.buyDate))
        return std::string("The date of the transaction is not between 0001-01-01 and 9999-12-31");
    const std::pair<const char *, double> amounts[] = {{"The number of shares", aValues.shares},
                                                       {"The price per share", aValues.sharePrice},
                                                       {"The total price", aValues.totalPrice},
                                                       {"The commission", aValues.commissions}};
    for (const auto &[what, amount] : amounts)
        if (auto problem = AmountProblem(what, amount))
            return problem;
    return std::nullopt;
}

std::optional<std::string> DollarCashProblem(Workspace &aWorkspace, double aChange)
{
    Dataset &holdings = aWorkspace.cds;
    const ControlsScope controls(holdings);
    const PositionScope position(holdings);
    const FilterScope everyHolding(holdings, {});
    if (!LocateCashHolding(holdings, kDollarCashTicker, kDollarCashPurpose))
        return std::nullopt;
    // Both columns take the same change, and each must stay within limits: a balance of 100 with
    // aChange -150 is checked as -50.
    for (const std::string_view field : {"price_bought", "last_price"})
        if (auto problem = AmountProblem("The dollar cash balance", holdings.AsFloat(field) + aChange))
            return problem;
    return std::nullopt;
}

namespace {

void RecordTransaction(Workspace &aWorkspace, const Clock &aClock, const TransactionValues &aValues,
                       bool aAppend, bool aUpdateCash)
{
    Dataset &history = aWorkspace.cdsPurchaseHistory;
    double oldTotal = 0;
    double oldCommissions = 0;
    // For an edit, the current record's old total and commission are read so that cash moves only
    // by the difference. With an empty history they stay 0.
    if (!aAppend && history.RecordCount() > 0) {
        oldTotal = history.AsFloat("total_price");
        oldCommissions = history.AsFloat("commissions");
    }
    std::optional<std::string> problem = TransactionProblem(aValues);
    // The change is old minus new. Editing a purchase of 1000 + 10 commission into 1200 + 10 gives
    // -200. Appending a sale with total -500 and commission 5 gives +495.
    if (!problem && aUpdateCash)
        problem = DollarCashProblem(aWorkspace,
                                    oldTotal + oldCommissions - aValues.totalPrice - aValues.commissions);
    // All validation happens here, before the history or the holding is touched.
    if (problem)
        throw std::invalid_argument(*problem);
    Writing(history, [&] {
        if (aAppend)
            history.Append();
        else
            history.Edit();
        history.Set("symbol", aValues.symbol);
        history.Set("shares", aValues.shares);
        history.Set("total_price", aValues.totalPrice);
        history.Set("share_price", aValues.sharePrice);
        history.Set("buy_date", aValues.buyDate);
        history.Set("commissions", aValues.commissions);
        // The portfolio whose files are open: the one LastPortfolio names, except while the start-up
        // updates each portfolio in turn, when a transaction belongs to the portfolio being updated.
        const std::string &portfolio = aWorkspace.CurrentPortfolio();
        // Comparisons ignore case. The portfolio is left unset when it is empty, is the All
        // Portfolios caption, or LastPortfolio is that caption.
        if (!portfolio.empty() && !EqualsNoCase(portfolio, AllPortfoliosCaption)
            && !EqualsNoCase(aWorkspace.Settings().LastPortfolio(), AllPortfoliosCaption))
            history.Set("portfolio", portfolio);
        history.Post();
    });
    aWorkspace.Save(history);
    if (!aUpdateCash)
        return;

    Dataset &holdings = aWorkspace.cds;
    ControlsScope controls(holdings);
    PositionScope position(holdings);
    FilterScope everyHolding(holdings, {});
    if (!LocateCashHolding(holdings, kDollarCashTicker, kDollarCashPurpose))
        return;
    double balance = 0;
    Writing(holdings, [&] {
        holdings.Edit();
        for (const std::string_view field : {"price_bought", "last_price"}) {
            const double amount = holdings.AsFloat(field);
            // The same formula DollarCashProblem checked above, so the values written are the ones
            // already found within limits.
            holdings.Set(field, aAppend ? amount - aValues.totalPrice - aValues.commissions
                                        : amount + oldTotal + oldCommissions - aValues.totalPrice
                                              - aValues.commissions);
        }
        // Read after both columns are set and before Post, so the balance recorded is the new one.
        balance = holdings.AsFloat("price_bought");
        holdings.Post();
    });
    RecordCashBalance(aWorkspace, aClock, kDollarCashTicker, balance);
}

} // namespace

void UpdatePurchaseHistory(Workspace &aWorkspace, const Clock &aClock, const TransactionValues &aValues,
                           bool aAppend, bool aUpdateCash)
{
    // The transaction, the cash it moves and the balance recorded after it are one change.
    SaveTogether together(aWorkspace);
    RecordTransaction(aWorkspace, aClock, aValues, aAppend, aUpdateCash);
    // Reached only when RecordTransaction returns without throwing.
    together.Commit();
}

// Example, oldest first. Buy 10 for 1000: average 100, cost 1000. Buy 10 for 1200: (1200 + 1000) /
// 20 = 110, cost 2200. Sell 5: average stays 2200 / 20 = 110, cost 1650, held 15, result 110. Sell
// 10 with no shares held: 500 / 10 = 50, cost -500, held -10, result 50.
double AveragePriceOf(const std::vector<SharesAndTotal> &aOldestFirst)
{
    double held = 0;
    double cost = 0;
    for (const auto &[shares, total] : aOldestFirst) {
        const double after = held + shares;
        double average = 0;
        // A position that closes resets the running cost, so the next transaction opens a new one.
        if (after == 0) {
            held = 0;
            cost = 0;
            continue;
        }
        // fabs makes a purchase that covers part of a short position average its total with the
        // short's cost as positive amounts.
        if (shares > 0)
            average = RoundToCents((total + std::fabs(cost)) / (shares + std::fabs(held)));
        else if (held == 0)
            average = RoundToCents(std::fabs(total) / std::fabs(shares));
        else
            average = RoundToCents(cost / held);
        cost = average * after;
        held = after;
    }
    // No shares held gives 0 instead of a division by zero.
    return held == 0 ? 0 : RoundToCents(cost / held);
}

double CalculateAveragePrice(const Dataset &aTransactions)
{
    const auto sharesField = static_cast<size_t>(aTransactions.FieldIndex("shares"));
    const auto totalField = static_cast<size_t>(aTransactions.FieldIndex("total_price"));
    // A cell that does not hold a double, such as an empty one, counts as 0.
    const auto number = [](const Value &aValue) {
        const auto *value = std::get_if<double>(&aValue);
        return value != nullptr ? *value : 0.0;
    };
    std::vector<SharesAndTotal> oldestFirst;
    oldestFirst.reserve(aTransactions.RecordCount());
    // The history's order is newest first: the walk starts at its end.
    for (size_t i = aTransactions.RecordCount(); i-- > 0;) {
        const Dataset::Record &row = aTransactions.RecordAt(i);
        oldestFirst.push_back({number(row[sharesField]), number(row[totalField])});
    }
    return AveragePriceOf(oldestFirst);
}

bool LocateCashHolding(Dataset &aHoldings, std::string_view aCurrencyCode, std::string_view aPurpose)
{
    return aHoldings.Locate({"ticker", "company_name"},
                            {Value(std::string(aCurrencyCode)), Value(std::string(aPurpose))},
                            LocateOptions{true, false});
}

bool UpdateCashBalance(Workspace &aWorkspace, const Clock &aClock, const AmountConverter &aConvert,
                       Interaction &aInteraction, CashBox &aBox, const CashUpdateRequest &aRequest)
{
    // Clears the marks of an earlier attempt before any check can set a new one.
    aBox.ResetBorders();
    // Currency, purpose, amount, then confirmation of a zero: each failing check marks its editor
    // and returns false before anything is written.
    if (!aRequest.currency || *aRequest.currency < 0
        || static_cast<size_t>(*aRequest.currency) >= kCurrencies.size()) {
        aBox.MarkInvalid(CashEditor::Currency);
        return false;
    }
    if (Trim(aRequest.purpose).empty()) {
        aBox.MarkInvalid(CashEditor::Purpose);
        return false;
    }
    if (const auto problem = AmountProblem("The amount", aRequest.amount)) {
        aBox.MarkInvalid(CashEditor::Amount);
        aInteraction.ShowMessage(*problem);
        return false;
    }
    if (aRequest.amount == 0 && !aInteraction.AskYesNo("Are you sure you want to clear this currency?")) {
        aBox.MarkInvalid(CashEditor::Amount);
        return false;
    }
    AmountReset reset(aBox);
    const std::string code(kCurrencies[static_cast<size_t>(*aRequest.currency)].code);
    // Converted before the holding is looked up: a conversion may fetch yesterday's rates, and that
    // fetch refreshes the cash rows, which moves the cursor of the holdings.
    const Date yesterday{aClock.Today().day - 1};
    // Yesterday is the day before the clock's today. Conversion is skipped for 0 or when aConvert
    // is empty, leaving the amount as entered.
    const double converted = aRequest.amount == 0 || !aConvert
                                 ? aRequest.amount
                                 : aConvert(aRequest.amount, MakeDateTime(yesterday), code, false);
    if (const auto problem = AmountProblem("The amount in dollars", converted)) {
        aBox.MarkInvalid(CashEditor::Amount);
        aInteraction.ShowMessage(*problem);
        return false;
    }
    std::vector<std::string> purposes = aWorkspace.Settings().CashPurposes();
    bool known = false;
    // Purposes compare without regard to case. A new one is appended and saved before the holding
    // is written.
    for (const std::string &purpose : purposes)
        known = known || EqualsNoCase(purpose, aRequest.purpose);
    if (!known) {
        purposes.push_back(aRequest.purpose);
        aWorkspace.Settings().SetCashPurposes(purposes);
    }
    Dataset &holdings = aWorkspace.cds;
    // The cash row and the balance the history records are one change.
    SaveTogether together(aWorkspace);
    FilterScope everyHolding(holdings, {});
    // An amount of 0 deletes the found row, saves the holdings and records a zero balance, all
    // under the same SaveTogether.
    if (LocateCashHolding(holdings, code, aRequest.purpose)) {
        if (aRequest.amount == 0) {
            holdings.Delete();
            aWorkspace.Save(holdings);
            UpdatePurchaseHistory(aWorkspace, aClock, {code, 1, 0, 0, aClock.NowLocal(), 0}, true, false);
            together.Commit();
            return true;
        }
        holdings.Edit();
    } else {
        holdings.Append();
    }
    Writing(holdings, [&] {
        // Only a newly appended row gets its identity and defaults. An existing row keeps them and
        // only its two balances change.
        if (holdings.State() == DatasetState::Insert) {
            holdings.Set("ticker", code);
            holdings.Set("company_name", aRequest.purpose);
            holdings.Set("stocks", 1.0);
            holdings.Set("industry", "Cash");
            holdings.Set("stock_type", int64_t{CASH});
            holdings.Set("dividend_frequency", Value(int64_t{0}));
            holdings.Set("commissions", 0.0);
            holdings.Set("Rating_percent", 100.0);
            holdings.Set("tax", aWorkspace.Portfolio().TaxDeduction());
        }
        holdings.Set("price_bought", aRequest.amount);
        holdings.Set("last_price", converted);
        holdings.Post();
    });
    // The history records the amount in its own currency, not the converted value, as both total
    // and share price.
    UpdatePurchaseHistory(aWorkspace, aClock,
                          {code, 1, aRequest.amount, aRequest.amount, aClock.NowLocal(), 0}, true, false);
    together.Commit();
    aInteraction.ShowMessage(aRequest.purpose + " updated successfully");
    const DateTime now = aClock.NowLocal();
    const int dashboard = aWorkspace.Portfolio().DashboardCurrency();
    // A dashboard currency index outside the list falls back to the first currency.
    const size_t currency = dashboard >= 0 && static_cast<size_t>(dashboard) < kCurrencies.size()
                                ? static_cast<size_t>(dashboard)
                                : 0;
    TSummaries summaries;
    // The report covers the 30 days up to now, in the dashboard currency.
    GenerateActivityReport(aWorkspace, {aConvert, std::string(kCurrencies[currency].code)},
                           DateTime{now.msecs - 30 * kMsecsPerDay}, now, summaries);
    return true;
}

std::optional<size_t> CashCurrencyChosen(Workspace &aWorkspace, int aCurrencyIndex,
                                         const std::vector<std::string> &aPurposes)
{
    // The index is stored before the range check, so an out-of-range index is stored too.
    aWorkspace.Portfolio().SetCashCurrency(aCurrencyIndex);
    if (aCurrencyIndex < 0 || static_cast<size_t>(aCurrencyIndex) >= kCurrencies.size())
        return std::nullopt;
    const std::string_view name = kCurrencies[static_cast<size_t>(aCurrencyIndex)].name;
    // Returns the first purpose equal to the currency's name regardless of case: for a name "Euro"
    // and purposes {"Savings", "euro"} that is 1.
    for (size_t i = 0; i < aPurposes.size(); ++i)
        if (EqualsNoCase(aPurposes[i], name))
            return i;
    return std::nullopt;
}

std::optional<std::string> QuickCalculatorResult(double aMoney, double aPrice)
{
    if (aMoney == 0 || aPrice == 0)
        return std::nullopt;
    // floor rounds toward minus infinity: 1000 / 300 gives 3 shares costing 900, while -1000 / 300
    // gives -4.
    const double shares = std::floor(aMoney / aPrice);
    return FloatToStr(shares) + " (" + FloatToStr(shares * aPrice) + "$)";
}

} // namespace perennia
