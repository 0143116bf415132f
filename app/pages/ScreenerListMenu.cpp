/*
 * Builds the screener list's context menu once and routes each entry to the main window's
 * services. The two batch entries pass their BatchCommand as an int to StartBatchCommand and are
 * kept in batchActions_; imports, filters, copying and the history re-download call core
 * operations with the screener data, the screener view and the user-interaction service. Every
 * handler catches std::exception and passes its message to the bug report handler, so an error
 * from a command is reported instead of propagating out of the slot. Popup asks the core first
 * whether the menu may open.
 */
#include "ScreenerListMenu.h"

#include "ScreenerViewsNavigation.h"
#include "StockCommands.h"
#include "TfrmMain.h"

#include <BatchCommands.h>
#include <ScreenerMenu.h>

#include <BatchEngine.h>
#include <BatchSteps.h>
#include <FinancialInfoReader.h>
#include <Ports.h>
#include <ScreenerListCommands.h>
#include <Settings.h>
#include <SymbolFilters.h>
#include <SymbolListImport.h>
#include <Workspace.h>

#include <QMenu>
#include <QWidget>

#include <stdexcept>
#include <utility>

namespace perennia {

ScreenerListMenu::ScreenerListMenu(TfrmMain &aMain, QWidget *aParent)
    : QObject(aParent)
    , main_(aMain)
    , menu_(new QMenu(aParent))
    , importExportFilter_(nullptr)
{
    menu_->setObjectName(QStringLiteral("pmScreener"));
    // The doubled ampersand shows a literal "&" in the caption, since a single one would mark a
    // keyboard shortcut; each entry's command is captured by value in its lambda.
    const std::pair<const char *, BatchCommand> entries[] = {
        {"Update price && dividends", BatchCommand::ScreenerPriceDividends},
        {"Update financial info", BatchCommand::ScreenerFinancialInfo},
    };
    for (const auto &[caption, command] : entries) {
        QAction *entry = menu_->addAction(QString::fromUtf8(caption));
        connect(entry, &QAction::triggered, this,
                [this, command] { main_.StartBatchCommand(static_cast<int>(command)); });
        // Only these two actions are recorded, so only they are the ones BatchActions hands out
        // for disabling.
        batchActions_.push_back(entry);
    }
    menu_->addSeparator();
    // The flag tells ImportSymbolListClick whether the list is read as CSV.
    connect(menu_->addAction(QStringLiteral("Import list of symbols (not CSV)")), &QAction::triggered, this,
            [this] { ImportSymbolListClick(false); });
    connect(menu_->addAction(QStringLiteral("Import a CSV list of symbols")), &QAction::triggered, this,
            [this] { ImportSymbolListClick(true); });
    connect(menu_->addAction(QStringLiteral("Delete and re-download history for selected stock")),
            &QAction::triggered, this, &ScreenerListMenu::RedownloadHistoryClick);

    // The sub-menu belongs to menu_; its pointer is kept for ImportExportFilterMenu.
    importExportFilter_ = menu_->addMenu(QStringLiteral("Import/Export/Filter"));
    importExportFilter_->setObjectName(QStringLiteral("pmImportExportFilter"));
    connect(importExportFilter_->addAction(QStringLiteral("Import Corvin screener (Automatic processing)")),
            &QAction::triggered, this, [this] { ImportListClick(true); });
    connect(importExportFilter_->addAction(QStringLiteral("Import Corvin screener sheet file (CSV)")),
            &QAction::triggered, this, [this] { ImportListClick(false); });
    importExportFilter_->addSeparator();
    // Each caption pairs with a command wrapped in std::function; the loop below copies each
    // command into its connection, so the array may end with the constructor.
    const std::pair<const char *, std::function<void()>> filters[] = {
        {"Filter list of symbols (not CSV)",
         [this] {
             FilterFromFileClick(false);
         }},
        {"Filter list of symbols (CSV)",
         [this] {
             FilterFromFileClick(true);
         }},
        {"Copy listed symbols to clipboard (not CSV)",
         [this] {
             CopyListedClick(false);
         }},
        {"Copy listed symbols to clipboard (CSV)",
         [this] {
             CopyListedClick(true);
         }},
        {"Filter list of symbols from clipboard (not CSV)",
         [this] {
             FilterFromClipboardClick(false);
         }},
        {"Filter list of symbols from clipboard (CSV)",
         [this] {
             FilterFromClipboardClick(true);
         }},
    };
    for (const auto &[caption, command] : filters)
        connect(importExportFilter_->addAction(QString::fromUtf8(caption)), &QAction::triggered, this,
                command);
    // The stock commands come from the main window's stock handler and sit between the sub-menu
    // and the conditional formatting entry.
    main_.Stocks().AddScreenerMenuItems(*menu_);
    QAction *colouring = menu_->addAction(QStringLiteral("Conditional formatting"));
    colouring->setObjectName(QStringLiteral("actConditionalFormatting"));
    connect(colouring, &QAction::triggered, this, [this] { main_.Views().ShowConditionalFormatting(); });
}

void ScreenerListMenu::Popup(QWidget *aButton)
{
    try {
        // The check looks at the screener view and data and may ask the user; if it throws, the
        // error is reported and the menu stays shut.
        if (!ScreenerMenuMayOpen(main_.ScreenerView(), main_.Work().cdsScreener, main_.UserInteraction()))
            return;
    } catch (const std::exception &error) {
        main_.Reporter().BugReportHandler(error.what());
        return;
    }
    // Mapping the button's bottom-left corner to screen coordinates opens the menu just below the
    // button; popup returns without waiting for a choice.
    menu_->popup(aButton->mapToGlobal(QPoint(0, aButton->height())));
}

void ScreenerListMenu::ImportSymbolListClick(bool aCsv)
{
    MarketReaders *readers = main_.Readers();
    // Without the market readers no symbol's details can be looked up, so the import is not
    // started.
    if (readers == nullptr)
        return;
    try {
        // The lambda looks up name, industry and type for each symbol through the readers' info
        // service.
        ImportSymbolList(
            aCsv, main_.Batch(), main_.Work(), main_.UserInteraction(),
            [readers](std::string_view aSymbol) { return readers->info.GetNameAndIndustryAndType(aSymbol); });
    } catch (const std::exception &error) {
        main_.Reporter().BugReportHandler(error.what());
    }
}

void ScreenerListMenu::Guarded(const std::function<void()> &aCommand)
{
    try {
        // Only exceptions derived from std::exception are caught here.
        aCommand();
    } catch (const std::exception &error) {
        main_.Reporter().BugReportHandler(error.what());
    }
}

void ScreenerListMenu::ImportListClick(bool aAutomatic)
{
    Guarded([this, aAutomatic] {
        // The batch state is read through a callback, so the import sees whether a batch is
        // processing at the moment it asks, not at the click.
        const ScreenerListServices services{main_.Work(), main_.UserInteraction(), main_.GetClock(), [this] {
                                                return main_.Batch().Processing();
                                            }};
        // The automatic import downloads through the main window's web service; otherwise the list
        // is read from a file.
        if (aAutomatic)
            ImportCorvinList(services, main_.Web());
        else
            ImportScreenerListFile(services);
    });
}

void ScreenerListMenu::FilterFromFileClick(bool aCsv)
{
    Guarded([this, aCsv] {
        // The current local time and the settings' date format are read at each click and passed
        // to the filter.
        FilterSymbolsFromFile(aCsv, main_.Work().cdsScreener, main_.ScreenerView(), main_.UserInteraction(),
                              main_.GetClock().NowLocal(), main_.Work().Settings().DateFormat());
    });
}

void ScreenerListMenu::FilterFromClipboardClick(bool aCsv)
{
    Guarded([this, aCsv] {
        FilterSymbolsFromClipboard(aCsv, main_.Work().cdsScreener, main_.ScreenerView(),
                                   main_.UserInteraction(), main_.GetClock().NowLocal(),
                                   main_.Work().Settings().DateFormat());
    });
}

void ScreenerListMenu::CopyListedClick(bool aCsv)
{
    Guarded([this, aCsv] {
        CopyListedSymbols(aCsv, main_.Work().cdsScreener, main_.ScreenerView(), main_.UserInteraction());
    });
}

void ScreenerListMenu::RedownloadHistoryClick()
{
    Workspace &workspace = main_.Work();
    try {
        // Acts on the current row of cdsScreener, with errors reported the same way as in Guarded.
        RedownloadHistoryOfCurrentRow(workspace.cdsScreener, main_.Batch(), workspace,
                                      main_.UserInteraction());
    } catch (const std::exception &error) {
        main_.Reporter().BugReportHandler(error.what());
    }
}

} // namespace perennia
