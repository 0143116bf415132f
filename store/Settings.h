#pragma once

#include "ProfileFile.h"
#include "Value.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class FileSystemOps;

// Where and how big the main window was. An absent Left or Top means "centred on the screen".
struct WindowPosition
{
    std::optional<int> left;
    std::optional<int> top;
    int height = 720;
    int width = 1000;
    bool maximized = true;
    friend bool operator==(const WindowPosition &, const WindowPosition &) = default;
};

// One saved screener view.
struct SavedView
{
    std::string hint;
    std::string code;
    friend bool operator==(const SavedView &, const SavedView &) = default;
};

// The defaults of the request limits of [Sources].
constexpr int kDefaultRequestTimeLimit = 60;
constexpr int kDefaultMaxAnswerBytes = 20 * 1024 * 1024;

// Number of entries of the currency pickers: 0 USD, 1 EUR, 2 GBP, 3 ILS, 4 CHF, 5 JPY, 6 AUD, 7 CAD.
constexpr int kPickerCurrencyCount = 8;

// The short date formats DateFormat chooses between: 0 "dd/mm/yyyy", 1 "mm/dd/yyyy", 2 "yyyy/mm/dd".
constexpr int kDateFormatCount = 3;

// The global settings file, DataFolder/"Settings.ini": every key with its default, so no other code spells
// a section or key name. Each change is on disk when the setter returns. Choices stored as small integers
// (date format, page codes) read as their default when the file holds a number outside their range.
class GlobalSettings
{
public:
    // aProgramFolder is the default of DataFolderBackupFolder. aOps as for ProfileFile.
    GlobalSettings(const std::filesystem::path &aDataFolder, std::filesystem::path aProgramFolder,
                   FileSystemOps *aOps = nullptr);

    ProfileFile &File() { return file_; }
    const ProfileFile &File() const { return file_; }
    void Reload() { file_.Reload(); }

    // [General]
    std::string LastPortfolio() const;
    void SetLastPortfolio(std::string_view aName);

    // Stored as ,"A","B" (a comma and the quoted name per portfolio).
    std::string IncludedPortfolios() const;
    // The stored list read as a comma list: its first item is empty, so two portfolios give "", "A", "B".
    // Empty when nothing is stored.
    std::vector<std::string> IncludedPortfolioItems() const;
    void SetIncludedPortfolios(const std::vector<std::string> &aNames);

    std::string Email() const;
    void SetEmail(std::string_view aEmail);
    std::string YourName() const;
    void SetYourName(std::string_view aName);
    bool CheckVersion() const;
    void SetCheckVersion(bool aCheck);
    bool AutoUpdateExchangeRate() const;
    void SetAutoUpdateExchangeRate(bool aUpdate);
    bool ShowFinancialInBrowser() const;
    void SetShowFinancialInBrowser(bool aShow);
    bool IsraeliMode() const;
    void SetIsraeliMode(bool aIsraeli);
    bool DataFolderBackup() const;
    void SetDataFolderBackup(bool aBackup);
    std::string DataFolderBackupFolder() const;
    void SetDataFolderBackupFolder(std::string_view aFolder);

    int DateFormat() const;
    // A stored LastDRIPed is rewritten in the new format, so that it keeps meaning the same day.
    void SetDateFormat(int aFormat);

    int StartWith() const;
    void SetStartWith(int aPage);
    // Page code: 0-9 dashboard pages, 10 screener, 11 settings page.
    int StartApplicationWith() const;
    void SetStartApplicationWith(int aPage);

    // Dates stored as settings days; 1899-12-30 (day 0) means never.
    Date LastERDate() const;
    void SetLastERDate(Date aDate);
    bool ExDay() const;
    void SetExDay(bool aExDay);
    std::string Tags() const;
    void SetTags(std::string_view aTags);
    int YearsGrowthStockWindow() const;
    void SetYearsGrowthStockWindow(int aYears);

    // The comma list of quoted cash purposes, e.g. "US Dollar","Euro". Such a text begins and ends with a
    // quote, so the reading rule would take off its outer pair: it is written with one more pair for the
    // rule to remove, and a value another program wrote as it stands gets its outer quotes put back.
    std::string CashPurpose() const;
    void SetCashPurpose(std::string_view aList);
    std::vector<std::string> CashPurposes() const;
    void SetCashPurposes(const std::vector<std::string> &aPurposes);

