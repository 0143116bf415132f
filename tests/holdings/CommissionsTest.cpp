/*
 * Checks the commission calculation for each plan, the additional commission and the caller's
 * choice of plan, then the saving and reloading of a plan through portfolio settings and the
 * display formats of amounts. The helper functions build a CommissionPlan with one plan selected
 * or with an extra fixed or additional amount set, and each case table entry names the expectation
 * it checks.
 */
#include <Commissions.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace perennia {
namespace {

// Selects the percent plan: a percentage of the cost, never less than aMinimum.
CommissionPlan PercentPlan(double aPercent, double aMinimum)
{
    CommissionPlan plan;
    plan.percentSelected = true;
    plan.percentPerTransaction = aPercent;
    plan.percentMinimum = aMinimum;
    return plan;
}

// Selects the per-share plan; the cases treat aCents as cents per share, so 500 shares at 1 give
// 5.
CommissionPlan PricePlan(double aCents, double aMinimum)
{
    CommissionPlan plan;
    plan.priceSelected = true;
    plan.pricePerStock = aCents;
    plan.priceMinimum = aMinimum;
    return plan;
}

CommissionPlan FixedPlan(double aAmount)
{
    CommissionPlan plan;
    plan.fixedSelected = true;
    plan.fixedCommission = aAmount;
    return plan;
}

// Sets the fixed amount without selecting the fixed plan, for cases that name it through the mode.
CommissionPlan WithFixed(CommissionPlan aPlan, double aAmount)
{
    aPlan.fixedCommission = aAmount;
    return aPlan;
}

CommissionPlan WithAdditional(CommissionPlan aPlan, double aAmount, AdditionalCommissionType aType)
{
    aPlan.additionalCommission = aAmount;
    aPlan.additionalType = aType;
    return aPlan;
}

TEST(CommissionsTest, ThePlansAndTheAdditionalCommission)
{
    struct Case
    {
        const char *name;
        CommissionPlan plan;
        double stocks;
        double cost;
        int mode;
        double expected;
    };
    const auto cents = AdditionalCommissionType::Cents;
    const auto percent = AdditionalCommissionType::Percent;
    // mode -1 uses the selected plan and 0, 1, 2 name one. Worked: 0.5% of 1000 is 5, under the
    // minimum, so 7; 0.5% of 2000 is 10. 3 cents on top of 5 give 5.03; 3 percent of 1000 on top
    // of 5 give 35. On a sale 0.5% of -2000 is -10, under the minimum, so 7. Percent named with no
    // cost gives 0, with no additional added, while percent selected with no cost gives 7 plus 3
    // cents.
    const Case cases[] = {
        {"percent below the minimum", PercentPlan(0.5, 7), 10, 1000, -1, 7},
        {"percent above the minimum", PercentPlan(0.5, 7), 20, 2000, -1, 10},
        {"price below the minimum", PricePlan(1, 1), 50, 2500, -1, 1},
        {"price above the minimum", PricePlan(1, 1), 500, 25000, -1, 5},
        {"fixed", FixedPlan(9.95), 3, 100, -1, 9.95},
        {"a plan named by the caller", PercentPlan(0.5, 7), 500, 1000, 0, 0},
        {"fixed by name while percent is selected", WithFixed(PercentPlan(0.5, 7), 9.95), 500, 1000, 2, 9.95},
        {"additional cents", WithAdditional(FixedPlan(5), 3, cents), 1, 1000, -1, 5.03},
        {"additional percent", WithAdditional(FixedPlan(5), 3, percent), 1, 1000, -1, 35},
        {"percent by name without cost", WithAdditional(PercentPlan(0.5, 7), 3, cents), 10, 0, 1, 0},
        {"percent selected without cost", WithAdditional(PercentPlan(0.5, 7), 3, cents), 10, 0, -1, 7.03},
        {"a sale: the minimum applies", PercentPlan(0.5, 7), -20, -2000, -1, 7},
        {"no plan selected counts as fixed", WithAdditional(CommissionPlan{}, 50, cents), 1, 1, -1, 0.5},
    };
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so sums like 5 + 0.03 can match.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(CalculateCommissions(c.stocks, c.cost, c.mode, c.plan), c.expected) << c.name;
}

TEST(CommissionsTest, SettingsKeepThePlanWithWholeCentsPerShare)
{
    test::TempFolder temp;
    Workspace workspace(temp.Path(), temp.Path());
    // OpenPortfolio needs the portfolio's folder to exist, so it is made first.
    std::filesystem::create_directories(temp.Path() / "Main");
    workspace.OpenPortfolio("Main");

    CommissionPlan plan = WithAdditional(PercentPlan(0.25, 4.5), 2, AdditionalCommissionType::Percent);
    // A non-whole cents value; reread below it comes back as 2.0, so the plan keeps whole cents
    // per share.
    plan.pricePerStock = 1.6;
    plan.fixedCommission = 6;
    workspace.Portfolio().SetCommissionsCurrency(3);
    // Returns true as the plan differs from the saved settings and is written.
    EXPECT_TRUE(CommissionEditorChanged(workspace, plan));

    PortfolioSettings reread(temp.Path() / "Main");
    const CommissionPlan loaded = LoadCommissionPlan(reread);
    EXPECT_TRUE(loaded.percentSelected);
    EXPECT_FALSE(loaded.priceSelected);
    EXPECT_DOUBLE_EQ(loaded.pricePerStock, 2.0);
    EXPECT_DOUBLE_EQ(loaded.percentPerTransaction, 0.25);
    EXPECT_DOUBLE_EQ(loaded.percentMinimum, 4.5);
    EXPECT_DOUBLE_EQ(loaded.fixedCommission, 6.0);
    EXPECT_EQ(loaded.additionalType, AdditionalCommissionType::Percent);
    // The currency set apart from the plan survives the plan's save unchanged.
    EXPECT_EQ(reread.CommissionsCurrency(), 3) << "the currency is not part of the plan's keys";

    // While a portfolio's settings are put into the editors, their changes are not saved.
    workspace.LoadingSettings = true;
    // With LoadingSettings set, an editor change is refused and returns false; reloading shows the
    // percent plan still saved, not the fixed one.
    EXPECT_FALSE(CommissionEditorChanged(workspace, FixedPlan(1)));
    workspace.Portfolio().Reload();
    EXPECT_TRUE(LoadCommissionPlan(workspace.Portfolio()).percentSelected);
}

TEST(CommissionsTest, DisplayFormats)
{
    // One format per currency index 0 to 7; indices 6 and 7 give the same format as index 0.
    const char *expected[] = {"$,0.00", "€,0.00", "£,0.00", "₪,0.00", "C,0.00", "¥,0.00", "$,0.00", "$,0.00"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CurrencyAmountFormat(i), expected[i]) << i;
    EXPECT_EQ(AdditionalCommissionFormat(AdditionalCommissionType::Cents), ",0.00c");
    EXPECT_EQ(AdditionalCommissionFormat(AdditionalCommissionType::Percent), ",0.00%");
}

} // namespace
} // namespace perennia
