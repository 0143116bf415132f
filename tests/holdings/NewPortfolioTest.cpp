/*
 * Tests how a new portfolio request from the wizard is checked and carried out. CheckNewPortfolio
 * returns the first refusal together with the wizard page it belongs to and its message.
 * CreateNewPortfolio throws std::invalid_argument for every request the check refuses and then
 * leaves the data folder as it was. Successful creations are checked through the files they write:
 * the portfolio folder's commission and tax settings, and the last portfolio, e-mail and name in
 * global settings. For a copy start, the copied holdings and renamed transactions are checked as
 * well. The fixture opens global settings once, and WriteIncome builds a source portfolio on disk
 * when a test needs one.
 */
#include <AtomicFile.h>
#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <NewPortfolio.h>
#include <Portfolios.h>
#include <ProfileFile.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using test::Add;
using test::D;

class NewPortfolioTest : public ::testing::Test
{
protected:
    NewPortfolioTest()
        : workspace_(temp_.Path(), temp_.Path())
    {
        // Global settings are opened up front, so each test can read and write them through
        // workspace_.
        workspace_.OpenGlobalSettings();
    }

    // Each portfolio is a folder named after it, directly inside the data folder.
    fs::path Folder(const std::string &aName) const { return temp_.Path() / aName; }

    // A request that passes every check: the fixed plan of 5 dollars.
    static NewPortfolioRequest Good(std::string aName = "Growth")
    {
        NewPortfolioRequest request;
        request.name = std::move(aName);
        request.plan.fixedSelected = true;
        request.plan.fixedCommission = 5;
        return request;
    }

    // A portfolio folder "Income" with two holdings and their three transactions.
    void WriteIncome()
    {
        fs::create_directories(Folder("Income"));
        auto holdings = MakeDataset("cds");
        // Only the fields the copy test compares are filled in.
        Add(*holdings, {{"ticker", std::string("KO")}, {"stocks", 10.0}, {"price_bought", 60.0}});
        Add(*holdings, {{"ticker", std::string("PG")}, {"stocks", 4.0}, {"price_bought", 150.0}});
        SaveDataSet(*holdings, Folder("Income") / "Portfolio.bin");
        auto history = MakeDataset("cdsPurchaseHistory");
        // Every transaction carries the source name Income, so the copy test can check that each
        // one is renamed.
        for (const char *symbol : {"KO", "KO", "PG"})
            Add(*history, {{"symbol", std::string(symbol)},
                           {"shares", 5.0},
                           {"buy_date", MakeDateTime(D(2024, 1, 2))},
                           {"portfolio", std::string("Income")}});
        SaveDataSet(*history, Folder("Income") / "purchasehistory.xml");
    }

    test::TempFolder temp_;
    Workspace workspace_;
};

