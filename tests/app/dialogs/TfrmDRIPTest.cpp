/*
 * Checks the DRIP window, which lists dividend payments for reinvestment and opens purchase
 * details for them. The fixture holds 100 KO in portfolio "Main" since 2023, records two KO
 * payments and sets the last DRIP date to 2024-01-01, with the clock at 2024-06-15. Open passes a
 * price lookup that returns aPrice for every symbol, plus a purchase callback that only records
 * its input in opened_ and returns no transaction.
 */
#include <Calendar.h>
#include <Dataset.h>
#include <Drip.h>
#include <HoldingCalculator.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <TfrmDRIP.h>
#include <Workspace.h>

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace perennia {
namespace {

using test::Add;
using test::D;

// Portfolio "Main" on 2024-06-15 holds 100 KO bought in 2023; KO paid 0.50 in May 2024 and 0.46 in October
// 2023; the last DRIP was 2024-01-01.
class TfrmDRIPTest : public ::testing::Test
{
protected:
    TfrmDRIPTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 10))
        , workspace_(temp_.Path(), temp_.Path())
    {
        test::OpenNewPortfolio(workspace_, "Main");
        // The last DRIP date splits the list: the May 2024 payment falls after it.
        workspace_.Settings().SetLastDRIPed(D(2024, 1, 1));
        Add(workspace_.cds,
            {{"ticker", Value("KO")}, {"company_name", Value("Coca-Cola Co")}, {"stocks", 100.0}});
        Add(workspace_.cdsPurchaseHistory, {{"symbol", Value("KO")},
                                            {"shares", 100.0},
                                            {"total_price", 4000.0},
                                            {"buy_date", MakeDateTime(D(2023, 1, 2))}});
        Add(workspace_.cdsDividendHistory, {{"ticker", Value("KO")},
                                            {"amount", 0.46},
                                            {"ex_day", D(2023, 9, 14)},
                                            {"pay_day", D(2023, 10, 1)}});
        Add(workspace_.cdsDividendHistory, {{"ticker", Value("KO")},
                                            {"amount", 0.5},
                                            {"ex_day", D(2024, 5, 10)},
                                            {"pay_day", D(2024, 5, 15)}});
    }

    std::unique_ptr<TfrmDRIP> Open(double aPrice)
    {
        const DripServices services{
            workspace_,
            interaction_,
            clock_,
            calculator_,
            [aPrice](std::string_view) { return aPrice; },
            [this](const PurchaseDetailsInput &aInput) -> std::optional<TransactionValues> {
                opened_.push_back(aInput);
                return std::nullopt;
            }};
        return TfrmDRIP::CreateDRIP(services);
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    // Built with a function of two doubles that always returns 0.
    HoldingCalculator calculator_{workspace_, clock_, [](double, double) {
                                      return 0.0;
                                  }};
    test::ScriptedInteraction interaction_;
    std::vector<PurchaseDetailsInput> opened_;
};

TEST_F(TfrmDRIPTest, TheListIsGroupedBySectionAndADoubleClickOpensThePurchaseOrSaysThereIsNoPrice)
{
    // Set before Open so the window shows the portfolio's DRIP commission in its spin box.
    workspace_.Portfolio().SetDRIPCommissions(1.5);
    auto window = Open(25);
    QTreeWidget *grid = window->Grid();
    ASSERT_EQ(grid->topLevelItemCount(), 2);
    EXPECT_EQ(grid->topLevelItem(0)->text(0).toStdString(), "Since last DRIP");
    EXPECT_EQ(grid->topLevelItem(1)->text(0).toStdString(), "Already DRIPed");
    const QTreeWidgetItem *first = grid->topLevelItem(0)->child(0);
    EXPECT_EQ(first->text(0).toStdString(), "KO");
    EXPECT_EQ(first->text(1).toStdString(), "Coca-Cola Co");
    // The cash received is 100 shares × 0.50 = 50.
    EXPECT_EQ(first->text(3).toStdString(), "$50.000");
    EXPECT_EQ(grid->currentItem(), first);
    EXPECT_EQ(window->findChild<QDoubleSpinBox *>(QStringLiteral("seDRIPCommissions"))->value(), 1.5);

    // Double-clicking a row asks for a purchase: 50 of dividends at the looked-up price of 25 buys
    // 2 shares. It carries the 1.5 commission and the payment's pay day as its date.
    emit grid->itemDoubleClicked(grid->topLevelItem(0)->child(0), 0);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].shares, 2);
    EXPECT_EQ(opened_[0].sharePrice, 25);
    EXPECT_EQ(opened_[0].commissions, 1.5);
    EXPECT_EQ(opened_[0].transactionDate, MakeDateTime(D(2024, 5, 15)));

    // The commission is stored as it changes.
    window->findChild<QDoubleSpinBox *>(QStringLiteral("seDRIPCommissions"))->setValue(2);
    EXPECT_EQ(workspace_.Portfolio().DRIPCommissions(), 2);

    // Reassigning destroys the first window. A price of 0 counts as no price: the double-click
    // shows a message and opens no purchase.
    window = Open(0);
    emit window->Grid()->itemDoubleClicked(window->Grid()->topLevelItem(0)->child(0), 0);
    EXPECT_EQ(opened_.size(), 1u);
    EXPECT_EQ(interaction_.messages, std::vector<std::string>{"No price found"});

    // Finishing sets the last DRIP date to the clock's today and accepts the dialog.
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btnFinishedDRIPing")), Qt::LeftButton);
    EXPECT_EQ(workspace_.Settings().LastDRIPed(clock_.Today()), D(2024, 6, 15));
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

} // namespace
} // namespace perennia
