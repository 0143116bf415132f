/*
 * Builds the DRIP list of dividends received over the last twelve months and turns a chosen row
 * into a reinvestment purchase. BuildDripList empties cdsDRIP and refills it from the holdings,
 * the dividend history and the calculator's share counts, sorted into two sections.
 * DripPurchaseInput prefills the transaction dialog from the current row. RecordDripPurchase
 * writes the transaction and updates the holding inside one SaveTogether. FinishDriping moves
 * LastDRIPed to today, which decides the sections of the next build.
 */
#include "Drip.h"

#include "SymbolChange.h"

#include <Calendar.h>
#include <Dataset.h>
#include <DatasetScopes.h>
#include <HoldingCalculator.h>
#include <Rounding.h>
#include <Schema.h>
#include <Settings.h>
#include <Workspace.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace perennia {
namespace {

// One listed payment, held until sorting and then appended; sinceLast picks its section.
struct DripRow
{
    std::string symbol;
    std::string company;
    Date divDate;
    double amount = 0;
    bool sinceLast = false;
};

} // namespace

std::unique_ptr<Dataset> MakeDripDataset()
{
    return std::make_unique<Dataset>("cdsDRIP",
                                     std::vector<FieldDef>{IdField(), StringField("symbol", 10),
                                                           StringField("company", 100), DateField("DivDate"),
                                                           FloatField("Amount"), StringField("section", 20)});
}

// Only the year changes. The day is clamped to that month's length in the earlier year, which
// matters only for February.
Date TwelveMonthsBefore(Date aDay)
{
    const CivilDate c = CivilFromDate(aDay);
    const int year = c.year - 1;
    return DateFromCivil(year, c.month, std::min(c.day, DaysInMonth(year, c.month)));
}

void BuildDripList(Workspace &aWorkspace, HoldingCalculator &aCalculator, Date aToday, Dataset &aDrip)
{
    const ControlsScope display(aDrip);
    aDrip.EmptyDataset();
    const Date from = TwelveMonthsBefore(aToday);
    // A payment on this day or later goes to "Since last DRIP".
    const Date lastDriped = aWorkspace.Settings().LastDRIPed(aToday);

    // The held symbols with their names; cash balances pay no dividends.
    std::unordered_map<std::string, std::string> held;
    const Dataset &holdings = aWorkspace.cds;
    const size_t ticker = FieldPlace(holdings, "ticker");
    const size_t company = FieldPlace(holdings, "company_name");
    const size_t kind = FieldPlace(holdings, "stock_type");
    for (size_t i = 0; i < holdings.RecordCount(); ++i) {
        const Dataset::Record &row = holdings.RecordAt(i);
        const auto *symbol = std::get_if<TextValue>(&row[ticker]);
        const auto *type = std::get_if<int64_t>(&row[kind]);
        // Rows without a symbol and cash rows are skipped; a row without a type is kept. Symbols
        // match by exact text, and the first row of a symbol supplies the company name.
        if (symbol == nullptr || (type != nullptr && *type == CASH))
            continue;
        const auto *name = std::get_if<TextValue>(&row[company]);
        held.emplace(*symbol, name != nullptr ? name->Str() : std::string());
    }

    std::vector<DripRow> rows;
    const Dataset &history = aWorkspace.cdsDividendHistory;
    const size_t historyTicker = FieldPlace(history, "ticker");
    const size_t payDay = FieldPlace(history, "pay_day");
    const size_t exDay = FieldPlace(history, "ex_day");
    const size_t amount = FieldPlace(history, "amount");
    for (size_t i = 0; i < history.RecordCount(); ++i) {
        const Dataset::Record &row = history.RecordAt(i);
        const auto *paid = std::get_if<Date>(&row[payDay]);
        if (paid == nullptr || *paid < from || *paid > aToday)
            continue;
        const auto *symbol = std::get_if<TextValue>(&row[historyTicker]);
        const auto found = symbol != nullptr ? held.find(*symbol) : held.end();
        if (found == held.end())
            continue;
        const auto *ex = std::get_if<Date>(&row[exDay]);
        const double shares
            = aCalculator.GetStocksNumber(*symbol, MakeDateTime(ex != nullptr ? *ex : Date{}));
        // Payments made while no shares were held at the ex-day are left out.
        if (shares == 0)
            continue;
        const auto *perShare = std::get_if<double>(&row[amount]);
        // Example: 0.40 per share on 150 shares gives an Amount of 60, with no tax deducted.
        rows.push_back({*symbol, found->second, *paid, (perShare != nullptr ? *perShare : 0.0) * shares,
                        *paid >= lastDriped});
    }
    // stable_sort keeps the history's order among rows with the same section and pay day.
    std::stable_sort(rows.begin(), rows.end(), [](const DripRow &aLeft, const DripRow &aRight) {
        if (aLeft.sinceLast != aRight.sinceLast)
            return aLeft.sinceLast;
        return aLeft.divDate > aRight.divDate;
    });
    for (const DripRow &row : rows) {
        aDrip.Append();
        aDrip.Set("symbol", row.symbol);
        aDrip.Set("company", row.company);
        aDrip.Set("DivDate", row.divDate);
        aDrip.Set("Amount", row.amount);
        aDrip.Set("section", std::string(row.sinceLast ? kSinceLastDrip : kAlreadyDriped));
        aDrip.Post();
    }
    // The cursor is left on the first row, which is the row DripPurchaseInput reads until the
    // cursor moves.
    aDrip.First();
}

