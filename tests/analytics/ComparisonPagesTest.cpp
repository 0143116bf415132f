/*
 * Tests the pages that compare holdings and dividends: the dividends history grid, the stocks and
 * sectors pies with their legends, the gain and loss columns, and the table export of the history
 * page. The fixture owns a temporary folder, a workspace rooted in it and a portfolio grid view
 * standing for My Assets. Hold and Pay append rows to the workspace's holdings and dividend
 * history, and HistoryRows flattens the built grid into one string per row so a test can compare
 * the whole page at once. Each test fills the datasets first and then calls one Build function on
 * them.
 */
#include <Calendar.h>
#include <ComparisonPages.h>
#include <DataPacket.h>
#include <DatasetCsv.h>
#include <DatasetScopes.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <Schema.h>
#include <TestSupport.h>
#include <Text.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;

class ComparisonPagesTest : public ::testing::Test
{
protected:
    // temp_ is declared before workspace_, so the folder exists when the workspace is built from
    // its path.
    ComparisonPagesTest()
        : workspace_(temp_.Path(), temp_.Path())
        , myAssets_(kPortfolioGrid)
    {
        // Every holding added through Hold passes through CalculateHoldingFields, and the values
        // the pie tests expect follow from stocks times last price, e.g. 50 stocks at 50 give the
        // 2500 slice.
        workspace_.cds.OnCalcFields = [](Dataset &aHoldings) {
            CalculateHoldingFields(aHoldings, {});
        };
        // Makes the grid's find text match on ticker, so the find text "KO" in the first history
        // test would hide JNJ if the page left it in place.
        myAssets_.SetFindFields({"ticker"});
    }

    // A holding of aStocks shares bought at aBought, priced at aLast.
    void Hold(const std::string &aTicker, const std::string &aCompany, const std::string &aIndustry,
              double aStocks, double aBought, double aLast, int64_t aType = REGULAR)
    {
        // aType defaults to REGULAR; the pie tests pass CASH for currency rows with a negative
        // price to show that overdrawn cash gets no slice.
        Add(workspace_.cds, {{"ticker", aTicker},
                             {"company_name", aCompany},
                             {"industry", aIndustry},
                             {"stocks", aStocks},
                             {"price_bought", aBought},
                             {"last_price", aLast},
                             {"stock_type", aType}});
    }
    // The pay day is the ex-day plus 14 days, so 2024-06-01 pays on 2024-06-15, as the exported
    // table expects.
    void Pay(const std::string &aTicker, Date aExDay, double aAmount, bool aSpecial = false)
    {
        Add(workspace_.cdsDividendHistory, {{"ticker", aTicker},
                                            {"ex_day", aExDay},
                                            {"pay_day", Date{aExDay.day + 14}},
                                            {"amount", aAmount},
                                            {"special", aSpecial}});
    }
    // The grid's rows as "group ticker ex-day amount" with " cut" for a row drawn as a cut.
    std::vector<std::string> HistoryRows()
    {
        // Each row reads e.g. "Yes KO 2024-06-01 0.44 cut"; FormatShortest drops trailing zeros,
        // so 0.50 reads "0.5".
        std::vector<std::string> rows;
        for (const HistoryGridRow &row : BuildDividendsHistoryPage(workspace_, myAssets_))
            rows.push_back(std::string(row.inSelectedPortfolio ? "Yes " : "No ") + row.ticker + " "
                           + FormatIsoDate(row.exDay) + " " + FormatShortest(row.amount)
                           + (row.cut ? " cut" : ""));
        return rows;
    }

    test::TempFolder temp_;
    Workspace workspace_;
    // Holds the filter and find text that decide which history rows read "Yes".
    GridView myAssets_;
};

