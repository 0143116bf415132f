/*
 * Tests for StartupSequence. They cover the order of progress texts and window calls on a fresh
 * data folder, restoring the last portfolio, upgrading old portfolio files and naming
 * transactions. They also cover an error partway through, a closed wizard, a data folder that
 * cannot be created and a new-version hand-over. RecordingWindow stands in for the main window and
 * logs what the sequence asks of it. The fixture wires one Workspace, ScriptedInteraction,
 * FixedClock, window and ErrorReporter, and Start runs the sequence once and keeps its error.
 */
#include <ErrorReporter.h>
#include <PendingOperations.h>
#include <StartupSequence.h>
#include <StartupWindow.h>

#include <Calendar.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <Schema.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    // The workspace reference lets RunOpeningWizard create a real portfolio and lets
    // LoadSettingsIntoEditors check the loading flag while it is called.
    explicit RecordingWindow(Workspace &aWorkspace)
        : workspace_(aWorkspace)
    {}

    // Every override except SetAllPortfoliosLinkVisible appends its name here, with its argument
    // where it has one, so tests can compare the whole order.
    std::vector<std::string> calls;
    std::vector<std::string> links;
    std::vector<std::pair<std::string, bool>> menu;
    bool allPortfoliosVisible = false;
    // When set, RunOpeningWizard returns nullopt as a closed wizard would, and the sequence is
    // expected to end the application.
    bool wizardCloses = false;
    // Stays -1 until ShowStartPage is called, so a test can tell the call never came.
    int startPage = -1;
    size_t israeliNames = 0;

    void StartMarketClock() override { calls.emplace_back("StartMarketClock"); }
    void AddPortfolioLink(const std::string &aName) override
    {
        calls.push_back("AddPortfolioLink " + aName);
        links.push_back(aName);
    }
    std::optional<std::string> RunOpeningWizard() override
    {
        calls.emplace_back("RunOpeningWizard");
        if (wizardCloses)
            return std::nullopt;
        // Otherwise a portfolio is created directly. In the fresh-folder test this gives the
        // folder "Portfolio" that the sequence then opens.
        return CreatePortfolioWithoutWizard(workspace_);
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
        // The editors must be filled while LoadingSettings is set; the fresh-folder test then
        // checks that Run clears it again.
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
    void RestoreGridLayouts(bool aStored) override
    {
        calls.push_back(std::string("RestoreGridLayouts ") + (aStored ? "stored" : "fit"));
    }
    void FocusFirstScreenerRow() override { calls.emplace_back("FocusFirstScreenerRow"); }
    void ShowServerMessageLink() override { calls.emplace_back("ShowServerMessageLink"); }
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
    Workspace &workspace_;
};

class StartupSequenceTest : public ::testing::Test
{
protected:
    // The same path the workspace member is built on, so files made here are the ones the sequence
    // reads.
    fs::path DataFolderPath() const { return folder.Path() / "PerenniaData"; }

    StartupSequence::Outcome Start()
    {
        StartupSequence sequence(workspace, interaction, clock, window, reporter, "Perennia");
        // A sleeper that returns at once, so any pause the sequence makes costs the tests no time.
        sequence.SetSleeper([](std::chrono::milliseconds) {});
        const auto outcome = sequence.Run();
        // Error is read after Run and kept for the test body to check.
        error = sequence.Error();
        return outcome;
    }

    void MakePortfolio(const std::string &aName, const std::vector<std::string> &aTickers)
    {
        const fs::path portfolio = DataFolderPath() / aName;
        fs::create_directories(portfolio);
        // MakeDataset gives the holdings dataset with its full schema. Each ticker gets one record
        // of 10 stocks, saved under FileNames::kPortfolio in the portfolio's folder.
        auto holdings = MakeDataset("cds");
        for (const std::string &ticker : aTickers) {
            holdings->Append();
            holdings->Set("ticker", ticker);
            holdings->Set("stocks", 10.0);
            holdings->Post();
        }
        SaveDataSet(*holdings, portfolio / std::string(FileNames::kPortfolio));
    }

