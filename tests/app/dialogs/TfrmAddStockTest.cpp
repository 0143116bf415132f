/*
 * Drives the stock window through its named child widgets and checks the grid, footers, editor
 * states and saved dataset values. The fixture opens portfolio "Main" under a clock fixed at
 * 2024-06-15 10:00, attaches the holding calculator and adds KO and an EUR cash row to the
 * screener. Open builds the window's services so that each request for purchase details takes the
 * next queued entry of answers_. Tests queue answers before clicking "Add transaction", and change
 * datasets or settings before Open, because the window reads them when it is created.
 */
#include <Calendar.h>
#include <Dataset.h>
#include <HoldingCalculator.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <TfrmAddStock.h>
#include <Workspace.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace perennia {
namespace {

using test::Add;
using test::D;

// The stock window over a portfolio "Main" whose screener holds KO (Staples) and the dollar cash row; the
// transaction dialog is replaced by answers the test queues.
class TfrmAddStockTest : public ::testing::Test
{
protected:
    TfrmAddStockTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 10))
        , workspace_(temp_.Path(), temp_.Path())
        , calculator_(workspace_, clock_, {})
    {
        test::OpenNewPortfolio(workspace_, "Main");
        // Attached after the portfolio is open and before the screener rows are added.
        calculator_.Attach();
        Add(workspace_.cdsScreener, {{"ticker", Value("KO")},
                                     {"company_name", Value("Coca-Cola")},
                                     {"industry", Value("Staples")},
                                     {"dividend_frequency", int64_t{4}},
                                     {"last_price", 60.0}});
        // An EUR row with industry "Cash" and no price, used by the test on the fixed sector of
        // cash.
        Add(workspace_.cdsScreener, {{"ticker", Value("EUR")}, {"industry", Value("Cash")}});
    }

    std::unique_ptr<TfrmAddStock> Open(const std::string &aSymbol)
    {
        // The last member stands in for the purchase details dialog. It hands out answers_
        // first-in first-out, one per request, and returns no transaction once the queue is empty,
        // so an extra click adds nothing.
        StockWindowServices services{
            {workspace_, clock_, &calculator_, nullptr},
            {interaction_, clock_, {}, 0, 0},
            interaction_,
            {},
            false,
            [this](const PurchaseDetailsInput &) -> std::optional<TransactionValues> {
                if (answers_.empty())
                    return std::nullopt;
                TransactionValues answer = answers_.front();
                answers_.erase(answers_.begin());
                return answer;
            }};
        // Shown at once, because some tests check isVisible, which stays false for a window that
        // was never shown.
        auto window = TfrmAddStock::CreateID(services, aSymbol);
        window->show();
        return window;
    }
    // Finds a widget by object name. A missing widget is reported by a non-fatal EXPECT naming it,
    // and the null pointer is still returned to the caller.
    template<typename Widget>
    static Widget *Child(QWidget &aWindow, const char *aName)
    {
        auto *child = aWindow.findChild<Widget *>(QString::fromUtf8(aName));
        EXPECT_NE(child, nullptr) << aName;
        return child;
    }

    // Members are built in declaration order, so temp_ exists before its path is passed to
    // workspace_, and workspace_ and clock_ exist before calculator_ is built from them.
    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    HoldingCalculator calculator_;
    test::ScriptedInteraction interaction_;
    std::vector<TransactionValues> answers_;
};

