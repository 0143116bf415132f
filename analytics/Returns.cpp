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
    // One flow per day: many holdings trade and pay on the same days.
    std::sort(aFlows.begin(), aFlows.end(),
              [](const CashFlow &aLeft, const CashFlow &aRight) { return aLeft.day < aRight.day; });
    const Date origin = aFlows.front().day;
    std::vector<std::pair<double, double>> flows;
    double scale = 0;
    for (const CashFlow &flow : aFlows) {
        const double years = (flow.day.day - origin.day) / kDaysPerYear;
        if (!flows.empty() && flows.back().first == years)
            flows.back().second += flow.amount;
        else
            flows.emplace_back(years, flow.amount);
        scale += std::abs(flow.amount);
    }

    // x = ln(1 + r). The search reaches from r = −99.99 % up, and never so far that e^(x × span) overflows.
    // It widens from 0 outwards on both sides at once, so the first sign change found is the one nearest.
    const double top = std::min(10.0, 600.0 / span);
    const double bottom = std::max(std::log(1e-4), -600.0 / span);
    const double atZero = Evaluate(flows, 0).value;
    if (atZero == 0)
        return 0.0;
    std::optional<std::pair<double, double>> bracket;
    double upper = 0;
    double lower = 0;
    double upperValue = atZero;
    double lowerValue = atZero;
    for (const double step :
         {0.01, 0.02, 0.05, 0.1, 0.2, 0.35, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 5.0, 7.5, 10.0}) {
        if (upper < top) {
            const double x = std::min(step, top);
            const double value = Evaluate(flows, x).value;
            if ((value < 0) != (upperValue < 0) || value == 0) {
                bracket = std::make_pair(upper, x);
                break;
            }
            upper = x;
            upperValue = value;
        }
        if (lower > bottom) {
            const double x = std::max(-step, bottom);
            const double value = Evaluate(flows, x).value;
            if ((value < 0) != (lowerValue < 0) || value == 0) {
                bracket = std::make_pair(x, lower);
                break;
            }
            lower = x;
            lowerValue = value;
        }
    }
    if (!bracket)
        return std::nullopt;

    // Newton steps, kept inside the bracket by bisection.
    double low = bracket->first;
    double high = bracket->second;
    const bool lowNegative = Evaluate(flows, low).value < 0;
    double x = (low + high) / 2;
    for (int iteration = 0; iteration < 200; ++iteration) {
        const Discounted at = Evaluate(flows, x);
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
    std::vector<PricePoint> prices;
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
    for (const PositionHistory::Trade &trade : aPosition.trades)
        if (!(aToday < trade.day))
            prepared.trades.push_back(trade);
    std::stable_sort(prepared.trades.begin(), prepared.trades.end(),
                     [](const auto &aLeft, const auto &aRight) { return aLeft.day < aRight.day; });
    double held = 0;
    for (const PositionHistory::Trade &trade : prepared.trades)
        prepared.heldAfter.push_back(held += trade.shares);
    prepared.prices = KnownPrices(aPosition, aToday);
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

std::optional<double> MoneyWeighted(std::span<const Prepared *const> aPositions, std::optional<Date> aStart,
                                    Date aToday)
{
    std::vector<CashFlow> flows;
    for (const Prepared *position : aPositions) {
        if (aStart) {
            const double opening = position->SharesBefore(*aStart);
            if (opening != 0)
                flows.push_back({*aStart, -opening * PriceFrom(position->prices, *aStart)});
        }
        for (const PositionHistory::Trade &trade : position->trades)
            if (InPeriod(trade.day, aStart, aToday))
                flows.push_back({trade.day, -(trade.totalPrice + trade.commissions)});
        for (const Prepared::Received &dividend : position->dividends)
            if (InPeriod(dividend.payDay, aStart, aToday))
                flows.push_back({dividend.payDay, dividend.net});
        const double heldToday = position->heldAfter.empty() ? 0 : position->heldAfter.back();
        if (heldToday != 0)
            flows.push_back({aToday, heldToday * position->lastPrice});
    }
    const std::optional<double> rate = SolveIrr(std::move(flows));
    if (!rate)
        return std::nullopt;
    return *rate * 100;
}

std::optional<double> TimeWeighted(std::span<const Prepared *const> aPositions, std::optional<Date> aStart,
                                   Date aToday)
{
    // The days sub-periods begin: the period's start, then every trade day within it.
    std::vector<Date> days;
    if (aStart)
        days.push_back(*aStart);
    for (const Prepared *position : aPositions)
        for (const PositionHistory::Trade &trade : position->trades)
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
    std::vector<char> held(periods, 0);
    for (const Prepared *position : aPositions) {
        const std::vector<PositionHistory::Trade> &trades = position->trades;
        if (trades.empty())
            continue;
        // Nothing is held before the first trade, so the walk starts there.
        size_t k = static_cast<size_t>(std::lower_bound(days.begin(), days.end(), trades.front().day)
                                       - days.begin());
        size_t next = 0; // the first trade not yet counted
        double shares = 0;
        size_t point = 0; // the known price at or before the day, moving forward with it
        for (; k < days.size(); ++k) {
            const Date day = days[k];
            while (next < trades.size() && trades[next].day < day)
                shares += trades[next++].shares; // before the period starts
            if (shares == 0 && next == trades.size())
                break; // all sold, nothing more to come
            while (point + 1 < position->prices.size() && !(day < position->prices[point + 1].day))
                ++point;
            double price = 0;
            if (!position->prices.empty()) {
                const PricePoint &left = position->prices[point];
                if (point + 1 < position->prices.size() && left.day < day) {
                    const PricePoint &right = position->prices[point + 1];
                    price = left.price
                            + (right.price - left.price) * static_cast<double>(day.day - left.day.day)
                                  / (right.day.day - left.day.day);
                } else {
                    price = left.price;
                }
            }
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
            const double endValue = before * price - saleCommissions;
            if (k > 0)
                end[k - 1] += endValue;
            if (k < periods) {
                start[k] += endValue + moneyIn;
                if (shares != 0)
                    held[k] = 1;
            }
        }
        for (const Prepared::Received &dividend : position->dividends) {
            // The sub-period (d(k), d(k+1)] that holds the ex-day.
            const auto after = std::lower_bound(days.begin(), days.end(), dividend.exDay);
            if (after == days.begin() || after == days.end())
                continue;
            end[static_cast<size_t>(after - days.begin()) - 1] += dividend.net;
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
    const std::vector<Prepared> prepared = PrepareAll(aPositions, aToday);
    return MoneyWeighted(Pointers(prepared), aStart, aToday);
}

std::optional<double> TimeWeightedReturn(std::span<const PositionHistory> aPositions,
                                         std::optional<Date> aStart, Date aToday)
{
    const std::vector<Prepared> prepared = PrepareAll(aPositions, aToday);
    return TimeWeighted(Pointers(prepared), aStart, aToday);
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
    ReturnsTable table;
    table.period = aPeriod;
    const std::optional<Date> start = PeriodStart(aPeriod, aToday);
    const std::vector<Prepared> prepared = PrepareAll(aPositions, aToday);
    std::vector<const Prepared *> priced;
    table.rows.push_back({"portfolio", std::nullopt, std::nullopt});
    for (size_t i = 0; i < prepared.size(); ++i) {
        const Prepared &position = prepared[i];
        ScopeReturns line{aPositions[i].symbol, std::nullopt, std::nullopt};
        const bool heldToday = !position.heldAfter.empty() && position.heldAfter.back() != 0;
        if (position.lastPrice != 0 || !heldToday) {
            const Prepared *one[] = {&position};
            line.mwr = MoneyWeighted(one, start, aToday);
            line.twr = TimeWeighted(one, start, aToday);
            priced.push_back(&position);
        }
        table.rows.push_back(std::move(line));
    }
    table.rows.front().mwr = MoneyWeighted(priced, start, aToday);
    table.rows.front().twr = TimeWeighted(priced, start, aToday);
    return table;
}

} // namespace perennia