    test::TempFolder folder;
    // Members initialise in declaration order: folder comes first, and reporter needs workspace
    // and interaction, which are declared above it.
    Workspace workspace{folder.Path() / "PerenniaData", folder.Path()};
    test::ScriptedInteraction interaction;
    // A fixed moment at hour 10, so anything the sequence derives from the clock is the same on
    // every run.
    test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 3, 15), 10)};
    RecordingWindow window{workspace};
    ErrorReporter reporter{workspace, interaction};
    std::optional<std::string> error;
};

TEST_F(StartupSequenceTest, AFreshDataFolderStartsCreatesItsFilesAndOpensTheFirstPortfolio)
{
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_FALSE(error.has_value());

    // "Starting..." appears twice, and on a fresh folder every step runs through to "Finishing
    // startup processes...".
    EXPECT_THAT(interaction.progressTexts,
                ElementsAre("Starting...", "Starting...", "Adding SSL support...", "Loading settings...",
                            "Loading exchange rates...", "Loading dividends history...",
                            "Loading screener...", "Loading purchase history...", "Loading portfolio...",
                            "Loading conditional formatting...", "Portfolio Backup...",
                            "Loading structure...", "Checking version...", "Finishing startup processes..."));
    // The wizard runs right after the market clock starts. Grid layouts are fitted because none
    // are stored, and the first screener row is focused twice.
    EXPECT_THAT(
        window.calls,
        ElementsAre("StartMarketClock", "RunOpeningWizard", "AddPortfolioLink Portfolio",
                    "PointWebPaneAtLandingPage", "SelectPortfolioTab Portfolio", "LoadSettingsIntoEditors",
                    "ShowLastUpdateTimes", "LoadPortfolioSettingsIntoEditors", "ResetCalculatorChoices",
                    "LoadDisplaySettingsIntoEditors", "FillIsraeliPicker", "RestoreGridLayouts fit",
                    "FocusFirstScreenerRow", "BuildAllPortfoliosMenu", "ApplyMoneyFormats",
                    "FocusFirstScreenerRow", "SelectDateFormat 0", "ShowStartPage 0", "KeepNormalGeometry"));
    EXPECT_FALSE(interaction.progressVisible);
    EXPECT_FALSE(workspace.LoadingSettings);

    EXPECT_TRUE(fs::is_directory(DataFolderPath() / "Portfolio"));
    EXPECT_TRUE(fs::exists(DataFolderPath() / "Settings.ini"));
    EXPECT_TRUE(fs::exists(DataFolderPath() / "ERHistory.bin"));
    // A fresh folder ends with 4603 exchange-rate records and a stored last rate date.
    EXPECT_EQ(workspace.cdsERHistory.TotalRecordCount(), 4603u);
    EXPECT_EQ(workspace.Settings().LastERDate(), DateFromCivil(2016, 7, 8));
    EXPECT_EQ(workspace.Settings().LastPortfolio(), "Portfolio");
    // The included list is stored as a comma followed by the quoted portfolio name.
    EXPECT_EQ(workspace.Settings().IncludedPortfolios(), ",\"Portfolio\"");
    EXPECT_EQ(workspace.CurrentPortfolio(), "Portfolio");
    EXPECT_FALSE(window.allPortfoliosVisible);
    // With one portfolio, the all-portfolios link stays hidden and its menu holds that one
    // portfolio, checked.
    EXPECT_THAT(window.menu, ElementsAre(std::pair<std::string, bool>("Portfolio", true)));
    EXPECT_EQ(window.israeliNames, workspace.cdsIsraelisMapTable.RecordCount());
    EXPECT_GT(window.israeliNames, 0u);
    EXPECT_TRUE(interaction.messages.empty());
}

