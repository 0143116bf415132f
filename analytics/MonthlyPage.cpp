/*
 * Turns the dividend history of the holdings still held into monthly payments (paid, to pay or
 * projected), and fills and reads the monthly dividend chart. ForMonthlyPayments walks the recent
 * history rows and hands each payment to a visitor. BuildMonthlyPage collects those payments,
 * converts their amounts and only then appends them to cdsDivMonthlyGraph in one batch.
 * MonthlyChartColumns reads that dataset back and sums its three amount fields per month, and
 * MonthCategory labels a month for the chart.
 */
#include "MonthlyPage.h"

#include "DatasetScopes.h"
#include "HeldHistory.h"
#include "RecordBatch.h"
#include "SymbolIndexes.h"

#include <Calendar.h>
#include <Dataset.h>
#include <Ports.h>
#include <Workspace.h>

#include <cstdio>
#include <map>
#include <unordered_map>

namespace perennia {
namespace {

// E.g. the 17th of any month gives the 1st of the same month.
Date FirstOfMonth(Date aDate)
{
    const CivilDate civil = CivilFromDate(aDate);
    return DateFromCivil(civil.year, civil.month, 1);
}

// One chart row waiting to be written: its month, the amount field it fills and the converted
// amount.
struct GraphRow
{
    Date valueDate;
    const char *field;
    double amount;
};

} // namespace

void ForMonthlyPayments(const MonthlySources &aSources, Date aProjectUntil,
                        const std::function<void(const MonthlyPayment &)> &aVisit)
{
    Workspace &workspace = aSources.workspace;
    const HeldHoldings holdings(workspace.cds);
    if (holdings.Empty())
        return;

    const Date today = aSources.clock.Today();
    const Date thisMonth = FirstOfMonth(today);
    // Only rows placed after the first day of the month twelve months back are walked, placed by
    // ex-day or pay day as aSources.exDay chooses. Only rows from three months back onward become
    // payments; older ones can only start projections.
    const Date window = AddCalendarMonths(thisMonth, -12);
    const Date threeBack = AddCalendarMonths(thisMonth, -3);

    // Each holding is projected from at most one history row: the first non-special row the walk
    // reaches for it.
    std::unordered_map<const HeldHolding *, bool> projected;
    TransactionIndex shares(workspace.cdsPurchaseHistory);
    std::string key;
    const auto placedAfterWindow = [&](Date aExDay, Date aPayDay) {
        return (aSources.exDay ? aExDay : aPayDay) > window;
    };
    ForHistoryRowsWhere(
        workspace.cdsDividendHistory, nullptr, placedAfterWindow, [&](const HistoryEntry &aRow) {
            const Date d = aSources.exDay ? aRow.exDay : aRow.payDay;
            const HeldHolding *holding = holdings.Find(*aRow.ticker, key);
            if (holding == nullptr)
                return;
            MonthlyPayment payment;
            payment.holding = holding;
            payment.ticker = aRow.ticker;
            payment.perShare = aRow.amount;
            // Net amounts use the holding's current tax; e.g. tax 15 gives a factor of 0.85.
            payment.factor = aSources.gross ? 1.0 : (100 - holding->tax) / 100;
            payment.convertedAt = d;
            const Date month = FirstOfMonth(d);
            // Shares held before the ex-day, from the purchase history. A row whose symbol was not
            // held then yields no payment, but it can still start a projection.
            const double s = shares.SharesHeld(*aRow.ticker, MakeDateTime(aRow.exDay));
            if (s != 0 && !(month < threeBack)) {
                payment.kind = d > today ? MonthlyPayment::Kind::ToPay : MonthlyPayment::Kind::Paid;
                payment.exDay = aRow.exDay;
                payment.payDay = aRow.payDay;
                payment.placed = d;
                payment.month = month;
                payment.shares = s;
                aVisit(payment);
            }
            bool &done = projected[holding];
            // A special row neither projects nor marks the holding as done, so a later regular row
            // can still project it.
            if (holding->stocks != 0 && !done && holding->frequency != 0 && !aRow.special) {
                // Only a code with a positive step is projected; any other would never leave the loop.
                if (IsProjectedFrequency(holding->frequency)) {
                    // Projected payments reuse the row's amount per share and conversion date,
                    // with today's share count instead of the count at the ex-day.
                    payment.kind = MonthlyPayment::Kind::Projected;
                    payment.shares = holding->stocks;
                    int steps = 0;
                    // The first projected month is one step after the row's month, and months from
                    // aProjectUntil on are left out.
                    for (Date n = ProjectionStep(month, holding->frequency); n < aProjectUntil;
                         n = ProjectionStep(n, holding->frequency)) {
                        ++steps;
                        // Moved from the recorded days in one go, so that a 31st does not drift to the 28th.
                        const int months = steps * ProjectionMonths(holding->frequency);
                        payment.exDay = AddCalendarMonths(aRow.exDay, months);
                        payment.payDay = AddCalendarMonths(aRow.payDay, months);
                        payment.placed = aSources.exDay ? payment.exDay : payment.payDay;
                        payment.month = n;
                        aVisit(payment);
                    }
                }
                done = true;
            }
        });
}

void BuildMonthlyPage(const MonthlySources &aSources)
{
    Workspace &workspace = aSources.workspace;
    Dataset &graph = workspace.cdsDivMonthlyGraph;
    graph.EmptyDataset();
    // Without a converter the amounts stay as they are; otherwise each is converted into
    // aSources.currency as of its day.
    const auto conv = [&](double aAmount, Date aDay) {
        if (!aSources.convert)
            return aAmount;
        return aSources.convert(aAmount, MakeDateTime(aDay), aSources.currency, false);
    };

    // Computed first, written after: the chart dataset is only appended to once the walk is done.
    std::vector<GraphRow> rows;
    // Projections reach 12 months past today.
    const Date yearAhead = AddCalendarMonths(aSources.clock.Today(), 12);
    ForMonthlyPayments(aSources, yearAhead, [&](const MonthlyPayment &aPayment) {
        const char *field = aPayment.kind == MonthlyPayment::Kind::Projected ? "amount_projected"
                            : aPayment.kind == MonthlyPayment::Kind::ToPay   ? "amount_to_pay"
                                                                             : "amount_paid";
        // E.g. a 0.5 payment on 100 shares with factor 0.85 puts 42.5 in the month's row, before
        // conversion.
        rows.push_back({aPayment.month, field,
                        conv(aPayment.perShare * aPayment.shares * aPayment.factor, aPayment.convertedAt)});
    });

    // Each record sets ValueDate and a single amount field; its other two amount fields are not
    // set here.
    RecordBatch batch(graph);
    const size_t valueDate = batch.Place("ValueDate");
    for (const GraphRow &row : rows) {
        Dataset::Record &record = batch.Add();
        record[valueDate] = Value(row.valueDate);
        record[batch.Place(row.field)] = Value(row.amount);
    }
    batch.Commit();
}

std::vector<MonthlyColumn> MonthlyChartColumns(const Dataset &aGraph)
{
    const int valueDate = aGraph.FieldIndex("ValueDate");
    const int paid = aGraph.FieldIndex("amount_paid");
    const int toPay = aGraph.FieldIndex("amount_to_pay");
    const int projected = aGraph.FieldIndex("amount_projected");
    std::map<int32_t, MonthlyColumn> columns;
    for (size_t i = 0; i < aGraph.RecordCount(); ++i) {
        const Dataset::Record &row = aGraph.RecordAt(i);
        const auto *date = std::get_if<Date>(&row[static_cast<size_t>(valueDate)]);
        if (date == nullptr)
            continue;
        const Date month = FirstOfMonth(*date);
        // Rows are grouped by the day value of their month's first day, so every row of one month
        // adds into one column, and the map returns the columns ordered by that key.
        MonthlyColumn &column = columns[month.day];
        column.month = month;
        column.paid += NumberOf(row[static_cast<size_t>(paid)]);
        column.toPay += NumberOf(row[static_cast<size_t>(toPay)]);
        column.projected += NumberOf(row[static_cast<size_t>(projected)]);
    }
    std::vector<MonthlyColumn> result;
    result.reserve(columns.size());
    for (const auto &[day, column] : columns)
        result.push_back(column);
    return result;
}

// The month as two digits, a slash, then the year as four digits.
std::string MonthCategory(Date aMonth)
{
    const CivilDate civil = CivilFromDate(aMonth);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%04d", civil.month, civil.year);
    return text;
}

} // namespace perennia
