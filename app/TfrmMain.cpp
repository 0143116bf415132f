#include "TfrmMain.h"

#include "BackupBox.h"
#include "CashBoxPanel.h"
#include "CommissionPlanBox.h"
#include "CurrencyPicker.h"
#include "DataGrid.h"
#include "DatasetTableModel.h"
#include "DimOverlay.h"
#include "DividendsHistoryPage.h"
#include "ExchangeRatesBox.h"
#include "GainLossPage.h"
#include "HoldingsListMenu.h"
#include "IncreasePage.h"
#include "MonthlyDividendsPage.h"
#include "NavigationPane.h"
#include "OverviewPageWidget.h"
#include "PaymentMatrixPage.h"
#include "PortfolioNavigation.h"
#include "PortfolioTransfer.h"
#include "QtInteraction.h"
#include "QtMainThread.h"
#include "QtText.h"
#include "RoiPageWidget.h"
#include "ScreenerListMenu.h"
#include "ScreenerViewsNavigation.h"
#include "SectorsDiversityPage.h"
#include "SettingsPage.h"
#include "SourcesBox.h"
#include "SpreadsheetPane.h"
#include "StockCommands.h"
#include "StocksDiversityPage.h"
#include "TfrmOpening.h"
#include "TfrmSplash.h"

#include <Backups.h>
#include <BatchCommands.h>
#include <BatchWait.h>
#include <ConditionalFormatting.h>
#include <CoreWiring.h>
#include <DashboardChoices.h>
#include <DesktopShortcut.h>
#include <EmailAddress.h>
#include <FinanceSites.h>
#include <Greeting.h>
#include <ListColumns.h>
#include <PendingOperations.h>
#include <ScreenerListCommands.h>
#include <WindowPlacement.h>

#include <BatchEngine.h>
#include <BatchMerge.h>
#include <BatchSteps.h>
#include <Calendar.h>
#include <CurlHttpClient.h>
#include <Currencies.h>
#include <DataFolder.h>
#include <ExchangeRates.h>
#include <HoldingCalculator.h>
#include <MarketClock.h>
#include <Ports.h>
#include <PriceReader.h>
#include <Settings.h>
#include <Sources.h>
#include <Text.h>
#include <VersionCheck.h>
#include <Workspace.h>

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <stdexcept>

