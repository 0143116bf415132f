/*
 * Checks the footer totals of the My Assets and Screener lists against sums worked by hand over a
 * few rows, and checks the tests that recognise a cash row by symbol or by sector. The totals are
 * computed from a dataset through a GridView, so they cover only the rows the view shows after its
 * filter and find text.
 */
#include <AssetTotals.h>
#include <Dataset.h>
#include <GridView.h>
#include <Schema.h>

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::Fields;

// Holdings with their computed fields filled in as the holding calculations give them: a stock, a short
// position, a euro cash balance (its amounts are in euros) and a stock without yield or income.
std::unique_ptr<Dataset> Holdings()
{
    auto cds = MakeDataset("cds");
    Add(*cds, {{"ticker", std::string("KO")},
               {"company_name", std::string("Coca-Cola")},
               {"industry", std::string("Beverages")},
               {"total_invested", 500.0},
               {"total_current_value", 550.0},
               {"pl", 50.0},
               {"percent_change", 10.0},
               {"YOC", 3.0},
               {"Securities", 385.0},
               {"dividend_yield", 3.1},
               {"income", 20.0},
               {"commissions", 5.0}});
    // A short position: its negative cost cancels the first row's cost in the cost total.
    Add(*cds, {{"ticker", std::string("T")},
               {"company_name", std::string("AT&T")},
               {"industry", std::string("Telecom")},
               {"total_invested", -500.0},
               {"total_current_value", -450.0},
               {"pl", 50.0},
               {"percent_change", 10.0},
               {"commissions", 4.0}});
    // Marked as cash through stock_type. Its market value of 540, yield of 7 and income of 99
    // therefore add 0, while the row still counts as an asset and as 0 in the averages.
    Add(*cds, {{"ticker", std::string("EUR")},
               {"company_name", std::string("Euro")},
               {"industry", std::string("Cash")},
               {"stock_type", int64_t{CASH}},
               {"total_invested", 500.0},
               {"total_current_value", 540.0},
               {"pl", 0.0},
               {"YOC", 0.0},
               {"Securities", 540.0},
               {"dividend_yield", 7.0},
               {"income", 99.0},
               {"commissions", 0.0}});
    // Has no income or commissions, so it adds nothing to those two totals.
    Add(*cds, {{"ticker", std::string("MO")},
               {"company_name", std::string("Altria")},
               {"industry", std::string("Tobacco")},
               {"total_invested", 800.0},
               {"total_current_value", 600.0},
               {"pl", -200.0},
               {"percent_change", -25.0},
               {"YOC", 8.0},
               {"Securities", 0.0},
               {"dividend_yield", 9.0}});
    return cds;
}

TEST(AssetTotalsTest, MyAssetsFooterCountsCashRowsButAddsZeroForThem)
{
    const auto cds = Holdings();
    const GridView view(kPortfolioGrid);
    const FooterTotals totals = MyAssetsTotals(*cds, view);
    ASSERT_EQ(totals.values.size(), 10u);
    // Cost is 500 - 500 + 0 + 800 = 800. P/L is 50 + 50 + 0 - 200 = -100. The change is -100 / 800
    // = -12.5%.
    EXPECT_EQ(totals.values[kAssetCountTotal], 4.0);
    EXPECT_EQ(totals.values[kCostTotal], 800.0);
    EXPECT_EQ(totals.values[kPlTotal], -100.0);
    EXPECT_EQ(totals.values[kChangeTotal], -12.5) << "P/L total over cost total, not a sum of percentages";
    // YOC is averaged over the three rows that have one: (3 + 0 + 8) / 3. The dividend yield works
    // the same way, (3.1 + 0 + 9) / 3, with the cash row's 7 counted as 0.
    EXPECT_DOUBLE_EQ(*totals.values[kYocTotal], 11.0 / 3) << "T has no YOC; the cash row counts as 0";
    EXPECT_EQ(totals.values[kCollateralTotal], 385.0);
    EXPECT_EQ(totals.values[kMarketValueTotal], 700.0) << "the euro balance of 540 adds 0";
    EXPECT_DOUBLE_EQ(*totals.values[kDividendYieldTotal], 12.1 / 3);
    EXPECT_EQ(totals.values[kIncomeTotal], 20.0);
    EXPECT_EQ(totals.values[kCommissionsTotal], 9.0);

    // The texts come in the list's column order, not in the order of the total indexes: the change
    // is third and the P/L fifth.
    EXPECT_EQ(totals.Texts(MyAssetsList()),
              (std::vector<std::string>{"4 Assets", "$800.00", "-12.50%", "3.67%", "$-100.00", "$385.00",
                                        "$700.00", "4.03%", "$20.00", "$9.00"}));
    // The list made with true shows the market value without cents.
    EXPECT_EQ(totals.Texts(MyAssetsList(true))[kMarketValueTotal], "$700");
}

