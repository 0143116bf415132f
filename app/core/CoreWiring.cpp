/*
 * Binds core rules into callbacks: a sale commission tied to one commission plan, and an amount
 * converter tied to an exchange-rates object.
 */
#include "CoreWiring.h"

#include <Commissions.h>
#include <ExchangeRates.h>

namespace perennia {

SaleCommission PlanSaleCommission(const CommissionPlan &aPlan)
{
    // The lambda captures the plan by value, so the rule outlives aPlan.
    return [aPlan](double aStocks, double aCost) {
        return CalculateCommissions(aStocks, aCost, CommissionMode::Selected, aPlan);
    };
}

SaleCommission PortfolioSaleCommission(const PortfolioSettings &aSettings)
{
    return PlanSaleCommission(LoadCommissionPlan(aSettings));
}

AmountConverter MainThreadConverter(ExchangeRates *aRates)
{
    if (aRates == nullptr)
        return {};
    return [aRates](double aAmount, DateTime aDay, std::string_view aCurrency, bool aOpposite) {
        return aRates->GetAmountAfterER(aAmount, aDay, aCurrency, aOpposite, false);
    };
}

} // namespace perennia