TEST_F(ComparisonPagesTest, HistoryGroupsShownSymbolsFirstThenBySymbolNewestFirstAndMarksCuts)
{
    Hold("KO", "Coca-Cola", "Beverages", 10, 50, 60);
    Hold("JNJ", "Johnson & Johnson", "Healthcare", 5, 150, 160);
    // Recorded out of order: the grid orders each symbol's payments itself.
    Pay("KO", D(2023, 9, 1), 0.46);
    Pay("KO", D(2024, 6, 1), 0.44);        // below the older regular 0.46: a cut
    Pay("KO", D(2023, 12, 1), 0.50, true); // special
    Pay("KO", D(2024, 3, 1), 0.46);        // below the older 0.50, but that one was special
    Pay("JNJ", D(2024, 5, 1), 1.1904);     // the same as the older one at three decimals
    Pay("JNJ", D(2024, 2, 1), 1.1901);
    Pay("MSFT", D(2024, 5, 15), 0.75); // not held
    Pay("abbv", D(2024, 4, 12), 1.55); // not held; sorts before MSFT without regard to case
    Pay("abbv", D(2024, 1, 12), 1.48); // older and lower: the newer one is no cut

    // A find text that hides JNJ in My Assets is cleared by the page first.
    myAssets_.SetFindText("KO");
    // Held symbols come first (JNJ before KO), then the rest by symbol without regard to case
    // (abbv before MSFT); within a symbol the newest ex-day comes first, whatever the order Pay
    // recorded them in.
    EXPECT_EQ(HistoryRows(), (std::vector<std::string>{
                                 "Yes JNJ 2024-05-01 1.1904",
                                 "Yes JNJ 2024-02-01 1.1901",
                                 "Yes KO 2024-06-01 0.44 cut",
                                 "Yes KO 2024-03-01 0.46",
                                 "Yes KO 2023-12-01 0.5",
                                 "Yes KO 2023-09-01 0.46",
                                 "No abbv 2024-04-12 1.55",
                                 "No abbv 2024-01-12 1.48",
                                 "No MSFT 2024-05-15 0.75",
                             }));
    // The page leaves the find text empty afterwards rather than restoring "KO".
    EXPECT_EQ(myAssets_.FindText(), "");
}

// KO is held but hidden by the My Assets filter, so its row reads "No"; the history's own filter
// on T does not shorten the page.
TEST_F(ComparisonPagesTest, HistoryMarksOnlyTheSymbolsMyAssetsShowsAndIgnoresTheHistoryFilter)
{
    Hold("KO", "Coca-Cola", "Beverages", 10, 50, 60);
    Hold("JNJ", "Johnson & Johnson", "Healthcare", 5, 150, 160);
    Pay("ko", D(2024, 3, 1), 0.46); // the history's spelling; held without regard to case
    Pay("JNJ", D(2024, 2, 1), 1.19);
    Pay("T", D(2024, 1, 5), 0.2775);
    FilterCriteria onlyJnj;
    // The trailing empty members of the condition are left at their defaults; only field, operator
    // and value matter here.
    onlyJnj.conditions.push_back({"ticker", FilterOperator::Equal, std::string("JNJ"), {}, {}, {}});
    myAssets_.SetFilter(onlyJnj);

    // The history is still narrowed to T when the page is built; the page lists all three symbols,
    // and the count check at the end shows the filter is still in place afterwards.
    FilterScope narrowed(workspace_.cdsDividendHistory, "ticker = 'T'");
    // "ko" sorts before "T" without regard to case, and both fall in the "No" group after JNJ.
    EXPECT_EQ(HistoryRows(), (std::vector<std::string>{
                                 "Yes JNJ 2024-02-01 1.19",
                                 "No ko 2024-03-01 0.46",
                                 "No T 2024-01-05 0.2775",
                             }));
    EXPECT_EQ(workspace_.cdsDividendHistory.RecordCount(), 1U);
}

