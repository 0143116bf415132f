/*
 * Checks the holding and dividend arithmetic and the stock window that edits one symbol's
 * transactions. The free functions run on datasets built in memory with FillHistory; these are
 * DeriveHolding, SumTransactions, DividendCuts, ProjectDividends and the hint formatters. The
 * fixture opens a portfolio, attaches a HoldingCalculator and opens a StockWindow on KO. The
 * transaction dialog is a lambda that records what the window passed and replays queued answers.
 * Tests look at the workspace's datasets while the window is open, then at the files that Save or
 * Close wrote, reloaded through Saved.
 */
#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <HoldingCalculator.h>
#include <Schema.h>
#include <Settings.h>
#include <StockWindow.h>
#include <TagList.h>
#include <TestSupport.h>
#include <Transactions.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>

#include <string>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;

// One trade. In the cases here, a sale has negative shares and a negative total, while the
// commission stays positive.
struct Trade
{
    double shares;
    double total;
    double commission;
};

// The purchase history of one symbol, oldest trade first, each a day after the one before.
void FillHistory(Dataset &aHistory, const std::vector<Trade> &aTrades)
{
    // The day starts at 1 and rises with each trade, so buy dates follow vector order. A
    // zero-share trade gets a share price of 0 rather than a division by zero.
    int day = 1;
    for (const Trade &trade : aTrades)
        Add(aHistory, {{"symbol", Value("KO")},
                       {"shares", trade.shares},
                       {"total_price", trade.total},
                       {"share_price", trade.shares == 0 ? 0.0 : trade.total / trade.shares},
                       {"commissions", trade.commission},
                       {"buy_date", MakeDateTime(D(2020, 1, day++))}});
}

TEST(DeriveHolding, AveragesPurchasesKeepsTheAverageOnSalesAndStartsAfreshAfterAClose)
{
    struct Case
    {
        const char *name;
        std::vector<Trade> trades;
        double shares;
        double average;
        double commissions;
    };
    // Worked numbers. Two buys average (1000 + 1200) / 20 = 110. A partial sale keeps 110 and only
    // adds its commission. Closing to zero shares resets the average, so the later buy stands
    // alone at 50 / 1. A short opens at -200 / -4 = 50. Covering 2 of it at 45 gives (200 + 90) /
    // 6 = 48.33, with amounts weighed by share counts whatever their sign.
    const Case cases[] = {
        {"two buys", {{10, 1000, 7}, {10, 1200, 7}}, 20, 110, 14},
        {"partial sale keeps the average", {{10, 1000, 7}, {10, 1200, 7}, {-5, -700, 7}}, 15, 110, 21},
        {"sale of all", {{10, 1000, 5}, {-10, -1500, 5}}, 0, 0, 10},
        {"buy after a close starts afresh",
         {{10, 1000, 0}, {10, 1200, 0}, {-20, -2000, 0}, {1, 50, 1}},
         1,
         50,
         1},
        {"short opens at its own price", {{-4, -200, 3}}, -4, 50, 3},
        {"covering part of a short averages like a purchase", {{-4, -200, 0}, {2, 90, 0}}, -2, 48.33, 0},
        {"no transactions", {}, 0, 0, 0},
    };
    for (const Case &c : cases) {
        auto history = MakeDataset("cdsPurchaseHistory");
        FillHistory(*history, c.trades);
        const DerivedHolding holding = DeriveHolding(*history);
        EXPECT_EQ(holding.shares, c.shares) << c.name;
        // Exact equality holds because the expected averages are the rounded figures, such as
        // 48.33 for 290 / 6.
        EXPECT_EQ(holding.averagePrice, c.average) << c.name;
        EXPECT_EQ(holding.commissions, c.commissions) << c.name;
    }
}

