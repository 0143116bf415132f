/*
 * Tests GenerateActivityReport, which fills the workspace's cdsActivityReport with a period's
 * transactions and the ex and pay days of dividends on shares held. It also adds purchases, sales
 * and dividends into a TSummaries. The fixture fills a Workspace's holdings, purchase history and
 * dividend history in a temporary folder. It runs the report with a converter that changes amounts
 * only on one chosen day, so a row shows which day it was converted at. The hand-made tests pin
 * row text, tax, the period's one-day margin and the amount helpers. The random test compares the
 * report, walked by records and by kept indexes, with a plain reimplementation.
 */
#include <ActivityReport.h>
#include <Calendar.h>
#include <Dataset.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <NumberFormat.h>
#include <Rounding.h>
#include <SymbolIndexes.h>
#include <Text.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;

// The last 30 days up to 15 June 2024; amounts convert at a rate that shows the day they were taken at.
class ActivityReportTest : public ::testing::Test
{
protected:
    // temp_ is declared before workspace_, so the folder exists when the workspace is built from
    // its path.
    ActivityReportTest()
        : workspace_(temp_.Path(), temp_.Path())
    {}

    // Every holding has 100 stocks, and aTax is the percentage taken from its dividends on pay
    // days.
    void Hold(const std::string &aTicker, double aTax)
    {
        Add(workspace_.cds, {{"ticker", aTicker}, {"stocks", 100.0}, {"tax", aTax}});
    }
    // A negative share count is a sale whose total is negative too, and the symbol EUR is a cash
    // update rather than a trade.
    void Transaction(const std::string &aSymbol, double aShares, double aTotal, double aCommissions,
                     DateTime aWhen)
    {
        Add(workspace_.cdsPurchaseHistory, {{"symbol", aSymbol},
                                            {"shares", aShares},
                                            {"total_price", aTotal},
                                            {"commissions", aCommissions},
                                            {"buy_date", aWhen}});
    }
    // aAmount is per share, and the report multiplies it by the shares held before the ex-day.
    void Pay(const std::string &aTicker, Date aExDay, Date aPayDay, double aAmount)
    {
        Add(workspace_.cdsDividendHistory,
            {{"ticker", aTicker}, {"ex_day", aExDay}, {"pay_day", aPayDay}, {"amount", aAmount}});
    }
    // The rows as "Symbol|Activity|date|Amount|tax|commissions", empty fields left empty.
    std::vector<std::string> Rows(DateTime aFrom, DateTime aTo)
    {
        // Copies the rate and its day, so the converter captures values rather than the fixture.
        const double rate = rate_;
        const Date rateDay = rateDay_;
        // The converter changes an amount only when it is taken on rateDay_, and amounts from
        // other days pass unchanged. For example, with rate 0.5 on 1 June, a purchase that day of
        // 1000 plus 7 commissions reads 503.5.
        GenerateActivityReport(workspace_,
                               {[rate, rateDay](double aAmount, DateTime aDay, std::string_view, bool) {
                                    return DateOf(aDay) == rateDay ? aAmount * rate : aAmount;
                                },
                                "EUR"},
                               aFrom, aTo, summaries_);
        std::vector<std::string> rows;
        Dataset &report = workspace_.cdsActivityReport;
        // GetText leaves null fields empty, so a missing tax shows as nothing while a commission
        // of 0 shows as 0.
        for (report.First(); !report.Eof(); report.Next())
            rows.push_back(report.AsString("Symbol") + "|" + report.AsString("Activity") + "|"
                           + FormatIsoDate(DateOf(report.AsDateTime("ActivityDate"))) + "|"
                           + report.GetText("Amount") + "|" + report.GetText("tax") + "|"
                           + report.GetText("commissions"));
        return rows;
    }
    std::vector<std::string> LastMonth()
    {
        // Both ends fall at 11:30, which the period test below uses to show the one-day margin.
        return Rows(MakeDateTime(D(2024, 5, 16), 11, 30), MakeDateTime(D(2024, 6, 15), 11, 30));
    }

    test::TempFolder temp_;
    Workspace workspace_;
    TSummaries summaries_;
    double rate_ = 1;
    Date rateDay_;
};

