/*
 * Builds the holdings context menu and runs its commands against the main window. The constructor
 * adds the batch commands, the dividend history submenu, calendar export, the entries the Stocks
 * object adds and conditional formatting, then places "Move to" and "Copy to" before the delete
 * entry. Two aboutToShow handlers run on each opening: one enables the history submenu only on the
 * portfolio panel's page 2, the other refills the move and copy lists. Each command catches
 * std::exception from the core and reports it, then refreshes the page it affected.
 */
#include "HoldingsListMenu.h"

#include "MonthlyDividendsPage.h"
#include "QtText.h"
#include "ScreenerViewsNavigation.h"
#include "StockCommands.h"
#include "TfrmMain.h"

#include <AtomicFile.h>
#include <BatchCommands.h>
#include <BatchEngine.h>
#include <Currencies.h>
#include <Dataset.h>
#include <HoldingEdits.h>
#include <PaymentCalendar.h>
#include <Portfolios.h>
#include <Ports.h>
#include <Workspace.h>

#include <QMenu>
#include <QTabWidget>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace perennia {

HoldingsListMenu::HoldingsListMenu(TfrmMain &aMain, QWidget *aParent)
    : QObject(aParent)
    , main_(aMain)
    , menu_(new QMenu(aParent))
{
    menu_->setObjectName(QStringLiteral("pmHoldings"));
    // Each entry starts its batch command through the main window by the enum's integer value.
    const std::pair<const char *, BatchCommand> entries[] = {
        {"Update price/dividends", BatchCommand::UpdatePriceDividends},
        {"Download history of portfolio's stocks", BatchCommand::DownloadPortfolioHistory},
    };
    for (const auto &[caption, command] : entries) {
        QAction *entry = menu_->addAction(QString::fromUtf8(caption));
        connect(entry, &QAction::triggered, this,
                [this, command] { main_.StartBatchCommand(static_cast<int>(command)); });
        batchActions_.push_back(entry);
    }
    QMenu *history = menu_->addMenu(QStringLiteral("Dividend history"));
    history->setObjectName(QStringLiteral("pmDividendHistory"));
    QAction *redownload
        = history->addAction(QStringLiteral("Delete and re-download history for selected stock"));
    connect(redownload, &QAction::triggered, this, &HoldingsListMenu::RedownloadHistoryClick);
    QAction *deleteOne = history->addAction(QStringLiteral("Delete history for selected stock"));
    deleteOne->setObjectName(QStringLiteral("actDeleteHistory"));
    connect(deleteOne, &QAction::triggered, this, &HoldingsListMenu::DeleteHistoryClick);
    QAction *deleteAll = history->addAction(QStringLiteral("Delete history of portfolio's stocks"));
    deleteAll->setObjectName(QStringLiteral("actDeletePortfolioHistory"));
    connect(deleteAll, &QAction::triggered, this, &HoldingsListMenu::DeletePortfolioHistoryClick);
    // Checked on every opening, because the panel and page can change while the menu is closed.
    connect(menu_, &QMenu::aboutToShow, this, [this, history] {
        history->setEnabled(main_.CurrentPanel() == TfrmMain::Panel::Portfolio
                            && main_.Dashboard().currentIndex() == 2);
    });
    QAction *calendar = menu_->addAction(QStringLiteral("Export payment calendar..."));
    calendar->setObjectName(QStringLiteral("actExportCalendar"));
    connect(calendar, &QAction::triggered, this, &HoldingsListMenu::ExportCalendarClick);
    main_.Stocks().AddHoldingsMenuItems(*menu_);
    QAction *colouring = menu_->addAction(QStringLiteral("Conditional formatting"));
    colouring->setObjectName(QStringLiteral("actConditionalFormatting"));
    connect(colouring, &QAction::triggered, this, [this] { main_.Views().ShowConditionalFormatting(); });

    // "Move to" and "Copy to" stand before "Delete"; each lists the other portfolios when the menu opens.
    QAction *remove = menu_->findChild<QAction *>(QStringLiteral("actDeleteHoldings"));
    moveTo_ = new QMenu(QStringLiteral("Move to"), menu_);
    moveTo_->setObjectName(QStringLiteral("pmMoveTo"));
    copyTo_ = new QMenu(QStringLiteral("Copy to"), menu_);
    copyTo_->setObjectName(QStringLiteral("pmCopyTo"));
    // If no action named actDeleteHoldings is found, the null position makes Qt append the
    // submenus at the end.
    menu_->insertMenu(remove, moveTo_);
    menu_->insertMenu(remove, copyTo_);
    menu_->insertSeparator(remove);
    // Connected after the history handler, so both run on each opening in that order.
    connect(menu_, &QMenu::aboutToShow, this, &HoldingsListMenu::RefillPortfolioLists);
}

