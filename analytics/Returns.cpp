#include "Returns.h"

#include "AssetTotals.h"
#include "DatasetScopes.h"
#include "SymbolIndexes.h"

#include <Calendar.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <GridView.h>
#include <Text.h>
#include <Workspace.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace perennia {
namespace {

constexpr double kDaysPerYear = 365.0;

// The day a trade or payment of the position counts on relative to a period.
bool InPeriod(Date aDay, std::optional<Date> aStart, Date aToday)
{
    return aDay <= aToday && (!aStart || !(aDay < *aStart));
}

// The known prices of a position, oldest first, one per day (the last trade of a day wins).
struct PricePoint
{
    Date day;
    double price;
};

std::vector<PricePoint> KnownPrices(const PositionHistory &aPosition, Date aToday)
{
    std::vector<PricePoint> points;
    for (const PositionHistory::Trade &trade : aPosition.trades) {
        if (trade.shares == 0 || trade.totalPrice == 0 || aToday < trade.day)
            continue;
        const double price = std::abs(trade.totalPrice / trade.shares);
        if (!points.empty() && points.back().day == trade.day)
            points.back().price = price;
        else
            points.push_back({trade.day, price});
    }
    if (aPosition.lastPrice != 0) {
        if (!points.empty() && points.back().day == aToday)
            points.back().price = aPosition.lastPrice;
        else
            points.push_back({aToday, aPosition.lastPrice});
    }
    return points;
}

double PriceFrom(const std::vector<PricePoint> &aPoints, Date aDay)
{
    if (aPoints.empty())
        return 0;
    const auto after
        = std::upper_bound(aPoints.begin(), aPoints.end(), aDay,
                           [](Date aValue, const PricePoint &aPoint) { return aValue < aPoint.day; });
    if (after == aPoints.begin())
        return aPoints.front().price;
    const PricePoint &left = *(after - 1);
    if (after == aPoints.end() || left.day == aDay)
        return left.price;
    const PricePoint &right = *after;
    const double share = static_cast<double>(aDay.day - left.day.day) / (right.day.day - left.day.day);
    return left.price + (right.price - left.price) * share;
}

// The price the time-weighted walk takes on aDay, aPoint being the last known price on or before it (the
// first when none is): on the line to the next known price, or the known price itself.
double PriceOnLine(const std::vector<PricePoint> &aPoints, size_t aPoint, Date aDay)
{
    if (aPoints.empty())
        return 0;
    const PricePoint &left = aPoints[aPoint];
    if (aPoint + 1 < aPoints.size() && left.day < aDay) {
        const PricePoint &right = aPoints[aPoint + 1];
        return left.price
               + (right.price - left.price) * static_cast<double>(aDay.day - left.day.day)
                     / (right.day.day - left.day.day);
    }
    return left.price;
}

// One day's flows added together: its distance from the first day, in days and in years, and the sum.
struct DayFlow
{
    int32_t offset;
    double years;
    double amount;
};

// e^(−x × years) for every day a solve's flows fall on, kept for the x that every solve tries again: the
// points of the grid the root is bracketed on and the middles of neighbouring ones, where Newton starts.
// An entry is worked out the first time it is asked for by the expression a direct evaluation uses, so a
// sum over a table is the very sum that evaluation makes.
class DiscountTables
{
public:
    // The table of aX reaching offset aLast; null when too many are kept already or the days reach too far.
    std::vector<double> *For(double aX, int32_t aLast)
    {
        if (aLast < 0 || aLast > kLongest)
            return nullptr;
        auto found = std::find_if(tables_.begin(), tables_.end(),
                                  [&](const Table &aTable) { return aTable.x == aX; });
        if (found == tables_.end()) {
            if (tables_.size() >= kMostTables)
                return nullptr;
            tables_.push_back({aX, {}});
            found = tables_.end() - 1;
        }
        if (found->factors.size() <= static_cast<size_t>(aLast))
            found->factors.resize(static_cast<size_t>(aLast) + 1, std::numeric_limits<double>::quiet_NaN());
        return &found->factors;
    }

private:
    static constexpr int32_t kLongest = 40000; // days, a little over a century
    static constexpr size_t kMostTables = 96;
    struct Table
    {
        double x;
        std::vector<double> factors; // by offset; NaN until worked out
    };
    std::vector<Table> tables_;
};

// Σ c × e^(−x t) and its derivative, with x = ln(1 + r) so that every real x is a rate above −100 %.
struct Discounted
{
    double value;
    double slope;
};

template<bool kSlope>
Discounted Evaluate(const std::vector<DayFlow> &aFlows, double aX, std::vector<double> *aTable)
{
    Discounted result{0, 0};
    const auto add = [&](const DayFlow &aFlow, double aFactor) {
        const double term = aFlow.amount * aFactor;
        result.value += term;
        if constexpr (kSlope)
            result.slope -= aFlow.years * term;
    };
    if (aTable == nullptr) {
        for (const DayFlow &flow : aFlows)
            add(flow, std::exp(-aX * flow.years));
        return result;
    }
    double *factors = aTable->data();
    for (const DayFlow &flow : aFlows) {
        double &factor = factors[flow.offset];
        if (std::isnan(factor))
            factor = std::exp(-aX * flow.years);
        add(flow, factor);
    }
    return result;
}

// The rate of SolveIrr over flows gathered one by one, its buffers kept from one solve to the next.
class IrrSolver
{
public:
    void Clear() { flows_.clear(); }
    void Reserve(size_t aFlows) { flows_.reserve(aFlows); }
    // Flows of 0 and amounts that are not finite are no flows.
    void Add(Date aDay, double aAmount)
    {
        if (aAmount != 0 && std::isfinite(aAmount))
            flows_.push_back({aDay, aAmount});
    }
    void Append(const IrrSolver &aOther)
    {
        flows_.insert(flows_.end(), aOther.flows_.begin(), aOther.flows_.end());
    }
    // With tables, the evaluations at x that every solve tries are taken from them.
    std::optional<double> Solve(DiscountTables *aTables);

private:
    std::vector<CashFlow> flows_; // in the order they were added
    std::vector<DayFlow> days_;
};

std::optional<double> IrrSolver::Solve(DiscountTables *aTables)
{
    const bool anyIn
        = std::any_of(flows_.begin(), flows_.end(), [](const CashFlow &aFlow) { return aFlow.amount < 0; });
    const bool anyOut
        = std::any_of(flows_.begin(), flows_.end(), [](const CashFlow &aFlow) { return aFlow.amount > 0; });
    if (!anyIn || !anyOut)
        return std::nullopt;
    // One flow per day: many holdings trade and pay on the same days. The flows of a day are added in the
    // order the sort leaves them, and so is the scale the search stops at.
    std::sort(flows_.begin(), flows_.end(),
              [](const CashFlow &aLeft, const CashFlow &aRight) { return aLeft.day < aRight.day; });
    const Date origin = flows_.front().day;
    const double span = (flows_.back().day.day - origin.day) / kDaysPerYear;
    if (span <= 0)
        return std::nullopt;
    double scale = 0;
    for (const CashFlow &flow : flows_)
        scale += std::abs(flow.amount);
    days_.clear();
    for (const CashFlow &flow : flows_) {
        const int32_t offset = flow.day.day - origin.day;
        if (!days_.empty() && days_.back().offset == offset)
            days_.back().amount += flow.amount;
        else
            days_.push_back({offset, offset / kDaysPerYear, flow.amount});
    }
    const int32_t last = days_.back().offset;
    const auto table = [&](double aX) {
        return aTables != nullptr ? aTables->For(aX, last) : nullptr;
    };

    // x = ln(1 + r). The search reaches from r = −99.99 % up, and never so far that e^(x × span) overflows.
    // It widens from 0 outwards on both sides at once, so the first sign change found is the one nearest.
    const double top = std::min(10.0, 600.0 / span);
    const double bottom = std::max(std::log(1e-4), -600.0 / span);
    double atZero = 0; // e^0 is 1: the sum of the flows
    for (const DayFlow &flow : days_)
        atZero += flow.amount;
    if (atZero == 0)
        return 0.0;
    bool bracketed = false;
    double low = 0;
    double high = 0;
    double lowValue = 0;
    double upper = 0;
    double lower = 0;
    double upperValue = atZero;
    double lowerValue = atZero;
    for (const double step :
         {0.01, 0.02, 0.05, 0.1, 0.2, 0.35, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 5.0, 7.5, 10.0}) {
        if (upper < top) {
            const double x = std::min(step, top);
            const double value = Evaluate<false>(days_, x, table(x)).value;
            if ((value < 0) != (upperValue < 0) || value == 0) {
                low = upper;
                high = x;
                lowValue = upperValue;
                bracketed = true;
                break;
            }
            upper = x;
            upperValue = value;
        }
        if (lower > bottom) {
            const double x = std::max(-step, bottom);
            const double value = Evaluate<false>(days_, x, table(x)).value;
            if ((value < 0) != (lowerValue < 0) || value == 0) {
                low = x;
                high = lower;
                lowValue = value;
                bracketed = true;
                break;
            }
            lower = x;
            lowerValue = value;
        }
    }
    if (!bracketed)
        return std::nullopt;

    // Newton steps, kept inside the bracket by bisection. Only the first, from the middle of the bracket,
    // is at an x that other solves meet too.
    const bool lowNegative = lowValue < 0;
    double x = (low + high) / 2;
    for (int iteration = 0; iteration < 200; ++iteration) {
        const Discounted at = Evaluate<true>(days_, x, iteration == 0 ? table(x) : nullptr);
        if (at.value == 0 || std::abs(at.value) <= scale * 1e-15)
            break;
        if ((at.value < 0) == lowNegative)
            low = x;
        else
            high = x;
        double next = at.slope != 0 ? x - at.value / at.slope : std::numeric_limits<double>::quiet_NaN();
        if (!(next > low && next < high))
            next = (low + high) / 2;
        const bool settled = std::abs(next - x) <= 1e-13 * std::max(1.0, std::abs(x)) || high - low <= 1e-14;
        x = next;
        if (settled)
            break;
    }
    return std::expm1(x);
}

} // namespace

