/*
 * Tests for the start-up sequence, run against a temporary data folder, a fixed clock, a fake web
 * and a recording window. Each test writes data files or settings first, then calls Start, which
 * builds a StartupSequence over the fixture's members, runs it once and keeps its error text. The
 * assertions check the returned outcome and the progress texts the scripted interaction saw. They
 * also check the calls the window got in order, the web requests made, and the files and workspace
 * datasets left behind. Free-standing tests cover the two runs that end before any window call: a
 * data folder that cannot be made and a new-version hand-over.
 */
#include "PortfolioFiles.h"

#include <ErrorReporter.h>
#include <PendingOperations.h>
#include <StartupSequence.h>
#include <StartupWindow.h>

#include <Calendar.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <ExchangeRateCommands.h>
#include <FakeWeb.h>
#include <HoldingCalculator.h>
#include <NewPortfolio.h>
#include <Schema.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Records what the sequence asks of the window, in order.
class RecordingWindow final : public StartupWindow
{
public:
    // Keeps the workspace so RunOpeningWizard can create and open a portfolio the way a finished
    // wizard would.
    explicit RecordingWindow(Workspace &aWorkspace)
        : workspace_(aWorkspace)
    {}

    // Every window call that matters to ordering, with its argument where one is given, in the
    // order the sequence made it; tests compare it whole or search it.
    std::vector<std::string> calls;
    // Portfolio names passed to AddPortfolioLink, kept apart from calls so tests can count the
    // links.
    std::vector<std::string> links;
    // The last items given to BuildAllPortfoliosMenu, as name and checked flag.
    std::vector<std::pair<std::string, bool>> menu;
    bool allPortfoliosVisible = false;
    // Set by a test to make RunOpeningWizard return no name, as if the user closed the wizard.
    bool wizardCloses = false;
    // -1 until ShowStartPage is called, so a test can tell no call from page code 0.
    int startPage = -1;
    // Only the count of names given to FillIsraeliPicker is kept, not the names.
    size_t israeliNames = 0;
    // Each label as its name, a space, then its text; replaced on every ShowRateLabels call.
    std::vector<std::string> rateLabels;

    void StartMarketClock() override { calls.emplace_back("StartMarketClock"); }
    void AddPortfolioLink(const std::string &aName) override
    {
        calls.push_back("AddPortfolioLink " + aName);
        links.push_back(aName);
    }
    // Returns the created portfolio's name, or nothing when wizardCloses is set, in which case no
    // folder is made.
    std::optional<std::string> RunOpeningWizard() override
    {
        calls.emplace_back("RunOpeningWizard");
        if (wizardCloses)
            return std::nullopt;
        // What a finished wizard leaves: the portfolio made and open.
        NewPortfolioRequest request;
        request.name = "Portfolio";
        request.plan.fixedSelected = true;
        // Creates the portfolio in the data folder with the fixed-commission plan and the name
        // "Portfolio", which the fresh-start test then expects as the tab, link and last
        // portfolio.
        const std::string name = CreateNewPortfolio(workspace_, {}, request);
        workspace_.OpenPortfolio(name);
        return name;
    }
    void PointWebPaneAtLandingPage() override { calls.emplace_back("PointWebPaneAtLandingPage"); }
    void SetAllPortfoliosLinkVisible(bool aVisible) override { allPortfoliosVisible = aVisible; }
    void SelectPortfolioTab(const std::string &aName) override
    {
        calls.push_back("SelectPortfolioTab " + aName);
    }
    void LoadSettingsIntoEditors() override
    {
        calls.emplace_back("LoadSettingsIntoEditors");
        // Checks the sequence has set the workspace's LoadingSettings flag around this call; the
        // fresh-start test also checks it is false again after Run.
        EXPECT_TRUE(workspace_.LoadingSettings);
    }
    void ShowLastUpdateTimes() override { calls.emplace_back("ShowLastUpdateTimes"); }
    void LoadPortfolioSettingsIntoEditors() override
    {
        calls.emplace_back("LoadPortfolioSettingsIntoEditors");
    }
    void ResetCalculatorChoices() override { calls.emplace_back("ResetCalculatorChoices"); }
    void LoadDisplaySettingsIntoEditors() override { calls.emplace_back("LoadDisplaySettingsIntoEditors"); }
    void FillIsraeliPicker(const std::vector<std::string> &aFullNames) override
    {
        calls.emplace_back("FillIsraeliPicker");
        israeliNames = aFullNames.size();
    }
    // Not recorded in calls, so the call lists in the tests do not include it.
    void ShowRateLabels(const std::vector<RateLabel> &aLabels) override
    {
        rateLabels.clear();
        for (const RateLabel &label : aLabels)
            rateLabels.push_back(label.name + " " + label.text);
    }
    void UpdateFiltersList() override { calls.emplace_back("UpdateFiltersList"); }
    void ReapplyConditionalFormatting() override { calls.emplace_back("ReapplyConditionalFormatting"); }
    // Recorded as "stored" or "fit" so a test can tell which layout path the sequence chose; a
    // fresh folder gives "fit".
    void RestoreGridLayouts(bool aStored) override
    {
        calls.push_back(std::string("RestoreGridLayouts ") + (aStored ? "stored" : "fit"));
    }
    void FocusFirstScreenerRow() override { calls.emplace_back("FocusFirstScreenerRow"); }
    void ShowServerMessageLink() override { calls.emplace_back("ShowServerMessageLink"); }
    void ShowNewVersionLink(int aLatest) override
    {
        calls.push_back("ShowNewVersionLink " + std::to_string(aLatest));
    }
    void BuildAllPortfoliosMenu(const std::vector<std::pair<std::string, bool>> &aItems) override
    {
        calls.emplace_back("BuildAllPortfoliosMenu");
        menu = aItems;
    }
    void ApplyMoneyFormats() override { calls.emplace_back("ApplyMoneyFormats"); }
    void SelectDateFormat(int aFormat) override
    {
        calls.push_back("SelectDateFormat " + std::to_string(aFormat));
    }
    void ShowStartPage(int aPageCode) override
    {
        calls.push_back("ShowStartPage " + std::to_string(aPageCode));
        startPage = aPageCode;
    }
    void KeepNormalGeometry() override { calls.emplace_back("KeepNormalGeometry"); }

private:
    // A reference, so the window must not outlive the workspace; the fixture declares the
    // workspace first for this.
    Workspace &workspace_;
};

