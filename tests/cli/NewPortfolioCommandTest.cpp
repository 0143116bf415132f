/*
 * Tests the new-portfolio command end to end through RunCli against a throwaway data folder. The
 * fixture builds one portfolio, "Main", with a single KO purchase and marks it as the last one
 * shown. The cases can then check name clashes, copying and which portfolio becomes current. One
 * case checks that a full request writes the portfolio's settings, the global settings and a
 * copied purchase history. Another feeds refused and malformed lines and requires exit code 1 or 2
 * with no file changed, and the last holds the data-folder lock to show the command backs off
 * while the program has the folder open.
 */
#include "CliFolders.h"
#include "CliRun.h"

#include <DataFiles.h>
#include <Dataset.h>
#include <InstanceLock.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;
using test::FilesOf;
using test::Outcome;
using test::RunCli;

// A data folder with the portfolio "Main" and its one transaction.
class NewPortfolioCommandTest : public ::testing::Test
{
protected:
    NewPortfolioCommandTest()
    {
        fs::create_directories(Data() / "Main");
        auto history = MakeDataset("cdsPurchaseHistory");
        perennia::test::Add(
            *history, {{"symbol", std::string("KO")}, {"shares", 10.0}, {"portfolio", std::string("Main")}});
        SaveDataSet(*history, Data() / "Main" / "purchasehistory.xml");
        // Making "Main" the last portfolio lets the success case prove that the new portfolio
        // replaces it as current.
        GlobalSettings(Data(), Data()).SetLastPortfolio("Main");
    }

    fs::path Data() const { return temp_.Path(); }

    Outcome Cli(std::vector<std::string> aWords)
    {
        // Each case gives only the command's own words, so the data folder and the command name go
        // in front and every run targets this fixture's folder.
        aWords.insert(aWords.begin(), {"--data", Data().string(), "new-portfolio"});
        return RunCli(aWords);
    }

    perennia::test::TempFolder temp_;
};

TEST_F(NewPortfolioCommandTest, MakesThePortfolioWithThePlanAndPrintsItsName)
{
    // The name holds a comma, so the printed line must quote it. The lower-case "main" still finds
    // "Main", so the portfolio to copy from is matched without regard to case.
    const Outcome outcome = Cli({"Growth, Inc", "--plan", "price", "2.5", "1", "--additional", "3", "cents",
                                 "--currency", "GBP", "--tax", "15", "--email", "me@example.com",
                                 "--your-name", "Dana", "--copy-from", "main"});
    EXPECT_EQ(outcome.err, "");
    ASSERT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.out, "created,\"Growth, Inc\"\n");
    PortfolioSettings settings(Data() / "Growth, Inc");
    EXPECT_TRUE(settings.CommissionsPrice());
    // The plan gave 2.5 per stock and the setting reads back 2, so the per-stock price is stored
    // as a whole number.
    EXPECT_EQ(settings.PricePerStockCommission(), 2);
    EXPECT_EQ(settings.PriceMinimumCommission(), 1);
    EXPECT_EQ(settings.FixedAdditionalCommission(), 3);
    EXPECT_EQ(settings.FixedAdditionalCommissionType(), 0);
    // 2 is GBP's place, counting from zero, in the currency list that the refusal message below
    // gives (USD, EUR, GBP, ...).
    EXPECT_EQ(settings.CommissionsCurrency(), 2);
    EXPECT_EQ(settings.TaxDeduction(), 15);
    GlobalSettings global(Data(), Data());
    EXPECT_EQ(global.LastPortfolio(), "Growth, Inc");
    EXPECT_EQ(global.Email(), "me@example.com");
    EXPECT_EQ(global.YourName(), "Dana");
    auto copied = MakeDataset("cdsPurchaseHistory");
    LoadDataSetFile(Data() / "Growth, Inc" / "purchasehistory.xml", *copied);
    ASSERT_EQ(copied->RecordCount(), 1u);
    copied->First();
    // The copied transaction is rewritten to name the new portfolio instead of "Main".
    EXPECT_EQ(copied->AsString("portfolio"), "Growth, Inc");
}