TEST_F(ActivityReportTest, TransactionsAndCashUpdatesWithTheirSums)
{
    Hold("KO", 25);
    // Amount is total plus commissions, converted at the transaction's day and shown unsigned.
    // Here that is (1000 + 7) × 0.5 = 503.5, and for the sale on 3 June −600 + 7 = −593, shown as
    // 593.
    Transaction("KO", 10, 1000, 7, MakeDateTime(D(2024, 6, 1), 10));
    Transaction("KO", -5, -600, 7, MakeDateTime(D(2024, 6, 3), 10));
    Transaction("EUR", 1, 2500, 0, MakeDateTime(D(2024, 6, 4), 10));
    Transaction("KO", 0.5, 50, 0, MakeDateTime(D(2024, 5, 14), 10)); // before the period
    rateDay_ = D(2024, 6, 1);
    rate_ = 0.5;
    // Newest transaction first, as the history's index orders them.
    EXPECT_EQ(LastMonth(), (std::vector<std::string>{
                               "EUR|Updated cash amount|2024-06-04|2500||0",
                               "KO|Sold 5.00 shares|2024-06-03|593||7",
                               "KO|Purchased 10.00 shares|2024-06-01|503.5||7",
                           }));
    // The sums take the totals unconverted and without commissions, and sales keep their sign. A
    // cash update adds to neither.
    EXPECT_EQ(summaries_.purchases, 1000);
    EXPECT_EQ(summaries_.sales, -600);
    EXPECT_EQ(summaries_.divs, 0);
    // Summary lines show sales unsigned. With cents hidden, halves round to even: 1234.5 gives
    // 1,234 and 99.5 gives 100.
    EXPECT_EQ(ActivitySummaryLines(summaries_, false),
              (std::vector<std::string>{"Purchases: $1,000.00", "Sales: $600.00", "Dividends: $0.00"}));
    EXPECT_EQ(ActivitySummaryLines({1234.5, -10.4, 99.5}, true),
              (std::vector<std::string>{"Purchases: $1,234", "Sales: $10", "Dividends: $100"}));

    // Summaries add up over runs until the caller starts afresh.
    LastMonth();
    EXPECT_EQ(summaries_.purchases, 2000);
}

TEST_F(ActivityReportTest, ExAndPayDaysOfDividendsOnSharesHeld)
{
    Hold("KO", 25);
    Transaction("KO", 100, 5000, 0, MakeDateTime(D(2024, 1, 2), 10));
    Transaction("PEP", 40, 4000, 0, MakeDateTime(D(2024, 1, 2), 10));
    Transaction("PEP", -40, -4400, 0, MakeDateTime(D(2024, 5, 1), 10)); // sold before the period
    Transaction("XOM", 10, 1000, 0, MakeDateTime(D(2024, 6, 2), 10));   // bought on the ex-day
    // KO's 100 shares held before the ex-day give 0.5 × 100 = 50 on both its ex and pay rows, and
    // the pay row's tax is 25 % of that, 12.5.
    Pay("KO", D(2024, 6, 1), D(2024, 6, 14), 0.5);
    Pay("PEP", D(2024, 4, 20), D(2024, 5, 20), 1.25); // no longer held: a tax of 25 %
    Pay("PEP", D(2024, 6, 5), D(2024, 6, 25), 1.25);  // no shares at the ex-day
    // XOM bought at 10:00 on its ex-day is not held before that day starts, so its dividend has no
    // rows.
    Pay("XOM", D(2024, 6, 2), D(2024, 6, 10), 0.9);
    Pay("KO", D(2024, 3, 1), D(2024, 4, 1), 0.5); // outside the period
    // The PEP pay row is converted at its ex-day, 20 April, not its pay day. Its 1.25 × 40 = 50
    // doubles to 100, and the tax of 12.5 doubles to 25. Its ex-day row falls before the period.
    rateDay_ = D(2024, 4, 20);
    rate_ = 2;
    Transaction("KO", 0, 0, 0, MakeDateTime(D(2023, 1, 1))); // keeps the transactions out of the period
    EXPECT_EQ(LastMonth(), (std::vector<std::string>{
                               "XOM|Purchased 10.00 shares|2024-06-02|1000||0",
                               "KO|Ex day of 0.5$ (100.00 shares)|2024-06-01|50||",
                               "KO|Pay day of 0.5$ (100.00 shares)|2024-06-14|50|12.5|",
                               "PEP|Pay day of 1.25$ (40.00 shares)|2024-05-20|100|25|",
                           }));
    // The dividend sum counts pay days only, unconverted: KO's 50 and PEP's 50.
    EXPECT_EQ(summaries_.divs, 50 + 50);
}

