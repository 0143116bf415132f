#include "ScreenerListMenu.h"

#include "ScreenerViewsNavigation.h"
#include "StockCommands.h"
#include "TfrmMain.h"

#include <BatchCommands.h>
#include <ScreenerMenu.h>

#include <BatchEngine.h>
#include <BatchSteps.h>
#include <FinancialInfoReader.h>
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
{
    menu_->setObjectName(QStringLiteral("pmScreener"));
    const std::pair<const char *, BatchCommand> entries[] = {
        {"Update price && dividends", BatchCommand::ScreenerPriceDividends},
        {"Update financial info", BatchCommand::ScreenerFinancialInfo},
    };
    for (const auto &[caption, command] : entries) {
        QAction *entry = menu_->addAction(QString::fromUtf8(caption));
        connect(entry, &QAction::triggered, this,
                [this, command] { main_.StartBatchCommand(static_cast<int>(command)); });
        batchActions_.push_back(entry);
    }
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Import list of symbols (not CSV)")), &QAction::triggered, this,
            [this] { ImportSymbolListClick(false); });
    connect(menu_->addAction(QStringLiteral("Import a CSV list of symbols")), &QAction::triggered, this,
            [this] { ImportSymbolListClick(true); });
    connect(menu_->addAction(QStringLiteral("Delete and re-download history for selected stock")),
            &QAction::triggered, this, &ScreenerListMenu::RedownloadHistoryClick);
    main_.Stocks().AddScreenerMenuItems(*menu_);
    QAction *colouring = menu_->addAction(QStringLiteral("Conditional formatting"));
    colouring->setObjectName(QStringLiteral("actConditionalFormatting"));
    connect(colouring, &QAction::triggered, this, [this] { main_.Views().ShowConditionalFormatting(); });
}

void ScreenerListMenu::Popup(QWidget *aButton)
{
    try {
        if (!ScreenerMenuMayOpen(main_.ScreenerView(), main_.Work().cdsScreener, main_.UserInteraction()))
            return;
    } catch (const std::exception &error) {
        main_.Reporter().BugReportHandler(error.what());
        return;
    }
    menu_->popup(aButton->mapToGlobal(QPoint(0, aButton->height())));
}

void ScreenerListMenu::ImportSymbolListClick(bool aCsv)
{
    MarketReaders *readers = main_.Readers();
    if (readers == nullptr)
        return;
    try {
        ImportSymbolList(
            aCsv, main_.Batch(), main_.Work(), main_.UserInteraction(),
            [readers](std::string_view aSymbol) { return readers->info.GetNameAndIndustryAndType(aSymbol); });
    } catch (const std::exception &error) {
        main_.Reporter().BugReportHandler(error.what());
    }
}

void ScreenerListMenu::RedownloadHistoryClick()
{
    Workspace &workspace = main_.Work();
    try {
        RedownloadHistoryOfCurrentRow(workspace.cdsScreener, main_.Batch(), workspace,
                                      main_.UserInteraction());
    } catch (const std::exception &error) {
        main_.Reporter().BugReportHandler(error.what());
    }
}

} // namespace perennia
