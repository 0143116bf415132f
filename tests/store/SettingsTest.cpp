/*
 * Checks the two INI-backed settings stores against files in a throwaway folder tree.
 * GlobalSettings reads and writes Settings.ini in the data folder, and it falls back to the
 * program folder for the backup location. PortfolioSettings does the same with the Settings.ini in
 * one portfolio folder. Each test builds a fresh object through Global() or Portfolio() after
 * writing, so a value only counts as saved if it comes back from disk. The tests cover the
 * defaults of a missing file, the exact key each setter writes, the range limits on reading and
 * writing, and how quotes, dates, window positions and saved views are stored.
 */
#include "Settings.h"

#include "Calendar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// The stored form of the default cash purposes: each name in quotes, joined by commas.
// kDefaultPurposes is the same list split into items.
const std::string kDefaultCashPurpose
    = "\"US Dollar\",\"Euro\",\"British Pound\",\"Israeli New Sheqel\",\"Swiss Franc\",\"Japanese Yen\","
      "\"Australian Dollar\",\"Canadian Dollar\"";
const std::vector<std::string> kDefaultPurposes
    = {"US Dollar",   "Euro",         "British Pound",     "Israeli New Sheqel",
       "Swiss Franc", "Japanese Yen", "Australian Dollar", "Canadian Dollar"};

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A random suffix gives each run its own folder, so a run does not read files left by
        // another run.
        programFolder_
            = fs::temp_directory_path() / ("perennia-settings-" + std::to_string(std::random_device{}()));
        dataFolder_ = programFolder_ / "PerenniaData";
        portfolioFolder_ = dataFolder_ / "Growth";
        // Creates the program, data and portfolio folders in one call. The Settings.ini files are
        // never created here, so each test starts with no settings on disk.
        fs::create_directories(portfolioFolder_);
    }

    void TearDown() override
    {
        // The error_code overload makes a failed removal report into ignored instead of throwing
        // out of the teardown.
        std::error_code ignored;
        fs::remove_all(programFolder_, ignored);
    }

    // Each call builds a new object that reads the file as it is now. The tests use this to check
    // what was really written.
    GlobalSettings Global() const { return GlobalSettings(dataFolder_, programFolder_); }
    PortfolioSettings Portfolio() const { return PortfolioSettings(portfolioFolder_); }

    // Binary mode writes the bytes exactly as given, so the "\r\n" line ends in the test strings
    // are not translated a second time.
    void WriteGlobalRaw(std::string_view aBytes) const
    {
        std::ofstream out(dataFolder_ / "Settings.ini", std::ios::binary);
        out.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
    }

    // Reads the whole file as raw bytes, so the comparisons can check the section lines, key lines
    // and CRLF endings exactly.
    std::string ReadGlobalRaw() const
    {
        std::ifstream in(dataFolder_ / "Settings.ini", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path programFolder_;
    fs::path dataFolder_;
    fs::path portfolioFolder_;
};

TEST_F(SettingsTest, GlobalDefaultsOfAMissingFile)
{
    const GlobalSettings settings = Global();
    // 1899-12-30 is day zero of the stored day numbers. An unset date reads as that day.
    const Date never = DateFromCivil(1899, 12, 30);
    EXPECT_EQ(settings.LastPortfolio(), "");
    EXPECT_EQ(settings.IncludedPortfolios(), "");
    EXPECT_TRUE(settings.IncludedPortfolioItems().empty());
    EXPECT_EQ(settings.Email(), "");
    EXPECT_EQ(settings.YourName(), "");
    EXPECT_TRUE(settings.CheckVersion());
    EXPECT_TRUE(settings.AutoUpdateExchangeRate());
    EXPECT_FALSE(settings.ShowFinancialInBrowser());
    EXPECT_FALSE(settings.IsraeliMode());
    EXPECT_FALSE(settings.DataFolderBackup());
    // With no setting stored, the backup folder is the program folder given to the constructor.
    EXPECT_EQ(settings.DataFolderBackupFolder(), programFolder_.string());
    EXPECT_EQ(settings.DateFormat(), 0);
    EXPECT_EQ(settings.StartWith(), 0);
    EXPECT_EQ(settings.StartApplicationWith(), 0);
    EXPECT_EQ(settings.LastERDate(), never);
    EXPECT_FALSE(settings.ExDay());
    EXPECT_EQ(settings.Tags(), "");
    EXPECT_EQ(settings.YearsGrowthStockWindow(), 0);
    EXPECT_EQ(settings.CashPurpose(), kDefaultCashPurpose);
    EXPECT_EQ(settings.CashPurposes(), kDefaultPurposes);
    EXPECT_EQ(settings.LastCorvinImportDate(), never);
    // With no stored value, LastDRIPed returns the day one year before the date passed in:
    // 2024-05-10 gives 2023-05-10.
    EXPECT_EQ(settings.LastDRIPed(DateFromCivil(2024, 5, 10)), DateFromCivil(2023, 5, 10));
    // Tab pages 0 to 9 are all shown by default. Page 10 is out of range and throws, as a later
    // test checks.
    for (int page = 0; page < 10; ++page)
        EXPECT_TRUE(settings.PortfolioTabShown(page)) << page;
    EXPECT_EQ(settings.LastBeforeAllPortfolios(), std::nullopt);
    // The fields are Left, Top, Height, Width and Maximized, in the order the setter writes its
    // keys. Left and Top are empty so that no position is given.
    EXPECT_EQ(settings.ApplicationPosition(), (WindowPosition{std::nullopt, std::nullopt, 720, 1000, true}));
    EXPECT_TRUE(settings.SavedViewNames().empty());
    EXPECT_EQ(settings.SourceAddress("Quotes", "https://example.test/"), "https://example.test/");
    EXPECT_EQ(settings.RateService(), "Frankfurter");
    EXPECT_EQ(settings.PriceService(), "YahooChart");
    EXPECT_EQ(settings.DividendService(), "YahooChart");
    EXPECT_EQ(settings.RequestTimeLimit(), 60);
    EXPECT_EQ(settings.MaxAnswerBytes(), 20 * 1024 * 1024);
    // Reading only returns defaults; it never creates the file.
    EXPECT_FALSE(fs::exists(dataFolder_ / "Settings.ini"));
}

TEST_F(SettingsTest, PortfolioDefaultsOfAMissingFile)
{
    const PortfolioSettings settings = Portfolio();
    // The portfolio timestamps are DateTime values, and they default to midnight of day zero.
    const DateTime never = MakeDateTime(DateFromCivil(1899, 12, 30));
    EXPECT_TRUE(settings.AutoUpdatePortfolioPrice());
    EXPECT_TRUE(settings.AutoUpdateDiv());
    EXPECT_EQ(settings.LastDivCalc(), never);
    EXPECT_EQ(settings.AutoBackupPortfolio(), 10);
    EXPECT_EQ(settings.TaxDeduction(), 25.0);
    EXPECT_FALSE(settings.HideTotalsCents());
    EXPECT_FALSE(settings.Gross());
    EXPECT_FALSE(settings.DashboardGross());
    EXPECT_EQ(settings.PortfolioCurrency(), 0);
    EXPECT_EQ(settings.CashCurrency(), 0);
    EXPECT_EQ(settings.MyAssetsCurrency(), 0);
    EXPECT_EQ(settings.DashboardCurrency(), 0);
    EXPECT_EQ(settings.TTFCurrency(), 0);
    EXPECT_EQ(settings.D4YCurrency(), 0);
    EXPECT_EQ(settings.LastUpdatePrices(), never);
    EXPECT_EQ(settings.LastUpdateDividends(), never);
    // No default is stored for the DRIP commission, so it reads as empty rather than as a number.
    EXPECT_EQ(settings.DRIPCommissions(), std::nullopt);
    EXPECT_FALSE(settings.CommissionsPrice());
    EXPECT_FALSE(settings.CommissionsPercent());
    EXPECT_FALSE(settings.CommissionsFixed());
    EXPECT_EQ(settings.PricePerStockCommission(), 0);
    EXPECT_EQ(settings.PriceMinimumCommission(), 0.0);
    EXPECT_EQ(settings.PercentPerTransactionCommission(), 0.0);
    EXPECT_EQ(settings.PercentMinimumCommission(), 0.0);
    EXPECT_EQ(settings.FixedCommission(), 0.0);
    EXPECT_EQ(settings.FixedAdditionalCommission(), 0.0);
    EXPECT_EQ(settings.FixedAdditionalCommissionType(), 0);
    EXPECT_EQ(settings.CommissionsCurrency(), 0);
    EXPECT_FALSE(fs::exists(portfolioFolder_ / "Settings.ini"));
}

// Each setter writes the section and key of the shared file format, and a fresh object reads the value back.
struct KeyCase
{
    // The INI section the setter must write to.
    const char *section;
    const char *key;
    // Calls exactly one setter on the object.
    std::function<void(GlobalSettings &)> set;
    // Checks the value on a newly built object, so the check only passes if the value was written
    // to disk.
    std::function<bool(const GlobalSettings &)> readsBack;
    // The exact text expected after "key=" in the file.
    const char *stored;
};

TEST_F(SettingsTest, GlobalSettersWriteTheirKeysAndReadBack)
{
    const Date day = DateFromCivil(2024, 2, 29);
    const std::vector<KeyCase> cases = {
        {"General", "LastPortfolio", [](auto &s) { s.SetLastPortfolio("Growth"); },
         [](const auto &s) { return s.LastPortfolio() == "Growth"; }, "Growth"},
        {"General", "Email", [](auto &s) { s.SetEmail("me@example.test"); },
         [](const auto &s) { return s.Email() == "me@example.test"; }, "me@example.test"},
        {"General", "YourName", [](auto &s) { s.SetYourName("Dana"); },
         [](const auto &s) { return s.YourName() == "Dana"; }, "Dana"},
        {"General", "CheckVersion", [](auto &s) { s.SetCheckVersion(false); },
         [](const auto &s) { return !s.CheckVersion(); }, "0"},
        {"General", "AutoUpdateExchangeRate", [](auto &s) { s.SetAutoUpdateExchangeRate(false); },
         [](const auto &s) { return !s.AutoUpdateExchangeRate(); }, "0"},
        {"General", "ShowFinancialInBrowser", [](auto &s) { s.SetShowFinancialInBrowser(true); },
         [](const auto &s) { return s.ShowFinancialInBrowser(); }, "1"},
        {"General", "IsraeliMode", [](auto &s) { s.SetIsraeliMode(true); },
         [](const auto &s) { return s.IsraeliMode(); }, "1"},
        {"General", "DataFolderBackup", [](auto &s) { s.SetDataFolderBackup(true); },
         [](const auto &s) { return s.DataFolderBackup(); }, "1"},
        {"General", "DataFolderBackupFolder", [](auto &s) { s.SetDataFolderBackupFolder("/media/usb"); },
         [](const auto &s) { return s.DataFolderBackupFolder() == "/media/usb"; }, "/media/usb"},
        {"General", "DateFormat", [](auto &s) { s.SetDateFormat(2); },
         [](const auto &s) { return s.DateFormat() == 2; }, "2"},
        {"General", "StartWith", [](auto &s) { s.SetStartWith(4); },
         [](const auto &s) { return s.StartWith() == 4; }, "4"},
        {"General", "StartApplicationWith", [](auto &s) { s.SetStartApplicationWith(11); },
         [](const auto &s) { return s.StartApplicationWith() == 11; }, "11"},
        {"General", "LastERDate", [day](auto &s) { s.SetLastERDate(day); },
         [day](const auto &s) { return s.LastERDate() == day; }, "45351"},
        {"General", "ExDay", [](auto &s) { s.SetExDay(true); }, [](const auto &s) { return s.ExDay(); }, "1"},
        {"General", "Tags", [](auto &s) { s.SetTags("core,watch"); },
         [](const auto &s) { return s.Tags() == "core,watch"; }, "core,watch"},
        {"General", "YearsGrowthStockWindow", [](auto &s) { s.SetYearsGrowthStockWindow(5); },
         [](const auto &s) { return s.YearsGrowthStockWindow() == 5; }, "5"},
        {"General", "LastCorvinImportDate", [day](auto &s) { s.SetLastCorvinImportDate(day); },
         [day](const auto &s) { return s.LastCorvinImportDate() == day; }, "45351"},
        {"General", "LastDRIPed", [day](auto &s) { s.SetLastDRIPed(day); },
         [day](const auto &s) { return s.LastDRIPed(DateFromCivil(2030, 1, 1)) == day; }, "29/02/2024"},
        {"PortfolioTabs", "ShowOverview", [](auto &s) { s.SetShowOverview(false); },
         [](const auto &s) { return !s.ShowOverview() && !s.PortfolioTabShown(0); }, "0"},
        {"PortfolioTabs", "ShowMyAssets", [](auto &s) { s.SetShowMyAssets(false); },
         [](const auto &s) { return !s.ShowMyAssets() && !s.PortfolioTabShown(1); }, "0"},
        {"PortfolioTabs", "ShowDividendsHistory", [](auto &s) { s.SetShowDividendsHistory(false); },
         [](const auto &s) { return !s.ShowDividendsHistory() && !s.PortfolioTabShown(2); }, "0"},
        {"PortfolioTabs", "ShowStocksDiversity", [](auto &s) { s.SetShowStocksDiversity(false); },
         [](const auto &s) { return !s.ShowStocksDiversity() && !s.PortfolioTabShown(3); }, "0"},
        {"PortfolioTabs", "ShowSectorsDiversity", [](auto &s) { s.SetShowSectorsDiversity(false); },
         [](const auto &s) { return !s.ShowSectorsDiversity() && !s.PortfolioTabShown(4); }, "0"},
        {"PortfolioTabs", "ShowMonthlyDividends", [](auto &s) { s.SetShowMonthlyDividends(false); },
         [](const auto &s) { return !s.ShowMonthlyDividends() && !s.PortfolioTabShown(5); }, "0"},
        {"PortfolioTabs", "ShowYearlyPaymentMatrix", [](auto &s) { s.SetShowYearlyPaymentMatrix(false); },
         [](const auto &s) { return !s.ShowYearlyPaymentMatrix() && !s.PortfolioTabShown(6); }, "0"},
        {"PortfolioTabs", "ShowROI", [](auto &s) { s.SetPortfolioTabShown(7, false); },
         [](const auto &s) { return !s.ShowROI(); }, "0"},
        {"PortfolioTabs", "ShowGainLoss", [](auto &s) { s.SetShowGainLoss(false); },
         [](const auto &s) { return !s.ShowGainLoss() && !s.PortfolioTabShown(8); }, "0"},
        {"PortfolioTabs", "ShowIncrease", [](auto &s) { s.SetShowIncrease(false); },
         [](const auto &s) { return !s.ShowIncrease() && !s.PortfolioTabShown(9); }, "0"},
        {"Temp", "LastBeforeAllPortfolios", [](auto &s) { s.SetLastBeforeAllPortfolios("Income"); },
         [](const auto &s) { return s.LastBeforeAllPortfolios() == "Income"; }, "Income"},
        {"Sources", "Quotes", [](auto &s) { s.SetSourceAddress("Quotes", "http://127.0.0.1:8080/"); },
         [](const auto &s) { return s.SourceAddress("quotes", "") == "http://127.0.0.1:8080/"; },
         "http://127.0.0.1:8080/"},
        {"Sources", "RateService", [](auto &s) { s.SetRateService("ECB"); },
         [](const auto &s) { return s.RateService() == "ECB"; }, "ECB"},
        {"Sources", "PriceService", [](auto &s) { s.SetPriceService("GoogleFinance"); },
         [](const auto &s) { return s.PriceService() == "GoogleFinance"; }, "GoogleFinance"},
        {"Sources", "DividendService", [](auto &s) { s.SetDividendService("Nasdaq"); },
         [](const auto &s) { return s.DividendService() == "Nasdaq"; }, "Nasdaq"},
        {"Sources", "RequestTimeLimit", [](auto &s) { s.SetRequestTimeLimit(5); },
         [](const auto &s) { return s.RequestTimeLimit() == 5; }, "5"},
        {"Sources", "MaxAnswerBytes", [](auto &s) { s.SetMaxAnswerBytes(65536); },
         [](const auto &s) { return s.MaxAnswerBytes() == 65536; }, "65536"},
    };
    // The file is deleted before each case, so the bytes compared must hold exactly one section
    // line and one key line, each ending in CRLF.
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.key);
        fs::remove(dataFolder_ / "Settings.ini");
        GlobalSettings writer = Global();
        c.set(writer);
        EXPECT_EQ(ReadGlobalRaw(), std::string("[") + c.section + "]\r\n" + c.key + "=" + c.stored + "\r\n");
        EXPECT_TRUE(c.readsBack(Global()));
    }
}

