/*
 * Classifies dividend frequencies and symbols, records single payments in the dividend history and
 * computes the average yearly dividend increase. RecordDividend narrows the history to one symbol
 * with a FilterScope, rejects repeats, appends the row and then writes an `increase` on the newer
 * row of the pair the new row forms. CalculateDivIncrease sums each calendar year's regular
 * payments per measured row, looked up by symbol in a DividendIndex, and averages the year-on-year
 * changes. Both leave the datasets' filters, current records and displays as they found them by
 * using the scopes of DatasetScopes.h.
 */
#include "DividendHistory.h"

#include "AssetTotals.h"
#include "DatasetScopes.h"
#include "SymbolIndexes.h"

#include <Calendar.h>
#include <Dataset.h>
#include <GridView.h>
#include <Ports.h>
#include <Rounding.h>
#include <Settings.h>
#include <Text.h>
#include <Workspace.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace perennia {
namespace {

bool HasPrefix(std::string_view aTicker, std::string_view aPrefix)
{
    // A ticker shorter than the prefix never matches; letter case is ignored, so "tlv:ABC" counts
    // as Israeli.
    return aTicker.size() >= aPrefix.size() && EqualsNoCase(aTicker.substr(0, aPrefix.size()), aPrefix);
}

// Field places of the history, resolved once per call.
struct HistoryFields
{
    // Each FieldPlace throws DatasetError for a missing field, so a history without these fields
    // fails before anything is changed.
    explicit HistoryFields(const Dataset &aHistory)
        : exDay(FieldPlace(aHistory, "ex_day"))
        , payDay(FieldPlace(aHistory, "pay_day"))
        , amount(FieldPlace(aHistory, "amount"))
        , ticker(FieldPlace(aHistory, "ticker"))
        , special(FieldPlace(aHistory, "special"))
    {}