TEST(TransactionFooters, AddTheSharesAndNegateTheMoneySoTheTotalIsTheNetReceived)
{
    auto history = MakeDataset("cdsPurchaseHistory");
    EXPECT_FALSE(SumTransactions(*history).shares.has_value()) << "an empty grid has empty footers";
    FillHistory(*history, {{10, 1000, 7}, {-4, -600, 5}});
    // Shares add up to 10 - 4 = 6, while the money is negated: -(1000 - 600) = -400 and -(7 + 5) =
    // -12.
    const TransactionFooters footers = SumTransactions(*history);
    EXPECT_EQ(footers.shares, 6.0);
    EXPECT_EQ(footers.totalPrice, -400.0);
    EXPECT_EQ(footers.commissions, -12.0);
}

TEST(DividendCuts, ARegularDividendLowerThanThePreviousOneIsACutButNeverTheOldest)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<double, bool>> rows; // newest first: amount, special
        std::vector<bool> cuts;
    };
    // In these cases each regular row is compared with the next older regular row. A newest 0.45
    // after 0.5 is a cut. The oldest regular row, such as 0.3 with only a special older than it,
    // has nothing to compare with. Specials are not cuts, and 0.4999 equals 0.5 at three decimals.
    const Case cases[] = {
        {"steady, then lower in the past",
         {{0.5, false}, {0.5, false}, {0.45, false}},
         {false, false, false}},
        {"newest lower", {{0.45, false}, {0.5, false}}, {true, false}},
        {"a special on either side",
         {{0.45, true}, {0.5, false}, {0.3, false}, {0.6, true}},
         {false, false, false, false}},
        {"equal to three decimals", {{0.4999, false}, {0.5, false}}, {false, false}},
    };
    for (const Case &c : cases) {
        auto history = MakeDataset("cdsDividendHistory");
        // The month starts at 12 and falls, so the first row has the newest ex-day, matching the
        // newest-first order of the rows.
        int month = 12;
        for (const auto &[amount, special] : c.rows) {
            Add(*history, {{"ticker", Value("KO")},
                           {"ex_day", D(2023, month, 1)},
                           {"pay_day", D(2023, month, 15)},
                           {"amount", amount},
                           {"special", special}});
            --month;
        }
        EXPECT_EQ(DividendCuts(*history), c.cuts) << c.name;
    }
}

TEST(DividendProjection, TenYearsGrowFromTheNewestPaymentOrAreZeroWhenItIsOld)
{
    const Date today = D(2024, 6, 15);
    // The arguments are a 10 percent growth, the newest payment and 4 payments a year. Year one is
    // 0.5 x 4 = 2.0, and each later year is 1.1 times the one before, rounded to cents: 2.2, then
    // 2.42.
    const DividendProjection grown
        = ProjectDividends(10, DividendPayment{D(2024, 3, 1), D(2024, 4, 1), 0.5, false}, 4, today);
    EXPECT_EQ(grown.line, std::string(kProjectionLine) + ": 10%");
    EXPECT_TRUE(grown.basisVisible);
    ASSERT_EQ(grown.years.size(), 10u);
    EXPECT_EQ(grown.years[0].divValue, 2.0);
    EXPECT_EQ(grown.years[1].divValue, 2.2);
    EXPECT_EQ(grown.years[2].divValue, 2.42);
    EXPECT_EQ(grown.years[9].divValue, 4.72) << "2 x 1.1^9 = 4.7159 in cents";
    EXPECT_EQ(grown.years[0].divDate, DateTime{MakeDateTime(D(2026, 1, 1)).msecs - 1})
        << "the last moment of the year a year from today";
    // The hint multiplies the year's 2.2 by 1000 shares; true drops the cents.
    EXPECT_EQ(ProjectionHint(grown.years[1], 1000, false), "In 2026 you will get: $2,200.00");
    EXPECT_EQ(ProjectionHint(grown.years[1], 1000, true), "In 2026 you will get: $2,200");

    // With today in 2024, a payment from 2023 still counts. One paid in 2022 gives the
    // missing-data line, a hidden basis and zero for every year. No payment at all gives the same
    // line.
    const DividendProjection lastYear
        = ProjectDividends(3, DividendPayment{D(2023, 1, 1), D(2023, 1, 20), 1, false}, 1, today);
    EXPECT_EQ(lastYear.years[0].divValue, 1.0) << "a payment of last year still counts";
    const DividendProjection old
        = ProjectDividends(3, DividendPayment{D(2022, 11, 1), D(2022, 12, 20), 1, false}, 1, today);
    EXPECT_EQ(old.line, kDividendDataMissing);
    EXPECT_FALSE(old.basisVisible);
    for (const ProjectedYear &year : old.years)
        EXPECT_EQ(year.divValue, 0);
    EXPECT_EQ(ProjectDividends(3, std::nullopt, 4, today).line, kDividendDataMissing);
    // The value 0.48549 is shown to three decimals as 0.485, after the month and year of the date.
    EXPECT_EQ(DividendPointHint(D(2024, 4, 1), 0.48549), "April 2024: $0.485");
}