TEST_F(StartupSequenceTest, ReturnsFromTheAllPortfoliosViewToThePortfolioOpenedBefore)
{
    MakePortfolio("Growth", {"KO"});
    MakePortfolio("Income", {"PG", "JNJ"});
    {
        GlobalSettings settings(DataFolderPath(), folder.Path());
        settings.SetLastPortfolio("All Portfolios");
        settings.SetLastBeforeAllPortfolios(std::string("Income"));
        settings.SetIncludedPortfolios({"Income"});
        // The stored start page 7 is the one expected below; the test does not check what
        // SetStartWith(10) does.
        settings.SetStartWith(10);
        settings.SetStartApplicationWith(7);
    }
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_FALSE(error.has_value());

    // The last view was All Portfolios, so the sequence goes back to the portfolio stored before
    // it and clears that stored name. Income's two holdings, PG and JNJ, are loaded.
    EXPECT_EQ(workspace.CurrentPortfolio(), "Income");
    EXPECT_EQ(workspace.Settings().LastPortfolio(), "Income");
    EXPECT_FALSE(workspace.Settings().LastBeforeAllPortfolios().has_value());
    EXPECT_TRUE(window.allPortfoliosVisible);
    EXPECT_EQ(window.links.size(), 2u);
    EXPECT_EQ(window.startPage, 7);
    EXPECT_EQ(workspace.cds.RecordCount(), 2u);
    // Every portfolio passed the start-up round; the current one is loaded again afterwards.
    EXPECT_NE(std::find(interaction.progressTexts.begin(), interaction.progressTexts.end(),
                        "Loading portfolio: Growth"),
              interaction.progressTexts.end());
    EXPECT_NE(std::find(interaction.progressTexts.begin(), interaction.progressTexts.end(),
                        "Loading portfolio: Income"),
              interaction.progressTexts.end());
    // Only Income is checked, matching the included list set above.
    for (const auto &[name, checked] : window.menu)
        EXPECT_EQ(checked, name == "Income") << name;
}

TEST_F(StartupSequenceTest, AStoredPortfolioWhoseFolderIsGoneOpensTheFirstOne)
{
    MakePortfolio("Income", {"PG"});
    // A temporary settings object stores the name of a portfolio that has no folder.
    GlobalSettings(DataFolderPath(), folder.Path()).SetLastPortfolio("Removed by hand");
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_EQ(workspace.CurrentPortfolio(), "Income");
    EXPECT_EQ(workspace.Settings().LastPortfolio(), "Income");
    // An included list that names no portfolio still includes one.
    ASSERT_EQ(window.menu.size(), 1u);
    // The included list names no portfolio, yet the menu still has one item and it is checked.
    EXPECT_TRUE(window.menu.front().second);
}

TEST_F(StartupSequenceTest, KeepsStoredExchangeRatesAndUpgradesOldPortfolioFiles)
{
    fs::create_directories(DataFolderPath() / "Income");
    {
        // A portfolio file with only an ID and a ticker field is the old layout the start-up must
        // upgrade.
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
        // With a rates file and a last rate date already stored, the single stored record is kept:
        // 1 record, not the 4603 of a fresh folder.
        settings.SetLastERDate(DateFromCivil(2016, 7, 8));
        settings.SetLastPortfolio("Income");
    }
    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(workspace.cdsERHistory.TotalRecordCount(), 1u);
    EXPECT_NE(std::find(interaction.progressTexts.begin(), interaction.progressTexts.end(),
                        "Upgrading portfolio: Income"),
              interaction.progressTexts.end());
    // The file now has every field of the holdings.
    Dataset reread("reread");
    LoadDataSetFile(DataFolderPath() / "Income" / "Portfolio.bin", reread);
    // After the upgrade, the file on disk has as many fields as the holdings schema.
    EXPECT_EQ(reread.Fields().size(), SchemaOf("cds").fields.size());
    EXPECT_EQ(workspace.cds.RecordCount(), 1u);
}