TEST_F(TfrmAddStockTest, TransactionsFillTheGridAndFootersAndEnableDeleting)
{
    auto window = Open("KO");
    auto *grid = Child<QTableWidget>(*window, "grdTransactions");
    auto *remove = Child<QPushButton>(*window, "btnDeleteTransaction");
    EXPECT_FALSE(remove->isEnabled()) << "nothing to delete yet";
    EXPECT_EQ(Child<QLabel>(*window, "lblSharesFooter")->text(), QString()) << "empty footers without rows";
    EXPECT_EQ(Child<QLabel>(*window, "lblPortfolioLine")->text(),
              QStringLiteral("New transactions will be added to portfolio Main"));
    EXPECT_TRUE(grid->isColumnHidden(5)) << "the Portfolio column belongs to the All Portfolios view";

    // A buy of 10 shares for 1000 at 100 with commission 7, then a sale of 4 for -480 at 120 with
    // commission 5. The callback reads answers_ at click time, so they can be queued after Open.
    answers_ = {{"KO", 10, 1000, 100, MakeDateTime(D(2024, 1, 2)), 7},
                {"KO", -4, -480, 120, MakeDateTime(D(2024, 3, 2)), 5}};
    QTest::mouseClick(Child<QPushButton>(*window, "btnAddTransaction"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(*window, "btnAddTransaction"), Qt::LeftButton);
    EXPECT_EQ(grid->rowCount(), 2);
    // Rows are newest first, so row 0 is the March sale and row 1 the January buy, whose
    // commission column shows 7.
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("-$480.00")) << "newest first";
    EXPECT_EQ(grid->item(1, 4)->text(), QStringLiteral("$7.000"));
    // Shares sum to 10 - 4 = 6. The total footer shows 1000 - 480 = 520 and the commission footer
    // 7 + 5 = 12, both with a minus sign.
    EXPECT_EQ(Child<QLabel>(*window, "lblSharesFooter")->text(), QStringLiteral("6"));
    EXPECT_EQ(Child<QLabel>(*window, "lblTotalFooter")->text(), QStringLiteral("-$520.00"));
    EXPECT_EQ(Child<QLabel>(*window, "lblCommissionsFooter")->text(), QStringLiteral("-$12.000"));
    EXPECT_TRUE(remove->isEnabled());

    Child<QComboBox>(*window, "cbTag")->setCurrentText(QStringLiteral("Core"));
    QTest::mouseClick(Child<QPushButton>(*window, "btnSave"), Qt::LeftButton);
    ASSERT_TRUE(workspace_.cds.Locate("ticker", Value("KO")));
    EXPECT_EQ(workspace_.cds.AsFloat("stocks"), 6);
    // The price bought stays at 1000 / 10 = 100 per share of the buy; the sale does not change it.
    EXPECT_EQ(workspace_.cds.AsFloat("price_bought"), 100);
    EXPECT_EQ(workspace_.cds.AsString("tag"), "Core") << "the editors' values are saved";
}

TEST_F(TfrmAddStockTest, TheAllPortfoliosViewDisablesEveryEditor)
{
    // A history row tagged with portfolio "Main", so the all-portfolios grid has a row whose
    // Portfolio column can be checked.
    Add(workspace_.cdsPurchaseHistory, {{"symbol", Value("KO")},
                                        {"shares", 5.0},
                                        {"total_price", 250.0},
                                        {"portfolio", Value("Main")},
                                        {"buy_date", MakeDateTime(D(2024, 1, 2))}});
    // Set before Open because the window decides its mode when it is created.
    workspace_.Settings().SetLastPortfolio("All Portfolios");
    auto window = Open("KO");
    for (const char *name : {"btnSave", "btnAddTransaction", "btnDeleteTransaction"})
        EXPECT_FALSE(Child<QPushButton>(*window, name)->isEnabled()) << name;
    for (const char *name : {"cbFrequency", "cbTag", "cbSector"})
        EXPECT_FALSE(Child<QComboBox>(*window, name)->isEnabled()) << name;
    EXPECT_FALSE(Child<QDoubleSpinBox>(*window, "seTax")->isEnabled());
    EXPECT_FALSE(Child<QPlainTextEdit>(*window, "memNotes")->isEnabled());
    EXPECT_EQ(Child<QLabel>(*window, "lblPortfolioLine")->text(),
              QStringLiteral("In all portfolios mode, this window cannot be edited"));
    auto *grid = Child<QTableWidget>(*window, "grdTransactions");
    EXPECT_FALSE(grid->isColumnHidden(5));
    EXPECT_EQ(grid->item(0, 5)->text(), QStringLiteral("Main"));
    window->close();
    // Nothing in the all-portfolios view writes the KO holding to cds, not even closing.
    EXPECT_FALSE(workspace_.cds.Locate("ticker", Value("KO"))) << "closing saves nothing";
}