std::string_view PeriodName(ReturnPeriod aPeriod)
{
    switch (aPeriod) {
    case ReturnPeriod::ThisYear:
        return "ytd";
    case ReturnPeriod::OneYear:
        return "1y";
    case ReturnPeriod::ThreeYears:
        return "3y";
    case ReturnPeriod::FiveYears:
        return "5y";
    case ReturnPeriod::All:
        break;
    }
    return "all";
}

std::string_view PeriodCaption(ReturnPeriod aPeriod)
{
    switch (aPeriod) {
    case ReturnPeriod::ThisYear:
        return "This year";
    case ReturnPeriod::OneYear:
        return "1 year";
    case ReturnPeriod::ThreeYears:
        return "3 years";
    case ReturnPeriod::FiveYears:
        return "5 years";
    case ReturnPeriod::All:
        break;
    }
    return "All";
}

std::optional<ReturnPeriod> ParsePeriodName(std::string_view aName)
{
    for (const ReturnPeriod period : kReturnPeriods)
        if (PeriodName(period) == aName)
            return period;
    return std::nullopt;
}

std::optional<Date> PeriodStart(ReturnPeriod aPeriod, Date aToday)
{
    const CivilDate today = CivilFromDate(aToday);
    const auto yearsBack = [&](int aYears) {
        const int year = today.year - aYears;
        return DateFromCivil(year, today.month, std::min(today.day, DaysInMonth(year, today.month)));
    };
    switch (aPeriod) {
    case ReturnPeriod::ThisYear:
        return DateFromCivil(today.year, 1, 1);
    case ReturnPeriod::OneYear:
        return yearsBack(1);
    case ReturnPeriod::ThreeYears:
        return yearsBack(3);
    case ReturnPeriod::FiveYears:
        return yearsBack(5);
    case ReturnPeriod::All:
        break;
    }
    return std::nullopt;
}

