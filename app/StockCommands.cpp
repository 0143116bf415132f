/*
 * Builds the main window's "Stocks" box and hangs the holdings and screener commands (add, edit,
 * symbol change, DRIP, menu updates) on the core's actions. Each command builds its services
 * struct fresh from TfrmMain at call time: workspace, user interaction, clock and market readers.
 * When the readers are null, lookups fall back to 0.0 or an empty CompanyIdentity. Actions run
 * through RunCommand, which turns a std::exception into a message instead of letting it leave the
 * Qt slot. BuildStocksBox must run before FillIsraeliPicker, ShowIsraeliPicker, the picker slots
 * and RunAdd, which use its widgets without a null check; only the holdings menu's "Add new stock"
 * checks teSymbols_.
 */
#include "StockCommands.h"

#include "DataGrid.h"
#include "QtText.h"
#include "TfrmAddStock.h"
#include "TfrmDRIP.h"
#include "TfrmMain.h"
#include "TfrmPurchaseDetails.h"

#include <AddStock.h>
#include <BatchEngine.h>
#include <BatchSteps.h>
#include <BatchWait.h>
#include <Calendar.h>
#include <CoreWiring.h>
#include <Currencies.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingEdits.h>
#include <IsraeliPicker.h>
#include <Portfolios.h>
#include <Ports.h>
#include <Schema.h>
#include <Settings.h>
#include <TagList.h>
#include <Text.h>
#include <Workspace.h>

#include <QComboBox>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace perennia {
namespace {

// Context shared by every purchase-details dialog: the current portfolio's commission plan, a
// converter over the main thread's rates, a price lookup, the commissions currency and the date
// format. It is rebuilt on each call, so a dialog always gets the portfolio that is current when
// it opens.
PurchaseDialogContext PurchaseContext(TfrmMain &aMain)
{
    Workspace &workspace = aMain.Work();
    MarketReaders *readers = aMain.Readers();
    PurchaseDetailsServices services{LoadCommissionPlan(workspace.Portfolio()),
                                     MainThreadConverter(aMain.Rates()), [readers](std::string_view aSymbol) {
                                         // The readers pointer is captured by value; without
                                         // readers every price reads as 0.0.
                                         return readers != nullptr ? readers->prices.GetPrice(aSymbol, false)
                                                                   : 0.0;
                                     }};
    return {aMain.UserInteraction(), aMain.GetClock(), std::move(services),
            workspace.Portfolio().CommissionsCurrency(), workspace.Settings().DateFormat()};
}

} // namespace

// Parented to the main window, so Qt deletes it with the window; main_ must outlive it for the
// same reason.
StockCommands::StockCommands(TfrmMain &aMain)
    : QObject(&aMain)
    , main_(aMain)
{}

// Every widget made here is owned by the returned group box, and through it by aParent. The member
// pointers stay valid only as long as the box does.
QWidget *StockCommands::BuildStocksBox(QWidget *aParent)
{
    auto *box = new QGroupBox(QStringLiteral("Stocks"), aParent);
    box->setObjectName(QStringLiteral("gbStocks"));
    auto *layout = new QVBoxLayout(box);
    teSymbols_ = new QLineEdit(box);
    teSymbols_->setObjectName(QStringLiteral("teSymbols"));
    teSymbols_->setPlaceholderText(QStringLiteral("Enter a symbol"));
    teSymbols_->setToolTip(QStringLiteral("Enter a Google Finance symbol"));
    // Upper-cases the entry as it is typed. textEdited fires only on user edits, not on setText,
    // so the setText below does not re-enter. The caret is saved because setText moves it to the
    // end: typing "o" after "K" gives "KO" with the caret at 2.
    connect(teSymbols_, &QLineEdit::textEdited, teSymbols_, [this](const QString &aText) {
        const int caret = teSymbols_->cursorPosition();
        teSymbols_->setText(aText.toUpper());
        teSymbols_->setCursorPosition(caret);
    });
    auto *entry = new QHBoxLayout;
    entry->setContentsMargins(0, 0, 0, 0);
    entry->addWidget(teSymbols_, 1);
    // Added once and then only shown or hidden as the Israeli mode is switched.
    btnIsraeliStocks_ = new QToolButton(box);
    btnIsraeliStocks_->setObjectName(QStringLiteral("btnIsraeliStocks"));
    btnIsraeliStocks_->setText(QStringLiteral("..."));
    btnIsraeliStocks_->setToolTip(QStringLiteral("Israeli Stocks"));
    btnIsraeliStocks_->hide();
    entry->addWidget(btnIsraeliStocks_);
    connect(btnIsraeliStocks_, &QToolButton::clicked, this, &StockCommands::btnIsraeliStocksClick);
    // A Qt::Popup list is a top-level window although the box is its parent, and it closes when
    // the user clicks elsewhere.
    lbIsraelis_ = new QListWidget(box);
    lbIsraelis_->setObjectName(QStringLiteral("lbIsraelis"));
    lbIsraelis_->setWindowFlags(Qt::Popup);
    lbIsraelis_->hide();
    // Both a mouse click and Enter (activation) choose a name.
    connect(lbIsraelis_, &QListWidget::itemClicked, this, &StockCommands::IsraeliNameChosen);
    connect(lbIsraelis_, &QListWidget::itemActivated, this, &StockCommands::IsraeliNameChosen);
    layout->addLayout(entry);
    auto *buttons = new QHBoxLayout;
    auto *screener = new QPushButton(QStringLiteral("Screener"), box);
    screener->setObjectName(QStringLiteral("btnAddToScreener"));
    auto *portfolio = new QPushButton(QStringLiteral("Portfolio"), box);
    portfolio->setObjectName(QStringLiteral("btnAddToPortfolio"));
    connect(screener, &QPushButton::clicked, this, &StockCommands::btnAddToScreenerClick);
    connect(portfolio, &QPushButton::clicked, this, &StockCommands::btnAddToPortfolioClick);
    buttons->addWidget(screener);
    buttons->addWidget(portfolio);
    layout->addLayout(buttons);
    return box;
}