namespace perennia {

namespace {

// Name of the link property that marks a navigation link as a portfolio link; LinkClicked sends
// any link where this property is valid to PortfolioLinkClick.
const char *const kPortfolioProperty = "portfolio";

// The dashboard pages in layout order (page codes 0-9), with the names of their widgets.
struct DashboardPage
{
    // Text of the dashboard tab.
    const char *caption;
    // Object name given to the empty widget that becomes the tab's page.
    const char *objectName;
};
// The position in this array is the page code used everywhere else: the tab index, the
// dashboard_->widget(n) slots that BuildPortfolioPanel fills, the aPage values of
// dxLayoutControl1Group_RootTabChanging and the settings' PortfolioTabShown(page). Reordering
// entries would put pages into the wrong tabs.
constexpr DashboardPage kDashboardPages[] = {
    {"Overview", "tsOverview"},
    {"My Assets", "tsMyAssets"},
    {"Dividends History", "tsDividendsHistory"},
    {"Stocks Diversity", "tsStocksDiversity"},
    {"Sectors Diversity", "tsSectorsDiversity"},
    {"Monthly Dividends", "tsMonthlyDividends"},
    {"Yearly Payment Matrix", "tsYearlyPaymentMatrix"},
    {"ROI", "tsROI"},
    {"Gain/Loss", "tsGainLoss"},
    {"Increase", "tsIncrease"},
};

// Hour of the day from the milliseconds into aWhen's day; a time of 14:30 leaves 52,200,000 ms
// after the modulo, and integer division by 3,600,000 gives 14. It feeds the greeting line.
int HourOf(DateTime aWhen)
{
    return static_cast<int>((aWhen.msecs % kMsecsPerDay) / 3'600'000);
}

// Shown on the change log panel, below the line that names the data folder.
const char *const kReleaseNotes
    = "Release notes\n"
      "\n"
      "This version brings the main window: the navigation pane with its five groups, the screener and the "
      "My Assets lists with their bands, preview lines and totals, the start-up and shut-down of the program "
      "with its progress window, and the error report.\n"
      "\n"
      "My Assets now shows each holding's cost, value, gain, yield on cost, collateral, alternative yield "
      "and portion. At start-up every portfolio's income is recomputed, the dividends received since the "
      "last start are added to its dollar cash, and the exchange rates are brought up to date. The settings "
      "page holds the commissions plan, the default tax, the quick calculator and the growth of the time to "
      "freedom; the overview holds the cash box.\n"
      "\n"
      "The other dashboard pages, the downloads and the commands of the lists come in the next versions.\n";

} // namespace

// When aInteraction or aWeb is null, the window creates and owns a Qt interaction or a curl client
// factory; interaction_ and web_ then point either at the caller's object or at the owned one, so
// every later use goes through them whoever owns it. The calculator and the batch engine are built
// over the same workspace; the engine starts with empty worker steps, and StartUp replaces them
// once the market readers exist.
TfrmMain::TfrmMain(std::filesystem::path aDataFolder, std::filesystem::path aProgramFolder,
                   std::string aProgramFileName, const Clock &aClock, Interaction *aInteraction,
                   const HttpClientFactory *aWeb, QWidget *aParent)
    : QMainWindow(aParent)
    , workspace_(std::make_unique<Workspace>(std::move(aDataFolder), std::move(aProgramFolder)))
    , ownInteraction_(aInteraction == nullptr ? std::make_unique<QtInteraction>() : nullptr)
    , interaction_(aInteraction != nullptr ? aInteraction : ownInteraction_.get())
    , clock_(aClock)
    , programFileName_(std::move(aProgramFileName))
    , ownWeb_(aWeb == nullptr ? std::make_unique<CurlHttpClientFactory>() : nullptr)
    , web_(aWeb != nullptr ? aWeb : ownWeb_.get())
    , calculator_(std::make_unique<HoldingCalculator>(*workspace_, aClock, SaleCommission{}))
    , mainThread_(std::make_unique<QtMainThread>(this))
    , batch_(std::make_unique<BatchEngine>(*workspace_, *mainThread_, WorkerSteps{}))
    , dimOverlay_(new DimOverlay(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Perennia"));
    setWindowIcon(ThemeIcon(QStringLiteral("office-chart-line"), QStyle::SP_ComputerIcon));
    // The holdings compute their values from the first record the start-up loads.
    calculator_->Attach();
    // Only a window-owned interaction is parented to this window and given a cancel hook; the hook
    // sets the workspace's CalculationCancelled flag and nothing else.
    if (ownInteraction_) {
        ownInteraction_->SetParentWindow(this);
        ownInteraction_->SetOnCancel([this] { workspace_->CalculationCancelled = true; });
    }
    // While the engine waits, it runs the Qt event loop, so the window keeps repainting and taking
    // input during a batch.
    batch_->SetPump([] { QCoreApplication::processEvents(); });
    // The converter is built from rates_ at the moment of each merge, so a job merged before
    // StartUp has taken the rates gets a converter over a null rates object.
    batch_->SetMerge([this](const BatchJob &aJob) {
        return MergeBatch({*workspace_, clock_, MainThreadConverter(rates_.get()), *interaction_}, aJob);
    });
    // reporter_ is created just below; this handler reads it only when an error is reported.
    batch_->SetErrorHandler([this](const std::string &aError) { reporter_->BugReportHandler(aError); });
    // The reporter's callback puts the email address it is given into the contact box; the null
    // check skips that until BuildContactBox has made the box.
    reporter_ = std::make_unique<ErrorReporter>(
        *workspace_, *interaction_,
        [this](const std::string &aEmail) {
            if (edtContactEmail_ != nullptr)
                edtContactEmail_->setText(ToQString(aEmail));
        },
        &clock_);

    // The order of the addWidget calls on panels_ sets each panel's index: portfolio 0, list 1,
    // settings 2, information 3, change log 4. PanelWidget, CurrentPanel and ShowPanel cast Panel
    // straight to that index, so the order must follow the Panel values.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("splitter"));
    navigation_ = new NavigationPane(splitter_);
    navigation_->setObjectName(QStringLiteral("dxNavBar1"));
    panels_ = new QStackedWidget(splitter_);
    panels_->setObjectName(QStringLiteral("pnlWork"));
    // Both helpers are created before the panels, because BuildPortfolioPanel and BuildListPanel
    // call into them for the stocks box, the menu entries and the double clicks.
    stocks_ = new StockCommands(*this);
    transfer_ = new PortfolioTransfer(*this);
    // BuildNavigation fills the groups, links and menu that views_ and portfolioNav_ take by
    // reference below, so it must come first.
    BuildNavigation();
    panels_->addWidget(BuildPortfolioPanel());
    panels_->addWidget(BuildListPanel());
    // views_ holds references to both grids and both views, so it can only be made after
    // BuildPortfolioPanel and BuildListPanel have created grdMyAssets_ and grdScreener_; its
    // callback brings the list panel forward.
    views_ = new ScreenerViewsNavigation(*workspace_, *interaction_,
                                         {*navigation_, screenersGroup_, lnkManage_, lnkDefault_,
                                          screenerView_, *grdScreener_, myAssetsView_, *grdMyAssets_,
                                          [this] {
                                              ShowPanel(Panel::List);
                                          }},
                                         this);
    // The settings page shares myAssetsView_ with the holdings grid and reads the calculator's
    // dividend index.
    settingsPage_
        = new SettingsPage(*workspace_, clock_, *interaction_, myAssetsView_, &calculator_->Dividends());
    settingsPage_->SetShortcutCreator([] { return CreateDesktopShortcut(); });
    settingsPage_->SetClearFindText([this] { myAssetsView_.SetFindText({}); });
    // Returns the overview's next-365-days figure unchanged when it is zero, when the dashboard
    // currency index is 0 or outside kCurrencies, or before StartUp has taken the rates. Otherwise
    // it converts with the opposite flag set, from the dashboard currency to dollars, at the start
    // of the day before today.
    settingsPage_->SetNext365Source([this] {
        // The overview shows its figures in the dashboard currency; the calculator takes dollars.
        const double next365 = overview_ != nullptr ? overview_->Shown().figures.next365 : 0;
        const int currency = workspace_->HasPortfolio() ? workspace_->Portfolio().DashboardCurrency() : 0;
        if (next365 == 0 || currency <= 0 || currency >= static_cast<int>(kCurrencies.size()) || !rates_)
            return next365;
        return MainThreadConverter(rates_.get())(next365, MakeDateTime(Date{clock_.Today().day - 1}),
                                                 kCurrencies[static_cast<size_t>(currency)].code, true);
    });
    connect(settingsPage_, &SettingsPage::DashboardPagesChanged, this,
            &TfrmMain::ApplyDashboardPageVisibility);
    // A change of money formats rebuilds the holdings columns and the money shown
    // (ApplyMoneyFormats).
    connect(settingsPage_, &SettingsPage::MoneyFormatsChanged, this, &TfrmMain::ApplyMoneyFormats);
    connect(settingsPage_, &SettingsPage::SymbolChangeClicked, this,
            [this] { stocks_->OpenSymbolChange({}, false); });
    connect(settingsPage_, &SettingsPage::DripClicked, this, [this] { stocks_->OpenDrip(); });
    // Backups ask whether a batch is running through BatchLinkVisible; a restore is handled like
    // opening a portfolio.
    settingsPage_->Backups().SetProcessing([this] { return BatchLinkVisible(); });
    connect(&settingsPage_->Backups(), &BackupBox::Restored, this, &TfrmMain::PortfolioOpened);
    connect(&settingsPage_->Commissions(), &CommissionPlanBox::PlanSaved, this,
            &TfrmMain::CommissionPlanSaved);
    // The list's commissions show the sign of the currency they are entered in.
    if (auto *commissionsCurrency
        = settingsPage_->findChild<QComboBox *>(QStringLiteral("icbCommissionsCurrency")))
        connect(commissionsCurrency, &QComboBox::activated, this, &TfrmMain::ShowMyAssetsMoney);
    // A failed exchange rate update goes to the same bug report handler as batch errors.
    connect(&settingsPage_->ExchangeRateBox(), &ExchangeRatesBox::UpdateFailed, this,
            [this](const QString &aMessage) { reporter_->BugReportHandler(ToStdString(aMessage)); });
    // New source addresses reach the rates object only once StartUp has taken it; before that
    // rates_ is null and the change is skipped here.
    connect(&settingsPage_->Sources(), &SourcesBox::ServicesChanged, this, [this] {
        if (rates_)
            rates_->SetSources(SourceAddresses::FromSettings(workspace_->Settings()));
    });
    panels_->addWidget(settingsPage_);
    // The portfolio navigation takes settingsPage_ by reference, so it is made after the settings
    // page; its BatchLinkVisible callback tells it whether a batch is running.
    portfolioNav_ = new PortfolioNavigation(
        *workspace_, *interaction_, [this] { return BatchLinkVisible(); },
        {*navigation_, portfolioGroup_, lnkAllPortfolios_, allPortfoliosMenu_, *settingsPage_}, this);
    connect(portfolioNav_, &PortfolioNavigation::PortfolioOpened, this, &TfrmMain::PortfolioOpened);
    portfolioNav_->SetOpeningWizard(
        [this](const std::vector<std::string> &aPortfolios) { return ShowOpeningWizard(aPortfolios); });
    // In the All Portfolios view the cash box, stocks box and settings link are disabled, and Add
    // New stays off too while a batch runs, as BatchDisplayChanged keeps it.
    connect(portfolioNav_, &PortfolioNavigation::AllPortfoliosShown, this, [this](bool aShown) {
        cashBox_->setEnabled(!aShown);
        overview_->SetAllPortfoliosShown(aShown);
        if (stocksBox_ != nullptr)
            stocksBox_->setEnabled(!aShown);
        lnkSettings_->setEnabled(!aShown);
        lnkAddNew_->setEnabled(!aShown && !BatchLinkVisible());
    });
    // Information and change log take indexes 3 and 4, after the settings page at 2.
    panels_->addWidget(BuildInformationPanel());
    panels_->addWidget(BuildChangeLogPanel());
    splitter_->addWidget(navigation_);
    splitter_->addWidget(panels_);
    // Only the panels grow with the window; the pane starts 220 pixels wide.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({220, 1000});
    setCentralWidget(splitter_);
    connect(navigation_, &NavigationPane::LinkClicked, this, &TfrmMain::LinkClicked);
    connect(settingsPage_, &SettingsPage::CheckNowClicked, this, &TfrmMain::CheckVersionNow);
    // The Israeli mode setting shows or hides the Israeli securities picker beside the symbol
    // entry.
    connect(settingsPage_, &SettingsPage::IsraeliModeChanged, stocks_, &StockCommands::ShowIsraeliPicker);
    // A new date format goes to both grids and to the last-update texts; the dashboard page is
    // rebuilt only while the portfolio panel is shown.
    connect(settingsPage_, &SettingsPage::DateFormatChanged, this, [this](int aFormat) {
        SelectDateFormat(aFormat);
        ShowLastUpdateTimes();
        if (CurrentPanel() == Panel::Portfolio)
            RefreshPage(dashboard_->currentIndex());
    });
    connect(settingsPage_, &SettingsPage::UpdatePricesClicked, this,
            [this] { StartBatchCommand(static_cast<int>(BatchCommand::UpdatePricesNow)); });
    connect(settingsPage_, &SettingsPage::UpdateDividendsClicked, this,
            [this] { StartBatchCommand(static_cast<int>(BatchCommand::UpdateDividends)); });
    connect(settingsPage_, &SettingsPage::HistoryClicked, this,
            [this] { StartBatchCommand(static_cast<int>(BatchCommand::RetrieveHistory)); });
    // These connections need overview_, which BuildPortfolioPanel created above.
    connect(settingsPage_, &SettingsPage::ShowActivityClicked, overview_,
            &OverviewPageWidget::ShowActivityReport);
    connect(settingsPage_, &SettingsPage::ImportPortfolioClicked, transfer_,
            &PortfolioTransfer::OpenImportWindow);
    connect(settingsPage_, &SettingsPage::ExportCsvClicked, transfer_,
            &PortfolioTransfer::ExportPortfolioCsv);
    connect(settingsPage_, &SettingsPage::ExportExcelClicked, transfer_,
            &PortfolioTransfer::ExportHoldingsWorkbook);
    connect(overview_, &OverviewPageWidget::ImportPortfolioRequested, transfer_,
            &PortfolioTransfer::OpenImportWindow);
    connect(portfolioNav_, &PortfolioNavigation::ImportIntoNewPortfolio, transfer_,
            &PortfolioTransfer::OpenImportWindow);
    // The Overview and Dividends History pages are not built yet: until they are, a refresh rebuilds what
    // the shown page has (its greeting) as a page change does.
    refreshPage_ = [this](int aPage) {
        // Requests for a page other than the one shown, or while another panel is up, are dropped;
        // that page is rebuilt when its tab is next chosen.
        if (CurrentPanel() == Panel::Portfolio && dashboard_->currentIndex() == aPage)
            dxLayoutControl1Group_RootTabChanging(aPage);
    };
    // Set up last: the display follows the engine from now on.
    batch_->SetDisplayChanged([this](const BatchJob *aFinished) { BatchDisplayChanged(aFinished); });
    // Hides a lingering tooltip when the application loses focus.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &TfrmMain::ApplicationStateChanged);
    // A starting size only; RestoreWindowPosition replaces it at the first show.
    resize(1000, 720);
}

// The display callback is cleared before the engine is destroyed, so the cancel-and-wait cannot
// call BatchDisplayChanged while the window is being torn down; deleting the splitter destroys the
// grids and pages while the workspace they read still exists.
TfrmMain::~TfrmMain()
{
    // A batch still running is cancelled and waited for while it may still hand work to this window.
    batch_->SetDisplayChanged({});
    batch_.reset();
    // The lists observe datasets of the workspace, so they go before it does.
    delete splitter_;
}

// Builds five groups in order: About, Portfolios, Screeners, Financial and Contact. The New
// Message and New Version links start hidden until ShowServerMessageLink and ShowNewVersionLink
// show them; the Processing link starts disabled and hidden and is shown by BatchDisplayChanged
// with the batch caption.
void TfrmMain::BuildNavigation()
{
    NavigationPane &pane = *navigation_;
    QWidget *about = pane.AddGroup(QStringLiteral("grpAbout"), QStringLiteral("About"));
    lnkNewMessage_ = pane.AddLink(about, QStringLiteral("lnkNewMessage"), QStringLiteral("New Message"),
                                  QStringLiteral("Important! Click to read"),
                                  ThemeIcon(QStringLiteral("mail-unread"), QStyle::SP_MessageBoxWarning));
    lnkChangeLog_
        = pane.AddLink(about, QStringLiteral("lnkChangeLog"), QStringLiteral("Change Log"), {},
                       ThemeIcon(QStringLiteral("text-x-generic"), QStyle::SP_FileDialogDetailedView));
    lnkNewVersion_ = pane.AddLink(about, QStringLiteral("lnkNewVersion"), QStringLiteral("New Version!"), {},
                                  ThemeIcon(QStringLiteral("software-update-available"), QStyle::SP_ArrowUp));
    lnkNewMessage_->hide();
    lnkNewVersion_->hide();

    portfolioGroup_ = pane.AddGroup(QStringLiteral("grpPortfolios"), QStringLiteral("Portfolios"));
    dxNavBar1Processing_ = pane.AddLink(portfolioGroup_, QStringLiteral("dxNavBar1Processing"),
                                        QStringLiteral("Processing..."), {},
                                        ThemeIcon(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload));
    dxNavBar1Processing_->setEnabled(false);
    dxNavBar1Processing_->hide();
    lnkAddNew_ = pane.AddLink(portfolioGroup_, QStringLiteral("lnkAddNew"), QStringLiteral("Add New..."), {},
                              ThemeIcon(QStringLiteral("list-add"), QStyle::SP_FileDialogNewFolder));
    // "&&" shows a single ampersand in a button text.
    lnkSettings_
        = pane.AddLink(portfolioGroup_, QStringLiteral("lnkSettings"), QStringLiteral("Tools && Settings"),
                       {}, ThemeIcon(QStringLiteral("preferences-system"), QStyle::SP_FileDialogListView));
    pane.AddSeparator(portfolioGroup_, QStringLiteral("sepPortfolios"));
    lnkAllPortfolios_
        = pane.AddLink(portfolioGroup_, QStringLiteral("lnkAllPortfolios"), QStringLiteral("All Portfolios"),
                       QStringLiteral("Right click to select included portfolios"),
                       ThemeIcon(QStringLiteral("folder-open"), QStyle::SP_DirOpenIcon));
    lnkAllPortfolios_->hide();
    // A right click on All Portfolios opens the menu of included portfolios through portfolioNav_;
    // choosing an entry arrives in IncludedPortfolioClick.
    lnkAllPortfolios_->setContextMenuPolicy(Qt::CustomContextMenu);
    allPortfoliosMenu_ = new QMenu(this);
    allPortfoliosMenu_->setObjectName(QStringLiteral("pmAllPortfolios"));
    connect(lnkAllPortfolios_, &QWidget::customContextMenuRequested, this, [this](const QPoint &aAt) {
        portfolioNav_->ShowIncludedMenu(lnkAllPortfolios_->mapToGlobal(aAt));
    });
    connect(allPortfoliosMenu_, &QMenu::triggered, this, &TfrmMain::IncludedPortfolioClick);

    screenersGroup_ = pane.AddGroup(QStringLiteral("grpScreeners"), QStringLiteral("Screeners"));
    lnkManage_ = pane.AddLink(screenersGroup_, QStringLiteral("lnkManage"), QStringLiteral("Manage"), {},
                              ThemeIcon(QStringLiteral("view-filter"), QStyle::SP_FileDialogContentsView));
    pane.AddSeparator(screenersGroup_, QStringLiteral("sepScreeners"));
    lnkDefault_ = pane.AddLink(screenersGroup_, QStringLiteral("lnkDefault"), QStringLiteral("Default"), {},
                               ThemeIcon(QStringLiteral("view-list-details"), QStyle::SP_FileDialogListView));

    QWidget *financial = pane.AddGroup(QStringLiteral("grpFinancial"), QStringLiteral("Financial"));
    const std::pair<const char *, const char *> sites[] = {
        {"lnkYahooFinance", "Yahoo Finance"},
        {"lnkFinviz", "Finviz"},
        {"lnkGoogleFinance", "Google Finance"},
        {"lnkSeekingalpha", "Seekingalpha"},
        {"lnkDividata", "Dividata"},
        {"lnkGurufocus", "Gurufocus"},
        {"lnkSpreadsheet", "Spreadsheet"},
    };
    // Every link but the spreadsheet goes into siteLinks_ in this array's order.
    // ShowFinanceSiteLinks and FinanceSiteClick index FinanceSites() by position in siteLinks_, so
    // the two orders must match; the spreadsheet link falls through to the last branch of
    // LinkClicked.
    for (const auto &[name, caption] : sites) {
        const bool sheet = QLatin1String(name) == QLatin1String("lnkSpreadsheet");
        QToolButton *link = pane.AddLink(
            financial, QString::fromLatin1(name), QString::fromLatin1(caption), {},
            sheet ? ThemeIcon(QStringLiteral("x-office-spreadsheet"), QStyle::SP_FileIcon)
                  : ThemeIcon(QStringLiteral("internet-web-browser"), QStyle::SP_DriveNetIcon));
        if (!sheet)
            siteLinks_.push_back(link);
    }

    QWidget *contact = pane.AddGroup(QStringLiteral("grpContact"), QStringLiteral("Contact"));
    pane.AddWidget(contact, BuildContactBox());
}

// Send starts disabled and is switched by UpdateSendEnabled as the email or feedback text changes.
QWidget *TfrmMain::BuildContactBox()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("pnlContact"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 2, 0, 2);
    edtContactEmail_ = new QLineEdit(box);
    edtContactEmail_->setObjectName(QStringLiteral("edtContactEmail"));
    edtContactEmail_->setPlaceholderText(QStringLiteral("Your Email"));
    edtContactEmail_->setToolTip(QStringLiteral("Your Email"));
    memFeedback_ = new QPlainTextEdit(box);
    memFeedback_->setObjectName(QStringLiteral("memFeedback"));
    memFeedback_->setPlaceholderText(QStringLiteral("Feedback"));
    memFeedback_->setTabChangesFocus(true);
    memFeedback_->setFixedHeight(80);
    btnSend_ = new QPushButton(QStringLiteral("Send"), box);
    btnSend_->setObjectName(QStringLiteral("btnSend"));
    btnSend_->setEnabled(false);
    // Donations go to an address of the settings; without one the button is not shown.
    btnDonate_ = new QPushButton(QStringLiteral("Donate"), box);
    btnDonate_->setObjectName(QStringLiteral("btnDonate"));
    btnDonate_->hide();
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btnSend_, 1);
    buttons->addWidget(btnDonate_, 1);
    layout->addWidget(edtContactEmail_);
    layout->addWidget(memFeedback_);
    layout->addLayout(buttons);
    // The address is read and trimmed again on each click, so a changed setting counts without
    // rebuilding the box.
    connect(btnDonate_, &QPushButton::clicked, this, [this] {
        const std::string address(Trim(workspace_->Settings().DonateAddress()));
        if (IsWebAddress(address))
            interaction_->OpenInBrowser(address);
    });
    connect(edtContactEmail_, &QLineEdit::textChanged, this, &TfrmMain::UpdateSendEnabled);
    connect(memFeedback_, &QPlainTextEdit::textChanged, this, &TfrmMain::UpdateSendEnabled);
    connect(btnSend_, &QPushButton::clicked, this, &TfrmMain::btnSendClick);
    return box;
}

