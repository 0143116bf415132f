#include <Calendar.h>
#include <Dataset.h>
#include <DatasetCsv.h>
#include <HoldingCalculator.h>
#include <MonthlyPage.h>
#include <PaymentCalendar.h>
#include <PaymentMatrix.h>
#include <Schema.h>
#include <TestSupport.h>
#include <Text.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace perennia {
namespace {

using test::Add;
using test::D;

// A portfolio seen on 15 June 2024. Amounts convert at a flat rate unless a test wants the day to show.
class MonthlyPagesTest : public ::testing::Test
{
protected:
    MonthlyPagesTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 9))
        , workspace_(temp_.Path(), temp_.Path())
    {}

    void Hold(const std::string &aTicker, double aStocks, int64_t aFrequency, double aTax = 0,
              const std::string &aCompany = {})
    {
        Add(workspace_.cds, {{"ticker", aTicker},
                             {"company_name", aCompany.empty() ? aTicker + " Inc" : aCompany},
                             {"stocks", aStocks},
                             {"dividend_frequency", aFrequency},
                             {"tax", aTax}});
    }
    void Buy(const std::string &aSymbol, double aShares, Date aWhen)
    {
        Add(workspace_.cdsPurchaseHistory,
            {{"symbol", aSymbol}, {"shares", aShares}, {"buy_date", MakeDateTime(aWhen, 10)}});
    }
    void Pay(const std::string &aTicker, Date aExDay, Date aPayDay, double aAmount, bool aSpecial = false,
             double aIncrease = 0, Value aCalcDate = {})
    {
        Add(workspace_.cdsDividendHistory, {{"ticker", aTicker},
                                            {"ex_day", aExDay},
                                            {"pay_day", aPayDay},
                                            {"amount", aAmount},
                                            {"special", aSpecial},
                                            {"increase", aIncrease},
                                            {"calc_date", aCalcDate}});
    }
    MonthlySources Sources(bool aGross = false, bool aExDay = false)
    {
        AmountConverter convert = convert_;
        if (!convert)
            convert = [](double aAmount, DateTime, std::string_view, bool) {
                return aAmount;
            };
        return {workspace_, clock_, convert, "USD", aGross, aExDay};
    }
    // The chart rows as "ValueDate field amount", in record order.
    std::vector<std::string> GraphRows(bool aGross = false, bool aExDay = false)
    {
        BuildMonthlyPage(Sources(aGross, aExDay));
        std::vector<std::string> rows;
        Dataset &graph = workspace_.cdsDivMonthlyGraph;
        for (graph.First(); !graph.Eof(); graph.Next())
            for (const char *field : {"amount_paid", "amount_to_pay", "amount_projected"})
                if (!graph.IsNullField(field))
                    rows.push_back(FormatIsoDate(graph.AsDate("ValueDate")) + " " + field + " "
                                   + FormatShortest(graph.AsFloat(field)));
        return rows;
    }
    // The matrix cell records as "symbol month_of pfp amount full_date increase".
    std::vector<std::string> Cells()
    {
        std::vector<std::string> rows;
        Dataset &cells = workspace_.cdsMatrixColoring;
        for (cells.First(); !cells.Eof(); cells.Next())
            rows.push_back(
                cells.AsString("symbol") + " " + std::to_string(cells.AsInteger("month_of")) + " "
                + std::to_string(cells.AsInteger("pfp")) + " " + FormatShortest(cells.AsFloat("amount")) + " "
                + FormatIsoDate(cells.AsDate("full_date")) + " "
                + (cells.IsNullField("increase") ? "-" : FormatShortest(cells.AsFloat("increase"))));
        return rows;
    }
    // The matrix row of a symbol as "field=value" for every field that has a value.
    std::string MatrixRow(const std::string &aTicker)
    {
        Dataset &matrix = workspace_.cdsMatrix;
        if (!matrix.Locate("ticker", Value(aTicker)))
            return "none";
        std::string text;
        for (const auto &field : matrix.Fields())
            if (field.name != "ID" && !matrix.IsNullField(field.name))
                text += (text.empty() ? "" : " ") + field.name + "=" + matrix.GetText(field.name);
        return text;
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    AmountConverter convert_;
};

TEST_F(MonthlyPagesTest, MonthlyChartHasRecordedPaymentsFromThreeMonthsBackAndAYearOfProjections)
{
    Hold("KO", 100, 4, 25);
    Buy("KO", 100, D(2020, 1, 2));
    Pay("KO", D(2023, 5, 25), D(2023, 6, 10), 0.4); // before the window
    Pay("KO", D(2024, 1, 2), D(2024, 2, 10), 0.5);  // in the window, before the chart's first month
    Pay("KO", D(2024, 3, 1), D(2024, 3, 6), 0.5);
    Pay("KO", D(2024, 6, 1), D(2024, 6, 20), 0.5);
    // Newest first: June's payment is still to come; the projection steps from its month and ends
    // before 15 June 2025, with today's shares and the holding's tax.
    EXPECT_EQ(GraphRows(), (std::vector<std::string>{
                               "2024-06-01 amount_to_pay 37.5",
                               "2024-09-01 amount_projected 37.5",
                               "2024-12-01 amount_projected 37.5",
                               "2025-03-01 amount_projected 37.5",
                               "2025-06-01 amount_projected 37.5",
                               "2024-03-01 amount_paid 37.5",
                           }));
}