// Replaces the whole list; an empty vector leaves the picker empty.
void StockCommands::FillIsraeliPicker(const std::vector<std::string> &aFullNames)
{
    lbIsraelis_->clear();
    for (const std::string &name : aFullNames)
        lbIsraelis_->addItem(ToQString(name));
}

// Hiding the button also hides an open list, so no list outlives the Israeli mode.
void StockCommands::ShowIsraeliPicker(bool aShown)
{
    btnIsraeliStocks_->setVisible(aShown);
    if (!aShown)
        lbIsraelis_->hide();
}

// Clearing the row and the selection means a stale choice cannot be taken by Enter alone.
void StockCommands::btnIsraeliStocksClick()
{
    // The list opens in front of the symbol entry, with nothing chosen.
    lbIsraelis_->setCurrentRow(-1);
    lbIsraelis_->clearSelection();
    // The popup is top-level, so it is placed in global coordinates just under the entry. For
    // example, a 200-pixel entry and a 30-pixel button give 230, which the max raises to a width
    // of 320; the height is fixed at 240.
    const QPoint below = teSymbols_->mapToGlobal(QPoint(0, teSymbols_->height()));
    lbIsraelis_->setGeometry(below.x(), below.y(),
                             std::max(teSymbols_->width() + btnIsraeliStocks_->width(), 320), 240);
    lbIsraelis_->show();
    lbIsraelis_->raise();
    lbIsraelis_->setFocus();
}

// The list is hidden before anything else, so it closes even for a null item. The chosen name is
// looked up in cdsIsraelisMapTable; a name with no symbol leaves the entry as it was.
void StockCommands::IsraeliNameChosen(QListWidgetItem *aItem)
{
    lbIsraelis_->hide();
    if (aItem == nullptr)
        return;
    if (const std::optional<std::string> symbol
        = IsraeliSymbolOfName(main_.Work().cdsIsraelisMapTable, ToStdString(aItem->text())))
        teSymbols_->setText(ToQString(*symbol));
}

// Only std::exception is caught and shown; any other exception still propagates to the caller.
void StockCommands::RunCommand(const std::function<void()> &aCommand)
{
    try {
        aCommand();
    } catch (const std::exception &error) {
        main_.UserInteraction().ShowMessage(error.what());
    }
}

void StockCommands::btnAddToScreenerClick()
{
    RunAdd(false);
}

void StockCommands::btnAddToPortfolioClick()
{
    RunAdd(true);
}