std::optional<double> SolveIrr(std::vector<CashFlow> aFlows)
{
    IrrSolver solver;
    for (const CashFlow &flow : aFlows)
        solver.Add(flow.day, flow.amount);
    return solver.Solve(nullptr);
}

double PositionHistory::SharesBefore(Date aDay) const
{
    double shares = 0;
    for (const Trade &trade : trades) {
        if (!(trade.day < aDay))
            break;
        shares += trade.shares;
    }
    return shares;
}

double PositionHistory::PriceOn(Date aDay, Date aToday) const
{
    return PriceFrom(KnownPrices(*this, aToday), aDay);
}

double PositionHistory::NetDividend(const Payment &aPayment) const
{
    const double shares = SharesBefore(aPayment.exDay);
    if (shares == 0)
        return 0;
    return aPayment.amount * shares * (100 - tax) / 100;
}

namespace {

// A position made ready for measuring: its trades in day order with the shares held after each, its known
// prices, and its dividends as the net amounts received, so that every look-up is a binary search.
struct Prepared
{
    std::vector<PositionHistory::Trade> trades; // oldest first
    std::vector<double> heldAfter;              // shares held after trades[i]
    std::vector<PricePoint> prices;             // in the order of the position's own trades
    bool pricesInOrder = true;                  // oldest first, as those trades are when recorded in order
    struct Received
    {
        Date exDay;
        Date payDay;
        double net;
    };
    std::vector<Received> dividends; // paid today or earlier, not 0
    double lastPrice = 0;