struct PortfolioKeyCase
{
    const char *section;
    const char *key;
    std::function<void(PortfolioSettings &)> set;
    std::function<bool(const PortfolioSettings &)> readsBack;
    const char *stored;
};

TEST_F(SettingsTest, PortfolioSettersWriteTheirKeysAndReadBack)
{
    const DateTime evening = MakeDateTime(DateFromCivil(2023, 7, 14), 18);
    // Same pattern as the global cases, but against the portfolio file.
    const std::vector<PortfolioKeyCase> cases = {
        {"General", "AutoUpdatePortfolioPrice", [](auto &s) { s.SetAutoUpdatePortfolioPrice(false); },
         [](const auto &s) { return !s.AutoUpdatePortfolioPrice(); }, "0"},
        {"General", "AutoUpdateDiv", [](auto &s) { s.SetAutoUpdateDiv(false); },
         [](const auto &s) { return !s.AutoUpdateDiv(); }, "0"},
        {"General", "LastDivCalc", [evening](auto &s) { s.SetLastDivCalc(evening); },
         [evening](const auto &s) { return s.LastDivCalc() == evening; }, "45121.75"},
        {"General", "AutoBackupPortfolio", [](auto &s) { s.SetAutoBackupPortfolio(0); },
         [](const auto &s) { return s.AutoBackupPortfolio() == 0; }, "0"},
        {"General", "TaxDeduction", [](auto &s) { s.SetTaxDeduction(17.5); },
         [](const auto &s) { return s.TaxDeduction() == 17.5; }, "17.5"},
        {"General", "HideTotalsCents", [](auto &s) { s.SetHideTotalsCents(true); },
         [](const auto &s) { return s.HideTotalsCents(); }, "1"},
        {"General", "Gross", [](auto &s) { s.SetGross(true); }, [](const auto &s) { return s.Gross(); }, "1"},
        {"General", "DashboardGross", [](auto &s) { s.SetDashboardGross(true); },
         [](const auto &s) { return s.DashboardGross(); }, "1"},
        {"General", "PortfolioCurrency", [](auto &s) { s.SetPortfolioCurrency(3); },
         [](const auto &s) { return s.PortfolioCurrency() == 3; }, "3"},
        {"General", "CashCurrency", [](auto &s) { s.SetCashCurrency(1); },
         [](const auto &s) { return s.CashCurrency() == 1; }, "1"},
        {"General", "MyAssetsCurrency", [](auto &s) { s.SetMyAssetsCurrency(7); },
         [](const auto &s) { return s.MyAssetsCurrency() == 7; }, "7"},
        {"General", "DashboardCurrency", [](auto &s) { s.SetDashboardCurrency(2); },
         [](const auto &s) { return s.DashboardCurrency() == 2; }, "2"},
        {"General", "TTFCurrency", [](auto &s) { s.SetTTFCurrency(4); },
         [](const auto &s) { return s.TTFCurrency() == 4; }, "4"},
        {"General", "D4YCurrency", [](auto &s) { s.SetD4YCurrency(6); },
         [](const auto &s) { return s.D4YCurrency() == 6; }, "6"},
        {"General", "LastUpdatePrices", [evening](auto &s) { s.SetLastUpdatePrices(evening); },
         [evening](const auto &s) { return s.LastUpdatePrices() == evening; }, "45121.75"},
        {"General", "LastUpdateDividends", [evening](auto &s) { s.SetLastUpdateDividends(evening); },
         [evening](const auto &s) { return s.LastUpdateDividends() == evening; }, "45121.75"},
        {"General", "DRIPCommissions", [](auto &s) { s.SetDRIPCommissions(0.1); },
         [](const auto &s) { return s.DRIPCommissions() == 0.1; }, "0.1"},
        {"Commissions", "CommissionsPrice", [](auto &s) { s.SetCommissionsPrice(true); },
         [](const auto &s) { return s.CommissionsPrice(); }, "1"},
        {"Commissions", "CommissionsPercent", [](auto &s) { s.SetCommissionsPercent(true); },
         [](const auto &s) { return s.CommissionsPercent(); }, "1"},
        {"Commissions", "CommissionsFixed", [](auto &s) { s.SetCommissionsFixed(true); },
         [](const auto &s) { return s.CommissionsFixed(); }, "1"},
        {"Commissions", "PricePerStockCommission", [](auto &s) { s.SetPricePerStockCommission(2); },
         [](const auto &s) { return s.PricePerStockCommission() == 2; }, "2"},
        {"Commissions", "PriceMinimumCommission", [](auto &s) { s.SetPriceMinimumCommission(1.5); },
         [](const auto &s) { return s.PriceMinimumCommission() == 1.5; }, "1.5"},
        {"Commissions", "PercentPerTransactionCommission",
         [](auto &s) { s.SetPercentPerTransactionCommission(0.25); },
         [](const auto &s) { return s.PercentPerTransactionCommission() == 0.25; }, "0.25"},
        {"Commissions", "PercentMinimumCommission", [](auto &s) { s.SetPercentMinimumCommission(3); },
         [](const auto &s) { return s.PercentMinimumCommission() == 3; }, "3"},
        {"Commissions", "FixedCommission", [](auto &s) { s.SetFixedCommission(6.95); },
         [](const auto &s) { return s.FixedCommission() == 6.95; }, "6.95"},
        {"Commissions", "FixedAdditionalCommission", [](auto &s) { s.SetFixedAdditionalCommission(0.5); },
         [](const auto &s) { return s.FixedAdditionalCommission() == 0.5; }, "0.5"},
        {"Commissions", "FixedAdditionalCommissionType",
         [](auto &s) { s.SetFixedAdditionalCommissionType(1); },
         [](const auto &s) { return s.FixedAdditionalCommissionType() == 1; }, "1"},
        {"Commissions", "CommissionsCurrency", [](auto &s) { s.SetCommissionsCurrency(5); },
         [](const auto &s) { return s.CommissionsCurrency() == 5; }, "5"},
    };
    const fs::path file = portfolioFolder_ / "Settings.ini";
    for (const PortfolioKeyCase &c : cases) {
        SCOPED_TRACE(c.key);
        fs::remove(file);
        PortfolioSettings writer = Portfolio();
        c.set(writer);
        // This checks through ProfileFile rather than raw bytes: the file holds one section, that
        // section holds one key, and the key has the expected text.
        EXPECT_EQ(ProfileFile(file).ReadSections(), std::vector<std::string>{c.section});
        EXPECT_EQ(ProfileFile(file).ReadSection(c.section), std::vector<std::string>{c.key});
        EXPECT_EQ(ProfileFile(file).ReadString(c.section, c.key, ""), c.stored);
        EXPECT_TRUE(c.readsBack(Portfolio()));
    }
}

