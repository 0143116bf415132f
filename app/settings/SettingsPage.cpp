/*
 * Builds the "Tools & Settings" page. On the left is a tab widget: the fixed General tab holds the
 * program-wide settings, and one tab per portfolio shares a single portfolio-settings panel that
 * is moved onto whichever portfolio tab is shown. On the right are the calculator boxes, which all
 * hold a reference to one CalculatorContext; the main window fills in the context's converter,
 * income source and find-text callback later through the setters. Editors write through the
 * Write/Save helpers, while the two Load methods set workspace_.LoadingSettings around filling
 * them. Signals tell the main window about changes that need work outside the page.
 */
#include "SettingsPage.h"

#include "BackupBox.h"
#include "CalculatorContext.h"
#include "CommissionPlanBox.h"
#include "DividendsForYearBox.h"
#include "ExchangeRatesBox.h"
#include "PortfolioBalanceBox.h"
#include "QuickCalculatorBox.h"
#include "SourcesBox.h"
#include "TimeToFreedomBox.h"
#include "WhenCanIPurchaseBox.h"

#include <DividendHistory.h>
#include <Ports.h>
#include <Settings.h>
#include <SettingsSwitches.h>
#include <Workspace.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "QtText.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace perennia {
namespace {

// The dashboard pages in layout order (page codes 0-9).
constexpr const char *kDashboardPageCaptions[] = {
    "Overview",          "My Assets",         "Dividends History",     "Stocks Diversity",
    "Sectors Diversity", "Monthly Dividends", "Yearly Payment Matrix", "ROI",
    "Gain/Loss",         "Increase",
};

} // namespace

