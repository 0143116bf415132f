/*
 * Builds the activity report for a period from the purchase history and the dividend history, and
 * formats its summary and amount texts. GenerateActivityReport first collects every row in a local
 * vector: transactions, then dividend ex-days and pay days for shares held on the ex-day. It then
 * writes them all to cdsActivityReport in one RecordBatch commit. The totals are added to the
 * caller's TSummaries and are never reset here. The two period helpers keep "from" no later than
 * "to" by moving the other end 30 days.
 */
#include "ActivityReport.h"

#include <Calendar.h>
#include <Currencies.h>
#include <Dataset.h>
#include <DatasetScopes.h>
#include <HeldHistory.h>
#include <NumberFormat.h>
#include <RecordBatch.h>
#include <Rounding.h>
#include <SymbolIndexes.h>
#include <Text.h>
#include <Workspace.h>

#include <cmath>
#include <optional>

namespace perennia {
namespace {

// Tax percentage applied to pay days of symbols the portfolio no longer holds.
constexpr double kUnheldTax = 25;

// One report row before it is written; an absent tax or commissions leaves that record field
// unset.
struct ActivityRow
{
    std::string symbol;
    std::string activity;
    DateTime when;
    double amount;
    std::optional<double> tax;
    std::optional<double> commissions;
};

std::string SharesText(double aShares)
{
    return FormatNumber(aShares, 2);
}

} // namespace

void GenerateActivityReport(Workspace &aWorkspace, const ActivityCurrency &aCurrency, DateTime aFrom,
                            DateTime aTo, TSummaries &aSummary, DividendIndex *aDividends,
                            TransactionIndex *aTransactions)
{
    Dataset &report = aWorkspace.cdsActivityReport;
    // Both bounds are exclusive: with aFrom at day D 00:00, after is D−1 00:00, so a row stamped
    // exactly D−1 00:00 is left out and any later moment passes.
    const int64_t after = aFrom.msecs - kMsecsPerDay;
    const int64_t before = aTo.msecs + kMsecsPerDay;
    const auto inPeriod = [&](DateTime aWhen) {
        return aWhen.msecs > after && aWhen.msecs < before;
    };
    // The absolute value makes every amount non-negative; without a converter the amount stays in
    // dollars.
    const auto conv = [&](double aAmount, DateTime aDay) {
        return std::abs(aCurrency.convert ? aCurrency.convert(aAmount, aDay, aCurrency.currency, false)
                                          : aAmount);
    };

    std::vector<ActivityRow> rows;
    Dataset &purchases = aWorkspace.cdsPurchaseHistory;
    {
        // The scopes restore the current row and the filter when the block ends; the empty filter
        // makes every purchase row visible to the walk.
        const PositionScope position(purchases);
        const FilterScope everyRow(purchases, {});
        const size_t symbolField = FieldPlace(purchases, "symbol");
        const size_t dateField = FieldPlace(purchases, "buy_date");
        const size_t totalField = FieldPlace(purchases, "total_price");
        const size_t commissionsField = FieldPlace(purchases, "commissions");
        const size_t sharesField = FieldPlace(purchases, "shares");
        for (size_t i = 0; i < purchases.RecordCount(); ++i) {
            const Dataset::Record &record = purchases.RecordAt(i);
            // Rows whose buy_date holds no DateTime are skipped.
            const auto *when = std::get_if<DateTime>(&record[dateField]);
            if (when == nullptr || !inPeriod(*when))
                continue;
            const auto *text = std::get_if<TextValue>(&record[symbolField]);
            const std::string symbol = text != nullptr ? text->Str() : std::string();
            const double total = NumberOf(record[totalField]);
            const double commissions = NumberOf(record[commissionsField]);
            const double shares = NumberOf(record[sharesField]);
            std::string activity;
            // Currency rows are cash updates and add to neither the purchases nor the sales total.
            if (CurrencyIndex(symbol) >= 0) {
                activity = "Updated cash amount";
            } else if (shares <= 0) {
                activity = "Sold " + SharesText(std::abs(shares)) + " shares";
                aSummary.sales += total;
            } else {
                activity = "Purchased " + SharesText(std::abs(shares)) + " shares";
                aSummary.purchases += total;
            }
            // The amount includes commissions: a purchase of total 1000 with 5 commission shows
            // 1005, and a sale of −1000 with 5 shows |−995| = 995.
            rows.push_back(
                {symbol, activity, *when, conv(total + commissions, *when), std::nullopt, commissions});
        }
    }

    const HeldHoldings holdings(aWorkspace.cds);
    std::optional<TransactionIndex> ownShares;
    // The caller's index is used when given; otherwise one is built from the purchases and kept
    // alive by the optional.
    TransactionIndex &shares = aTransactions != nullptr ? *aTransactions : ownShares.emplace(purchases);
    // Reused as a buffer by every Find call below.
    std::string key;
    const auto inPeriodDay = [&](Date aDay) {
        return inPeriod(MakeDateTime(aDay));
    };
    const auto eitherDayInPeriod = [&](Date aExDay, Date aPayDay) {
        return inPeriodDay(aExDay) || inPeriodDay(aPayDay);
    };
    ForHistoryRowsWhere(
        aWorkspace.cdsDividendHistory, aDividends, eitherDayInPeriod, [&](const HistoryEntry &aRow) {
            const DateTime exDay = MakeDateTime(aRow.exDay);
            const DateTime payDay = MakeDateTime(aRow.payDay);
            const bool exIn = inPeriod(exDay);
            const bool payIn = inPeriod(payDay);
            // The row is checked again per day, since either date may lie outside the period.
            if (!exIn && !payIn)
                return;
            const double s = shares.SharesHeld(*aRow.ticker, exDay);
            // Nothing was held on the ex-day, so neither an ex-day row nor a pay day row is added.
            if (s == 0)
                return;
            const std::string perShare
                = FloatToStr(RoundToCents(aRow.amount)) + "$ (" + SharesText(s) + " shares)";
            if (exIn)
                rows.push_back({*aRow.ticker, "Ex day of " + perShare, exDay, conv(aRow.amount * s, exDay),
                                std::nullopt, std::nullopt});
            if (payIn) {
                const HeldHolding *holding = holdings.Find(*aRow.ticker, key);
                const double tax = holding != nullptr ? holding->tax : kUnheldTax;
                // The dividends total is in dollars before tax.
                aSummary.divs += aRow.amount * s;
                // Both amount and tax are converted at the ex-day rate: with tax 25, amount 0.5
                // and 100 shares, the row shows 50 and a tax of 12.5.
                rows.push_back({*aRow.ticker, "Pay day of " + perShare, payDay, conv(aRow.amount * s, exDay),
                                conv(tax / 100 * aRow.amount * s, exDay), std::nullopt});
            }
        });

    RecordBatch batch(report);
    const size_t symbol = batch.Place("Symbol");
    const size_t activity = batch.Place("Activity");
    const size_t date = batch.Place("ActivityDate");
    const size_t amount = batch.Place("Amount");
    const size_t tax = batch.Place("tax");
    const size_t commissions = batch.Place("commissions");
    for (ActivityRow &row : rows) {
        Dataset::Record &record = batch.Add();
        record[symbol] = Value(std::move(row.symbol));
        record[activity] = Value(std::move(row.activity));
        record[date] = Value(row.when);
        record[amount] = Value(row.amount);
        if (row.tax)
            record[tax] = Value(*row.tax);
        if (row.commissions)
            record[commissions] = Value(*row.commissions);
    }
    // All rows reach the report in this single commit.
    batch.Commit();
}

std::vector<std::string> ActivitySummaryLines(const TSummaries &aSummary, bool aHideCents)
{
    const int decimals = aHideCents ? 0 : 2;
    return {"Purchases: $" + FormatNumber(aSummary.purchases, decimals),
            "Sales: $" + FormatNumber(std::abs(aSummary.sales), decimals),
            "Dividends: $" + FormatNumber(aSummary.divs, decimals)};
}

std::string ActivityAmountText(std::string_view aSymbol, double aAmount, bool aHideCents)
{
    // Only these exact cash symbols get their own sign; every other symbol shows "$".
    static const std::pair<std::string_view, std::string_view> kSigns[]
        = {{"EUR", "€"}, {"GBP", "£"}, {"ILS", "₪"}, {"CHF", "C"}, {"JPY", "¥"}};
    std::string_view sign = "$";
    for (const auto &[code, currencySign] : kSigns)
        if (aSymbol == code)
            sign = currencySign;
    const std::string number
        = aHideCents ? FormatNumber(RoundHalfEven(aAmount), 0) : FormatNumber(aAmount, 2);
    return std::string(sign) + number;
}

ActivityPeriod FromChanged(ActivityPeriod aPeriod, Date aFrom)
{
    aPeriod.from = aFrom;
    // Only a strictly later "from" moves "to": from day 100 with to 90 gives to 130; equal days
    // are left alone.
    if (aPeriod.from > aPeriod.to)
        aPeriod.to = Date{aFrom.day + 30};
    return aPeriod;
}

ActivityPeriod ToChanged(ActivityPeriod aPeriod, Date aTo)
{
    aPeriod.to = aTo;
    // A "to" of day 50 with from 60 gives from 20.
    if (aPeriod.to < aPeriod.from)
        aPeriod.from = Date{aTo.day - 30};
    return aPeriod;
}

} // namespace perennia