// Builds the portfolio panel from top to bottom: the greeting and market clock row, the legend
// strip with the holdings currency picker and menu, then the dashboard tabs with each page placed
// into the tab widget of its page code.
QWidget *TfrmMain::BuildPortfolioPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnlPortfolio"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 6, 6, 6);

    auto *top = new QHBoxLayout;
    lblGreeting_ = new QLabel(panel);
    lblGreeting_->setObjectName(QStringLiteral("lblGreeting"));
    QFont larger = lblGreeting_->font();
    // 15% larger than the default label font; a 10 point font becomes 11.5 points.
    larger.setPointSizeF(larger.pointSizeF() * 1.15);
    lblGreeting_->setFont(larger);
    top->addWidget(lblGreeting_, 1);
    // The greeting gives way first, so the clock always keeps room for its longest texts.
    lblGreeting_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblGreeting_->setMinimumWidth(0);
    // Each label's minimum width is the width of its widest sample text plus 4 pixels, so a
    // changing time such as 09:59 to 10:00 never shifts the row.
    const auto addLabel = [panel, top](const char *aName, const QString &aText, const QString &aWidest) {
        auto *label = new QLabel(aText, panel);
        label->setObjectName(QString::fromLatin1(aName));
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(aWidest) + 4);
        top->addWidget(label);
        return label;
    };
    addLabel("lblLocal", QStringLiteral("Local:"), QStringLiteral("Local:"));
    lblLocalTime_ = addLabel("lblLocalTime", QStringLiteral("--:--"), QStringLiteral("00:00"));
    top->addSpacing(8);
    addLabel("lblEDT", QStringLiteral("EDT:"), QStringLiteral("EDT:"));
    lblEasternTime_ = addLabel("lblEasternTime", QStringLiteral("--:--"), QStringLiteral("00:00"));
    top->addSpacing(8);
    lblTradingStart_ = addLabel("lblTradingStart", QString::fromLatin1(kTradingWillStart),
                                QString::fromLatin1(kTradingWillStart));
    // This label shows either the "will start" or the "will end" text, so it keeps the wider of
    // the two.
    lblTradingStart_->setMinimumWidth(std::max(
        lblTradingStart_->minimumWidth(),
        lblTradingStart_->fontMetrics().horizontalAdvance(QString::fromLatin1(kTradingWillEnd)) + 4));
    // The sample "000:00" leaves room for a countdown with a three-digit first part.
    lblCountdown_ = addLabel("lblCountdown", QStringLiteral("--:--"), QStringLiteral("000:00"));
    tmrEST_ = new QTimer(this);
    tmrEST_->setObjectName(QStringLiteral("tmrEST"));
    // 60,000 ms, one tick a minute; the timer is started by StartMarketClock, not here.
    tmrEST_->setInterval(60000);
    connect(tmrEST_, &QTimer::timeout, this, &TfrmMain::ClockTick);
    layout->addLayout(top);

    // The monthly pages carry their own legend (currency, "Ex Day", "Gross"); this strip holds what the
    // holdings list uses: its currency picker and its menu.
    auto *legend = new QWidget(panel);
    legend->setObjectName(QStringLiteral("pnlLegend"));
    auto *legendLayout = new QHBoxLayout(legend);
    legendLayout->setContentsMargins(0, 0, 0, 0);
    legendLayout->addStretch(1);
    btnHoldingsMenu_ = new QPushButton(QStringLiteral("Menu"), legend);
    QPushButton *holdingsMenu = btnHoldingsMenu_;
    holdingsMenu->setObjectName(QStringLiteral("btnHoldingsMenu"));
    holdingsMenu->setToolTip(QStringLiteral("Edit selected stock"));
    icbMyAssetsCurrency_ = MakeCurrencyPicker(QStringLiteral("icbMyAssetsCurrency"), legend);
    icbMyAssetsCurrency_->hide();
    // A new currency is stored for the workspace first, then the holdings money is redrawn in it.
    connect(icbMyAssetsCurrency_, &QComboBox::currentIndexChanged, this, [this](int aIndex) {
        MyAssetsCurrencyChanged(*workspace_, aIndex);
        ShowMyAssetsMoney();
    });
    legendLayout->addWidget(icbMyAssetsCurrency_);
    legendLayout->addWidget(holdingsMenu);
    // The transfer helper adds its entries to the same menu; the menu's batch actions are
    // collected so BatchDisplayChanged can disable them while a job runs.
    holdingsMenu_ = new HoldingsListMenu(*this, holdingsMenu);
    transfer_->AddHoldingsMenuItems(*holdingsMenu_->Menu());
    holdingsMenu->setMenu(holdingsMenu_->Menu());
    batchActions_.insert(batchActions_.end(), holdingsMenu_->BatchActions().begin(),
                         holdingsMenu_->BatchActions().end());
    layout->addWidget(legend);

    // One empty widget per kDashboardPages entry; the pages below are placed into
    // dashboard_->widget(n) by page code.
    dashboard_ = new QTabWidget(panel);
    dashboard_->setObjectName(QStringLiteral("dxLayoutControl1Group_Root"));
    dashboard_->setDocumentMode(true);
    for (const DashboardPage &page : kDashboardPages) {
        auto *widget = new QWidget(dashboard_);
        widget->setObjectName(QString::fromLatin1(page.objectName));
        dashboard_->addTab(widget, QString::fromLatin1(page.caption));
    }
    // Page 0 holds the overview, which lays out the stocks box and cash box it is given.
    auto *overviewLayout = new QHBoxLayout(dashboard_->widget(0));
    overviewLayout->setContentsMargins(0, 0, 0, 0);
    cashBox_ = new CashBoxPanel(*workspace_, clock_, *interaction_, dashboard_->widget(0));
    stocksBox_ = stocks_->BuildStocksBox(dashboard_->widget(0));
    overview_ = new OverviewPageWidget(*workspace_, clock_, myAssetsView_, {stocksBox_, cashBox_},
                                       dashboard_->widget(0));
    overviewLayout->addWidget(overview_);
    overview_->SetDividendIndex(&calculator_->Dividends());
    overview_->SetTransactionIndex(&calculator_->Transactions());
    overview_->SetInteraction(interaction_);
    connect(overview_, &OverviewPageWidget::OpenStockRequested, this, &TfrmMain::OpenStockFromListLine);
    connect(overview_, &OverviewPageWidget::RecheckRequested, this, &TfrmMain::RecheckWarningsClick);
    // The screener menu's import runs only once BuildListPanel has made the menu; the overview is
    // rebuilt either way.
    connect(overview_, &OverviewPageWidget::ImportListRequested, this, [this](bool aAutomatic) {
        if (screenerMenu_ != nullptr)
            screenerMenu_->ImportListClick(aAutomatic);
        overview_->Rebuild();
    });

    auto *assetsLayout = new QVBoxLayout(dashboard_->widget(1));
    assetsLayout->setContentsMargins(0, 4, 0, 0);
    // The holdings grid shows workspace_->cds through the My Assets columns and the shared
    // myAssetsView_.
    grdMyAssets_ = new DataGrid(workspace_->cds, MyAssetsList(), myAssetsView_, dashboard_->widget(1));
    grdMyAssets_->setObjectName(QStringLiteral("grdMyAssets"));
    assetsLayout->addWidget(grdMyAssets_);
    connect(grdMyAssets_, &DataGrid::LayoutChangedByUser, this, &TfrmMain::SaveGridLayouts);
    // The monthly pages convert through whatever rates object the main window has when they are built.
    const AmountConverter pageConverter
        = [this](double aAmount, DateTime aDay, std::string_view aCode, bool aOpposite) {
              // rates_ is read on every call, not when the page is built: before StartUp has taken
              // the rates the converter is empty and the amount comes back unchanged.
              const AmountConverter convert = MainThreadConverter(rates_.get());
              return convert ? convert(aAmount, aDay, aCode, aOpposite) : aAmount;
          };
    // Page codes: 2 history, 3 stocks diversity, 4 sectors diversity, 5 monthly dividends, 6
    // payment matrix, 7 ROI, 8 gain/loss, 9 increase; each page fills the whole of its tab.
    monthlyPage_ = new MonthlyDividendsPage(*workspace_, clock_, pageConverter, dashboard_->widget(5));
    (new QVBoxLayout(dashboard_->widget(5)))->addWidget(monthlyPage_);
    matrixPage_ = new PaymentMatrixPage(*workspace_, clock_, pageConverter, dashboard_->widget(6));
    (new QVBoxLayout(dashboard_->widget(6)))->addWidget(matrixPage_);
    historyPage_ = new DividendsHistoryPage(*workspace_, myAssetsView_, dashboard_->widget(2));
    (new QVBoxLayout(dashboard_->widget(2)))->addWidget(historyPage_);
    stocksPage_ = new StocksDiversityPage(*workspace_, dashboard_->widget(3));
    (new QVBoxLayout(dashboard_->widget(3)))->addWidget(stocksPage_);
    sectorsPage_ = new SectorsDiversityPage(*workspace_, dashboard_->widget(4));
    (new QVBoxLayout(dashboard_->widget(4)))->addWidget(sectorsPage_);
    gainLossPage_ = new GainLossPage(*workspace_, dashboard_->widget(8));
    (new QVBoxLayout(dashboard_->widget(8)))->addWidget(gainLossPage_);
    connect(matrixPage_, &PaymentMatrixPage::LayoutChangedByUser, this, &TfrmMain::SaveGridLayouts);
    connect(matrixPage_, &PaymentMatrixPage::OpenStockRequested, this, &TfrmMain::OpenStockFromListLine);
    roiPage_ = new RoiPageWidget(*workspace_, clock_, myAssetsView_, dashboard_->widget(7));
    roiPage_->SetDividendIndex(&calculator_->Dividends());
    (new QVBoxLayout(dashboard_->widget(7)))->addWidget(roiPage_);
    increasePage_ = new IncreasePage(*workspace_, clock_, myAssetsView_, dashboard_->widget(9));
    increasePage_->SetDividendIndex(&calculator_->Dividends());
    (new QVBoxLayout(dashboard_->widget(9)))->addWidget(increasePage_);
    // Every tab change, by the user or by setCurrentIndex, goes through the page handler.
    connect(dashboard_, &QTabWidget::currentChanged, this, &TfrmMain::dxLayoutControl1Group_RootTabChanging);
    layout->addWidget(dashboard_, 1);
    return panel;
}

