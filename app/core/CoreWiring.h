#pragma once

#include <DividendHistory.h>
#include <HoldingCalculator.h>

namespace perennia {

class ExchangeRates;
class PortfolioSettings;
struct CommissionPlan;

// How the application hands one core object's rule to another.

// The sale commission of the holding calculations: what selling aStocks shares for aCost costs under the
// plan selected in aPlan.
SaleCommission PlanSaleCommission(const CommissionPlan &aPlan);
// The same for the plan stored in a portfolio's settings, read once.
SaleCommission PortfolioSaleCommission(const PortfolioSettings &aSettings);

// The conversion routine of the rates object for callers on the main thread (a missing day is fetched with
// the progress window). Empty without a rates object, so that amounts then stay as they are.
AmountConverter MainThreadConverter(ExchangeRates *aRates);

} // namespace perennia
