#pragma once

#include "TfrmSymbolChange.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;
class QWidget;

class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace perennia {

class DataGrid;
class Dataset;
class GridView;
class TfrmAddStock;
class TfrmMain;
struct AddStockServices;

// The commands that add, open, edit and delete stocks, routed from the main window's "Stocks" box and list
// menus to the core (AddStock, StockWindow, HoldingEdits). Holds no rule of its own.
class StockCommands : public QObject
{
    Q_OBJECT

public:
    explicit StockCommands(TfrmMain &aMain);

    // The overview page's box "Stocks": the symbol entry `teSymbols` with "Screener" and "Portfolio".
    QWidget *BuildStocksBox(QWidget *aParent);
    // The edit and delete entries of the holdings menu and the screener menu.
    void AddHoldingsMenuItems(QMenu &aMenu);
    void AddScreenerMenuItems(QMenu &aMenu);

    // A double click on a holding opens "Edit stock", on a screener row "Edit selected stock".
    void ConnectDoubleClicks(DataGrid &aMyAssets, DataGrid &aScreener);
    // OpenEditStock: the stock window of aTicker, when the screener holds it, shown modally.
    void OpenEditStock(const std::string &aTicker);
    // The stock window of aTicker, not shown; null when the screener does not hold it.
    std::unique_ptr<TfrmAddStock> CreateStockWindow(const std::string &aTicker);
    // "Edit stock" of the holdings: the cash box for a currency, else the window of the first selected row.
    void EditStockFromHoldings();
    // The symbol-change window with aSymbol put in (empty: none), its details fetched at once when asked;
    // the shown page is rebuilt after a rewrite. The outcome when it ended with OK.
    std::optional<SymbolChangeOutcome> OpenSymbolChange(const std::string &aSymbol, bool aFetchAtOnce);
    // The DRIP window of the current portfolio.
    void OpenDrip();
    // The Israeli securities picker beside the symbol entry: its list of full names, and whether its button
    // ("Israeli Stocks") shows.
    void FillIsraeliPicker(const std::vector<std::string> &aFullNames);
    void ShowIsraeliPicker(bool aShown);

private:
    void btnAddToScreenerClick();
    void btnAddToPortfolioClick();
    void RunAdd(bool aPortfolio);
    void RefreshHoldingsMenu(QMenu &aMenu);
    void RefreshScreenerMenu(QMenu &aMenu);
    void RunCommand(const std::function<void()> &aCommand);

    void btnIsraeliStocksClick();
    void IsraeliNameChosen(QListWidgetItem *aItem);

    TfrmMain &main_;
    QLineEdit *teSymbols_ = nullptr;
    QToolButton *btnIsraeliStocks_ = nullptr;
    QListWidget *lbIsraelis_ = nullptr;
};

} // namespace perennia