TEST_F(NewPortfolioTest, TheChecksRunInTheWizardsOrderAndTheFirstFailureNamesItsPage)
{
    // An existing portfolio folder and a data file whose name only a case change separates from a
    // candidate name. Both must refuse names that match them without regard to case.
    fs::create_directories(Folder("Income"));
    WriteFileAtomically(Folder("ERHistory.bin"), "x");
    // The sorted names in the data folder. These are compared at the end to show that no refused
    // request created anything.
    const auto listing = [this] {
        std::vector<std::string> entries;
        for (const auto &entry : fs::directory_iterator(temp_.Path()))
            entries.push_back(entry.path().filename().string());
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    const std::vector<std::string> before = listing();
    const auto named = [](std::string aName) {
        NewPortfolioRequest request = Good(std::move(aName));
        return request;
    };
    NewPortfolioRequest noPlan = named("Growth");
    // No commission plan is selected. This is page 2's first check, so it wins over the bad
    // address on page 3.
    noPlan.plan = {};
    NewPortfolioRequest noPlanBadMail = noPlan;
    noPlanBadMail.email = "nobody";
    // The name is blank as well, so page 1's check is reported although all three pages fail.
    NewPortfolioRequest emptyBadEverything = noPlanBadMail;
    emptyBadEverything.name = "   ";
    NewPortfolioRequest badMail = named("Growth");
    badMail.email = "a@b.c";
    NewPortfolioRequest infiniteFixed = named("Growth");
    infiniteFixed.plan.fixedCommission = std::numeric_limits<double>::infinity();
    NewPortfolioRequest nanTax = named("Growth");
    nanTax.taxDeduction = std::nan("");
    NewPortfolioRequest missingSource = named("Growth");
    missingSource.start = PortfolioStart::CopyFrom;
    // A folder named Income exists, but a relative path is not a portfolio name, so the source is
    // refused.
    missingSource.copyFrom = "../Income";
    NewPortfolioRequest longMail = named("Growth");
    // 45 letters plus the 9 characters of "@mail.com" make 54, which is over the 50 the message
    // allows.
    longMail.email = std::string(45, 'a') + "@mail.com";

    struct Case
    {
        const char *what;
        NewPortfolioRequest request;
        int page;
        std::string_view message;
    };
    // A name exactly LongestPortfolioName() characters long passes, and one more character is
    // refused.
    const std::string longest(LongestPortfolioName(), 'x');
    // The cases run page by page, and within a page in the order the checks are applied.
    const Case cases[] = {
        {"empty after trimming", emptyBadEverything, 1, kPortfolioNameMissing},
        {"reserved", named(" all PORTFOLIOS "), 1, kPortfolioNameReserved},
        {"reserved general", named("\tgeneral "), 1, kPortfolioNameReserved},
        {"existing in another case", named("INCOME"), 1, kPortfolioNameExists},
        {"a file of the data folder", named("erhistory.BIN"), 1, kPortfolioNameExists},
        {"control character", named("In\x01come"), 1, kPortfolioNameControl},
        {"C1 control character",
         named("In\xC2\x85"
               "come"),
         1, kPortfolioNameControl},
        {"parent folder", named("../x"), 1, kPortfolioNameNotFolder},
        {"two levels", named("a/b"), 1, kPortfolioNameNotFolder},
        {"dot", named("."), 1, kPortfolioNameNotFolder},
        {"dot dot", named(".."), 1, kPortfolioNameNotFolder},
        {"backslash", named("a\\b"), 1, kPortfolioNameNotFolder},
        {"too long", named(longest + "x"), 1, kPortfolioNameTooLong},
        {"a program file still to come", named("Screener.bin"), 1, kPortfolioNameProgramFile},
        {"no plan before a bad address", noPlanBadMail, 2, kChooseCommissionsPlan},
        {"an amount that is not finite", infiniteFixed, 2, "The fixed commission is not a finite number"},
        {"a bad address", badMail, 3, kInvalidEmail},
        {"an address longer than its box", longMail, 3, "The e-mail address can have at most 50 characters"},
        {"a tax that is not finite", nanTax, 3, "The default tax is not a finite number"},
        {"a source that is no portfolio", missingSource, 3, kCopySourceMissing},
    };
    // The names of the existing portfolios are compared without regard to case, which is why
    // "INCOME" is refused.
    const std::vector<std::string> existing{"Income"};
    for (const Case &c : cases) {
        const auto refusal = CheckNewPortfolio(workspace_, existing, c.request);
        ASSERT_TRUE(refusal.has_value()) << c.what;
        EXPECT_EQ(*refusal, (NewPortfolioRefusal{c.page, std::string(c.message)})) << c.what;
        // Creation runs the same checks and throws on the same requests.
        EXPECT_THROW(CreateNewPortfolio(workspace_, existing, c.request), std::invalid_argument) << c.what;
    }
    // Nothing was made by any of them: the data folder holds what it held.
    EXPECT_EQ(listing(), before);
    // Income is still empty, so no refused request wrote into an existing portfolio.
    EXPECT_TRUE(fs::is_empty(Folder("Income")));
    EXPECT_EQ(workspace_.Settings().LastPortfolio(), "");

    // At the limits: the longest name, a name with an ampersand and a blank address pass.
    for (const std::string &name : {longest, std::string("Mine & yours")})
        EXPECT_EQ(CheckNewPortfolio(workspace_, existing, named(name)), std::nullopt) << name;
}

TEST_F(NewPortfolioTest, AFinishedWizardWritesThePlanTheTaxAndTheGlobalSettings)
{
    struct Case
    {
        double cents;
        int stored;
    };
    // Cents per share are kept whole, halves going to the even neighbour.
    for (const Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{7.4, 7}}) {
        const std::string name = "Price " + std::to_string(c.stored);
        NewPortfolioRequest request;
        // The surrounding blanks are trimmed, and the trimmed name is returned and used for the
        // folder.
        request.name = "  " + name + " ";
        request.plan.priceSelected = true;
        request.plan.pricePerStock = c.cents;
        request.plan.priceMinimum = 1.5;
        request.plan.additionalCommission = 0.25;
        request.plan.additionalType = AdditionalCommissionType::Percent;
        request.commissionsCurrency = 3;
        request.taxDeduction = 25;
        request.email = "me@example.com";
        request.yourName = "Dana";
        EXPECT_EQ(CreateNewPortfolio(workspace_, {}, request), name);

        PortfolioSettings settings(Folder(name));
        EXPECT_TRUE(settings.CommissionsPrice());
        EXPECT_FALSE(settings.CommissionsPercent());
        EXPECT_FALSE(settings.CommissionsFixed());
        EXPECT_EQ(settings.PricePerStockCommission(), c.stored) << c.cents;
        EXPECT_EQ(settings.PriceMinimumCommission(), 1.5);
        EXPECT_EQ(settings.FixedAdditionalCommission(), 0.25);
        // The Percent type of the additional commission is expected to be stored as 1.
        EXPECT_EQ(settings.FixedAdditionalCommissionType(), 1);
        EXPECT_EQ(settings.CommissionsCurrency(), 3);
        EXPECT_EQ(settings.TaxDeduction(), 25);
        // The raw settings text holds the rounded whole number, not the cents given.
        EXPECT_EQ(settings.File().ReadString("Commissions", "PricePerStockCommission", ""),
                  std::to_string(c.stored));
        // A fresh GlobalSettings reads from disk, which shows that the values were written and not
        // only held in memory.
        GlobalSettings global(temp_.Path(), temp_.Path());
        EXPECT_EQ(global.LastPortfolio(), name);
        EXPECT_EQ(global.Email(), "me@example.com");
        EXPECT_EQ(global.YourName(), "Dana");
        // A blank start copies nothing.
        EXPECT_FALSE(fs::exists(Folder(name) / "Portfolio.bin"));
    }

    // A blank address is fine and replaces the one stored.
    NewPortfolioRequest request = Good("General Fund");
    // Good() sets no e-mail, so the check passes with a blank address.
    EXPECT_EQ(CheckNewPortfolio(workspace_, {}, request), std::nullopt);
    CreateNewPortfolio(workspace_, {}, request);
    GlobalSettings global(temp_.Path(), temp_.Path());
    EXPECT_EQ(global.File().ReadString("General", "Email", "absent"), "");
    EXPECT_EQ(global.LastPortfolio(), "General Fund");
    EXPECT_TRUE(PortfolioSettings(Folder("General Fund")).CommissionsFixed());
    EXPECT_EQ(PortfolioSettings(Folder("General Fund")).FixedCommission(), 5);
}