// A portfolio "Main" with 5,000 dollars of cash and KO in the screener; the window's dialog answers with the
// trades a test queues.
class StockWindowTest : public ::testing::Test
{
protected:
    // Members are built in declaration order. So temp_ exists before the workspace uses its path,
    // and the calculator receives a constructed workspace and clock.
    StockWindowTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 10))
        , workspace_(temp_.Path(), temp_.Path())
        , calculator_(workspace_, clock_, {})
    {
        test::OpenNewPortfolio(workspace_, "Main");
        calculator_.Attach();
        // The cash holding keeps its amount in price_bought against one "stock", which is what
        // Cash() reads.
        Add(workspace_.cds, {{"ticker", Value("USD")},
                             {"company_name", Value("US Dollar")},
                             {"industry", Value("Cash")},
                             {"stock_type", int64_t{CASH}},
                             {"stocks", 1.0},
                             {"price_bought", 5000.0},
                             {"last_price", 5000.0}});
        // KO's price of 60, with 0.5 paid 4 times a year, gives the 3.33 yield that the first
        // window test expects. The 25 percent tax deduction is what a stock not yet held takes.
        Add(workspace_.cdsScreener, {{"ticker", Value("KO")},
                                     {"company_name", Value("Coca-Cola")},
                                     {"industry", Value("Staples")},
                                     {"stock_type", int64_t{REGULAR}},
                                     {"dividend_frequency", int64_t{4}},
                                     {"last_price", 60.0},
                                     {"next_dividend", 0.5}});
        workspace_.Portfolio().SetTaxDeduction(25);
    }

    // The lambda owns its copy of the queue and is mutable, so each call hands out the front
    // answer and removes it. Once the queue is empty it answers nullopt, as a cancelled dialog
    // would. Every call first records its input in inputs_.
    TransactionDialog Answers(std::vector<TransactionValues> aAnswers)
    {
        return
            [this, aAnswers](const PurchaseDetailsInput &aInput) mutable -> std::optional<TransactionValues> {
                inputs_.push_back(aInput);
                if (aAnswers.empty())
                    return std::nullopt;
                TransactionValues answer = aAnswers.front();
                aAnswers.erase(aAnswers.begin());
                return answer;
            };
    }
    std::unique_ptr<StockWindow> Open()
    {
        return std::make_unique<StockWindow>(StockWindowContext{workspace_, clock_, &calculator_, nullptr},
                                             "KO");
    }
    double Cash()
    {
        // The check fails the test when the cash row is missing; the amount is then read from
        // price_bought.
        EXPECT_TRUE(LocateCashHolding(workspace_.cds, "USD", "US Dollar"));
        return workspace_.cds.AsFloat("price_bought");
    }
    std::unique_ptr<Dataset> Saved(const char *aDataset)
    {
        // A fresh dataset is loaded from the file the workspace maps it to, so the checks see what
        // reached disk rather than the open datasets.
        auto dataset = MakeDataset(aDataset);
        const std::filesystem::path file = workspace_.FileOf(*dataset);
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        LoadDataSetFile(file, *dataset);
        return dataset;
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    HoldingCalculator calculator_;
    test::ScriptedInteraction interaction_;
    // Every input the dialog lambda received, oldest first.
    std::vector<PurchaseDetailsInput> inputs_;
};