// The day's rates as the exchange-rate service answers them.
std::string ServiceRates(const std::string &aDay, double aEur, double aGbp)
{
    // std::to_string writes six decimals, so 0.92 becomes 0.920000, still a JSON number the
    // readers take; only EUR and GBP vary per test, the other rates are fixed.
    return R"({"base":"USD","date":")" + aDay + R"(","rates":{"AUD":1.52,"CAD":1.35,"CHF":0.88,"GBP":)"
           + std::to_string(aGbp) + R"(,"ILS":3.65,"JPY":148.5,"EUR":)" + std::to_string(aEur) + "}}";
}

// The default rate service.
const std::string kRatesOfYesterday = "https://api.frankfurter.dev/v1/2024-03-14?base=USD";

// Fixture whose members are built in declaration order: the temp folder first, since the
// workspace's paths come from it, then the fakes, then the calculator, window and reporter that
// refer to the workspace.
class StartupSequenceTest : public ::testing::Test
{
protected:
    // The calculator is attached before any test runs the sequence.
    StartupSequenceTest() { calculator.Attach(); }

    // The same data folder path the workspace was built with, for tests that write files before
    // Start.
    fs::path DataFolderPath() const { return folder.Path() / "PerenniaData"; }

    // Builds a fresh sequence per call, so a test may run start-up twice over the same workspace
    // and files, as the dividend test does.
    StartupSequence::Outcome Start()
    {
        // The braced group passes the calculator, the fake web, a null pointer and an empty value;
        // "Perennia" is the name the hand-over test contrasts with "nv".
        StartupSequence sequence(workspace, interaction, clock, window, reporter,
                                 {calculator, web, nullptr, {}}, "Perennia");
        // Waits become no-ops so any pause the sequence asks for costs no test time.
        sequence.SetSleeper([](std::chrono::milliseconds) {});
        const auto outcome = sequence.Run();
        // Read after Run so the stored text matches the message the reporter got in the error
        // test.
        error = sequence.Error();
        return outcome;
    }

    // Writes a holdings file with one row per ticker, each with 10 shares and every other field
    // left at the schema's default.
    void MakePortfolio(const std::string &aName, const std::vector<std::string> &aTickers)
    {
        const fs::path portfolio = DataFolderPath() / aName;
        fs::create_directories(portfolio);
        auto holdings = MakeDataset("cds");
        for (const std::string &ticker : aTickers) {
            holdings->Append();
            holdings->Set("ticker", ticker);
            holdings->Set("stocks", 10.0);
            holdings->Post();
        }
        // Saved under the portfolio file name, so the sequence finds this folder as a portfolio.
        SaveDataSet(*holdings, portfolio / std::string(FileNames::kPortfolio));
    }

    // For holdings and transactions with chosen fields, written through the shared portfolio-file
    // helper.
    void MakePortfolio(const std::string &aName, const std::vector<test::Fields> &aHoldings,
                       const std::vector<test::Fields> &aTransactions)
    {
        test::WritePortfolio(DataFolderPath(), aName, aHoldings, aTransactions);
    }

    // Writes the data folder's dividend history, which the dividend and rate tests rely on.
    void MakeDividendHistory(const std::vector<test::Fields> &aPayments)
    {
        test::WriteDividendHistory(DataFolderPath(), aPayments);
    }

    test::TempFolder folder;
    Workspace workspace{folder.Path() / "PerenniaData", folder.Path()};
    test::ScriptedInteraction interaction;
    // 10 o'clock on 15 March 2024, so "yesterday" is 14 March, the day in kRatesOfYesterday and in
    // the backup file names.
    test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 3, 15), 10)};
    test::FakeWeb web;
    // Created with the workspace and the fixed clock, so its computed values follow the clock.
    HoldingCalculator calculator{workspace, clock, {}};
    RecordingWindow window{workspace};
    ErrorReporter reporter{workspace, interaction};
    // Empty after a start-up that raised no error.
    std::optional<std::string> error;
};

// A dollar cash holding with stock_type 3, one unit, priced 1000; the dividend test adds to its
// price and the commission test uses it as the other share of the total.
const test::Fields kDollarCash = {{"ticker", Value(std::string("USD"))},
                                  {"company_name", Value(std::string("US Dollar"))},
                                  {"industry", Value(std::string("Cash"))},
                                  {"stock_type", Value(int64_t{3})},
                                  {"stocks", Value(1.0)},
                                  {"price_bought", Value(1000.0)},
                                  {"last_price", Value(1000.0)}};

