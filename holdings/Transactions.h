#pragma once

#include <DividendHistory.h>
#include <Value.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Clock;
class Dataset;
class Interaction;
class Workspace;

// The default dollar cash holding: the only cash balance that transactions and received dividends move.
inline constexpr std::string_view kDollarCashTicker = "USD";
inline constexpr std::string_view kDollarCashPurpose = "US Dollar";

// One transaction as the purchase history keeps it: shares positive for a purchase and negative for a sale
// or short, totals in US dollars (negative for a sale), the commission in the portfolio's commission
// currency.
struct TransactionValues
{
    std::string symbol;
    double shares = 0;
    double totalPrice = 0;
    double sharePrice = 0;
    DateTime buyDate;
    double commissions = 0;
};

// The check every path that records a transaction runs before it writes anything (the transaction dialog,
// the stock window, cash updates, adding a stock, imports): a symbol its field holds whole, a date the files
// hold, and shares, prices, total and commission finite and within kLargestAmount. nullopt when the values
// can be recorded, else the message to show.
std::optional<std::string> TransactionProblem(const TransactionValues &aValues);

// What moving the default dollar cash holding by aChange (negative to pay) would leave that cannot be
// recorded: a balance beyond kLargestAmount or not finite. nullopt without that holding.
std::optional<std::string> DollarCashProblem(Workspace &aWorkspace, double aChange);

// Writes one transaction into the purchase history: with aAppend a new record, otherwise over the current
// record (the one the caller positioned on). The record names the current portfolio (LastPortfolio) unless
// the All Portfolios view is active. The history is saved ("purchasehistory.xml") right after.
//
// With aUpdateCash the default dollar cash holding ("USD", "US Dollar", matched without regard to case)
// pays for it: a new transaction lowers the balance by its total plus commission (a sale, with its negative
// total, raises it by the proceeds less the commission); an edited one moves it by the difference from the
// old total and commission. The new balance is then recorded as a "USD" transaction of one share dated
// now. Without that holding nothing else happens. The holdings' current row and display are restored.
//
// Values TransactionProblem or DollarCashProblem refuse throw std::invalid_argument with its message before
// anything is written.
void UpdatePurchaseHistory(Workspace &aWorkspace, const Clock &aClock, const TransactionValues &aValues,
                           bool aAppend, bool aUpdateCash);

// The average price per share of the transactions the purchase history shows (its filter applies), walked
// oldest first: a purchase averages its total with the cost held, a sale keeps the average, and a closed
// position starts afresh. Commissions are no part of it. Cents, halves to even.
//
// A sale or short while no shares are held opens a short position at its own price per share (its total
// over its shares), so the average stays finite. 0 when the shares add up to 0.
double CalculateAveragePrice(const Dataset &aTransactions);
// The same walk over shares and totals given oldest first.
struct SharesAndTotal
{
    double shares = 0;
    double total = 0;
};
double AveragePriceOf(const std::vector<SharesAndTotal> &aOldestFirst);

// --- Cash balances
// -------------------------------------------------------------------------------------------

// Moves aHoldings to the cash holding (currency code, purpose), both matched without regard to case, among
// the rows its filter shows; false (the cursor stays) when there is none.
bool LocateCashHolding(Dataset &aHoldings, std::string_view aCurrencyCode, std::string_view aPurpose);

// The editors of the "Cash" box of the overview page, as the cash update command marks them.
enum class CashEditor { Currency, Amount, Purpose };
class CashBox
{
public:
    virtual ~CashBox() = default;
    virtual void ResetBorders() = 0;
    // A red border on the editor, and the focus.
    virtual void MarkInvalid(CashEditor aEditor) = 0;
    virtual void ResetAmount() = 0;
};

struct CashUpdateRequest
{
    std::optional<int> currency; // index into the currency list; nullopt when none is chosen
    double amount = 0;           // the new balance, in that currency
    std::string purpose;
};

// The cash update command ("Update" in the "Cash" box). A cash amount is the balance, not a deposit: the
// holding (currency code, purpose) is created or set to the amount (`price_bought`) and its converted
// value (`last_price`, the amount through the conversion in its plain direction at yesterday's rate); an
// amount of 0 deletes the holding once the person confirms. Each change is recorded as a one-share
// transaction of the currency code. A new purpose joins the purpose list. An amount, or a converted value,
// that is not finite or beyond kLargestAmount is refused with a message (the amount editor marked) and
// nothing is written. Returns whether the balance was changed. From the lookup of the holding on, the amount
// editor is reset at the end, also after a failure.
bool UpdateCashBalance(Workspace &aWorkspace, const Clock &aClock, const AmountConverter &aConvert,
                       Interaction &aInteraction, CashBox &aBox, const CashUpdateRequest &aRequest);

// Choosing a currency in the "Cash" box: the index is stored (CashCurrency) and the purpose whose text is
// the currency's name is the one to select, when the list has it.
std::optional<size_t> CashCurrencyChosen(Workspace &aWorkspace, int aCurrencyIndex,
                                         const std::vector<std::string> &aPurposes);

// --- Quick calculator
// --------------------------------------------------------------------------------------------

// "Stocks To Buy =": with money and price both non-zero, the whole number n of shares the money buys, then
// " (", then what they cost in the general number format, then "$)". nullopt when the result is to stay as
// it is.
std::optional<std::string> QuickCalculatorResult(double aMoney, double aPrice);

} // namespace perennia