// Shared by both buttons: aPortfolio picks AddToPortfolio with a transaction dialog, otherwise
// AddToScreener. entry is a copy of the box text taken before any dialog opens.
void StockCommands::RunAdd(bool aPortfolio)
{
    Workspace &workspace = main_.Work();
    Interaction &interaction = main_.UserInteraction();
    MarketReaders *readers = main_.Readers();
    BatchEngine &engine = main_.Batch();
    std::string entry = ToStdString(teSymbols_->text());
    const AddStockServices services{
        workspace, engine, interaction,
        [readers](std::string_view aSymbol) {
            return readers != nullptr ? readers->info.GetNameAndIndustryAndType(aSymbol) : CompanyIdentity{};
        },
        [&] {
            main_.setEnabled(false);
            WaitWhileBatchRuns(
                workspace, interaction,
                [entry] { return "Adding symbol " + CleanSymbolEntry(entry) + "..."; },
                [&engine] { engine.Pump(); });
            main_.setEnabled(true);
        }};
    // Callback handed to the core for opening the stock window of a ticker.
    const EditStock edit = [this](const std::string &aTicker) {
        OpenEditStock(aTicker);
    };
    RunCommand([&] {
        if (aPortfolio) {
            const TransactionDialog dialog
                = [this](const PurchaseDetailsInput &aInput) -> std::optional<TransactionValues> {
                const auto purchase = TfrmPurchaseDetails::CreateTransaction(
                    PurchaseContext(main_), aInput.symbol, 0, 0, DateTime{}, 0, -1, &main_);
                purchase->HideSoldAll();
                if (purchase->exec() != QDialog::Accepted)
                    return std::nullopt;
                const PurchaseDetails &details = purchase->Details();
                // Accepting with both shares and price at zero counts the same as cancelling: no
                // transaction.
                if (details.Shares() == 0 && details.Price() == 0)
                    return std::nullopt;
                return purchase->Values();
            };
            AddToPortfolio(services, entry, dialog, edit);
        } else {
            AddToScreener(services, entry, edit);
        }
    });
    // Enables the window again, since an exception thrown inside the wait callback skips the
    // re-enable there and is caught by RunCommand.
    main_.setEnabled(true);
    // The box shows entry again after the command, whether it succeeded or threw.
    teSymbols_->setText(ToQString(entry));
}

// Returns null when the ticker is not in the screener. The Locate also moves the screener's
// current record to it, and CreateID reads the ticker from that current record, so the two steps
// must stay in this order.
std::unique_ptr<TfrmAddStock> StockCommands::CreateStockWindow(const std::string &aTicker)
{
    Workspace &workspace = main_.Work();
    if (!workspace.cdsScreener.Locate("ticker", Value(aTicker)))
        return nullptr;
    MarketReaders *readers = main_.Readers();
    // Collects the symbol's dividend history as payments (ex-day, pay day, amount, special);
    // without readers it returns an empty list.
    const HistoryDownload download
        = [readers](std::string_view aSymbol, SymbolKind aKind, std::string_view aSecurityNumber) {
              std::vector<DividendPayment> payments;
              if (readers == nullptr)
                  return payments;
              readers->dividends.GetDivHistory(
                  aSymbol, aKind, aSecurityNumber,
                  [&payments](const DividendRecord &aRecord, bool) {
                      payments.push_back({aRecord.exDay, aRecord.payDay, aRecord.amount, aRecord.special});
                  },
                  false);
              return payments;
          };
    const StockWindowServices services{
        {workspace, main_.GetClock(), &main_.Calculator(), &main_.MyAssetsView()},
        PurchaseContext(main_),
        main_.UserInteraction(),
        download,
        workspace.Portfolio().HideTotalsCents(),
        {}};
    std::unique_ptr<TfrmAddStock> window
        = TfrmAddStock::CreateID(services, workspace.cdsScreener.AsString("ticker"), &main_);
    // A symbol change started from the stock window fetches its details at once.
    window->SetSymbolChange([this](const std::string &aSymbol) { return OpenSymbolChange(aSymbol, true); });
    return window;
}

// The outcome is set only when the window was created and ran without throwing. The current
// dashboard page is refreshed only when there is an outcome.
std::optional<SymbolChangeOutcome> StockCommands::OpenSymbolChange(const std::string &aSymbol,
                                                                   bool aFetchAtOnce)
{
    MarketReaders *readers = main_.Readers();
    const SymbolChangeServices services{
        main_.Work(),
        main_.UserInteraction(),
        main_.GetClock(),
        [readers](std::string_view aLookedUp) {
            return readers != nullptr ? readers->info.GetNameAndIndustryAndType(aLookedUp)
                                      : CompanyIdentity{};
        },
        [readers](std::string_view aPriced) {
            return readers != nullptr ? readers->prices.GetPrice(aPriced, false) : 0.0;
        },
        [this] {
            return main_.Batch().Processing();
        }};
    std::optional<SymbolChangeOutcome> outcome;
    RunCommand([&] {
        const std::unique_ptr<TfrmSymbolChange> window
            = TfrmSymbolChange::CreateSymbolChange(services, aSymbol, aFetchAtOnce, &main_);
        window->exec();
        outcome = window->Outcome();
    });
    if (outcome)
        main_.RefreshPage(main_.Dashboard().currentIndex());
    return outcome;
}

