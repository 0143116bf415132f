/*
 * Exercises four planning calculator boxes that share one CalculatorContext, built over a
 * workspace with a fixed portfolio, a fixed clock of 15 June 2024 and a scripted interaction. Each
 * test finds a box's widgets by object name, sets inputs, clicks the run button and reads the text
 * the box writes back. The checks cover money formatting, currency switches stored in the
 * portfolio settings, and the messages shown when data is missing. The converter passes dollars
 * through and doubles any other currency, so every figure in another currency is twice the dollar
 * one.
 */
#include <CalculatorContext.h>
#include <CurrencyEdit.h>
#include <DividendsForYearBox.h>
#include <PortfolioBalanceBox.h>
#include <TimeToFreedomBox.h>
#include <WhenCanIPurchaseBox.h>

#include <Calendar.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <ListColumns.h>
#include <PlanningCalculators.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>

namespace perennia {
namespace {

using test::Add;
using test::D;

// The portfolio "Main" on 15 June 2024: KO, 100 shares at 60 since 2020, taxed 25 %, paying 0.50 a quarter
// (37.50 net, last paid in May: next in August, November, February); PEP, 10 shares at 300 without
// dividends; 1000 US dollars of cash. Dollars convert into any other currency at 2.
class CalculatorBoxesTest : public ::testing::Test
{
protected:
    // context_ is declared after interaction_ and myAssets_, so both exist when its initializer
    // takes them.
    CalculatorBoxesTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 9))
        , workspace_(temp_.Path(), temp_.Path())
        , context_{workspace_, clock_, interaction_, myAssets_, nullptr, Converter(), {}, {}}
    {
        test::OpenNewPortfolio(workspace_, "Main");
        // The holdings' calculated fields come from CalculateHoldingFields, called with an empty
        // second argument, whenever the dataset computes them.
        workspace_.cds.OnCalcFields = [](Dataset &aHoldings) {
            CalculateHoldingFields(aHoldings, {});
        };
        // Each KO payment is 100 × 0.50 = 50 less 25 % tax, which gives the 37.50 net used
        // throughout.
        Add(workspace_.cds, {{"ticker", std::string("KO")},
                             {"stocks", 100.0},
                             {"price_bought", 50.0},
                             {"last_price", 60.0},
                             {"dividend_frequency", int64_t{4}},
                             {"tax", 25.0}});
        Add(workspace_.cds, {{"ticker", std::string("PEP")},
                             {"stocks", 10.0},
                             {"price_bought", 280.0},
                             {"last_price", 300.0}});
        // The cash row is stock type 3 worth 1000; it is left out of the 9000 worth below but is
        // the starting cash in the purchase test.
        Add(workspace_.cds, {{"ticker", std::string("USD")},
                             {"company_name", std::string("US Dollar")},
                             {"industry", std::string("Cash")},
                             {"stock_type", int64_t{3}},
                             {"stocks", 1.0},
                             {"price_bought", 1000.0},
                             {"last_price", 1000.0}});
        // This 2020 purchase sets the first year offered by the dividends-for-year box.
        Add(workspace_.cdsPurchaseHistory, {{"symbol", std::string("KO")},
                                            {"shares", 100.0},
                                            {"buy_date", MakeDateTime(D(2020, 1, 2), 10)}});
        Add(workspace_.cdsDividendHistory, {{"ticker", std::string("KO")},
                                            {"ex_day", D(2024, 5, 1)},
                                            {"pay_day", D(2024, 5, 10)},
                                            {"amount", 0.5},
                                            {"special", false}});
    }