TEST_F(StockWindowTest, SavingReDerivesTheHoldingFromItsTransactionsAndTheCashPaysForThem)
{
    auto window = Open();
    EXPECT_TRUE(window->Editable());
    EXPECT_FALSE(window->Held());
    EXPECT_EQ(window->PortfolioLine(), "New transactions will be added to portfolio Main");
    EXPECT_FALSE(window->DeleteTransactionEnabled()) << "no transactions yet";
    EXPECT_EQ(window->tax, 25) << "a stock not held takes the portfolio's tax";

    ASSERT_TRUE(window->AddTransaction(Answers({{"KO", 10, 1000, 100, MakeDateTime(D(2024, 1, 2)), 7}})));
    ASSERT_TRUE(window->AddTransaction(Answers({{"KO", 10, 1200, 120, MakeDateTime(D(2024, 2, 2)), 7}})));
    // These are the second dialog's inputs, so the footer still counts only the first trade's 10
    // shares.
    EXPECT_EQ(inputs_.back().totalShares, 10) << "the shares footer goes to the dialog for \"Sold all\"";
    EXPECT_EQ(inputs_.back().commissions, -1) << "a new transaction's commission follows the plan";
    // Each trade takes its total plus its commission from cash: 5000 - 1007 - 1207 = 2786.
    EXPECT_EQ(Cash(), 5000 - 1007 - 1207.0);
    EXPECT_FALSE(workspace_.cds.Locate("ticker", Value("KO"))) << "the holding waits for Save";
    EXPECT_TRUE(window->DeleteTransactionEnabled());

    window->rating = 80;
    window->tag = "Core";
    window->notes = "Keep";
    window->frequency = 4;
    window->Save();
    window->Close();

    Dataset &cds = workspace_.cds;
    ASSERT_TRUE(cds.Locate("ticker", Value("KO")));
    // Save derives the holding from the two trades: 20 shares at (1000 + 1200) / 20 = 110, with 7
    // + 7 = 14 in commissions.
    EXPECT_EQ(cds.AsFloat("stocks"), 20);
    EXPECT_EQ(cds.AsFloat("price_bought"), 110);
    EXPECT_EQ(cds.AsFloat("commissions"), 14);
    EXPECT_EQ(cds.AsFloat("Rating_percent"), 80);
    EXPECT_EQ(cds.AsString("company_name"), "Coca-Cola");
    EXPECT_EQ(cds.AsFloat("dividend_yield"), 3.33) << "4 x 0.5 / 60";
    EXPECT_EQ(cds.AsFloat("tax"), 25);
    EXPECT_EQ(cds.AsInteger("coloring"), -1);
    EXPECT_FALSE(workspace_.cdsPurchaseHistory.Filtered()) << "closing takes the filter off";
    ASSERT_TRUE(workspace_.cdsScreener.Locate("ticker", Value("KO")));
    EXPECT_EQ(workspace_.cdsScreener.AsFloat("stocks"), 20);
    EXPECT_EQ(workspace_.cdsScreener.AsString("notes"), "Keep");
    EXPECT_EQ(ReadTagList(workspace_.Settings().Tags()), std::vector<std::string>{"Core"});

    auto savedHoldings = Saved("cds");
    ASSERT_TRUE(savedHoldings->Locate("ticker", Value("KO")));
    EXPECT_EQ(savedHoldings->AsFloat("stocks"), 20);
    EXPECT_EQ(Saved("cdsPurchaseHistory")->RecordCount(), 4u) << "two trades and two cash balances";
}