TEST_F(NewPortfolioTest, CopyFromTakesTheHoldingsAndRenamesEveryCopiedTransaction)
{
    WriteIncome();
    const std::string holdingsBytes = ReadWholeFile(Folder("Income") / "Portfolio.bin");
    const std::string historyBytes = ReadWholeFile(Folder("Income") / "purchasehistory.xml");
    NewPortfolioRequest request = Good("Copy");
    request.start = PortfolioStart::CopyFrom;
    request.copyFrom = "income"; // portfolio names compare without regard to case
    EXPECT_EQ(CreateNewPortfolio(workspace_, {"Income"}, request), "Copy");

    // The holdings file is copied byte for byte.
    EXPECT_EQ(ReadWholeFile(Folder("Copy") / "Portfolio.bin"), holdingsBytes);
    auto copied = MakeDataset("cdsPurchaseHistory");
    LoadDataSetFile(Folder("Copy") / "purchasehistory.xml", *copied);
    ASSERT_EQ(copied->RecordCount(), 3u);
    std::vector<std::string> symbols;
    // Each of the three copied transactions must now name the new portfolio Copy.
    for (copied->First(); !copied->Eof(); copied->Next()) {
        EXPECT_EQ(copied->AsString("portfolio"), "Copy");
        symbols.push_back(copied->AsString("symbol"));
    }
    std::sort(symbols.begin(), symbols.end());
    EXPECT_EQ(symbols, (std::vector<std::string>{"KO", "KO", "PG"}));
    // The source is only read.
    EXPECT_EQ(ReadWholeFile(Folder("Income") / "Portfolio.bin"), holdingsBytes);
    EXPECT_EQ(ReadWholeFile(Folder("Income") / "purchasehistory.xml"), historyBytes);
}

TEST_F(NewPortfolioTest, CopyFromAPortfolioWithoutTransactionsStillMakesThePortfolio)
{
    WriteIncome();
    // The source keeps its holdings but has no transaction file.
    fs::remove(Folder("Income") / "purchasehistory.xml");
    NewPortfolioRequest request = Good("Copy");
    request.start = PortfolioStart::CopyFrom;
    request.copyFrom = "Income";
    EXPECT_EQ(CreateNewPortfolio(workspace_, {"Income"}, request), "Copy");
    EXPECT_TRUE(fs::exists(Folder("Copy") / "Portfolio.bin"));
    // Without a source transaction file, none is created, while settings and the last portfolio
    // are still written.
    EXPECT_FALSE(fs::exists(Folder("Copy") / "purchasehistory.xml"));
    EXPECT_TRUE(PortfolioSettings(Folder("Copy")).CommissionsFixed());
    EXPECT_EQ(GlobalSettings(temp_.Path(), temp_.Path()).LastPortfolio(), "Copy");
}

} // namespace
} // namespace perennia