    // The date and the flag are ignored, so only the currency code decides: USD stays unchanged
    // and any other code is doubled.
    static AmountConverter Converter()
    {
        return [](double aAmount, DateTime, std::string_view aCode, bool) {
            return aCode == "USD" ? aAmount : aAmount * 2;
        };
    }
    template<typename Widget>
    static Widget *Find(const QWidget &aBox, const char *aName)
    {
        // A missing widget is recorded as a non-fatal failure that names it, and the null pointer
        // is still returned.
        auto *widget = aBox.findChild<Widget *>(QString::fromLatin1(aName));
        EXPECT_NE(widget, nullptr) << aName;
        return widget;
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    test::ScriptedInteraction interaction_;
    const GridView myAssets_{kPortfolioGrid};
    CalculatorContext context_;
};

TEST_F(CalculatorBoxesTest, TimeToFreedomShowsTheCurrentValueAndTheMonthsLeft)
{
    TimeToFreedomBox box(context_);
    auto *current = Find<QLabel>(box, "lblTTFCurrent");
    auto *picker = Find<QComboBox>(box, "icbTTF");
    auto *amount = Find<CurrencyEdit>(box, "ceTTFAmount");
    auto *result = Find<QLineEdit>(box, "teTTFMonths");
    // 9000 is KO's 100 × 60 plus PEP's 10 × 300.
    box.ShowCurrentValue();
    EXPECT_EQ(current->text(), QStringLiteral("Current Worth: $9,000.00"));

    // Three payments of 37.50 take the worth past 9100 in February.
    amount->SetValue(9100);
    Find<QPushButton>(box, "btnTTFRun")->click();
    // It takes 8 months from mid-June to February, and 8 / 12 rounds to 0.67 years.
    EXPECT_EQ(result->text(), QStringLiteral("8 months / 0.67 years"));
    EXPECT_EQ(interaction_.progressTexts.front(), "Calculating your time to freedom...");
    EXPECT_FALSE(interaction_.progressVisible);

    // Index 1 switches to euros: the worth doubles to 18000, the amount field takes the euro
    // format, and the choice is written to the portfolio at once.
    picker->setCurrentIndex(1);
    EXPECT_EQ(current->text(), QStringLiteral("Current Worth: €18,000.00"));
    EXPECT_EQ(amount->DisplayFormat(), "€,0.00");
    EXPECT_EQ(workspace_.Portfolio().TTFCurrency(), 1);
    // 17000 is below the 18000 worth already held, so no months are needed.
    amount->SetValue(17'000);
    Find<QPushButton>(box, "btnTTFRun")->click();
    EXPECT_EQ(result->text(), QStringLiteral("You are free!!!"));

    // Without the overview's figure the monthly income cannot be shown: back to "Worth".
    Find<QRadioButton>(box, "rbTTFIncome")->click();
    EXPECT_EQ(interaction_.messages,
              std::vector<std::string>{
                  "Please move to dashboard in order to initialize data for this calculation"});
    EXPECT_TRUE(Find<QRadioButton>(box, "rbTTFWorth")->isChecked());
    // Once the yearly income is supplied, 1200 a year is 100 a month, which the converter doubles
    // to €200.
    context_.next365 = [] {
        return 1200.0;
    };
    Find<QRadioButton>(box, "rbTTFIncome")->click();
    EXPECT_EQ(current->text(), QStringLiteral("Current Income (m): €200.00"));
}

TEST_F(CalculatorBoxesTest, BalanceListsWhatToBuyAndSell)
{
    PortfolioBalanceBox box(context_);
    auto *list = Find<QTreeWidget>(box, "lvBalance");
    // Each should be worth 4500: KO 6000 at 60, PEP 3000 at 300.
    Find<QPushButton>(box, "btnBalanceRun")->click();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    const auto line = [list](int aRow) {
        const QTreeWidgetItem *item = list->topLevelItem(aRow);
        return item->text(0) + QLatin1Char(' ') + item->text(1) + QLatin1Char(' ') + item->text(2);
    };
    EXPECT_EQ(line(0), QStringLiteral("KO Sell 25"));
    EXPECT_EQ(line(1), QStringLiteral("PEP Buy 5"));

    // With no holdings left, the box shows a message instead of a list.
    workspace_.cds.EmptyDataset();
    Find<QPushButton>(box, "btnBalanceRun")->click();
    EXPECT_EQ(interaction_.messages,
              std::vector<std::string>{"First add at least one stock to your portfolio"});
}

TEST_F(CalculatorBoxesTest, PurchaseShowsTheMonthsUntilTheCashIsEnough)
{
    WhenCanIPurchaseBox box(context_);
    // 1000 of cash plus 37.50 in each of August, November and February reaches 1112.50, the first
    // total of at least 1100, eight months on.
    Find<CurrencyEdit>(box, "cePurchaseWhen")->SetValue(1100);
    Find<QPushButton>(box, "btnWhenPurchaseRun")->click();
    EXPECT_EQ(Find<QLineEdit>(box, "teWhenPurchase")->text(), QStringLiteral("8mo (1,112.50$)"));
}

TEST_F(CalculatorBoxesTest, DividendsForYearListsTheYearsAndChecksTheChosenOne)
{
    DividendsForYearBox box(context_);
    // The year list runs from the first purchase year, 2020, to the clock's year, 2024: five
    // entries, with the earliest one selected.
    box.UpdateDiv4Year();
    auto *years = Find<QComboBox>(box, "cbDivsForYear");
    auto *result = Find<CurrencyEdit>(box, "ceDivsForYear");
    ASSERT_EQ(years->count(), 5);
    EXPECT_EQ(years->itemText(0), QStringLiteral("2020"));
    EXPECT_EQ(years->currentText(), QStringLiteral("2020"));
    // Index 4 is 2024, whose only payment is May's 0.50 on 100 shares less 25 % tax, which is
    // 37.50.
    years->setCurrentIndex(4);
    Find<QPushButton>(box, "btnCheckDivs")->click();
    EXPECT_DOUBLE_EQ(result->Value(), 37.5);
    EXPECT_EQ(result->text(), QStringLiteral("$37.50"));

    // A currency change clears the result and is remembered.
    Find<QComboBox>(box, "icbDiv4Year")->setCurrentIndex(2);
    EXPECT_EQ(result->text(), QStringLiteral("£0.00"));
    EXPECT_EQ(workspace_.Portfolio().D4YCurrency(), 2);
    // Checking again gives the same 37.50 converted at 2, shown as £75.00.
    Find<QPushButton>(box, "btnCheckDivs")->click();
    EXPECT_EQ(result->text(), QStringLiteral("£75.00"));

    // A transaction of an earlier year lengthens the list once the change is over.
    Add(workspace_.cdsPurchaseHistory,
        {{"symbol", std::string("PEP")}, {"shares", 10.0}, {"buy_date", MakeDateTime(D(2018, 5, 2), 10)}});
    // processEvents lets the box react to the new transaction before the list is read; the list
    // then runs from 2018 to 2024, seven years, with the earliest selected and the result cleared.
    QCoreApplication::processEvents();
    ASSERT_EQ(years->count(), 7);
    EXPECT_EQ(years->currentText(), QStringLiteral("2018"));
    EXPECT_EQ(result->text(), QStringLiteral("£0.00"));
}

} // namespace
} // namespace perennia