TEST_F(StockWindowTest, ValuesNoFileCanKeepAreRefusedAndTheFilesStayAsTheyWere)
{
    auto window = Open();
    const double inf = std::numeric_limits<double>::infinity();
    // These numbers cannot be recorded, so the call throws before anything is kept: the history
    // stays empty and cash stays at 5000.
    EXPECT_THROW(window->AddTransaction(Answers({{"KO", 1e300, inf, 1e300, MakeDateTime(D(2024, 1, 2)), 7}})),
                 std::invalid_argument);
    EXPECT_EQ(workspace_.cdsPurchaseHistory.TotalRecordCount(), 0u);
    EXPECT_EQ(Cash(), 5000);
    ASSERT_TRUE(window->AddTransaction(Answers({{"KO", 10, 1000, 100, MakeDateTime(D(2024, 1, 2)), 7}})));

    const struct
    {
        const char *label;
        double tax;
        double rating;
        std::string message;
    } kCases[] = {
        {"a tax of inf", inf, 50, "The tax is not a finite number"},
        {"a rating beyond the bound", 25, 1e300,
         "The rating 1e+300 is beyond 1e+15, the largest amount this program records"},
    };
    // Each bad value makes Save throw with its own message and leaves nothing saved. Restoring
    // both values then lets the same window save.
    for (const auto &testCase : kCases) {
        SCOPED_TRACE(testCase.label);
        window->tax = testCase.tax;
        window->rating = testCase.rating;
        try {
            window->Save();
            ADD_FAILURE() << "saved";
        } catch (const std::invalid_argument &error) {
            EXPECT_EQ(error.what(), testCase.message);
        }
        EXPECT_FALSE(window->Saved());
        EXPECT_FALSE(workspace_.cds.Locate("ticker", Value("KO")));
    }
    window->tax = 25;
    window->rating = 50;
    window->Save();
    EXPECT_TRUE(workspace_.cds.Locate("ticker", Value("KO")));
}

TEST_F(StockWindowTest, SellingEveryShareRemovesTheHoldingAndKeepsItsResultInTheScreener)
{
    {
        // This window lives in its own block, so it is destroyed before the second one opens on
        // the saved holding.
        auto window = Open();
        window->AddTransaction(Answers({{"KO", 10, 500, 50, MakeDateTime(D(2024, 1, 2)), 0}}));
        window->Save();
    }
    Dataset &cds = workspace_.cds;
    ASSERT_TRUE(cds.Locate("ticker", Value("KO")));
    // The pl is 10 x (60 - 50) = 100. Income is then written straight into the holding, so the
    // total return shown is 100 + 12.5 = 112.5.
    const double pl = cds.AsFloat("pl");
    EXPECT_EQ(pl, 100) << "10 shares bought at 50 now at 60";
    cds.Edit();
    cds.Set("income", 12.5);
    cds.Post();

    auto window = Open();
    EXPECT_TRUE(window->Held());
    EXPECT_EQ(window->IncomeText(), "$12.50");
    EXPECT_EQ(window->TotalReturnText(), "$112.50");
    EXPECT_EQ(window->TotalReturnSign(), 1);
    // Selling all 10 shares for 600 removes the holding row. The screener keeps the 112.5 result
    // and 0 stocks, and cash becomes 5000 - 500 + 600 = 5100.
    window->AddTransaction(Answers({{"KO", -10, -600, 60, MakeDateTime(D(2024, 3, 2)), 0}}));
    window->Close(); // an editable window saves when it closes

    EXPECT_FALSE(cds.Locate("ticker", Value("KO")));
    ASSERT_TRUE(workspace_.cdsScreener.Locate("ticker", Value("KO")));
    EXPECT_EQ(workspace_.cdsScreener.AsFloat("total_pl"), 112.5);
    EXPECT_EQ(workspace_.cdsScreener.AsFloat("stocks"), 0);
    EXPECT_EQ(Cash(), 5000 - 500 + 600.0);
    EXPECT_FALSE(Saved("cds")->Locate("ticker", Value("KO")));
}