    double SharesBefore(Date aDay) const
    {
        const auto after = std::lower_bound(
            trades.begin(), trades.end(), aDay,
            [](const PositionHistory::Trade &aTrade, Date aValue) { return aTrade.day < aValue; });
        return after == trades.begin() ? 0 : heldAfter[static_cast<size_t>(after - trades.begin()) - 1];
    }
};

Prepared Prepare(const PositionHistory &aPosition, Date aToday)
{
    Prepared prepared;
    prepared.lastPrice = aPosition.lastPrice;
    prepared.trades.reserve(aPosition.trades.size());
    prepared.heldAfter.reserve(aPosition.trades.size());
    prepared.dividends.reserve(aPosition.payments.size());
    for (const PositionHistory::Trade &trade : aPosition.trades)
        if (!(aToday < trade.day))
            prepared.trades.push_back(trade);
    std::stable_sort(prepared.trades.begin(), prepared.trades.end(),
                     [](const auto &aLeft, const auto &aRight) { return aLeft.day < aRight.day; });
    double held = 0;
    for (const PositionHistory::Trade &trade : prepared.trades)
        prepared.heldAfter.push_back(held += trade.shares);
    prepared.prices = KnownPrices(aPosition, aToday);
    prepared.pricesInOrder = std::is_sorted(
        prepared.prices.begin(), prepared.prices.end(),
        [](const PricePoint &aLeft, const PricePoint &aRight) { return aLeft.day < aRight.day; });
    for (const PositionHistory::Payment &payment : aPosition.payments) {
        if (aToday < payment.payDay)
            continue;
        const double shares = prepared.SharesBefore(payment.exDay);
        if (shares != 0)
            prepared.dividends.push_back(
                {payment.exDay, payment.payDay, payment.amount * shares * (100 - aPosition.tax) / 100});
    }
    return prepared;
}

// The flows of a position over the period from aStart (none: from its first trade) to today: what is held
// at the start as bought at its value then, the purchases and sales, the dividends paid and the value held
// today.
void AddFlows(IrrSolver &aSolver, const Prepared &aPosition, std::optional<Date> aStart, Date aToday)
{
    const std::vector<PositionHistory::Trade> &trades = aPosition.trades; // none after today
    auto first = trades.begin();
    if (aStart) {
        const double opening = aPosition.SharesBefore(*aStart);
        if (opening != 0)
            aSolver.Add(*aStart, -opening * PriceFrom(aPosition.prices, *aStart));
        first = std::lower_bound(
            trades.begin(), trades.end(), *aStart,
            [](const PositionHistory::Trade &aTrade, Date aValue) { return aTrade.day < aValue; });
    }
    for (auto trade = first; trade != trades.end(); ++trade)
        aSolver.Add(trade->day, -(trade->totalPrice + trade->commissions));
    for (const Prepared::Received &dividend : aPosition.dividends) // none paid after today
        if (!aStart || !(dividend.payDay < *aStart))
            aSolver.Add(dividend.payDay, dividend.net);
    const double heldToday = aPosition.heldAfter.empty() ? 0 : aPosition.heldAfter.back();
    if (heldToday != 0)
        aSolver.Add(aToday, heldToday * aPosition.lastPrice);
}

std::optional<double> Percent(std::optional<double> aRate)
{
    if (!aRate)
        return std::nullopt;
    return *aRate * 100;
}

// The sums a time-weighted return chains, one per sub-period: what it starts from, what it ends with and
// whether anything is held in it. A sub-period runs from one of the days to the next.
struct SubPeriods
{
    std::vector<Date> days; // the period's start, every trade day after it, and today
    size_t count = 0;       // the sub-periods: the days but an added today
    std::vector<double> start;
    std::vector<double> end;
    std::vector<char> held;
};

// The sub-periods from aStart (none: from the first trade) to today.
SubPeriods SumSubPeriods(std::span<const Prepared *const> aPositions, std::optional<Date> aStart, Date aToday)
{
    SubPeriods sums;
    // The days sub-periods begin: the period's start, then every trade day within it.
    std::vector<Date> &days = sums.days;
    if (aStart)
        days.push_back(*aStart);
    for (const Prepared *position : aPositions)
        for (const PositionHistory::Trade &trade : position->trades)
            if (InPeriod(trade.day, aStart, aToday))
                days.push_back(trade.day);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days.empty())
        return sums;
    const size_t periods = days.size();
    if (days.back() < aToday)
        days.push_back(aToday);
    sums.count = periods;