SettingsPage::SettingsPage(Workspace &aWorkspace, const Clock &aClock, Interaction &aInteraction,
                           const GridView &aMyAssets, DividendIndex *aDividends, QWidget *aParent)
    : QWidget(aParent)
    , workspace_(aWorkspace)
    , interaction_(aInteraction)
    , clock_(aClock)
{
    // The page's own object name; each child widget also gets a fixed object name below.
    setObjectName(QStringLiteral("pnlSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *title = new QLabel(QStringLiteral("Tools & Settings"), this);
    QFont bold = title->font();
    bold.setBold(true);
    // The title is bold and 15% larger than the label's default font.
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title->setFont(bold);
    layout->addWidget(title);

    pcPortfolios_ = new QTabWidget(this);
    pcPortfolios_->setObjectName(QStringLiteral("pcPortfolios"));
    pcPortfolios_->addTab(BuildGeneralTab(), QStringLiteral("General"));
    pcPortfolios_->setTabsClosable(true);
    // Tab 0 is General and can never be closed, so its close button is removed on both sides of
    // the tab.
    pcPortfolios_->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    pcPortfolios_->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    connect(pcPortfolios_, &QTabWidget::tabCloseRequested, this, &SettingsPage::PortfolioTabCloseRequested);
    // The "+" corner button only asks for a new portfolio by signal; the tab itself is added later
    // through AddPortfolioTab.
    auto *newTab = new QToolButton(pcPortfolios_);
    newTab->setObjectName(QStringLiteral("btnNewPortfolioTab"));
    newTab->setText(QStringLiteral("+"));
    newTab->setAutoRaise(true);
    newTab->setToolTip(QStringLiteral("Add a new portfolio"));
    pcPortfolios_->setCornerWidget(newTab, Qt::TopRightCorner);
    connect(newTab, &QToolButton::clicked, this, &SettingsPage::NewPortfolioTabRequested);
    // The one portfolio panel is parked hidden on the tab widget until a portfolio tab is chosen.
    portfolioBox_ = BuildPortfolioBox();
    portfolioBox_->setParent(pcPortfolios_);
    portfolioBox_->hide();
    // Connected after General is added, so adding it runs no tab-change handler.
    connect(pcPortfolios_, &QTabWidget::currentChanged, this, &SettingsPage::pcPortfoliosChange);

    // Created before the calculator boxes, which keep a reference to it. The three empty members
    // are the converter, the 365-day income source and the find-text callback, which the Set
    // methods fill in later.
    calculators_.reset(
        new CalculatorContext{aWorkspace, aClock, aInteraction, aMyAssets, aDividends, {}, {}, {}});
    auto *toolsArea = new QScrollArea(this);
    toolsArea->setObjectName(QStringLiteral("sbTools"));
    toolsArea->setWidgetResizable(true);
    toolsArea->setFrameShape(QFrame::NoFrame);
    auto *toolsPanel = new QWidget(toolsArea);
    auto *tools = new QVBoxLayout(toolsPanel);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->addWidget(new QuickCalculatorBox(toolsPanel));
    // These four boxes are kept as members because the page's methods call into them; the quick
    // calculator needs no further calls.
    timeToFreedom_ = new TimeToFreedomBox(*calculators_, toolsPanel);
    tools->addWidget(timeToFreedom_);
    balance_ = new PortfolioBalanceBox(*calculators_, toolsPanel);
    tools->addWidget(balance_);
    purchase_ = new WhenCanIPurchaseBox(*calculators_, toolsPanel);
    tools->addWidget(purchase_);
    dividendsForYear_ = new DividendsForYearBox(*calculators_, toolsPanel);
    tools->addWidget(dividendsForYear_);
    // The stretch keeps the boxes at the top of the tools column.
    tools->addStretch(1);
    toolsArea->setWidget(toolsPanel);

    // The settings scroll like the tools beside them, so that the boxes they hold never make the window's
    // smallest size taller.
    auto *settingsArea = new QScrollArea(this);
    settingsArea->setObjectName(QStringLiteral("sbSettings"));
    settingsArea->setWidgetResizable(true);
    settingsArea->setFrameShape(QFrame::NoFrame);
    settingsArea->setWidget(pcPortfolios_);

    auto *columns = new QHBoxLayout;
    // The settings column gets three parts of the width and the tools column two.
    columns->addWidget(settingsArea, 3);
    columns->addWidget(toolsArea, 2);
    layout->addLayout(columns, 1);
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::SetCalculatorConverter(AmountConverter aConvert)
{
    // The boxes see the new converter at their next calculation because they read it through the
    // shared context.
    calculators_->convert = std::move(aConvert);
}

void SettingsPage::SetNext365Source(std::function<double()> aNext365)
{
    calculators_->next365 = std::move(aNext365);
}

void SettingsPage::SetClearFindText(std::function<void()> aClear)
{
    calculators_->clearFindText = std::move(aClear);
}

void SettingsPage::ApplyMoneyFormats()
{
    // Called after "Hide cents for totals" changed, so that these two boxes show their values in
    // the new format.
    timeToFreedom_->ShowCurrentValue();
    dividendsForYear_->ApplyMoneyFormat();
}

QWidget *SettingsPage::BuildGeneralTab()
{
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("tsGeneral"));
    auto *generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(BuildApplicationBox(general));
    auto *tabsBox = new QGroupBox(QStringLiteral("Tabs"), general);
    tabsBox->setObjectName(QStringLiteral("gbTabs"));
    auto *tabsLayout = new QGridLayout(tabsBox);
    // The page code of each check box is its index in kDashboardPageCaptions, and its object name
    // carries that code (cbShow0 to cbShow9).
    for (int page = 0; page < static_cast<int>(std::size(kDashboardPageCaptions)); ++page) {
        auto *box = new QCheckBox(QString::fromLatin1(kDashboardPageCaptions[page]), tabsBox);
        box->setObjectName(QStringLiteral("cbShow%1").arg(page));
        // Checked before the connection is made, so the default writes nothing.
        box->setChecked(true);
        // Five rows per column: page 7 goes to row 2 of column 1.
        tabsLayout->addWidget(box, page % 5, page / 5);
        tabBoxes_.push_back(box);
        connect(box, &QCheckBox::toggled, this, [this, page](bool aShown) {
            // DashboardPagesChanged is emitted only when WritePageShown reports a change.
            if (WritePageShown(workspace_, page, aShown))
                emit DashboardPagesChanged();
        });
    }
    generalLayout->addWidget(tabsBox);
    exchangeRates_ = new ExchangeRatesBox(workspace_, interaction_, general);
    generalLayout->addWidget(exchangeRates_);
    sources_ = new SourcesBox(workspace_, general);
    generalLayout->addWidget(sources_);
    auto *stocks = new QGroupBox(QStringLiteral("Stocks"), general);
    stocks->setObjectName(QStringLiteral("gbStockTools"));
    auto *stocksLayout = new QGridLayout(stocks);
    stocksLayout->addWidget(
        new QLabel(QStringLiteral("Update symbol change (Affects all portfolios)"), stocks), 0, 0);
    auto *symbolChange = new QPushButton(QStringLiteral("Update now"), stocks);
    symbolChange->setObjectName(QStringLiteral("btnSymbolChange"));
    stocksLayout->addWidget(symbolChange, 0, 1);
    stocksLayout->addWidget(new QLabel(QStringLiteral("Reinvest dividends by hand"), stocks), 1, 0);
    auto *drip = new QPushButton(QStringLiteral("DRIP"), stocks);
    drip->setObjectName(QStringLiteral("btnDRIP"));
    stocksLayout->addWidget(drip, 1, 1);
    stocksLayout->setColumnStretch(0, 1);
    connect(symbolChange, &QPushButton::clicked, this, &SettingsPage::SymbolChangeClicked);
    connect(drip, &QPushButton::clicked, this, &SettingsPage::DripClicked);
    generalLayout->addWidget(stocks);
    generalLayout->addWidget(BuildVersionBox(general));
    generalLayout->addWidget(BuildShortcutBox(general));
    generalLayout->addStretch(1);
    return general;
}

QWidget *SettingsPage::BuildVersionBox(QWidget *aParent)
{
    auto *box = new QGroupBox(QStringLiteral("Version and sites"), aParent);
    box->setObjectName(QStringLiteral("gbVersion"));
    auto *layout = new QGridLayout(box);
    cbCheckVersion_ = new QCheckBox(QStringLiteral("Check version on startup"), box);
    cbCheckVersion_->setObjectName(QStringLiteral("cbCheckVersion"));
    auto *checkNow = new QPushButton(QStringLiteral("Check Now"), box);
    checkNow->setObjectName(QStringLiteral("btnCheckNow"));
    // Without a web pane the sites always open in the system browser; the choice is kept for the settings.
    cbShowFinancialInBrowser_ = new QCheckBox(QStringLiteral("Show Financial sites in a browser"), box);
    cbShowFinancialInBrowser_->setObjectName(QStringLiteral("cbShowFinancialInBrowser"));
    layout->addWidget(cbCheckVersion_, 0, 0);
    layout->addWidget(checkNow, 0, 1);
    layout->addWidget(cbShowFinancialInBrowser_, 1, 0, 1, 2);
    connect(cbCheckVersion_, &QCheckBox::toggled, this,
            [this](bool aCheck) { WriteSettingsSwitch(workspace_, SettingsSwitch::CheckVersion, aCheck); });
    connect(cbShowFinancialInBrowser_, &QCheckBox::toggled, this, [this](bool aShow) {
        WriteSettingsSwitch(workspace_, SettingsSwitch::ShowFinancialInBrowser, aShow);
    });
    connect(checkNow, &QPushButton::clicked, this, &SettingsPage::CheckNowClicked);
    return box;
}

QWidget *SettingsPage::BuildApplicationBox(QWidget *aParent)
{
    auto *box = new QGroupBox(QStringLiteral("Application"), aParent);
    box->setObjectName(QStringLiteral("gbApplication"));
    auto *layout = new QFormLayout(box);
    cbStartWith_ = new QComboBox(box);
    cbStartWith_->setObjectName(QStringLiteral("cbStartWith"));
    for (const std::string_view entry : kStartWithEntries)
        cbStartWith_->addItem(ToQString(entry));
    cbDateFormat_ = new QComboBox(box);
    cbDateFormat_->setObjectName(QStringLiteral("cbDateFormat"));
    for (const std::string_view entry : kDateFormatEntries)
        cbDateFormat_->addItem(ToQString(entry));
    edtYourName_ = new QLineEdit(box);
    edtYourName_->setObjectName(QStringLiteral("edtYourName"));
    // The name is limited to 50 characters and is written on every text change, keystroke by
    // keystroke.
    edtYourName_->setMaxLength(50);
    edtYourName_->setToolTip(QStringLiteral("Used in the greeting"));
    cbIsraeliMode_ = new QCheckBox(QStringLiteral("Support Israeli stock search"), box);
    cbIsraeliMode_->setObjectName(QStringLiteral("cbIsraeliMode"));
    layout->addRow(QStringLiteral("Start application with"), cbStartWith_);
    layout->addRow(QStringLiteral("Date Format:"), cbDateFormat_);
    layout->addRow(QStringLiteral("My name is:"), edtYourName_);
    layout->addRow(cbIsraeliMode_);
    connect(cbStartWith_, &QComboBox::currentIndexChanged, this,
            [this](int aPosition) { WriteStartWith(workspace_, aPosition); });
    connect(cbDateFormat_, &QComboBox::currentIndexChanged, this, [this](int aPosition) {
        // DateFormatChanged is emitted only when WriteDateFormat reports a change, with the new
        // position.
        if (WriteDateFormat(workspace_, aPosition))
            emit DateFormatChanged(aPosition);
    });
    connect(edtYourName_, &QLineEdit::textChanged, this,
            [this](const QString &aName) { WriteYourName(workspace_, ToStdString(aName)); });
    connect(cbIsraeliMode_, &QCheckBox::toggled, this, [this](bool aOn) {
        if (WriteSettingsSwitch(workspace_, SettingsSwitch::IsraeliMode, aOn))
            emit IsraeliModeChanged(aOn);
    });
    return box;
}

QWidget *SettingsPage::BuildShortcutBox(QWidget *aParent)
{
    auto *box = new QGroupBox(QStringLiteral("Desktop shortcut"), aParent);
    box->setObjectName(QStringLiteral("gbDesktopShortcut"));
    auto *layout = new QHBoxLayout(box);
    auto *create = new QPushButton(QStringLiteral("Create now"), box);
    create->setObjectName(QStringLiteral("btnCreateShortcut"));
    layout->addWidget(create);
    layout->addStretch(1);
    connect(create, &QPushButton::clicked, this, [this] {
        // An unset creator makes the button do nothing; the message appears only when the creator
        // reports success.
        if (createShortcut_ && createShortcut_())
            interaction_.ShowMessage("The shortcut was created");
    });
    // Stays hidden until SetShortcutCreator hands over a creator.
    box->hide();
    gbDesktopShortcut_ = box;
    return box;
}

void SettingsPage::SetShortcutCreator(std::function<bool()> aCreate)
{
    createShortcut_ = std::move(aCreate);
    // The box is shown only for a non-empty function, so passing an empty one hides it again. It
    // needs the box built, which the constructor does through BuildGeneralTab.
    gbDesktopShortcut_->setVisible(static_cast<bool>(createShortcut_));
}

QWidget *SettingsPage::BuildPortfolioBox()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("pnlPortfolioSettings"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *dividends = new QGroupBox(QStringLiteral("Dividends"), box);
    dividends->setObjectName(QStringLiteral("gbDividends"));
    auto *dividendsLayout = new QFormLayout(dividends);
    seTax_ = new QDoubleSpinBox(dividends);
    seTax_->setObjectName(QStringLiteral("seTax"));
    seTax_->setDecimals(2);
    // The tax is a percentage with two decimals, from 0 to 100.
    seTax_->setRange(0, 100);
    seTax_->setSuffix(QStringLiteral("%"));
    seTax_->setAlignment(Qt::AlignRight);
    seTax_->setMaximumWidth(110);
    seTax_->setToolTip(QStringLiteral("The tax on dividends of new holdings"));
    dividendsLayout->addRow(QStringLiteral("Default Tax:"), seTax_);
    connect(seTax_, &QDoubleSpinBox::valueChanged, this, &SettingsPage::seTaxChange);
    layout->addWidget(dividends);

    auto *opening = new QGroupBox(QStringLiteral("When opening"), box);
    opening->setObjectName(QStringLiteral("gbOpening"));
    auto *openingLayout = new QVBoxLayout(opening);
    cbAutoUpdateDiv_ = new QCheckBox(QStringLiteral("Update dividends when opening application"), opening);
    cbAutoUpdateDiv_->setObjectName(QStringLiteral("cbAutoUpdateDiv"));
    cbAutoUpdatePortfolioPrice_
        = new QCheckBox(QStringLiteral("Update prices when opening application"), opening);
    cbAutoUpdatePortfolioPrice_->setObjectName(QStringLiteral("cbAutoUpdatePortfolioPrice"));
    openingLayout->addWidget(cbAutoUpdateDiv_);
    openingLayout->addWidget(cbAutoUpdatePortfolioPrice_);
    connect(cbAutoUpdateDiv_, &QCheckBox::toggled, this,
            [this](bool aOn) { WriteSettingsSwitch(workspace_, SettingsSwitch::AutoUpdateDiv, aOn); });
    connect(cbAutoUpdatePortfolioPrice_, &QCheckBox::toggled, this, [this](bool aOn) {
        WriteSettingsSwitch(workspace_, SettingsSwitch::AutoUpdatePortfolioPrice, aOn);
    });
    layout->addWidget(opening);

    auto *display = new QGroupBox(QStringLiteral("Display"), box);
    display->setObjectName(QStringLiteral("gbDisplay"));
    auto *displayLayout = new QVBoxLayout(display);
    cbHideCents_ = new QCheckBox(QStringLiteral("Hide cents for totals"), display);
    cbHideCents_->setObjectName(QStringLiteral("cbHideCents"));
    displayLayout->addWidget(cbHideCents_);
    connect(cbHideCents_, &QCheckBox::toggled, this, [this](bool aHide) {
        // MoneyFormatsChanged is emitted only when the switch write reports a change.
        if (WriteSettingsSwitch(workspace_, SettingsSwitch::HideTotalsCents, aHide))
            emit MoneyFormatsChanged();
    });
    layout->addWidget(display);

    auto *updates = new QGroupBox(QStringLiteral("Prices and Dividends"), box);
    updates->setObjectName(QStringLiteral("gbUpdates"));
    auto *updatesLayout = new QGridLayout(updates);
    const auto button = [this, updates](const QString &aName, const QString &aCaption, const QString &aHint) {
        auto *pushButton = new QPushButton(aCaption, updates);
        pushButton->setObjectName(aName);
        pushButton->setToolTip(aHint);
        // The three update buttons are kept so that SetUpdatesEnabled can turn them all on or off
        // together.
        updateButtons_.push_back(pushButton);
        return pushButton;
    };
    lblLastPriceUpdate_ = new QLabel(QStringLiteral("Last updated at N/A"), updates);
    lblLastPriceUpdate_->setObjectName(QStringLiteral("lblLastPriceUpdate"));
    lblLastDivUpdate_ = new QLabel(QStringLiteral("Last updated at N/A"), updates);
    lblLastDivUpdate_->setObjectName(QStringLiteral("lblLastDivUpdate"));
    QPushButton *prices = button(QStringLiteral("btnUpdatePrices"), QStringLiteral("Update Now"),
                                 QStringLiteral("Update the prices of the portfolio"));
    QPushButton *dividends2 = button(QStringLiteral("btnUpdateDividends"), QStringLiteral("Update"),
                                     QStringLiteral("Update the dividend calendar of the portfolio"));
    QPushButton *history = button(QStringLiteral("btnHistory"), QStringLiteral("History"),
                                  QStringLiteral("Retrieve full dividend history for portfolio"));
    updatesLayout->addWidget(new QLabel(QStringLiteral("Prices:"), updates), 0, 0);
    updatesLayout->addWidget(lblLastPriceUpdate_, 0, 1);
    updatesLayout->addWidget(prices, 0, 2);
    updatesLayout->addWidget(new QLabel(QStringLiteral("Dividend calendar:"), updates), 1, 0);
    updatesLayout->addWidget(lblLastDivUpdate_, 1, 1);
    updatesLayout->addWidget(dividends2, 1, 2);
    updatesLayout->addWidget(history, 2, 2);
    updatesLayout->setColumnStretch(1, 1);
    connect(prices, &QPushButton::clicked, this, &SettingsPage::UpdatePricesClicked);
    connect(dividends2, &QPushButton::clicked, this, &SettingsPage::UpdateDividendsClicked);
    connect(history, &QPushButton::clicked, this, &SettingsPage::HistoryClicked);
    layout->addWidget(updates);

    // The commission and backup boxes live inside the shared panel, so they always show the
    // current portfolio's settings.
    commissions_ = new CommissionPlanBox(workspace_, box);
    layout->addWidget(commissions_);
    backups_ = new BackupBox(workspace_, interaction_, clock_, box);
    layout->addWidget(backups_);

    auto *transfers = new QHBoxLayout;
    auto *importBox = new QGroupBox(QStringLiteral("Import portfolio"), box);
    importBox->setObjectName(QStringLiteral("gbImportPortfolio"));
    auto *importLayout = new QHBoxLayout(importBox);
    auto *importNow = new QPushButton(QStringLiteral("Import now"), importBox);
    importNow->setObjectName(QStringLiteral("btnImportNow"));
    importLayout->addWidget(importNow);
    importLayout->addStretch(1);
    auto *exportBox = new QGroupBox(QStringLiteral("Export portfolio"), box);
    exportBox->setObjectName(QStringLiteral("gbExportPortfolio"));
    auto *exportLayout = new QHBoxLayout(exportBox);
    auto *csv = new QPushButton(QStringLiteral("CSV"), exportBox);
    csv->setObjectName(QStringLiteral("btnExportCsv"));
    auto *excel = new QPushButton(QStringLiteral("Excel"), exportBox);
    excel->setObjectName(QStringLiteral("btnExportExcel"));
    exportLayout->addWidget(csv);
    exportLayout->addWidget(excel);
    exportLayout->addStretch(1);
    transfers->addWidget(importBox);
    transfers->addWidget(exportBox);
    connect(importNow, &QPushButton::clicked, this, &SettingsPage::ImportPortfolioClicked);
    connect(csv, &QPushButton::clicked, this, &SettingsPage::ExportCsvClicked);
    connect(excel, &QPushButton::clicked, this, &SettingsPage::ExportExcelClicked);
    layout->addLayout(transfers);

    auto *portfolioButtons = new QHBoxLayout;
    auto *rename = new QPushButton(QStringLiteral("Rename Portfolio"), box);
    rename->setObjectName(QStringLiteral("btnRenamePortfolio"));
    auto *initialize = new QPushButton(QStringLiteral("Initialize Transactions"), box);
    initialize->setObjectName(QStringLiteral("btnInitialize"));
    initialize->setToolTip(QStringLiteral("Delete every holding and transaction of this portfolio"));
    auto *activity = new QPushButton(QStringLiteral("Show Activity"), box);
    activity->setObjectName(QStringLiteral("btnShowActivity"));
    portfolioButtons->addWidget(rename);
    portfolioButtons->addWidget(initialize);
    portfolioButtons->addWidget(activity);
    portfolioButtons->addStretch(1);
    connect(rename, &QPushButton::clicked, this, &SettingsPage::RenamePortfolioClicked);
    connect(initialize, &QPushButton::clicked, this, &SettingsPage::InitializeTransactionsClicked);
    connect(activity, &QPushButton::clicked, this, &SettingsPage::ShowActivityClicked);
    layout->addLayout(portfolioButtons);
    layout->addStretch(1);
    return box;
}

void SettingsPage::AddPortfolioTab(const QString &aName)
{
    auto *tab = new QWidget(pcPortfolios_);
    tab->setObjectName(QStringLiteral("tsPortfolio"));
    // Each portfolio tab gets an empty layout, into which pcPortfoliosChange puts the shared
    // panel; that handler needs the layout to exist.
    new QVBoxLayout(tab);
    pcPortfolios_->addTab(tab, aName);
    // A new tab that is not current gets its close button hidden.
    ShowCloseButtonOnActiveTab();
}

int SettingsPage::TabCount() const
{
    return pcPortfolios_->count();
}

QString SettingsPage::TabCaption(int aTab) const
{
    return pcPortfolios_->tabText(aTab);
}

int SettingsPage::CurrentTab() const
{
    return pcPortfolios_->currentIndex();
}

void SettingsPage::SelectTabQuietly(int aTab)
{
    // The earlier value of quiet_ is restored rather than cleared, so a call made while the page
    // is already quiet stays quiet.
    const bool wasQuiet = std::exchange(quiet_, true);
    pcPortfolios_->setCurrentIndex(aTab);
    // The handler still moves the panel onto the tab; only PortfolioTabChanged is held back.
    quiet_ = wasQuiet;
}

void SettingsPage::RemovePortfolioTab(int aTab)
{
    // General (0) and indexes outside the tabs are refused.
    if (aTab <= 0 || aTab >= pcPortfolios_->count())
        return;
    const bool wasQuiet = std::exchange(quiet_, true);
    // The portfolio box lives on whichever portfolio tab is shown; it must not go with the tab.
    if (portfolioBox_->parentWidget() == pcPortfolios_->widget(aTab)) {
        portfolioBox_->hide();
        portfolioBox_->setParent(pcPortfolios_);
    }
    QWidget *tab = pcPortfolios_->widget(aTab);
    pcPortfolios_->removeTab(aTab);
    // The tab is deleted later, from the event loop, not at once.
    tab->deleteLater();
    quiet_ = wasQuiet;
    // Runs once more with quiet_ back at its earlier value, so the panel is put on the tab that is
    // now current and the change can be reported.
    pcPortfoliosChange(pcPortfolios_->currentIndex());
}

void SettingsPage::RenamePortfolioTab(int aTab, const QString &aName)
{
    pcPortfolios_->setTabText(aTab, aName);
}

void SettingsPage::ShowCloseButtonOnActiveTab()
{
    const int current = pcPortfolios_->currentIndex();
    // Starts at 1 because General has no close button; tabs without a close button are skipped.
    for (int tab = 1; tab < pcPortfolios_->count(); ++tab) {
        if (QWidget *close = pcPortfolios_->tabBar()->tabButton(tab, QTabBar::RightSide))
            close->setVisible(tab == current);
    }
}

void SettingsPage::SelectPortfolioTab(const QString &aName)
{
    for (int tab = 0; tab < pcPortfolios_->count(); ++tab) {
        // The first tab whose caption matches, ignoring case, is chosen; General can match too.
        // With no match, nothing changes. This choice is not quiet, so it can emit
        // PortfolioTabChanged.
        if (pcPortfolios_->tabText(tab).compare(aName, Qt::CaseInsensitive) == 0) {
            pcPortfolios_->setCurrentIndex(tab);
            return;
        }
    }
}

void SettingsPage::LoadSettings()
{
    // Putting the settings into the editors writes none of them back.
    const bool wasLoading = std::exchange(workspace_.LoadingSettings, true);
    GlobalSettings &settings = workspace_.Settings();
    // A stored position outside the combo is clamped: with five entries, a stored 9 becomes 4 and
    // -1 becomes 0.
    cbStartWith_->setCurrentIndex(std::clamp(settings.StartWith(), 0, cbStartWith_->count() - 1));
    cbDateFormat_->setCurrentIndex(std::clamp(settings.DateFormat(), 0, cbDateFormat_->count() - 1));
    edtYourName_->setText(ToQString(settings.YourName()));
    cbIsraeliMode_->setChecked(settings.IsraeliMode());
    for (int page = 0; page < static_cast<int>(tabBoxes_.size()); ++page)
        tabBoxes_[static_cast<size_t>(page)]->setChecked(settings.PortfolioTabShown(page));
    exchangeRates_->LoadSettings();
    sources_->LoadSettings();
    backups_->LoadSettings();
    cbCheckVersion_->setChecked(settings.CheckVersion());
    cbShowFinancialInBrowser_->setChecked(settings.ShowFinancialInBrowser());
    {
        // The blocker keeps seTaxChange from running at all, on top of the LoadingSettings guard.
        const QSignalBlocker quiet(seTax_);
        seTax_->setValue(workspace_.Portfolio().TaxDeduction());
    }
    workspace_.LoadingSettings = wasLoading;
}

void SettingsPage::LoadPortfolioSettings()
{
    const bool wasLoading = std::exchange(workspace_.LoadingSettings, true);
    // The three switches are read through ReadSettingsSwitch, like the other switches of this
    // panel.
    cbHideCents_->setChecked(ReadSettingsSwitch(workspace_, SettingsSwitch::HideTotalsCents));
    cbAutoUpdateDiv_->setChecked(ReadSettingsSwitch(workspace_, SettingsSwitch::AutoUpdateDiv));
    cbAutoUpdatePortfolioPrice_->setChecked(
        ReadSettingsSwitch(workspace_, SettingsSwitch::AutoUpdatePortfolioPrice));
    // The boxes below are loaded after the flag is back at its earlier value. They keep loading
    // from writing back in their own ways: the commission editors do not report changes made by
    // code, and the dividends box blocks its picker's signals.
    workspace_.LoadingSettings = wasLoading;
    commissions_->LoadPortfolioSettings();
    backups_->LoadPortfolioSettings();
    timeToFreedom_->LoadSettings();
    dividendsForYear_->LoadSettings();
}

void SettingsPage::ShowLastUpdateTimes(const QString &aPrices, const QString &aDividends)
{
    lblLastPriceUpdate_->setText(aPrices);
    lblLastDivUpdate_->setText(aDividends);
}

void SettingsPage::SetUpdatesEnabled(bool aEnabled)
{
    // Covers the prices, dividend calendar and history buttons collected in BuildPortfolioBox.
    for (QPushButton *updateButton : updateButtons_)
        updateButton->setEnabled(aEnabled);
}

void SettingsPage::ResetCalculatorChoices()
{
    // Runs the time-to-freedom box's growth-years handler with index 0, and rebuilds the list of
    // dividends for year X with its result set to 0.
    timeToFreedom_->cbYearsGrowthChange(0);
    dividendsForYear_->UpdateDiv4Year();
}

void SettingsPage::pcPortfoliosChange(int aTab)
{
    ShowCloseButtonOnActiveTab();
    // shownTab_ is updated even for General, so the next portfolio tab is reported with the tab it
    // came from: going from General to tab 2 emits (2, 0).
    const int previous = std::exchange(shownTab_, aTab);
    // The portfolio's settings are the same box on whichever portfolio tab is chosen.
    if (aTab <= 0)
        return;
    // addWidget moves the panel out of the layout it was in, so it is only ever on one tab.
    pcPortfolios_->widget(aTab)->layout()->addWidget(portfolioBox_);
    portfolioBox_->show();
    // Not reported while choosing quietly or while settings are being loaded.
    if (!quiet_ && !workspace_.LoadingSettings)
        emit PortfolioTabChanged(aTab, previous);
}

void SettingsPage::seTaxChange(double aValue)
{
    // Saved to the current portfolio, and only when a person changed the value.
    if (!workspace_.LoadingSettings)
        SaveTaxSetting(workspace_.Portfolio(), aValue);
}

} // namespace perennia