TEST_F(StockWindowTest, EditingMovesTheCashByTheDifferenceAndDeletingAsksAndMovesNone)
{
    auto window = Open();
    window->AddTransaction(Answers({{"KO", 10, 1000, 100, MakeDateTime(D(2024, 1, 2)), 7}}));
    EXPECT_EQ(Cash(), 3993);
    Dataset &history = workspace_.cdsPurchaseHistory;
    ASSERT_EQ(history.RecordCount(), 1u);
    // Editing the total from 1000 to 900 returns the 100 difference to cash: 3993 + 100 = 4093.
    ASSERT_TRUE(window->EditTransaction(0, Answers({{"KO", 10, 900, 90, MakeDateTime(D(2024, 1, 2)), 7}})));
    EXPECT_EQ(inputs_.back().shares, 10);
    EXPECT_EQ(inputs_.back().commissions, 7) << "an edited transaction keeps its commission";
    EXPECT_EQ(Cash(), 4093);
    history.First();
    EXPECT_EQ(history.AsFloat("total_price"), 900);

    // The first delete question is answered no and the second yes. The question shows the buy date
    // as day/month/year.
    interaction_.answers = {false, true};
    EXPECT_FALSE(window->DeleteTransaction(0, interaction_));
    EXPECT_EQ(history.RecordCount(), 1u) << "No leaves it";
    EXPECT_TRUE(window->DeleteTransaction(0, interaction_));
    EXPECT_EQ(interaction_.questions.at(0), "Delete purchase from: 02/01/2024?");
    EXPECT_EQ(history.RecordCount(), 0u);
    EXPECT_EQ(Cash(), 4093) << "deleting does not move cash";
    EXPECT_FALSE(window->DeleteTransactionEnabled());
}

TEST_F(StockWindowTest, TheAllPortfoliosViewIsReadOnlyAndClosingChangesNothing)
{
    // The trade goes straight into the history without a window, so there is a row to show while
    // editing is barred.
    FillHistory(workspace_.cdsPurchaseHistory, {{10, 1000, 7}});
    workspace_.Settings().SetLastPortfolio("All Portfolios");
    {
        // The block ends the window's life before the checks, so they show that its destruction
        // wrote nothing.
        auto window = Open();
        EXPECT_FALSE(window->Editable());
        EXPECT_EQ(window->PortfolioLine(), "In all portfolios mode, this window cannot be edited");
        EXPECT_TRUE(window->PortfolioColumnVisible());
        EXPECT_FALSE(window->SectorEnabled());
        EXPECT_FALSE(window->DeleteTransactionEnabled());
        EXPECT_FALSE(window->AddTransaction(Answers({{"KO", 1, 1, 1, MakeDateTime(D(2024, 1, 2)), 0}})));
        EXPECT_TRUE(inputs_.empty()) << "no dialog opens";
    }
    EXPECT_FALSE(workspace_.cds.Locate("ticker", Value("KO")));
    ASSERT_TRUE(workspace_.cdsScreener.Locate("ticker", Value("KO")));
    EXPECT_EQ(workspace_.cdsScreener.AsFloat("total_pl"), 0) << "nothing is written, not even the result";
    EXPECT_EQ(workspace_.cdsPurchaseHistory.RecordCount(), 1u);
}

