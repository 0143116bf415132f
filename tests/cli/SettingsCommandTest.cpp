/*
 * Runs the settings command in process against temporary data folders and checks its CSV output
 * line by line. Lines splits the printed text, Has looks for one exact line, and Entries lists
 * what lies in a folder so a test can compare it before and after a run. The tests cover the
 * defaults of an empty folder, values changed through GlobalSettings and PortfolioSettings, the
 * portfolio's keys added under --portfolio, and the refusal of a name that matches no portfolio
 * folder.
 */
#include "CliRun.h"

#include <ProfileFile.h>
#include <Settings.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

// Splits on newlines with getline, so a final newline adds no empty line and an empty text gives
// no lines at all.
std::vector<std::string> Lines(const std::string &aText)
{
    std::vector<std::string> lines;
    std::istringstream stream(aText);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Every file and folder under aFolder, so a test can see that nothing was added.
std::set<std::string> Entries(const fs::path &aFolder)
{
    std::set<std::string> entries;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(aFolder))
        entries.insert(fs::relative(entry.path(), aFolder).string());
    return entries;
}

bool Has(const std::vector<std::string> &aLines, const std::string &aLine)
{
    return std::find(aLines.begin(), aLines.end(), aLine) != aLines.end();
}

TEST(SettingsCommandTest, PrintsTheDefaultsOfAnEmptyFolderAndWritesNothing)
{
    perennia::test::TempFolder folder;
    // The fixed --today is what the LastDRIPed default below is computed from: 2025-09-15 is
    // expected to print as 15/09/2024, one year earlier.
    const auto outcome = RunCli({"--data", folder.Path().string(), "--today", "2025-09-15", "settings"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(outcome.out);
    ASSERT_FALSE(lines.empty());
    // The header must come first; the rows after it are looked up anywhere, so their order is not
    // checked.
    EXPECT_EQ(lines.front(), "section,key,value");
    for (const char *line : {
             "General,CheckVersion,1",
             "General,AutoUpdateExchangeRate,1",
             "General,ShowFinancialInBrowser,0",
             "General,IsraeliMode,0",
             "General,DateFormat,0",
             "General,StartWith,0",
             "General,StartApplicationWith,0",
             "General,YourName,",
             "General,LastDRIPed,15/09/2024",
             "PortfolioTabs,ShowOverview,1",
             "PortfolioTabs,ShowROI,1",
             "Application Position,Width,1000",
             "Sources,FeedbackAddress,",
             "Sources,DonateAddress,",
             "Sources,RequestTimeLimit,60",
         })
        EXPECT_TRUE(Has(lines, line)) << line;
    EXPECT_FALSE(Has(lines, "Application Position,Left,")) << "an absent key without a default is left out";
    // An empty listing shows that the run created no settings file or any other file in the empty
    // folder.
    EXPECT_TRUE(Entries(folder.Path()).empty()) << "settings only reads";
}

TEST(SettingsCommandTest, ShowsChangedValuesAndThePortfoliosKeys)
{
    perennia::test::TempFolder folder;
    // The portfolio folder must exist before PortfolioSettings writes into it, and the inner block
    // ends both settings objects before the command runs.
    fs::create_directories(folder.Path() / "Main");
    {
        GlobalSettings global(folder.Path(), folder.Path());
        global.SetDateFormat(1);
        global.SetYourName("Dana, the investor");
        // Tab 7 is expected to print below as ShowROI,0, while ShowGainLoss keeps its default of
        // 1.
        global.SetPortfolioTabShown(7, false);
        global.SetFeedbackAddress("help@perennia.org");
        PortfolioSettings portfolio(folder.Path() / "Main");
        portfolio.SetHideTotalsCents(true);
        portfolio.SetTaxDeduction(17.5);
    }
    const std::set<std::string> before = Entries(folder.Path());
    // The lower-case name main still finds the folder Main, and that portfolio's keys are printed
    // with the prefix Main:.
    const auto outcome = RunCli({"--data", folder.Path().string(), "settings", "--portfolio", "main"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(outcome.out);
    for (const char *line : {
             "General,DateFormat,1",
             "General,YourName,\"Dana, the investor\"",
             "PortfolioTabs,ShowROI,0",
             "PortfolioTabs,ShowGainLoss,1",
             "Sources,FeedbackAddress,help@perennia.org",
             "Main:General,HideTotalsCents,1",
             "Main:General,TaxDeduction,17.5",
             "Main:General,AutoUpdateDiv,1",
             "Main:General,AutoBackupPortfolio,10",
             "Main:Commissions,CommissionsCurrency,0",
         })
        EXPECT_TRUE(Has(lines, line)) << line;
    EXPECT_EQ(Entries(folder.Path()), before);

    // Without --portfolio only the global keys are printed.
    const auto global = RunCli({"--data", folder.Path().string(), "settings"});
    EXPECT_EQ(global.out.find("Main:"), std::string::npos);
}

TEST(SettingsCommandTest, RefusesAnUnknownPortfolio)
{
    perennia::test::TempFolder folder;
    // Each name, including one that climbs out of the data folder and the empty one, must fail
    // with exit code 1 and print nothing on standard output.
    for (const char *name : {"Nope", "../x", ""}) {
        const auto outcome = RunCli({"--data", folder.Path().string(), "settings", "--portfolio", name});
        EXPECT_EQ(outcome.code, 1) << name;
        EXPECT_NE(outcome.err.find("There is no portfolio named"), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.out.empty()) << name;
    }
    EXPECT_TRUE(Entries(folder.Path()).empty());
}

} // namespace
} // namespace perennia::cli