double DripCommission(const PortfolioSettings &aSettings)
{
    return aSettings.DRIPCommissions().value_or(0.0);
}

std::optional<PurchaseDetailsInput> DripPurchaseInput(const Dataset &aDrip, double aPrice, double aCommission)
{
    // !(aPrice > 0) rejects zero, negatives and NaN, and isfinite also rejects infinity.
    if (!std::isfinite(aPrice) || !(aPrice > 0))
        return std::nullopt;
    PurchaseDetailsInput input;
    input.symbol = aDrip.AsString("symbol");
    // Example: an Amount of 60 at a price of 24 buys 60 / 24 = 2.5 shares, passed through
    // RoundToCents.
    input.shares = RoundToCents(aDrip.AsFloat("Amount") / aPrice);
    input.sharePrice = aPrice;
    input.transactionDate = MakeDateTime(aDrip.AsDate("DivDate"));
    input.totalShares = 0;
    input.commissions = aCommission;
    return input;
}

void RecordDripPurchase(Workspace &aWorkspace, const Clock &aClock, const TransactionValues &aValues)
{
    Dataset &holdings = aWorkspace.cds;
    // The old figures are read before the purchase is recorded. The holding is then located again
    // rather than trusting the cursor.
    const bool held = holdings.Locate("ticker", Value(aValues.symbol));
    const double stocks = held ? holdings.AsFloat("stocks") : 0.0;
    const double price = held ? holdings.AsFloat("price_bought") : 0.0;
    const double commissions = held ? holdings.AsFloat("commissions") : 0.0;
    // The transaction, the cash and the holding are one change.
    SaveTogether together(aWorkspace);
    UpdatePurchaseHistory(aWorkspace, aClock, aValues, true, true);
    if (held && holdings.Locate("ticker", Value(aValues.symbol))) {
        const double total = stocks + aValues.shares;
        // Weighted average: 100 shares at 20, plus 2.5 shares with a totalPrice of 50, gives (2000
        // + 50) / 102.5 = 20. A total of 0 keeps the old price.
        const double averaged = total != 0 ? (price * stocks + aValues.totalPrice) / total : price;
        holdings.Edit();
        holdings.Set("stocks", total);
        FollowTransactions(holdings, aWorkspace.cdsPurchaseHistory, holdings.AsString("ticker"),
                           RoundToCents(averaged), commissions + aValues.commissions);
        holdings.Post();
        aWorkspace.Save(holdings);
    }
    // Reached only if nothing above threw. When the symbol was not held, this function edits no
    // holding row itself.
    together.Commit();
}

void FinishDriping(Workspace &aWorkspace, Date aToday)
{
    // The next build compares pay days with LastDRIPed, so payments from this day onward would
    // count as "Since last DRIP".
    aWorkspace.Settings().SetLastDRIPed(aToday);
}

} // namespace perennia
