#pragma once

#include "SymbolIndexes.h"

#include <Value.h>

#include <functional>
#include <string_view>

namespace perennia {

class Clock;
class Dataset;
class Workspace;

// The commission of selling aStocks shares for aCost with the plan selected in the settings.
using SaleCommission = std::function<double(double aStocks, double aCost)>;

// cdsCalcFields: the computed fields of the holding being posted in aHoldings (cds), from the row's own
// fields: total_invested, total_current_value, total_dividend, YOC, pl, percent_change, Securities and
// alternative_yield. Money is in dollars; percentages are percent numbers.
//
// alternative_yield is the yield another investment must pay on the money freed by selling the holding to
// keep its yearly dividend: the gross yearly dividend over the net proceeds N (market value less the sale
// commission, less the tax on the gain). It stays empty when the proceeds after commission and tax are 0,
// and also when N is 0 — which needs a negative share count — since no finite yield exists then.
void CalculateHoldingFields(Dataset &aHoldings, const SaleCommission &aSaleCommission);

// cdsMatrixCalcFields: total_div of the payment-matrix row being posted, the sum of january ... december
// (january_ny and february_ny, next year's, are not part of it).
void CalculateMatrixTotal(Dataset &aMatrix);

// cdsAfterPost: every holding's `portion`, its percent of the sum of total_current_value over all rows
// (cash included), two decimals; the shares need not add up to 100. When that sum is 0 — no holding has
// a price — no share can be formed and every portion is left empty. The after-post handler is kept from
// re-entering, the current row and filter are kept, and aSave runs at the end, also after a failure.
void UpdatePortions(Dataset &aHoldings, const std::function<void()> &aSave);

// The holding calculations of one workspace: the handlers of cds and cdsMatrix, the shares held on a date
// and the income received. GetStocksNumber and CalculateIncome read indexes of the purchase and dividend
// histories that follow every change of those datasets, so neither filters nor moves them.
class HoldingCalculator
{
public:
    HoldingCalculator(Workspace &aWorkspace, const Clock &aClock, SaleCommission aSaleCommission);
    HoldingCalculator(const HoldingCalculator &) = delete;
    HoldingCalculator &operator=(const HoldingCalculator &) = delete;
    ~HoldingCalculator();

    // Installs cdsCalcFields on cds, cdsAfterPost as its after-post and after-delete handler (portions, then
    // "Portfolio.bin" is saved), and cdsMatrixCalcFields on cdsMatrix. Detach (and the destructor) removes
    // the handlers again.
    void Attach();
    void Detach();
    void SetSaleCommission(SaleCommission aSaleCommission);

    // The shares of aSymbol held before aExDate: the sum of the shares of the purchase history's transactions
    // of the symbol dated strictly earlier (sales and shorts are negative). A purchase on the ex-day itself
    // does not earn that dividend.
    double GetStocksNumber(std::string_view aSymbol, DateTime aExDate);

    // The net dividends received so far by the current holding of cds: every payment of its symbol paid
    // today or earlier (special ones included), times the shares held at its ex-day, less the holding's tax.
    double CalculateIncome();
    double CalculateIncome(std::string_view aTicker, double aTax);
    // `income` of every holding of cds recomputed and posted, with the after-post handler suspended (the
    // start-up's income step); the current row is kept.
    void RecalculateIncomes();

    // The dividend history by symbol, kept up to date with it, for other measures of the history.
    DividendIndex &Dividends() { return dividends_; }
    // The purchase history by symbol, kept up to date with it.
    TransactionIndex &Transactions() { return transactions_; }

private:
    Workspace &workspace_;
    const Clock &clock_;
    SaleCommission saleCommission_;
    TransactionIndex transactions_;
    DividendIndex dividends_;
    bool attached_ = false;
};

} // namespace perennia