// The screener panel: a bold title, the menu button and the screener grid over
// workspace_->cdsScreener through screenerView_.
QWidget *TfrmMain::BuildListPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnlList"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *bar = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Screener"), panel);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    bar->addWidget(title, 1);
    auto *menu = new QPushButton(QStringLiteral("Menu"), panel);
    menu->setObjectName(QStringLiteral("btnScreenerMenu"));
    menu->setToolTip(QStringLiteral("Edit selected stock"));
    bar->addWidget(menu);
    // Opened by hand: over an empty list it stays shut.
    screenerMenu_ = new ScreenerListMenu(*this, menu);
    transfer_->AddScreenerMenuItems(*screenerMenu_->Menu());
    batchActions_.insert(batchActions_.end(), screenerMenu_->BatchActions().begin(),
                         screenerMenu_->BatchActions().end());
    // The menu is popped up from the click handler, not attached to the button, which leaves
    // ScreenerListMenu to decide whether it opens.
    connect(menu, &QPushButton::clicked, this, [this, menu] { screenerMenu_->Popup(menu); });
    layout->addLayout(bar);
    grdScreener_ = new DataGrid(workspace_->cdsScreener, ScreenerList(), screenerView_, panel);
    grdScreener_->setObjectName(QStringLiteral("grdScreener"));
    layout->addWidget(grdScreener_, 1);
    connect(grdScreener_, &DataGrid::LayoutChangedByUser, this, &TfrmMain::SaveGridLayouts);
    // Both grids exist by now, because the constructor builds the portfolio panel before this one.
    stocks_->ConnectDoubleClicks(*grdMyAssets_, *grdScreener_);
    return panel;
}