// Its transaction dialog is preset from the DRIP input and has "Sold all" disabled rather than
// hidden. The page is refreshed even when the window threw or was cancelled.
void StockCommands::OpenDrip()
{
    Workspace &workspace = main_.Work();
    MarketReaders *readers = main_.Readers();
    const DripServices services{
        workspace,
        main_.UserInteraction(),
        main_.GetClock(),
        main_.Calculator(),
        [readers](std::string_view aSymbol) {
            return readers != nullptr ? readers->prices.GetPrice(aSymbol, false) : 0.0;
        },
        [this](const PurchaseDetailsInput &aInput) -> std::optional<TransactionValues> {
            const auto purchase = TfrmPurchaseDetails::CreateTransaction(
                PurchaseContext(main_), aInput.symbol, aInput.shares, aInput.sharePrice,
                aInput.transactionDate, aInput.totalShares, aInput.commissions, &main_);
            purchase->DisableSoldAll();
            if (purchase->exec() != QDialog::Accepted)
                return std::nullopt;
            return purchase->Values();
        }};
    RunCommand([&] {
        const std::unique_ptr<TfrmDRIP> window = TfrmDRIP::CreateDRIP(services, &main_);
        window->exec();
    });
    main_.RefreshPage(main_.Dashboard().currentIndex());
}

// Does nothing when the ticker is not in the screener, because CreateStockWindow returns null.
void StockCommands::OpenEditStock(const std::string &aTicker)
{
    RunCommand([&] {
        if (const std::unique_ptr<TfrmAddStock> window = CreateStockWindow(aTicker))
            window->exec();
    });
}

// A double-click acts on the list's current record. Empty lists are ignored, and cash rows of the
// screener open no stock window.
void StockCommands::ConnectDoubleClicks(DataGrid &aMyAssets, DataGrid &aScreener)
{
    connect(aMyAssets.Table(), &QAbstractItemView::doubleClicked, this, [this] {
        if (main_.Work().cds.RecordCount() > 0)
            EditStockFromHoldings();
    });
    connect(aScreener.Table(), &QAbstractItemView::doubleClicked, this, [this] {
        Dataset &screener = main_.Work().cdsScreener;
        if (screener.RecordCount() > 0 && screener.AsInteger("stock_type") != CASH)
            OpenEditStock(screener.AsString("ticker"));
    });
}

// Only the first selected ticker is used. A ticker equal to a currency code (case-insensitive)
// leads to the cash box instead of a stock window.
void StockCommands::EditStockFromHoldings()
{
    Workspace &workspace = main_.Work();
    const std::vector<std::string> selected = SelectedTickers(workspace.cds, main_.MyAssetsView());
    if (selected.empty())
        return;
    const std::string &ticker = selected.front();
    for (size_t index = 0; index < kCurrencies.size(); ++index) {
        if (!EqualsNoCase(ticker, kCurrencies[index].code))
            continue;
        if (!main_.UserInteraction().AskYesNo("Do you want to edit your cash?"))
            return;
        main_.ShowPanel(TfrmMain::Panel::Portfolio);
        main_.Dashboard().setCurrentIndex(0);
        // The cash box answers a chosen currency as when the person picks it: its format and purpose follow.
        if (auto *currency = main_.Dashboard().findChild<QComboBox *>(QStringLiteral("icbCash"))) {
            // The currency's index in kCurrencies is used as the combo index. activated is emitted
            // by hand because setCurrentIndex emits only currentIndexChanged, and the box's
            // handling of a user's pick hangs on activated.
            currency->setCurrentIndex(static_cast<int>(index));
            emit currency->activated(static_cast<int>(index));
        }
        if (auto *amount = main_.Dashboard().findChild<QLineEdit *>(QStringLiteral("ceCash")))
            amount->setFocus();
        return;
    }
    OpenEditStock(ticker);
}

