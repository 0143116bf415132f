#pragma once

#include "PortfolioNavigation.h"

#include <ErrorReporter.h>
#include <GridLayout.h>
#include <GridView.h>
#include <StartupSequence.h>
#include <StartupWindow.h>

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace perennia {

class BatchEngine;
struct BatchJob;
class CashBoxPanel;
class Clock;
class DataGrid;
class DimOverlay;
class ExchangeRates;
class HoldingCalculator;
class CurlHttpClientFactory;
class HoldingsListMenu;
class HttpClientFactory;
class Interaction;
class NavigationPane;
class OverviewPageWidget;
class PortfolioNavigation;
class Portfolios;
struct MarketReaders;
class QtInteraction;
class QtMainThread;
class ScreenerListMenu;
class ScreenerViewsNavigation;
class SettingsPage;
class StockCommands;
class TfrmOpening;
class PortfolioTransfer;
class DividendsHistoryPage;
class GainLossPage;
class MonthlyDividendsPage;
class PaymentMatrixPage;
class SectorsDiversityPage;
class StocksDiversityPage;
class RoiPageWidget;
class IncreasePage;
class Workspace;

// The main window: it owns the workspace, builds the navigation pane, the five panels and the two lists,
// runs the start-up sequence and routes commands to the core.
class TfrmMain : public QMainWindow, public StartupWindow
{
    Q_OBJECT

public:
    // The five panels of the work area, one in front at a time.
    enum class Panel { Portfolio, List, Settings, Information, ChangeLog };

    // aInteraction replaces the real windows (tests); null: the main window's own message boxes and
    // progress window. aWeb replaces the network (tests); null: the real one.
    TfrmMain(std::filesystem::path aDataFolder, std::filesystem::path aProgramFolder,
             std::string aProgramFileName, const Clock &aClock, Interaction *aInteraction = nullptr,
             const HttpClientFactory *aWeb = nullptr, QWidget *aParent = nullptr);
    ~TfrmMain() override;

    // The start-up sequence; the window is shown afterwards unless it says to end.
    StartupSequence::Outcome StartUp();
    // The error that ended the start-up early, if one did (the window still opens).
    const std::optional<std::string> &StartupError() const { return startupError_; }
    // RestoreWindowPosition: the stored place and size, or maximised.
    void RestoreWindowPosition();

    Workspace &Work() { return *workspace_; }
    ErrorReporter &Reporter() { return *reporter_; }
    Interaction &UserInteraction() { return *interaction_; }
    NavigationPane &Navigation() const { return *navigation_; }
    DataGrid &ScreenerGrid() const { return *grdScreener_; }
    DataGrid &MyAssetsGrid() const { return *grdMyAssets_; }
    GridView &ScreenerView() { return screenerView_; }
    GridView &MyAssetsView() { return myAssetsView_; }
    HoldingCalculator &Calculator() { return *calculator_; }
    // The saved screener views' links and the colouring rules' window.
    ScreenerViewsNavigation &Views() const { return *views_; }
    const Clock &GetClock() const { return clock_; }
    // The readers of the market data; null until the start-up made the exchange rates they convert with.
    MarketReaders *Readers() const { return readers_.get(); }
    StockCommands &Stocks() { return *stocks_; }
    PaymentMatrixPage &Matrix() const { return *matrixPage_; }
    // The portfolio operations of the navigation; null until the navigation is built.
    Portfolios *PortfolioCore() const;
    // The batch engine of the program: its "Processing..." entry is the test of whether a batch runs.
    BatchEngine &Batch() { return *batch_; }
    // The program's web access: the real network, or the one a test gave.
    const HttpClientFactory &Web() const { return *web_; }
    // Starts one of the batch commands of the portfolio and the screener (a menu entry or a button).
    void StartBatchCommand(int aCommand);
    // What rebuilds a dashboard page (its code) after a batch changed what it shows; the pages replace the
    // window's own refresh with theirs.
    void SetPageRefresh(std::function<void(int aPageCode)> aRefresh);
    // Rebuilds a dashboard page (its code) through the refresh in place.
    void RefreshPage(int aPageCode);
    // The exchange-rate object of the running program; null until the start-up made it.
    ExchangeRates *Rates() const { return rates_.get(); }
    QTabWidget &Dashboard() const { return *dashboard_; }
    OverviewPageWidget &Overview() const { return *overview_; }
    RoiPageWidget &Roi() const { return *roiPage_; }
    QWidget *PanelWidget(Panel aPanel) const;
    Panel CurrentPanel() const;
    void ShowPanel(Panel aPanel);
    QString Greeting() const;

    // The opening wizard beside the portfolios listed, ready to be shown.
    std::unique_ptr<TfrmOpening> MakeOpeningWizard(const std::vector<std::string> &aPortfolios);
    // How the opening wizard is shown: modally (exec) unless a test drives it.
    void SetOpeningWizardRunner(std::function<void(TfrmOpening &)> aRunner);

    // SaveGrid: the three layouts into "structures.ini" (nothing while settings are being loaded).
    void SaveGridLayouts();

    // StartupWindow
    void StartMarketClock() override;
    void AddPortfolioLink(const std::string &aName) override;
    std::optional<std::string> RunOpeningWizard() override;
    void PointWebPaneAtLandingPage() override;
    void SetAllPortfoliosLinkVisible(bool aVisible) override;
    void SelectPortfolioTab(const std::string &aName) override;
    void LoadSettingsIntoEditors() override;
    void ShowLastUpdateTimes() override;
    void LoadPortfolioSettingsIntoEditors() override;
    void ResetCalculatorChoices() override;
    void LoadDisplaySettingsIntoEditors() override;
    void FillIsraeliPicker(const std::vector<std::string> &aFullNames) override;
    void ShowRateLabels(const std::vector<RateLabel> &aLabels) override;
    void UpdateFiltersList() override;
    void ReapplyConditionalFormatting() override;
    void RestoreGridLayouts(bool aStoredLayoutsExist) override;
    void FocusFirstScreenerRow() override;
    void ShowServerMessageLink() override;
    void ShowNewVersionLink(int aLatest) override;
    void BuildAllPortfoliosMenu(const std::vector<std::pair<std::string, bool>> &aItems) override;
    void ApplyMoneyFormats() override;
    void SelectDateFormat(int aFormat) override;
    void ShowStartPage(int aPageCode) override;
    void KeepNormalGeometry() override;

protected:
    void closeEvent(QCloseEvent *aEvent) override;
    void showEvent(QShowEvent *aEvent) override;

private:
    void BuildNavigation();
    QWidget *BuildPortfolioPanel();
    QWidget *BuildListPanel();
    QWidget *BuildInformationPanel();
    QWidget *BuildChangeLogPanel();
    QWidget *BuildContactBox();

    void LinkClicked(QToolButton *aLink);
    void PortfolioLinkClick(QToolButton *aLink);
    void dxLayoutControl1Group_RootTabChanging(int aPage);
    void IncludedPortfolioClick(QAction *aItem);
    void PortfolioOpened();
    void btnSendClick();
    void UpdateSendEnabled();
    void ShowServerMessage();
    void ApplyDashboardPageVisibility();
    void CommissionPlanSaved();
    void ApplicationStateChanged(Qt::ApplicationState aState);
    std::vector<QToolButton *> PortfolioLinks() const;
    bool BatchLinkVisible() const;
    void BatchDisplayChanged(const BatchJob *aFinished);
    void OpenStockFromListLine(const QString &aSymbol);
    // The My Assets list's money in its currency, with or without cents, at yesterday's rates.
    void ShowMyAssetsMoney();
    void RecheckWarningsClick(const QStringList &aSymbols);
    // The market clock's displays, from the window's clock.
    void ClockTick();
    // A site entry of the Financial group: the site's page of the screener's current symbol, in the system
    // browser. Sites without an address are hidden.
    void FinanceSiteClick(QToolButton *aLink);
    void ShowFinanceSiteLinks();
    void NewVersionClick();
    // "Check Now" of the settings page.
    void CheckVersionNow();
    // Shows the opening wizard; the portfolio it made, nullopt when it was closed without one (at the
    // first run: the person chose to end the application).
    std::optional<PortfolioNavigation::Created>
    ShowOpeningWizard(const std::vector<std::string> &aPortfolios);

    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<QtInteraction> ownInteraction_;
    Interaction *interaction_;
    const Clock &clock_;
    std::string programFileName_;
    std::unique_ptr<CurlHttpClientFactory> ownWeb_;
    std::optional<std::string> startupError_;
    const HttpClientFactory *web_;
    std::unique_ptr<HoldingCalculator> calculator_;
    std::unique_ptr<ExchangeRates> rates_;
    std::unique_ptr<ErrorReporter> reporter_;
    std::unique_ptr<QtMainThread> mainThread_;
    std::unique_ptr<MarketReaders> readers_;
    // Goes before the main thread hand-back and the workspace it works on.
    std::unique_ptr<BatchEngine> batch_;
    std::vector<QAction *> batchActions_;
    std::function<void(int)> refreshPage_;
    bool startingUp_ = false;
    DimOverlay *dimOverlay_;
    GridView screenerView_{std::string(kScreenerGrid)};
    GridView myAssetsView_{std::string(kPortfolioGrid)};
    bool firstTimeActivate_ = true;
    std::function<void(TfrmOpening &)> openingRunner_;
    // The first run's wizard asked for the portfolio import window once the window is up.
    bool importAfterStart_ = false;

    QSplitter *splitter_ = nullptr;
    NavigationPane *navigation_ = nullptr;
    QStackedWidget *panels_ = nullptr;
    QWidget *portfolioGroup_ = nullptr;
    QWidget *screenersGroup_ = nullptr;
    QToolButton *dxNavBar1Processing_ = nullptr;
    QToolButton *lnkAddNew_ = nullptr;
    QToolButton *lnkSettings_ = nullptr;
    QToolButton *lnkAllPortfolios_ = nullptr;
    QToolButton *lnkNewMessage_ = nullptr;
    QToolButton *lnkChangeLog_ = nullptr;
    QToolButton *lnkNewVersion_ = nullptr;
    int latestVersion_ = 0;
    std::vector<QToolButton *> siteLinks_;
    QLabel *lblLocalTime_ = nullptr;
    QLabel *lblEasternTime_ = nullptr;
    QLabel *lblTradingStart_ = nullptr;
    QLabel *lblCountdown_ = nullptr;
    QTimer *tmrEST_ = nullptr;
    QToolButton *lnkManage_ = nullptr;
    QToolButton *lnkDefault_ = nullptr;
    QMenu *allPortfoliosMenu_ = nullptr;
    HoldingsListMenu *holdingsMenu_ = nullptr;
    ScreenerListMenu *screenerMenu_ = nullptr;
    ScreenerViewsNavigation *views_ = nullptr;

    QLabel *lblGreeting_ = nullptr;
    QPushButton *btnHoldingsMenu_ = nullptr;
    QComboBox *icbMyAssetsCurrency_ = nullptr;
    QTabWidget *dashboard_ = nullptr;
    DataGrid *grdMyAssets_ = nullptr;
    DataGrid *grdScreener_ = nullptr;
    SettingsPage *settingsPage_ = nullptr;
    PortfolioNavigation *portfolioNav_ = nullptr;
    CashBoxPanel *cashBox_ = nullptr;
    QWidget *stocksBox_ = nullptr;
    StockCommands *stocks_ = nullptr;
    PortfolioTransfer *transfer_ = nullptr;
    OverviewPageWidget *overview_ = nullptr;
    MonthlyDividendsPage *monthlyPage_ = nullptr;
    PaymentMatrixPage *matrixPage_ = nullptr;
    DividendsHistoryPage *historyPage_ = nullptr;
    StocksDiversityPage *stocksPage_ = nullptr;
    SectorsDiversityPage *sectorsPage_ = nullptr;
    GainLossPage *gainLossPage_ = nullptr;
    RoiPageWidget *roiPage_ = nullptr;
    IncreasePage *increasePage_ = nullptr;
    QLineEdit *edtContactEmail_ = nullptr;
    QPlainTextEdit *memFeedback_ = nullptr;
    QPushButton *btnDonate_ = nullptr;
    QPushButton *btnSend_ = nullptr;
};

} // namespace perennia
