/*
 * Checks ReconvertForeignDividends on the dividend history. It takes the records that have a
 * calc_date. When a record's ticker prefix names a currency, it converts the dollar amount into
 * that currency at the calc_date rate and back into dollars at the pay-day rate. A record paid
 * before today gets its calc_date cleared; one paid today gets yesterday, so it is taken again.
 * The count of records handled is returned, and the history file is written only when that count
 * is above zero.
 */
#include <ForeignDividends.h>

#include <Calendar.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <map>

namespace perennia {
namespace {

const Date kToday = DateFromCivil(2024, 3, 15);
const Date kYesterday = DateFromCivil(2024, 3, 14);

class ForeignDividendsTest : public ::testing::Test
{
protected:
    // With no aCalcDate, calc_date stays null, and the record is not picked up.
    void AddDividend(const std::string &aTicker, Date aExDay, Date aPayDay, double aAmount,
                     std::optional<Date> aCalcDate)
    {
        Dataset &history = workspace.cdsDividendHistory;
        history.Append();
        history.Set("ticker", aTicker);
        history.Set("ex_day", aExDay);
        history.Set("pay_day", aPayDay);
        history.Set("amount", aAmount);
        if (aCalcDate)
            history.Set("calc_date", *aCalcDate);
        history.Post();
    }

    bool FindTicker(const std::string &aTicker)
    {
        return workspace.cdsDividendHistory.Locate("ticker", Value(aTicker));
    }

    // Units of the currency one dollar buys, by day: 0.5 on the provisional day, 0.8 on the pay days.
    double Rate(DateTime aDay) const { return DateOf(aDay) == DateFromCivil(2024, 3, 1) ? 0.5 : 0.8; }

    test::TempFolder folder;
    Workspace workspace{folder.Path(), folder.Path()};
    test::FixedClock clock{MakeDateTime(kToday, 10)};
    std::vector<std::string> calls;
    // Each call is logged as "currency date", plus " back" when aOpposite is set. Without it the
    // amount is multiplied by the rate (dollars to currency); with it the amount is divided
    // (currency to dollars).
    AmountConverter convert
        = [this](double aAmount, DateTime aDay, std::string_view aCurrency, bool aOpposite) {
              calls.push_back(std::string(aCurrency) + " " + FormatIsoDate(DateOf(aDay))
                              + (aOpposite ? " back" : ""));
              return aOpposite ? aAmount / Rate(aDay) : aAmount * Rate(aDay);
          };
};

TEST_F(ForeignDividendsTest, ConvertsAgainAtThePayDayRateAndFinalisesPaidOnes)
{
    const Date provisional = DateFromCivil(2024, 3, 1);
    AddDividend("LON:ULVR", DateFromCivil(2024, 3, 2), kToday, 2.0, provisional);
    AddDividend("EPA:OR", DateFromCivil(2024, 2, 20), DateFromCivil(2024, 3, 10), 4.0, provisional);
    AddDividend("KO", DateFromCivil(2024, 2, 10), DateFromCivil(2024, 3, 1), 0.46, provisional);
    AddDividend("TSE:RY", DateFromCivil(2024, 1, 5), DateFromCivil(2024, 1, 20), 1.0, std::nullopt);

    // Three records are handled: ULVR, OR and KO. KO has a calc_date but no foreign currency.
    EXPECT_EQ(ReconvertForeignDividends(workspace, clock, convert), 3);

    Dataset &history = workspace.cdsDividendHistory;
    // The filter used to select the records is removed again.
    EXPECT_FALSE(history.Filtered());
    ASSERT_TRUE(FindTicker("LON:ULVR"));
    EXPECT_DOUBLE_EQ(history.AsFloat("amount"), 1.25);  // 2 $ = 1 £ at 0.5, 1 £ = 1.25 $ at 0.8
    EXPECT_EQ(history.AsDate("calc_date"), kYesterday); // paid today: still provisional
    ASSERT_TRUE(FindTicker("EPA:OR"));
    // 4 $ × 0.5 = 2 €, and 2 € / 0.8 = 2.5 $. The record was paid on 2024-03-10, before today, so
    // it is final.
    EXPECT_DOUBLE_EQ(history.AsFloat("amount"), 2.5);
    EXPECT_TRUE(history.IsNullField("calc_date"));
    ASSERT_TRUE(FindTicker("KO"));
    EXPECT_DOUBLE_EQ(history.AsFloat("amount"), 0.46); // no foreign currency: the amount stays
    EXPECT_TRUE(history.IsNullField("calc_date"));
    ASSERT_TRUE(FindTicker("TSE:RY"));
    EXPECT_DOUBLE_EQ(history.AsFloat("amount"), 1.0); // not selected

    // Newest ex-day first, each back into its currency at calc_date and then into dollars at the pay day.
    const std::vector<std::string> expected
        = {"GBP 2024-03-01", "GBP 2024-03-15 back", "EUR 2024-03-01", "EUR 2024-03-10 back"};
    EXPECT_EQ(calls, expected);

    Dataset saved("check");
    LoadDataSetFile(workspace.Folder().File(FileNames::kDividendHistory), saved);
    // All four records are written, not only the three that were changed.
    EXPECT_EQ(saved.TotalRecordCount(), 4u);

    // A second run the same day converts only the one still provisional.
    calls.clear();
    // Only ULVR still has a calc_date, so it takes one conversion each way.
    EXPECT_EQ(ReconvertForeignDividends(workspace, clock, convert), 1);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ForeignDividendsTest, NothingToDoWritesNothing)
{
    AddDividend("KO", DateFromCivil(2024, 2, 10), DateFromCivil(2024, 3, 1), 0.46, std::nullopt);
    EXPECT_EQ(ReconvertForeignDividends(workspace, clock, convert), 0);
    EXPECT_FALSE(std::filesystem::exists(workspace.Folder().File(FileNames::kDividendHistory)));
}

// Tickers without a prefix, or with a prefix not in the map, give an empty currency.
TEST(DividendCurrencyTest, ChoosesTheCurrencyByTheExchangePrefix)
{
    EXPECT_EQ(DividendCurrencyOf("LON:BP"), "GBP");
    EXPECT_EQ(DividendCurrencyOf("VIE:EBS"), "EUR");
    EXPECT_EQ(DividendCurrencyOf("FRA:SIE"), "EUR");
    EXPECT_EQ(DividendCurrencyOf("EPA:OR"), "EUR");
    EXPECT_EQ(DividendCurrencyOf("TSE:RY"), "CAD");
    EXPECT_EQ(DividendCurrencyOf("TLV:TEVA"), "ILS");
    EXPECT_EQ(DividendCurrencyOf("NYSE:KO"), "");
    EXPECT_EQ(DividendCurrencyOf("KO"), "");
}

} // namespace
} // namespace perennia