// Tab 0 is the web pane placeholder and tab 1 the spreadsheet; LinkClicked chooses between them by
// the link's object name.
QWidget *TfrmMain::BuildInformationPanel()
{
    auto *panel = new QTabWidget;
    panel->setObjectName(QStringLiteral("pnlInformation"));
    panel->setDocumentMode(true);
    auto *web = new QWidget(panel);
    web->setObjectName(QStringLiteral("wbFinancial"));
    auto *sheet = new SpreadsheetPane(*interaction_, panel);
    panel->addTab(web, QStringLiteral("Financial"));
    panel->addTab(sheet, QStringLiteral("Spreadsheet"));
    return panel;
}

// A read-only text with the data folder's path followed by the release notes.
QWidget *TfrmMain::BuildChangeLogPanel()
{
    auto *notes = new QPlainTextEdit;
    notes->setObjectName(QStringLiteral("pnlChangeLog"));
    notes->setReadOnly(true);
    // Which folder holds the data is worth knowing when it is not beside the program (an installed program
    // keeps it in the user's data home).
    notes->setPlainText(QStringLiteral("Data folder: ") + ToQString(workspace_->Folder().Root().string())
                        + QStringLiteral("\n\n") + QString::fromUtf8(kReleaseNotes));
    return notes;
}

// A Panel value is used directly as an index into panels_, in the order the constructor added
// them.
QWidget *TfrmMain::PanelWidget(Panel aPanel) const
{
    return panels_->widget(static_cast<int>(aPanel));
}

TfrmMain::Panel TfrmMain::CurrentPanel() const
{
    return static_cast<Panel>(panels_->currentIndex());
}

void TfrmMain::ShowPanel(Panel aPanel)
{
    panels_->setCurrentIndex(static_cast<int>(aPanel));
}

QString TfrmMain::Greeting() const
{
    return lblGreeting_->text();
}

// Runs the start-up sequence and then hands its results to the window. The sequence calls
// ratesReady with the exchange rates, which applies the web options from the now-open settings,
// creates the market readers, gives the batch engine real worker steps and lets the overview
// convert. startingUp_ is true only during Run, so a job that ends then is refreshed by
// PageToRefreshAfterBatch with that knowledge. The rates are then taken over and given to every
// converter.
StartupSequence::Outcome TfrmMain::StartUp()
{
    const auto ratesReady = [this](ExchangeRates &aRates) {
        // The settings are open from here on, before the first request: the web's own limits come from them.
        if (ownWeb_)
            ownWeb_->SetOptions(CurlOptions::FromSettings(workspace_->Settings()));
        readers_ = std::make_unique<MarketReaders>(
            *web_, SourceAddresses::FromSettings(workspace_->Settings()), aRates, clock_, interaction_);
        batch_->SetSteps(MakeWorkerSteps(*readers_, workspace_->cdsDividendHistory));
        // The start page may be the overview, drawn before the start-up hands the rates over.
        overview_->SetConverter(MainThreadConverter(&aRates));
    };
    StartupSequence sequence(*workspace_, *interaction_, clock_, *this, *reporter_,
                             {*calculator_, *web_, batch_.get(), ratesReady}, programFileName_);
    if (ownInteraction_)
        ownInteraction_->ProgressWindow().SetOwnTaskbarEntry(true);
    startingUp_ = true;
    const StartupSequence::Outcome outcome = sequence.Run();
    startupError_ = sequence.Error();
    startingUp_ = false;
    if (ownInteraction_)
        ownInteraction_->ProgressWindow().SetOwnTaskbarEntry(false);
    rates_ = sequence.TakeExchangeRates();
    portfolioNav_->Start();
    cashBox_->SetConverter(MainThreadConverter(rates_.get()));
    overview_->SetConverter(MainThreadConverter(rates_.get()));
    ShowMyAssetsMoney();
    settingsPage_->ExchangeRateBox().SetRates(rates_.get());
    settingsPage_->SetCalculatorConverter(MainThreadConverter(rates_.get()));
    // The import window is queued to the event loop, so it opens after StartUp has returned; it
    // runs only when the opening wizard asked for an import and the window is to be shown.
    if (importAfterStart_ && outcome == StartupSequence::Outcome::ShowWindow) {
        importAfterStart_ = false;
        QTimer::singleShot(0, transfer_, &PortfolioTransfer::OpenImportWindow);
    }
    return outcome;
}