TEST_F(MonthlyPagesTest, MonthlyChartTakesSharesAtTheExDayAndProjectsOnlyRegularDividends)
{
    // 10 shares before the first ex-day, 30 since 2 May; the newest payment is special.
    Hold("PEP", 30, 2);
    Buy("PEP", 10, D(2020, 1, 2));
    Buy("PEP", 20, D(2024, 5, 2));
    Hold("T", 50, 12, 0);
    Pay("PEP", D(2024, 4, 1), D(2024, 4, 20), 1.0);
    Pay("PEP", D(2024, 5, 10), D(2024, 5, 30), 2.0, true);
    Pay("T", D(2024, 5, 1), D(2024, 5, 10), 0.1); // not held at the ex-day: only projected
    EXPECT_EQ(GraphRows(), (std::vector<std::string>{
                               "2024-05-01 amount_paid 60",
                               "2024-06-01 amount_projected 5",
                               "2024-07-01 amount_projected 5",
                               "2024-08-01 amount_projected 5",
                               "2024-09-01 amount_projected 5",
                               "2024-10-01 amount_projected 5",
                               "2024-11-01 amount_projected 5",
                               "2024-12-01 amount_projected 5",
                               "2025-01-01 amount_projected 5",
                               "2025-02-01 amount_projected 5",
                               "2025-03-01 amount_projected 5",
                               "2025-04-01 amount_projected 5",
                               "2025-05-01 amount_projected 5",
                               "2025-06-01 amount_projected 5",
                               "2024-04-01 amount_paid 10",
                               "2024-10-01 amount_projected 30",
                               "2025-04-01 amount_projected 30",
                           }));
}

