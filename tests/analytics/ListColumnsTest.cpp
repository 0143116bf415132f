#include <Calendar.h>
#include <ListColumns.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace perennia {
namespace {

struct ColumnRow
{
    std::string header;
    std::string field;
    std::size_t band;
    bool visible;
    friend bool operator==(const ColumnRow &, const ColumnRow &) = default;
};

void PrintTo(const ColumnRow &aRow, std::ostream *aOut)
{
    *aOut << aRow.header << "/" << aRow.field << "/" << aRow.band << (aRow.visible ? "" : "/hidden");
}

std::vector<ColumnRow> Rows(const ListDescription &aList)
{
    std::vector<ColumnRow> rows;
    for (const ListColumn &column : aList.columns)
        rows.push_back({column.HeaderText(), column.field, column.band, column.visible});
    return rows;
}

TEST(ListColumnsTest, ScreenerShowsTheColumnsInTableOrderWithRemovedAndColoringHidden)
{
    const ListDescription list = ScreenerList();
    EXPECT_EQ(list.layoutName, "screener2");
    EXPECT_EQ(list.datasetName, "cdsScreener");
    EXPECT_EQ(list.keyField, "ID");
    ASSERT_EQ(list.bands.size(), 2u);
    EXPECT_EQ(list.bands[0].caption, "Main");
    EXPECT_EQ(list.bands[0].width, 257);
    EXPECT_TRUE(list.bands[0].fixedLeft);
    EXPECT_FALSE(list.bands[0].movable);
    EXPECT_EQ(list.bands[1].caption, "Additional Information");
    EXPECT_FALSE(list.bands[1].fixedLeft);
    EXPECT_FALSE(list.bands[1].movable);

    const std::vector<ColumnRow> expected = {
        {"Shares", "stocks", 0, true},
        {"Last Price", "last_price", 0, true},
        {"Company", "company_name", 0, true},
        {"Symbol", "ticker", 0, true},
        {"Div Yield", "dividend_yield", 0, true},
        {"Div Frequency", "dividend_frequency", 0, true},
        {"Latest Div", "next_dividend", 0, true},
        {"Sector", "industry", 1, true},
        {"Capital (B)", "market_capital", 1, true},
        {"Years", "recorded_years", 1, true},
        {"DGR 1y", "growth1y", 1, true},
        {"DGR 3y", "growth3y", 1, true},
        {"DGR 5y", "growth5y", 1, true},
        {"DGR 10y", "growth10y", 1, true},
        {"Payout Ratio", "payout_ratio", 1, true},
        {"Price/Earning", "price_earning", 1, true},
        {"ROE", "return_equity", 1, true},
        {"Past 5y", "past5growth", 1, true},
        {"Estimate 5y", "estimate5growth", 1, true},
        {"Debt/Equity", "debt_equity", 1, true},
        {"Price/Book", "price_book", 1, true},
        {"Removed", "removed", 0, false},
        {"FPE", "forward_price_earning", 1, true},
        {"Coloring", "coloring", 0, false},
        {"Div Date", "next_div_date", 0, true},
        {"Beta", "Beta", 1, true},
        {"notes", "notes", 0, false},
        {"52w High", "high52", 1, true},
        {"52w Low", "low52", 1, true},
    };
    EXPECT_EQ(Rows(list), expected);

    EXPECT_EQ(list.previewField, "notes");
    const std::size_t notes = *list.FindColumn("notes");
    EXPECT_TRUE(list.columns[notes].preview);
    EXPECT_EQ(std::count_if(list.columns.begin(), list.columns.end(),
                            [](const ListColumn &c) { return c.preview; }),
              1);
    EXPECT_EQ(list.columns[*list.FindColumn("growth10y")].hint,
              "Growth 10y: Average div growth in the last 10 years");
    EXPECT_EQ(list.columns[*list.FindColumn("last_price")].alignment, ColumnAlignment::Right);
    EXPECT_EQ(list.columns[*list.FindColumn("ticker")].alignment, ColumnAlignment::Left);
    EXPECT_FALSE(list.FindColumn("Securities").has_value());

    ASSERT_EQ(list.footer.size(), 4u);
    EXPECT_EQ(list.footer[kCompanyCountTotal].field, "company_name");
    EXPECT_EQ(list.footer[kCompanyCountTotal].kind, SummaryKind::Count);
    EXPECT_EQ(list.footer[kDividendYieldAverage].displayFormat, "Avg: 0.00%");
    EXPECT_EQ(list.footer[kPriceEarningAverage].field, "price_earning");
    EXPECT_EQ(list.footer[kGrowth1yAverage].kind, SummaryKind::Average);
    EXPECT_FALSE(list.cashRowsAddZero);
}

TEST(ListColumnsTest, MyAssetsShowsItsColumnsWithTheMoneyFormatOfTheCentsSetting)
{
    const ListDescription list = MyAssetsList();
    EXPECT_EQ(list.layoutName, "portfolio");
    EXPECT_EQ(list.datasetName, "cds");
    std::vector<std::string> headers;
    for (const ListColumn &column : list.columns)
        headers.push_back(column.HeaderText());
    EXPECT_EQ(headers, (std::vector<std::string>{
                           "Symbol",        "Asset Name",     "Sector",       "Shares",  "Average Price",
                           "Last Price",    "Cost",           "Value",        "Change",  "P/L",
                           "YOC",           "Rating",         "Collateral",   "Years",   "Div Yield",
                           "Div Frequency", "Total Dividend", "Div Pay Date", "Portion", "Alternative Yield",
                           "coloring",      "Commissions",    "Tax",          "Tag",     "Income",
                           "Notes"}));
    for (const char *field : {"ticker", "company_name"})
        EXPECT_EQ(list.columns[*list.FindColumn(field)].band, 0u) << field;
    for (std::size_t i = 2; i < list.columns.size(); ++i)
        EXPECT_EQ(list.columns[i].band, 1u) << list.columns[i].field;
    EXPECT_FALSE(list.columns[*list.FindColumn("coloring")].visible);
    EXPECT_TRUE(list.columns[*list.FindColumn("Notes")].preview);
    EXPECT_EQ(list.previewField, "Notes");
    EXPECT_TRUE(list.cashRowsAddZero);

    const ListDescription whole = MyAssetsList(true);
    for (const char *field :
         {"total_invested", "total_current_value", "pl", "Securities", "total_dividend"}) {
        EXPECT_EQ(list.columns[*list.FindColumn(field)].displayFormat, "$,0.00;$-,0.00") << field;
        EXPECT_EQ(whole.columns[*whole.FindColumn(field)].displayFormat, "$,0;$-,0") << field;
    }
    for (const char *field : {"price_bought", "last_price", "income"})
        EXPECT_EQ(whole.columns[*whole.FindColumn(field)].displayFormat, "$,0.00;$-,0.00") << field;
    for (std::size_t total : {kCostTotal, kPlTotal, kCollateralTotal, kMarketValueTotal})
        EXPECT_EQ(whole.footer[total].displayFormat, "$,0;$-,0") << total;
    EXPECT_EQ(whole.footer[kIncomeTotal].displayFormat, "$,0.00");
    EXPECT_EQ(whole.footer[kChangeTotal].kind, SummaryKind::PlOverCost);
    EXPECT_EQ(MoneyFormat(false), "$,0.00;$-,0.00");
}

struct CellCase
{
    bool screener;
    const char *field;
    Value value;
    const char *expected;
};

TEST(ListColumnsTest, CellTextFollowsEachColumnsFormat)
{
    const ListDescription screener = ScreenerList();
    const ListDescription assets = MyAssetsList();
    const Date march11 = DateFromCivil(2024, 3, 11);
    const CellCase cases[] = {
        {true, "last_price", 1234.5, "$1,234.50"},
        {true, "dividend_yield", 3.456, "3.46%"},
        {true, "next_dividend", 0.4125, "$0.412"},
        {true, "market_capital", -12.5, "$-12.50"},
        {true, "growth1y", -2.5, "-2.50%"},
        {true, "payout_ratio", int64_t{55}, "55%"},
        {true, "price_earning", 18.25, "18.25"},
        {true, "recorded_years", int64_t{25}, "25"},
        {true, "stocks", 12.0, "12"},
        {true, "stocks", 1234.0, "1,234"},
        {true, "stocks", 12.5, "12.50"},
        {true, "dividend_frequency", int64_t{4}, "Quarterly"},
        {true, "dividend_frequency", int64_t{0}, "N/A"},
        {true, "dividend_frequency", int64_t{3}, "3"},
        {true, "next_div_date", march11, "11/03/2024"},
        {true, "company_name", std::string("AT&T"), "AT&T"},
        {true, "removed", true, "True"},
        {true, "last_price", Value{}, ""},
        {true, "company_name", Value{}, ""},
        {false, "total_invested", 1234.567, "$1,234.57"},
        {false, "pl", -50.0, "$-50.00"},
        {false, "percent_change", 10.0, "10.00%"},
        {false, "YOC", -1.5, "-1.50%"},
        {false, "Rating_percent", 70.0, "70%"},
        {false, "portion", 33.333, "33.33%"},
        {false, "tax", 25.0, "25.00%"},
        {false, "commissions", 9.99, "$9.99"},
        {false, "income", -3.0, "$-3.00"},
        {false, "dividend_frequency", int64_t{12}, "Monthly"},
        {false, "stocks", 100.0, "100"},
    };
    for (const CellCase &c : cases) {
        SCOPED_TRACE(c.field);
        const ListDescription &list = c.screener ? screener : assets;
        EXPECT_EQ(CellText(list.columns[*list.FindColumn(c.field)], c.value), c.expected);
    }

    const ListColumn &date = screener.columns[*screener.FindColumn("next_div_date")];
    EXPECT_EQ(CellText(date, march11, {1}), "03/11/2024");
    EXPECT_EQ(CellText(date, march11, {2}), "2024/03/11");

    const ListDescription whole = MyAssetsList(true);
    EXPECT_EQ(CellText(whole.columns[*whole.FindColumn("total_current_value")], 1234.56), "$1,235");
}

TEST(ListColumnsTest, FooterTextIsEmptyWithoutATotal)
{
    const ListDescription screener = ScreenerList();
    EXPECT_EQ(FooterText(screener.footer[kCompanyCountTotal], 1234.0), "1,234 Companies");
    EXPECT_EQ(FooterText(screener.footer[kGrowth1yAverage], std::nullopt), "");
    const ListDescription assets = MyAssetsList();
    EXPECT_EQ(FooterText(assets.footer[kAssetCountTotal], 0.0), "0 Assets");
    EXPECT_EQ(FooterText(assets.footer[kChangeTotal], -12.5), "-12.50%");
}

TEST(ListColumnsTest, DefaultLayoutAndFindFieldsFollowTheColumns)
{
    const ListDescription screener = ScreenerList();
    const GridLayout layout = screener.DefaultLayout();
    EXPECT_EQ(layout.name, "screener2");
    ASSERT_EQ(layout.columns.size(), screener.columns.size());
    EXPECT_EQ(layout.columns[0].field, "stocks");
    EXPECT_FALSE(layout.columns[*screener.FindColumn("removed")].visible);
    EXPECT_TRUE(layout.SortOrder().empty());
    EXPECT_EQ(layout.bandWidths, (std::vector<int>{257, 0}));

    EXPECT_EQ(screener.FindFields(), (std::vector<std::string>{"company_name", "ticker", "industry"}));
    EXPECT_EQ(MyAssetsList().FindFields(),
              (std::vector<std::string>{"ticker", "company_name", "industry", "tag"}));
}

TEST(ListColumnsTest, FrequencyAndShortDateTexts)
{
    EXPECT_EQ(FrequencyDescription(1), "Annually");
    EXPECT_EQ(FrequencyDescription(2), "Semi-Annually");
    EXPECT_EQ(FrequencyDescription(-1), "-1");
    EXPECT_EQ(FormatShortDate(DateFromCivil(987, 1, 2), 0), "02/01/0987");
    EXPECT_EQ(FormatShortDate(DateFromCivil(2024, 12, 31), 7), "31/12/2024");
}

} // namespace
} // namespace perennia
