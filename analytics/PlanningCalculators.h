#pragma once

#include "DividendHistory.h"

#include <Value.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Clock;
class DividendIndex;
class GridView;
class Interaction;
class Workspace;

// The four planning calculators of the settings page over the current portfolio: time to freedom,
// portfolio balance, when a purchase becomes affordable and the dividends of a past year. They read cds,
// cdsDividendHistory and cdsPurchaseHistory through the by-symbol indexes and neither filter nor move them.
struct CalculatorSources
{
    Workspace &workspace;
    const GridView &myAssets; // the holdings the My Assets list shows
    const Clock &clock;
    AmountConverter convert; // GetAmountAfterER; empty: amounts stay in dollars
    // The history by symbol as its owner keeps it (HoldingCalculator::Dividends()); without one, each
    // calculation builds its own.
    DividendIndex *dividends = nullptr;
};

// The simulations count months one by one; where nothing adds to the amount they would never end, so they
// give up after this many months (a hundred years).
inline constexpr int kLongestPlan = 1200;

// --- Time to freedom --------------------------------------------------------------------------------------

enum class FreedomMode {
    Worth,  // "Worth": the market value grows by the dividends to come
    Income, // "Income (m)": the monthly income grows by the yearly increase
};

struct FreedomCurrent
{
    double value = 0;    // in the picker's currency, rounded to cents
    std::string label;   // "Current Worth: $1,234.56" with the picker's sign
    std::string message; // set when the mode cannot be shown; the box then switches back to "Worth"
};

// The "Current Worth:" / "Current Income (m):" label of the box. aNext365 is the overview's income of the
// next 365 days in dollars; in "Income (m)" mode a figure of 0 gives the message "Please move to dashboard in
// order to initialize data for this calculation" and no label.
FreedomCurrent TimeToFreedomCurrent(const CalculatorSources &aSources, FreedomMode aMode, double aNext365,
                                    int aCurrency, bool aHideCents);

// The amount a current value label shows (the number after ": " and the currency sign, thousands
// separators removed); 0 when it holds none.
double CurrentLabelValue(std::string_view aLabel);

struct TimeToFreedomInput
{
    FreedomMode mode = FreedomMode::Worth;
    double current = 0; // CurrentLabelValue of the label shown
    double target = 0;  // "Amount:", in the picker's currency
    double growth = 0;  // `seDivIncrease`, percent a year
    int currency = 0;   // picker index
};

struct CalculatorResult
{
    std::optional<std::string> result; // the text of the result field; none: it keeps what it shows
    std::string message;               // a message box to show, when not empty
    int months = 0;                    // the months simulated
    double amount = 0;                 // the amount reached
};

// "Run" of the time-to-freedom box. With aInteraction the progress window is shown with a Cancel button
// and its text follows each simulated step; a cancelled run gives no result. Messages: "First add at least
// one stock to your portfolio" (no holding shown) and "No dividends to calculate" (empty history). The
// result reads "24 months / 2 years", or "You are free!!!" when the target is already below the current
// value. A target not reached within kLongestPlan months gives "Not within 100 years".
CalculatorResult RunTimeToFreedom(const CalculatorSources &aSources, const TimeToFreedomInput &aInput,
                                  Interaction *aInteraction);

// --- Portfolio balance ------------------------------------------------------------------------------------

enum class BalanceMode {
    Stock, // every holding the same value
    Yield, // values in proportion to the dividend yield
    Tag,   // every tag the same value, in money
};

struct BalanceLine
{
    std::string name;   // "Symbol/Tag"
    std::string action; // "Buy", "Sell", or "No price" for a holding without a last price
    double amount = 0;  // "Shares/Money": whole shares (or whole dollars for a tag)
};

struct BalanceResult
{
    std::vector<BalanceLine> lines; // sorted by name, without regard to case
    std::string message;
};

// "Run" of the portfolio balance box over the rows the My Assets list shows. Cash holdings are left out in
// every mode: their value is money rather than shares, and it is no part of the market value total.
BalanceResult RunPortfolioBalance(const CalculatorSources &aSources, BalanceMode aMode);

// --- When can I purchase? ---------------------------------------------------------------------------------

// "Run" of the purchase box: "No USD in portfolio", "You have enough", or the months until the US Dollar
// cash, fed by the dividends to come, reaches aAmount dollars: "3mo (1,234.50$)". A target not reached
// within kLongestPlan months gives "Not within 100 years".
CalculatorResult RunWhenCanIPurchase(const CalculatorSources &aSources, double aAmount);

// --- Dividends for year X ---------------------------------------------------------------------------------

// The years the list offers: from the year of the oldest transaction to the current year, ascending; only
// the current year when there is no transaction.
std::vector<int> DividendYears(const CalculatorSources &aSources);

// The net dividends paid in aYear on the shares held at each ex-day, in the picker's currency at
// yesterday's rate, rounded to cents. A symbol no longer held counts gross.
double DividendsForYear(const CalculatorSources &aSources, int aYear, int aCurrency);

// The text of a money field of the calculators ("Amount:", "Dividends:"): "$,0.00", or "$,0" with hidden
// cents, the dollar sign replaced by the picker currency's sign.
std::string CalculatorMoneyText(double aAmount, int aCurrency, bool aHideCents);

} // namespace perennia