TEST_F(TfrmAddStockTest, TheSectorOfCashIsFixedAndOldDividendsHideTheBasisChoice)
{
    // Cash keeps its sector, but its tag can still be edited.
    auto cash = Open("EUR");
    EXPECT_FALSE(Child<QComboBox>(*cash, "cbSector")->isEnabled());
    EXPECT_TRUE(Child<QComboBox>(*cash, "cbTag")->isEnabled());
    cash->close();

    // With only a 2021 dividend, the clock's 2024 date leaves the history too old: the
    // growth-years choice is hidden and the projection asks for a retrieval.
    Add(workspace_.cdsDividendHistory,
        {{"ticker", Value("KO")}, {"ex_day", D(2021, 3, 1)}, {"pay_day", D(2021, 4, 1)}, {"amount", 0.4}});
    auto old = Open("KO");
    EXPECT_TRUE(Child<QComboBox>(*old, "cbSector")->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(*old, "cbYearsGrowthStockWindow")->isVisible());
    EXPECT_EQ(Child<QLabel>(*old, "lblProjection")->text(),
              QStringLiteral("Dividend data is missing, please click retrieve history button"));
    old->close();

    // Adding a 2024 dividend brings back the growth-years choice. Row 0 is the newer 0.30 payment,
    // shown in red because it is lower than the earlier 0.40.
    Add(workspace_.cdsDividendHistory,
        {{"ticker", Value("KO")}, {"ex_day", D(2024, 3, 1)}, {"pay_day", D(2024, 4, 1)}, {"amount", 0.3}});
    auto recent = Open("KO");
    EXPECT_TRUE(Child<QComboBox>(*recent, "cbYearsGrowthStockWindow")->isVisible());
    auto *dividends = Child<QTableWidget>(*recent, "grdDividends");
    ASSERT_EQ(dividends->rowCount(), 2);
    EXPECT_EQ(dividends->item(0, 1)->foreground().color(), QColor(Qt::red)) << "0.30 after 0.40 is a cut";
    EXPECT_NE(dividends->item(1, 1)->foreground().color(), QColor(Qt::red));
}

TEST_F(TfrmAddStockTest, TheTotalReturnIsRedBelowZeroAndGreenAbove)
{
    struct Case
    {
        double totalPl;
        QString text;
        QString style;
    };
    // The total return text puts the minus after the dollar sign ("$-12.50"), unlike the grid's
    // "-$480.00". Zero counts as neither gain nor loss and is shown in black.
    const Case cases[] = {{-12.5, QStringLiteral("$-12.50"), QStringLiteral("color: red")},
                          {0, QStringLiteral("$0.00"), QStringLiteral("color: black")},
                          {1234.5, QStringLiteral("$1,234.50"), QStringLiteral("color: green")}};
    for (const Case &c : cases) {
        ASSERT_TRUE(workspace_.cdsScreener.Locate("ticker", Value("KO")));
        // total_pl is written to the screener before each Open, since the label is filled when the
        // window is created.
        workspace_.cdsScreener.Edit();
        workspace_.cdsScreener.Set("total_pl", c.totalPl);
        workspace_.cdsScreener.Post();
        auto window = Open("KO");
        auto *label = Child<QLabel>(*window, "lblTotalReturn");
        EXPECT_EQ(label->text(), c.text);
        EXPECT_EQ(label->styleSheet(), c.style);
        window->close();
    }
}

} // namespace
} // namespace perennia