    // Per sub-period (index of its first day): its value at the start, and what it ends with.
    std::vector<double> &start = sums.start;
    std::vector<double> &end = sums.end;
    std::vector<char> &held = sums.held;
    start.assign(periods, 0);
    end.assign(periods, 0);
    held.assign(periods, 0);
    // The sub-period (d(k), d(k+1)] that holds an ex-day, as the place of d(k + 1): by a table of every
    // calendar day the days cover when they are many and close together (a portfolio's), else by a search.
    const int32_t covered = days.back().day - days.front().day + 1;
    std::vector<uint32_t> placeOf;
    if (days.size() >= 64 && covered <= 16 * static_cast<int64_t>(days.size())) {
        placeOf.resize(static_cast<size_t>(covered));
        uint32_t place = 0;
        for (int32_t d = 0; d < covered; ++d) {
            while (days[place].day - days.front().day < d)
                ++place;
            placeOf[static_cast<size_t>(d)] = place;
        }
    }
    const auto placeAfter = [&](Date aExDay) -> size_t {
        if (!(days.front() < aExDay) || days.back() < aExDay)
            return 0; // on or before the first day, or after the last: in no sub-period
        if (!placeOf.empty())
            return placeOf[static_cast<size_t>(aExDay.day - days.front().day)];
        return static_cast<size_t>(std::lower_bound(days.begin(), days.end(), aExDay) - days.begin());
    };
    for (const Prepared *position : aPositions) {
        const std::vector<PositionHistory::Trade> &trades = position->trades;
        if (trades.empty())
            continue;
        // Nothing is held before the first trade, so the walk starts there.
        size_t k = static_cast<size_t>(std::lower_bound(days.begin(), days.end(), trades.front().day)
                                       - days.begin());
        size_t next = 0; // the first trade not yet counted
        double shares = 0;
        const std::vector<PricePoint> &prices = position->prices;
        size_t point = 0; // the known price at or before the day, moving forward with it
        const auto add
            = [&](size_t aK, double aBefore, double aPrice, double aSaleCommissions, double aMoneyIn) {
                  const double endValue = aBefore * aPrice - aSaleCommissions;
                  if (aK > 0)
                      end[aK - 1] += endValue;
                  if (aK < periods) {
                      start[aK] += endValue + aMoneyIn;
                      if (shares != 0)
                          held[aK] = 1;
                  }
              };
        while (k < days.size()) {
            const Date day = days[k];
            while (next < trades.size() && trades[next].day < day)
                shares += trades[next++].shares; // before the period starts
            if (shares == 0 && next == trades.size())
                break; // all sold, nothing more to come
            while (point + 1 < prices.size() && !(day < prices[point + 1].day))
                ++point;
            const double price = PriceOnLine(prices, point, day);
            const double before = shares;
            double saleCommissions = 0;
            double moneyIn = 0;
            while (next < trades.size() && trades[next].day == day) {
                const PositionHistory::Trade &trade = trades[next++];
                shares += trade.shares;
                // What a sale pays out is its proceeds less the commission, which comes off the value the
                // sub-period ends with, not off the one the next starts with.
                moneyIn += trade.totalPrice + trade.commissions;
                if (trade.shares < 0)
                    saleCommissions += trade.commissions;
            }
            add(k++, before, price, saleCommissions, moneyIn);
            if (shares == 0 && next == trades.size())
                break;
            // The days before the position's next trade or known price, most of them: its shares stay as
            // they are and its price runs on one line, from a known day before them all.
            Date quiet = next < trades.size() ? trades[next].day : Date{std::numeric_limits<int32_t>::max()};
            if (point + 1 < prices.size()) {
                quiet = std::min(quiet, prices[point + 1].day);
                if (day < prices[point].day)
                    continue; // still before the first known price
            }
            for (; k < days.size() && days[k] < quiet; ++k)
                add(k, shares, PriceOnLine(prices, point, days[k]), 0, 0);
        }
        for (const Prepared::Received &dividend : position->dividends) {
            const size_t after = placeAfter(dividend.exDay);
            if (after != 0)
                end[after - 1] += dividend.net;
        }
    }
    return sums;
}