// A fresh folder has no portfolio, so the wizard runs, then every loading step runs in order and
// ends on the start page code 0.
TEST_F(StartupSequenceTest, AFreshDataFolderStartsCreatesItsFilesAndOpensTheFirstPortfolio)
{
    // Only yesterday's rates are answered; any other request the sequence made would show up in
    // web.Requests below.
    web.Answer(kRatesOfYesterday, ServiceRates("2024-03-14", 0.92, 0.79));
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_FALSE(error.has_value());

    // "Starting..." appears twice in a row and the rate step names the day in day/month/year form.
    EXPECT_THAT(interaction.progressTexts,
                ElementsAre("Starting...", "Starting...", "Adding SSL support...", "Loading settings...",
                            "Loading exchange rates...", "Loading dividends history...",
                            "Loading screener...", "Loading purchase history...", "Loading portfolio...",
                            "Updating exchange rates (14/03/2024)...", "Loading conditional formatting...",
                            "Portfolio Backup...", "Loading structure...", "Checking version...",
                            "Finishing startup processes..."));
    // FocusFirstScreenerRow appears twice: once after the grid layouts and again after the money
    // formats.
    EXPECT_THAT(window.calls,
                ElementsAre("StartMarketClock", "RunOpeningWizard", "AddPortfolioLink Portfolio",
                            "PointWebPaneAtLandingPage", "SelectPortfolioTab Portfolio", "UpdateFiltersList",
                            "LoadSettingsIntoEditors", "ShowLastUpdateTimes",
                            "LoadPortfolioSettingsIntoEditors", "ResetCalculatorChoices",
                            "LoadDisplaySettingsIntoEditors", "FillIsraeliPicker",
                            "ReapplyConditionalFormatting", "RestoreGridLayouts fit", "FocusFirstScreenerRow",
                            "BuildAllPortfoliosMenu", "ApplyMoneyFormats", "FocusFirstScreenerRow",
                            "SelectDateFormat 0", "ShowStartPage 0", "KeepNormalGeometry"));
    EXPECT_FALSE(interaction.progressVisible);
    EXPECT_FALSE(workspace.LoadingSettings);

    EXPECT_TRUE(fs::is_directory(DataFolderPath() / "Portfolio"));
    EXPECT_TRUE(fs::exists(DataFolderPath() / "Settings.ini"));
    // The built-in rates, and yesterday's from the service since updating at start-up is on by default.
    EXPECT_THAT(web.Requests(), ElementsAre(kRatesOfYesterday));
    Dataset storedRates("storedRates");
    LoadDataSetFile(DataFolderPath() / "ERHistory.bin", storedRates);
    // The stored history holds the built-in rows plus the day fetched from the service.
    EXPECT_EQ(storedRates.TotalRecordCount(), 4604u);
    ASSERT_TRUE(storedRates.Locate("er_date", Value(DateFromCivil(2024, 3, 14))));
    EXPECT_DOUBLE_EQ(storedRates.AsFloat("EUR"), 0.92);
    // Labels come in a set order, not the order the service lists them, and each rate is shown to
    // five decimals against one dollar.
    EXPECT_THAT(window.rateLabels,
                ElementsAre("lblILS 1.00 USD = 3.65000 ILS", "lblCAD 1.00 USD = 1.35000 CAD",
                            "lblAUD 1.00 USD = 1.52000 AUD", "lblEUR 1.00 USD = 0.92000 EUR",
                            "lblGBP 1.00 USD = 0.79000 GBP", "lblCHF 1.00 USD = 0.88000 CHF",
                            "lblJPY 1.00 USD = 148.50000 JPY"));
    // The fetched day does not move the stored last rate date in this run.
    EXPECT_EQ(workspace.Settings().LastERDate(), DateFromCivil(2016, 7, 8));
    EXPECT_EQ(workspace.Settings().LastPortfolio(), "Portfolio");
    // The included list is stored as a comma-led string of quoted names.
    EXPECT_EQ(workspace.Settings().IncludedPortfolios(), ",\"Portfolio\"");
    EXPECT_EQ(workspace.CurrentPortfolio(), "Portfolio");
    // With a single portfolio the all-portfolios link stays hidden and the menu has just one
    // checked item.
    EXPECT_FALSE(window.allPortfoliosVisible);
    EXPECT_THAT(window.menu, ElementsAre(std::pair<std::string, bool>("Portfolio", true)));
    // The picker gets one name per row of the workspace's Tel Aviv map table.
    EXPECT_EQ(window.israeliNames, workspace.cdsIsraelisMapTable.RecordCount());
    EXPECT_GT(window.israeliNames, 0u);
    EXPECT_TRUE(interaction.messages.empty());
}

// A user who has the exchange's whole list puts it in the data folder; a list with a bad row is refused.
class TelAvivTableAtStartup : public StartupSequenceTest
{
protected:
    // Writes a three-row table whose second row takes the given security number, so a test can
    // make that row good or bad.
    void WriteTable(const std::string &aSodaNumber)
    {
        fs::create_directories(DataFolderPath());
        std::ofstream(DataFolderPath() / "TelAvivSecurities.csv", std::ios::binary)
            << "ID,stock_name,stock_code,google_code,stock_full_name\n1,אאורה,373019,TLV:AURA,אאורה\n2,סודה,"
            << aSodaNumber << ",TLV:SODA,סודהסטרים\n3,טבע,629014,TLV:TEVA,טבע\n";
        // The rate answer is set too, so the rate step makes no failed request in these tests.
        web.Answer(kRatesOfYesterday, ServiceRates("2024-03-14", 0.92, 0.79));
    }
};

