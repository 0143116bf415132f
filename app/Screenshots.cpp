#include "Screenshots.h"

#include "CurrencyEdit.h"
#include "DataGrid.h"
#include "DimOverlay.h"
#include "FilterDialog.h"
#include "LocalWebServer.h"
#include "NavigationPane.h"
#include "PromptDialog.h"
#include "QtText.h"
#include "RoiPageWidget.h"
#include "ScreenerViewsNavigation.h"
#include "SpreadsheetPane.h"
#include "StockCommands.h"
#include "TfrmAddStock.h"
#include "TfrmConditionalFormatting.h"
#include "TfrmDRIP.h"
#include "TfrmImportPortfolio.h"
#include "TfrmMain.h"
#include "TfrmOpening.h"
#include "TfrmSplash.h"
#include "TfrmSymbolChange.h"

#include <AtomicFile.h>
#include <BatchCommands.h>
#include <BatchEngine.h>
#include <Csv.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <HoldingCalculator.h>
#include <ListColumns.h>
#include <PortfolioExport.h>
#include <Ports.h>
#include <Schema.h>
#include <Settings.h>
#include <Sources.h>
#include <SymbolChange.h>
#include <SymbolFilters.h>
#include <Text.h>
#include <Workspace.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace perennia {
namespace {

// Lets the window system and the layouts settle before a picture is taken.
void Settle(int aMilliseconds = 150)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < aMilliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

QString FileName(QString aText)
{
    aText = aText.toLower();
    for (QChar &c : aText) {
        if (!c.isLetterOrNumber())
            c = QLatin1Char('-');
    }
    return aText;
}

class Writer
{
public:
    explicit Writer(const QString &aFolder)
        : folder_(aFolder)
    {}

    void Save(QWidget &aWidget, const QString &aName)
    {
        const QString file = QDir(folder_).filePath(aName + QStringLiteral(".png"));
        if (!aWidget.grab().save(file)) {
            std::fprintf(stderr, "Cannot write %s\n", qPrintable(file));
            failed_ = true;
        }
    }
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }

private:
    QString folder_;
    bool failed_ = false;
};

// Symbols for a batch over a screener that holds too few of its own; they stay in memory.
constexpr const char *kSampleSymbols[] = {
    "KO", "PG",  "JNJ", "PEP", "MMM", "T",   "VZ", "XOM", "CVX", "MCD", "WMT", "IBM", "O",   "ABBV", "MO",
    "PM", "KMB", "CL",  "GIS", "SO",  "DUK", "ED", "TGT", "LOW", "ADP", "ITW", "EMR", "CAT", "HD",   "CSCO"};