// Runs only at the first show. Settings that never opened leave the stored position at its
// defaults; with no primary screen a 1000 by 720 area is assumed. A maximised placement only sets
// the window state; otherwise the placement's rectangle is applied.
void TfrmMain::RestoreWindowPosition()
{
    if (!firstTimeActivate_)
        return;
    firstTimeActivate_ = false;
    WindowPosition stored;
    try {
        stored = workspace_->Settings().ApplicationPosition();
    } catch (const std::logic_error &) {
        // The settings never opened (an error at start): the defaults hold.
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1000, 720);
    const WindowPlacement placement = perennia::RestoreWindowPosition(stored, area.width(), area.height());
    if (placement.maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    setGeometry(placement.left, placement.top, placement.width, placement.height);
}

void TfrmMain::showEvent(QShowEvent *aEvent)
{
    RestoreWindowPosition();
    QMainWindow::showEvent(aEvent);
}

// True while the batch engine is processing; this is what shows the Processing link.
bool TfrmMain::BatchLinkVisible() const
{
    return batch_->Processing();
}

// Rechecks the given symbols through the batch engine, with a wait that shows "Re-checking
// dividends..." and keeps the engine pumping. An exception goes to the bug report handler, and the
// overview is rebuilt whether the recheck failed or not.
void TfrmMain::RecheckWarningsClick(const QStringList &aSymbols)
{
    std::vector<std::string> symbols;
    for (const QString &symbol : aSymbols)
        symbols.push_back(ToStdString(symbol));
    try {
        RecheckWarnings(symbols, *batch_, *workspace_, *interaction_, [this] {
            WaitWhileBatchRuns(
                *workspace_, *interaction_, [] { return std::string("Re-checking dividends..."); },
                [this] { batch_->Pump(); });
        });
    } catch (const std::exception &error) {
        reporter_->BugReportHandler(error.what());
    }
    overview_->Rebuild();
}

// Replaces the constructor's default refresh, which only rebuilds the page shown.
void TfrmMain::SetPageRefresh(std::function<void(int)> aRefresh)
{
    refreshPage_ = std::move(aRefresh);
}

Portfolios *TfrmMain::PortfolioCore() const
{
    return portfolioNav_ != nullptr ? portfolioNav_->Core() : nullptr;
}

// Does nothing while no refresh function is set.
void TfrmMain::RefreshPage(int aPageCode)
{
    if (refreshPage_)
        refreshPage_(aPageCode);
}

// aCommand is a BatchCommand value passed as int; an exception from starting the command goes to
// the bug report handler rather than out of the slot.
void TfrmMain::StartBatchCommand(int aCommand)
{
    try {
        RunBatchCommand(static_cast<BatchCommand>(aCommand), *batch_, *workspace_, myAssetsView_,
                        screenerView_, *interaction_);
    } catch (const std::exception &error) {
        reporter_->BugReportHandler(error.what());
    }
}

// Called on every change of the batch display, with aFinished null, and once more with the
// finished job. While a job runs the Processing link shows its caption and Add New, the settings
// updates and all collected menu actions are disabled. When portfolio switching is not allowed
// only the current portfolio's link stays enabled: with portfolios A and B and A current, B is
// disabled.
void TfrmMain::BatchDisplayChanged(const BatchJob *aFinished)
{
    const bool processing = batch_->Processing();
    dxNavBar1Processing_->setText(ToQString(batch_->Caption()));
    dxNavBar1Processing_->setVisible(processing);
    lnkAddNew_->setEnabled(!processing);
    settingsPage_->SetUpdatesEnabled(!processing);
    for (QAction *entry : batchActions_)
        entry->setEnabled(!processing);
    // The portfolio cannot change under a running batch.
    const QString current = ToQString(workspace_->Settings().LastPortfolio());
    const bool switching = batch_->PortfolioSwitchingAllowed();
    for (QToolButton *link : PortfolioLinks())
        link->setEnabled(switching || link->text() == current);
    lnkAllPortfolios_->setEnabled(switching);
    if (aFinished == nullptr)
        return;
    ShowLastUpdateTimes();
    // Whether and which page to refresh comes from the job's mode, the tab shown, whether the list
    // panel is up and whether start-up is still running.
    const std::optional<int> page = PageToRefreshAfterBatch(aFinished->mode, dashboard_->currentIndex(),
                                                            CurrentPanel() == Panel::List, startingUp_);
    if (page && refreshPage_)
        refreshPage_(*page);
}

// Asks before closing while a batch runs, and a refusal keeps the window open. A maximised window
// stores its normal geometry, so restoring brings back the unmaximised size; the fields go in the
// order x, y, height, width. An error while saving or copying the data folder is reported and the
// window still closes.
void TfrmMain::closeEvent(QCloseEvent *aEvent)
{
    if (BatchLinkVisible() && !ConfirmCloseDuringBatch(*workspace_, *interaction_)) {
        aEvent->ignore();
        return;
    }
    try {
        GlobalSettings &settings = workspace_->Settings();
        const QRect normal = isMaximized() ? normalGeometry() : geometry();
        settings.SetApplicationPosition(
            WindowPosition{normal.x(), normal.y(), normal.height(), normal.width(), isMaximized()});
        CopyDataFolderAtShutdown(*workspace_, *interaction_);
    } catch (const std::exception &error) {
        reporter_->BugReportHandler(error.what());
    }
    aEvent->accept();
}

std::vector<QToolButton *> TfrmMain::PortfolioLinks() const
{
    return portfolioNav_->Links();
}

// Checks in order: portfolio links and All Portfolios, then Settings and Add New, which record
// start page code 11 (the settings panel in ShowStartPage) and refresh the backup list, Add New
// also selecting the settings link and creating a new portfolio tab. Then Manage, the screener
// view links, the About links and the finance sites; any other link, such as the spreadsheet link,
// opens the information panel.
void TfrmMain::LinkClicked(QToolButton *aLink)
{
    if (aLink->property(kPortfolioProperty).isValid() || aLink == lnkAllPortfolios_) {
        PortfolioLinkClick(aLink);
    } else if (aLink == lnkSettings_ || aLink == lnkAddNew_) {
        workspace_->Settings().SetStartApplicationWith(11);
        settingsPage_->Backups().RefreshBackupList();
        ShowPanel(Panel::Settings);
        if (aLink == lnkAddNew_) {
            navigation_->Select(lnkSettings_);
            portfolioNav_->pcPortfoliosNewTabCreate();
        }
    } else if (aLink == lnkManage_) {
        ShowPanel(Panel::List);
        views_->ManageClick();
    } else if (views_->IsViewLink(aLink)) {
        views_->HandleViewClick(aLink);
    } else if (aLink == lnkChangeLog_) {
        ShowPanel(Panel::ChangeLog);
    } else if (aLink == lnkNewMessage_) {
        ShowServerMessage();
    } else if (aLink == lnkNewVersion_) {
        NewVersionClick();
    } else if (std::find(siteLinks_.begin(), siteLinks_.end(), aLink) != siteLinks_.end()) {
        FinanceSiteClick(aLink);
    } else {
        ShowPanel(Panel::Information);
        auto *information = static_cast<QTabWidget *>(PanelWidget(Panel::Information));
        information->setCurrentIndex(aLink->objectName() == QStringLiteral("lnkSpreadsheet") ? 1 : 0);
    }
}

// After the portfolio is switched, the dashboard page shown is refreshed for it.
void TfrmMain::PortfolioLinkClick(QToolButton *aLink)
{
    portfolioNav_->PortfolioLinkClick(aLink);
    ShowPanel(Panel::Portfolio);
    dxLayoutControl1Group_RootTabChanging(dashboard_->currentIndex());
}

// Does nothing when no tab is current (index -1) or no portfolio is open. Otherwise it refreshes
// the greeting with the local hour, shows the currency picker and holdings menu only where
// ChromeOfPage asks, records the page as the one to start with and rebuilds the page of that code.
void TfrmMain::dxLayoutControl1Group_RootTabChanging(int aPage)
{
    if (aPage < 0 || !workspace_->HasPortfolio())
        return;
    GlobalSettings &settings = workspace_->Settings();
    lblGreeting_->setText(
        ToQString(GreetingLine(HourOf(clock_.NowLocal()), settings.YourName(), settings.LastPortfolio())));
    // The monthly legend with its boxes is part of the two monthly pages, so it comes and goes with them.
    const PageChrome chrome = ChromeOfPage(aPage);
    icbMyAssetsCurrency_->setVisible(chrome.myAssetsCurrency);
    btnHoldingsMenu_->setVisible(chrome.holdingsMenu);
    RecordDashboardPage(*workspace_, aPage);
    if (aPage == 0)
        overview_->Rebuild();
    if (aPage == 1) {
        // My Assets: the list takes the focus with its first row chosen.
        grdMyAssets_->Table()->clearSelection();
        grdMyAssets_->Table()->setFocus();
        grdMyAssets_->FocusFirstRow();
    }
    if (aPage == 5)
        monthlyPage_->Rebuild();
    if (aPage == 6)
        matrixPage_->Rebuild();
    if (aPage == 2)
        historyPage_->Rebuild();
    if (aPage == 3)
        stocksPage_->Rebuild();
    if (aPage == 4)
        sectorsPage_->Rebuild();
    if (aPage == 8)
        gainLossPage_->Rebuild();
    if (aPage == 7)
        roiPage_->Rebuild();
    if (aPage == 9)
        increasePage_->Rebuild();
}

void TfrmMain::OpenStockFromListLine(const QString &aSymbol)
{
    stocks_->OpenEditStock(ToStdString(aSymbol));
}

// Applies the included-portfolio choice, then shows the dashboard for it.
void TfrmMain::IncludedPortfolioClick(QAction *aItem)
{
    portfolioNav_->IncludedPortfolioClick(aItem);
    ShowPanel(Panel::Portfolio);
    dxLayoutControl1Group_RootTabChanging(dashboard_->currentIndex());
}

// LoadingSettings is set only while the editors are filled, so anything reading the flag can tell
// filling from editing. The commission plan is then reapplied to the new holdings, and a colouring
// error is shown, not thrown.
void TfrmMain::PortfolioOpened()
{
    workspace_->LoadingSettings = true;
    LoadSettingsIntoEditors();
    LoadPortfolioSettingsIntoEditors();
    workspace_->LoadingSettings = false;
    ShowLastUpdateTimes();
    CommissionPlanSaved();
    // The colouring rules are the program's, not the portfolio's: the newly opened holdings take them too.
    try {
        SetupColoring(*workspace_, false);
    } catch (const std::exception &error) {
        interaction_->ShowMessage(error.what());
    }
    // Refreshing the dashboard records it as the page to start with, which it is only while it is shown.
    if (CurrentPanel() == Panel::Portfolio)
        dxLayoutControl1Group_RootTabChanging(dashboard_->currentIndex());
}

// Send is enabled only with non-blank feedback and an email that IsValidEmail accepts.
void TfrmMain::UpdateSendEnabled()
{
    btnSend_->setEnabled(!memFeedback_->toPlainText().trimmed().isEmpty()
                         && IsValidEmail(ToStdString(edtContactEmail_->text())));
}

// Stores the trimmed email, marks feedback as pending, clears the box and hands the text to the
// bug report handler.
void TfrmMain::btnSendClick()
{
    workspace_->Settings().SetEmail(ToStdString(edtContactEmail_->text().trimmed()));
    workspace_->FeedbackPending = true;
    const std::string feedback = ToStdString(memFeedback_->toPlainText());
    memFeedback_->clear();
    reporter_->BugReportHandler(feedback);
}

// Shows the workspace's server message in a modal box.
void TfrmMain::ShowServerMessage()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Important Message"),
                    ToQString(workspace_->ServerMessage), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("frmImportantMessage"));
    box.exec();
}