TEST_F(TelAvivTableAtStartup, ComesFromTheDataFolderWhenItHasOne)
{
    // Seven digits, so all three rows are taken and the picker gets three names.
    WriteTable("1121300");
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_EQ(window.israeliNames, 3u);
    EXPECT_TRUE(interaction.messages.empty());
}

TEST_F(TelAvivTableAtStartup, ABadFileIsRefusedWithAMessage)
{
    // The number holds a letter among its digits, which fails the 1 to 10 digit rule; the message
    // names the file, the line counting the header, and the value.
    WriteTable("11213O0");
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    // After refusal the picker is filled from the built-in list instead of the file.
    EXPECT_EQ(window.israeliNames, 2u) << "the shipped rows";
    EXPECT_THAT(
        interaction.messages,
        ElementsAre("TelAvivSecurities.csv, line 3: the security number \"11213O0\" must be 1 to 10 digits. "
                    "The built-in list of Tel Aviv securities is used instead."));
}

// The rate service answering an error page must not cost the user the rest of the start-up.
TEST_F(StartupSequenceTest, AnUnreadableRateAnswerLeavesTheRatesAndTheStartUpGoesOn)
{
    // The Fixer reader takes an answer without its rates for a conversion error, which start-up survives.
    fs::create_directories(DataFolderPath());
    // Written before Start so the sequence reads this rate service from the settings file.
    GlobalSettings(DataFolderPath(), folder.Path()).SetRateService("Fixer");
    // The answer has no rates block; the test expects the start-up to go on without an error or a
    // message.
    web.Answer("http://api.fixer.io/2024-03-14?base=USD",
               R"({"success":false,"error":{"code":101,"type":"missing_access_key"}})");
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_FALSE(error.has_value());
    EXPECT_TRUE(interaction.messages.empty());
    // Page 0 shows the run reached the start page after the failed update.
    EXPECT_EQ(window.startPage, 0);
    Dataset storedRates("storedRates");
    LoadDataSetFile(DataFolderPath() / "ERHistory.bin", storedRates);
    // One fewer row than a fresh start, where the service's answer added yesterday.
    EXPECT_EQ(storedRates.TotalRecordCount(), 4603u) << "nothing of the failed update is saved";
    // No labels are shown when the update fails on a fresh folder.
    EXPECT_TRUE(window.rateLabels.empty());
}

// A version answer at start-up and whether "New Version!" shows.
struct VersionCase
{
    // Whether the settings allow the version check at start-up.
    bool checkVersion;
    // The text the fake update address returns.
    const char *answer;
    // Whether the run is expected to call ShowNewVersionLink with 442.
    bool shown;
};

// Lets gtest print each case readably in its output.
void PrintTo(const VersionCase &aCase, std::ostream *aOut)
{
    *aOut << (aCase.checkVersion ? "checked, " : "not checked, ") << aCase.answer;
}

class VersionAtStartup : public StartupSequenceTest, public testing::WithParamInterface<VersionCase>
{};

// The link is searched for with the exact number 442, so a call with any other number counts as
// not shown.
TEST_P(VersionAtStartup, AsksTheUpdateAddressAndShowsTheLinkOnlyForANewerVersion)
{
    const VersionCase &c = GetParam();
    const std::string address = std::string(test::FakeWeb::kBase) + "/version.txt";
    // A portfolio exists so the wizard does not run.
    MakePortfolio("Income", {"PG"});
    {
        // Scoped so the settings object is gone before Start reads the file.
        GlobalSettings settings(DataFolderPath(), folder.Path());
        settings.SetSourceAddress("UpdateEndpoint", test::FakeWeb::kBase);
        settings.SetCheckVersion(c.checkVersion);
    }
    // The fake serves the answer whether asked or not; CountOf shows whether the sequence asked.
    web.Answer(address, c.answer);
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_EQ(web.CountOf(address), c.checkVersion ? 1 : 0);
    const bool shown
        = std::find(window.calls.begin(), window.calls.end(), "ShowNewVersionLink 442") != window.calls.end();
    EXPECT_EQ(shown, c.shown);
}

// A trailing newline is accepted, 441 shows no link, a dotted form shows no link, and with the
// check off nothing is requested even though an answer is there.
INSTANTIATE_TEST_SUITE_P(Table, VersionAtStartup,
                         testing::Values(VersionCase{true, "442\n", true}, VersionCase{true, "441", false},
                                         VersionCase{true, "4.4.2", false},
                                         VersionCase{false, "442", false}));

// The stored last portfolio is the all-portfolios view, so the sequence goes back to the portfolio
// named as the one before it and clears that setting.
TEST_F(StartupSequenceTest, ReturnsFromTheAllPortfoliosViewToThePortfolioOpenedBefore)
{
    MakePortfolio("Growth", {"KO"});
    MakePortfolio("Income", {"PG", "JNJ"});
    {
        GlobalSettings settings(DataFolderPath(), folder.Path());
        settings.SetLastPortfolio("All Portfolios");
        settings.SetLastBeforeAllPortfolios(std::string("Income"));
        settings.SetIncludedPortfolios({"Income"});
        // SetStartApplicationWith gives 7, which the test then sees as the start page.
        settings.SetStartWith(10);
        settings.SetStartApplicationWith(7);
    }
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_FALSE(error.has_value());

    EXPECT_EQ(workspace.CurrentPortfolio(), "Income");
    EXPECT_EQ(workspace.Settings().LastPortfolio(), "Income");
    EXPECT_FALSE(workspace.Settings().LastBeforeAllPortfolios().has_value());
    EXPECT_TRUE(window.allPortfoliosVisible);
    // One link per portfolio folder, and the all-portfolios link becomes visible with two
    // portfolios.
    EXPECT_EQ(window.links.size(), 2u);
    EXPECT_EQ(window.startPage, 7);
    // Income's two holdings are the loaded ones, though Growth was also loaded during the round.
    EXPECT_EQ(workspace.cds.RecordCount(), 2u);
    // Every portfolio passed the start-up round; the current one is loaded again afterwards.
    EXPECT_NE(std::find(interaction.progressTexts.begin(), interaction.progressTexts.end(),
                        "Loading portfolio: Growth"),
              interaction.progressTexts.end());
    EXPECT_NE(std::find(interaction.progressTexts.begin(), interaction.progressTexts.end(),
                        "Loading portfolio: Income"),
              interaction.progressTexts.end());
    // Only the included portfolio is checked in the menu.
    for (const auto &[name, checked] : window.menu)
        EXPECT_EQ(checked, name == "Income") << name;
}

