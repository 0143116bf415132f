#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class GridView;

class Dataset;
class HoldingCalculator;
class Interaction;
class Workspace;

// The commands of the holdings and screener menus that change or delete the selected rows. Each takes the
// tickers of the selected rows in grid order, looks each up in its dataset (without regard to case),
// changes it and saves the dataset's file once at the end, also when a step fails. Prompts carry the title
// "Perennia"; cancelling one ends the command with no change. Changes to the holdings are made with the
// after-post recalculation detached; it runs once at the end.

inline constexpr std::string_view kPromptTitle = "Perennia";
inline constexpr std::string_view kFirstAddStockToPortfolio
    = "First add at least one stock to your portfolio";
inline constexpr std::string_view kFirstAddStockToScreener = "First add at least one stock to the screener";

// The holdings menu's items, enabled or not, for what the main window shows.
struct HoldingsMenuContext
{
    int page = 1;                     // the active page: 1 My Assets, 2 Dividends History, 6 Payment Matrix
    bool allPortfoliosView = false;   // the All Portfolios view is shown
    bool allPortfoliosShown = false;  // the All Portfolios item is in the navigation
    size_t selectedHoldings = 0;      // selected rows of the holdings grid
    std::string firstSelectedSector;  // `industry` of the first of them
    size_t selectedMatrixRows = 0;    // selected rows of the payment matrix
    bool dividendRowSelected = false; // a data row or a row of the second grouping level
};
struct HoldingsMenuState
{
    bool editStock = false;
    bool changeSymbol = false;
    bool conditionalFormatting = false;
    bool updatePriceDividends = false;
    bool addNewStock = false;
    bool dividendHistory = false;
    bool deleteAndRedownload = false;
    bool deleteHistory = false;
    bool updateProperties = false; // rating, tax, tag, sector, notes
    bool exportMatrix = false;
    bool exportPortfolio = false;
    bool moveCopy = false;
    bool remove = false;
};
HoldingsMenuState HoldingsMenu(const HoldingsMenuContext &aContext);

// The sector sub-menus: "New sector...", then the distinct sectors of the screener, sorted.
std::vector<std::string> ScreenerSectors(const Dataset &aScreener);

// "Update rating": an integer other than -1, asked again until given.
bool UpdateRating(Workspace &aWorkspace, Interaction &aInteraction, const std::vector<std::string> &aTickers);
// "Update tax": a number ("." as decimal separator) other than -1, asked again until given; each holding
// whose tax differs takes it and its income is recomputed (through aCalculator when given).
bool UpdateTax(Workspace &aWorkspace, Interaction &aInteraction, HoldingCalculator *aCalculator,
               const std::vector<std::string> &aTickers);
// "Update tag": aTag is the chosen tag, nullopt for "New tag..." (asked, and added once to the tag list).
bool UpdateTag(Workspace &aWorkspace, Interaction &aInteraction, std::optional<std::string> aTag,
               const std::vector<std::string> &aTickers);
// "Update sector" of the holdings: the holdings and the screener rows of the same tickers; other
// portfolios are not changed. aSector nullopt for "New sector...".
bool UpdateHoldingsSector(Workspace &aWorkspace, Interaction &aInteraction,
                          std::optional<std::string> aSector, const std::vector<std::string> &aTickers);
// "Update sector" of the screener: the screener rows, then the same tickers in every portfolio's file.
bool UpdateScreenerSector(Workspace &aWorkspace, Interaction &aInteraction,
                          std::optional<std::string> aSector, const std::vector<std::string> &aTickers);
// "Update notes" of the holdings (`Notes`) or the screener (`notes`), pre-filled with the current row's.
bool UpdateNotes(Workspace &aWorkspace, Interaction &aInteraction, bool aScreener,
                 const std::vector<std::string> &aTickers);

// "Delete" (holdings): each holding goes with every transaction of its symbol in this portfolio. Nothing
// else changes: the screener row, the dividend history and the cash stay as they are.
void DeleteHoldings(Workspace &aWorkspace, const std::vector<std::string> &aTickers);

// "Filter selected symbol": the list's own filters give way to the one condition ticker = aTicker, in force
// at once.
void FilterToSymbol(GridView &aView, std::string_view aTicker);

// Whether any portfolio's file (the current one's too) holds the ticker, exactly as spelt.
bool HeldInAnyPortfolio(Workspace &aWorkspace, std::string_view aTicker);
// "Delete selected symbols" (screener): a symbol held in a portfolio stays (said so); the others go after
// confirmation; No ends the command. The dividend and purchase histories stay. Returns the deleted ones.
std::vector<std::string> DeleteScreenerSymbols(Workspace &aWorkspace, Interaction &aInteraction,
                                               const std::vector<std::string> &aTickers);

// "Delete history for selected stock": after confirmation every dividend of the ticker.
bool DeleteDividendHistory(Workspace &aWorkspace, Interaction &aInteraction, std::string_view aTicker);
// "Delete history of portfolio's stocks": the dividends of every listed holding, without asking.
void DeletePortfolioHistory(Workspace &aWorkspace, const std::vector<std::string> &aTickers);
// The tickers of the rows a list command works on: the selected rows in list order, or the current row
// when nothing is selected.
std::vector<std::string> SelectedTickers(const Dataset &aDataset, const GridView &aView);
// The holdings "Delete history of portfolio's stocks" works on: the list's find text is cleared so that
// every holding is listed, then the tickers of every listed row (cash included), in list order.
std::vector<std::string> ListedHoldingTickers(const Dataset &aHoldings, GridView &aMyAssets);

} // namespace perennia