    Date LastCorvinImportDate() const;
    void SetLastCorvinImportDate(Date aDate);

    // Stored as text in the short date format of DateFormat; absent or unreadable, it is one year before
    // aToday.
    Date LastDRIPed(Date aToday) const;
    void SetLastDRIPed(Date aDate);

    // [PortfolioTabs]: whether each dashboard page is shown.
    bool ShowOverview() const;
    void SetShowOverview(bool aShow);
    bool ShowMyAssets() const;
    void SetShowMyAssets(bool aShow);
    bool ShowDividendsHistory() const;
    void SetShowDividendsHistory(bool aShow);
    bool ShowStocksDiversity() const;
    void SetShowStocksDiversity(bool aShow);
    bool ShowSectorsDiversity() const;
    void SetShowSectorsDiversity(bool aShow);
    bool ShowMonthlyDividends() const;
    void SetShowMonthlyDividends(bool aShow);
    bool ShowYearlyPaymentMatrix() const;
    void SetShowYearlyPaymentMatrix(bool aShow);
    bool ShowROI() const;
    void SetShowROI(bool aShow);
    bool ShowGainLoss() const;
    void SetShowGainLoss(bool aShow);
    bool ShowIncrease() const;
    void SetShowIncrease(bool aShow);
    // The same keys by page code 0-9 in layout order; std::out_of_range for another code.
    bool PortfolioTabShown(int aPage) const;
    void SetPortfolioTabShown(int aPage, bool aShow);

    // [Temp]
    std::optional<std::string> LastBeforeAllPortfolios() const;
    // nullopt removes the key.
    void SetLastBeforeAllPortfolios(const std::optional<std::string> &aName);

    // [Application Position]
    WindowPosition ApplicationPosition() const;
    void SetApplicationPosition(const WindowPosition &aPosition);

    // Sections "Filter" + view name, keys Hint and Code as stored. Names in file order. A text longer than
    // a settings line gives back is kept in continuation keys (Hint2, Hint3, ..., Code2, ...) and read back
    // whole.
    std::vector<std::string> SavedViewNames() const;
    std::optional<SavedView> ReadSavedView(std::string_view aName) const;
    void WriteSavedView(std::string_view aName, const SavedView &aView);
    void EraseSavedView(std::string_view aName);
    // The section keeps its place in the file; see ProfileFile::RenameSection.
    void RenameSavedView(std::string_view aOldName, std::string_view aNewName);

    // [Sources]: base addresses of the web sources, so a test or a user can point them elsewhere.
    std::string SourceAddress(std::string_view aKey, std::string_view aDefault) const;
    void SetSourceAddress(std::string_view aKey, std::string_view aAddress);
    // [Sources]: the services that answer rates ("Frankfurter", "ECB" or "Fixer"), prices ("YahooChart" or
    // "GoogleFinance") and dividends ("YahooChart", "Nasdaq" or "Classic"); the first of each by default.
    std::string RateService() const;
    void SetRateService(std::string_view aName);
    std::string PriceService() const;
    void SetPriceService(std::string_view aName);
    std::string DividendService() const;
    void SetDividendService(std::string_view aName);
    // [Sources]: the longest a web request may take from start to end in seconds (1 to 3600, 60 by
    // default), whatever pace its answer keeps, and the largest answer body taken in bytes (1 to
    // 2147483647, 20 MB by default). A request past either fails like one that got no answer.
    int RequestTimeLimit() const;
    void SetRequestTimeLimit(int aSeconds);
    int MaxAnswerBytes() const;
    void SetMaxAnswerBytes(int aBytes);
    // [Sources]: the e-mail address "Send" writes the feedback to and the web address "Donate" opens; both
    // empty by default, which keeps the feedback on this machine and hides "Donate".
    std::string FeedbackAddress() const;
    void SetFeedbackAddress(std::string_view aAddress);
    std::string DonateAddress() const;
    void SetDonateAddress(std::string_view aAddress);

private:
    ProfileFile file_;
    std::filesystem::path programFolder_;
};