// The stored name has no folder, so the first portfolio found is opened and written back as the
// last one.
TEST_F(StartupSequenceTest, AStoredPortfolioWhoseFolderIsGoneOpensTheFirstOne)
{
    MakePortfolio("Income", {"PG"});
    GlobalSettings(DataFolderPath(), folder.Path()).SetLastPortfolio("Removed by hand");
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_EQ(workspace.CurrentPortfolio(), "Income");
    EXPECT_EQ(workspace.Settings().LastPortfolio(), "Income");
    // An included list that names no portfolio still includes one.
    ASSERT_EQ(window.menu.size(), 1u);
    EXPECT_TRUE(window.menu.front().second);
}

// A data folder copied from a system that ignores letter case: the stored names and the folder's
// spellings differ only in case.
TEST_F(StartupSequenceTest, PortfolioAndFileNamesMatchWithoutRegardToCase)
{
    // Portfolio and settings file names are re-spelled on disk before the run, so lookups must
    // ignore case.
    MakePortfolio("Beta", {"KO"});
    MakePortfolio("Alpha", {"PG", "JNJ"});
    fs::rename(DataFolderPath() / "Alpha" / "Portfolio.bin", DataFolderPath() / "Alpha" / "portfolio.BIN");
    {
        GlobalSettings settings(DataFolderPath(), folder.Path());
        settings.SetLastPortfolio("alpha");
        settings.SetIncludedPortfolios({"ALPHA"});
    }
    // Done after the settings object above has written the file under its usual name.
    fs::rename(DataFolderPath() / "Settings.ini", DataFolderPath() / "settings.INI");

    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(workspace.CurrentPortfolio(), "Alpha");
    // Matching by case does not replace the stored spelling.
    EXPECT_EQ(workspace.Settings().LastPortfolio(), "alpha") << "the setting is not rewritten";
    EXPECT_EQ(workspace.cds.RecordCount(), 2u);
    // The tab uses the folder's own spelling, not the stored one.
    EXPECT_NE(std::find(window.calls.begin(), window.calls.end(), "SelectPortfolioTab Alpha"),
              window.calls.end());
    for (const auto &[name, checked] : window.menu)
        EXPECT_EQ(checked, name == "Alpha") << name;
    // Saves go to the files as they are spelled, never to a second file beside them.
    EXPECT_FALSE(fs::exists(DataFolderPath() / "Alpha" / "Portfolio.bin"));
    EXPECT_FALSE(fs::exists(DataFolderPath() / "Settings.ini"));
}

// Both portfolios get the default backup interval except Quiet, whose interval is set to 0, so
// only Income is copied into a backups folder dated 15 March 2024.
TEST_F(StartupSequenceTest, BacksUpThePortfoliosWhoseIntervalHasPassed)
{
    MakePortfolio("Income", {kDollarCash}, {{{"symbol", Value(std::string("KO"))}}});
    MakePortfolio("Quiet", {kDollarCash}, {{{"symbol", Value(std::string("PG"))}}});
    PortfolioSettings(DataFolderPath() / "Quiet").SetAutoBackupPortfolio(0);

    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_FALSE(error.has_value());
    // The holdings and the transactions are both backed up, each with the clock's date in the
    // name.
    for (const char *file : {"Portfolio_20240315.bin", "purchasehistory_20240315.xml"}) {
        EXPECT_TRUE(fs::exists(DataFolderPath() / "Income" / "Portfolios" / file)) << file;
        EXPECT_FALSE(fs::exists(DataFolderPath() / "Quiet" / "Portfolios" / file)) << file;
    }
}

