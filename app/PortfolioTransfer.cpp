/*
 * Runs the import window, the portfolio CSV export and the three workbook exports for the main
 * window, each wrapped in Run so that a std::exception from the core shows as a message instead of
 * leaving the handler. Every command reaches its data, grids and user interaction through the
 * TfrmMain it was built with, which is also its Qt parent. The My Assets and payment matrix
 * exports first switch the main window to the Portfolio panel and a dashboard page before reading
 * their data. The two menu helpers attach these exports to context menus the caller supplies.
 */
#include "PortfolioTransfer.h"

#include "DataGrid.h"
#include "DatasetTableModel.h"
#include "PaymentMatrixPage.h"
#include "TfrmImportPortfolio.h"
#include "TfrmMain.h"

#include <AssetTotals.h>
#include <BatchEngine.h>
#include <BatchSteps.h>
#include <Currencies.h>
#include <GridWorkbook.h>
#include <HoldingCalculator.h>
#include <PortfolioExport.h>
#include <PortfolioImport.h>
#include <Ports.h>
#include <Settings.h>
#include <Workspace.h>

#include <QMenu>
#include <QTabWidget>

#include <exception>

namespace perennia {

// The main window becomes the Qt parent, so this object is deleted with it and main_ stays valid
// for this object's whole life.
PortfolioTransfer::PortfolioTransfer(TfrmMain &aMain)
    : QObject(&aMain)
    , main_(aMain)
{}

template<typename Command>
void PortfolioTransfer::Run(Command aCommand)
{
    // Only std::exception is caught here; anything else passes on to the caller.
    try {
        aCommand();
    } catch (const std::exception &error) {
        main_.UserInteraction().ShowMessage(error.what());
    }
}

void PortfolioTransfer::OpenImportWindow()
{
    Run([this] {
        Workspace &workspace = main_.Work();
        MarketReaders *readers = main_.Readers();
        // Both lookups capture the readers pointer by value; when there are no market readers, a
        // symbol gets an empty identity and a price of 0.0 instead of failing the import.
        ImportServices services{workspace,
                                main_.GetClock(),
                                [readers](std::string_view aSymbol) {
                                    return readers != nullptr
                                               ? readers->info.GetNameAndIndustryAndType(aSymbol)
                                               : CompanyIdentity{};
                                },
                                [readers](std::string_view aSymbol) {
                                    return readers != nullptr ? readers->prices.GetPrice(aSymbol, false)
                                                              : 0.0;
                                },
                                {}};
        // The processing state is passed as a callback, so the window asks the batch when it needs
        // to rather than getting a value fixed now.
        const auto window = TfrmImportPortfolio::CreateImport(
            std::move(services), main_.UserInteraction(), [this] { return main_.Batch().Processing(); },
            &main_);
        window->exec();
        // When Outcome is empty or false, nothing is recalculated or saved; otherwise incomes are
        // recalculated before the holdings dataset is saved and the current dashboard page is
        // redrawn.
        if (!window->Outcome())
            return;
        main_.Calculator().RecalculateIncomes();
        main_.Work().Save(main_.Work().cds);
        main_.RefreshPage(main_.Dashboard().currentIndex());
    });
}

void PortfolioTransfer::ExportPortfolioCsv()
{
    Run([this] { perennia::ExportPortfolioCsv(main_.Work(), main_.UserInteraction()); });
}

void PortfolioTransfer::ExportHoldingsWorkbook()
{
    Run([this] {
        main_.ShowPanel(TfrmMain::Panel::Portfolio);
        main_.Dashboard().setCurrentIndex(1);
        Workspace &workspace = main_.Work();
        Dataset &holdings = workspace.cds;
        // With no open portfolio the cents stay shown, because Portfolio() is only asked when
        // HasPortfolio() is true.
        const bool hideCents = workspace.HasPortfolio() && workspace.Portfolio().HideTotalsCents();
        const ListDescription list = MyAssetsList(hideCents);
        // Only the rows the My Assets view currently shows go into the sheet, with footer totals
        // computed over that same view.
        const std::vector<size_t> rows = main_.MyAssetsView().ShownRows(holdings);
        const FooterTotals totals = MyAssetsTotals(holdings, main_.MyAssetsView());
        // The money display is borrowed by reference from the grid model; when it is missing, the
        // sheet options get a null pointer.
        const std::optional<MoneyDisplay> &money = main_.MyAssetsGrid().Model().HoldingsMoney();
        const WorkbookSheet sheet
            = ListSheet("My Assets", list, main_.MyAssetsGrid().Layout(), holdings, &rows, &totals,
                        {workspace.Settings().DateFormat(), money ? &*money : nullptr});
        ExportWorkbook(main_.UserInteraction(), sheet, "My Assets.xlsx", kPortfolioWorkbookExported);
    });
}

void PortfolioTransfer::ExportMatrixWorkbook()
{
    Run([this] {
        main_.ShowPanel(TfrmMain::Panel::Portfolio);
        main_.Dashboard().setCurrentIndex(6);
        Workspace &workspace = main_.Work();
        // A negative result from CurrencyIndex is clamped by std::max, so -1 becomes index 0.
        const int currency = std::max(0, CurrencyIndex(main_.Matrix().CurrencyCode()));
        const bool hideCents = workspace.HasPortfolio() && workspace.Portfolio().HideTotalsCents();
        ExportWorkbook(main_.UserInteraction(), PaymentMatrixSheet(workspace.cdsMatrix, currency, hideCents),
                       "Payment Matrix.xlsx", kMatrixWorkbookExported);
    });
}

void PortfolioTransfer::ExportScreenerWorkbook()
{
    Run([this] {
        Workspace &workspace = main_.Work();
        Dataset &screener = workspace.cdsScreener;
        const ListDescription list = ScreenerList();
        const std::vector<size_t> rows = main_.ScreenerView().ShownRows(screener);
        const FooterTotals totals = ScreenerTotals(screener, main_.ScreenerView());
        // Unlike the holdings sheet, the screener sheet passes no money display.
        const WorkbookSheet sheet = ListSheet("Screener", list, main_.ScreenerGrid().Layout(), screener,
                                              &rows, &totals, {workspace.Settings().DateFormat(), nullptr});
        ExportWorkbook(main_.UserInteraction(), sheet, "Screener.xlsx", kScreenerWorkbookExported);
    });
}

// Appends a separator and two actions to a menu the caller owns; each call adds new actions, so
// two calls on one menu give duplicates.
void PortfolioTransfer::AddHoldingsMenuItems(QMenu &aMenu)
{
    aMenu.addSeparator();
    QAction *portfolio = aMenu.addAction(QStringLiteral("Export portfolio"));
    portfolio->setObjectName(QStringLiteral("actExportPortfolio"));
    connect(portfolio, &QAction::triggered, this, &PortfolioTransfer::ExportHoldingsWorkbook);
    QAction *matrix = aMenu.addAction(QStringLiteral("Export payment matrix"));
    matrix->setObjectName(QStringLiteral("actExportMatrix"));
    connect(matrix, &QAction::triggered, this, &PortfolioTransfer::ExportMatrixWorkbook);
}

void PortfolioTransfer::AddScreenerMenuItems(QMenu &aMenu)
{
    aMenu.addSeparator();
    QAction *screener = aMenu.addAction(QStringLiteral("Export to Excel"));
    screener->setObjectName(QStringLiteral("actExportScreener"));
    connect(screener, &QAction::triggered, this, &PortfolioTransfer::ExportScreenerWorkbook);
}

} // namespace perennia
