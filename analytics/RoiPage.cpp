/*
 * Builds the tables behind the ROI and Increase charts from the non-cash holdings shown in My
 * Assets and their dividend history, and reads those tables back as chart columns. ShownHoldings
 * reads each shown row once, and both builds then walk each holding's payments. The ROI build also
 * uses the purchase history to find the shares held before each ex-day. Each build writes its rows
 * through a RecordBatch that is committed once, after the last holding. RoiHint turns one ROI
 * column into the chart's text.
 */
#include "RoiPage.h"

#include "AssetTotals.h"
#include "DatasetScopes.h"
#include "RecordBatch.h"
#include "SymbolIndexes.h"

#include <Calendar.h>
#include <Dataset.h>
#include <GridView.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <Rounding.h>
#include <Workspace.h>

#include <cmath>
#include <memory>

namespace perennia {
namespace {

// A shown holding that is not cash by symbol, as both pages read it.
struct ShownHolding
{
    std::string ticker;
    std::string companyName;
    int64_t frequency = 0;
    double tax = 0;
    double invested = 0;
};

std::vector<ShownHolding> ShownHoldings(const RoiSources &aSources)
{
    aSources.myAssets.SetFindText({});
    Dataset &cds = aSources.workspace.cds;
    const size_t ticker = FieldPlace(cds, "ticker");
    const size_t name = FieldPlace(cds, "company_name");
    const size_t frequency = FieldPlace(cds, "dividend_frequency");
    const size_t tax = FieldPlace(cds, "tax");
    const size_t invested = FieldPlace(cds, "total_invested");
    std::vector<ShownHolding> holdings;
    for (const size_t row : aSources.myAssets.ShownRows(cds)) {
        const Dataset::Record &record = cds.RecordAt(row);
        // Rows whose ticker is not text are skipped along with the cash ones, so a holding without
        // a symbol never reaches either page.
        const auto *symbol = std::get_if<TextValue>(&record[ticker]);
        if (symbol == nullptr || IsCashBySymbol(*symbol))
            continue;
        ShownHolding holding;
        holding.ticker = *symbol;
        if (const auto *text = std::get_if<TextValue>(&record[name]))
            holding.companyName = *text;
        if (const auto *code = std::get_if<int64_t>(&record[frequency]))
            holding.frequency = *code;
        holding.tax = NumberOf(record[tax]);
        holding.invested = NumberOf(record[invested]);
        holdings.push_back(std::move(holding));
    }
    return holdings;
}

} // namespace

void BuildRoiPage(const RoiSources &aSources)
{
    Workspace &workspace = aSources.workspace;
    const std::vector<ShownHolding> holdings = ShownHoldings(aSources);
    const Date today = aSources.clock.Today();
    const KeptDividendIndex dividends(aSources.dividends, aSources.workspace.cdsDividendHistory);
    TransactionIndex transactions(workspace.cdsPurchaseHistory);

    RecordBatch batch(workspace.cdsTotalReturns);
    const size_t symbol = batch.Place("symbol");
    const size_t name = batch.Place("company_name");
    const size_t invested = batch.Place("invested");
    const size_t income = batch.Place("income");
    const size_t earliest = batch.Place("earliest_dividend");
    const size_t frequency = batch.Place("frequency");
    for (const ShownHolding &holding : holdings) {
        double received = 0;
        // Starting at today means a holding with no counted payment reports today as its earliest
        // dividend, which RoiHint then reads as zero months.
        Date oldest = today;
        // Looked up once per holding; null when the symbol has no transactions, in which case
        // SharesBefore gives 0 and every payment is skipped.
        const auto *trades = transactions.TransactionsOf(holding.ticker);
        // Newest first, so the last payment counted is the oldest one.
        for (const DividendIndex::Payment &payment : (*dividends).PaymentsOf(holding.ticker)) {
            // A payment not yet paid is skipped without ending the walk, since older payments
            // after it still count.
            if (today < payment.payDay)
                continue;
            const double shares = TransactionIndex::SharesBefore(trades, MakeDateTime(payment.exDay));
            // Skipping payments on no shares also keeps them from moving the oldest pay day.
            if (shares == 0)
                continue;
            // For example, 0.5 a share on 100 shares with a tax of 15 adds 0.5 × 100 × 85 / 100 =
            // 42.5.
            received += payment.amount * shares * (100 - holding.tax) / 100;
            oldest = payment.payDay;
        }
        Dataset::Record &record = batch.Add();
        record[symbol] = Value(holding.ticker);
        record[name] = Value(holding.companyName);
        record[income] = Value(received);
        record[earliest] = Value(oldest);
        record[frequency] = Value(holding.frequency);
        // The remaining cost is clamped: a cost of 1000 with 1200 received stores 0, which RoiHint
        // shows as 100 %.
        record[invested] = Value(holding.invested >= received ? holding.invested - received : 0.0);
    }
    batch.Commit();
}

void BuildIncreasePage(const RoiSources &aSources)
{
    Workspace &workspace = aSources.workspace;
    const std::vector<ShownHolding> holdings = ShownHoldings(aSources);
    const int year = CivilFromDate(aSources.clock.Today()).year;
    const KeptDividendIndex dividends(aSources.dividends, aSources.workspace.cdsDividendHistory);

    RecordBatch batch(workspace.cdsIncreases);
    const size_t symbol = batch.Place("symbol");
    const size_t yminus1 = batch.Place("yminus1");
    const size_t yminus2 = batch.Place("yminus2");
    for (const ShownHolding &holding : holdings) {
        double previous = 0;
        double before = 0;
        for (const DividendIndex::Payment &payment : (*dividends).PaymentsOf(holding.ticker)) {
            // Special payments are left out, and amounts are summed per share, without shares or
            // tax, so the columns compare the regular rate itself.
            if (payment.special)
                continue;
            const int paid = CivilFromDate(payment.payDay).year;
            // With today in 2024, pay days in 2023 go to yminus1 and those in 2022 to yminus2;
            // other years are ignored.
            if (paid == year - 1)
                previous += payment.amount;
            else if (paid == year - 2)
                before += payment.amount;
        }
        Dataset::Record &record = batch.Add();
        record[symbol] = Value(holding.ticker);
        record[yminus1] = Value(previous);
        record[yminus2] = Value(before);
    }
    batch.Commit();
}

std::string RoiHint(double aIncome, double aInvested, Date aEarliestDividend, int64_t aFrequency, Date aToday)
{
    // A zero remaining cost means everything has been returned, whatever the income.
    if (aInvested == 0)
        return "Your ROI is 100%";
    // Income plus the remaining cost is the original cost while it is not clamped: 200 received on
    // 800 remaining gives 200 / 1000 × 100 = 20 %.
    double p = aIncome / (aIncome + aInvested) * 100;
    // Whole months since the earliest dividend, the day difference over 30.4375 (365.25 / 12),
    // rounded down.
    int64_t months = static_cast<int64_t>(std::floor((aToday.day - aEarliestDividend.day) / 30.4375));
    // Under a month but with a past payment counts as one month, and the return is spread over the
    // payments of a year: 2 % with a code of 4 becomes 0.5 %.
    if (months == 0 && aEarliestDividend < aToday) {
        months = 1;
        // A code of 0 gives no payments a year to spread the first one over; the return stays as it is.
        if (aFrequency != 0)
            p /= static_cast<double>(aFrequency);
    }
    if (p != 0 && months != 0) {
        const double m = static_cast<double>(months);
        // Months still needed at the same pace: with 20 % after 24 months, 100 / 20 × 24 − 24 = 96
        // months left.
        const auto left = static_cast<int64_t>(RoundHalfEven(100 / p * m - m));
        if (left < 13)
            return FormatText("Your ROI is: %n%%, there are approximately %d months left for 100%%",
                              {p, left});
        // Thirteen months or more are told in years, rounded half to even: 96 months become 8
        // years.
        return FormatText("Your ROI is: %n%%, there are approximately %d years left for 100%%",
                          {p, static_cast<int64_t>(RoundHalfEven(static_cast<double>(left) / 12))});
    }
    // Reached when no dividend counts (the earliest day is today) or when the return is 0.
    return "Your ROI is 0%";
}

std::vector<RoiColumn> RoiChartColumns(const Dataset &aTotalReturns)
{
    // Fields are found by name, so the order of cdsTotalReturns' fields does not matter. A value
    // of the wrong type leaves the column's default: an empty symbol, a default date or a
    // frequency of 0.
    const size_t symbol = FieldPlace(aTotalReturns, "symbol");
    const size_t income = FieldPlace(aTotalReturns, "income");
    const size_t invested = FieldPlace(aTotalReturns, "invested");
    const size_t earliest = FieldPlace(aTotalReturns, "earliest_dividend");
    const size_t frequency = FieldPlace(aTotalReturns, "frequency");
    std::vector<RoiColumn> columns;
    for (size_t i = 0; i < aTotalReturns.RecordCount(); ++i) {
        const Dataset::Record &row = aTotalReturns.RecordAt(i);
        RoiColumn column;
        if (const auto *text = std::get_if<TextValue>(&row[symbol]))
            column.symbol = *text;
        column.income = NumberOf(row[income]);
        column.invested = NumberOf(row[invested]);
        if (const auto *day = std::get_if<Date>(&row[earliest]))
            column.earliestDividend = *day;
        if (const auto *code = std::get_if<int64_t>(&row[frequency]))
            column.frequency = *code;
        columns.push_back(std::move(column));
    }
    return columns;
}

std::vector<IncreaseColumn> IncreaseChartColumns(const Dataset &aIncreases)
{
    // Reads cdsIncreases row by row in its stored order; a symbol that is not text leaves the
    // column's symbol empty.
    const size_t symbol = FieldPlace(aIncreases, "symbol");
    const size_t yminus1 = FieldPlace(aIncreases, "yminus1");
    const size_t yminus2 = FieldPlace(aIncreases, "yminus2");
    std::vector<IncreaseColumn> columns;
    for (size_t i = 0; i < aIncreases.RecordCount(); ++i) {
        const Dataset::Record &row = aIncreases.RecordAt(i);
        IncreaseColumn column;
        if (const auto *text = std::get_if<TextValue>(&row[symbol]))
            column.symbol = *text;
        column.oneYearBack = NumberOf(row[yminus1]);
        column.twoYearsBack = NumberOf(row[yminus2]);
        columns.push_back(std::move(column));
    }
    return columns;
}

} // namespace perennia