TEST_F(StockWindowTest, RetrieveHistoryReplacesTheDividendsOrSaysWhyNothingCame)
{
    Dataset &dividends = workspace_.cdsDividendHistory;
    // A 2019 KO payment is too old to project from. A PG payment lets the test see that other
    // symbols survive a download.
    Add(dividends,
        {{"ticker", Value("KO")}, {"ex_day", D(2019, 3, 1)}, {"pay_day", D(2019, 4, 1)}, {"amount", 0.3}});
    Add(dividends,
        {{"ticker", Value("PG")}, {"ex_day", D(2024, 3, 1)}, {"pay_day", D(2024, 4, 1)}, {"amount", 0.9}});
    auto window = Open();
    EXPECT_EQ(window->Projection().line, kDividendDataMissing);

    // The download checks that it is asked for KO as a regular symbol and returns two payments.
    // While the window is open the history shows only KO's rows, hence the count of 2. The
    // projection starts at 0.5 x 4 = 2.0.
    const HistoryDownload two = [](std::string_view aTicker, SymbolKind aKind, std::string_view) {
        EXPECT_EQ(aTicker, "KO");
        EXPECT_EQ(aKind, SymbolKind::Regular);
        return std::vector<DividendPayment>{{D(2024, 3, 1), D(2024, 4, 1), 0.5, false},
                                            {D(2023, 3, 1), D(2023, 4, 1), 0.4, false}};
    };
    ASSERT_TRUE(window->RetrieveHistory(two, interaction_));
    EXPECT_EQ(dividends.RecordCount(), 2u) << "the old KO dividend is gone";
    EXPECT_TRUE(window->Projection().basisVisible);
    EXPECT_EQ(window->Projection().years[0].divValue, 2.0);

    const HistoryDownload none = [](std::string_view, SymbolKind, std::string_view) {
        return std::vector<DividendPayment>{};
    };
    // An empty download is a failure: the message is shown and the KO rows already there stay. So
    // the saved file holds PG and the two new KO rows.
    EXPECT_FALSE(window->RetrieveHistory(none, interaction_));
    EXPECT_EQ(interaction_.messages, std::vector<std::string>{std::string(kRetrieveFailed)});
    window->Close();
    auto saved = Saved("cdsDividendHistory");
    EXPECT_EQ(saved->RecordCount(), 3u) << "the emptied history was not saved: PG and the two of KO";
    EXPECT_TRUE(dividends.Locate("ticker", Value("PG"))) << "other symbols' dividends stay";
}

TEST_F(StockWindowTest, TheProjectionBasisIsRememberedAndChangesTheGrowth)
{
    // KO pays 1.0 a year up to 2020, then 0.1 more each year, reaching 1.4 in 2024. A basis over
    // the last few years therefore sees faster growth than one over all of them.
    for (int year = 2014; year <= 2024; ++year)
        Add(workspace_.cdsDividendHistory, {{"ticker", Value("KO")},
                                            {"ex_day", D(year, 3, 1)},
                                            {"pay_day", D(year, 4, 1)},
                                            {"amount", year < 2021 ? 1.0 : 1.0 + 0.1 * (year - 2020)}});
    workspace_.Settings().SetYearsGrowthStockWindow(2);
    auto window = Open();
    // The window starts on the basis index stored in settings, and choosing another basis writes
    // it back.
    EXPECT_EQ(window->BasisIndex(), 2);
    const std::string threeYears = window->Projection().line;
    window->ChooseBasis(0);
    EXPECT_EQ(workspace_.Settings().YearsGrowthStockWindow(), 0);
    EXPECT_NE(window->Projection().line, threeYears)
        << "ten years of history grow more slowly than the last three";
    EXPECT_EQ(window->Projection().line.rfind(std::string(kProjectionLine) + ": ", 0), 0u);
}