// What the walk of SumSubPeriods adds for a position on one day, found without walking to it.
struct Visit
{
    bool reached = false; // false where the walk has not begun or has ended
    double endValue = 0;  // what the sub-period that ends on the day ends with
    double moneyIn = 0;   // what the day's trades put in
    double sharesAfter = 0;
};

Visit VisitOn(const Prepared &aPosition, Date aDay)
{
    Visit visit;
    const std::vector<PositionHistory::Trade> &trades = aPosition.trades;
    if (trades.empty() || aDay < trades.front().day)
        return visit;
    size_t next = static_cast<size_t>(std::lower_bound(trades.begin(), trades.end(), aDay,
                                                       [](const PositionHistory::Trade &aTrade, Date aValue) {
                                                           return aTrade.day < aValue;
                                                       })
                                      - trades.begin());
    const double before = next == 0 ? 0 : aPosition.heldAfter[next - 1];
    if (before == 0 && next == trades.size())
        return visit;
    visit.reached = true;
    // The walk's known price: it moves forward while the next known day is not after the day.
    const std::vector<PricePoint> &prices = aPosition.prices;
    size_t point = 0;
    if (aPosition.pricesInOrder) {
        const auto after
            = std::upper_bound(prices.begin(), prices.end(), aDay,
                               [](Date aValue, const PricePoint &aPoint) { return aValue < aPoint.day; });
        point = after == prices.begin() ? 0 : static_cast<size_t>(after - prices.begin()) - 1;
    } else {
        while (point + 1 < prices.size() && !(aDay < prices[point + 1].day))
            ++point;
    }
    const double price = PriceOnLine(prices, point, aDay);
    double shares = before;
    double saleCommissions = 0;
    while (next < trades.size() && trades[next].day == aDay) {
        const PositionHistory::Trade &trade = trades[next++];
        shares += trade.shares;
        visit.moneyIn += trade.totalPrice + trade.commissions;
        if (trade.shares < 0)
            saleCommissions += trade.commissions;
    }
    visit.endValue = before * price - saleCommissions;
    visit.sharesAfter = shares;
    return visit;
}

// The time-weighted return from aStart (none: from the first trade) to today, chained from sums made for
// the positions from the same start or an earlier one. From a later start, its sub-periods are the sums'
// from the first day after it on; only the first, from the start to that day, is summed here.
std::optional<double> TimeWeighted(const SubPeriods &aSums, std::span<const Prepared *const> aPositions,
                                   std::optional<Date> aStart)
{
    const std::vector<Date> &days = aSums.days;
    if (days.empty())
        return std::nullopt; // nothing traded
    size_t first = 0;
    double growth = 1;
    bool counted = false;
    if (aStart) {
        first = static_cast<size_t>(std::lower_bound(days.begin(), days.end(), *aStart) - days.begin());
        if (first == days.size())
            return std::nullopt; // a start after today: its only sub-period ends nowhere
        if (days[first] != *aStart) {
            // (start, days[first]]: the value of what is held at the start, and what it ends with.
            const Date next = days[first];
            double start = 0;
            double end = 0;
            bool held = false;
            for (const Prepared *position : aPositions) {
                if (position->trades.empty())
                    continue;
                const Visit opening = VisitOn(*position, *aStart);
                if (opening.reached) {
                    start += opening.endValue + opening.moneyIn;
                    held = held || opening.sharesAfter != 0;
                }
                const Visit closing = VisitOn(*position, next);
                if (closing.reached)
                    end += closing.endValue;
                for (const Prepared::Received &dividend : position->dividends)
                    if (*aStart < dividend.exDay && !(next < dividend.exDay))
                        end += dividend.net;
            }
            if (held) {
                if (!(start > 0))
                    return std::nullopt;
                growth *= end / start;
                counted = true;
            }
        }
    }
    for (size_t k = first; k < aSums.count; ++k) {
        if (!aSums.held[k] || k + 1 >= days.size())
            continue;
        if (!(aSums.start[k] > 0))
            return std::nullopt;
        growth *= aSums.end[k] / aSums.start[k];
        counted = true;
    }
    if (!counted)
        return std::nullopt;
    return (growth - 1) * 100;
}