// Each tab's visibility comes from the settings by its page code.
void TfrmMain::ApplyDashboardPageVisibility()
{
    GlobalSettings &settings = workspace_->Settings();
    for (int page = 0; page < dashboard_->count(); ++page)
        dashboard_->setTabVisible(page, settings.PortfolioTabShown(page));
}

// Every holding is recalculated, since the alternative yields depend on the sale commission.
void TfrmMain::CommissionPlanSaved()
{
    // The holdings' alternative yields follow the plan's sale commission.
    calculator_->SetSaleCommission(PlanSaleCommission(settingsPage_->Commissions().Plan()));
    workspace_->cds.RecalculateAll();
}

// The 100 ms delay lets the state change settle before the tooltip is hidden.
void TfrmMain::ApplicationStateChanged(Qt::ApplicationState aState)
{
    // A hint left showing would otherwise float above whatever window the person switched to.
    if (aState != Qt::ApplicationActive)
        QTimer::singleShot(100, this, [] { QToolTip::hideText(); });
}

// The screener, holdings and payment matrix layouts are saved together whenever any one changes.
void TfrmMain::SaveGridLayouts()
{
    SaveGrid(*workspace_, grdScreener_->Layout(), grdMyAssets_->Layout(), matrixPage_->Layout());
}

// StartupWindow

void TfrmMain::StartMarketClock()
{
    // One tick at once, so the labels do not show "--:--" for the first minute.
    ClockTick();
    tmrEST_->start();
}

// Copies the four texts of one market clock reading into the clock labels.
void TfrmMain::ClockTick()
{
    const ClockReading reading = ReadMarketClock(clock_);
    lblLocalTime_->setText(ToQString(reading.local));
    lblEasternTime_->setText(ToQString(reading.eastern));
    lblTradingStart_->setText(ToQString(reading.label));
    lblCountdown_->setText(ToQString(reading.countdown));
}

// A site link shows only when its address setting is non-empty; links and sites are paired by
// position, up to the shorter list.
void TfrmMain::ShowFinanceSiteLinks()
{
    for (size_t i = 0; i < siteLinks_.size() && i < FinanceSites().size(); ++i)
        siteLinks_[i]->setVisible(!SiteAddressSetting(workspace_->Settings(), FinanceSites()[i]).empty());
}

// The clicked link's position in siteLinks_ picks the site. The page opened is for the ticker of
// the screener's current row; an empty screener gets a message instead, and no address from
// SymbolPageAddress opens nothing.
void TfrmMain::FinanceSiteClick(QToolButton *aLink)
{
    const auto at = std::find(siteLinks_.begin(), siteLinks_.end(), aLink) - siteLinks_.begin();
    const FinanceSite &site = FinanceSites()[static_cast<size_t>(at)];
    if (workspace_->cdsScreener.IsEmpty()) {
        interaction_->ShowMessage("First import stocks into the application");
        return;
    }
    const std::optional<std::string> address = SymbolPageAddress(
        SiteAddressSetting(workspace_->Settings(), site), workspace_->cdsScreener.AsString("ticker"));
    if (address)
        interaction_->OpenInBrowser(*address);
}

// Checks at once, with a progress window; a missing update address is reported, and only a newer
// version shows the link.
void TfrmMain::CheckVersionNow()
{
    interaction_->ShowProgress("Checking version...");
    const VersionCheck check
        = CheckForNewVersion(*web_->NewClient(), SourceAddresses::FromSettings(workspace_->Settings()));
    interaction_->HideProgress();
    // A failed or unusable answer changes nothing, as at start-up.
    if (check.outcome == VersionCheck::Outcome::NoAddress)
        interaction_->ShowMessage(kNoUpdateAddress);
    else if (check.newer)
        ShowNewVersionLink(check.latest);
}

// Keeps the version number for NewVersionClick.
void TfrmMain::ShowNewVersionLink(int aLatest)
{
    latestVersion_ = aLatest;
    lnkNewVersion_->show();
}

// Without a download page the message adds a hint on where to set one and no browser opens.
void TfrmMain::NewVersionClick()
{
    const std::optional<std::string> page = DownloadPage(workspace_->Settings());
    interaction_->ShowMessage(
        NewVersionText(latestVersion_)
        + (page ? "" : " Set a download page ([Sources] DownloadPage) to open it here."));
    if (page)
        interaction_->OpenInBrowser(*page);
}

void TfrmMain::AddPortfolioLink(const std::string &aName)
{
    portfolioNav_->AddPortfolioLink(ToQString(aName));
}

// The wizard's services include the desktop shortcut maker and a list import; an exception from
// the import is shown and reported to the wizard as NotRun.
std::unique_ptr<TfrmOpening> TfrmMain::MakeOpeningWizard(const std::vector<std::string> &aPortfolios)
{
    OpeningServices services{*workspace_, *interaction_, aPortfolios, [] { return CreateDesktopShortcut(); },
                             [this] {
                                 const ScreenerListServices list{*workspace_, *interaction_, clock_, [this] {
                                                                     return BatchLinkVisible();
                                                                 }};
                                 try {
                                     return ImportCorvinList(list, *web_);
                                 } catch (const std::exception &error) {
                                     interaction_->ShowMessage(error.what());
                                     return ListImportOutcome::NotRun;
                                 }
                             }};
    return TfrmOpening::CreateOpening(std::move(services), this);
}

// A runner set here is used instead of exec, so the wizard can be driven without a modal loop.
void TfrmMain::SetOpeningWizardRunner(std::function<void(TfrmOpening &)> aRunner)
{
    openingRunner_ = std::move(aRunner);
}