// A one-row rate history is kept as is, not replaced by the built-in rows, and a holdings file
// with only two fields is rewritten with the full schema.
TEST_F(StartupSequenceTest, KeepsStoredExchangeRatesAndUpgradesOldPortfolioFiles)
{
    fs::create_directories(DataFolderPath() / "Income");
    {
        // Only an id and a ticker field, so loading must upgrade the file.
        Dataset old("cds", {IdField(), StringField("ticker", 20)});
        old.Append();
        old.Set("ticker", "PG");
        old.Post();
        SaveDataSet(old, DataFolderPath() / "Income" / "Portfolio.bin");

        auto rates = MakeDataset("cdsERHistory");
        rates->Append();
        rates->Set("er_date", DateFromCivil(2024, 3, 14));
        rates->Set("EUR", 0.9);
        rates->Post();
        SaveDataSet(*rates, DataFolderPath() / "ERHistory.bin");
        GlobalSettings settings(DataFolderPath(), folder.Path());
        // The stored last rate date is set to the same value a fresh start ends with.
        settings.SetLastERDate(DateFromCivil(2016, 7, 8));
        settings.SetLastPortfolio("Income");
    }
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_FALSE(error.has_value());
    // Still one row after start-up.
    EXPECT_EQ(workspace.cdsERHistory.TotalRecordCount(), 1u);
    EXPECT_NE(std::find(interaction.progressTexts.begin(), interaction.progressTexts.end(),
                        "Upgrading portfolio: Income"),
              interaction.progressTexts.end());
    // The file now has every field of the holdings.
    Dataset reread("reread");
    LoadDataSetFile(DataFolderPath() / "Income" / "Portfolio.bin", reread);
    // The reread file has as many fields as the holdings schema.
    EXPECT_EQ(reread.Fields().size(), SchemaOf("cds").fields.size());
    EXPECT_EQ(workspace.cds.RecordCount(), 1u);
}

// With updating off, no request is made and the labels come from the latest stored day, 14 March,
// not from 13 March.
TEST_F(StartupSequenceTest, TheRateLabelsShowTheLastStoredDayWithoutAnUpdate)
{
    fs::create_directories(DataFolderPath() / "Income");
    {
        auto rates = MakeDataset("cdsERHistory");
        for (const auto &[day, euro] :
             {std::pair{DateFromCivil(2024, 3, 13), 0.91}, {DateFromCivil(2024, 3, 14), 0.9}}) {
            rates->Append();
            rates->Set("er_date", day);
            rates->Set("EUR", euro);
            rates->Post();
        }
        SaveDataSet(*rates, DataFolderPath() / "ERHistory.bin");
        GlobalSettings settings(DataFolderPath(), folder.Path());
        settings.SetLastERDate(DateFromCivil(2024, 3, 14));
        // Turns off the update at start-up that is on by default.
        settings.SetAutoUpdateExchangeRate(false);
        settings.SetLastPortfolio("Income");
    }
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_TRUE(web.Requests().empty());
    EXPECT_THAT(window.rateLabels, testing::Contains("lblEUR 1.00 USD = 0.90000 EUR"));
    // Seven labels, one per shown currency, though only EUR was set in the stored rows.
    EXPECT_EQ(window.rateLabels.size(), 7u);
}

// Transaction rows saved with no portfolio field get the folder's name, and the file is saved with
// it.
TEST_F(StartupSequenceTest, TransactionsWithoutAPortfolioNameGetTheFoldersName)
{
    MakePortfolio("Income", {"PG"});
    auto transactions = MakeDataset("cdsPurchaseHistory");
    // Two rows for the same symbol, to show each row is filled, not only the first.
    for (const char *symbol : {"PG", "PG"}) {
        transactions->Append();
        transactions->Set("symbol", symbol);
        transactions->Set("shares", 5.0);
        transactions->Post();
    }
    SaveDataSet(*transactions, DataFolderPath() / "Income" / "purchasehistory.xml");

    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    Dataset saved("saved");
    LoadDataSetFile(DataFolderPath() / "Income" / "purchasehistory.xml", saved);
    ASSERT_EQ(saved.RecordCount(), 2u);
    for (size_t i = 0; i < saved.RecordCount(); ++i) {
        saved.MoveTo(i);
        EXPECT_EQ(saved.AsString("portfolio"), "Income");
    }
}

// A screener file that cannot be read stops the steps at the screener, yet the run still ends by
// showing the window.
TEST_F(StartupSequenceTest, AnErrorSkipsTheRemainingStepsAndStillOpensTheWindow)
{
    MakePortfolio("Income", {"PG"});
    fs::create_directories(DataFolderPath());
    std::ofstream(DataFolderPath() / "Screener.bin", std::ios::binary) << "this is no data packet";
    // One scripted answer for the prompt the error path may show; the error is reported once.
    interaction.promptAnswers = {std::string("dana@mail.com")};

    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    ASSERT_TRUE(error.has_value());
    // The last progress text is the step that failed, so no later step began.
    EXPECT_EQ(interaction.progressTexts.back(), "Loading screener...");
    // The progress display and the loading flag are both reset on the error path.
    EXPECT_FALSE(interaction.progressVisible);
    EXPECT_FALSE(workspace.LoadingSettings);
    // KeepNormalGeometry still runs last, but the start page is never shown.
    EXPECT_EQ(window.calls.back(), "KeepNormalGeometry");
    EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "ShowStartPage 0"), 0);
    ASSERT_EQ(reporter.Reports().size(), 1u);
    EXPECT_EQ(reporter.Reports().front().message, *error);
    // The user sees exactly one message, the same text as the stored error.
    EXPECT_EQ(interaction.messages, std::vector<std::string>{*error});
}

// When the wizard returns no name the application ends, no portfolio folder is made and no
// settings are loaded into the editors.
TEST_F(StartupSequenceTest, ClosingTheWizardEndsTheApplication)
{
    window.wizardCloses = true;
    EXPECT_EQ(Start(), StartupSequence::Outcome::EndApplication);
    EXPECT_FALSE(interaction.progressVisible);
    EXPECT_FALSE(fs::exists(DataFolderPath() / "Portfolio"));
    EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "LoadSettingsIntoEditors"), 0);
}