TEST_F(SettingsTest, ChoicesOutsideTheirRangeReadAsDefaultAndCannotBeWritten)
{
    // Every stored value here is outside its allowed range. Format 3 is one past the highest, 2.
    // StartApplicationWith 12 is one past 11. The time limit and the byte cap must be positive.
    WriteGlobalRaw("[General]\r\nDateFormat=3\r\nStartApplicationWith=12\r\n"
                   "[Sources]\r\nRequestTimeLimit=0\r\nMaxAnswerBytes=-5\r\n");
    GlobalSettings global = Global();
    EXPECT_EQ(global.DateFormat(), 0);
    EXPECT_EQ(global.StartApplicationWith(), 0);
    EXPECT_EQ(global.RequestTimeLimit(), 60) << "no limit at all is not a choice";
    EXPECT_EQ(global.MaxAnswerBytes(), 20 * 1024 * 1024);
    // Setters refuse out-of-range values with std::out_of_range instead of storing them, and so
    // does a tab index past 9.
    EXPECT_THROW(global.SetRequestTimeLimit(0), std::out_of_range);
    EXPECT_THROW(global.SetMaxAnswerBytes(0), std::out_of_range);
    EXPECT_THROW(global.SetDateFormat(-1), std::out_of_range);
    EXPECT_THROW(global.SetStartApplicationWith(12), std::out_of_range);
    EXPECT_THROW(global.PortfolioTabShown(10), std::out_of_range);

    // The currency index 8 is one past the highest accepted, 7. A backup count of 366 is over the
    // limit, although 0 is accepted. Commission type 2 is one past 1, and -1 is below the lowest
    // currency.
    std::ofstream(portfolioFolder_ / "Settings.ini")
        << "[General]\r\nCashCurrency=8\r\nAutoBackupPortfolio=366\r\n"
           "[Commissions]\r\nFixedAdditionalCommissionType=2\r\nCommissionsCurrency=-1\r\n";
    PortfolioSettings portfolio = Portfolio();
    EXPECT_EQ(portfolio.CashCurrency(), 0);
    EXPECT_EQ(portfolio.AutoBackupPortfolio(), 10);
    EXPECT_EQ(portfolio.FixedAdditionalCommissionType(), 0);
    EXPECT_EQ(portfolio.CommissionsCurrency(), 0);
    EXPECT_THROW(portfolio.SetDashboardCurrency(8), std::out_of_range);
    EXPECT_THROW(portfolio.SetAutoBackupPortfolio(366), std::out_of_range);
}

