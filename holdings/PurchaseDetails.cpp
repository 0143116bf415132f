/*
 * Keeps the shares, price per share, total and commission of a transaction consistent as each one
 * is edited, without any widgets. Each edit handler stores its value, derives the coupled one (the
 * total from the price, or the price from the total rounded to cents through ApplyTotal), then
 * calls FollowPlan so the commission tracks the plan while automatic commissions are on. The
 * constructor replays shares, then price, as edits, and that order matters: price_ is still 0 at
 * the shares edit, so only the price edit sets the total. Accept checks the values, converts the
 * total to dollars through the services, re-applies it and checks again, while
 * RetrieveCurrentPrice converts in the other direction.
 */
#include "PurchaseDetails.h"

#include "Transactions.h"

#include <Calendar.h>
#include <Currencies.h>
#include <Ports.h>
#include <Rounding.h>
#include <ValueLimits.h>

namespace perennia {
namespace {

std::string_view CurrencyCode(int aCurrencyIndex)
{
    // An index outside the list yields the first currency's code.
    if (aCurrencyIndex < 0 || static_cast<size_t>(aCurrencyIndex) >= kCurrencies.size())
        return kCurrencies[0].code;
    return kCurrencies[static_cast<size_t>(aCurrencyIndex)].code;
}

int PlanIndexOf(const CommissionPlan &aPlan)
{
    // With no mode selected this returns -1, so the constructor chooses no plan and the commission
    // stays 0.
    if (!aPlan.priceSelected && !aPlan.percentSelected && !aPlan.fixedSelected)
        return -1;
    return static_cast<int>(aPlan.SelectedMode());
}

} // namespace

std::optional<std::string> PurchaseEntryError(double aShares, double aPrice)
{
    // Refused when exactly one is zero: shares 10 with price 0 fails, while both 0 or both
    // non-zero pass.
    if ((aShares == 0) != (aPrice == 0))
        return std::string(kEnterSharesAndPrice);
    return std::nullopt;
}

PurchaseDetails::PurchaseDetails(const PurchaseDetailsInput &aInput, PurchaseDetailsServices aServices,
                                 const Clock &aClock)
    : symbol_(aInput.symbol)
    , services_(std::move(aServices))
    , totalShares_(aInput.totalShares)
{
    SharesEdited(aInput.shares);
    PriceEdited(aInput.sharePrice);
    // A date of 0 milliseconds means no date was given.
    date_ = aInput.transactionDate.msecs == 0 ? aClock.Today() : DateOf(aInput.transactionDate);
    // A value of -1 or less means none was given. A given commission turns automatic commissions
    // off so that FollowPlan never replaces it, and planIndex_ stays -1.
    if (aInput.commissions > -1) {
        commission_ = aInput.commissions;
        changeCommissions_ = false;
    } else if (const int plan = PlanIndexOf(services_.plan); plan >= 0) {
        PlanChosen(plan);
    }
}

void PurchaseDetails::SharesEdited(double aShares)
{
    shares_ = aShares;
    if (shares_ == 0) {
        price_ = 0;
        total_ = 0;
    } else if (price_ != 0) {
        // The total set here runs the total's rule, which derives the price again in cents.
        ApplyTotal(price_ * shares_);
    } else if (total_ != 0) {
        // The price set here runs the price's rule, which sets the total again.
        price_ = total_ / shares_;
        total_ = price_ * shares_;
    }
    FollowPlan();
}

bool PurchaseDetails::PriceEdited(double aPrice)
{
    // A negative price changes nothing, not even the commission.
    if (aPrice < 0)
        return false;
    price_ = aPrice;
    if (shares_ == 0) {
        price_ = 0;
        total_ = 0;
    } else {
        total_ = price_ * shares_;
    }
    FollowPlan();
    return true;
}

bool PurchaseDetails::TotalEdited(double aTotal)
{
    // This is decided before ApplyTotal, which does the negating. With 0 shares it is false,
    // because ApplyTotal clears the total.
    const bool negated = shares_ < 0 && aTotal > 0;
    ApplyTotal(aTotal);
    FollowPlan();
    return negated;
}

void PurchaseDetails::ApplyTotal(double aTotal)
{
    total_ = aTotal;
    if (shares_ == 0) {
        price_ = 0;
        total_ = 0;
        return;
    }
    // A sale always has a negative total.
    if (shares_ < 0 && total_ > 0)
        total_ = -total_;
    // For shares -5 and a total of 100, the total becomes -100 and the price RoundToCents(20),
    // which is 20.
    price_ = RoundToCents(total_ / shares_);
}

void PurchaseDetails::FollowPlan()
{
    // With 0 shares, or with automatic commissions off, the commission keeps its current value.
    if (shares_ != 0 && changeCommissions_)
        commission_ = CalculateCommissions(shares_, total_, planIndex_, services_.plan);
}

void PurchaseDetails::PlanChosen(int aPlanIndex)
{
    planIndex_ = aPlanIndex;
    // Unlike FollowPlan, this ignores changeCommissions_ and 0 shares.
    commission_ = CalculateCommissions(shares_, total_, planIndex_, services_.plan);
}

std::optional<std::string> PurchaseDetails::Accept()
{
    if (auto error = PurchaseEntryError(shares_, price_))
        return error;
    // The lambda reads the members when it is called, so its second call sees the converted total.
    const auto problem = [this] {
        return TransactionProblem({symbol_, shares_, total_, price_, MakeDateTime(date_), commission_});
    };
    if (auto refused = problem())
        return refused;
    double total = total_;
    // The dollar (index 0), or no converter, leaves the total as it is; the last argument is true
    // here and false in RetrieveCurrentPrice.
    if (currencyIndex_ != 0 && services_.convert)
        total = services_.convert(total, MakeDateTime(date_), CurrencyCode(currencyIndex_), true);
    if (auto refused = AmountProblem("The total price in dollars", total))
        return refused;
    // Applying the total also re-derives the price and the automatic commission before the final
    // check.
    TotalEdited(RoundToCents(total));
    return problem();
}

std::optional<std::string> PurchaseDetails::RetrieveCurrentPrice()
{
    if (shares_ == 0)
        return std::string(kEnterNumberOfShares);
    // Without a price service the price is 0, giving a total and a price of 0.
    const double price = services_.currentPrice ? services_.currentPrice(symbol_) : 0.0;
    // The first call sets the dollar total (negated for a sale); the second call shows that total
    // in the transaction currency.
    TotalEdited(price * shares_);
    double total = total_;
    if (currencyIndex_ != 0 && services_.convert)
        total = services_.convert(total, MakeDateTime(date_), CurrencyCode(currencyIndex_), false);
    TotalEdited(RoundToCents(total));
    return std::nullopt;
}

std::optional<std::string> PurchaseDetails::SoldAll()
{
    // Negative shares make this a sale of every share held before the transaction.
    SharesEdited(-totalShares_);
    return RetrieveCurrentPrice();
}

} // namespace perennia