// KO pays 0.5 on 100 shares, 50, less 25 % tax is 37.5; the pay day 14 March is after the last
// calculation on 10 March, so the dollar cash rises from 1000 to 1037.5.
TEST_F(StartupSequenceTest, CreditsTheDividendsReceivedSinceTheLastRunToTheDollarCashOnce)
{
    MakePortfolio("Income",
                  {kDollarCash,
                   {{"ticker", Value(std::string("KO"))},
                    {"stocks", Value(100.0)},
                    {"price_bought", Value(50.0)},
                    {"last_price", Value(60.0)},
                    {"tax", Value(25.0)}}},
                  {{{"symbol", Value(std::string("KO"))},
                    {"shares", Value(100.0)},
                    {"total_price", Value(5000.0)},
                    {"share_price", Value(50.0)},
                    {"buy_date", Value(MakeDateTime(DateFromCivil(2024, 1, 2)))},
                    {"portfolio", Value(std::string("Income"))}}});
    MakeDividendHistory({{{"ticker", Value(std::string("KO"))},
                          {"ex_day", Value(DateFromCivil(2024, 3, 1))},
                          {"pay_day", Value(DateFromCivil(2024, 3, 14))},
                          {"amount", Value(0.5)}}});
    PortfolioSettings(DataFolderPath() / "Income").SetLastDivCalc(MakeDateTime(DateFromCivil(2024, 3, 10)));
    GlobalSettings(DataFolderPath(), folder.Path()).SetLastPortfolio("Income");

    // Runs start-up and checks the credited state; returns the cash price and the transaction
    // count so two runs can be compared.
    const auto cashAndTransactions = [this] {
        EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
        EXPECT_FALSE(error.has_value()) << error.value_or("");
        EXPECT_TRUE(workspace.cds.Locate("ticker", Value(std::string("KO"))));
        EXPECT_DOUBLE_EQ(workspace.cds.AsFloat("income"), 37.5);
        EXPECT_TRUE(workspace.cds.Locate("ticker", Value(std::string("USD"))));
        // The cash's bought price and last price move together to the new balance.
        EXPECT_DOUBLE_EQ(workspace.cds.AsFloat("price_bought"), workspace.cds.AsFloat("last_price"));
        // The last calculation time becomes the clock's now, which is what stops a second credit.
        EXPECT_EQ(workspace.Portfolio().LastDivCalc(), clock.NowLocal());
        return std::pair(workspace.cds.AsFloat("price_bought"), workspace.cdsPurchaseHistory.RecordCount());
    };

    // Two transactions: the KO buy and one cash entry for the dividend.
    EXPECT_EQ(cashAndTransactions(), std::pair(1037.5, size_t{2}));
    ASSERT_TRUE(workspace.cdsPurchaseHistory.Locate("symbol", Value(std::string("USD"))));
    // The cash entry is one unit at the new balance of 1037.5, dated now.
    EXPECT_DOUBLE_EQ(workspace.cdsPurchaseHistory.AsFloat("shares"), 1);
    EXPECT_DOUBLE_EQ(workspace.cdsPurchaseHistory.AsFloat("total_price"), 1037.5);
    EXPECT_DOUBLE_EQ(workspace.cdsPurchaseHistory.AsFloat("share_price"), 1037.5);
    EXPECT_EQ(workspace.cdsPurchaseHistory.AsDateTime("buy_date"), clock.NowLocal());
    Dataset saved("saved");
    // The new balance is saved to the portfolio file, not only held in memory.
    LoadDataSetFile(DataFolderPath() / "Income" / "Portfolio.bin", saved);
    ASSERT_TRUE(saved.Locate("ticker", Value(std::string("USD"))));
    EXPECT_DOUBLE_EQ(saved.AsFloat("last_price"), 1037.5);

    // Starting again the same day finds nothing paid since.
    EXPECT_EQ(cashAndTransactions(), std::pair(1037.5, size_t{2}));
}

// 10 shares bought at 50 and priced at 55 give 500 invested, 550 current value and a gain of 50 or
// 10 %.
TEST_F(StartupSequenceTest, TheLoadedHoldingsShowTheirValuesWithTheSaleCommissionOfTheirPlan)
{
    MakePortfolio("Income",
                  {kDollarCash,
                   {{"ticker", Value(std::string("KO"))},
                    {"stock_type", Value(int64_t{0})},
                    {"stocks", Value(10.0)},
                    {"price_bought", Value(50.0)},
                    {"last_price", Value(55.0)},
                    {"next_dividend", Value(0.5)},
                    {"dividend_frequency", Value(int64_t{4})},
                    {"tax", Value(25.0)},
                    {"Rating_percent", Value(100.0)}}},
                  {});
    {
        PortfolioSettings settings(DataFolderPath() / "Income");
        settings.SetCommissionsFixed(true);
        // A fixed commission of 10, used only by the selling figure below.
        settings.SetFixedCommission(10);
        // Nothing at start-up posts the holdings, so only the loading computes them.
        settings.SetAutoUpdateDiv(false);
    }
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_FALSE(error.has_value()) << error.value_or("");

    ASSERT_TRUE(workspace.cds.Locate("ticker", Value(std::string("KO"))));
    EXPECT_DOUBLE_EQ(workspace.cds.AsFloat("total_invested"), 500);
    EXPECT_DOUBLE_EQ(workspace.cds.AsFloat("total_current_value"), 550);
    EXPECT_DOUBLE_EQ(workspace.cds.AsFloat("pl"), 50);
    // 0.5 four times a year on 10 shares is 20, less 25 % tax is 15, which is 3 % of the 500
    // invested.
    EXPECT_DOUBLE_EQ(workspace.cds.AsFloat("YOC"), 3);
    EXPECT_DOUBLE_EQ(workspace.cds.AsFloat("percent_change"), 10);
    EXPECT_DOUBLE_EQ(workspace.cds.AsFloat("Securities"), 550);
    // Selling: 550 less the fixed 10 is 540, a gain of 40 taxed at 25 % leaves 530 for a yearly 20.
    EXPECT_DOUBLE_EQ(workspace.cds.AsFloat("alternative_yield"), 20.0 / 530 * 100);
    // 550 out of the 1550 held with the 1000 cash is 35.48 %; the cash is the other 64.52 %.
    EXPECT_DOUBLE_EQ(workspace.cds.AsFloat("portion"), 35.48);
    ASSERT_TRUE(workspace.cds.Locate("ticker", Value(std::string("USD"))));
    EXPECT_DOUBLE_EQ(workspace.cds.AsFloat("portion"), 64.52);
}

