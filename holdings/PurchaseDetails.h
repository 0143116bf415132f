#pragma once

#include "Commissions.h"

#include <DividendHistory.h>
#include <Value.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace perennia {

class Clock;

// What the transaction dialog is opened with (CreateTransaction).
struct PurchaseDetailsInput
{
    std::string symbol;
    double shares = 0;        // 0 for a new transaction
    double sharePrice = 0;    // 0 for a new transaction
    DateTime transactionDate; // day 0: today
    double totalShares = 0;   // shares held before this transaction, for "Sold all"
    double commissions = -1;  // -1 (or less): from the plan; else shown as it is, and kept
};

// What the dialog's rules reach outside themselves.
struct PurchaseDetailsServices
{
    CommissionPlan plan;
    // GetAmountAfterER on the main thread; without one, amounts stay as they are.
    AmountConverter convert;
    // GetPrice of the symbol, in dollars; 0 when no price was found.
    std::function<double(std::string_view aSymbol)> currentPrice;
};

// The messages of the dialog.
inline constexpr std::string_view kEnterSharesAndPrice = "Please enter shares and price";
inline constexpr std::string_view kEnterNumberOfShares = "Please enter number of shares";

// OK's acceptance rule: exactly one of shares and price being 0 is refused. Both 0 (no purchase) and both
// given are accepted.
std::optional<std::string> PurchaseEntryError(double aShares, double aPrice);

// The rules of the transaction dialog (`TfrmPurchaseDetails`) without its widgets: the shares s, the price
// per share p and the total t are coupled, the commission follows the plan while `fChangeCommissions`
// holds, and OK turns the total into dollars. An empty field counts as 0. After every call the dialog
// shows the values again.
class PurchaseDetails
{
public:
    // Opening the dialog: the shares, then the price, are set as if typed; the date is the given one or
    // today; a given commission is kept (automatic commissions off), otherwise the plan selected in the
    // settings is chosen and computes it.
    PurchaseDetails(const PurchaseDetailsInput &aInput, PurchaseDetailsServices aServices,
                    const Clock &aClock);

    const std::string &Symbol() const { return symbol_; }
    double Shares() const { return shares_; }
    double Price() const { return price_; }
    double Total() const { return total_; }
    double Commission() const { return commission_; }
    Date TransactionDate() const { return date_; }
    double TotalShares() const { return totalShares_; }
    bool ChangeCommissions() const { return changeCommissions_; }
    int PlanIndex() const { return planIndex_; }         // -1: no plan chosen; 0 price, 1 percent, 2 fixed
    int CurrencyIndex() const { return currencyIndex_; } // the transaction currency, 0 US dollar

    // a. Shares edited: without shares price and total are 0; else a known price gives the total (and the
    //    price is then re-derived from it in cents), or a known total gives the price.
    void SharesEdited(double aShares);
    // b. Price edited: without shares price and total are 0; else the total is price × shares. A negative
    //    price is refused (nothing changes); returns false then.
    bool PriceEdited(double aPrice);
    // c. Total edited: without shares price and total are 0; else a positive total of a sale or short is
    //    made negative and the price is the total over the shares, in cents. Returns true when the total was
    //    negated (the caret then goes to the end of its text).
    bool TotalEdited(double aTotal);
    // A commission typed by hand; the next change of shares, price or total replaces it while automatic
    // commissions are on.
    void CommissionEdited(double aCommission) { commission_ = aCommission; }
    // e. A plan chosen: its commission, whatever the automatic setting says.
    void PlanChosen(int aPlanIndex);
    // g. The transaction currency (index into the currency list); price and total then show in its format.
    void CurrencyChosen(int aCurrencyIndex) { currencyIndex_ = aCurrencyIndex; }
    void DateEdited(Date aDate) { date_ = aDate; }

    // OK: nullopt when accepted — the total is then in dollars, rounded to cents, with the price and the
    // automatic commission following it — or the message to show (the dialog stays open). Values that
    // TransactionProblem refuses (an amount not finite or beyond kLargestAmount, a date the files cannot
    // hold) are refused here with its message.
    std::optional<std::string> Accept();

    // "Retrieve current price": the total of the shares at the symbol's current price. Returns the message
    // to show when there are no shares. With another transaction currency than the dollar, the dollar
    // total is shown in that currency (converted at the transaction date), so that OK's conversion back
    // to dollars gives the dollar total again.
    std::optional<std::string> RetrieveCurrentPrice();
    // "Sold all": every share held sold at the current price.
    std::optional<std::string> SoldAll();

private:
    void ApplyTotal(double aTotal);
    void FollowPlan();

    std::string symbol_;
    PurchaseDetailsServices services_;
    double shares_ = 0;
    double price_ = 0;
    double total_ = 0;
    double commission_ = 0;
    Date date_;
    double totalShares_ = 0;
    bool changeCommissions_ = true;
    int planIndex_ = -1;
    int currencyIndex_ = 0;
};

} // namespace perennia