TEST(AssetTotalsTest, MyAssetsFooterCoversOnlyTheShownRows)
{
    const auto cds = Holdings();
    GridView view(kPortfolioGrid);
    FilterCriteria criteria;
    // Keeps only KO and T, whose costs of 500 and -500 sum to 0.
    criteria.conditions.push_back(
        {"ticker", FilterOperator::InList, {}, {}, {std::string("KO"), std::string("T")}, {}});
    view.SetFilter(criteria);
    const FooterTotals totals = MyAssetsTotals(*cds, view);
    EXPECT_EQ(totals.values[kAssetCountTotal], 2.0);
    EXPECT_EQ(totals.values[kCostTotal], 0.0);
    EXPECT_EQ(totals.values[kPlTotal], 100.0);
    EXPECT_FALSE(totals.values[kChangeTotal].has_value())
        << "a cost total of 0 leaves the change total empty";
    // Only KO has a yield, so the average is its own value.
    EXPECT_EQ(totals.values[kDividendYieldTotal], 3.1);
    EXPECT_EQ(totals.Texts(MyAssetsList())[kChangeTotal], "");

    // A find that matches no company leaves no rows: the count is 0 and the other totals have no
    // value.
    view.SetFindFields({"company_name"});
    view.SetFindText("xyz");
    const FooterTotals none = MyAssetsTotals(*cds, view);
    EXPECT_EQ(none.values[kAssetCountTotal], 0.0);
    EXPECT_FALSE(none.values[kCostTotal].has_value());
    EXPECT_FALSE(none.values[kYocTotal].has_value());
    EXPECT_EQ(none.Texts(MyAssetsList())[kAssetCountTotal], "0 Assets");
}

TEST(AssetTotalsTest, ChangeTotalRoundsHalvesToEven)
{
    auto cds = MakeDataset("cds");
    // These asserts make sure the scaled percentages are exact halves, so the test really meets a
    // tie. 1 / 4000 is 0.025% and rounds down to 0.02; 3 / 4000 is 0.075% and rounds up to 0.08.
    // Both go to the even digit.
    ASSERT_EQ(1.0 / 4000 * 10000, 2.5);
    ASSERT_EQ(3.0 / 4000 * 10000, 7.5);
    Add(*cds, {{"ticker", std::string("A")}, {"total_invested", 4000.0}, {"pl", 1.0}});
    const std::vector<std::size_t> rows = {0};
    EXPECT_EQ(ComputeFooterTotals(MyAssetsList(), *cds, rows).values[kChangeTotal], 0.02);
    // The row is changed through First, Edit, Set and Post, and the same list of rows is used
    // again.
    cds->First();
    cds->Edit();
    cds->Set("pl", 3.0);
    cds->Post();
    EXPECT_EQ(ComputeFooterTotals(MyAssetsList(), *cds, rows).values[kChangeTotal], 0.08);
}

TEST(AssetTotalsTest, ScreenerAveragesSkipEmptyValues)
{
    auto screener = MakeDataset("cdsScreener");
    Add(*screener, {{"ticker", std::string("KO")},
                    {"company_name", std::string("Coca-Cola")},
                    {"dividend_yield", 3.0},
                    {"price_earning", 10.0}});
    Add(*screener,
        {{"ticker", std::string("MO")}, {"company_name", std::string("Altria")}, {"price_earning", 20.0}});
    Add(*screener,
        {{"ticker", std::string("PEP")}, {"company_name", std::string("PepsiCo")}, {"dividend_yield", 4.0}});
    // A cash symbol without a company name. It is left out of the company count, but its 8 still
    // enters the yield average: (3 + 4 + 8) / 3 = 5.
    Add(*screener, {{"ticker", std::string("USD")}, {"dividend_yield", 8.0}});
    const GridView view(kScreenerGrid);
    const FooterTotals totals = ScreenerTotals(*screener, view);
    EXPECT_EQ(totals.values[kCompanyCountTotal], 3.0) << "a row without a company name is not counted";
    EXPECT_EQ(totals.values[kDividendYieldAverage], 5.0) << "the screener has no cash rule";
    // Price/earnings is averaged over the two rows that have one: (10 + 20) / 2 = 15.
    EXPECT_EQ(totals.values[kPriceEarningAverage], 15.0);
    EXPECT_FALSE(totals.values[kGrowth1yAverage].has_value());
    EXPECT_EQ(totals.Texts(ScreenerList()),
              (std::vector<std::string>{"3 Companies", "Avg: 5.00%", "Avg: 15.00", ""}));
}

TEST(AssetTotalsTest, CashTests)
{
    // Symbols match in any letter case, and a prefix such as "TLV:" is accepted.
    for (const char *symbol : {"USD", "eur", "Gbp", "TLV:ILS", "CHF", "JPY", "AUD", "CAD"})
        EXPECT_TRUE(IsCashBySymbol(symbol)) << symbol;
    // Codes longer or shorter than a cash symbol do not match.
    for (const char *symbol : {"", "KO", "USDX", "US", "CADE"})
        EXPECT_FALSE(IsCashBySymbol(symbol)) << symbol;
    // The sector must match exactly, including letter case and trailing spaces.
    EXPECT_TRUE(IsCashBySector("Cash"));
    EXPECT_FALSE(IsCashBySector("cash"));
    EXPECT_FALSE(IsCashBySector("Cash "));
}

} // namespace
} // namespace perennia