// The earliest of the starts: none when one of them is none.
std::optional<Date> EarliestStart(std::span<const std::optional<Date>> aStarts)
{
    std::optional<Date> earliest;
    for (size_t i = 0; i < aStarts.size(); ++i) {
        if (!aStarts[i])
            return std::nullopt;
        if (i == 0 || *aStarts[i] < *earliest)
            earliest = aStarts[i];
    }
    return earliest;
}

std::vector<Prepared> PrepareAll(std::span<const PositionHistory> aPositions, Date aToday)
{
    std::vector<Prepared> prepared;
    prepared.reserve(aPositions.size());
    for (const PositionHistory &position : aPositions)
        prepared.push_back(Prepare(position, aToday));
    return prepared;
}

std::vector<const Prepared *> Pointers(const std::vector<Prepared> &aPrepared)
{
    std::vector<const Prepared *> pointers;
    for (const Prepared &position : aPrepared)
        pointers.push_back(&position);
    return pointers;
}

} // namespace

std::optional<double> MoneyWeightedReturn(std::span<const PositionHistory> aPositions,
                                          std::optional<Date> aStart, Date aToday)
{
    IrrSolver solver;
    for (const PositionHistory &position : aPositions)
        AddFlows(solver, Prepare(position, aToday), aStart, aToday);
    return Percent(solver.Solve(nullptr));
}

std::optional<double> TimeWeightedReturn(std::span<const PositionHistory> aPositions,
                                         std::optional<Date> aStart, Date aToday)
{
    const std::vector<Prepared> prepared = PrepareAll(aPositions, aToday);
    const std::vector<const Prepared *> pointers = Pointers(prepared);
    return TimeWeighted(SumSubPeriods(pointers, aStart, aToday), pointers, aStart);
}

std::vector<PositionHistory> CollectPositions(Workspace &aWorkspace, const GridView &aMyAssets,
                                              DividendIndex &aDividends)
{
    Dataset &cds = aWorkspace.cds;
    const size_t ticker = FieldPlace(cds, "ticker");
    const size_t tax = FieldPlace(cds, "tax");
    const size_t lastPrice = FieldPlace(cds, "last_price");
    std::vector<PositionHistory> positions;
    std::unordered_map<std::string, std::vector<size_t>> bySymbol;
    for (const size_t row : aMyAssets.ShownRows(cds)) {
        const Dataset::Record &record = cds.RecordAt(row);
        const auto *symbol = std::get_if<TextValue>(&record[ticker]);
        if (symbol == nullptr || IsCashBySymbol(*symbol))
            continue;
        PositionHistory position;
        position.symbol = *symbol;
        position.tax = NumberOf(record[tax]);
        position.lastPrice = NumberOf(record[lastPrice]);
        const std::vector<DividendIndex::Payment> &payments = aDividends.PaymentsOf(*symbol);
        position.payments.reserve(payments.size());
        for (const DividendIndex::Payment &payment : payments)
            position.payments.push_back({payment.exDay, payment.payDay, payment.amount});
        bySymbol[ToLowerAscii(*symbol)].push_back(positions.size());
        positions.push_back(std::move(position));
    }

    // One walk of the purchase history hands each transaction to the positions of its symbol.
    Dataset &history = aWorkspace.cdsPurchaseHistory;
    const size_t symbol = FieldPlace(history, "symbol");
    const size_t shares = FieldPlace(history, "shares");
    const size_t totalPrice = FieldPlace(history, "total_price");
    const size_t commissions = FieldPlace(history, "commissions");
    const size_t buyDate = FieldPlace(history, "buy_date");
    std::string key;
    const auto take = [&](const Dataset::Record &aRecord) {
        const auto *text = std::get_if<TextValue>(&aRecord[symbol]);
        if (text == nullptr)
            return;
        key.resize(text->size());
        std::transform(text->begin(), text->end(), key.begin(), FoldCase);
        const auto found = bySymbol.find(key);
        if (found == bySymbol.end())
            return;
        const auto *when = std::get_if<DateTime>(&aRecord[buyDate]);
        const PositionHistory::Trade trade{when != nullptr ? DateOf(*when) : Date{},
                                           NumberOf(aRecord[shares]), NumberOf(aRecord[totalPrice]),
                                           NumberOf(aRecord[commissions])};
        for (const size_t place : found->second)
            positions[place].trades.push_back(trade);
    };
    if (!history.Filtered()) {
        for (size_t i = 0; i < history.RecordCount(); ++i)
            take(history.RecordAt(i));
    } else {
        // A filter the history carries does not narrow the returns.
        for (const Dataset::Record &record : history.ToPacket().rows)
            take(record);
    }
    for (PositionHistory &position : positions)
        std::stable_sort(position.trades.begin(), position.trades.end(),
                         [](const auto &aLeft, const auto &aRight) { return aLeft.day < aRight.day; });
    return positions;
}

