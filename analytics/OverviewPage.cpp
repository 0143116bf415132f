#include "OverviewPage.h"

#include "DatasetScopes.h"
#include "HeldHistory.h"

#include "AssetTotals.h"
#include "ListColumns.h"
#include "SymbolIndexes.h"

#include <Calendar.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <GridView.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <Schema.h>
#include <Text.h>
#include <Workspace.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <unordered_map>

namespace perennia {
namespace {

// A holding of the My Assets list as the build needs it.
struct Holding
{
    double stocks = 0;
    double factor = 1; // net factor, or 1 with "Gross"
    int64_t frequency = 0;
    bool projected = false;
    bool seen = false; // the warnings walk met its newest row in the window
    Date newestPayDay;
    bool newestSpecial = false;
    int rowsMet = 0;
    bool secondNewestSpecial = false;
    TransactionIndex::SharesCursor shares; // over the symbol's transactions, for the shares held
};

struct HistoryRow
{
    Date exDay;
    Date payDay;
    double amount;
    bool special;
    double increase;
    // The row's symbol as the row spells it: given, or read from its record when asked.
    std::string_view ticker = {};
    const Dataset *history = nullptr;
    uint32_t place = 0;
    size_t tickerField = 0;

    std::string_view Ticker() const
    {
        if (history == nullptr)
            return ticker;
        const auto *symbol = std::get_if<TextValue>(&history->RecordInOrder(place)[tickerField]);
        return symbol != nullptr ? symbol->View() : std::string_view();
    }
};

// The held symbols, compared as the history filter compares them, with the holdings they belong to.
NoCaseMap<Holding> ShownHoldings(const OverviewSources &aSources, OverviewFigures *aFigures)
{
    Dataset &cds = aSources.workspace.cds;
    const size_t ticker = FieldPlace(cds, "ticker");
    const size_t stocks = FieldPlace(cds, "stocks");
    const size_t tax = FieldPlace(cds, "tax");
    const size_t frequency = FieldPlace(cds, "dividend_frequency");
    const size_t commissions = FieldPlace(cds, "commissions");
    const size_t invested = FieldPlace(cds, "total_invested");
    const size_t kind = FieldPlace(cds, "stock_type");
    NoCaseMap<Holding> holdings;
    for (const size_t row : aSources.myAssets.ShownRows(cds)) {
        const Dataset::Record &record = cds.RecordAt(row);
        const auto *symbol = std::get_if<TextValue>(&record[ticker]);
        if (symbol == nullptr)
            continue;
        Holding holding;
        holding.stocks = NumberOf(record[stocks]);
        holding.factor = aSources.gross ? 1.0 : (100 - NumberOf(record[tax])) / 100;
        if (const auto *code = std::get_if<int64_t>(&record[frequency]))
            holding.frequency = *code;
        holdings.emplace(*symbol, holding);
        if (aFigures != nullptr) {
            aFigures->commissions += NumberOf(record[commissions]);
            const auto *type = std::get_if<int64_t>(&record[kind]);
            if (type == nullptr || *type != CASH)
                aFigures->costBasis += NumberOf(record[invested]);
        }
    }
    return holdings;
}

// The history rows of the held symbols, newest ex-day first with ties in the order of the "exday"
// index: the order a walk of the history filtered to those symbols meets them, so sums come out the
// same to the last bit. One set look-up per row instead of a test against a chain of symbols. A visitor
// that returns false ends the walk.
template<typename Visit>
void ForHeldHistory(const Dataset &aHistory, NoCaseMap<Holding> &aHoldings, Visit aVisit)
{
    const size_t ticker = FieldPlace(aHistory, "ticker");
    const size_t exDay = FieldPlace(aHistory, "ex_day");
    const size_t payDay = FieldPlace(aHistory, "pay_day");
    const size_t amount = FieldPlace(aHistory, "amount");
    const size_t special = FieldPlace(aHistory, "special");
    const size_t increase = FieldPlace(aHistory, "increase");
    const auto visit = [&](const Dataset::Record &aRow) {
        const auto *symbol = std::get_if<TextValue>(&aRow[ticker]);
        if (symbol == nullptr)
            return true;
        const auto found = aHoldings.find(std::string_view(*symbol));
        if (found == aHoldings.end())
            return true;
        const auto *ex = std::get_if<Date>(&aRow[exDay]);
        const auto *pay = std::get_if<Date>(&aRow[payDay]);
        const auto *isSpecial = std::get_if<bool>(&aRow[special]);
        return aVisit(found->second, HistoryRow{ex != nullptr ? *ex : Date{}, pay != nullptr ? *pay : Date{},
                                                NumberOf(aRow[amount]), isSpecial != nullptr && *isSpecial,
                                                NumberOf(aRow[increase]), symbol->View()});
    };
    ForHistoryInExDayOrder(aHistory, visit);
}

// ForHeldHistory told by an index of the history when it knows the history's order: no record is read
// unless a visitor asks for a row's symbol.
template<typename Visit>
void ForHeldHistory(const Dataset &aHistory, DividendIndex *aIndex, NoCaseMap<Holding> &aHoldings,
                    Visit aVisit)
{
    const DividendIndex::HistoryOrder *order = aIndex != nullptr ? aIndex->InHistoryOrder() : nullptr;
    if (order == nullptr) {
        ForHeldHistory(aHistory, aHoldings, aVisit);
        return;
    }
    std::vector<Holding *> holdingOf(order->tickers.size(), nullptr);
    for (size_t i = 0; i < holdingOf.size(); ++i) {
        const auto found = aHoldings.find(std::string_view(*order->tickers[i]));
        if (found != aHoldings.end())
            holdingOf[i] = &found->second;
    }
    const size_t tickerField = FieldPlace(aHistory, "ticker");
    for (const DividendIndex::HistoryOrder::Step &next : order->steps) {
        Holding *holding = holdingOf[next.symbol];
        if (holding == nullptr)
            continue;
        const DividendIndex::Payment &payment = order->PaymentOf(next);
        if (!aVisit(*holding, HistoryRow{payment.exDay,
                                         payment.payDay,
                                         payment.amount,
                                         payment.special,
                                         payment.increase,
                                         {},
                                         &aHistory,
                                         payment.place,
                                         tickerField}))
            return;
    }
}

int YearOf(Date aDate)
{
    return CivilFromDate(aDate).year;
}

// The calendar years around the current one, told apart by comparing days: a walk of the whole history
// asks for the year of every row.
class NearYears
{
public:
    explicit NearYears(int aYear)
    {
        for (int i = 0; i < kCount; ++i)
            starts_[static_cast<size_t>(i)] = DateFromCivil(aYear + kFirst + i, 1, 1);
    }
    // The year of aDate less the current year: -2 to 1, or kOutside for any other year.
    int Offset(Date aDate) const
    {
        if (aDate < starts_[0] || !(aDate < starts_[kCount - 1]))
            return kOutside;
        int i = 0;
        while (!(aDate < starts_[static_cast<size_t>(i + 1)]))
            ++i;
        return kFirst + i;
    }
    static constexpr int kOutside = 100;

private:
    static constexpr int kFirst = -2;
    static constexpr int kCount = 5; // 1 January of the years -2 to 2
    std::array<Date, kCount> starts_{};
};

struct DatedLine
{
    Date date;
    std::string text;
};

std::string Bracketed(Date aDate, std::string_view aTicker, int aDateFormat)
{
    return "(" + FormatShortDate(aDate, aDateFormat) + ") " + std::string(aTicker);
}

// Notes whether each held symbol's second newest row of the whole history is special: a decrease right
// after a special dividend is only the return to the regular amount.
void NoteSecondNewestSpecial(const Dataset &aHistory, DividendIndex *aIndex, NoCaseMap<Holding> &aHoldings)
{
    size_t settled = 0;
    ForHeldHistory(aHistory, aIndex, aHoldings, [&](Holding &aHolding, const HistoryRow &aRow) {
        if (++aHolding.rowsMet == 2) {
            aHolding.secondNewestSpecial = aRow.special;
            ++settled;
        }
        // The rest of the history is older than every holding's two newest rows.
        return settled < aHoldings.size();
    });
}

// How many days after its ex-day the latest pay day of the history comes, for ending a walk in ex-day
// order once no older row can be paid inside a window; no limit when the rows are not in that order (or
// a row has no ex-day, which reads as day 0).
int64_t LongestPayLag(const Dataset &aHistory)
{
    constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max() / 4;
    const size_t exDay = FieldPlace(aHistory, "ex_day");
    const size_t payDay = FieldPlace(aHistory, "pay_day");
    int64_t longest = 0;
    bool newestFirst = true;
    int64_t previous = std::numeric_limits<int64_t>::max();
    const auto note = [&](const Dataset::Record &aRow) {
        const auto *ex = std::get_if<Date>(&aRow[exDay]);
        const auto *pay = std::get_if<Date>(&aRow[payDay]);
        const int64_t exNumber = ex != nullptr ? ex->day : 0;
        longest = std::max(longest, (pay != nullptr ? int64_t{pay->day} : 0) - exNumber);
        newestFirst = newestFirst && exNumber <= previous;
        previous = exNumber;
    };
    if (!aHistory.Filtered()) {
        for (size_t i = 0; i < aHistory.RecordCount(); ++i)
            note(aHistory.RecordAt(i));
        return newestFirst ? longest : kNoLimit;
    }
    // A filtered history is walked in ex-day order whatever its own order is.
    for (const auto &row : aHistory.ToPacket().rows)
        note(row);
    return longest;
}

} // namespace

namespace {

// The lists; aLongestLag, when known, is LongestPayLag over the held rows in walk order. aIndex, when
// given, is an index of the history that may tell its order.
OverviewLists CheckWarnings(const OverviewSources &aSources, std::optional<int64_t> aLongestLag,
                            DividendIndex *aIndex)
{
    OverviewLists lists;
    auto holdings = ShownHoldings(aSources, nullptr);
    if (holdings.empty())
        return lists;
    const Dataset &history = aSources.workspace.cdsDividendHistory;
    const Date today = aSources.clock.Today();
    const CivilDate now = CivilFromDate(today);
    const Date windowStart = AddCalendarMonths(DateFromCivil(now.year, now.month, 1), -12);
    const Date yearAhead = AddCalendarMonths(today, 12);
    NoteSecondNewestSpecial(history, aIndex, holdings);
    const int64_t longestLag = aLongestLag ? *aLongestLag : LongestPayLag(history);

    std::vector<DatedLine> warnings;
    std::vector<DatedLine> increases;
    std::vector<DatedLine> expected;
    const int format = aSources.dateFormat;
    ForHeldHistory(history, aIndex, holdings, [&](Holding &aHolding, const HistoryRow &aRow) {
        // Newest ex-day first: from here on nothing is paid inside the window.
        if (int64_t{aRow.exDay.day} + longestLag < int64_t{windowStart.day})
            return false;
        if (aRow.payDay < windowStart)
            return true;
        const std::string_view ticker = aRow.Ticker();
        const Date yearLater = AddCalendarMonths(aRow.payDay, 12);
        const bool recent = today < yearLater;
        if (aHolding.seen) {
            if (aRow.payDay == aHolding.newestPayDay && aRow.special == aHolding.newestSpecial)
                warnings.push_back(
                    {aRow.payDay, Bracketed(aRow.payDay, ticker, format) + " has a duplicate dividend"});
            if (aRow.increase > 0 && recent && yearLater < yearAhead && !aRow.special)
                expected.push_back({yearLater, Bracketed(yearLater, ticker, format)
                                                   + " is expected to increase its dividend"});
            return true;
        }
        aHolding.newestPayDay = aRow.payDay;
        aHolding.newestSpecial = aRow.special;
        const std::string percent = FloatToStr(std::abs(aRow.increase)) + "%";
        if (aRow.increase > 0 && recent && !aRow.special)
            increases.push_back({aRow.payDay, Bracketed(aRow.payDay, ticker, format)
                                                  + " increased its dividend by " + percent});
        if (aRow.increase < 0 && recent && !aRow.special && !aHolding.secondNewestSpecial)
            warnings.push_back({aRow.payDay, Bracketed(aRow.payDay, ticker, format)
                                                 + " decreased its dividend by " + percent});
        if (aHolding.frequency != 0) {
            const Date next = ProjectionStep(aRow.payDay, aHolding.frequency);
            if (next.day < today.day + 21)
                warnings.push_back(
                    {next, Bracketed(next, ticker, format) + " should've announced its dividend"});
        }
        aHolding.seen = true;
        return true;
    });

    const auto byDate = [](const DatedLine &aLeft, const DatedLine &aRight) {
        return aLeft.date < aRight.date;
    };
    std::stable_sort(warnings.begin(), warnings.end(), byDate);
    std::stable_sort(increases.begin(), increases.end(), byDate);
    std::stable_sort(expected.begin(), expected.end(), byDate);
    for (auto line = warnings.rbegin(); line != warnings.rend(); ++line)
        lists.warnings.push_back(line->text);
    for (auto line = increases.rbegin(); line != increases.rend(); ++line)
        lists.increases.push_back(line->text);
    for (const DatedLine &line : expected) {
        const CivilDate when = CivilFromDate(line.date);
        const bool announced
            = std::any_of(increases.begin(), increases.end(), [&](const DatedLine &aIncrease) {
                  const CivilDate increase = CivilFromDate(aIncrease.date);
                  return increase.year == when.year && increase.month == when.month;
              });
        if (!announced)
            lists.expected.push_back(line.text);
    }
    return lists;
}

} // namespace

OverviewLists CheckDividendWarnings(const OverviewSources &aSources)
{
    return CheckWarnings(aSources, std::nullopt, aSources.dividends);
}

std::string UpdateDividendsProjection(Dataset &aGrowth, const OverviewFigures &aFigures, Date aToday)
{
    aGrowth.EmptyDataset();
    const CivilDate today = CivilFromDate(aToday);
    const auto addYear = [&](int aYear, const std::vector<std::pair<const char *, double>> &aValues) {
        aGrowth.Append();
        aGrowth.Set("div_date", Value(DateFromCivil(aYear, 12, 31)));
        for (const auto &[field, value] : aValues)
            aGrowth.Set(field, Value(value));
        aGrowth.Post();
    };
    // A year back from 29 February is 28 February: the year is what counts.
    addYear(YearOf(AddCalendarMonths(aToday, -12)), {{"this_year_received", aFigures.lastYear}});
    addYear(YearOf(AddCalendarMonths(aToday, -24)), {{"this_year_received", aFigures.twoYearsAgo}});
    addYear(today.year,
            {{"this_year_received", aFigures.thisYear - aFigures.tilEoy},
             {"this_year_remain", aFigures.tilEoy},
             {"projected_increase", aFigures.lastYear * (1 + aFigures.i5 / 100) - aFigures.thisYear}});
    double projected = aFigures.lastYear * (1 + aFigures.i5 / 100);
    for (int i = 1; i <= 10; ++i) {
        const double rate = i <= 5 ? aFigures.i5 : aFigures.i10;
        projected = projected + projected * rate / 100;
        addYear(YearOf(AddCalendarMonths(aToday, 12 * i)), {{"projected", projected}});
    }
    return "Dividends Projection (Average increase: " + FloatToStr(aFigures.i5) + "%/"
           + FloatToStr(aFigures.i10) + "%)";
}

namespace {

// "(dd/mm/yyyy) ": the bracketed date of every line is ten characters whatever the date format.
constexpr size_t kLineDatePart = 13;

std::string SymbolAfterDate(std::string_view aLine, size_t aLongest)
{
    if (aLine.size() <= kLineDatePart)
        return {};
    std::string_view rest = aLine.substr(kLineDatePart, aLongest);
    return std::string(rest.substr(0, rest.find(' ')));
}

} // namespace

std::string SymbolOfListLine(std::string_view aLine)
{
    return SymbolAfterDate(aLine, 10);
}

std::vector<std::string> WarningSymbols(const std::vector<std::string> &aWarnings)
{
    std::vector<std::string> symbols;
    for (const std::string &line : aWarnings) {
        std::string symbol = SymbolAfterDate(line, std::string_view::npos);
        if (!symbol.empty() && std::find(symbols.begin(), symbols.end(), symbol) == symbols.end())
            symbols.push_back(std::move(symbol));
    }
    return symbols;
}

OverviewPage BuildOverviewPage(const OverviewSources &aSources)
{
    OverviewPage page;
    Workspace &workspace = aSources.workspace;
    const auto step = [&aSources](std::string_view aText) {
        if (aSources.progress)
            aSources.progress(aText);
    };
    step("Generating activity report");
    if (aSources.generateActivityReport)
        aSources.generateActivityReport();
    // The lists come from the same walk of the history as the figures (below); the status line still
    // names them first, as the page has always done.
    step("Generating dividends warnings/increases");
    workspace.cdsInvestments.EmptyDataset();
    workspace.cdsPortfolioGrowth.EmptyDataset();
    page.projectionCaption = "Dividends Projection";
    OverviewFigures &figures = page.figures;
    if (!aSources.myAssets.ShownRows(workspace.cds).empty())
        step("Collecting portfolio tickers");
    auto holdings = ShownHoldings(aSources, &figures);
    if (holdings.empty()) {
        page.lists = CheckWarnings(aSources, std::nullopt, aSources.dividends);
        return page;
    }
    step("Calculating dividends");

    const Date today = aSources.clock.Today();
    const int year = CivilFromDate(today).year;
    const Date yearAhead{today.day + 365};
    const auto conv = [&](double aAmount, Date aDay) {
        return aSources.convert(aAmount, MakeDateTime(aDay), aSources.currency, false);
    };
    // One index of the history by symbol serves the walk below and both periods of the average increase;
    // the program keeps one across builds.
    const KeptDividendIndex kept(aSources.dividends, workspace.cdsDividendHistory);
    DividendIndex &dividends = *kept;
    std::optional<TransactionIndex> ownShares;
    TransactionIndex &shares = aSources.transactions != nullptr
                                   ? *aSources.transactions
                                   : ownShares.emplace(workspace.cdsPurchaseHistory);
    for (auto &[symbol, holding] : holdings)
        holding.shares = TransactionIndex::SharesCursor(shares.TransactionsOf(symbol));
    const NearYears nearYears(year);
    // The walk the lists make meets the same rows in the same order: what it may skip is learnt here.
    int64_t heldLag = 0;
    bool newestFirst = true;
    int64_t previousExDay = std::numeric_limits<int64_t>::max();
    const auto count = [&](Holding &aHolding, const HistoryRow &aRow) {
        heldLag = std::max(heldLag, int64_t{aRow.payDay.day} - int64_t{aRow.exDay.day});
        newestFirst = newestFirst && aRow.exDay.day <= previousExDay;
        previousExDay = aRow.exDay.day;
        const double f = aHolding.factor;
        const int payYear = nearYears.Offset(aRow.payDay);
        if (payYear == -1 && aHolding.stocks != 0)
            figures.lastYear += conv(aRow.amount * aHolding.stocks * f, aRow.payDay);
        if (payYear == -2 && aHolding.stocks != 0)
            figures.twoYearsAgo += conv(aRow.amount * aHolding.stocks * f, aRow.payDay);
        const double s = aHolding.shares.SharesBefore(MakeDateTime(aRow.exDay));
        if (s != 0) {
            const double v = conv(aRow.amount * s * f, aRow.payDay);
            if (aRow.payDay > today && aRow.payDay <= yearAhead)
                figures.next365 += v;
            if (payYear == 1)
                figures.nextYear += v;
            if (aRow.payDay <= today)
                figures.received += v;
            if (payYear == 0) {
                figures.thisYear += v;
                if (aRow.payDay > today)
                    figures.tilEoy += v;
            }
        }
        // Only a code with a positive step is projected; any other would never leave the loop.
        if (aHolding.frequency > 0 && !aHolding.projected && !aRow.special) {
            aHolding.projected = true;
            if (aHolding.stocks == 0 || !IsProjectedFrequency(aHolding.frequency))
                return true;
            Date d = ProjectionStep(aRow.payDay, aHolding.frequency);
            if (d < today)
                return true;
            while (YearOf(d) == year || YearOf(d) == year + 1) {
                const double v = conv(aRow.amount * aHolding.stocks * f, d);
                if (YearOf(d) == year) {
                    figures.thisYear += v;
                    if (d > today)
                        figures.tilEoy += v;
                }
                if (d > today && d <= yearAhead)
                    figures.next365 += v;
                if (YearOf(d) == year + 1)
                    figures.nextYear += v;
                d = ProjectionStep(d, aHolding.frequency);
            }
        }
        return true;
    };
    // The index tells the history's order without reading its records again, when it has it.
    ForHeldHistory(workspace.cdsDividendHistory, &dividends, holdings, count);

    page.lists
        = CheckWarnings(aSources, newestFirst ? std::optional<int64_t>(heldLag) : std::nullopt, &dividends);

    step("Calculating investments");
    const Date yesterday{today.day - 1};
    if (figures.costBasis != 0) {
        const ListDescription list = MyAssetsList();
        const FooterTotals totals = MyAssetsTotals(workspace.cds, aSources.myAssets);
        std::optional<double> marketValue;
        for (size_t i = 0; i < list.footer.size() && i < totals.values.size(); ++i)
            if (list.footer[i].field == "total_current_value")
                marketValue = totals.values[i];
        const double value = marketValue ? conv(*marketValue, yesterday) : 0;
        Dataset &investments = workspace.cdsInvestments;
        const std::pair<const char *, double> rows[] = {
            {"Commissions", conv(figures.commissions, yesterday)},
            {"Cost Basis ROI", figures.received},
            {"Market Value", value},
            {"Cost Basis", conv(figures.costBasis, yesterday)},
            {"Total Return", marketValue ? value + figures.received : figures.received},
        };
        for (const auto &[name, amount] : rows) {
            investments.Append();
            investments.Set("amount_name", name);
            investments.Set("amount", Value(amount));
            investments.Post();
        }
    }

    step("Calculating portfolio dividends growth");
    const DivIncreaseSources increase{workspace.cdsDividendHistory,
                                      workspace.cdsScreener,
                                      workspace.cds,
                                      aSources.myAssets,
                                      aSources.clock,
                                      aSources.customGrowth,
                                      nullptr,
                                      &dividends};
    figures.i10 = CalculateDivIncrease(increase, 10, "");
    figures.i5 = CalculateDivIncrease(increase, 5, "");
    page.projectionCaption = UpdateDividendsProjection(workspace.cdsPortfolioGrowth, figures, today);
    return page;
}

std::string LastImportText(Date aLastImport, int aDateFormat)
{
    if (ToSettingsDays(aLastImport) <= 0)
        return "Last imported on N/A";
    return "Last imported on " + FormatShortDate(aLastImport, aDateFormat);
}

} // namespace perennia