TEST_F(SettingsTest, AmountsTooLargeForArithmeticReadAsTheirDefault)
{
    // Each value is either not finite or has a magnitude of at least 1e16, and each one falls back
    // to its default. Where the default is no value, as for DRIPCommissions, it reads as nullopt.
    for (const char *stored : {"1e308", "-1e308", "1E300", "inf", "nan", "1e16"}) {
        SCOPED_TRACE(stored);
        const std::string value = stored;
        std::ofstream(portfolioFolder_ / "Settings.ini", std::ios::trunc)
            << "[General]\r\nTaxDeduction=" + value + "\r\nDRIPCommissions=" + value
                   + "\r\n[Commissions]\r\nPriceMinimumCommission=" + value
                   + "\r\nPercentPerTransactionCommission=" + value + "\r\nPercentMinimumCommission=" + value
                   + "\r\nFixedCommission=" + value + "\r\nFixedAdditionalCommission=" + value + "\r\n";
        PortfolioSettings portfolio = Portfolio();
        EXPECT_EQ(portfolio.TaxDeduction(), 25);
        EXPECT_EQ(portfolio.DRIPCommissions(), std::nullopt);
        EXPECT_EQ(portfolio.PriceMinimumCommission(), 0);
        EXPECT_EQ(portfolio.PercentPerTransactionCommission(), 0);
        EXPECT_EQ(portfolio.PercentMinimumCommission(), 0);
        EXPECT_EQ(portfolio.FixedCommission(), 0);
        EXPECT_EQ(portfolio.FixedAdditionalCommission(), 0);
    }
    // 1e15 still reads as stored, so the limit lies between 1e15 and 1e16. Negative amounts such
    // as -2.5 are accepted.
    std::ofstream(portfolioFolder_ / "Settings.ini", std::ios::trunc)
        << "[General]\r\nTaxDeduction=1e15\r\n[Commissions]\r\nFixedCommission=-2.5\r\n";
    EXPECT_EQ(Portfolio().TaxDeduction(), 1e15) << "a large amount that still fits reads as it is";
    EXPECT_EQ(Portfolio().FixedCommission(), -2.5);
}

