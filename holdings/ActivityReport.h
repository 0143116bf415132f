#pragma once

#include <DividendHistory.h>
#include <Value.h>

#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class DividendIndex;
class TransactionIndex;
class Workspace;

// The sums of a run of the activity report, in dollars as stored: the totals of purchases, of sales
// (negative, as sales are stored) and the dividends paid in the period before tax.
struct TSummaries
{
    double purchases = 0;
    double sales = 0;
    double divs = 0;
};

// How the activity report shows money: converted from dollars into `currency` at each row's date.
struct ActivityCurrency
{
    AmountConverter convert; // GetAmountAfterER; empty: amounts stay in dollars
    std::string currency;    // the dashboard currency, e.g. "USD"
};

// Rebuilds the activity list (cdsActivityReport) for the period and adds to aSummary. A moment lies in
// the period when it is later than aFrom less a day and earlier than aTo plus a day, so both end days
// count whole whatever time of day aFrom and aTo carry (a date is its midnight). Rows, in this order: every
// transaction of the current portfolio (purchases, sales, and "Updated cash amount" for a currency), then
// every ex-day and pay day of a dividend on shares held at its ex-day. Amounts are never negative; a pay
// day's tax is the holding's, or 25 % for a symbol the portfolio no longer holds. The first row is made
// current; the purchase and dividend histories keep their filters and current rows. aDividends and
// aTransactions, when given, are indexes of the two histories kept by their owner: the walk then reads
// the dividends' dates from the one and does not build the other.
void GenerateActivityReport(Workspace &aWorkspace, const ActivityCurrency &aCurrency, DateTime aFrom,
                            DateTime aTo, TSummaries &aSummary, DividendIndex *aDividends = nullptr,
                            TransactionIndex *aTransactions = nullptr);

// The "Summaries" box: "Purchases: $…", "Sales: $…" (the sum of sales without its sign) and
// "Dividends: $…", two decimals with thousands separators, or none with aHideCents.
std::vector<std::string> ActivitySummaryLines(const TSummaries &aSummary, bool aHideCents);

// The text of the "Amount" column: "$" and two decimals (a whole number with aHideCents); a cash row of
// EUR, GBP, ILS, CHF or JPY shows "€", "£", "₪", "C" or "¥" in place of "$".
std::string ActivityAmountText(std::string_view aSymbol, double aAmount, bool aHideCents);

// The report window's period. Moving "From" after "To" moves "To" to 30 days after "From"; moving "To"
// before "From" moves "From" to 30 days before "To".
struct ActivityPeriod
{
    Date from;
    Date to;
};
ActivityPeriod FromChanged(ActivityPeriod aPeriod, Date aFrom);
ActivityPeriod ToChanged(ActivityPeriod aPeriod, Date aTo);

} // namespace perennia
