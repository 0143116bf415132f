#pragma once

#include <Value.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Clock;
class DividendIndex;
class GridView;
class Workspace;

// The periods returns are measured over, each ending today.
enum class ReturnPeriod { ThisYear, OneYear, ThreeYears, FiveYears, All };

constexpr ReturnPeriod kReturnPeriods[]
    = {ReturnPeriod::ThisYear, ReturnPeriod::OneYear, ReturnPeriod::ThreeYears, ReturnPeriod::FiveYears,
       ReturnPeriod::All};

// The short name of a period: "ytd", "1y", "3y", "5y", "all".
std::string_view PeriodName(ReturnPeriod aPeriod);
// What the period picker shows: "This year", "1 year", "3 years", "5 years", "All".
std::string_view PeriodCaption(ReturnPeriod aPeriod);
std::optional<ReturnPeriod> ParsePeriodName(std::string_view aName);
// The first day of the period: 1 January of today's year, the same day one, three or five years back (28
// February for 29 February in a year without one); none for "all".
std::optional<Date> PeriodStart(ReturnPeriod aPeriod, Date aToday);

// An amount of money on a day, seen from the investor: negative when paid in, positive when received.
struct CashFlow
{
    Date day;
    double amount = 0;
};

// The yearly rate r at which the flows' present values add up to nothing, each flow discounted by
// (1 + r) ^ (days since the first flow / 365), as a fraction (0.1 is 10 %). The root is bracketed on a
// grid around 0 and refined by Newton steps that fall back to bisection whenever a step would leave the
// bracket. None when there is no such rate: fewer than two flows that are not 0, flows all of one sign,
// all flows on one day, or no sign change of the sum between -99.99 % and the top of the grid. Where the
// sum changes sign more than once, the root closest to 0 % is taken.
std::optional<double> SolveIrr(std::vector<CashFlow> aFlows);

// What is recorded of one holding for its returns: its transactions, its dividend payments and today's
// price, all in dollars.
struct PositionHistory
{
    struct Trade
    {
        Date day;
        double shares = 0;      // negative for a sale
        double totalPrice = 0;  // negative for a sale
        double commissions = 0; // as recorded
    };
    struct Payment
    {
        Date exDay;
        Date payDay;
        double amount = 0; // per share, before tax
    };

    std::string symbol;
    std::vector<Trade> trades;     // oldest first
    std::vector<Payment> payments; // any order
    double tax = 0;                // percent withheld from dividends
    double lastPrice = 0;

    // The shares of the trades dated before aDay (a trade on the ex-day does not earn its dividend).
    double SharesBefore(Date aDay) const;
    // The price of a share on aDay, where prices are only known on trade days (the amount over the shares
    // traded) and today (lastPrice): between two of those days it is taken on the straight line joining
    // them, before the first and after the last it is the nearest known one.
    double PriceOn(Date aDay, Date aToday) const;
    // The net dividend received on a payment: amount × shares held before its ex-day × (100 − tax) / 100.
    double NetDividend(const Payment &aPayment) const;
};

// The money-weighted return of the positions over the period from aStart (none: from the first trade)
// to aToday, in percent a year: the rate of SolveIrr over every purchase (total price and commission
// paid), sale (proceeds less commission), dividend received (net of tax, on its pay day) and the value
// held today. With a start, what is held before it enters as a purchase at its value on that day.
std::optional<double> MoneyWeightedReturn(std::span<const PositionHistory> aPositions,
                                          std::optional<Date> aStart, Date aToday);

// The time-weighted return of the positions over the same period, in percent for the whole period: the
// growth factors of the sub-periods between trade days chained together, each factor the value at the end
// of the sub-period plus the dividends whose ex-day falls in it over the value at its start after that
// day's purchases and sales. Money put in or taken out therefore moves no factor. A purchase's commission
// is part of the money put in and a sale's is taken from the value it ends, so both lower the return.
// Sub-periods in which nothing is held are left out. None when nothing is held at any time of the period,
// or when a sub-period starts from a value that is not above 0 (a short position).
std::optional<double> TimeWeightedReturn(std::span<const PositionHistory> aPositions,
                                         std::optional<Date> aStart, Date aToday);

// One line of the returns table: the portfolio, or one holding by its symbol. Percent; none where there
// is no result.
struct ScopeReturns
{
    std::string scope;
    std::optional<double> mwr;
    std::optional<double> twr;
};

struct ReturnsTable
{
    ReturnPeriod period = ReturnPeriod::All;
    std::vector<ScopeReturns> rows; // "portfolio" first, then the holdings in the list's order
};

// The positions of the holdings the My Assets list shows that are not cash by symbol, from the purchase
// history (one walk, by symbol) and the dividend history by symbol. Neither history is filtered or moved.
std::vector<PositionHistory> CollectPositions(Workspace &aWorkspace, const GridView &aMyAssets,
                                              DividendIndex &aDividends);

// Both returns of every position and of them all together over the period. A holding held today without
// a known price (lastPrice 0) has no result and is left out of the portfolio's figures, whose value
// today would otherwise be wrong.
ReturnsTable ComputeReturns(std::span<const PositionHistory> aPositions, ReturnPeriod aPeriod, Date aToday);

// The tables of several periods, in their order: each the very table ComputeReturns makes for it alone,
// with the work the periods share done once.
std::vector<ReturnsTable> ComputeReturns(std::span<const PositionHistory> aPositions,
                                         std::span<const ReturnPeriod> aPeriods, Date aToday);

} // namespace perennia