TEST_F(MonthlyPagesTest, ExDayGrossAndEachHoldingsOwnTax)
{
    Hold("KO", 100, 0, 25);
    Hold("MO", 100, 0, 10);
    Buy("KO", 100, D(2020, 1, 2));
    Buy("MO", 100, D(2020, 1, 2));
    Pay("KO", D(2024, 6, 30), D(2024, 7, 15), 0.5);
    Pay("MO", D(2024, 5, 30), D(2024, 6, 10), 1.0);
    struct Case
    {
        bool gross;
        bool exDay;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {false, false, {"2024-07-01 amount_to_pay 37.5", "2024-06-01 amount_paid 90"}},
        {true, false, {"2024-07-01 amount_to_pay 50", "2024-06-01 amount_paid 100"}},
        {false, true, {"2024-06-01 amount_to_pay 37.5", "2024-05-01 amount_paid 90"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GraphRows(c.gross, c.exDay), c.rows) << "gross " << c.gross << ", ex day " << c.exDay;
}

TEST_F(MonthlyPagesTest, ChartColumnsSumTheRowsOfEachMonth)
{
    Dataset &graph = workspace_.cdsDivMonthlyGraph;
    Add(graph, {{"ValueDate", D(2024, 7, 1)}, {"amount_to_pay", 2.5}});
    Add(graph, {{"ValueDate", D(2024, 3, 1)}, {"amount_paid", 1.0}});
    Add(graph, {{"ValueDate", D(2024, 7, 1)}, {"amount_projected", 4.0}});
    Add(graph, {{"ValueDate", D(2024, 7, 1)}, {"amount_to_pay", 0.5}});
    const std::vector<MonthlyColumn> columns = MonthlyChartColumns(graph);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(MonthCategory(columns[0].month), "03/2024");
    EXPECT_EQ(columns[0].paid, 1.0);
    EXPECT_EQ(MonthCategory(columns[1].month), "07/2024");
    EXPECT_EQ(columns[1].toPay, 3.0);
    EXPECT_EQ(columns[1].projected, 4.0);
    EXPECT_EQ(columns[1].paid, 0.0);
}

TEST_F(MonthlyPagesTest, MatrixProjectsAQuarterlyHoldingPaidInFebruaryIntoNextFebruaryOnly)
{
    Hold("KO", 100, 4);
    Buy("KO", 100, D(2020, 1, 2));
    Pay("KO", D(2024, 2, 1), D(2024, 2, 10), 0.5, false, 4);
    BuildPaymentMatrix(Sources());
    EXPECT_EQ(Cells(), (std::vector<std::string>{
                           "KO 2 0 50 2024-02-10 4",
                           "KO 5 2 50 2024-05-10 -",
                           "KO 8 2 50 2024-08-10 -",
                           "KO 11 2 50 2024-11-10 -",
                           "KO 14 2 50 2025-02-10 -",
                       }));
    EXPECT_EQ(MatrixRow("KO"), "ticker=KO company_name=KO Inc february=50 may=50 august=50 november=50 "
                               "total_div=200 february_ny=50");
}

TEST_F(MonthlyPagesTest, MatrixTakesAnAnnouncedNextYearPaymentAndProjectsNothingElse)
{
    clock_.Set(MakeDateTime(D(2024, 12, 10), 9));
    Hold("MO", 10, 12, 0, "Altria");
    Hold("KO", 10, 4, 0, "Coca");
    Buy("MO", 10, D(2020, 1, 2));
    Buy("KO", 10, D(2020, 1, 2));
    Pay("MO", D(2024, 11, 20), D(2024, 12, 5), 1.0);
    Pay("MO", D(2024, 12, 20), D(2025, 1, 5), 1.0, false, 3);
    Pay("KO", D(2024, 11, 25), D(2024, 12, 20), 0.5);
    Pay("KO", D(2024, 12, 28), D(2025, 2, 1), 0.5);
    BuildPaymentMatrix(Sources());
    EXPECT_EQ(Cells(), (std::vector<std::string>{
                           "KO 14 1 5 2025-02-01 0",
                           "MO 13 1 10 2025-01-05 3",
                           "MO 14 2 10 2025-02-05 0",
                           "KO 12 1 5 2024-12-20 0",
                           "MO 12 0 10 2024-12-05 0",
                       }));
    EXPECT_EQ(MatrixRow("MO"), "ticker=MO company_name=Altria december=10 total_div=10 january_ny=10 "
                               "february_ny=10");
    EXPECT_EQ(MatrixRow("KO"), "ticker=KO company_name=Coca december=5 total_div=5 february_ny=5");
}

TEST_F(MonthlyPagesTest, MatrixPlacesByExDayAndConvertsForeignAnnouncementsAtTheirCalcDate)
{
    convert_ = [](double aAmount, DateTime aDay, std::string_view, bool) {
        return aAmount * (DateOf(aDay) == D(2024, 6, 1) ? 2.0 : 3.0);
    };
    Hold("LON:VOD", 100, 0, 0);
    Hold("KO", 100, 0, 0);
    Buy("LON:VOD", 100, D(2020, 1, 2));
    Buy("KO", 100, D(2020, 1, 2));
    Pay("LON:VOD", D(2024, 6, 20), D(2024, 7, 10), 0.1, false, 0, Value(D(2024, 6, 1)));
    Pay("KO", D(2024, 6, 30), D(2024, 7, 15), 0.5);
    BuildPaymentMatrix(Sources(false, true));
    EXPECT_EQ(MatrixRow("KO"), "ticker=KO company_name=KO Inc june=150 total_div=150");
    EXPECT_EQ(MatrixRow("LON:VOD"), "ticker=LON:VOD company_name=LON:VOD Inc june=20 total_div=20");
    BuildPaymentMatrix(Sources(false, false));
    EXPECT_EQ(MatrixRow("KO"), "ticker=KO company_name=KO Inc july=150 total_div=150");
}

TEST_F(MonthlyPagesTest, CellLooksFollowTheKindTheBoxesAndLateness)
{
    const Date today = D(2024, 6, 15);
    const auto cell = [](PaymentKind aKind, Date aDate, double aIncrease) {
        return std::optional<MatrixCell>(MatrixCell{"KO", 6, aKind, 10, aDate, aIncrease});
    };
    struct Case
    {
        std::optional<MatrixCell> cell;
        MatrixVisibility visibility;
        bool showText;
        std::array<int, 3> colour;
        bool underlined;
        bool late;
    };
    const Case cases[] = {
        {std::nullopt, {}, true, {0, 0, 0}, false, false},
        {cell(PaymentKind::Received, D(2024, 6, 1), 2.5), {}, true, {10, 0, 205}, true, false},
        {cell(PaymentKind::Received, D(2024, 6, 1), 0), {}, true, {10, 0, 205}, false, false},
        {cell(PaymentKind::ToReceive, D(2024, 6, 30), 1), {}, true, {86, 13, 22}, true, false},
        {cell(PaymentKind::Projected, D(2024, 7, 15), 0), {}, true, {139, 66, 248}, false, false},
        {cell(PaymentKind::Projected, D(2024, 7, 6), 0), {}, true, {139, 66, 248}, false, false},
        {cell(PaymentKind::Projected, D(2024, 7, 5), 0), {}, true, {255, 0, 0}, false, true},
        {cell(PaymentKind::Projected, D(2024, 5, 1), 0), {}, true, {255, 0, 0}, false, true},
        {cell(PaymentKind::Received, D(2024, 6, 1), 2.5),
         {false, true, true},
         false,
         {0, 0, 0},
         false,
         false},
        {cell(PaymentKind::Projected, D(2024, 7, 5), 0), {true, true, false}, false, {0, 0, 0}, false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const MatrixCellLook look = MatrixCellLookOf(cases[i].cell, today, cases[i].visibility);
        EXPECT_EQ(look.showText, cases[i].showText) << "case " << i;
        EXPECT_EQ(look.colour, cases[i].colour) << "case " << i;
        EXPECT_EQ(look.underlined, cases[i].underlined) << "case " << i;
        EXPECT_EQ(look.late, cases[i].late) << "case " << i;
    }
    EXPECT_EQ(IncreaseHint(cell(PaymentKind::Received, today, 2.5)), "2.5%");
    EXPECT_EQ(IncreaseHint(cell(PaymentKind::Received, today, 0)), std::nullopt);
    EXPECT_EQ(IncreaseHint(std::nullopt), std::nullopt);
}

TEST_F(MonthlyPagesTest, FootersHintsAndTheMonthView)
{
    Hold("KO", 100, 0, 0, "Coca-Cola");
    Hold("MO", 100, 12, 0, "Altria");
    Buy("KO", 100, D(2020, 1, 2));
    Buy("MO", 100, D(2020, 1, 2));
    Pay("KO", D(2024, 6, 1), D(2024, 6, 10), 0.5);  // received in June
    Pay("KO", D(2024, 3, 1), D(2024, 3, 10), 0.5);  // received in March
    Pay("MO", D(2024, 6, 12), D(2024, 6, 25), 1.0); // to receive in June
    Pay("MO", D(2024, 5, 12), D(2024, 5, 25), 1.0); // received in May
    BuildPaymentMatrix(Sources());
    const MatrixCells cells(workspace_.cdsMatrixColoring);

    const MatrixFooter all = MatrixFooterTotals(workspace_.cdsMatrix, cells, {});
    EXPECT_EQ(all.months[2], 50);  // March
    EXPECT_EQ(all.months[5], 150); // June
    EXPECT_EQ(all.months[6], 100); // July, projected
    EXPECT_EQ(all.total, 50 + 100 + 150 + 6 * 100);
    EXPECT_EQ(all.companies, 2u);
    const MatrixFooter noReceived = MatrixFooterTotals(workspace_.cdsMatrix, cells, {false, true, true});
    EXPECT_EQ(noReceived.months[2], 0);
    EXPECT_EQ(noReceived.months[4], 0);
    EXPECT_EQ(noReceived.months[5], 100);
    EXPECT_EQ(noReceived.months[6], 100);
    EXPECT_EQ(noReceived.total, all.total);

    EXPECT_EQ(MatrixFooterText(6, 1234.5, false, "$"), "Jun: $1,234.50");
    EXPECT_EQ(MatrixFooterText(0, 1234.6, true, "€"), "Tot: €1,235");
    EXPECT_EQ(MatrixFooterText(14, 7, false, "£"), "Feb: £7.00");
    EXPECT_EQ(MatrixCompaniesText(1234), "1,234 Companies");

    EXPECT_EQ(CurrentMonthHint(cells, D(2024, 6, 15), false, "$"),
              "Received: $50.00\r\nTo receive: $100.00\r\nTotal: $150.00");
    EXPECT_EQ(CurrentMonthHint(cells, D(2024, 6, 15), true, "₪"),
              "Received: ₪50\r\nTo receive: ₪100\r\nTotal: ₪150");

    EXPECT_EQ(MonthViewNumber(6), 6);
    EXPECT_EQ(MonthViewNumber(13), 14);
    const MonthViewPeriod june = MonthViewPeriodOf(6, D(2024, 6, 15));
    EXPECT_EQ(june.caption, "Zoom in for: 6/2024");
    const MonthViewPeriod nextFebruary = MonthViewPeriodOf(MonthViewNumber(14), D(2024, 6, 15));
    EXPECT_EQ(nextFebruary.caption, "Zoom in for: 2/2025");
    std::vector<std::string> texts;
    for (const MonthViewEvent &event :
         MonthViewEvents(cells, june, D(2024, 6, 15), {true, false, true}, false, "€"))
        texts.push_back(FormatIsoDate(event.day) + " " + event.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"2024-06-10 KO: €50.00"}));
    EXPECT_EQ(MonthViewEvents(cells, nextFebruary, D(2024, 6, 15), {}, true, "$").at(0).text, "MO: $100");

    // MO's newest payment comes first in the history, so its row is the first.
    EXPECT_EQ(MatrixRowForKey(workspace_.cdsMatrix, 'm'), std::optional<size_t>(0));
    EXPECT_EQ(MatrixRowForKey(workspace_.cdsMatrix, 'C'), std::optional<size_t>(1)); // by company name
    EXPECT_EQ(MatrixRowForKey(workspace_.cdsMatrix, 'x'), std::nullopt);
}

// A dataset as CSV without its identities, which count on from earlier builds.
std::string WithoutIds(Dataset &aDataset)
{
    std::string text;
    const std::string csv = DatasetToCsv(aDataset);
    size_t start = 0;
    while (start < csv.size()) {
        const size_t end = csv.find('\n', start);
        const std::string line = csv.substr(start, end - start);
        text += line.substr(line.find(',') + 1) + "\n";
        start = end + 1;
    }
    return text;
}

// The pages as a walk of the history filtered to a chain of the held symbols and the window, with the
// shares held found by filtering the purchase history: what the indexed builds must equal to the bit.
class ReferenceBuild
{
public:
    ReferenceBuild(Workspace &aWorkspace, const MonthlySources &aSources)
        : workspace_(aWorkspace)
        , sources_(aSources)
    {}

    double Shares(const std::string &aSymbol, Date aExDay)
    {
        Dataset &purchases = workspace_.cdsPurchaseHistory;
        purchases.SetFilter("symbol='" + aSymbol + "'");
        double shares = 0;
        for (purchases.First(); !purchases.Eof(); purchases.Next())
            if (purchases.AsDateTime("buy_date") < MakeDateTime(aExDay))
                shares += purchases.AsFloat("shares");
        purchases.ClearFilter();
        return shares;
    }
    bool FindHolding(const std::string &aTicker) { return workspace_.cds.Locate("ticker", Value(aTicker)); }
    double Conv(double aAmount, Date aDay)
    {
        return sources_.convert(aAmount, MakeDateTime(aDay), sources_.currency, false);
    }
    double Factor() { return sources_.gross ? 1.0 : (100 - workspace_.cds.AsFloat("tax")) / 100; }
    void FilterHistory(const std::string &aComparison, Date aWindow)
    {
        std::string chain;
        Dataset &cds = workspace_.cds;
        for (cds.First(); !cds.Eof(); cds.Next())
            chain += " ticker='" + cds.AsString("ticker") + "' or";
        chain.resize(chain.size() - 3);
        const char *field = sources_.exDay ? "ex_day" : "pay_day";
        workspace_.cdsDividendHistory.SetFilter("(" + chain + ") and " + field + aComparison + "'"
                                                + FormatIsoDate(aWindow) + "'");
    }
    Date D0() const
    {
        const Dataset &history = workspace_.cdsDividendHistory;
        return sources_.exDay ? history.AsDate("ex_day") : history.AsDate("pay_day");
    }

    void Monthly(Dataset &aGraph)
    {
        const Date today = sources_.clock.Today();
        const CivilDate now = CivilFromDate(today);
        const Date month0 = DateFromCivil(now.year, now.month, 1);
        FilterHistory(" > ", AddCalendarMonths(month0, -12));
        Dataset &history = workspace_.cdsDividendHistory;
        std::vector<std::string> projected;
        for (history.First(); !history.Eof(); history.Next()) {
            const std::string ticker = history.AsString("ticker");
            if (!FindHolding(ticker))
                continue;
            const Date d = D0();
            const CivilDate dc = CivilFromDate(d);
            const Date first = DateFromCivil(dc.year, dc.month, 1);
            const double s = Shares(ticker, history.AsDate("ex_day"));
            if (s != 0 && first >= AddCalendarMonths(month0, -3))
                Add(aGraph, {{"ValueDate", first},
                             {d > today ? "amount_to_pay" : "amount_paid",
                              Conv(history.AsFloat("amount") * s * Factor(), d)}});
            const std::string held = ToLowerAscii(workspace_.cds.AsString("ticker"));
            const int64_t frequency = workspace_.cds.AsInteger("dividend_frequency");
            if (workspace_.cds.AsFloat("stocks") != 0 && frequency != 0 && !history.AsBoolean("special")
                && std::find(projected.begin(), projected.end(), held) == projected.end()) {
                for (Date n = ProjectionStep(first, frequency);
                     n < AddCalendarMonths(today, 12) && frequency > 0 && IsProjectedFrequency(frequency);
                     n = ProjectionStep(n, frequency))
                    Add(aGraph,
                        {{"ValueDate", n},
                         {"amount_projected",
                          Conv(history.AsFloat("amount") * workspace_.cds.AsFloat("stocks") * Factor(), d)}});
                projected.push_back(held);
            }
        }
        history.ClearFilter();
    }

    void Matrix(Dataset &aMatrix, Dataset &aCells)
    {
        static const char *kMonths[]
            = {"january", "february", "march",     "april",   "may",      "june",
               "july",    "august",   "september", "october", "november", "december"};
        aMatrix.OnCalcFields = CalculateMatrixTotal;
        const Date today = sources_.clock.Today();
        const CivilDate now = CivilFromDate(today);
        FilterHistory(" >= ", AddCalendarMonths(DateFromCivil(now.year, now.month, 1), -12));
        Dataset &history = workspace_.cdsDividendHistory;
        Dataset &cds = workspace_.cds;
        std::vector<std::string> seen;
        const auto inSeen = [&](const std::string &aSymbol) {
            return std::find(seen.begin(), seen.end(), ToLowerAscii(aSymbol)) != seen.end();
        };
        const auto addTo = [&](const std::string &aTicker, const char *aField, double aValue) {
            if (!aMatrix.Locate("ticker", Value(aTicker))) {
                Add(aMatrix, {{"ticker", aTicker}, {"company_name", cds.AsString("company_name")}});
                aMatrix.Locate("ticker", Value(aTicker));
            }
            if (aField == nullptr)
                return;
            aMatrix.Edit();
            aMatrix.Set(aField, aMatrix.IsNullField(aField) ? aValue : aMatrix.AsFloat(aField) + aValue);
            aMatrix.Post();
        };
        const auto cell = [&](const std::string &aSymbol, int aMonthOf, int aPfp, double aAmount, Date aDate,
                              Value aIncrease) {
            Add(aCells, {{"symbol", aSymbol},
                         {"month_of", int64_t{aMonthOf}},
                         {"pfp", int64_t{aPfp}},
                         {"amount", aAmount},
                         {"full_date", aDate},
                         {"increase", aIncrease}});
        };
        for (history.First(); !history.Eof(); history.Next()) {
            const std::string t = history.AsString("ticker");
            const Date d = D0();
            const CivilDate dc = CivilFromDate(d);
            Date c = d;
            if (IsForeignSymbol(t) && d > Date{today.day - 1} && !history.IsNullField("calc_date"))
                c = history.AsDate("calc_date");
            const double amount = history.AsFloat("amount");
            if (dc.year == now.year + 1 && !inSeen(t)) {
                seen.push_back(ToLowerAscii(t));
                if (!FindHolding(t))
                    continue;
                const double s = Shares(t, history.AsDate("ex_day"));
                if (s == 0)
                    continue;
                const double v = Conv(amount * s * Factor(), c);
                cell(cds.AsString("ticker"), dc.month + 12, 1, v, d, history.Get("increase"));
                addTo(t, dc.month == 1 ? "january_ny" : dc.month == 2 ? "february_ny" : nullptr, v);
                if (dc.month == 1 && cds.AsInteger("dividend_frequency") == 12) {
                    addTo(t, "february_ny", v);
                    cell(cds.AsString("ticker"), 14, 2, v, AddCalendarMonths(d, 1), Value(0.0));
                }
                continue;
            }
            if (!FindHolding(t))
                continue;
            const double s = Shares(t, history.AsDate("ex_day"));
            if (s != 0 && dc.year == now.year) {
                const double v = Conv(amount * s * Factor(), c);
                cell(cds.AsString("ticker"), dc.month, d <= today ? 0 : 1, v, d, history.Get("increase"));
                addTo(t, kMonths[dc.month - 1], v);
            }
            const int64_t frequency = cds.AsInteger("dividend_frequency");
            if (cds.AsFloat("stocks") != 0 && !inSeen(cds.AsString("ticker")) && frequency > 0
                && !history.AsBoolean("special")) {
                for (Date n = d; n < DateFromCivil(now.year + 1, 3, 1) && IsProjectedFrequency(frequency);) {
                    n = ProjectionStep(n, frequency);
                    const CivilDate nc = CivilFromDate(n);
                    if (nc.year != now.year && !(nc.year == now.year + 1 && nc.month <= 2))
                        continue;
                    const double v = Conv(amount * cds.AsFloat("stocks") * Factor(), c);
                    addTo(t, nullptr, 0);
                    cell(aMatrix.AsString("ticker"), nc.year == now.year ? nc.month : nc.month + 12, 2, v, n,
                         Value());
                    addTo(t,
                          nc.year == now.year ? kMonths[nc.month - 1]
                          : nc.month == 1     ? "january_ny"
                                              : "february_ny",
                          v);
                }
                seen.push_back(ToLowerAscii(cds.AsString("ticker")));
            }
        }
        history.ClearFilter();
    }

private:
    Workspace &workspace_;
    const MonthlySources &sources_;
};

TEST_F(MonthlyPagesTest, IndexedBuildsEqualTheFilteredWalkToTheLastBit)
{
    std::mt19937 random(20241216);
    std::uniform_int_distribution<int> day(0, 1000);
    std::uniform_int_distribution<int> gap(0, 40);
    std::uniform_real_distribution<double> money(0.01, 3);
    std::uniform_real_distribution<double> shares(-20, 60);
    const std::vector<std::string> held = {"KO", "MO", "LON:VOD", "T", "PEP", "O"};
    const int64_t frequencies[] = {4, 12, 2, 1, 0, 3};
    for (size_t i = 0; i < held.size(); ++i)
        Hold(held[i], i == 3 ? 0.0 : 10.0 + static_cast<double>(i), frequencies[i],
             static_cast<double>(i) * 7.5);
    const std::vector<std::string> traded = {"KO", "MO", "LON:VOD", "T", "PEP", "O", "IBM"};
    const Date start = D(2022, 1, 1);
    for (int i = 0; i < 120; ++i)
        Buy(traded[static_cast<size_t>(i) % traded.size()], std::round(shares(random) * 1000) / 1000,
            Date{start.day + day(random)});
    // Spellings the holdings do not use, symbols not held, repeated days, specials and foreign rows
    // with and without a calc_date.
    const std::vector<std::string> spellings
        = {"KO", "ko", "MO", "LON:VOD", "lon:vod", "T", "PEP", "O", "IBM", "XOM"};
    for (int i = 0; i < 400; ++i) {
        const Date ex{start.day + day(random) % 1100};
        Value calcDate;
        if (i % 3 == 0)
            calcDate = Date{ex.day - 2};
        Pay(spellings[static_cast<size_t>(i) % spellings.size()], ex, Date{ex.day + gap(random)},
            std::round(money(random) * 10000) / 10000, i % 13 == 0, i % 7 == 0 ? 2.5 : 0, calcDate);
    }
    convert_ = [](double aAmount, DateTime aDay, std::string_view, bool) {
        return aAmount * (1.07 + static_cast<double>(DateOf(aDay).day % 11) / 97);
    };
    for (const Date today : {D(2024, 6, 15), D(2024, 12, 20), D(2024, 1, 31)}) {
        clock_.Set(MakeDateTime(today, 9));
        for (const bool gross : {false, true})
            for (const bool exDay : {false, true}) {
                const MonthlySources sources = Sources(gross, exDay);
                ReferenceBuild reference(workspace_, sources);
                const auto graph = MakeDataset("cdsDivMonthlyGraph");
                const auto matrix = MakeDataset("cdsMatrix");
                const auto cells = MakeDataset("cdsMatrixColoring");
                reference.Monthly(*graph);
                reference.Matrix(*matrix, *cells);
                BuildMonthlyPage(sources);
                BuildPaymentMatrix(sources);
                const std::string what
                    = FormatIsoDate(today) + (gross ? " gross" : "") + (exDay ? " ex day" : "");
                EXPECT_GT(graph->RecordCount(), 5u) << what;
                EXPECT_GT(cells->RecordCount(), 5u) << what;
                EXPECT_EQ(WithoutIds(workspace_.cdsDivMonthlyGraph), WithoutIds(*graph)) << what;
                EXPECT_EQ(WithoutIds(workspace_.cdsMatrix), WithoutIds(*matrix)) << what;
                EXPECT_EQ(WithoutIds(workspace_.cdsMatrixColoring), WithoutIds(*cells)) << what;
            }
    }
}

// The calendar's events as "day summary" lines, in file order.
std::vector<std::string> EventLines(const std::vector<CalendarEvent> &aEvents)
{
    std::vector<std::string> lines;
    for (const CalendarEvent &event : aEvents)
        lines.push_back(FormatIsoDate(event.day) + " " + event.summary);
    return lines;
}

TEST_F(MonthlyPagesTest, CalendarHasTheComingPayDaysAndExDaysOfTheMonthlyPage)
{
    Hold("KO", 100, 4, 25, "Coca Cola");
    Buy("KO", 100, D(2020, 1, 2));
    Pay("KO", D(2024, 3, 1), D(2024, 3, 6), 0.55);
    Pay("KO", D(2024, 6, 1), D(2024, 6, 20), 0.55);
    // Today is 15 June 2024: June's payment is announced (its ex-day is past); the projections keep its days
    // a quarter apart up to 15 June 2025, so next June's pay day is left out and its ex-day is not.
    const std::vector<CalendarEvent> events = PaymentCalendarEvents(Sources(), {12, 0, "My Income"});
    EXPECT_EQ(EventLines(events), (std::vector<std::string>{
                                      "2024-06-20 KO pays $41.25 (100 shares × 0.55, after tax)",
                                      "2024-09-01 KO ex-dividend: hold by the day before (projected)",
                                      "2024-09-20 KO pays $41.25 (100 shares × 0.55, after tax, projected)",
                                      "2024-12-01 KO ex-dividend: hold by the day before (projected)",
                                      "2024-12-20 KO pays $41.25 (100 shares × 0.55, after tax, projected)",
                                      "2025-03-01 KO ex-dividend: hold by the day before (projected)",
                                      "2025-03-20 KO pays $41.25 (100 shares × 0.55, after tax, projected)",
                                      "2025-06-01 KO ex-dividend: hold by the day before (projected)",
                                  }));
    // The same payment keeps its identifier on every export; the portfolio's name is one word in it.
    EXPECT_EQ(events[0].uid, "KO-pay-20240620-My%20Income@perennia");
    EXPECT_EQ(events[1].uid, "KO-ex-20240901-My%20Income@perennia");
    EXPECT_EQ(PaymentCalendarEvents(Sources(), {12, 0, "My Income"})[0].uid, events[0].uid);

    // Gross, in euros at two euros a dollar, over three months only.
    convert_ = [](double aAmount, DateTime, std::string_view aCode, bool) {
        return aCode == "EUR" ? aAmount * 2 : aAmount;
    };
    MonthlySources euros = Sources(true);
    euros.currency = "EUR";
    EXPECT_EQ(EventLines(PaymentCalendarEvents(euros, {3, 1, "My Income"})),
              (std::vector<std::string>{
                  "2024-06-20 KO pays €110.00 (100 shares × 1.1, before tax)",
                  "2024-09-01 KO ex-dividend: hold by the day before (projected)",
              }));
}

TEST_F(MonthlyPagesTest, CalendarProjectionsKeepTheDayOfTheMonthAndSkipWhatIsNotHeld)
{
    // A monthly payer paid on the 31st: February takes its last day, March the 31st again.
    Hold("O", 10, 12);
    Buy("O", 10, D(2020, 1, 2));
    Pay("O", D(2024, 5, 15), D(2024, 5, 31), 0.25);
    Pay("O", D(2024, 4, 12), D(2024, 4, 30), 0.25);
    // Sold before the ex-day of an announced payment: nothing to show for it.
    Hold("T", 0, 4);
    Pay("T", D(2024, 6, 20), D(2024, 7, 1), 0.3);
    std::vector<std::string> payDays;
    for (const CalendarEvent &event : PaymentCalendarEvents(Sources(), {10, 0, "P"}))
        if (event.uid.find("-pay-") != std::string::npos)
            payDays.push_back(FormatIsoDate(event.day));
    EXPECT_EQ(payDays, (std::vector<std::string>{"2024-06-30", "2024-07-31", "2024-08-31", "2024-09-30",
                                                 "2024-10-31", "2024-11-30", "2024-12-31", "2025-01-31",
                                                 "2025-02-28", "2025-03-31"}));
}

TEST(PaymentCalendarText, EscapesTextAndFoldsLongLinesWithoutCuttingACharacter)
{
    struct Case
    {
        std::string text;
        std::string escaped;
    };
    for (const Case &c : std::vector<Case>{
             {"KO pays $41.25 (100 shares × 0.55, after tax)",
              "KO pays $41.25 (100 shares × 0.55\\, after tax)"},
             {"a;b\\c", "a\\;b\\\\c"},
             {"one\r\ntwo\nthree", "one\\ntwo\\nthree"},
             {"bell\x07 gone", "bell gone"},
         })
        EXPECT_EQ(EscapeCalendarText(c.text), c.escaped) << c.text;

    // 74 letters and a two-byte "×": the fold comes before the "×", never inside it, and unfolding gives the
    // line back.
    const std::string line = "SUMMARY:" + std::string(66, 'x') + "×" + std::string(200, 'y');
    const std::string folded = FoldCalendarLine(line);
    std::string unfolded;
    size_t start = 0;
    bool first = true;
    while (start < folded.size()) {
        const size_t end = folded.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string physical = folded.substr(start, end - start);
        EXPECT_LE(physical.size(), 75u);
        if (!first) {
            ASSERT_EQ(physical[0], ' ');
            EXPECT_NE(static_cast<unsigned char>(physical[1]) & 0xC0, 0x80)
                << "a line starts inside a character";
        }
        unfolded += first ? physical : physical.substr(1);
        first = false;
        start = end + 2;
    }
    EXPECT_EQ(unfolded, line);
    EXPECT_EQ(folded.substr(0, 77), "SUMMARY:" + std::string(66, 'x') + "\r\n "); // the "×" moved down whole

    const std::string text
        = CalendarText({{"KO-pay-20240620-P@perennia", D(2024, 6, 20), "KO pays", "Coca Cola"}},
                       MakeDateTime(D(2024, 6, 15), 9, 30, 5));
    EXPECT_NE(
        text.find(
            "\r\nDTSTAMP:20240615T093005Z\r\nDTSTART;VALUE=DATE:20240620\r\nDTEND;VALUE=DATE:20240621\r\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.rfind("END:VCALENDAR\r\n"), text.size() - 15);
}

} // namespace
} // namespace perennia
