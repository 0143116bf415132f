#pragma once

#include <Value.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace perennia {

class Clock;
class Dataset;
class DividendIndex;
class GridView;
class Interaction;
class PortfolioSettings;
class Workspace;

// The one conversion routine of the exchange rates, as the core receives it: with aOpposite false aAmount
// is in dollars and the result in aCurrency, with aOpposite true the other way round, at the rate of aDay.
using AmountConverter
    = std::function<double(double aAmount, DateTime aDay, std::string_view aCurrency, bool aOpposite)>;

// --- Frequency codes: payments per year -------------------------------------------------------------------

// The codes that are projected: 1, 2, 4 and 12. 0 ("N/A") and any other code are never projected.
bool IsProjectedFrequency(int64_t aFrequency);
// Months between two payments of a projected code (12, 6, 3, 1); 0 for any other code.
int ProjectionMonths(int64_t aFrequency);
// aDate moved by whole calendar months, keeping the day of month but clipping it to the last day of a
// shorter month (2023-01-31 plus one month is 2023-02-28).
Date AddCalendarMonths(Date aDate, int aMonths);
// The date of the next payment after one on aDate; a code that is not projected leaves the date as it is.
Date ProjectionStep(Date aDate, int64_t aFrequency);

// --- Symbols --------------------------------------------------------------------------------------------

// A symbol listed abroad, whose dividends are converted to dollars when downloaded: it begins with "TLV:",
// "LON:", "VIE:", "FRA:", "EPA:" or "TSE:".
bool IsForeignSymbol(std::string_view aTicker);
// An Israeli security: the symbol begins with "TLV:". Its amounts are compared in shekels.
bool IsIsraeliSymbol(std::string_view aTicker);

// --- The history ----------------------------------------------------------------------------------------

struct DividendPayment
{
    Date exDay;
    Date payDay;
    double amount = 0;
    bool special = false;
};

// The newest regular dividend of a symbol within the rows the history shows (its filter applies): the
// first row of the symbol in index order (newest ex-day first) that is not special. Symbols compare
// without regard to letter case. The history's cursor does not move.
std::optional<DividendPayment> NewestRegularDividend(const Dataset &aHistory, std::string_view aTicker);

// Records one payment in the history unless it duplicates one (below), then gives the newer payment of the
// pair it forms with its neighbour its `increase`. Returns whether a row was added.
//
// Duplicates: for a "TLV:" symbol a row with the same ticker and ex-day; for any other symbol a row with
// the same ticker, ex-day and amount, or one with the same ticker, pay day and special flag.
// A foreign symbol's payment that is paid today or later gets `calc_date` = yesterday: its dollar amount
// still waits for the rate of its pay day. For "TLV:" symbols the amounts are compared in shekels at the
// rate of each payment's own pay day (through aConvert; without one they are compared as they are).
// The history's filter and current row are restored afterwards; its display is refreshed once.
bool RecordDividend(Dataset &aHistory, std::string_view aTicker, const DividendPayment &aPayment,
                    const Clock &aClock, const AmountConverter &aConvert);

// RecordDividend on the workspace's history, then with aSave the history file ("dividendshistory.bin") is
// written — also when recording failed, so that what was recorded before is kept.
void UpdateDivHistoryCDS(Workspace &aWorkspace, const Clock &aClock, const AmountConverter &aConvert,
                         std::string_view aTicker, Date aExDay, Date aPayDay, double aAmount, bool aSpecial,
                         bool aSave);

// --- Average yearly dividend increase ---------------------------------------------------------------------

struct DivIncreaseSources
{
    Dataset &history;         // cdsDividendHistory
    Dataset &screener;        // cdsScreener: the rows measured for one symbol
    Dataset &holdings;        // cds: the rows measured for the portfolio
    const GridView &myAssets; // the My Assets list, whose market value total weighs the holdings
    const Clock &clock;
    double customGrowth = 0;            // the user's own figure, `seDivIncrease`
    Interaction *interaction = nullptr; // shows the busy cursor; may be null
    // The history by symbol as its owner keeps it (HoldingCalculator::Dividends()), so that it is built
    // once for many calls; without one, the call builds its own.
    DividendIndex *dividends = nullptr;
};

// The average yearly increase in percent, two decimals, of the payments of the last aYears calendar years
// (3, 5 or 10; 0 returns customGrowth). With aTicker the symbol's own payments per share as the screener
// knows it; without, the portfolio's holdings but cash, each payment weighted by the holding's share of
// the My Assets market value total. Special dividends are left out. Years that lack a payment sum add
// nothing but still count in the divisor.
//
// When that market value total is 0 or empty, no weight can be formed and the result is 0: a portfolio
// whose holdings have no value shows no growth rather than an infinite one.
// The datasets keep their filters and current rows. Throws std::invalid_argument for a period other than
// 0 and 2 to 10 years.
double CalculateDivIncrease(const DivIncreaseSources &aSources, int aYears, std::string_view aTicker);

// The growth-period selector `cbYearsGrowth`: its items in order and the years each one measures (0 for
// "Custom", which takes the user's own figure). std::out_of_range for an index outside the list.
inline constexpr std::array<std::string_view, 4> kGrowthPeriodItems
    = {"10 Years", "3 Years", "5 Years", "Custom"};
int GrowthPeriodYears(int aItemIndex);
// The item `cbYearsGrowth` switches to when `seDivIncrease` is edited by hand.
inline constexpr int kCustomGrowthItem = 3;

// The tax editor `seTax`: a value, when it has one, becomes the portfolio's default tax of new holdings
// (TaxDeduction); an empty editor writes nothing.
void SaveTaxSetting(PortfolioSettings &aSettings, std::optional<double> aTax);

} // namespace perennia