    size_t exDay;
    size_t payDay;
    size_t amount;
    size_t ticker;
    size_t special;
};

// Empty fields read as 0, false or day 0, as everywhere the rules compute with a field.
bool BoolOf(const Value &aValue)
{
    // Null or any non-bool value reads as false.
    const auto *flag = std::get_if<bool>(&aValue);
    return flag != nullptr && *flag;
}

Date DateValueOf(const Value &aValue)
{
    const auto *date = std::get_if<Date>(&aValue);
    return date != nullptr ? *date : Date{};
}

std::string_view TextOf(const Value &aValue)
{
    const auto *text = std::get_if<TextValue>(&aValue);
    return text != nullptr ? text->View() : std::string_view();
}

// Sets the busy cursor for a scope and clears it on exit, also when an exception leaves the scope;
// a null interaction does nothing.
class BusyScope
{
public:
    explicit BusyScope(Interaction *aInteraction)
        : interaction_(aInteraction)
    {
        if (interaction_ != nullptr)
            interaction_->SetBusy(true);
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
    ~BusyScope()
    {
        if (interaction_ != nullptr)
            interaction_->SetBusy(false);
    }

private:
    Interaction *interaction_;
};

// Walks only the rows the dataset currently shows, so the caller's filter decides which symbol is
// checked. Amounts and days are compared exactly.
bool IsDuplicate(const Dataset &aHistory, const HistoryFields &aFields, bool aIsraeli,
                 const DividendPayment &aPayment)
{
    for (size_t i = 0; i < aHistory.RecordCount(); ++i) {
        const Dataset::Record &row = aHistory.RecordAt(i);
        const bool sameExDay = DateValueOf(row[aFields.exDay]) == aPayment.exDay;
        if (aIsraeli) {
            if (sameExDay)
                return true;
            continue;
        }
        if (sameExDay && NumberOf(row[aFields.amount]) == aPayment.amount)
            return true;
        if (DateValueOf(row[aFields.payDay]) == aPayment.payDay
            && BoolOf(row[aFields.special]) == aPayment.special)
            return true;
    }
    return false;
}

// The amount of a history row as the increase compares it: in shekels for Israeli securities, at the rate
// of the row's own pay day.
double ComparedAmount(const Dataset::Record &aRow, const HistoryFields &aFields, bool aIsraeli,
                      const AmountConverter &aConvert)
{
    const double amount = NumberOf(aRow[aFields.amount]);
    if (!aIsraeli || !aConvert)
        return amount;
    // With aOpposite false the dollar amount is converted into shekels at the rate of the row's
    // own pay day.
    return aConvert(amount, MakeDateTime(DateValueOf(aRow[aFields.payDay])), "ILS", false);
}

} // namespace

bool IsProjectedFrequency(int64_t aFrequency)
{
    return aFrequency == 1 || aFrequency == 2 || aFrequency == 4 || aFrequency == 12;
}

int ProjectionMonths(int64_t aFrequency)
{
    // 12 / code gives 12, 6, 3 or 1 months for the codes 1, 2, 4 and 12.
    return IsProjectedFrequency(aFrequency) ? static_cast<int>(12 / aFrequency) : 0;
}

Date AddCalendarMonths(Date aDate, int aMonths)
{
    const CivilDate civil = CivilFromDate(aDate);
    // Counts months from year 0 so that year and month carry together: 2023-11-30 plus 3 gives
    // 2023*12+10+3 = 24289, year 2024, month 2, and day min(30, 29) = 29.
    const int monthIndex = civil.year * 12 + (civil.month - 1) + aMonths;
    const int year = monthIndex / 12;
    const int month = monthIndex % 12 + 1;
    return DateFromCivil(year, month, std::min(civil.day, DaysInMonth(year, month)));
}

Date ProjectionStep(Date aDate, int64_t aFrequency)
{
    const int months = ProjectionMonths(aFrequency);
    return months == 0 ? aDate : AddCalendarMonths(aDate, months);
}

bool IsForeignSymbol(std::string_view aTicker)
{
    for (const std::string_view prefix : {"TLV:", "LON:", "VIE:", "FRA:", "EPA:", "TSE:"})
        if (HasPrefix(aTicker, prefix))
            return true;
    return false;
}

bool IsIsraeliSymbol(std::string_view aTicker)
{
    return HasPrefix(aTicker, "TLV:");
}

std::optional<DividendPayment> NewestRegularDividend(const Dataset &aHistory, std::string_view aTicker)
{
    const HistoryFields fields(aHistory);
    // The first matching row wins, so the result depends on the history's index order; RecordAt
    // reads rows without moving the cursor.
    for (size_t i = 0; i < aHistory.RecordCount(); ++i) {
        const Dataset::Record &row = aHistory.RecordAt(i);
        if (!EqualsNoCase(TextOf(row[fields.ticker]), aTicker) || BoolOf(row[fields.special]))
            continue;
        return DividendPayment{DateValueOf(row[fields.exDay]), DateValueOf(row[fields.payDay]),
                               NumberOf(row[fields.amount]), false};
    }
    return std::nullopt;
}

bool RecordDividend(Dataset &aHistory, std::string_view aTicker, const DividendPayment &aPayment,
                    const Clock &aClock, const AmountConverter &aConvert)
{
    const HistoryFields fields(aHistory);
    const bool israeli = IsIsraeliSymbol(aTicker);
    // The scopes end in reverse order: the filter is restored first, then the saved record is
    // located in the unfiltered rows, then the display refreshes once.
    ControlsScope controls(aHistory);
    PositionScope position(aHistory);
    // Every duplicate rule and the increase concern the symbol's own rows only.
    FilterScope filter(aHistory, "ticker=" + QuotedText(aTicker));

    if (IsDuplicate(aHistory, fields, israeli, aPayment))
        return false;

    // Yesterday is the clock's day number minus one.
    const Date yesterday{aClock.Today().day - 1};
    aHistory.Append();
    aHistory.Set("ex_day", aPayment.exDay);
    aHistory.Set("pay_day", aPayment.payDay);
    aHistory.Set("amount", aPayment.amount);
    aHistory.Set("ticker", std::string(aTicker));
    aHistory.Set("special", aPayment.special);
    // Only a foreign payment whose pay day is today or later gets calc_date; other rows leave it
    // empty.
    if (IsForeignSymbol(aTicker) && aPayment.payDay > yesterday)
        aHistory.Set("calc_date", yesterday);
    aHistory.Post();

    // A symbol with only the new row has no pair to compare.
    if (aHistory.RecordCount() < 2)
        return true;
    // The first row of the symbol with the new row's ex-day and special flag, in index order.
    size_t found = aHistory.RecordCount();
    // Searches the symbol's rows in index order, so an older stored row with the same ex-day and
    // flag can be found before the new one.
    for (size_t i = 0; i < aHistory.RecordCount(); ++i) {
        const Dataset::Record &row = aHistory.RecordAt(i);
        if (DateValueOf(row[fields.exDay]) == aPayment.exDay
            && BoolOf(row[fields.special]) == aPayment.special) {
            found = i;
            break;
        }
    }
    if (found == aHistory.RecordCount())
        return true;
    // The newer payment of the pair receives the increase: the new row when it is the symbol's newest, else
    // the next newer row.
    const size_t newer = found == 0 ? 0 : found - 1;
    const size_t older = newer + 1;
    // high is the older amount and low the newer: older 0.50, newer 0.55 gives (1.1 - 1) * 10000 =
    // 1000, stored as 10 percent.
    const double high = RoundTo3(ComparedAmount(aHistory.RecordAt(older), fields, israeli, aConvert));
    const double low = RoundTo3(ComparedAmount(aHistory.RecordAt(newer), fields, israeli, aConvert));
    // An older amount of 0 yields no ratio, so no increase is written.
    if (high == 0)
        return true;
    const double increase = RoundHalfEven((low / high - 1) * 100 * 100);
    // A change that rounds to 0 writes nothing, and the row keeps any increase it had.
    if (increase != 0) {
        // Moving the cursor here is undone by the PositionScope when the call returns.
        aHistory.MoveTo(newer);
        aHistory.Edit();
        aHistory.Set("increase", increase / 100);
        aHistory.Post();
    }
    return true;
}

void UpdateDivHistoryCDS(Workspace &aWorkspace, const Clock &aClock, const AmountConverter &aConvert,
                         std::string_view aTicker, Date aExDay, Date aPayDay, double aAmount, bool aSpecial,
                         bool aSave)
{
    // The history is saved on both paths so that earlier records are kept; the exception is passed
    // on after the save.
    try {
        RecordDividend(aWorkspace.cdsDividendHistory, aTicker, {aExDay, aPayDay, aAmount, aSpecial}, aClock,
                       aConvert);
    } catch (...) {
        if (aSave)
            aWorkspace.Save(aWorkspace.cdsDividendHistory);
        throw;
    }
    if (aSave)
        aWorkspace.Save(aWorkspace.cdsDividendHistory);
}

double CalculateDivIncrease(const DivIncreaseSources &aSources, int aYears, std::string_view aTicker)
{
    // Period 0 stands for the user's own figure and skips all computing, including the range
    // check.
    if (aYears == 0)
        return aSources.customGrowth;
    if (aYears < 2 || aYears > 10)
        throw std::invalid_argument("The dividend increase is measured over 2 to 10 years, not "
                                    + std::to_string(aYears));
    BusyScope busy(aSources.interaction);
    Dataset &history = aSources.history;
    // A history without any record gives 0 before any dataset is filtered.
    if (history.TotalRecordCount() == 0)
        return 0;

    const bool portfolio = aTicker.empty();
    Dataset &measured = portfolio ? aSources.holdings : aSources.screener;
    // The weights come from the total the My Assets list shows, taken before its dataset is filtered here.
    double marketTotal = 0;
    // The total is read while the holdings are still unfiltered, so the weights follow the list as
    // shown.
    if (portfolio) {
        const FooterTotals totals = MyAssetsTotals(aSources.holdings, aSources.myAssets);
        marketTotal = totals.values.at(kMarketValueTotal).value_or(0);
        if (marketTotal == 0)
            return 0;
    }

    // The payments are found by symbol, never by filtering the whole history once per measured row.
    const KeptDividendIndex kept(aSources.dividends, history);
    DividendIndex &dividends = *kept;
    const int year = CivilFromDate(aSources.clock.Today()).year;
    // Only indexes 1 to aYears are filled; payments of the current year are skipped below.
    std::array<double, 11> sums{}; // sums[k]: the payments of the calendar year year - k
    // yearStarts[k]: 1 January of the year year - k, so that a payment's year is found by comparing days.
    std::array<Date, 11> yearStarts{};
    // With year 2024 and aYears 3: yearStarts[0] is 2024-01-01, [1] 2023-01-01, [2] 2022-01-01,
    // [3] 2021-01-01.
    for (int k = 0; k <= aYears; ++k)
        yearStarts[static_cast<size_t>(k)] = DateFromCivil(year - k, 1, 1);
    // Returns k for a pay day in the year year - k, and aYears + 1 for one older than all starts:
    // in 2024 a pay day of 2022-06-01 gives age 2.
    const auto ageOf = [&](Date aPayDay) {
        int age = 1;
        while (age <= aYears && aPayDay < yearStarts[static_cast<size_t>(age)])
            ++age;
        return age;
    };
    {
        ControlsScope measuredControls(measured);
        PositionScope measuredPosition(measured);
        // The portfolio keeps rows without an industry and drops only "Cash"; the screener is
        // narrowed to the one symbol.
        FilterScope measuredFilter(measured, portfolio ? "industry IS NULL or industry <> 'Cash'"
                                                       : "ticker = " + QuotedText(aTicker));

        const size_t tickerField = FieldPlace(measured, "ticker");
        // The screener never reads a value field, since its weight is always 1.
        const size_t valueField = portfolio ? FieldPlace(measured, "total_current_value") : 0;
        for (size_t i = 0; i < measured.RecordCount(); ++i) {
            const Dataset::Record &row = measured.RecordAt(i);
            // Each holding's payments count by its share of the market value total.
            const double weight = portfolio ? NumberOf(row[valueField]) / marketTotal : 1.0;
            for (const DividendIndex::Payment &payment : dividends.PaymentsOf(TextOf(row[tickerField]))) {
                if (payment.special)
                    continue;
                if (!(payment.payDay < yearStarts[0]))
                    continue; // this year or later
                const int age = ageOf(payment.payDay);
                if (age > aYears)
                    continue;
                sums[static_cast<size_t>(age)] += payment.amount * weight;
            }
        }
    }

    double total = 0;
    // Forms aYears - 1 pairs of neighbouring years: with sums 1.1, 1.0 and 0.8 for years 1 to 3
    // the changes are 10 and 25, and (10 + 25) / 2 = 17.5. A pair with an empty year adds nothing
    // but still counts in the divisor.
    for (int k = 1; k <= aYears - 1; ++k) {
        const double newer = sums[static_cast<size_t>(k)];
        const double older = sums[static_cast<size_t>(k + 1)];
        if (newer != 0 && older != 0)
            total += (newer - older) / older * 100;
    }
    // The mean is rounded half-even to two decimals.
    return RoundHalfEven(total / (aYears - 1) * 100) / 100;
}

int GrowthPeriodYears(int aItemIndex)
{
    // Follows the order of kGrowthPeriodItems: "10 Years" 10, "3 Years" 3, "5 Years" 5, "Custom"
    // 0.
    static constexpr std::array<int, kGrowthPeriodItems.size()> kYears = {10, 3, 5, 0};
    if (aItemIndex < 0 || static_cast<size_t>(aItemIndex) >= kYears.size())
        throw std::out_of_range("There is no growth period number " + std::to_string(aItemIndex));
    return kYears[static_cast<size_t>(aItemIndex)];
}

void SaveTaxSetting(PortfolioSettings &aSettings, std::optional<double> aTax)
{
    // Without a value the stored tax deduction stays as it was.
    if (aTax)
        aSettings.SetTaxDeduction(*aTax);
}

} // namespace perennia
