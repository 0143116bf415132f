#pragma once

#include <DividendHistory.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QLabel;
class QPushButton;
class QTabWidget;

namespace perennia {

class BackupBox;
class Clock;
class CommissionPlanBox;
class DividendIndex;
class DividendsForYearBox;
class ExchangeRatesBox;
class GridView;
class Interaction;
class PortfolioBalanceBox;
class SourcesBox;
class TimeToFreedomBox;
class WhenCanIPurchaseBox;
class Workspace;
struct CalculatorContext;

// The settings page ("Tools && Settings"): the tab strip with the general settings, the exchange rates and
// the market-data services on "General" and the current portfolio's settings on a portfolio's tab, and the
// planning tools beside it. Each switch writes its setting at once, except while settings are being loaded
// into the editors.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    SettingsPage(Workspace &aWorkspace, const Clock &aClock, Interaction &aInteraction,
                 const GridView &aMyAssets, DividendIndex *aDividends, QWidget *aParent = nullptr);
    ~SettingsPage() override;

    // A tab captioned with the portfolio's name, after the others.
    void AddPortfolioTab(const QString &aName);
    // The tab whose caption is aName without regard to case; none chosen when there is none.
    void SelectPortfolioTab(const QString &aName);
    // The tab strip as the portfolio commands change it; none of these reports a tab change.
    int TabCount() const;
    QString TabCaption(int aTab) const;
    int CurrentTab() const;
    void SelectTabQuietly(int aTab);
    void RemovePortfolioTab(int aTab);
    void RenamePortfolioTab(int aTab, const QString &aName);
    // The settings the page shows (the dashboard page switches, the default tax), without saving them.
    void LoadSettings();
    // The current portfolio's commission plan and the calculators' currencies, without saving them.
    void LoadPortfolioSettings();
    // The growth period back to its first item, measured afresh, and the year list of the purchase history.
    void ResetCalculatorChoices();
    // What the calculators need from the main window: dollars into a currency once the rates are loaded,
    // the overview's income of the next 365 days in dollars, and a way to clear the My Assets find text.
    void SetCalculatorConverter(AmountConverter aConvert);
    void SetNext365Source(std::function<double()> aNext365);
    void SetClearFindText(std::function<void()> aClear);
    // ApplyMoneyFormats: the calculators' amounts with or without cents.
    void ApplyMoneyFormats();

    // UpdateLastPriceDivCheck: the two "Last updated at" labels.
    void ShowLastUpdateTimes(const QString &aPrices, const QString &aDividends);
    // The update buttons start no batch while one runs.
    void SetUpdatesEnabled(bool aEnabled);

    CommissionPlanBox &Commissions() const { return *commissions_; }
    ExchangeRatesBox &ExchangeRateBox() const { return *exchangeRates_; }
    SourcesBox &Sources() const { return *sources_; }
    BackupBox &Backups() const { return *backups_; }
    // "Create now" of "Desktop shortcut": what makes the shortcut, true when it was made. The box is shown
    // only once something makes shortcuts.
    void SetShortcutCreator(std::function<bool()> aCreate);

signals:
    // A dashboard page was switched on or off.
    void DashboardPagesChanged();
    // "Update Now" (prices), "Update" (dividends) and "History" (the whole dividend history).
    void UpdatePricesClicked();
    void UpdateDividendsClicked();
    void HistoryClicked();
    // A portfolio tab was chosen (aTab above 0), after aPrevious; the receiver may choose aPrevious again.
    void PortfolioTabChanged(int aTab, int aPrevious);
    // The "+" button, the active tab's close button, "Rename Portfolio" and "Initialize Transactions".
    void NewPortfolioTabRequested();
    // "Update now" of "Update symbol change (Affects all portfolios)", and "DRIP".
    void SymbolChangeClicked();
    void DripClicked();
    void PortfolioTabCloseRequested(int aTab);
    void RenamePortfolioClicked();
    void InitializeTransactionsClicked();
    // "Show Activity": the activity report window.
    void ShowActivityClicked();
    // "Import now" of "Import portfolio", "CSV" and "Excel" of "Export portfolio".
    void ImportPortfolioClicked();
    void ExportCsvClicked();
    void ExportExcelClicked();
    // "Hide cents for totals" was clicked and its setting written: the money formats apply again.
    void MoneyFormatsChanged();
    // "Check Now": ask the update address for the latest version.
    void CheckNowClicked();
    // "Date Format:" was changed and written: dates show in the new short date format.
    void DateFormatChanged(int aFormat);
    // "Support Israeli stock search" was clicked and written.
    void IsraeliModeChanged(bool aOn);

private:
    QWidget *BuildGeneralTab();
    QWidget *BuildVersionBox(QWidget *aParent);
    QWidget *BuildApplicationBox(QWidget *aParent);
    QWidget *BuildShortcutBox(QWidget *aParent);
    QWidget *BuildPortfolioBox();
    void pcPortfoliosChange(int aTab);
    void ShowCloseButtonOnActiveTab();
    void seTaxChange(double aValue);

    Workspace &workspace_;
    Interaction &interaction_;
    const Clock &clock_;
    QTabWidget *pcPortfolios_ = nullptr;
    int shownTab_ = 0;
    bool quiet_ = false;
    std::vector<QCheckBox *> tabBoxes_;
    QCheckBox *cbCheckVersion_ = nullptr;
    QCheckBox *cbShowFinancialInBrowser_ = nullptr;
    QCheckBox *cbIsraeliMode_ = nullptr;
    QComboBox *cbStartWith_ = nullptr;
    QComboBox *cbDateFormat_ = nullptr;
    QLineEdit *edtYourName_ = nullptr;
    QWidget *gbDesktopShortcut_ = nullptr;
    std::function<bool()> createShortcut_;
    QCheckBox *cbAutoUpdateDiv_ = nullptr;
    QCheckBox *cbAutoUpdatePortfolioPrice_ = nullptr;
    QWidget *portfolioBox_ = nullptr;
    QDoubleSpinBox *seTax_ = nullptr;
    QCheckBox *cbHideCents_ = nullptr;
    QLabel *lblLastPriceUpdate_ = nullptr;
    QLabel *lblLastDivUpdate_ = nullptr;
    std::vector<QPushButton *> updateButtons_;
    CommissionPlanBox *commissions_ = nullptr;
    ExchangeRatesBox *exchangeRates_ = nullptr;
    SourcesBox *sources_ = nullptr;
    BackupBox *backups_ = nullptr;
    std::unique_ptr<CalculatorContext> calculators_;
    TimeToFreedomBox *timeToFreedom_ = nullptr;
    PortfolioBalanceBox *balance_ = nullptr;
    WhenCanIPurchaseBox *purchase_ = nullptr;
    DividendsForYearBox *dividendsForYear_ = nullptr;
};

} // namespace perennia
