#include <HistoryRedownload.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

namespace perennia {
namespace {

using test::D;

TEST(HistoryRedownload, RemovesTheSymbolsDividendsAndTakesItsScreenerRow)
{
    test::TempFolder folder;
    Workspace workspace(folder.Path(), folder.Path());
    Dataset &history = workspace.cdsDividendHistory;
    const auto dividend = [&](const char *aTicker, Date aExDay, double aAmount) {
        test::Add(history, {{"ticker", Value(std::string(aTicker))},
                            {"ex_day", Value(aExDay)},
                            {"pay_day", Value(aExDay)},
                            {"amount", Value(aAmount)}});
    };
    dividend("KO", D(2021, 3, 12), 0.42);
    dividend("PG", D(2021, 4, 22), 0.79);
    dividend("KO", D(2020, 11, 30), 0.41);
    dividend("KO", D(2020, 9, 14), 0.41);
    dividend("PG", D(2021, 1, 21), 0.79);
    history.SetFilter("amount > 0.5");
    ASSERT_TRUE(history.Locate("ticker", Value(std::string("PG"))));
    const Date shownExDay = history.AsDate("ex_day");
    test::Add(workspace.cdsScreener, {{"ticker", Value(std::string("KO"))},
                                      {"company_name", Value(std::string("Coca-Cola Co"))},
                                      {"dividend_frequency", Value(int64_t{4})}});
    test::Add(workspace.cdsScreener, {{"ticker", Value(std::string("PG"))}});
    test::Add(workspace.cds4Process, {{"ticker", Value(std::string("OLD"))}});

    EXPECT_EQ(PrepareHistoryRedownload(history, workspace.cdsScreener, workspace.cds4Process,
                                       workspace.cdsDividendHistory4Process, "KO"),
              3u)
        << "also the dividends the filter hides";
    EXPECT_EQ(history.TotalRecordCount(), 2u);
    EXPECT_EQ(history.FilterText(), "amount > 0.5");
    EXPECT_EQ(history.AsDate("ex_day"), shownExDay) << "the current row stays";

    Dataset &process = workspace.cds4Process;
    ASSERT_EQ(process.RecordCount(), 1u);
    process.First();
    EXPECT_EQ(process.AsString("ticker"), "KO");
    EXPECT_EQ(process.AsString("company_name"), "Coca-Cola Co");
    EXPECT_EQ(process.AsInteger("dividend_frequency"), 4);

    EXPECT_EQ(PrepareHistoryRedownload(history, workspace.cdsScreener, workspace.cds4Process,
                                       workspace.cdsDividendHistory4Process, "T"),
              0u);
    EXPECT_EQ(process.RecordCount(), 0u) << "a symbol the screener lacks makes an empty batch";
}

} // namespace
} // namespace perennia
