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

// Σ c × e^(−x t) and its derivative, with x = ln(1 + r) so that every real x is a rate above −100 %.
struct Discounted
{
    double value;
    double slope;
};

Discounted Evaluate(const std::vector<std::pair<double, double>> &aFlows, double aX)
{
    Discounted result{0, 0};
    for (const auto &[years, amount] : aFlows) {
        const double term = amount * std::exp(-aX * years);
        result.value += term;
        result.slope -= years * term;
    }
    return result;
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
    std::erase_if(aFlows,
                  [](const CashFlow &aFlow) { return aFlow.amount == 0 || !std::isfinite(aFlow.amount); });
    const bool anyIn
        = std::any_of(aFlows.begin(), aFlows.end(), [](const CashFlow &aFlow) { return aFlow.amount < 0; });
    const bool anyOut
        = std::any_of(aFlows.begin(), aFlows.end(), [](const CashFlow &aFlow) { return aFlow.amount > 0; });
    if (!anyIn || !anyOut)
        return std::nullopt;
    const auto [first, last] = std::minmax_element(
        aFlows.begin(), aFlows.end(),
        [](const CashFlow &aLeft, const CashFlow &aRight) { return aLeft.day < aRight.day; });
    const double span = (last->day.day - first->day.day) / kDaysPerYear;
    if (span <= 0)
        return std::nullopt;
    std::vector<std::pair<double, double>> flows;
    double scale = 0;
    for (const CashFlow &flow : aFlows) {
        flows.emplace_back((flow.day.day - first->day.day) / kDaysPerYear, flow.amount);
        scale += std::abs(flow.amount);
    }

    // x = ln(1 + r). The grid reaches from r = −99.99 % up, and never so far that e^(x × span) overflows.
    const double top = std::min(10.0, 600.0 / span);
    const double bottom = std::max(std::log(1e-4), -600.0 / span);
    std::vector<double> grid{0};
    for (const double step :
         {0.01, 0.02, 0.05, 0.1, 0.2, 0.35, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 5.0, 7.5, 10.0}) {
        if (step < top)
            grid.push_back(step);
        if (-step > bottom)
            grid.push_back(-step);
    }
    grid.push_back(top);
    grid.push_back(bottom);
    std::sort(grid.begin(), grid.end());

    // The bracket nearest to 0 %.
    std::optional<std::pair<double, double>> bracket;
    double best = std::numeric_limits<double>::infinity();
    double previous = Evaluate(flows, grid.front()).value;
    for (size_t i = 1; i < grid.size(); ++i) {
        const double value = Evaluate(flows, grid[i]).value;
        if (value == 0)
            return std::expm1(grid[i]);
        if ((previous < 0) != (value < 0)) {
            const double distance = std::min(std::abs(grid[i - 1]), std::abs(grid[i]));
            if (distance < best) {
                best = distance;
                bracket = std::make_pair(grid[i - 1], grid[i]);
            }
        }
        previous = value;
    }
    if (!bracket)
        return std::nullopt;

    double low = bracket->first;
    double high = bracket->second;
    const bool lowNegative = Evaluate(flows, low).value < 0;
    double x = (low + high) / 2;
    for (int iteration = 0; iteration < 200; ++iteration) {
        const Discounted at = Evaluate(flows, x);
        if (std::abs(at.value) <= scale * 1e-15)
            break;
        if ((at.value < 0) == lowNegative)
            low = x;
        else
            high = x;
        double next = at.slope != 0 ? x - at.value / at.slope : std::numeric_limits<double>::quiet_NaN();
        if (!(next > std::min(low, high) && next < std::max(low, high)))
            next = (low + high) / 2;
        if (std::abs(next - x) <= 1e-15 * std::max(1.0, std::abs(x))) {
            x = next;
            break;
        }
        x = next;
    }
    return std::expm1(x);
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

std::optional<double> MoneyWeightedReturn(std::span<const PositionHistory> aPositions,
                                          std::optional<Date> aStart, Date aToday)
{
    std::vector<CashFlow> flows;
    for (const PositionHistory &position : aPositions) {
        if (aStart) {
            const double opening = position.SharesBefore(*aStart);
            if (opening != 0)
                flows.push_back({*aStart, -opening * position.PriceOn(*aStart, aToday)});
        }
        double heldToday = 0;
        for (const PositionHistory::Trade &trade : position.trades) {
            if (aToday < trade.day)
                break;
            heldToday += trade.shares;
            if (InPeriod(trade.day, aStart, aToday))
                flows.push_back({trade.day, -(trade.totalPrice + trade.commissions)});
        }
        for (const PositionHistory::Payment &payment : position.payments) {
            if (!InPeriod(payment.payDay, aStart, aToday))
                continue;
            const double net = position.NetDividend(payment);
            if (net != 0)
                flows.push_back({payment.payDay, net});
        }
        if (heldToday != 0)
            flows.push_back({aToday, heldToday * position.lastPrice});
    }
    const std::optional<double> rate = SolveIrr(std::move(flows));
    if (!rate)
        return std::nullopt;
    return *rate * 100;
}

std::optional<double> TimeWeightedReturn(std::span<const PositionHistory> aPositions,
                                         std::optional<Date> aStart, Date aToday)
{
    // The days sub-periods begin: the period's start, then every trade day within it.
    std::vector<Date> days;
    if (aStart)
        days.push_back(*aStart);
    for (const PositionHistory &position : aPositions)
        for (const PositionHistory::Trade &trade : position.trades)
            if (InPeriod(trade.day, aStart, aToday))
                days.push_back(trade.day);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days.empty())
        return std::nullopt;
    const size_t periods = days.size();
    if (days.back() < aToday)
        days.push_back(aToday);

    // Per sub-period (index of its first day): its value at the start, and what it ends with.
    std::vector<double> start(periods, 0);
    std::vector<double> end(periods, 0);
    std::vector<bool> held(periods, false);
    for (const PositionHistory &position : aPositions) {
        const std::vector<PricePoint> prices = KnownPrices(position, aToday);
        size_t next = 0; // the first trade not yet counted
        double shares = 0;
        for (size_t k = 0; k < days.size(); ++k) {
            const Date day = days[k];
            const double price = PriceFrom(prices, day);
            double saleCommissions = 0;
            double moneyIn = 0;
            while (next < position.trades.size() && position.trades[next].day < day)
                shares += position.trades[next++].shares; // before the period starts
            const double before = shares;
            while (next < position.trades.size() && position.trades[next].day == day) {
                const PositionHistory::Trade &trade = position.trades[next++];
                shares += trade.shares;
                // What a sale pays out is its proceeds less the commission, which comes off the value the
                // sub-period ends with, not off the one the next starts with.
                moneyIn += trade.totalPrice + trade.commissions;
                if (trade.shares < 0)
                    saleCommissions += trade.commissions;
            }
            const double endValue = before * price - saleCommissions;
            if (k > 0)
                end[k - 1] += endValue;
            if (k < periods) {
                start[k] += endValue + moneyIn;
                if (shares != 0)
                    held[k] = true;
            }
        }
        for (const PositionHistory::Payment &payment : position.payments) {
            if (aToday < payment.payDay)
                continue;
            // The sub-period (d(k), d(k+1)] that holds the ex-day.
            const auto after = std::lower_bound(days.begin(), days.end(), payment.exDay);
            if (after == days.begin() || after == days.end())
                continue;
            const size_t k = static_cast<size_t>(after - days.begin()) - 1;
            if (k < periods)
                end[k] += position.NetDividend(payment);
        }
    }

    double growth = 1;
    bool counted = false;
    for (size_t k = 0; k < periods; ++k) {
        if (!held[k] || k + 1 >= days.size())
            continue;
        if (!(start[k] > 0))
            return std::nullopt;
        growth *= end[k] / start[k];
        counted = true;
    }
    if (!counted)
        return std::nullopt;
    return (growth - 1) * 100;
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
        const auto *symbol = std::get_if<std::string>(&record[ticker]);
        if (symbol == nullptr || IsCashBySymbol(*symbol))
            continue;
        PositionHistory position;
        position.symbol = *symbol;
        position.tax = NumberOf(record[tax]);
        position.lastPrice = NumberOf(record[lastPrice]);
        for (const DividendIndex::Payment &payment : aDividends.PaymentsOf(*symbol))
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
        const auto *text = std::get_if<std::string>(&aRecord[symbol]);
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
    ReturnsTable table;
    table.period = aPeriod;
    const std::optional<Date> start = PeriodStart(aPeriod, aToday);
    std::vector<PositionHistory> priced;
    std::vector<ScopeReturns> holdings;
    for (const PositionHistory &position : aPositions) {
        ScopeReturns line{position.symbol, std::nullopt, std::nullopt};
        if (position.lastPrice != 0 || position.SharesBefore(Date{aToday.day + 1}) == 0) {
            const std::span<const PositionHistory> one(&position, 1);
            line.mwr = MoneyWeightedReturn(one, start, aToday);
            line.twr = TimeWeightedReturn(one, start, aToday);
            priced.push_back(position);
        }
        holdings.push_back(std::move(line));
    }
    table.rows.push_back(
        {"portfolio", MoneyWeightedReturn(priced, start, aToday), TimeWeightedReturn(priced, start, aToday)});
    for (ScopeReturns &line : holdings)
        table.rows.push_back(std::move(line));
    return table;
}

} // namespace perennia