TEST_F(ActivityReportTest, ThePeriodReachesADayBeyondBothEnds)
{
    // From 16 May 11:30 to 15 June 11:30: whole end days count, and so does what lies within a day of
    // either end, however the ends' times of day fall.
    Hold("KO", 0);
    // Bounds are strict, so a time exactly one day before the start or one day after the end falls
    // outside.
    const struct
    {
        DateTime when;
        bool listed;
    } cases[] = {
        {MakeDateTime(D(2024, 5, 15), 11, 30), false}, {MakeDateTime(D(2024, 5, 15), 11, 31), true},
        {MakeDateTime(D(2024, 5, 16), 0, 0), true},    {MakeDateTime(D(2024, 6, 15), 23, 59), true},
        {MakeDateTime(D(2024, 6, 16), 11, 29), true},  {MakeDateTime(D(2024, 6, 16), 11, 30), false},
    };
    for (const auto &c : cases) {
        // Empties the purchase history, so each case reports its own transaction alone.
        workspace_.cdsPurchaseHistory.EmptyDataset();
        Transaction("KO", 1, 10, 0, c.when);
        EXPECT_EQ(LastMonth().size(), c.listed ? 1u : 0u) << FormatIsoDateTime(c.when);
    }
}

TEST_F(ActivityReportTest, AmountTextAndThePeriodsEnds)
{
    const struct
    {
        const char *symbol;
        double amount;
        bool hideCents;
        const char *text;
    } amounts[] = {
        {"KO", 1007, false, "$1,007.00"}, {"EUR", 2500.5, false, "€2,500.50"}, {"GBP", 3, false, "£3.00"},
        {"ILS", 10, false, "₪10.00"},     {"CHF", 10, false, "C10.00"},        {"JPY", 10, false, "¥10.00"},
        {"CAD", 10, false, "$10.00"},     {"KO", 12.5, true, "$12"},           {"KO", 13.5, true, "$14"},
    };
    // Currency symbols get their sign, and any other symbol, such as KO, gets $. With cents
    // hidden, halves go to the even whole number: 12.5 to 12 and 13.5 to 14.
    for (const auto &a : amounts)
        EXPECT_EQ(ActivityAmountText(a.symbol, a.amount, a.hideCents), a.text) << a.symbol << " " << a.amount;

    const ActivityPeriod period{D(2024, 5, 16), D(2024, 6, 15)};
    // A new start past the end moves the end to a month after it, so 20 June gives 20 July. A
    // start within the period leaves the end as it was.
    EXPECT_EQ(FromChanged(period, D(2024, 6, 20)).to, D(2024, 7, 20));
    EXPECT_EQ(FromChanged(period, D(2024, 6, 1)).to, D(2024, 6, 15));
    // Likewise, a new end before the start moves the start to a month before it, so 1 May gives 1
    // April.
    EXPECT_EQ(ToChanged(period, D(2024, 5, 1)).from, D(2024, 4, 1));
    EXPECT_EQ(ToChanged(period, D(2024, 6, 1)).from, D(2024, 5, 16));
}

// One line of the report with every field as stored.
struct Reported
{
    std::string symbol;
    std::string activity;
    int64_t when;
    double amount;
    std::optional<double> tax;
    std::optional<double> commissions;

    // Orders by time first, then by the texts and amounts. std::optional ranks an empty tax or
    // commission below any value, so two sorted lists line up row for row.
    auto Tied() const { return std::tie(when, symbol, activity, amount, tax, commissions); }
    bool operator==(const Reported &aOther) const { return Tied() == aOther.Tied(); }
    bool operator<(const Reported &aOther) const { return Tied() < aOther.Tied(); }
};

// A rate that differs from day to day, so that an amount converted at the wrong day shows.
double DayRate(double aAmount, DateTime aDay, std::string_view, bool)
{
    // Takes the day count modulo 7 to get seven factors from 0.75 to 1.5 in eighths. A day with
    // remainder 2 converts 100 to 100, and remainder 6 converts it to 150.
    return aAmount * (0.75 + static_cast<double>(DateOf(aDay).day % 7) / 8);
}

// The shares held before a day as the rule reads: the purchase history filtered to the symbol, its
// transactions before that day added up in the history's order.
double SharesByFilteredWalk(Dataset &aTransactions, const std::string &aSymbol, DateTime aExDate)
{
    // Narrows the walk to the symbol's rows. The filter is cleared before returning, so later
    // walks see every transaction again.
    aTransactions.SetFilter("symbol='" + aSymbol + "'");
    double shares = 0;
    // Only transactions strictly before the ex-day count, so one made on the ex-day itself adds
    // nothing.
    for (aTransactions.First(); !aTransactions.Eof(); aTransactions.Next())
        if (aTransactions.AsDateTime("buy_date") < aExDate)
            shares += aTransactions.AsFloat("shares");
    aTransactions.ClearFilter();
    return shares;
}

