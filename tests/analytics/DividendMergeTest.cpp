#include <DataPacket.h>
#include <Dataset.h>
#include <DividendHistory.h>
#include <DividendMerge.h>
#include <Schema.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace perennia {
namespace {

using test::D;

struct Stored
{
    const char *ticker;
    Date ex;
    Date pay;
    double amount;
    bool special;
};

std::unique_ptr<Dataset> History(const std::vector<Stored> &aRows)
{
    auto history = MakeDataset("cdsDividendHistory");
    for (const Stored &row : aRows)
        test::Add(*history, {{"ticker", Value(row.ticker)},
                             {"ex_day", Value(row.ex)},
                             {"pay_day", Value(row.pay)},
                             {"amount", Value(row.amount)},
                             {"special", Value(row.special)}});
    return history;
}

// Every row in the history's order with every field but the identity, as text.
std::vector<std::string> Rows(Dataset &aHistory)
{
    std::vector<std::string> rows;
    for (size_t i = 0; i < aHistory.RecordCount(); ++i) {
        aHistory.MoveTo(i);
        std::string row;
        for (const auto &field : aHistory.Fields())
            if (field.name != "ID")
                row += aHistory.GetText(field.name) + "|";
        rows.push_back(row);
    }
    return rows;
}

// The whole batch at once must leave the history exactly as recording the payments one by one does.
TEST(RecordDividends, GivesTheSameHistoryAsRecordingEachPaymentInTurn)
{
    const std::vector<Stored> stored = {
        {"KO", D(2024, 3, 14), D(2024, 4, 1), 0.485, false},
        {"KO", D(2023, 11, 30), D(2023, 12, 15), 0.46, false},
        {"PG", D(2024, 1, 18), D(2024, 2, 15), 0.9407, false},
        {"TLV:TEVA", D(2024, 2, 1), D(2024, 2, 20), 0.30, false},
        {"ZERO", D(2023, 1, 1), D(2023, 1, 20), 0, false},
        {"OTHER", D(2024, 3, 14), D(2024, 4, 1), 1.0, false},
    };
    const std::vector<DownloadedDividend> downloads = {
        {"KO", {D(2024, 3, 14), D(2024, 4, 1), 0.485, false}},    // stored: same ex-day and amount
        {"KO", {D(2024, 6, 13), D(2024, 7, 1), 0.485, false}},    // newest: no increase
        {"KO", {D(2024, 9, 13), D(2024, 10, 1), 0.51, false}},    // newest: an increase on itself
        {"ko", {D(2024, 9, 20), D(2024, 10, 1), 0.9, false}},     // same pay day as the one before
        {"KO", {D(2023, 6, 14), D(2023, 7, 1), 0.44, false}},     // older: the next newer row changes
        {"KO", {D(2024, 6, 13), D(2024, 6, 30), 1.5, true}},      // a special one on a known ex-day
        {"KO", {D(2024, 6, 13), D(2024, 7, 2), 0.5, false}},      // same ex-day, another amount and pay day
        {"PG", {D(2024, 4, 18), D(2024, 5, 15), 1.0065, false}},  // an increase
        {"TLV:TEVA", {D(2024, 2, 1), D(2024, 3, 1), 0.5, false}}, // Tel Aviv: the ex-day alone decides
        {"TLV:TEVA", {D(2024, 8, 1), D(2024, 8, 20), 0.33, false}},
        {"LON:VOD", {D(2024, 6, 6), D(2024, 8, 2), 0.04, false}}, // foreign, paid after yesterday
        {"ZERO", {D(2024, 1, 1), D(2024, 1, 20), 0.2, false}},    // after a payment of 0: no increase
        {"NEW", {D(2024, 5, 1), D(2024, 5, 20), 0.1, false}},
        {"NEW", {D(2024, 5, 1), D(2024, 5, 20), 0.1, false}}, // the same payment twice in a download
    };
    const test::FixedClock clock(MakeDateTime(D(2024, 7, 1), 12));
    // Shekels at a rate that differs by pay day, so the Tel Aviv increase depends on the conversion.
    const AmountConverter convert = [](double aAmount, DateTime aDay, std::string_view, bool) {
        return aAmount * (DateOf(aDay) < D(2024, 6, 1) ? 3.7 : 3.6);
    };

    auto oneByOne = History(stored);
    int addedOneByOne = 0;
    for (const DownloadedDividend &download : downloads)
        addedOneByOne += RecordDividend(*oneByOne, download.ticker, download.payment, clock, convert) ? 1 : 0;
    auto atOnce = History(stored);
    const int addedAtOnce = RecordDividends(*atOnce, downloads, clock, convert);

    EXPECT_EQ(addedAtOnce, addedOneByOne);
    EXPECT_EQ(addedAtOnce, 10);
    EXPECT_EQ(Rows(*atOnce), Rows(*oneByOne));
    EXPECT_EQ(atOnce->NextId(), oneByOne->NextId());
}

TEST(RecordDividends, KeepsTheFilterAndTheCurrentRow)
{
    auto history = History({{"KO", D(2024, 3, 14), D(2024, 4, 1), 0.485, false},
                            {"PG", D(2024, 1, 18), D(2024, 2, 15), 0.94, false}});
    history->SetFilter("ticker='PG'");
    history->First();
    const test::FixedClock clock(MakeDateTime(D(2024, 7, 1), 12));
    EXPECT_EQ(RecordDividends(*history, {{"KO", {D(2024, 6, 13), D(2024, 7, 1), 0.5, false}}}, clock, {}), 1);
    EXPECT_EQ(history->FilterText(), "ticker='PG'");
    EXPECT_EQ(history->AsString("ticker"), "PG");
    EXPECT_EQ(history->TotalRecordCount(), 3u);
}

} // namespace
} // namespace perennia