// The dividend is waiting with a calculation date of 13 March, so the day before yesterday is
// fetched as well as yesterday.
TEST_F(StartupSequenceTest, BringsYesterdaysRatesAndReconvertsTheForeignDividendsStillWaiting)
{
    MakePortfolio("Income",
                  {{{"ticker", Value(std::string("EUR"))},
                    {"company_name", Value(std::string("Euro"))},
                    {"industry", Value(std::string("Cash"))},
                    {"stock_type", Value(int64_t{3})},
                    {"stocks", Value(1.0)},
                    {"price_bought", Value(100.0)},
                    {"last_price", Value(100.0)}}},
                  {});
    // Paid on the clock's day, which is why it is reconverted to yesterday's rate.
    MakeDividendHistory({{{"ticker", Value(std::string("LON:VOD"))},
                          {"ex_day", Value(DateFromCivil(2024, 3, 1))},
                          {"pay_day", Value(DateFromCivil(2024, 3, 15))},
                          {"amount", Value(1.0)},
                          {"calc_date", Value(DateFromCivil(2024, 3, 13))}}});
    web.Answer(kRatesOfYesterday, ServiceRates("2024-03-14", 0.92, 0.78));
    const std::string ratesOfTheDayBefore = "https://api.frankfurter.dev/v1/2024-03-13?base=USD";
    web.Answer(ratesOfTheDayBefore, ServiceRates("2024-03-13", 0.91, 0.8));

    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_FALSE(error.has_value()) << error.value_or("");
    EXPECT_THAT(web.Requests(), ElementsAre(kRatesOfYesterday, ratesOfTheDayBefore));
    ASSERT_TRUE(workspace.cds.Locate("ticker", Value(std::string("EUR"))));
    // The euro cash, priced 100, becomes 92 with yesterday's EUR rate of 0.92.
    EXPECT_DOUBLE_EQ(workspace.cds.AsFloat("last_price"), 92);
    // Back into pounds at the provisional day's rate, then into dollars at yesterday's: it is paid today.
    workspace.cdsDividendHistory.First();
    // 1.0 back into pounds at 13 March's 0.8, then into dollars at 14 March's 0.78.
    EXPECT_DOUBLE_EQ(workspace.cdsDividendHistory.AsFloat("amount"), 0.8 / 0.78);
    // The calculation date moves to the day of the rates used.
    EXPECT_EQ(workspace.cdsDividendHistory.AsDate("calc_date"), DateFromCivil(2024, 3, 14));
}

// The data folder path runs through a plain file, so it cannot be created; the run ends with the
// message and no window call.
TEST(StartupDataFolderTest, AFolderThatCannotBeCreatedEndsTheApplicationWithTheMessage)
{
    test::TempFolder folder;
    std::ofstream(folder.Path() / "occupied") << "a file, not a folder";
    Workspace workspace(folder.Path() / "occupied" / "PerenniaData", folder.Path());
    test::ScriptedInteraction interaction;
    test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 3, 15))};
    RecordingWindow window(workspace);
    ErrorReporter reporter(workspace, interaction);
    test::FakeWeb web;
    HoldingCalculator calculator(workspace, clock, {});
    // Built without the fixture, since the fixture's workspace points at a folder that can be
    // made.
    StartupSequence sequence(workspace, interaction, clock, window, reporter, {calculator, web, nullptr, {}},
                             "Perennia");
    EXPECT_EQ(sequence.Run(), StartupSequence::Outcome::EndApplication);
    EXPECT_THAT(interaction.messages, ElementsAre(kDataFolderCreateFailed));
    EXPECT_TRUE(window.calls.empty());
}

// With "nv" as the last argument the run shows two progress texts and ends without writing the
// settings file.
TEST(StartupHandOverTest, ANewVersionCopyHandsOverInsteadOfStarting)
{
    test::TempFolder folder;
    Workspace workspace(folder.Path() / "PerenniaData", folder.Path());
    test::ScriptedInteraction interaction;
    test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 3, 15))};
    RecordingWindow window(workspace);
    ErrorReporter reporter(workspace, interaction);
    test::FakeWeb web;
    HoldingCalculator calculator(workspace, clock, {});
    StartupSequence sequence(workspace, interaction, clock, window, reporter, {calculator, web, nullptr, {}},
                             "nv");
    EXPECT_EQ(sequence.Run(), StartupSequence::Outcome::EndApplication);
    EXPECT_THAT(interaction.progressTexts, ElementsAre("Starting...", "Processing new version..."));
    EXPECT_FALSE(fs::exists(folder.Path() / "PerenniaData" / "Settings.ini"));
}

} // namespace
} // namespace perennia
