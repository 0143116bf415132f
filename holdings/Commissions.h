#pragma once

#include <string>
#include <string_view>

namespace perennia {

class PortfolioSettings;
class Workspace;

// The three commission plans. Selected means: the plan chosen in the settings.
enum class CommissionMode : int { Selected = -1, Price = 0, Percent = 1, Fixed = 2 };

// Units of the additional commission.
enum class AdditionalCommissionType : int { Cents = 0, Percent = 1 };

// A portfolio's commission plan as its editors hold it ("Commissions Plan" on the settings page).
struct CommissionPlan
{
    bool priceSelected = false;   // "I pay ... per stock and a minimum of"
    bool percentSelected = false; // "I pay ... of the transaction and a minimum of"
    bool fixedSelected = false;   // "I pay ... as fixed commissions"
    double pricePerStock = 0;     // cents per share
    double priceMinimum = 0;
    double percentPerTransaction = 0; // percent of the transaction total (2.5 means 2.5 %)
    double percentMinimum = 0;
    double fixedCommission = 0;
    double additionalCommission = 0; // added to every plan, in the unit below
    AdditionalCommissionType additionalType = AdditionalCommissionType::Cents;

    // The selected plan: price, else percent, else fixed.
    CommissionMode SelectedMode() const;
};

// The commission of a transaction of aStocks shares that cost aCost, in the portfolio's commission
// currency. Nothing is made absolute: for a sale the computed amount is negative and the plan's minimum
// applies. The percent plan asked for by name adds nothing (not even the additional commission) to a
// transaction without shares or cost.
double CalculateCommissions(double aStocks, double aCost, CommissionMode aMode, const CommissionPlan &aPlan);
// The same with the plan index of the pickers: -1 selected, 0 price, 1 percent, 2 fixed; any other index
// counts as the fixed plan.
double CalculateCommissions(double aStocks, double aCost, int aMode, const CommissionPlan &aPlan);

// The plan stored in the portfolio's settings (section Commissions).
CommissionPlan LoadCommissionPlan(const PortfolioSettings &aSettings);
// SaveCommissionSettings: every key of the plan (not CommissionsCurrency); the price per share is stored
// rounded to whole cents.
void SaveCommissionSettings(PortfolioSettings &aSettings, const CommissionPlan &aPlan);
// A change in one of the commission editors: saved at once, except while a portfolio's settings are being
// loaded into the editors (LoadingSettings). Returns whether it was saved.
bool CommissionEditorChanged(Workspace &aWorkspace, const CommissionPlan &aPlan);
// Choosing the commission currency: its index is stored at once.
void SaveCommissionCurrency(PortfolioSettings &aSettings, int aCurrencyIndex);

// The display format of an amount in a currency of the pickers: USD "$,0.00", EUR "€,0.00", GBP "£,0.00",
// ILS "₪,0.00", CHF "C,0.00", JPY "¥,0.00", AUD and CAD "$,0.00". An index outside the list keeps "$".
std::string CurrencyAmountFormat(int aCurrencyIndex);
// The additional commission's amount: ",0.00c" in cents, ",0.00%" in percent.
std::string_view AdditionalCommissionFormat(AdditionalCommissionType aType);
// The price per share of the price plan, shown in cents.
inline constexpr std::string_view kPricePerStockFormat = ",0.00c";
// The percent of the percent plan.
inline constexpr std::string_view kPercentPerTransactionFormat = "0.00%";

} // namespace perennia
