#pragma once

#include "PurchaseDetails.h"
#include "Transactions.h"

#include <BatchWork.h>
#include <DividendHistory.h>
#include <Value.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Clock;
class Dataset;
class GridView;
class HoldingCalculator;
class Interaction;
class Workspace;

// --- Transactions of one symbol ------------------------------------------------------------------------

// The filter texts that narrow the two histories to one symbol.
std::string PurchaseHistoryFilter(std::string_view aTicker);
std::string DividendHistoryFilter(std::string_view aTicker);

// The footers of the transactions grid: the shares added up, and the total price and the commissions each
// added up negated, so that the total-price footer is the net money received (sales less purchases). All
// empty when the grid has no rows.
struct TransactionFooters
{
    std::optional<double> shares;
    std::optional<double> totalPrice;
    std::optional<double> commissions;
};
TransactionFooters SumTransactions(const Dataset &aTransactions);

// What a holding is, re-derived from the transactions the purchase history shows: the shares held, the
// average price (commissions no part of it) and the commissions paid. The price is 0 when the shares add
// up to 0: then nothing is held.
struct DerivedHolding
{
    double shares = 0;
    double averagePrice = 0;
    double commissions = 0;
};
DerivedHolding DeriveHolding(const Dataset &aTransactions);

// The yield a holding shows from its price and dividend: cents of frequency × dividend ÷ price in percent.
// It is only worked out for a stock that has a price, a dividend and a frequency; a fund's yield comes from
// its fund page and stays.
double DividendYield(int64_t aFrequency, double aNextDividend, double aLastPrice);
bool YieldApplies(double aLastPrice, double aNextDividend, int64_t aFrequency, int64_t aKind);

// --- Dividend rows and the projection ------------------------------------------------------------------

// Rule of the dividend grid's text colour, over the rows the (filtered) history shows, newest first: a row
// is a cut of the regular dividend (red) when neither it nor the next row is special and its amount, to
// three decimals, is lower than the next row's. The last row never is.
std::vector<bool> DividendCuts(const Dataset &aHistory);

// The projection basis choice of the stock window ("10", "5", "3" years) by its index.
int ProjectionBasisYears(int aIndex);

inline constexpr std::string_view kProjectionLine
    = "For the next 10 years based on the average increase of the last                years";
inline constexpr std::string_view kDividendDataMissing = "Dividend data is missing, please click retrieve "
                                                         "history button";

struct ProjectedYear
{
    DateTime divDate; // the last moment of the year
    double divValue = 0;
};
struct DividendProjection
{
    std::string line;
    bool basisVisible = true;
    std::vector<ProjectedYear> years; // ten
};
// Ten yearly dividends from the newest payment and the growth aGrowth (percent): none newer than last year
// (or none at all) projects 0 and says the data is missing.
DividendProjection ProjectDividends(double aGrowth, const std::optional<DividendPayment> &aNewest,
                                    int64_t aFrequency, Date aToday);
// The hint of a projected column: what the shares held bring that year.
std::string ProjectionHint(const ProjectedYear &aYear, double aStocks, bool aHideCents);
// The hint of a point of the dividend line.
std::string DividendPointHint(Date aPayDay, double aAmount);

// --- The stock window ------------------------------------------------------------------------------------

inline constexpr std::string_view kNewTransactionsGoTo = "New transactions will be added to portfolio ";
inline constexpr std::string_view kAllPortfoliosReadOnly
    = "In all portfolios mode, this window cannot be edited";
inline constexpr std::string_view kRetrieveFailed
    = "Process failed, try again. If it fails again, check the following:\r\n1. This stock does not pay "
      "dividends\r\n2. If it's an ETF, change the sector to ETF and try again\r\n3. SSL support is not "
      "working\r\nSend us the problematic symbol for more information";

// The transaction dialog as the window runs it: nullopt when cancelled, else what it gives on OK.
using TransactionDialog = std::function<std::optional<TransactionValues>(const PurchaseDetailsInput &)>;
// A symbol's whole dividend history from the web (GetDivHistory on the main thread).
using HistoryDownload = std::function<std::vector<DividendPayment>(std::string_view aTicker, SymbolKind aKind,
                                                                   std::string_view aSecurityNumber)>;

// The services of the window besides the datasets.
struct StockWindowContext
{
    Workspace &workspace;
    const Clock &clock;
    HoldingCalculator *calculator = nullptr; // income of the held row; may be null
    const GridView *myAssets = nullptr;      // for the growth measure; may be null
};

