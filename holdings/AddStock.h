#pragma once

#include "StockWindow.h"

#include <FinancialInfoReader.h>
#include <Value.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace perennia {

class BatchEngine;
class Interaction;
class Workspace;

inline constexpr std::string_view kSymbolMissing = "Symbol is missing";

// The symbol entry `teSymbols` as the add commands read it: every space removed, letters in upper case.
std::string CleanSymbolEntry(std::string_view aEntry);
// The message when the sources do not know a symbol.
std::string SymbolNotFoundMessage(std::string_view aTicker);

// Looks a symbol up in the sources: name, sector and kind (GetNameAndIndustryAndType).
using IdentifySymbol = std::function<CompanyIdentity(std::string_view aSymbol)>;

// What adding a stock works with.
struct AddStockServices
{
    Workspace &workspace;
    BatchEngine &engine;
    Interaction &interaction;
    IdentifySymbol identify;
    // Returns once the batch started by the add is over (its merge done), keeping the interface alive.
    std::function<void()> waitForBatch;
};

// One stock to add; with a date and a price the purchase too.
struct NewStock
{
    std::string ticker;
    double shares = 0;
    double sharePrice = 0;
    Date when{};
    // Name, sector and kind when they are known already; else the sources are asked.
    std::optional<CompanyIdentity> identity;
};

enum class AddResult { Added, Busy, NotFound, Refused };

// Adding a stock records a purchase; there are no sales here.
inline constexpr std::string_view kPurchaseNeedsShares
    = "Adding a stock records a purchase: the number of shares must be above 0";

// What is wrong with a stock to add, found before anything is written: a symbol longer than its field, a
// purchase with shares not above 0, or a purchase whose shares, price, total or commission (aCommission)
// TransactionProblem refuses. nullopt when it can be added.
std::optional<std::string> NewStockProblem(const NewStock &aStock, double aCommission);

// ProcessNewStock: the stock joins the screener through a financial-info batch of its own; with a date and
// a price the batch's merge also records the purchase (commission of the portfolio's plan, paid from the
// dollar cash) and makes it a holding. Refused while a batch runs, for a stock NewStockProblem refuses or
// a purchase the dollar cash cannot record (DollarCashProblem), and nothing is added for a symbol the
// sources do not know (each said through aServices.interaction).
AddResult ProcessNewStock(const AddStockServices &aServices, const NewStock &aStock);

// What an add command did.
enum class AddCommandResult {
    SymbolMissing, // the entry held no symbol, or one longer than its field (said through the interaction)
    AlreadyThere,  // the symbol was there: the person was asked whether to view it
    Added,
    NotAdded, // busy or not found
};

// Opens the stock window of a symbol ("Edit selected stock").
using EditStock = std::function<void(const std::string &aTicker)>;

// "Screener" of the "Stocks" box: aEntry is the symbol entry, written back cleaned and then cleared.
AddCommandResult AddToScreener(const AddStockServices &aServices, std::string &aEntry,
                               const EditStock &aEditStock);
// "Portfolio" of the "Stocks" box: a symbol not held yet is added with the purchase the transaction dialog
// gives (with "Sold all" hidden), or to the screener only when the dialog is cancelled or gives no purchase.
AddCommandResult AddToPortfolio(const AddStockServices &aServices, std::string &aEntry,
                                const TransactionDialog &aDialog, const EditStock &aEditStock);

} // namespace perennia
