/*
 * Turns a portfolio's commission plan into the commission of one transaction, and moves that plan
 * between the commission editors and the portfolio's settings. LoadCommissionPlan reads the stored
 * keys into a CommissionPlan, and CalculateCommissions prices a transaction from it.
 * SaveCommissionSettings writes the plan back, which CommissionEditorChanged does on each edit
 * except while the workspace is loading settings. The format helpers build the editors' number
 * patterns from a currency sign or the additional commission's unit.
 */
#include "Commissions.h"

#include <NumberFormat.h>
#include <Rounding.h>
#include <Settings.h>
#include <Workspace.h>

namespace perennia {
namespace {

// The plan's amount, or its minimum when the amount stays below it.
double AtLeast(double aAmount, double aMinimum)
{
    // For a sale the amount is negative, so any positive minimum wins: AtLeast(-3, 5) gives 5.
    return aAmount >= aMinimum ? aAmount : aMinimum;
}

} // namespace

CommissionMode CommissionPlan::SelectedMode() const
{
    // The flags are tested in this order, so price wins over percent when both are set. With no
    // flag set the result is Fixed even though fixedSelected is false.
    if (priceSelected)
        return CommissionMode::Price;
    if (percentSelected)
        return CommissionMode::Percent;
    return CommissionMode::Fixed;
}

double CalculateCommissions(double aStocks, double aCost, CommissionMode aMode, const CommissionPlan &aPlan)
{
    // Only an explicit Percent request stops here. Selected that resolves to Percent still
    // computes, so a zero cost then yields the percent minimum plus any additional commission.
    if (aMode == CommissionMode::Percent && (aStocks == 0 || aCost == 0))
        return 0;
    const CommissionMode mode = aMode == CommissionMode::Selected ? aPlan.SelectedMode() : aMode;
    double commission = 0;
    switch (mode) {
    case CommissionMode::Price:
        // Example: 250 shares at 1.5 cents each is 250 × 1.5 / 100 = 3.75; with a minimum of 5 the
        // commission is 5. When the rate and the minimum are both zero or below, this plan adds
        // nothing.
        if (aPlan.pricePerStock > 0 || aPlan.priceMinimum > 0)
            commission = AtLeast(aStocks * aPlan.pricePerStock / 100, aPlan.priceMinimum);
        break;
    case CommissionMode::Percent:
        if (aPlan.percentPerTransaction > 0 || aPlan.percentMinimum > 0)
            commission = AtLeast(aCost * aPlan.percentPerTransaction / 100, aPlan.percentMinimum);
        break;
    case CommissionMode::Fixed:
    // SelectedMode never returns Selected, so that case only completes the switch. A fixed amount
    // of zero or below counts as 0.
    case CommissionMode::Selected:
        commission = aPlan.fixedCommission > 0 ? aPlan.fixedCommission : 0;
        break;
    }
    if (aPlan.additionalCommission > 0) {
        // Cents become currency units by / 100, so 50 cents adds 0.5. The percent unit applies to
        // the cost, so 0.2 on a cost of 1000 adds 2.
        if (aPlan.additionalType == AdditionalCommissionType::Cents)
            commission += aPlan.additionalCommission / 100;
        else
            commission += aCost * aPlan.additionalCommission / 100;
    }
    return commission;
}

double CalculateCommissions(double aStocks, double aCost, int aMode, const CommissionPlan &aPlan)
{
    CommissionMode mode = CommissionMode::Fixed;
    // Any index other than -1, 0 or 1, for example 2, 7 or -5, keeps Fixed.
    if (aMode == -1)
        mode = CommissionMode::Selected;
    else if (aMode == 0)
        mode = CommissionMode::Price;
    else if (aMode == 1)
        mode = CommissionMode::Percent;
    return CalculateCommissions(aStocks, aCost, mode, aPlan);
}

CommissionPlan LoadCommissionPlan(const PortfolioSettings &aSettings)
{
    CommissionPlan plan;
    plan.priceSelected = aSettings.CommissionsPrice();
    plan.percentSelected = aSettings.CommissionsPercent();
    plan.fixedSelected = aSettings.CommissionsFixed();
    plan.pricePerStock = aSettings.PricePerStockCommission();
    plan.priceMinimum = aSettings.PriceMinimumCommission();
    plan.percentPerTransaction = aSettings.PercentPerTransactionCommission();
    plan.percentMinimum = aSettings.PercentMinimumCommission();
    plan.fixedCommission = aSettings.FixedCommission();
    plan.additionalCommission = aSettings.FixedAdditionalCommission();
    // Any stored type other than 1 reads as cents.
    plan.additionalType = aSettings.FixedAdditionalCommissionType() == 1 ? AdditionalCommissionType::Percent
                                                                         : AdditionalCommissionType::Cents;
    return plan;
}

void SaveCommissionSettings(PortfolioSettings &aSettings, const CommissionPlan &aPlan)
{
    aSettings.SetCommissionsPrice(aPlan.priceSelected);
    aSettings.SetCommissionsPercent(aPlan.percentSelected);
    aSettings.SetCommissionsFixed(aPlan.fixedSelected);
    // Only the price per share is narrowed to an integer; the other amounts are stored as they
    // are.
    aSettings.SetPricePerStockCommission(static_cast<int>(RoundHalfEven(aPlan.pricePerStock)));
    aSettings.SetPriceMinimumCommission(aPlan.priceMinimum);
    aSettings.SetPercentPerTransactionCommission(aPlan.percentPerTransaction);
    aSettings.SetPercentMinimumCommission(aPlan.percentMinimum);
    aSettings.SetFixedCommission(aPlan.fixedCommission);
    aSettings.SetFixedAdditionalCommission(aPlan.additionalCommission);
    aSettings.SetFixedAdditionalCommissionType(static_cast<int>(aPlan.additionalType));
}

bool CommissionEditorChanged(Workspace &aWorkspace, const CommissionPlan &aPlan)
{
    // Edits arriving while LoadingSettings is set are not written, and the caller learns this from
    // false.
    if (aWorkspace.LoadingSettings)
        return false;
    SaveCommissionSettings(aWorkspace.Portfolio(), aPlan);
    return true;
}

void SaveCommissionCurrency(PortfolioSettings &aSettings, int aCurrencyIndex)
{
    aSettings.SetCommissionsCurrency(aCurrencyIndex);
}

std::string CurrencyAmountFormat(int aCurrencyIndex)
{
    return std::string(CurrencySign(aCurrencyIndex)) + ",0.00";
}

std::string_view AdditionalCommissionFormat(AdditionalCommissionType aType)
{
    return aType == AdditionalCommissionType::Percent ? ",0.00%" : ",0.00c";
}

} // namespace perennia