TEST_F(SettingsTest, IncludedPortfoliosReadBackAsListWithEmptyFirstItem)
{
    GlobalSettings settings = Global();
    // The stored text starts with a comma, and each name is in quotes. Reading back splits at that
    // first comma, so the list starts with an empty item.
    settings.SetIncludedPortfolios({"Growth", "Income"});
    EXPECT_EQ(settings.IncludedPortfolios(), ",\"Growth\",\"Income\"");
    EXPECT_EQ(Global().IncludedPortfolioItems(), (std::vector<std::string>{"", "Growth", "Income"}));

    struct Case
    {
        const char *stored;
        std::vector<std::string> items;
    };
    // A comma inside quotes stays part of its item. A quote inside a quoted item that is not
    // followed by a comma is kept. Items without quotes are taken as they are. An empty value
    // gives an empty list, not one empty item.
    const Case cases[] = {
        {",\"One\"", {"", "One"}},
        {",\"Smith, Jones\",\"B\"", {"", "Smith, Jones", "B"}},
        {",\"O\"Neil\"", {"", "O\"Neil"}},
        {",Plain,\"Quoted\"", {"", "Plain", "Quoted"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        WriteGlobalRaw(std::string("[General]\r\nIncludedPortfolios=") + c.stored + "\r\n");
        EXPECT_EQ(Global().IncludedPortfolioItems(), c.items);
    }
}

TEST_F(SettingsTest, CashPurposeRoundTripsThroughTheFile)
{
    // Written by us: the text gets a protective pair of quotes for the reading rule to take off, so the
    // text and its list come back as they were.
    GlobalSettings settings = Global();
    settings.SetCashPurpose(kDefaultCashPurpose);
    EXPECT_EQ(ReadGlobalRaw(), "[General]\r\nCashPurpose=\"" + kDefaultCashPurpose + "\"\r\n");
    EXPECT_EQ(Global().CashPurpose(), kDefaultCashPurpose);
    EXPECT_EQ(Global().CashPurposes(), kDefaultPurposes);

    const std::vector<std::string> purposes = {"Rent", "Kids, college", "Say \"hi\""};
    // Items that hold commas and quotes also come back unchanged through the list setter.
    settings.SetCashPurposes(purposes);
    EXPECT_EQ(Global().CashPurposes(), purposes);

    // Written as it stands by another program: the reading rule takes off the outer quotes, which are put
    // back, so the list is the same.
    WriteGlobalRaw("[General]\r\nCashPurpose=\"US Dollar\",\"Euro\",\"Canadian Dollar\"\r\n");
    EXPECT_EQ(Global().CashPurposes(), (std::vector<std::string>{"US Dollar", "Euro", "Canadian Dollar"}));
    EXPECT_EQ(Global().CashPurpose(), "\"US Dollar\",\"Euro\",\"Canadian Dollar\"");

    // Lists that never had outer quotes are left alone.
    struct Case
    {
        const char *stored;
        std::vector<std::string> items;
    };
    // A single quoted item loses its quotes. An unquoted comma splits items.
    const Case cases[] = {
        {"Rent,Travel", {"Rent", "Travel"}},
        {"\"Rent\"", {"Rent"}},
        {"Rent,\"Kids, college\"", {"Rent", "Kids, college"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        WriteGlobalRaw(std::string("[General]\r\nCashPurpose=") + c.stored + "\r\n");
        EXPECT_EQ(Global().CashPurposes(), c.items);
    }
}

TEST_F(SettingsTest, LastDRIPedUsesTheShortDateFormat)
{
    struct Case
    {
        int format;
        const char *stored;
    };
    // Format 0 is day/month/year, 1 is month/day/year and 2 is year/month/day, all with two-digit
    // day and month and a four-digit year.
    const Case cases[] = {{0, "05/03/2024"}, {1, "03/05/2024"}, {2, "2024/03/05"}};
    const Date march5 = DateFromCivil(2024, 3, 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        fs::remove(dataFolder_ / "Settings.ini");
        GlobalSettings settings = Global();
        settings.SetDateFormat(c.format);
        settings.SetLastDRIPed(march5);
        EXPECT_EQ(settings.File().ReadString("General", "LastDRIPed", ""), c.stored);
        // Reading back gives March 5 in every format, and the today argument only matters when no
        // date is stored.
        EXPECT_EQ(Global().LastDRIPed(Date{}), march5);
    }

    // A date that keeps its meaning when the format changes.
    GlobalSettings settings = Global();
    // The last case left "2024/03/05" under format 2. Switching to format 0 rewrites the stored
    // LastDRIPed into the new format, so it still reads as March 5.
    settings.SetDateFormat(0);
    EXPECT_EQ(settings.File().ReadString("General", "LastDRIPed", ""), "05/03/2024");
    EXPECT_EQ(settings.LastDRIPed(Date{}), march5);

    // With no DateFormat in the file, format 0 applies, and a day and month without leading zeros
    // still read.
    WriteGlobalRaw("[General]\r\nLastDRIPed=5/3/2024\r\n");
    EXPECT_EQ(Global().LastDRIPed(Date{}), march5);
}

TEST_F(SettingsTest, LastDRIPedDefaultsToOneYearBeforeToday)
{
    struct Case
    {
        const char *stored; // null: key absent
        Date today;
        Date expected;
    };
    // 2024-02-29 has no match a year earlier and falls back to 2023-02-28. An impossible date, a
    // date in a format other than the current one, a two-digit year and an empty value all fall
    // back to one year before today.
    const Case cases[] = {
        {nullptr, DateFromCivil(2024, 2, 29), DateFromCivil(2023, 2, 28)},
        {nullptr, DateFromCivil(2025, 3, 1), DateFromCivil(2024, 3, 1)},
        {"31/02/2024", DateFromCivil(2024, 6, 30), DateFromCivil(2023, 6, 30)},
        {"2024/03/05", DateFromCivil(2024, 6, 30), DateFromCivil(2023, 6, 30)},
        {"05/03/24", DateFromCivil(2024, 6, 30), DateFromCivil(2023, 6, 30)},
        {"", DateFromCivil(2024, 6, 30), DateFromCivil(2023, 6, 30)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "absent");
        // A null stored value leaves only the section line, so the key is absent.
        const std::string line = c.stored != nullptr ? "LastDRIPed=" + std::string(c.stored) + "\r\n" : "";
        WriteGlobalRaw("[General]\r\n" + line);
        EXPECT_EQ(Global().LastDRIPed(c.today), c.expected);
    }
}

TEST_F(SettingsTest, ApplicationPositionLeftAndTopAreOptional)
{
    GlobalSettings settings = Global();
    // Top may be negative.
    const WindowPosition placed{100, -20, 800, 1200, false};
    settings.SetApplicationPosition(placed);
    EXPECT_EQ(Global().ApplicationPosition(), placed);
    EXPECT_EQ(ProfileFile(dataFolder_ / "Settings.ini").ReadSection("Application Position"),
              (std::vector<std::string>{"Left", "Top", "Height", "Width", "Maximized"}));

    const WindowPosition centred{std::nullopt, std::nullopt, 700, 900, true};
    settings.SetApplicationPosition(centred);
    EXPECT_EQ(Global().ApplicationPosition(), centred);
    // A missing Left or Top removes the key instead of writing an empty value.
    EXPECT_FALSE(settings.File().ValueExists("Application Position", "Left"));

    WriteGlobalRaw("[Application Position]\r\nLeft=abc\r\nTop=15\r\n");
    // A Left that is not a number reads as empty, and the keys that are missing take the defaults
    // of a missing file.
    EXPECT_EQ(Global().ApplicationPosition(), (WindowPosition{std::nullopt, 15, 720, 1000, true}));
}

TEST_F(SettingsTest, LastBeforeAllPortfoliosIsAbsentUntilSetAndCanBeRemoved)
{
    GlobalSettings settings = Global();
    settings.SetLastBeforeAllPortfolios("");
    // An empty name is a stored value, different from no value. Setting nullopt removes the key
    // again.
    EXPECT_EQ(Global().LastBeforeAllPortfolios(), std::optional<std::string>(""));
    settings.SetLastBeforeAllPortfolios(std::nullopt);
    EXPECT_EQ(Global().LastBeforeAllPortfolios(), std::nullopt);
}

TEST_F(SettingsTest, SavedViewsLiveInFilterSections)
{
    // The views are the sections whose names begin with Filter in any letter case, and the view
    // name is the rest of the section name. Other sections in between are skipped.
    WriteGlobalRaw("[General]\r\nLastPortfolio=x\r\n"
                   "[FilterHigh yield]\r\nHint=Yield over 4%\r\nCode=Yield > 4\r\n"
                   "[Sources]\r\n"
                   "[filterCheap]\r\nHint=\r\nCode=PE < 12\r\n");
    GlobalSettings settings = Global();
    // Names come back in the order their sections appear in the file.
    EXPECT_EQ(settings.SavedViewNames(), (std::vector<std::string>{"High yield", "Cheap"}));
    EXPECT_EQ(settings.ReadSavedView("High yield"), (SavedView{"Yield over 4%", "Yield > 4"}));
    EXPECT_EQ(settings.ReadSavedView("Missing"), std::nullopt);

    settings.WriteSavedView("Quoted", {"'hint'", "Sector = 'Energy'"});
    // View names are matched without regard to case, and the single quotes in the hint and code
    // come back unchanged.
    EXPECT_EQ(Global().ReadSavedView("quoted"), (SavedView{"'hint'", "Sector = 'Energy'"}));
    settings.EraseSavedView("High yield");
    // Erasing removes only that view's section. The new view follows Cheap, and the General
    // section is kept.
    EXPECT_EQ(Global().SavedViewNames(), (std::vector<std::string>{"Cheap", "Quoted"}));
    EXPECT_EQ(Global().LastPortfolio(), "x");
}

} // namespace
} // namespace perennia