TEST_F(ComparisonPagesTest, HistoryOfAnEmptyHistoryHasNoRows)
{
    Hold("KO", "Coca-Cola", "Beverages", 10, 50, 60);
    // A holding without any dividend gives no row of its own; the grid lists history records only.
    EXPECT_TRUE(HistoryRows().empty());
}

// The slices total 5000 (1000 + 2500 + 1500), which gives the 20, 50 and 30 percent captions;
// XYZ's value of 0 and the cash row's -500 are not above zero and get no slice.
TEST_F(ComparisonPagesTest, StocksPieSumsValuesByCompanyAndLeavesOutWhatIsNotAboveZero)
{
    Hold("KO", "Coca-Cola", "Beverages", 50, 40, 50);               // 2500
    Hold("JNJ", "Johnson & Johnson", "Healthcare", 10, 140, 150);   // 1500
    Hold("BRK.A", "berkshire hathaway", "Financials", 1, 400, 600); // 600, first without regard to case
    Hold("BRK.B", "berkshire hathaway", "Financials", 1, 300, 400); // same company: one slice of 1000
    Hold("XYZ", "Gone Inc", "Tech", 100, 5, 0);                     // worth nothing
    Hold("USD", "US Dollar", "Cash", 1, -500, -500, CASH);          // overdrawn

    std::vector<std::string> slices;
    for (const PieSlice &slice : BuildStocksDiversity(workspace_.cds))
        slices.push_back(slice.name + " " + FormatShortest(slice.value) + " " + slice.caption);
    // Slices are ordered by company name without regard to case, so the lower-case "berkshire
    // hathaway" comes first; captions have two decimals.
    EXPECT_EQ(slices, (std::vector<std::string>{
                          "berkshire hathaway 1000 20.00%",
                          "Coca-Cola 2500 50.00%",
                          "Johnson & Johnson 1500 30.00%",
                      }));
}

// A name of 29 characters stays whole; from 30 characters on, the legend keeps the first 30 and
// appends "...".
TEST_F(ComparisonPagesTest, LegendCutsNamesOfThirtyCharactersOrMore)
{
    struct Case
    {
        std::string name;
        std::string legend;
    };
    // The last case counts characters rather than bytes: "Société Générale Société Anony" is 30
    // characters, though each é takes two bytes in UTF-8.
    const std::vector<Case> cases = {
        {"Twenty-nine characters long.", "Twenty-nine characters long."},
        {"Thirty characters long exactly", "Thirty characters long exactly..."},
        {"Realty Income Corporation Monthly", "Realty Income Corporation Mont..."},
        {"Société Générale Société Anonyme", "Société Générale Société Anony..."},
    };
    for (const Case &c : cases)
        Hold("S" + std::to_string(&c - cases.data()), c.name, "X", 1, 1, 1);
    const std::vector<PieSlice> slices = BuildStocksDiversity(workspace_.cds);
    // Checked first so that each name below is looked up among exactly one slice per case.
    ASSERT_EQ(slices.size(), cases.size());
    for (const Case &c : cases) {
        const auto found = std::find_if(slices.begin(), slices.end(),
                                        [&](const PieSlice &aSlice) { return aSlice.name == c.name; });
        ASSERT_NE(found, slices.end()) << c.name;
        EXPECT_EQ(found->legend, c.legend) << c.name;
    }
}