// The window shows the same whatever the lists outside it had narrowed the histories to, and whether or not
// the history changed since its index was last read; closing puts the outside filters back, and the index
// then tells the whole history's order again.
TEST_F(StockWindowTest, TheFiguresAreTheSameWhateverFilterWasInForceAndItIsPutBack)
{
    // Each year has a KO and a PG payment. Amounts dip in years divisible by 3, which gives cuts
    // to compare. PG pays 1 more than KO, so any mixing of the two would change the figures.
    for (int year = 2014; year <= 2024; ++year)
        for (const char *ticker : {"KO", "PG"})
            Add(workspace_.cdsDividendHistory,
                {{"ticker", Value(ticker)},
                 {"ex_day", D(year, 3, 1)},
                 {"pay_day", D(year, 4, 1)},
                 {"amount", (year % 3 == 0 ? 0.9 : 1.0) + 0.1 * (year - 2014) + (ticker[0] == 'P' ? 1 : 0)}});
    // The two KO purchases of 10 shares give the 20-share footer; the PG one must not count.
    for (const char *ticker : {"KO", "PG", "KO"})
        Add(workspace_.cdsPurchaseHistory, {{"symbol", Value(ticker)},
                                            {"shares", 10.0},
                                            {"total_price", 600.0},
                                            {"commissions", 5.0},
                                            {"buy_date", MakeDateTime(D(2015, 1, 2))}});
    struct Shown
    {
        std::string line;
        std::vector<double> years;
        std::vector<bool> cuts;
        std::optional<double> shares;
        std::optional<double> totalPrice;
        size_t dividends = 0;
        // The defaulted comparison checks every field for exact equality, the projected values
        // included.
        bool operator==(const Shown &) const = default;
    };
    Dataset &dividends = workspace_.cdsDividendHistory;
    Dataset &transactions = workspace_.cdsPurchaseHistory;
    // Reads what an open window shows. DividendCuts runs on the history as the window has narrowed
    // it, and CloseWithoutSaving leaves the files alone between cases.
    const auto openAndRead = [&] {
        auto window = Open();
        Shown shown{window->Projection().line,    {},
                    DividendCuts(dividends),      window->Footers().shares,
                    window->Footers().totalPrice, dividends.RecordCount()};
        for (const ProjectedYear &year : window->Projection().years)
            shown.years.push_back(year.divValue);
        window->CloseWithoutSaving();
        return shown;
    };
    // The baseline is read with no filter in force.
    const Shown expected = openAndRead();
    ASSERT_EQ(expected.dividends, 11u);
    ASSERT_EQ(expected.shares, 20.0);
    ASSERT_NE(expected.years.front(), 0.0);

    struct Case
    {
        const char *name;
        std::string dividendFilter;
        std::string transactionFilter;
        bool historyChanged; // a payment of another symbol recorded before the window opens
    };
    const Case cases[] = {
        {"dividends narrowed outside", "ticker = 'PG'", "", false},
        {"transactions narrowed outside", "", "symbol = 'PG'", false},
        {"both narrowed, the history changed", "ticker = 'PG'", "symbol = 'PG'", true},
        {"nothing narrowed, the history changed", "", "", true},
        {"dividends narrowed to a symbol without any", "ticker = 'XOM'", "", true},
    };
    int added = 0;
    for (const Case &c : cases) {
        dividends.SetFilter(c.dividendFilter);
        transactions.SetFilter(c.transactionFilter);
        // Each changed history adds an MO payment on a new day. The rows accumulate across cases,
        // so the index must take in every one.
        if (c.historyChanged)
            Add(dividends, {{"ticker", Value("MO")},
                            {"ex_day", D(2010, 1, 1 + added++)},
                            {"pay_day", D(2010, 2, 1)},
                            {"amount", 0.5}});
        // These counts are taken under the outside filters and must be the same once the window
        // has closed.
        const size_t dividendsOutside = dividends.RecordCount();
        const size_t transactionsOutside = transactions.RecordCount();
        EXPECT_EQ(openAndRead(), expected) << c.name;
        EXPECT_EQ(dividends.FilterText(), c.dividendFilter) << c.name;
        EXPECT_EQ(transactions.FilterText(), c.transactionFilter) << c.name;
        EXPECT_EQ(dividends.RecordCount(), dividendsOutside) << c.name;
        EXPECT_EQ(transactions.RecordCount(), transactionsOutside) << c.name;

        // With the filters off, the calculator's history-order index must list every row in
        // dataset order, with the same ticker and amount at each step.
        dividends.ClearFilter();
        transactions.ClearFilter();
        const DividendIndex::HistoryOrder *order = calculator_.Dividends().InHistoryOrder();
        ASSERT_NE(order, nullptr) << c.name;
        ASSERT_EQ(order->steps.size(), dividends.RecordCount()) << c.name;
        for (size_t i = 0; i < order->steps.size(); ++i) {
            const DividendIndex::HistoryOrder::Step &step = order->steps[i];
            dividends.MoveTo(i);
            EXPECT_EQ(*order->tickers[step.symbol], dividends.AsString("ticker")) << c.name << ", step " << i;
            EXPECT_EQ(order->PaymentOf(step).amount, dividends.AsFloat("amount")) << c.name << ", step " << i;
        }
    }
}

} // namespace
} // namespace perennia