// The rules of the stock window (`TfrmAddStock`, "Stock's Properties") without its widgets. Opening it
// positions the holdings on the symbol and narrows both histories to it; Close takes the filters off.
// Transactions are written as they are entered; the holding and the screener row change on Save only.
class StockWindow
{
public:
    // CreateID: the screener must hold aSymbol (the caller positions it there).
    StockWindow(StockWindowContext aContext, std::string aSymbol);
    StockWindow(const StockWindow &) = delete;
    StockWindow &operator=(const StockWindow &) = delete;
    ~StockWindow();

    const std::string &Symbol() const { return symbol_; }
    const std::string &CompanyName() const { return companyName_; }
    bool Held() const { return held_; }
    bool Editable() const { return editable_; }
    bool Saved() const { return didCalc_; }
    double OldTax() const { return oldTax_; }

    // What the controls show and allow.
    bool DeleteTransactionEnabled() const;
    bool SectorEnabled() const;
    bool PortfolioColumnVisible() const { return !editable_; }
    std::string PortfolioLine() const;
    TransactionFooters Footers() const;
    const std::vector<std::string> &Tags() const { return tags_; }
    const std::vector<std::string> &Sectors() const { return sectors_; }
    // "Income:" and "T/R:" as "$" and two decimals; the T/R colour: -1 red, 0 black, 1 green.
    std::string IncomeText() const { return "$" + FormatNumber2(income_); }
    std::string TotalReturnText() const { return "$" + FormatNumber2(totalReturn_); }
    int TotalReturnSign() const { return totalReturn_ < 0 ? -1 : totalReturn_ > 0 ? 1 : 0; }

    // The editable properties.
    int64_t frequency = 0;
    double rating = 0;
    std::string tag;
    std::string sector;
    double tax = 0;
    std::string notes;

    // "Add transaction" and a double click on a transaction row (its place among the rows shown).
    bool AddTransaction(const TransactionDialog &aDialog);
    bool EditTransaction(size_t aRow, const TransactionDialog &aDialog);
    // "Delete transaction" on a row: asks first; does not move cash.
    bool DeleteTransaction(size_t aRow, Interaction &aInteraction);

    // The projection basis chosen (index 0, 1, 2 for 10, 5, 3 years): stored and projected again.
    const DividendProjection &ChooseBasis(int aIndex);
    const DividendProjection &Projection() const { return projection_; }
    int BasisIndex() const { return basisIndex_; }

    // "Retrieve History": replaces the symbol's dividends by a fresh download. False when it stopped (no
    // security number of a Tel Aviv symbol, or nothing came for a stock that is not a fund: then said so).
    bool RetrieveHistory(const HistoryDownload &aDownload, Interaction &aInteraction);

    // "Save && Close" (and any close while the window is editable and unsaved): the holding is re-derived
    // from its transactions, or removed when they add up to no shares; the screener row follows.
    void Save();
    // Closing: takes the filters off and recomputes the income of a holding whose tax changed. Saves first
    // when the window is editable and was not saved yet. Runs once; the destructor calls it too.
    void Close();
    // Closing for a look only (a picture of the window): the filters come off and nothing is saved.
    void CloseWithoutSaving();

    // After the symbol-change window rewrote the files: the window goes on with aNewSymbol (a rename), its
    // name and sector, with both histories narrowed to it; a split keeps the symbol and reads its holding
    // again. Its holding is now the rewritten one, so closing does not save the old figures over it.
    void FollowSymbolChange(const std::string &aNewSymbol, const std::string &aCompanyName,
                            const std::string &aSector, bool aSplit);

private:
    static std::string FormatNumber2(double aValue);
    bool LocateHolding();
    bool LocateScreener();
    void LoadValues();
    std::string SectorOrScreener() const;
    void DeleteDividends();
    void NarrowDividends();

    StockWindowContext context_;
    std::string symbol_;
    std::string companyName_;
    bool held_ = false;
    bool editable_ = false;
    bool didCalc_ = false;
    bool closed_ = false;
    double oldTax_ = -1;
    double income_ = 0;
    double totalReturn_ = 0;
    int basisIndex_ = 0;
    std::vector<std::string> tags_;
    std::vector<std::string> sectors_;
    DividendProjection projection_;
    std::string previousPurchaseFilter_;
    std::string previousDividendFilter_;
};

} // namespace perennia