// Returns nothing unless the wizard ended AllGood and created a portfolio; otherwise its name and
// how it is to start.
std::optional<PortfolioNavigation::Created>
TfrmMain::ShowOpeningWizard(const std::vector<std::string> &aPortfolios)
{
    const auto wizard = MakeOpeningWizard(aPortfolios);
    if (openingRunner_)
        openingRunner_(*wizard);
    else
        wizard->exec();
    if (!wizard->AllGood() || !wizard->Created())
        return std::nullopt;
    return PortfolioNavigation::Created{*wizard->Created(), wizard->Start()};
}

// Opens the created portfolio and, when its start is Import, sets importAfterStart_ for StartUp to
// act on.
std::optional<std::string> TfrmMain::RunOpeningWizard()
{
    const auto created = ShowOpeningWizard({});
    if (!created)
        return std::nullopt;
    workspace_->OpenPortfolio(created->name);
    // The import window works on the open portfolio with the market readers, which the start-up makes.
    importAfterStart_ = created->start == PortfolioStart::Import;
    return created->name;
}

void TfrmMain::PointWebPaneAtLandingPage()
{
    // The built-in web pane comes with the site browsing of the market work.
}

void TfrmMain::SetAllPortfoliosLinkVisible(bool aVisible)
{
    lnkAllPortfolios_->setVisible(aVisible);
}

void TfrmMain::SelectPortfolioTab(const std::string &aName)
{
    settingsPage_->SelectPortfolioTab(ToQString(aName));
}

// Fills the contact box, the Donate button's visibility, the settings page, the cash box and the
// holdings currency, then applies tab and finance link visibility.
void TfrmMain::LoadSettingsIntoEditors()
{
    GlobalSettings &settings = workspace_->Settings();
    edtContactEmail_->setText(ToQString(settings.Email()));
    btnDonate_->setVisible(IsWebAddress(Trim(settings.DonateAddress())));
    settingsPage_->LoadSettings();
    cashBox_->LoadSettings();
    icbMyAssetsCurrency_->setCurrentIndex(ReadLegendChoices(*workspace_).myAssetsCurrency);
    ApplyDashboardPageVisibility();
    ShowFinanceSiteLinks();
}

// Needs an open portfolio; the texts follow the date format of the settings.
void TfrmMain::ShowLastUpdateTimes()
{
    if (!workspace_->HasPortfolio())
        return;
    const int format = workspace_->Settings().DateFormat();
    settingsPage_->ShowLastUpdateTimes(ToQString(LastPricesUpdateText(workspace_->Portfolio(), format)),
                                       ToQString(LastDividendsUpdateText(workspace_->Portfolio(), format)));
}

void TfrmMain::LoadPortfolioSettingsIntoEditors()
{
    // The monthly pages load their legend as they are built.
    overview_->LoadSettings();
    settingsPage_->LoadPortfolioSettings();
}

void TfrmMain::ResetCalculatorChoices()
{
    settingsPage_->ResetCalculatorChoices();
}

void TfrmMain::LoadDisplaySettingsIntoEditors()
{
    ApplyMoneyFormats();
}

void TfrmMain::FillIsraeliPicker(const std::vector<std::string> &aFullNames)
{
    stocks_->FillIsraeliPicker(aFullNames);
    stocks_->ShowIsraeliPicker(workspace_->Settings().IsraeliMode());
}

void TfrmMain::ShowRateLabels(const std::vector<RateLabel> &aLabels)
{
    settingsPage_->ExchangeRateBox().ShowLabels(aLabels);
}

void TfrmMain::UpdateFiltersList()
{
    views_->UpdateFiltersList();
}

// Joins the problems one per line and shows them in one message, if there are any.
void TfrmMain::ReapplyConditionalFormatting()
{
    const ColouringOutcome outcome = perennia::ReapplyConditionalFormatting(*workspace_);
    std::string message;
    for (const std::string &problem : outcome.problems)
        message += (message.empty() ? "" : "\n") + problem;
    if (!message.empty())
        interaction_->ShowMessage(message);
}

// Without stored layouts the two lists fit their columns when first shown; otherwise each grid
// gets its stored layout applied over its default one.
void TfrmMain::RestoreGridLayouts(bool aStoredLayoutsExist)
{
    if (!aStoredLayoutsExist) {
        grdScreener_->FitColumnsWhenShown();
        grdMyAssets_->FitColumnsWhenShown();
        return;
    }
    grdScreener_->ApplyLayout(
        RestoreGridLayout(grdScreener_->List().DefaultLayout(), LoadGridLayout(*workspace_, kScreenerGrid)));
    grdMyAssets_->ApplyLayout(
        RestoreGridLayout(grdMyAssets_->List().DefaultLayout(), LoadGridLayout(*workspace_, kPortfolioGrid)));
    matrixPage_->ApplyLayout(
        RestoreGridLayout(PaymentMatrixPage::DefaultLayout(), LoadGridLayout(*workspace_, kMatrixGrid)));
}

void TfrmMain::FocusFirstScreenerRow()
{
    grdScreener_->FocusFirstRow();
}

void TfrmMain::ShowServerMessageLink()
{
    lnkNewMessage_->show();
}

// The menu is rebuilt from scratch, one checkable entry per portfolio.
void TfrmMain::BuildAllPortfoliosMenu(const std::vector<std::pair<std::string, bool>> &aItems)
{
    allPortfoliosMenu_->clear();
    for (const auto &[name, checked] : aItems) {
        QAction *item = allPortfoliosMenu_->addAction(ToQString(name));
        item->setCheckable(true);
        item->setChecked(checked);
    }
}

// The holdings columns are rebuilt so hiding the totals' cents takes effect, then the money is
// redrawn.
void TfrmMain::ApplyMoneyFormats()
{
    const bool hideCents = workspace_->HasPortfolio() && workspace_->Portfolio().HideTotalsCents();
    grdMyAssets_->Model().SetList(MyAssetsList(hideCents));
    ShowMyAssetsMoney();
    settingsPage_->ApplyMoneyFormats();
}

// Needs an open portfolio. A picker with nothing chosen (index -1) counts as 0; before the rates
// exist the converter is empty; amounts are taken at the day before today.
void TfrmMain::ShowMyAssetsMoney()
{
    if (!workspace_->HasPortfolio())
        return;
    const Date today = clock_.Today();
    grdMyAssets_->Model().SetHoldingsDisplay(
        MoneyDisplay{workspace_->Portfolio().HideTotalsCents(),
                     std::max(0, icbMyAssetsCurrency_->currentIndex()),
                     rates_ ? MainThreadConverter(rates_.get()) : AmountConverter{}, Date{today.day - 1},
                     workspace_->Portfolio().CommissionsCurrency()},
        today);
}

// Only the two list grids take the date format here; the dashboard pages are rebuilt by the
// caller.
void TfrmMain::SelectDateFormat(int aFormat)
{
    grdScreener_->Model().SetCellOptions(CellTextOptions{aFormat});
    grdMyAssets_->Model().SetCellOptions(CellTextOptions{aFormat});
}

// Code 10 opens the screener's Default view and code 11 the settings; any other code selects the
// current portfolio's link and shows that dashboard page, clamped to the tabs, so 15 becomes 9 and
// -3 becomes 0. When the page is already current, setCurrentIndex would not fire currentChanged,
// so the handler is called directly.
void TfrmMain::ShowStartPage(int aPageCode)
{
    if (aPageCode == 10) {
        // The screener opens on its "Default" view, as its link does.
        navigation_->Select(lnkDefault_);
        ShowPanel(Panel::List);
        views_->HandleViewClick(lnkDefault_);
        return;
    }
    if (aPageCode == 11) {
        navigation_->Select(lnkSettings_);
        LinkClicked(lnkSettings_);
        return;
    }
    const std::string current = workspace_->Settings().LastPortfolio();
    for (QToolButton *link : PortfolioLinks()) {
        if (ToStdString(link->text()) == current)
            navigation_->Select(link);
    }
    ShowPanel(Panel::Portfolio);
    const int page = std::clamp(aPageCode, 0, dashboard_->count() - 1);
    if (dashboard_->currentIndex() == page)
        dxLayoutControl1Group_RootTabChanging(page);
    else
        dashboard_->setCurrentIndex(page);
}

// Left empty because Qt keeps a maximised window's normal geometry itself.
void TfrmMain::KeepNormalGeometry()
{
    // Qt keeps the normal size of a maximised window by itself, so restoring returns to it.
}

} // namespace perennia