// One setting as the program reads it: its section, its key and its value with the default applied, in the
// form the file holds (booleans 1 or 0, numbers in general format, dates as settings days).
struct SettingLine
{
    std::string section;
    std::string key;
    std::string value;
    friend bool operator==(const SettingLine &, const SettingLine &) = default;
};

// Every key of the global settings that the settings class reads, through its accessors, with defaults
// applied: [General], [PortfolioTabs], [Temp] and [Application Position] (keys that are absent and have no
// default are left out), the saved views, and the services and limits of [Sources]. The source addresses
// whose defaults belong to the market readers are the caller's to add. aToday gives LastDRIPed's default.
std::vector<SettingLine> GlobalSettingLines(const GlobalSettings &aSettings, Date aToday);

// A portfolio's settings file, PortfolioFolder/"Settings.ini". Currency pickers read 0-7 (see
// kPickerCurrencyCount); a stored number outside a choice's range reads as its default.
class PortfolioSettings
{
public:
    explicit PortfolioSettings(const std::filesystem::path &aPortfolioFolder, FileSystemOps *aOps = nullptr);

    ProfileFile &File() { return file_; }
    const ProfileFile &File() const { return file_; }
    void Reload() { file_.Reload(); }

    // [General]
    bool AutoUpdatePortfolioPrice() const;
    void SetAutoUpdatePortfolioPrice(bool aUpdate);
    bool AutoUpdateDiv() const;
    void SetAutoUpdateDiv(bool aUpdate);
    DateTime LastDivCalc() const;
    void SetLastDivCalc(DateTime aWhen);
    // Days between automatic backups, 0 (none) to 365.
    int AutoBackupPortfolio() const;
    void SetAutoBackupPortfolio(int aDays);
    double TaxDeduction() const;
    void SetTaxDeduction(double aPercent);
    bool HideTotalsCents() const;
    void SetHideTotalsCents(bool aHide);
    bool Gross() const;
    void SetGross(bool aGross);
    bool DashboardGross() const;
    void SetDashboardGross(bool aGross);

    int PortfolioCurrency() const;
    void SetPortfolioCurrency(int aCurrency);
    int CashCurrency() const;
    void SetCashCurrency(int aCurrency);
    int MyAssetsCurrency() const;
    void SetMyAssetsCurrency(int aCurrency);
    int DashboardCurrency() const;
    void SetDashboardCurrency(int aCurrency);
    int TTFCurrency() const;
    void SetTTFCurrency(int aCurrency);
    int D4YCurrency() const;
    void SetD4YCurrency(int aCurrency);

    DateTime LastUpdatePrices() const;
    void SetLastUpdatePrices(DateTime aWhen);
    DateTime LastUpdateDividends() const;
    void SetLastUpdateDividends(DateTime aWhen);

    // No default here: the reinvestment rules decide what an absent value means. nullopt removes the key.
    std::optional<double> DRIPCommissions() const;
    void SetDRIPCommissions(std::optional<double> aCommission);

    // [Commissions]
    bool CommissionsPrice() const;
    void SetCommissionsPrice(bool aApplies);
    bool CommissionsPercent() const;
    void SetCommissionsPercent(bool aApplies);
    bool CommissionsFixed() const;
    void SetCommissionsFixed(bool aApplies);
    // Cents per share.
    int PricePerStockCommission() const;
    void SetPricePerStockCommission(int aCents);
    double PriceMinimumCommission() const;
    void SetPriceMinimumCommission(double aAmount);
    double PercentPerTransactionCommission() const;
    void SetPercentPerTransactionCommission(double aPercent);
    double PercentMinimumCommission() const;
    void SetPercentMinimumCommission(double aAmount);
    double FixedCommission() const;
    void SetFixedCommission(double aAmount);
    double FixedAdditionalCommission() const;
    void SetFixedAdditionalCommission(double aAmount);
    // 0 cents, 1 percent.
    int FixedAdditionalCommissionType() const;
    void SetFixedAdditionalCommissionType(int aType);
    int CommissionsCurrency() const;
    void SetCommissionsCurrency(int aCurrency);

private:
    ProfileFile file_;
};

// Every key of a portfolio's settings with defaults applied, as GlobalSettingLines; DRIPCommissions only
// when it is stored.
std::vector<SettingLine> PortfolioSettingLines(const PortfolioSettings &aSettings);

} // namespace perennia