TEST_F(NewPortfolioCommandTest, ARefusedRequestSaysWhyInTheWizardsOrderAndMakesNothing)
{
    const auto before = FilesOf(Data());
    struct Case
    {
        std::vector<std::string> words;
        int code;
        std::string err;
    };
    // Where a case breaks more than one rule, the message shows which check runs first: a blank
    // name wins over a bad email, and a missing plan wins over it too. "MAIN" clashes with "Main",
    // so existing names are compared without case.
    const Case cases[] = {
        {{" ", "--email", "bad"}, 1, "perennia-cli: Portfolio name is missing\n"},
        {{"General", "--plan", "fixed", "1"},
         1,
         "perennia-cli: Portfolio name cannot be \"All Portfolios\" nor \"General\"\n"},
        {{"MAIN", "--plan", "fixed", "1"}, 1, "perennia-cli: Portfolio name already exists\n"},
        {{"../escape", "--plan", "fixed", "1"},
         1,
         "perennia-cli: Portfolio name cannot contain \"/\" or \"\\\" nor be \".\" or \"..\"\n"},
        {{"Growth", "--email", "bad"}, 1, "perennia-cli: Please select your commissions plan\n"},
        {{"Growth", "--plan", "fixed", "1", "--email", "me@host"}, 1, "perennia-cli: Invalid email\n"},
        {{"Growth", "--plan", "fixed", "1", "--copy-from", "Nowhere"},
         1,
         "perennia-cli: The portfolio to copy from does not exist\n"},
        {{"Growth", "--plan", "fixed", "nan"}, 1, "perennia-cli: \"nan\" is not a number\n"},
        {{"Growth", "--plan", "fixed", "1", "--currency", "XYZ"},
         1,
         "perennia-cli: \"XYZ\" is not one of the currencies USD, EUR, GBP, ILS, CHF, JPY, AUD, CAD\n"},
    };
    for (const Case &c : cases) {
        const Outcome outcome = Cli(c.words);
        EXPECT_EQ(outcome.code, c.code) << c.words.front();
        EXPECT_EQ(outcome.err, c.err) << c.words.front();
        EXPECT_EQ(outcome.out, "") << c.words.front();
    }
    // Lines that are not understood end with the usage text.
    for (const std::vector<std::string> &words : {std::vector<std::string>{},
                                                  {"Growth", "--plan", "monthly", "1"},
                                                  {"Growth", "--plan", "price", "1"},
                                                  {"Growth", "--plan", "fixed", "1", "--plan", "fixed", "2"},
                                                  {"Growth", "--additional", "1", "dollars"},
                                                  {"Growth", "--colour", "red"}}) {
        // Lines the parser cannot read exit with 2 and the usage text, unlike the refusals above,
        // which exit with 1. These are an unknown plan, a price plan with one number, a repeated
        // --plan, an unknown unit and an unknown option.
        const Outcome outcome = Cli(words);
        EXPECT_EQ(outcome.code, 2) << (words.empty() ? "" : words.back());
        EXPECT_NE(outcome.err.find("Usage:"), std::string::npos);
    }
    // Neither kind of failure may leave a new file behind or change an existing one.
    EXPECT_EQ(FilesOf(Data()), before);
    EXPECT_FALSE(fs::exists(Data() / "Growth"));
}

TEST_F(NewPortfolioCommandTest, RefusedWhileTheProgramHasTheDataFolderOpen)
{
    const auto before = FilesOf(Data());
    // The test process itself takes the lock, so the refusal names this process's id as getpid
    // returns it.
    const InstanceLock program(DataFolderLockFile(Data()));
    ASSERT_TRUE(program.Taken());
    const Outcome outcome = Cli({"Growth", "--plan", "fixed", "1"});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.err, "perennia-cli: Perennia (process id " + std::to_string(::getpid())
                               + ") has the data folder \"" + Data().string() + "\" open: close it first\n");
    EXPECT_EQ(FilesOf(Data()), before);
    EXPECT_FALSE(fs::exists(Data() / "Growth"));
}

} // namespace
} // namespace perennia::cli