// Menu actions call selected() when they run, so they act on the selection at click time, not at
// build time. The tag and sector sub-menus are rebuilt on each aboutToShow so they list the
// current tags and sectors.
void StockCommands::AddHoldingsMenuItems(QMenu &aMenu)
{
    Workspace &workspace = main_.Work();
    Interaction &interaction = main_.UserInteraction();
    aMenu.addSeparator();
    const auto selected = [this, &workspace] {
        return SelectedTickers(workspace.cds, main_.MyAssetsView());
    };
    QAction *edit
        = aMenu.addAction(QStringLiteral("Edit stock"), this, &StockCommands::EditStockFromHoldings);
    edit->setObjectName(QStringLiteral("actEditStock"));
    QAction *changeSymbol = aMenu.addAction(QStringLiteral("Change symbol/Split"), this, [=, this] {
        const std::vector<std::string> tickers = selected();
        // With nothing selected, an empty symbol is passed and the window opens without one.
        OpenSymbolChange(tickers.empty() ? std::string() : tickers.front(), false);
    });
    changeSymbol->setObjectName(QStringLiteral("actChangeSymbol"));
    QAction *addNew = aMenu.addAction(QStringLiteral("Add new stock"), this, [this] {
        main_.ShowPanel(TfrmMain::Panel::Portfolio);
        main_.Dashboard().setCurrentIndex(0);
        if (teSymbols_ != nullptr)
            teSymbols_->setFocus();
    });
    addNew->setObjectName(QStringLiteral("actAddNewStock"));
    QAction *rating
        = aMenu.addAction(QStringLiteral("Update rating"), this, [=, this, &workspace, &interaction] {
              RunCommand([&] { UpdateRating(workspace, interaction, selected()); });
          });
    QAction *tax = aMenu.addAction(QStringLiteral("Update tax"), this, [=, this, &workspace, &interaction] {
        RunCommand([&] { UpdateTax(workspace, interaction, &main_.Calculator(), selected()); });
    });
    QMenu *tags = aMenu.addMenu(QStringLiteral("Update tag"));
    tags->setObjectName(QStringLiteral("pmUpdateTag"));
    connect(tags, &QMenu::aboutToShow, tags, [=, this, &workspace, &interaction] {
        tags->clear();
        for (const std::string &tag : ReadTagList(workspace.Settings().Tags()))
            tags->addAction(ToQString(tag), this, [=, this, &workspace, &interaction] {
                RunCommand([&] { UpdateTag(workspace, interaction, tag, selected()); });
            });
        tags->addSeparator();
        tags->addAction(QStringLiteral("New tag..."), this, [=, this, &workspace, &interaction] {
            RunCommand([&] { UpdateTag(workspace, interaction, std::nullopt, selected()); });
        });
    });
    QMenu *sectors = aMenu.addMenu(QStringLiteral("Update sector"));
    sectors->setObjectName(QStringLiteral("pmUpdateSector"));
    connect(sectors, &QMenu::aboutToShow, sectors, [=, this, &workspace, &interaction] {
        sectors->clear();
        sectors->addAction(QStringLiteral("New sector..."), this, [=, this, &workspace, &interaction] {
            RunCommand([&] { UpdateHoldingsSector(workspace, interaction, std::nullopt, selected()); });
        });
        sectors->addSeparator();
        for (const std::string &sector : ScreenerSectors(workspace.cdsScreener))
            sectors->addAction(ToQString(sector), this, [=, this, &workspace, &interaction] {
                RunCommand([&] { UpdateHoldingsSector(workspace, interaction, sector, selected()); });
            });
    });
    QAction *notes
        = aMenu.addAction(QStringLiteral("Update notes"), this, [=, this, &workspace, &interaction] {
              RunCommand([&] { UpdateNotes(workspace, interaction, false, selected()); });
          });
    aMenu.addSeparator();
    // The busy state is set around the delete and cleared after it, even when the delete throws,
    // since RunCommand catches.
    QAction *remove = aMenu.addAction(QStringLiteral("Delete"), this, [=, this, &workspace, &interaction] {
        interaction.SetBusy(true);
        RunCommand([&] { DeleteHoldings(workspace, selected()); });
        main_.MyAssetsView().ClearSelection();
        interaction.SetBusy(false);
    });
    remove->setObjectName(QStringLiteral("actDeleteHoldings"));
    // Before each opening, the entries are enabled from HoldingsMenu's state for the page, the
    // all-portfolios view and the selection.
    connect(&aMenu, &QMenu::aboutToShow, this, [=, this, &aMenu, &workspace, &interaction] {
        if (workspace.cds.RecordCount() == 0) {
            interaction.ShowMessage(kFirstAddStockToPortfolio);
            // The close is deferred through the event loop so it runs after the menu has opened;
            // the state below is still computed.
            QTimer::singleShot(0, &aMenu, &QMenu::close);
        }
        HoldingsMenuContext context;
        context.page = main_.Dashboard().currentIndex();
        context.allPortfoliosView = AllPortfoliosViewShown(workspace);
        const std::vector<std::string> tickers = SelectedTickers(workspace.cds, main_.MyAssetsView());
        context.selectedHoldings = tickers.size();
        // This Locate moves the holdings' current record to the first selected ticker in order to
        // read its sector.
        if (!tickers.empty() && workspace.cds.Locate("ticker", Value(tickers.front())))
            context.firstSelectedSector = workspace.cds.AsString("industry");
        const HoldingsMenuState state = HoldingsMenu(context);
        edit->setEnabled(state.editStock);
        changeSymbol->setEnabled(state.changeSymbol);
        addNew->setEnabled(state.addNewStock);
        for (QAction *action : {rating, tax, notes, tags->menuAction(), sectors->menuAction()})
            action->setEnabled(state.updateProperties);
        remove->setEnabled(state.remove);
    });
}

