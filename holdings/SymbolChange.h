#pragma once

#include <FinancialInfoReader.h>
#include <Value.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Dataset;
class Interaction;
class Workspace;

inline constexpr std::string_view kGetNewTickerInfo = "Make sure to get the info of the new ticker";
inline constexpr std::string_view kNewTickerInfoCorrect = "The info of the new ticker is correct?";
// A ratio of 0 would divide by 0 and write inf or NaN into every portfolio.
inline constexpr std::string_view kRatioProblem = "Both values of the ratio must be above 0 and at most 999";
inline constexpr std::string_view kSameSymbol
    = "The new symbol is the symbol to change: tick \"Split\" for a split";
inline constexpr std::string_view kSymbolChangeDuringBatch
    = "You can't change a symbol in the middle of processing";
// The All Portfolios view holds a picture merged from several portfolios that the rewrite would not follow.
inline constexpr std::string_view kSymbolChangeInAllPortfolios
    = "You can't change a symbol while All Portfolios is shown, open a portfolio first";
inline constexpr double kLargestSplitRatio = 999;

// The symbol-change window's detail box: "Ticker: ", "Company: " and "Sector: " lines.
std::string SymbolDetails(std::string_view aSymbol, const CompanyIdentity &aIdentity);

// A rewrite of one symbol across the screener and every portfolio. A split scales the share counts by
// ratioTo ÷ ratioFrom (1 / 2 is a 2-for-1 split) and keeps the symbol; without it the symbol is renamed (or
// merged into the new symbol where that is held already) and no share count changes.
struct SymbolChangeRequest
{
    std::string fromSymbol;
    std::string toSymbol; // the same as fromSymbol for a split
    bool split = false;
    double ratioFrom = 1;
    double ratioTo = 1;
    CompanyIdentity identity; // name, sector and kind of the new symbol
    double price = 0;         // the new symbol's price; 0 when none was found, the stored one then stays
};

// What is wrong with a request, found before anything is written; nullopt when it can run.
std::optional<std::string> SymbolChangeProblem(const SymbolChangeRequest &aRequest);

// The share count a split leaves of aShares, exactly: fractional shares are normal, and rounding first
// would make shares that do not exist (3-for-2 of 15 is 22.5, not 24).
double ScaleShares(double aShares, double aRatioFrom, double aRatioTo);

// One file the rewrite wrote: its path relative to the data folder ("/" between names) and how many of
// its records changed.
struct RewrittenFile
{
    std::string file;
    size_t records = 0;
};

// The rewrite. The screener and each portfolio's "Portfolio.bin" and "purchasehistory.xml" that hold the
// old symbol exactly as spelt: a split scales `stocks` and each transaction's `shares` (its total stays, its
// `share_price` becomes total ÷ shares); a rename renames the holding and the transactions, or adds the
// shares to the new symbol's row and deletes the old one. Every changed holding takes the new symbol's
// name and price (a price of 0 keeps the stored one), and its `price_bought` and `commissions` are derived
// again from its transactions when they add up to its shares (else the per-share price follows the split
// or the lots are averaged, and the commissions added). The dividend history is not renamed.
//
// Every portfolio it changes is backed up first (forced, dated aToday); the files are then written
// together and each atomically. The open portfolio's holdings and transactions are loaded again from its
// rewritten files. A request SymbolChangeProblem refuses, a symbol held nowhere, or an amount that could
// not be stored raises std::invalid_argument before anything is written.
std::vector<RewrittenFile> ApplySymbolChange(Workspace &aWorkspace, const SymbolChangeRequest &aRequest,
                                             Date aToday);

// Name, sector and kind of a symbol as the data folder keeps them: its screener row, else the first
// portfolio holding it. nullopt when nothing holds it.
std::optional<CompanyIdentity> StoredIdentity(Workspace &aWorkspace, std::string_view aSymbol);

// Sets price_bought and commissions of the holding being edited at aHoldings' cursor, whose `stocks` are
// already set: from the transactions of aTicker in aTransactions when their shares add up to the holding's
// (every transaction counted, whatever the filter shows), else to aPrice and aCommissions.
void FollowTransactions(Dataset &aHoldings, Dataset &aTransactions, std::string_view aTicker, double aPrice,
                        double aCommissions);

// --- The window's rules ------------------------------------------------------------------------------

using IdentifySymbolFn = std::function<CompanyIdentity(std::string_view aSymbol)>;
using PriceOfSymbol = std::function<double(std::string_view aSymbol)>;

// The fields of the symbol-change window (`TfrmSymbolChange`) and their rules, without widgets. Symbols are
// kept in upper case.
class SymbolChangeForm
{
public:
    explicit SymbolChangeForm(IdentifySymbolFn aIdentify);

    const std::string &FromSymbol() const { return fromSymbol_; }
    const std::string &ToSymbol() const { return toSymbol_; }
    const std::string &FromDetails() const { return fromDetails_; }
    const std::string &ToDetails() const { return toDetails_; }
    const CompanyIdentity &NewIdentity() const { return newIdentity_; }
    bool Split() const { return split_; }
    bool ToSymbolEnabled() const { return toEnabled_; }
    bool NewSymbolChecked() const { return newSymbolChecked_; }
    // The ratio belongs to a split.
    bool RatioEnabled() const { return split_; }
    double ratioFrom = 1;
    double ratioTo = 1;

    // Typing into the fields: the text in upper case; a new symbol that changes must be looked up again.
    void FromSymbolEdited(std::string_view aText);
    void ToSymbolEdited(std::string_view aText);
    // Leaving a field: its details are looked up again.
    void FromSymbolLeft();
    void ToSymbolLeft();
    // Ticking "Split" (with a symbol to change) makes the new symbol the same one; un-ticking clears it.
    void SplitClicked(bool aChecked);

    // The request "Continue >" would run; nullopt after saying why it cannot (without NewSymbolChecked: "Make
    // sure to get the info of the new ticker").
    std::optional<SymbolChangeRequest> Request(Interaction &aInteraction) const;

private:
    IdentifySymbolFn identify_;
    std::string fromSymbol_;
    std::string toSymbol_;
    std::string fromDetails_;
    std::string toDetails_;
    CompanyIdentity newIdentity_;
    bool split_ = false;
    bool toEnabled_ = true;
    bool newSymbolChecked_ = false;
};

// "Continue >": refused while a batch runs or in the All Portfolios view, then the request's checks, the
// question "The info of the new ticker is correct?" (No stops), the new symbol's price under the busy cursor
// and the rewrite. A rewrite that is refused is said through aInteraction. Returns what was written, or
// nullopt when nothing ran.
std::optional<std::vector<RewrittenFile>>
ContinueSymbolChange(Workspace &aWorkspace, Interaction &aInteraction, const SymbolChangeForm &aForm,
                     const PriceOfSymbol &aPrice, bool aBatchRunning, Date aToday);

} // namespace perennia
