#pragma once

#include "PurchaseDetails.h"
#include "Transactions.h"

#include <Value.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace perennia {

class Clock;
class Dataset;
class HoldingCalculator;
class PortfolioSettings;
class Workspace;

inline constexpr std::string_view kSinceLastDrip = "Since last DRIP";
inline constexpr std::string_view kAlreadyDriped = "Already DRIPed";
inline constexpr std::string_view kNoPriceFound = "No price found";

// The DRIP list (`cdsDRIP`): ID, symbol, company, DivDate, Amount, section.
std::unique_ptr<Dataset> MakeDripDataset();

// The day twelve months before aDay (29 February goes to 28 February).
Date TwelveMonthsBefore(Date aDay);

// Fills aDrip with the dividends of the open portfolio's holdings paid from twelve months before aToday to
// aToday, both included: one row per payment of a held symbol while shares were held before its ex-day
// (GetStocksNumber), its amount before tax being the dividend times those shares, in the section "Since
// last DRIP" when paid on or after LastDRIPed, else "Already DRIPed". The rows are in the window's order:
// "Since last DRIP" first, newest payment first within a section.
void BuildDripList(Workspace &aWorkspace, HoldingCalculator &aCalculator, Date aToday, Dataset &aDrip);

// The commission of one reinvestment purchase: DRIPCommissions, 0 when it is not set.
double DripCommission(const PortfolioSettings &aSettings);

// What the transaction dialog is opened with for the DRIP row at aDrip's cursor: the shares its amount
// buys at aPrice (cents), that price, its pay day and aCommission. nullopt when the symbol has no price
// (0, or not a price): then "No price found" and no dialog.
std::optional<PurchaseDetailsInput> DripPurchaseInput(const Dataset &aDrip, double aPrice,
                                                      double aCommission);

// Records a reinvestment as the transaction dialog's OK gives it: the transaction, paid from the dollar
// cash, and the holding follows at once (its shares, average price and commissions from its transactions).
// Values the purchase history refuses raise std::invalid_argument before anything is written.
void RecordDripPurchase(Workspace &aWorkspace, const Clock &aClock, const TransactionValues &aValues);

// "Finished DRIPing": today becomes the last DRIP day.
void FinishDriping(Workspace &aWorkspace, Date aToday);

} // namespace perennia