TEST_F(StartupSequenceTest, TransactionsWithoutAPortfolioNameGetTheFoldersName)
{
    MakePortfolio("Income", {"PG"});
    auto transactions = MakeDataset("cdsPurchaseHistory");
    // Two PG transactions saved with no portfolio name; after the start each must carry the
    // folder's name.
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

TEST_F(StartupSequenceTest, AnErrorSkipsTheRemainingStepsAndStillOpensTheWindow)
{
    MakePortfolio("Income", {"PG"});
    fs::create_directories(DataFolderPath());
    // A screener file that is no data packet makes the screener step fail.
    std::ofstream(DataFolderPath() / "Screener.bin", std::ios::binary) << "this is no data packet";
    // One answer is queued for a prompt made while the error is handled.
    interaction.promptAnswers = {std::string("dana@mail.com")};

    EXPECT_EQ(Start(), StartupSequence::Outcome::ShowWindow);
    ASSERT_TRUE(error.has_value());
    // Progress stops at the screener step, so later steps are skipped. The window is still
    // finished with KeepNormalGeometry and no start page, and the error is reported and shown
    // exactly once.
    EXPECT_EQ(interaction.progressTexts.back(), "Loading screener...");
    EXPECT_FALSE(interaction.progressVisible);
    EXPECT_FALSE(workspace.LoadingSettings);
    EXPECT_EQ(window.calls.back(), "KeepNormalGeometry");
    EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "ShowStartPage 0"), 0);
    ASSERT_EQ(reporter.Reports().size(), 1u);
    EXPECT_EQ(reporter.Reports().front().message, *error);
    EXPECT_EQ(interaction.messages, std::vector<std::string>{*error});
}

TEST_F(StartupSequenceTest, ClosingTheWizardEndsTheApplication)
{
    // Closing the wizard creates no portfolio folder and stops before any settings reach the
    // editors.
    window.wizardCloses = true;
    EXPECT_EQ(Start(), StartupSequence::Outcome::EndApplication);
    EXPECT_FALSE(interaction.progressVisible);
    EXPECT_FALSE(fs::exists(DataFolderPath() / "Portfolio"));
    EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "LoadSettingsIntoEditors"), 0);
}

TEST(StartupDataFolderTest, AFolderThatCannotBeCreatedEndsTheApplicationWithTheMessage)
{
    test::TempFolder folder;
    // A plain file where the data folder's parent must be makes the data folder impossible to
    // create.
    std::ofstream(folder.Path() / "occupied") << "a file, not a folder";
    Workspace workspace(folder.Path() / "occupied" / "PerenniaData", folder.Path());
    test::ScriptedInteraction interaction;
    test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 3, 15))};
    RecordingWindow window(workspace);
    ErrorReporter reporter(workspace, interaction);
    StartupSequence sequence(workspace, interaction, clock, window, reporter, "Perennia");
    EXPECT_EQ(sequence.Run(), StartupSequence::Outcome::EndApplication);
    EXPECT_THAT(interaction.messages, ElementsAre(kDataFolderCreateFailed));
    // The sequence ends before asking anything of the window.
    EXPECT_TRUE(window.calls.empty());
}

TEST(StartupHandOverTest, ANewVersionCopyHandsOverInsteadOfStarting)
{
    test::TempFolder folder;
    Workspace workspace(folder.Path() / "PerenniaData", folder.Path());
    test::ScriptedInteraction interaction;
    test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 3, 15))};
    RecordingWindow window(workspace);
    ErrorReporter reporter(workspace, interaction);
    // Started under the name "nv", the sequence stops after "Processing new version..." and writes
    // no Settings.ini.
    StartupSequence sequence(workspace, interaction, clock, window, reporter, "nv");
    EXPECT_EQ(sequence.Run(), StartupSequence::Outcome::EndApplication);
    EXPECT_THAT(interaction.progressTexts, ElementsAre("Starting...", "Processing new version..."));
    EXPECT_FALSE(fs::exists(folder.Path() / "PerenniaData" / "Settings.ini"));
}

} // namespace
} // namespace perennia