ReturnsTable ComputeReturns(std::span<const PositionHistory> aPositions, ReturnPeriod aPeriod, Date aToday)
{
    const ReturnPeriod periods[] = {aPeriod};
    return std::move(ComputeReturns(aPositions, periods, aToday).front());
}

std::vector<ReturnsTable> ComputeReturns(std::span<const PositionHistory> aPositions,
                                         std::span<const ReturnPeriod> aPeriods, Date aToday)
{
    std::vector<ReturnsTable> tables(aPeriods.size());
    std::vector<std::optional<Date>> starts;
    for (size_t p = 0; p < aPeriods.size(); ++p) {
        tables[p].period = aPeriods[p];
        tables[p].rows.reserve(aPositions.size() + 1);
        tables[p].rows.push_back({"portfolio", std::nullopt, std::nullopt});
        starts.push_back(PeriodStart(aPeriods[p], aToday));
    }
    // The work the periods share is done once: the positions made ready, the sub-periods of the
    // time-weighted returns from the earliest start, and the discount factors the root finder meets again.
    const std::optional<Date> earliest = EarliestStart(starts);
    const std::vector<Prepared> prepared = PrepareAll(aPositions, aToday);
    std::vector<const Prepared *> priced;
    std::vector<size_t> pricedRows; // their rows in the tables
    size_t mostFlows = 0;
    for (size_t i = 0; i < prepared.size(); ++i) {
        const Prepared &position = prepared[i];
        const bool heldToday = !position.heldAfter.empty() && position.heldAfter.back() != 0;
        for (ReturnsTable &table : tables)
            table.rows.push_back({aPositions[i].symbol, std::nullopt, std::nullopt});
        if (position.lastPrice != 0 || !heldToday) {
            priced.push_back(&position);
            pricedRows.push_back(i + 1);
            mostFlows += position.trades.size() + position.dividends.size() + 2;
        }
    }

    DiscountTables discounts;
    IrrSolver one;
    IrrSolver all;
    all.Reserve(mostFlows);
    for (size_t p = 0; p < aPeriods.size(); ++p) {
        all.Clear();
        for (size_t j = 0; j < priced.size(); ++j) {
            one.Clear();
            AddFlows(one, *priced[j], starts[p], aToday);
            all.Append(one);
            tables[p].rows[pricedRows[j]].mwr = Percent(one.Solve(&discounts));
        }
        tables[p].rows.front().mwr = Percent(all.Solve(&discounts));
    }

    for (size_t j = 0; j < priced.size(); ++j) {
        const Prepared *const alone[] = {priced[j]};
        const SubPeriods sums = SumSubPeriods(alone, earliest, aToday);
        for (size_t p = 0; p < aPeriods.size(); ++p)
            tables[p].rows[pricedRows[j]].twr = TimeWeighted(sums, alone, starts[p]);
    }
    const SubPeriods sums = SumSubPeriods(priced, earliest, aToday);
    for (size_t p = 0; p < aPeriods.size(); ++p)
        tables[p].rows.front().twr = TimeWeighted(sums, priced, starts[p]);
    return tables;
}

} // namespace perennia
