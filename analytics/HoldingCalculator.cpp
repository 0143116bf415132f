/*
 * Derives the computed fields of holding rows and payment-matrix rows, keeps every holding's
 * portion of the total market value up to date, and sums the dividend income a holding has
 * received. Attach installs the free calculation functions as handlers of the workspace's cds and
 * cdsMatrix datasets. The destructor removes them again through Detach, because the handlers
 * capture this calculator. Income comes from two symbol indexes built over the purchase and
 * dividend histories: the dividend index lists the payments, and the transaction index gives the
 * shares held before each ex-day. RecalculateIncomes and UpdatePortions post rows with events
 * suspended, so their own posts do not re-enter the after-post handler.
 */
#include "HoldingCalculator.h"

#include "DatasetScopes.h"

#include <Calendar.h>
#include <Dataset.h>
#include <Ports.h>
#include <Rounding.h>
#include <Schema.h>
#include <Workspace.h>

#include <array>
#include <cmath>

namespace perennia {

void CalculateHoldingFields(Dataset &aHoldings, const SaleCommission &aSaleCommission)
{
    const double stocks = aHoldings.AsFloat("stocks");
    const double lastPrice = aHoldings.AsFloat("last_price");
    const double nextDividend = aHoldings.AsFloat("next_dividend");
    const double tax = aHoldings.AsFloat("tax");
    const auto frequency = static_cast<double>(aHoldings.AsInteger("dividend_frequency"));

    const double invested = stocks * aHoldings.AsFloat("price_bought");
    const double value = stocks * lastPrice;
    // Absolute shares make a short position's dividend positive; e.g. 100 shares, a 0.5 dividend
    // and 25 tax give 100 × 0.5 × 75 / 100 = 37.5.
    const double dividend = std::fabs(stocks) * nextDividend * (100 - tax) / 100;
    aHoldings.Set("total_invested", invested);
    aHoldings.Set("total_current_value", value);
    aHoldings.Set("total_dividend", dividend);
    // The yearly dividend over the cost, as a percent with two decimals: ×10000, half-even
    // rounding, then /100. With frequency 4, dividend 37.5 and cost 5000: 150 / 5000 × 10000 =
    // 300, giving 3.00.
    aHoldings.Set("YOC", invested == 0 || dividend == 0
                             ? 0.0
                             : RoundHalfEven(frequency * dividend / invested * 10000) / 100);

    // A short position has a negative cost; it gains when its value shrinks.
    double pl = 0;
    // Cash rows keep a P/L of 0. For a short with cost -1000 and value -800, the second branch
    // gives 1000 − 800 = 200.
    if (aHoldings.AsInteger("stock_type") != CASH)
        pl = invested > 0 ? value - invested : std::fabs(invested) - std::fabs(value);
    aHoldings.Set("pl", pl);
    // Dividing by the absolute cost keeps the sign of pl, so a profitable short shows a positive
    // change. A zero cost leaves the field empty instead of dividing by zero.
    if (invested != 0)
        aHoldings.Set("percent_change", RoundHalfEven(pl / std::fabs(invested) * 10000) / 100);
    else
        aHoldings.SetNull("percent_change");

    // The rating is rounded to a whole percent first; the collateral then rounds rating × value to
    // whole units before /100, e.g. 50 × 1234.567 = 61728.35 → 61728 → 617.28.
    const double rating = RoundHalfEven(aHoldings.AsFloat("Rating_percent"));
    aHoldings.Set("Securities", lastPrice != 0 && rating != 0 ? RoundHalfEven(rating * value) / 100 : 0.0);

    // Without a commission function the sale is taken as free.
    const double commission = aSaleCommission ? aSaleCommission(stocks, value) : 0.0;
    const double proceeds = value - commission;
    const double gain = proceeds - invested;
    // A loss makes gain negative, so its tax is added back. Value 1000, commission 10, cost 800
    // and tax 25: proceeds 990, gain 190, net 990 − 47.5 = 942.5.
    const double netProceeds = proceeds - gain * tax / 100;
    if (proceeds * (100 - tax) / 100 == 0 || netProceeds == 0)
        aHoldings.SetNull("alternative_yield");
    else
        aHoldings.Set("alternative_yield", frequency * nextDividend * std::fabs(stocks) / netProceeds * 100);
}

void CalculateMatrixTotal(Dataset &aMatrix)
{
    static constexpr std::array<std::string_view, 12> kMonths
        = {"january", "february", "march",     "april",   "may",      "june",
           "july",    "august",   "september", "october", "november", "december"};
    double total = 0;
    for (const std::string_view month : kMonths)
        total += aMatrix.AsFloat(month);
    aMatrix.Set("total_div", total);
}

// Two passes over the rows. The first sums total_current_value straight from the records without
// moving the cursor, skipping values that are not doubles, such as empty ones. The second writes
// each row's portion from that sum. The scopes live inside the try block, so they are undone
// before aSave runs, on both the normal path and the failing path.
void UpdatePortions(Dataset &aHoldings, const std::function<void()> &aSave)
{
    try {
        auto suspended = aHoldings.SuspendEvents();
        ControlsScope controls(aHoldings);
        PositionScope position(aHoldings);
        FilterScope everyRow(aHoldings, {});
        const size_t valueField = static_cast<size_t>(aHoldings.FieldIndex("total_current_value"));
        double sum = 0;
        for (size_t i = 0; i < aHoldings.RecordCount(); ++i) {
            const Value &value = aHoldings.RecordAt(i)[valueField];
            if (const auto *number = std::get_if<double>(&value))
                sum += *number;
        }
        for (size_t i = 0; i < aHoldings.RecordCount(); ++i) {
            aHoldings.MoveTo(i);
            const double value = aHoldings.AsFloat("total_current_value");
            aHoldings.Edit();
            // Values 300 and 700 give a sum of 1000 and portions of 30.00 and 70.00.
            if (sum == 0)
                aHoldings.SetNull("portion");
            else
                aHoldings.Set("portion", RoundHalfEven(value / sum * 10000) / 100);
            aHoldings.Post();
        }
    } catch (...) {
        if (aSave)
            aSave();
        throw;
    }
    if (aSave)
        aSave();
}

HoldingCalculator::HoldingCalculator(Workspace &aWorkspace, const Clock &aClock,
                                     SaleCommission aSaleCommission)
    : workspace_(aWorkspace)
    , clock_(aClock)
    , saleCommission_(std::move(aSaleCommission))
    , transactions_(aWorkspace.cdsPurchaseHistory)
    , dividends_(aWorkspace.cdsDividendHistory)
{}

HoldingCalculator::~HoldingCalculator()
{
    Detach();
}

void HoldingCalculator::Attach()
{
    Dataset &holdings = workspace_.cds;
    // The lambda reads saleCommission_ at every calculation, so SetSaleCommission takes effect
    // without attaching again.
    holdings.OnCalcFields = [this](Dataset &aHoldings) {
        CalculateHoldingFields(aHoldings, saleCommission_);
    };
    const auto afterPost = [this](Dataset &aHoldings) {
        UpdatePortions(aHoldings, [this] { workspace_.Save(workspace_.cds); });
    };
    // A delete changes the sum of values just as a post does, so both recompute every portion and
    // save cds.
    holdings.AfterPost = afterPost;
    holdings.AfterDelete = afterPost;
    workspace_.cdsMatrix.OnCalcFields = CalculateMatrixTotal;
    attached_ = true;
}

void HoldingCalculator::Detach()
{
    if (!attached_)
        return;
    workspace_.cds.OnCalcFields = nullptr;
    workspace_.cds.AfterPost = nullptr;
    workspace_.cds.AfterDelete = nullptr;
    workspace_.cdsMatrix.OnCalcFields = nullptr;
    attached_ = false;
}

void HoldingCalculator::SetSaleCommission(SaleCommission aSaleCommission)
{
    saleCommission_ = std::move(aSaleCommission);
}

double HoldingCalculator::GetStocksNumber(std::string_view aSymbol, DateTime aExDate)
{
    return transactions_.SharesHeld(aSymbol, aExDate);
}

double HoldingCalculator::CalculateIncome()
{
    const Dataset &holdings = workspace_.cds;
    return CalculateIncome(holdings.AsString("ticker"), holdings.AsFloat("tax"));
}

double HoldingCalculator::CalculateIncome(std::string_view aTicker, double aTax)
{
    const Date today = clock_.Today();
    double income = 0;
    for (const DividendIndex::Payment &payment : dividends_.PaymentsOf(aTicker)) {
        // Only payments already paid count; the share count comes from the ex-day, not the pay
        // day.
        if (payment.payDay > today)
            continue;
        const double shares = GetStocksNumber(aTicker, MakeDateTime(payment.exDay));
        // A negative share count gives negative income. E.g. a 0.5 payment on 100 shares with tax
        // 15 adds 0.5 × 100 × 85 / 100 = 42.5.
        if (shares != 0)
            income += payment.amount * shares * (100 - aTax) / 100;
    }
    return income;
}

void HoldingCalculator::RecalculateIncomes()
{
    Dataset &holdings = workspace_.cds;
    // Events are suspended so that each Post does not rerun UpdatePortions and save cds once per
    // row.
    auto suspended = holdings.SuspendEvents();
    ControlsScope controls(holdings);
    PositionScope position(holdings);
    for (size_t i = 0; i < holdings.RecordCount(); ++i) {
        holdings.MoveTo(i);
        const double income = CalculateIncome();
        holdings.Edit();
        holdings.Set("income", income);
        holdings.Post();
    }
}

} // namespace perennia
