#pragma once

#include "DividendHistory.h"

#include <Value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace perennia {

// What money and colours look like on screen. Every amount is stored in dollars; the person chooses a
// currency per area, whole amounts or cents, and colours carry meaning. The Qt lists, gauges and charts
// only ask these rules.

struct Rgb
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

namespace DisplayColours {
inline constexpr Rgb kReceived{10, 0, 205};
inline constexpr Rgb kToReceive{86, 13, 22};
inline constexpr Rgb kProjected{139, 66, 248};
inline constexpr Rgb kNegative{255, 0, 0}; // also a late payment
inline constexpr Rgb kPositive{0, 128, 0};
inline constexpr Rgb kBelowCost{0, 255, 0};
inline constexpr Rgb kPastDate{192, 192, 192};
inline constexpr Rgb kCurrentMonth{0, 0, 255};
inline constexpr Rgb kCellBackground{255, 255, 255};
inline constexpr Rgb kActivityCard{232, 253, 255};
inline constexpr Rgb kBlack{0, 0, 0};
} // namespace DisplayColours

// --- Currency signs ---------------------------------------------------------------------------------------

// The text with every "$" replaced by the sign of the picker's currency (index 0-7); a picker with no
// currency chosen (-1) leaves the text as it is.
std::string HandleCurrencyChange(int aCurrency, std::string_view aText);
// The edit format of a money editor in that currency: "€,0.00", "£,0.00", "₪,0.00", "C,0.00", "¥,0.00", or
// "$,0.00" for the others.
std::string CurrencyEditFormat(int aCurrency);
// The sign of a cash row's own currency, from its symbol: "€" for EUR, "£", "₪", "C", "¥"; "$" otherwise.
std::string_view CashSign(std::string_view aTicker);

// --- Money texts ------------------------------------------------------------------------------------------

// "$" and the amount with thousands separators, whole (aWhole) or with two decimals: "$1,234.50",
// "$-1,234.50", "$1,235".
std::string FormatMoney(double aValue, bool aWhole);
// The same in a currency: the amount rounded to cents first, the sign of the currency for "$".
std::string MoneyCaption(double aValue, bool aWhole, int aCurrency);
// The number of a money text as a list shows it ("$1,234.5", "€-12"): the first character (the sign)
// dropped, thousands separators removed; nullopt when what is left is not a number.
std::optional<double> ReadMoneyText(std::string_view aText);

// How one area shows money: cents or not, its currency and the conversion from dollars.
struct MoneyDisplay
{
    bool hideCents = false;
    int currency = 0;        // index 0-7
    AmountConverter convert; // dollars into a currency at a day; empty: amounts stay in dollars
    Date yesterday;          // the day of the rate amounts are shown at
    // The currency commissions are entered in: the commissions show its sign, unconverted.
    int commissionsCurrency = 0;
};

// A money cell of the My Assets list from the list's own text. "Average Price" (aAveragePrice) always
// keeps its cents. A stock's amount is converted into the list's currency; a cash row (aCashTicker, its
// symbol) keeps its amount and shows the sign of its own currency. Text that cannot be read stays.
std::string FormatMoneyCell(std::string_view aText, bool aAveragePrice,
                            std::optional<std::string_view> aCashTicker, const MoneyDisplay &aDisplay);
// The "Amount" of an activity card: only the sign changes to the area's currency.
std::string FormatActivityAmount(std::string_view aText, const MoneyDisplay &aDisplay);
// A money total of the My Assets list: converted into the list's currency, whole or with cents.
std::string FormatMoneyFooter(std::string_view aText, const MoneyDisplay &aDisplay);

// --- Value axes of the charts -----------------------------------------------------------------------------

// A value axis in round steps (1, 2, 2.5 or 5 times a power of ten) that covers aLow to aHigh with about
// aSteps steps; an empty range becomes 0 to 1.
struct AxisScale
{
    double low = 0;
    double high = 1;
    double step = 1;
};
AxisScale RoundAxisScale(double aLow, double aHigh, int aSteps = 5);
// The labels of a money axis from low to high, each in the money format of the currency ("£50,000"),
// whole when the steps are whole, else with cents.
std::vector<std::pair<double, std::string>> MoneyAxisLabels(const AxisScale &aScale, int aCurrency);

// --- Colours of the lists ---------------------------------------------------------------------------------

// "Div Pay Date": nothing for an empty date (drawn as any cell), past-date silver up to and including
// today, blue later in the current month, black after.
std::optional<Rgb> PayDateColour(std::optional<Date> aDate, Date aToday);
// "Change" and "P/L": green above 0, red below, black at 0.
Rgb SignColour(double aValue);
// The totals of "Change" and "P/L", from their text: red with a "-", black for a zero, green otherwise.
Rgb SignTotalColour(std::string_view aText);
// A payment of the grouped dividend history is a cut when the next older payment of its symbol is regular
// and higher than its amount, both rounded to three decimals.
bool IsDividendCut(double aAmount, double aOlderAmount, bool aOlderSpecial);
// A Gain/Loss column from its caption ("12.5%"): green above 0, red below, nothing otherwise.
std::optional<Rgb> GainLossColour(std::string_view aCaption);

// --- The overview's charts --------------------------------------------------------------------------------

// One column of the investments chart: its colour (nothing: the chart's own) and its caption.
struct InvestmentColumnLook
{
    std::optional<Rgb> colour;
    std::string caption;
};
// aName is the row's amount_name; aCostBasis the cost basis in the chart's currency, 0 without one. The
// three returns are compared with the cost basis and carry their percentage over it in the caption.
InvestmentColumnLook InvestmentColumn(std::string_view aName, double aAmount, double aCostBasis, bool aWhole,
                                      int aCurrency);
// The investments chart shows its columns in descending order of their names.
bool InvestmentColumnBefore(std::string_view aLeft, std::string_view aRight);

enum class GrowthSeries { Received, ToReceive, Projected, ProjectedIncrease };

// The value caption of a part of a projection column, nothing where none is drawn: not for a part that is
// 0, nor for the received part of this year and later, nor for this year's part to receive. The projected
// increase shows the whole column (aColumnTotal: received + to receive + increase).
std::optional<std::string> ProjectionCaption(GrowthSeries aSeries, int aColumnYear, int aCurrentYear,
                                             double aValue, double aColumnTotal, bool aWhole, int aCurrency);
// The hint of a part of a projection column: none for the projected series and the past years, else
// "Received in 2025: $1,234.56" and the like.
std::optional<std::string> ProjectionHint(GrowthSeries aSeries, int aColumnYear, int aCurrentYear,
                                          double aValue, bool aWhole, int aCurrency);

} // namespace perennia