// The report made the plain way: every transaction, then every dividend of the whole history in its
// order with a filtered walk of the purchase history for each.
std::vector<Reported> PlainReport(Workspace &aWorkspace, DateTime aFrom, DateTime aTo, TSummaries &aSummary)
{
    // Keeps only what lies strictly after one day before aFrom and strictly before one day after
    // aTo.
    const auto inPeriod = [&](DateTime aWhen) {
        return aWhen.msecs > aFrom.msecs - kMsecsPerDay && aWhen.msecs < aTo.msecs + kMsecsPerDay;
    };
    // Converts with DayRate and drops the sign, as the report shows amounts unsigned.
    const auto conv = [](double aAmount, DateTime aDay) {
        return std::abs(DayRate(aAmount, aDay, "EUR", false));
    };
    std::vector<Reported> rows;
    Dataset &transactions = aWorkspace.cdsPurchaseHistory;
    // Each transaction in the period becomes one row of total plus commissions, converted at its
    // own time. Commissions are kept raw and tax stays empty.
    for (transactions.First(); !transactions.Eof(); transactions.Next()) {
        const DateTime when = transactions.AsDateTime("buy_date");
        if (!inPeriod(when))
            continue;
        const std::string symbol = transactions.AsString("symbol");
        const double total = transactions.AsFloat("total_price");
        const double commissions = transactions.AsFloat("commissions");
        const double shares = transactions.AsFloat("shares");
        std::string activity = "Updated cash amount";
        // Only non-cash symbols are trades. A share count of 0 or less counts as a sale and adds
        // its total to sales, while any other count adds to purchases.
        if (symbol != "EUR" && symbol != "USD") {
            activity = (shares <= 0 ? "Sold " : "Purchased ") + FormatNumber(std::abs(shares), 2) + " shares";
            (shares <= 0 ? aSummary.sales : aSummary.purchases) += total;
        }
        rows.push_back(
            {symbol, activity, when.msecs, conv(total + commissions, when), std::nullopt, commissions});
    }
    Dataset &history = aWorkspace.cdsDividendHistory;
    // Dividends are walked only after the transactions loop ends, because SharesByFilteredWalk
    // sets a filter on that same dataset and walks it.
    for (history.First(); !history.Eof(); history.Next()) {
        const std::string ticker = history.AsString("ticker");
        const DateTime exDay = MakeDateTime(history.AsDate("ex_day"));
        const DateTime payDay = MakeDateTime(history.AsDate("pay_day"));
        const double amount = history.AsFloat("amount");
        // A dividend with no shares held before its ex-day gives no rows at all.
        const double s = SharesByFilteredWalk(transactions, ticker, exDay);
        if (s == 0)
            continue;
        // The per-share text rounds the amount to cents before printing, so 0.5 and 100 shares
        // give "0.5$ (100.00 shares)".
        const std::string perShare
            = FloatToStr(RoundToCents(amount)) + "$ (" + FormatNumber(s, 2) + " shares)";
        if (inPeriod(exDay))
            rows.push_back({ticker, "Ex day of " + perShare, exDay.msecs, conv(amount * s, exDay),
                            std::nullopt, std::nullopt});
        // The pay row takes its tax percentage from the first holding whose ticker matches
        // regardless of case, or 25 when none does. Like the ex row, it is converted at the
        // ex-day. The dividend sum grows by the unconverted amount times shares.
        if (inPeriod(payDay)) {
            double tax = 25;
            Dataset &holdings = aWorkspace.cds;
            for (holdings.First(); !holdings.Eof(); holdings.Next())
                if (EqualsNoCase(holdings.AsString("ticker"), ticker)) {
                    tax = holdings.AsFloat("tax");
                    break;
                }
            aSummary.divs += amount * s;
            rows.push_back({ticker, "Pay day of " + perShare, payDay.msecs, conv(amount * s, exDay),
                            conv(tax / 100 * amount * s, exDay), std::nullopt});
        }
    }
    return rows;
}

std::vector<Reported> ReportedRows(Dataset &aReport)
{
    // A null field becomes nullopt, so an empty tax never equals a tax of 0.
    const auto optional = [&](std::string_view aField) {
        return aReport.IsNullField(aField) ? std::nullopt : std::optional<double>(aReport.AsFloat(aField));
    };
    std::vector<Reported> rows;
    for (aReport.First(); !aReport.Eof(); aReport.Next())
        rows.push_back({aReport.AsString("Symbol"), aReport.AsString("Activity"),
                        aReport.AsDateTime("ActivityDate").msecs, aReport.AsFloat("Amount"), optional("tax"),
                        optional("commissions")});
    return rows;
}