// "Edit selected stock" opens the screener's current record and skips cash. Edit and filter are
// enabled only with one selected row or none, and the sector sub-menu is disabled while a batch
// runs.
void StockCommands::AddScreenerMenuItems(QMenu &aMenu)
{
    Workspace &workspace = main_.Work();
    Interaction &interaction = main_.UserInteraction();
    const auto selected = [this, &workspace] {
        return SelectedTickers(workspace.cdsScreener, main_.ScreenerView());
    };
    aMenu.addSeparator();
    QAction *edit = aMenu.addAction(QStringLiteral("Edit selected stock"), this, [=, this, &workspace] {
        if (workspace.cdsScreener.RecordCount() > 0 && workspace.cdsScreener.AsInteger("stock_type") != CASH)
            OpenEditStock(workspace.cdsScreener.AsString("ticker"));
    });
    edit->setObjectName(QStringLiteral("actEditSelectedStock"));
    QAction *filter = aMenu.addAction(QStringLiteral("Filter selected symbol"), this, [=, this] {
        const std::vector<std::string> tickers = selected();
        if (!tickers.empty())
            FilterToSymbol(main_.ScreenerView(), tickers.front());
    });
    filter->setObjectName(QStringLiteral("actFilterSelectedSymbol"));
    QMenu *sectors = aMenu.addMenu(QStringLiteral("Update sector"));
    connect(sectors, &QMenu::aboutToShow, sectors, [=, this, &workspace, &interaction] {
        sectors->clear();
        sectors->addAction(QStringLiteral("New sector..."), this, [=, this, &workspace, &interaction] {
            RunCommand([&] { UpdateScreenerSector(workspace, interaction, std::nullopt, selected()); });
        });
        sectors->addSeparator();
        for (const std::string &sector : ScreenerSectors(workspace.cdsScreener))
            sectors->addAction(ToQString(sector), this, [=, this, &workspace, &interaction] {
                RunCommand([&] { UpdateScreenerSector(workspace, interaction, sector, selected()); });
            });
    });
    aMenu.addAction(QStringLiteral("Update notes"), this, [=, this, &workspace, &interaction] {
        RunCommand([&] { UpdateNotes(workspace, interaction, true, selected()); });
    });
    aMenu.addSeparator();
    QAction *remove = aMenu.addAction(
        QStringLiteral("Delete selected symbols"), this, [=, this, &workspace, &interaction] {
            RunCommand([&] { DeleteScreenerSymbols(workspace, interaction, selected()); });
        });
    remove->setObjectName(QStringLiteral("actDeleteSymbols"));
    connect(&aMenu, &QMenu::aboutToShow, this, [=, this, &workspace] {
        // Zero selected rows also counts as one row here, so edit and filter stay enabled with
        // nothing selected.
        const bool oneRow = main_.ScreenerView().SelectedIds(workspace.cdsScreener).size() <= 1;
        edit->setEnabled(oneRow);
        filter->setEnabled(oneRow);
        sectors->menuAction()->setEnabled(!main_.Batch().Processing());
    });
}

} // namespace perennia