void HoldingsListMenu::RefillPortfolioLists()
{
    Portfolios *portfolios = main_.PortfolioCore();
    HoldingsMenuContext context;
    context.page = main_.Dashboard().currentIndex();
    context.allPortfoliosView = AllPortfoliosViewShown(main_.Work());
    // A null core counts as the all-portfolios choice not being offered.
    context.allPortfoliosShown = portfolios != nullptr && portfolios->AllPortfoliosOffered();
    const bool enabled = HoldingsMenu(context).moveCopy;
    moveTo_->menuAction()->setEnabled(enabled);
    copyTo_->menuAction()->setEnabled(enabled);
    moveTo_->clear();
    copyTo_->clear();
    // Both lists are emptied first so no names from an earlier opening remain; a disabled menu
    // lists nothing.
    if (!enabled)
        return;
    for (const std::string &name : portfolios->OtherPortfolios()) {
        // The name is captured by value, because the actions outlive this loop until the next
        // refill.
        moveTo_->addAction(ToQString(name), this, [this, name] { CopyOrMove(name, true); });
        copyTo_->addAction(ToQString(name), this, [this, name] { CopyOrMove(name, false); });
    }
}

void HoldingsListMenu::CopyOrMove(const std::string &aTarget, bool aMove)
{
    Portfolios *portfolios = main_.PortfolioCore();
    if (portfolios == nullptr)
        return;
    Workspace &workspace = main_.Work();
    try {
        // Only the tickers selected in the My Assets view are moved or copied.
        const std::vector<std::string> tickers = SelectedTickers(workspace.cds, main_.MyAssetsView());
        if (aMove)
            portfolios->MoveHoldingsTo(aTarget, tickers);
        else
            portfolios->CopyHoldingsTo(aTarget, tickers);
    } catch (const std::exception &error) {
        main_.Reporter().BugReportHandler(error.what());
    }
    // The current page is refreshed even when the core threw.
    main_.RefreshPage(main_.Dashboard().currentIndex());
}

void HoldingsListMenu::ExportCalendarClick()
{
    // The monthly dividends page supplies what is exported; without it nothing happens.
    auto *monthly = main_.findChild<MonthlyDividendsPage *>();
    if (monthly == nullptr)
        return;
    const std::optional<std::string> file
        = main_.UserInteraction().ChooseSaveFile("iCalendar files|*.ics", "Dividends.ics");
    if (!file)
        return;
    // The coming year as the monthly page counts it, in the currency and before or after tax as its legend
    // shows it.
    const MonthlySources sources = monthly->Sources();
    // A negative index from CurrencyIndex is raised to 0, the first currency.
    const int currency = std::max(CurrencyIndex(sources.currency), 0);
    try {
        const std::vector<CalendarEvent> events
            = PaymentCalendarEvents(sources, {12, currency, main_.Work().CurrentPortfolio()});
        // The events become calendar text stamped with the current UTC time; a failure is shown to
        // the user as a message rather than a bug report.
        WriteFileAtomically(*file, CalendarText(events, main_.GetClock().NowUtc()));
    } catch (const std::exception &error) {
        main_.UserInteraction().ShowMessage("The calendar could not be written: "
                                            + std::string(error.what()));
    }
}

void HoldingsListMenu::DeleteHistoryClick()
{
    Workspace &workspace = main_.Work();
    // An empty history dataset has no current row whose ticker could be read.
    if (workspace.cdsDividendHistory.RecordCount() == 0)
        return;
    try {
        // Uses the ticker of the history grid's current row; page 2, the history page, is
        // refreshed only when the deletion went ahead.
        if (DeleteDividendHistory(workspace, main_.UserInteraction(),
                                  workspace.cdsDividendHistory.AsString("ticker")))
            main_.RefreshPage(2);
    } catch (const std::exception &error) {
        main_.Reporter().BugReportHandler(error.what());
    }
}

void HoldingsListMenu::DeletePortfolioHistoryClick()
{
    Workspace &workspace = main_.Work();
    try {
        // Deletes the history of every ticker listed in My Assets; page 2 is refreshed even when
        // this threw.
        DeletePortfolioHistory(workspace, ListedHoldingTickers(workspace.cds, main_.MyAssetsView()));
    } catch (const std::exception &error) {
        main_.Reporter().BugReportHandler(error.what());
    }
    main_.RefreshPage(2);
}

void HoldingsListMenu::RedownloadHistoryClick()
{
    Workspace &workspace = main_.Work();
    try {
        // Re-downloads the history of the current history row through the batch engine; the page
        // is refreshed only when that returns true.
        if (RedownloadHistoryOfCurrentRow(workspace.cdsDividendHistory, main_.Batch(), workspace,
                                          main_.UserInteraction()))
            main_.RefreshPage(2);
    } catch (const std::exception &error) {
        main_.Reporter().BugReportHandler(error.what());
    }
}

} // namespace perennia