// Random portfolios with symbols written in either case, sales, cash updates, payments of symbols sold or
// never held, periods short and long: the report and its sums are those of the plain walk, bit for bit.
TEST_F(ActivityReportTest, EqualsAPlainWalkOfTheHistoriesOnRandomPortfolios)
{
    // A fixed seed makes every run repeat the same data.
    std::mt19937 random(20241217);
    const auto pick = [&random](int aLow, int aHigh) {
        return std::uniform_int_distribution<int>(aLow, aHigh)(random);
    };
    const Date today = D(2024, 6, 15);
    const auto symbol = [&] {
        const int n = pick(0, 9);
        // One symbol in five is lower-case, to exercise case-insensitive matching between the
        // histories and the holdings.
        return (pick(0, 4) == 0 ? "s" : "S") + std::to_string(n);
    };
    for (int round = 0; round < 8; ++round) {
        workspace_.cds.EmptyDataset();
        workspace_.cdsPurchaseHistory.EmptyDataset();
        workspace_.cdsDividendHistory.EmptyDataset();
        for (int i = 0; i < 8; ++i) // S8 and S9 are never held
            Hold("S" + std::to_string(i), pick(0, 4) * 7.5);
        for (int t = 0; t < 200; ++t) {
            // One transaction in ten is a cash update of one share. The rest range from −3 to 20
            // shares in hundredths, dated from 20 days after today to 400 days before.
            const bool cash = pick(0, 9) == 0;
            const double shares = cash ? 1 : pick(-300, 2000) / 100.0;
            Transaction(cash ? "EUR" : symbol(), shares, shares * pick(100, 9000) / 100.0, pick(0, 3) * 2.5,
                        MakeDateTime(Date{today.day - pick(-20, 400)}, pick(0, 23), pick(0, 59)));
        }
        for (int p = 0; p < 400; ++p) {
            // Ex-days run from 60 days ahead to 420 days back, and each is paid up to 45 days
            // later.
            const Date exDay{today.day - pick(-60, 420)};
            Pay(symbol(), exDay, Date{exDay.day + pick(0, 45)}, pick(1, 3000) / 1000.0);
        }
        // One round in four takes a random length of 0 to 200 days, and the rest take 30. Up to
        // three extra quarter days make the start fall at a different time of day from the end.
        const int length = pick(0, 3) == 0 ? pick(0, 200) : 30;
        const DateTime to = MakeDateTime(Date{today.day - pick(0, 60)}, pick(0, 23));
        const DateTime from{to.msecs - length * kMsecsPerDay - pick(0, 3) * kMsecsPerDay / 4};

        TSummaries plain;
        std::vector<Reported> expected = PlainReport(workspace_, from, to, plain);
        // The list's own index decides the order of what it shows; what is in it must match.
        std::sort(expected.begin(), expected.end());
        // An empty expectation would let an empty report pass.
        ASSERT_FALSE(expected.empty()) << "round " << round;
        // Walked by the records, and by kept indexes of the two histories (the dividends' tells its order).
        DividendIndex index(workspace_.cdsDividendHistory);
        ASSERT_NE(index.InHistoryOrder(), nullptr);
        TransactionIndex transactions(workspace_.cdsPurchaseHistory);
        // The first pass gives no indexes and walks the records. The second passes the kept
        // dividend and transaction indexes together.
        for (DividendIndex *dividends : {static_cast<DividendIndex *>(nullptr), &index}) {
            TSummaries fast;
            GenerateActivityReport(workspace_, {DayRate, "EUR"}, from, to, fast, dividends,
                                   dividends != nullptr ? &transactions : nullptr);
            std::vector<Reported> reported = ReportedRows(workspace_.cdsActivityReport);
            std::sort(reported.begin(), reported.end());
            const std::string walk = dividends == nullptr ? "records" : "index";
            // Amounts and sums are compared exactly, not within a tolerance.
            EXPECT_EQ(reported, expected) << "round " << round << ", " << walk;
            EXPECT_EQ(fast.purchases, plain.purchases) << "round " << round << ", " << walk;
            EXPECT_EQ(fast.sales, plain.sales) << "round " << round << ", " << walk;
            EXPECT_EQ(fast.divs, plain.divs) << "round " << round << ", " << walk;
        }
    }
}

} // namespace
} // namespace perennia