// Cash counts as a sector when above zero (USD 1000) while the overdrawn EUR is left out, so the
// sector total is 6000 and Technology's 4000 gives 66.67%.
TEST_F(ComparisonPagesTest, SectorsPieDrillsDownIntoEachSectorsSymbols)
{
    Hold("AAPL", "Apple", "Technology", 10, 100, 300);           // 3000
    Hold("MSFT", "Microsoft", "Technology", 4, 200, 250);        // 1000
    Hold("JNJ", "Johnson & Johnson", "Healthcare", 10, 90, 100); // 1000
    Hold("USD", "US Dollar", "Cash", 1, 1000, 1000, CASH);       // 1000
    Hold("EUR", "Euro", "Cash", 1, -200, -200, CASH);            // overdrawn: no slice

    std::vector<std::string> slices;
    for (const SectorSlice &sector : BuildSectorsDiversity(workspace_.cds)) {
        slices.push_back(sector.sector.name + " " + FormatShortest(sector.sector.value) + " "
                         + sector.sector.caption);
        for (const PieSlice &symbol : sector.symbols)
            slices.push_back("  " + symbol.name + " " + FormatShortest(symbol.value) + " " + symbol.caption);
    }
    // Sectors are sorted by name; each symbol's caption is its share of its own sector, e.g. AAPL
    // 3000 of Technology's 4000 is 75.00%.
    EXPECT_EQ(slices, (std::vector<std::string>{
                          "Cash 1000 16.67%",
                          "  USD 1000 100.00%",
                          "Healthcare 1000 16.67%",
                          "  JNJ 1000 100.00%",
                          "Technology 4000 66.67%",
                          "  AAPL 3000 75.00%",
                          "  MSFT 1000 25.00%",
                      }));
}

TEST_F(ComparisonPagesTest, GainLossColumnsRunFromLowestToHighestWithTheirColours)
{
    Hold("KO", "Coca-Cola", "Beverages", 10, 50, 56.25);         // +12.5 %
    Hold("T", "AT&T", "Telecom", 1000, 25.0002, 20.0);           // -20.00 % at cents
    Hold("X", "Flat Co", "Industrials", 1, 1000, 1000.04);       // +0.004 %: 0.00 at cents, no colour
    Hold("JNJ", "Johnson & Johnson", "Healthcare", 1, 100, 103); // +3 %
    Hold("PG", "Procter & Gamble", "Staples", 2, 50, 51.5);      // +3 %, after JNJ as in the list
    Hold("BIG", "Big Winner", "Tech", 1, 1, 13.345);             // +1,234.5 %
    Hold("NEW", "No Cost", "Tech", 10, 0, 5);                    // no cost: no column

    std::vector<std::string> columns;
    // sign is -1, 0 or 1 and follows the caption rounded to cents, so X's +0.004% reads 0.00% with
    // sign 0.
    for (const GainLossColumn &column : BuildGainLoss(workspace_.cds))
        columns.push_back(column.ticker + " " + column.caption + " " + std::to_string(column.sign));
    // Columns run from the lowest percentage to the highest; JNJ and PG tie at 3.00% and keep the
    // order they were held in, and the NEW holding with no cost has no column.
    EXPECT_EQ(columns, (std::vector<std::string>{
                           "T -20.00% -1",
                           "X 0.00% 0",
                           "JNJ 3.00% 1",
                           "PG 3.00% 1",
                           "KO 12.50% 1",
                           "BIG 1,234.50% 1",
                       }));
}

// DividendsHistoryTable names the table and writes the page's rows in the page's order, newest
// first.
TEST_F(ComparisonPagesTest, TablesCarryThePagesRowsInTheirOrder)
{
    Hold("KO", "Coca-Cola", "Beverages", 10, 50, 60);
    Pay("KO", D(2024, 6, 1), 0.44);
    Pay("KO", D(2024, 3, 1), 0.46);
    const PageTable history = DividendsHistoryTable(BuildDividendsHistoryPage(workspace_, myAssets_));
    EXPECT_EQ(history.first, "DividendsHistory");
    // 0.44 after 0.46 fills no increase and sets cut; the oldest payment has neither an increase
    // nor a cut.
    EXPECT_EQ(PacketToCsv(history.second),
              "in_selected_portfolio,ticker,ex_day,pay_day,amount,special,increase,cut\n"
              "Yes,KO,2024-06-01,2024-06-15,0.44,false,,true\n"
              "Yes,KO,2024-03-01,2024-03-15,0.46,false,,false\n");
}

} // namespace
} // namespace perennia