bool WaitFor(const std::function<bool()> &aDone, int aMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!aDone()) {
        if (timer.elapsed() > aMilliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// The "Processing (N)..." entry of the navigation pane, drawn while N counts down: a price and dividend
// batch over the screener, every request of which the local server answers late.
void ShootBatch(TfrmMain &aWindow, LocalWebServer &aWeb, Writer &aWriter)
{
    // Fifteen symbols or fewer would all be in flight at once and finish together: the count would jump
    // from N to 0. Make up the number with sample symbols, in memory only.
    Dataset &screener = aWindow.Work().cdsScreener;
    if (screener.RecordCount() < 2 * static_cast<size_t>(kMaxWorkersInFlight)) {
        for (const char *symbol : kSampleSymbols) {
            if (screener.Locate("ticker", Value(std::string(symbol))))
                continue;
            screener.Append();
            screener.Set("ticker", Value(std::string(symbol)));
            screener.Set("stock_type", Value(int64_t{REGULAR}));
            screener.Post();
        }
    }
    aWeb.SetDelay(std::chrono::milliseconds(600));
    aWindow.ShowPanel(TfrmMain::Panel::Portfolio);
    aWindow.StartBatchCommand(static_cast<int>(BatchCommand::ScreenerPriceDividends));
    auto *entry = aWindow.findChild<QToolButton *>(QStringLiteral("dxNavBar1Processing"));
    const int total = aWindow.Work().ItemsRemaining;
    // Some symbols done, others still waiting: the caption counts down.
    const bool countingDown = entry != nullptr
                              && WaitFor(
                                  [&] {
                                      const QString caption = entry->text();
                                      const int remaining = aWindow.Work().ItemsRemaining;
                                      return remaining > 0 && remaining < total
                                             && caption.startsWith(QStringLiteral("Processing ("))
                                             && caption != ToQString(ProcessingCaption(total));
                                  },
                                  30000);
    if (countingDown) {
        Settle();
        aWriter.Save(aWindow, QStringLiteral("07-processing-entry"));
    } else {
        std::fprintf(stderr, "The batch of the screenshot did not count down\n");
        aWriter.Fail();
    }
    // Nothing of the batch is kept: it is cancelled, and the window waits for the workers in flight when
    // it goes.
    aWeb.SetDelay(std::chrono::milliseconds(0));
    aWindow.Batch().RequestCancel();
}

// The stock window of the first holding that has transactions, closed again without saving anything. A data
// folder without such a holding gives no picture of it.
void SaveStockWindow(TfrmMain &aWindow, Writer &aWriter)
{
    Workspace &workspace = aWindow.Work();
    const Dataset &holdings = workspace.cds;
    const Dataset &transactions = workspace.cdsPurchaseHistory;
    const auto tickerField = static_cast<size_t>(holdings.FieldIndex("ticker"));
    const auto symbolField = static_cast<size_t>(transactions.FieldIndex("symbol"));
    std::set<std::string> traded;
    for (size_t i = 0; i < transactions.RecordCount(); ++i)
        if (const auto *symbol = std::get_if<TextValue>(&transactions.RecordAt(i)[symbolField]))
            traded.insert(ToUpperAscii(*symbol));
    for (size_t i = 0; i < holdings.RecordCount(); ++i) {
        const auto *ticker = std::get_if<TextValue>(&holdings.RecordAt(i)[tickerField]);
        if (ticker == nullptr || !traded.contains(ToUpperAscii(*ticker)))
            continue;
        const std::unique_ptr<TfrmAddStock> window = aWindow.Stocks().CreateStockWindow(*ticker);
        if (!window)
            continue;
        window->show();
        Settle(400);
        aWriter.Save(*window, QStringLiteral("08-stock-window"));
        window->CloseWithoutSaving();
        Settle();
        return;
    }
    std::fprintf(stderr, "No holding with transactions: no picture of the stock window\n");
}

// The symbol-change window on a 2-for-1 split of the first holding that is not cash. The picture reaches no
// source: the details come from what the data folder keeps of the symbol.
void SaveSymbolChangeWindow(TfrmMain &aWindow, Writer &aWriter)
{
    Workspace &workspace = aWindow.Work();
    const Dataset &holdings = workspace.cds;
    std::string ticker;
    for (size_t i = 0; i < holdings.RecordCount() && ticker.empty(); ++i) {
        const Dataset::Record &row = holdings.RecordAt(i);
        const auto *kind = std::get_if<int64_t>(&row[static_cast<size_t>(holdings.FieldIndex("stock_type"))]);
        if (kind == nullptr || *kind != CASH)
            ticker = std::get<TextValue>(row[static_cast<size_t>(holdings.FieldIndex("ticker"))]);
    }
    const SymbolChangeServices services{
        workspace,
        aWindow.UserInteraction(),
        aWindow.GetClock(),
        [&workspace](std::string_view aSymbol) {
            return StoredIdentity(workspace, aSymbol).value_or(CompanyIdentity{});
        },
        [](std::string_view) { return 0.0; },
        [] {
            return true;
        }};
    const std::unique_ptr<TfrmSymbolChange> window
        = TfrmSymbolChange::CreateSymbolChange(services, ticker, true, &aWindow);
    window->cbSplitClick(true);
    if (auto *ratioTo = window->findChild<QDoubleSpinBox *>(QStringLiteral("seRatioTo")))
        ratioTo->setValue(2);
    window->show();
    Settle(300);
    aWriter.Save(*window, QStringLiteral("09-symbol-change-window"));
    window->reject();
    Settle();
}

// The DRIP window of the current portfolio, with nothing reinvested.
void SaveDripWindow(TfrmMain &aWindow, Writer &aWriter)
{
    const DripServices services{aWindow.Work(),
                                aWindow.UserInteraction(),
                                aWindow.GetClock(),
                                aWindow.Calculator(),
                                [](std::string_view) { return 0.0; },
                                {}};
    const std::unique_ptr<TfrmDRIP> window = TfrmDRIP::CreateDRIP(services, &aWindow);
    window->show();
    Settle(300);
    aWriter.Save(*window, QStringLiteral("10-drip-window"));
    window->reject();
    Settle();
}

// The import window holding the current portfolio's CSV export, in the date order the settings write, as
// someone moving the portfolio to another installation would paste it.
void SaveImportWindow(TfrmMain &aWindow, Writer &aWriter)
{
    Workspace &workspace = aWindow.Work();
    const auto window = TfrmImportPortfolio::CreateImport(
        {workspace, aWindow.GetClock(), {}, {}, {}}, aWindow.UserInteraction(), [] { return false; },
        &aWindow);
    const int dateFormat = workspace.Settings().DateFormat();
    window->DateFormat()->setCurrentIndex(dateFormat >= 0 && dateFormat < 3 ? dateFormat : 0);
    window->Text()->setPlainText(ToQString(PortfolioExportText(workspace.cdsPurchaseHistory, dateFormat)));
    window->show();
    Settle(300);
    aWriter.Save(*window, QStringLiteral("11-import-portfolio"));
    window->reject();
    Settle();
}

// The opening wizard's three pages as "Add New..." shows them, filled in as someone starting a second
// portfolio would: a name, the price plan in euros with an additional commission, a tax and "Copy from".
// The wizard is closed without "Continue", so nothing is made.
void SaveOpeningWizard(TfrmMain &aWindow, Writer &aWriter)
{
    const auto wizard = aWindow.MakeOpeningWizard(aWindow.Work().Folder().Portfolios());
    const auto find = [&wizard](const char *aName) {
        return wizard->findChild<QWidget *>(QString::fromLatin1(aName));
    };
    if (auto *name = qobject_cast<QLineEdit *>(find("edtPortfolioName")))
        name->setText(QStringLiteral("Dividend Growth"));
    if (auto *plan = qobject_cast<QRadioButton *>(find("rbPricePlan")))
        plan->setChecked(true);
    if (auto *currency = qobject_cast<QComboBox *>(find("cbCommissionsCurrency")))
        currency->setCurrentIndex(1);
    const std::pair<const char *, double> amounts[]
        = {{"edtPricePerStock", 1.5}, {"edtPriceMinimum", 4.95}, {"edtAdditional", 2}};
    for (const auto &[box, amount] : amounts)
        if (auto *edit = qobject_cast<CurrencyEdit *>(find(box)))
            edit->SetValue(amount);
    if (auto *tax = qobject_cast<QDoubleSpinBox *>(find("seTax")))
        tax->setValue(15);
    if (auto *copy = qobject_cast<QRadioButton *>(find("rbCopyFrom")))
        copy->setChecked(true);
    wizard->show();
    const char *names[] = {"17-wizard-1-name", "17-wizard-2-commissions", "17-wizard-3-properties"};
    for (int page = 1; page <= 3; ++page) {
        wizard->ShowPage(page);
        // The pictures show the amounts as they read, not as typed into a focused box.
        wizard->setFocus();
        Settle(300);
        aWriter.Save(*wizard, QString::fromLatin1(names[page - 1]));
    }
    wizard->reject();
    Settle();
}

// The overview's second chart and its other lists, which the page's first picture hides behind tabs.
void SaveOverviewTabs(TfrmMain &aWindow, Writer &aWriter)
{
    aWindow.ShowPanel(TfrmMain::Panel::Portfolio);
    aWindow.Dashboard().setCurrentIndex(0);
    auto *charts = aWindow.Dashboard().widget(0)->findChild<QTabWidget *>(QStringLiteral("pcCharts"));
    auto *lists = aWindow.Dashboard().widget(0)->findChild<QTabWidget *>(QStringLiteral("pcWarnings"));
    if (charts == nullptr || lists == nullptr)
        return;
    charts->setCurrentIndex(1);
    lists->setCurrentIndex(1);
    Settle();
    aWriter.Save(aWindow, QStringLiteral("03-page-0-overview-projection"));
    charts->setCurrentIndex(0);
    lists->setCurrentIndex(0);
}

// The My Assets list's menu, open, with "Export payment calendar..." among its entries.
void SaveHoldingsMenu(TfrmMain &aWindow, Writer &aWriter)
{
    aWindow.ShowPanel(TfrmMain::Panel::Portfolio);
    aWindow.Dashboard().setCurrentIndex(1);
    Settle();
    auto *menu = aWindow.findChild<QMenu *>(QStringLiteral("pmHoldings"));
    if (menu == nullptr) {
        std::fprintf(stderr, "The holdings menu is missing\n");
        aWriter.Fail();
        return;
    }
    menu->popup(aWindow.mapToGlobal(QPoint(320, 240)));
    Settle(300);
    if (auto *entry = menu->findChild<QAction *>(QStringLiteral("actExportCalendar")))
        menu->setActiveAction(entry);
    Settle();
    aWriter.Save(*menu, QStringLiteral("12-holdings-menu"));
    menu->hide();
    Settle();
}

// The screener's menu with its "Import/Export/Filter" sub-menu open, then the screener filtered to a list of
// its symbols, with the bar under the list that names the filter.
void SaveScreenerMenus(TfrmMain &aWindow, Writer &aWriter)
{
    aWindow.ShowPanel(TfrmMain::Panel::List);
    Settle();
    auto *menu = aWindow.findChild<QMenu *>(QStringLiteral("pmScreener"));
    auto *sub = aWindow.findChild<QMenu *>(QStringLiteral("pmImportExportFilter"));
    auto *button = aWindow.findChild<QPushButton *>(QStringLiteral("btnScreenerMenu"));
    if (menu == nullptr || sub == nullptr || button == nullptr) {
        std::fprintf(stderr, "The screener's menu is missing\n");
        aWriter.Fail();
        return;
    }
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    Settle();
    menu->setActiveAction(sub->menuAction());
    sub->popup(menu->mapToGlobal(QPoint(menu->width(), menu->actionGeometry(sub->menuAction()).top())));
    Settle();
    aWriter.Save(*menu, QStringLiteral("02-panel-screener-menu"));
    aWriter.Save(*sub, QStringLiteral("02-panel-screener-menu-import-export-filter"));
    sub->close();
    menu->close();
    Settle();

    Dataset &screener = aWindow.Work().cdsScreener;
    const int ticker = screener.FieldIndex("ticker");
    std::string list;
    for (size_t row = 0; row < screener.RecordCount() && row < 9; row += 3)
        if (const auto *text = std::get_if<TextValue>(&screener.RecordAt(row)[static_cast<size_t>(ticker)]))
            list += text->Str() + "\n";
    FilterSymbolsFromText(list, false, screener, aWindow.ScreenerView(), aWindow.GetClock().NowLocal(),
                          aWindow.Work().Settings().DateFormat());
    Settle();
    aWriter.Save(aWindow, QStringLiteral("02-panel-screener-symbols-filter"));
    aWindow.ScreenerView().ClearFilter();
    Settle();
}

} // namespace

// The saved views and the colouring: the screener under its first saved view with the rules' colours, the
// "Screeners" window, the screener's filter window and the "Conditional Formatting" window.
void SaveViewsAndColouring(TfrmMain &aWindow, Writer &aWriter)
{
    ScreenerViewsNavigation &views = aWindow.Views();
    aWindow.ShowPanel(TfrmMain::Panel::List);
    Settle();
    aWriter.Save(aWindow, QStringLiteral("13-screener-coloured"));
    const std::vector<QWidget *> links
        = aWindow.Navigation().Entries(aWindow.findChild<QWidget *>(QStringLiteral("grpScreeners")));
    for (QWidget *entry : links) {
        auto *link = qobject_cast<QToolButton *>(entry);
        if (link != nullptr && link->property("savedView").isValid()) {
            aWindow.Navigation().Select(link);
            views.HandleViewClick(link);
            break;
        }
    }
    Settle();
    aWriter.Save(aWindow, QStringLiteral("13-screener-saved-view"));

    FilterDialog filter(aWindow.ScreenerGrid().List(), aWindow.Work().cdsScreener.Fields(),
                        aWindow.ScreenerView().Filter(), {}, &aWindow);
    filter.show();
    Settle();
    aWriter.Save(filter, QStringLiteral("14-filter-window"));
    filter.hide();

    views.SetFiltersWindowRunner([&aWriter](QWidget &aFilters) {
        aFilters.show();
        Settle();
        aWriter.Save(aFilters, QStringLiteral("15-screeners-window"));
        aFilters.hide();
    });
    views.ManageClick();
    views.SetFiltersWindowRunner({});

    TfrmConditionalFormatting &rules = views.ShowConditionalFormatting();
    Settle();
    aWriter.Save(rules, QStringLiteral("16-conditional-formatting"));
    rules.close();
    Settle();
}

// The whole of the settings tab strip on one tab, however tall, not only what its scrolling area shows.
void SaveWholeSettingsTab(TfrmMain &aWindow, Writer &aWriter, int aTab, const QString &aName)
{
    auto *area = aWindow.findChild<QScrollArea *>(QStringLiteral("sbSettings"));
    auto *tabs = aWindow.findChild<QTabWidget *>(QStringLiteral("pcPortfolios"));
    if (area == nullptr || tabs == nullptr || aTab >= tabs->count()) {
        aWriter.Fail();
        return;
    }
    aWindow.ShowPanel(TfrmMain::Panel::Settings);
    tabs->setCurrentIndex(aTab);
    Settle();
    area->setWidgetResizable(false);
    tabs->resize(area->viewport()->width(), std::max(tabs->sizeHint().height(), area->viewport()->height()));
    Settle();
    aWriter.Save(*tabs, aName);
    area->setWidgetResizable(true);
    Settle();
}

// The Spreadsheet pane with a sheet loaded from a CSV file of the portfolio's holdings, and the contact
// box with a piece of feedback typed in.
void SaveSpreadsheetAndContact(TfrmMain &aWindow, Writer &aWriter)
{
    Dataset &holdings = aWindow.Work().cds;
    std::string csv = "Symbol,Company,Shares,Average price,Last price\n";
    for (size_t i = 0; i < holdings.RecordCount(); ++i) {
        holdings.MoveTo(i);
        if (holdings.AsString("industry") == "Cash")
            continue;
        csv += FormatCsvRow({holdings.AsString("ticker"), holdings.AsString("company_name"),
                             FormatShortest(holdings.AsFloat("stocks")),
                             FormatShortest(std::round(holdings.AsFloat("price_bought") * 100) / 100),
                             FormatShortest(holdings.AsFloat("last_price"))})
               + "\n";
    }
    QTemporaryDir folder;
    const std::string file = ToStdString(folder.filePath(QStringLiteral("holdings.csv")));
    WriteFileAtomically(file, csv);
    if (auto *sheet = aWindow.findChild<SpreadsheetPane *>(QStringLiteral("ssSpreadsheet"))) {
        sheet->LoadFile(file);
        sheet->resizeColumnsToContents();
        aWindow.ShowPanel(TfrmMain::Panel::Information);
        if (auto *information = qobject_cast<QTabWidget *>(aWindow.PanelWidget(TfrmMain::Panel::Information)))
            information->setCurrentIndex(1);
        Settle();
        aWriter.Save(aWindow, QStringLiteral("18-spreadsheet-pane"));
    } else {
        aWriter.Fail();
    }
    auto *contact = aWindow.findChild<QWidget *>(QStringLiteral("pnlContact"));
    auto *feedback = aWindow.findChild<QPlainTextEdit *>(QStringLiteral("memFeedback"));
    auto *email = aWindow.findChild<QLineEdit *>(QStringLiteral("edtContactEmail"));
    if (contact == nullptr || feedback == nullptr || email == nullptr) {
        aWriter.Fail();
        return;
    }
    const QString shownEmail = email->text();
    if (shownEmail.isEmpty())
        email->setText(QStringLiteral("dana@example.org"));
    feedback->setPlainText(QStringLiteral("The monthly page helps me plan my purchases. Thank you!"));
    Settle();
    aWriter.Save(*contact, QStringLiteral("18-contact-box"));
    feedback->clear();
    email->setText(shownEmail);
}

void PointSourcesAt(const std::filesystem::path &aDataFolder, const std::filesystem::path &aProgramFolder,
                    const std::string &aAddress)
{
    std::filesystem::create_directories(aDataFolder);
    GlobalSettings settings(aDataFolder, aProgramFolder);
    for (std::size_t i = 0; i < kSourceCount; ++i)
        settings.SetSourceAddress(InfoOf(static_cast<Source>(i)).settingKey, aAddress);
}

int TakeScreenshots(TfrmMain &aWindow, const QString &aFolder, LocalWebServer *aWeb)
{
    if (!QDir().mkpath(aFolder)) {
        std::fprintf(stderr, "Cannot create %s\n", qPrintable(aFolder));
        return 1;
    }
    Writer writer(aFolder);
    aWindow.setWindowState(Qt::WindowNoState);
    aWindow.resize(1400, 880);
    aWindow.show();
    Settle(400);
    writer.Save(aWindow, QStringLiteral("01-main-window"));

    const std::pair<TfrmMain::Panel, const char *> panels[] = {
        {TfrmMain::Panel::Portfolio, "portfolio"},  {TfrmMain::Panel::List, "screener"},
        {TfrmMain::Panel::Settings, "settings"},    {TfrmMain::Panel::Information, "information"},
        {TfrmMain::Panel::ChangeLog, "change-log"},
    };
    for (const auto &[panel, name] : panels) {
        aWindow.ShowPanel(panel);
        Settle();
        writer.Save(aWindow, QStringLiteral("02-panel-") + QString::fromLatin1(name));
    }

    // The settings page opens on the portfolio's tab; the general settings are on the first.
    aWindow.ShowPanel(TfrmMain::Panel::Settings);
    if (auto *tabs = aWindow.findChild<QTabWidget *>(QStringLiteral("pcPortfolios"))) {
        const int shown = tabs->currentIndex();
        tabs->setCurrentIndex(0);
        Settle();
        writer.Save(aWindow, QStringLiteral("02-panel-settings-general"));
        tabs->setCurrentIndex(shown);
    }
    // The screener scrolled sideways: the Main band stays where it is.
    aWindow.ShowPanel(TfrmMain::Panel::List);
    QScrollBar *sideways = aWindow.ScreenerGrid().Table()->horizontalScrollBar();
    sideways->setValue(sideways->maximum());
    Settle();
    writer.Save(aWindow, QStringLiteral("02-panel-screener-scrolled"));
    sideways->setValue(0);
    SaveScreenerMenus(aWindow, writer);

    aWindow.ShowPanel(TfrmMain::Panel::Portfolio);
    QTabWidget &dashboard = aWindow.Dashboard();
    for (int page = 0; page < dashboard.count(); ++page) {
        if (!dashboard.isTabVisible(page))
            continue;
        dashboard.setCurrentIndex(page);
        Settle();
        writer.Save(aWindow, QStringLiteral("03-page-%1-").arg(page) + FileName(dashboard.tabText(page)));
    }
    // The ROI page's returns over this year, beside the page's own picture of them over all the years.
    dashboard.setCurrentIndex(7);
    QComboBox *period = aWindow.Roi().PeriodPicker();
    const int shownPeriod = period->currentIndex();
    period->setCurrentIndex(0);
    Settle();
    writer.Save(aWindow, QStringLiteral("03-page-7-roi-this-year"));
    period->setCurrentIndex(shownPeriod);
    SaveOverviewTabs(aWindow, writer);
    aWindow.ShowPanel(TfrmMain::Panel::List);

    TfrmSplash progress;
    progress.ShowWithText(QStringLiteral("Loading screener..."), false);
    progress.SetBar(40, 100);
    Settle();
    writer.Save(progress, QStringLiteral("04-progress-window"));
    progress.hide();

    // A modal window dims the main window behind it.
    PromptDialog prompt("Perennia", {"Enter new name:"}, {"Portfolio"}, &aWindow);
    prompt.open();
    Settle(300);
    writer.Save(aWindow, QStringLiteral("05-dimmed-main-window"));
    writer.Save(prompt, QStringLiteral("06-prompt-dialog"));
    prompt.reject();
    Settle();

    SaveStockWindow(aWindow, writer);
    SaveSymbolChangeWindow(aWindow, writer);
    SaveDripWindow(aWindow, writer);
    SaveImportWindow(aWindow, writer);
    SaveOpeningWizard(aWindow, writer);
    SaveHoldingsMenu(aWindow, writer);
    SaveViewsAndColouring(aWindow, writer);
    if (auto *tabs = aWindow.findChild<QTabWidget *>(QStringLiteral("pcPortfolios"))) {
        const int shown = tabs->currentIndex();
        SaveWholeSettingsTab(aWindow, writer, 0, QStringLiteral("18-settings-general"));
        SaveWholeSettingsTab(aWindow, writer, std::max(1, shown), QStringLiteral("18-settings-portfolio"));
        tabs->setCurrentIndex(shown);
    }
    SaveSpreadsheetAndContact(aWindow, writer);
    if (aWeb != nullptr)
        ShootBatch(aWindow, *aWeb, writer);

    QTextStream(stdout) << "Screenshots written to " << aFolder << Qt::endl;
    return writer.Failed() ? 1 : 0;
}

} // namespace perennia
