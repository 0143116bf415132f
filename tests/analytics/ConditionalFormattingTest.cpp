/*
 * Tests conditional formatting: rules in the workspace's rules dataset set a colour in the
 * coloring field of holdings rows (target "P") and screener rows (target "W"), with -1 for no
 * colour. The fixture opens a new portfolio in a temporary folder and fills three holdings and
 * four screener rows with dividend yields. Rule stores a rule through StoreRuleCondition, as the
 * rules window does, and can drop the coded criteria so that only the condition's text remains.
 * Colours reads the coloring per ticker from a dataset in memory, and Stored reloads a dataset
 * from its file, so each test checks both what is shown and what was saved.
 */
#include "ConditionalFormatting.h"

#include <DataFiles.h>
#include <Dataset.h>
#include <FilterExpression.h>
#include <Schema.h>
#include <Workspace.h>

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <map>

namespace perennia {
namespace {

using test::Add;

constexpr int64_t kRed = 0x0000FF;
constexpr int64_t kGreen = 0x00FF00;
constexpr int64_t kBlue = 0xFF0000;

// Builds criteria of one condition; the three trailing members of the condition are left empty.
FilterCriteria Condition(std::string aField, FilterOperator aOp, Value aValue)
{
    FilterCriteria criteria;
    criteria.conditions.push_back({std::move(aField), aOp, std::move(aValue), {}, {}, {}});
    return criteria;
}

class ConditionalFormattingTest : public ::testing::Test
{
protected:
    ConditionalFormattingTest()
        : workspace_(temp_.Path(), temp_.Path())
    {
        test::OpenNewPortfolio(workspace_, "Income");
        for (const auto &[ticker, yield, stocks] :
             {std::tuple{"KO", 3.0, 10.0}, std::tuple{"PG", 2.5, 5.0}, std::tuple{"T", 6.5, 20.0}})
            Add(workspace_.cds, {{"ticker", ticker}, {"dividend_yield", yield}, {"stocks", stocks}});
        for (const auto &[ticker, yield] :
             {std::pair{"KO", 3.0}, std::pair{"MO", 8.0}, std::pair{"O", 5.5}, std::pair{"XOM", 3.4}})
            Add(workspace_.cdsScreener, {{"ticker", ticker}, {"dividend_yield", yield}});
    }

    // A rule with its condition stored as the rules' window stores it, or only as text when aCodeToo is
    // false (rules loaded from a file another way).
    void Rule(std::string_view aTarget, const FilterCriteria &aCriteria, int64_t aColour,
              bool aCodeToo = true)
    {
        // A rule is appended, filled and posted in that order; StoreRuleCondition writes the
        // condition's text, caption and code into the same pending record.
        Dataset &rules = workspace_.cdsConditionalFormatting;
        rules.Append();
        rules.Set("target", std::string(aTarget));
        rules.Set("color", aColour);
        StoreRuleCondition(rules, aCriteria);
        // Clearing FilterCode leaves a rule that can only be applied by parsing its FilterText.
        if (!aCodeToo)
            rules.SetNull("FilterCode");
        rules.Post();
    }

    // Walks the visible records with MoveTo, so the dataset's current row is moved; a ticker seen
    // twice keeps the colour of its last row.
    std::map<std::string, int64_t> Colours(Dataset &aDataset)
    {
        std::map<std::string, int64_t> colours;
        for (std::size_t i = 0; i < aDataset.RecordCount(); ++i) {
            aDataset.MoveTo(i);
            colours[aDataset.AsString("ticker")] = aDataset.AsInteger("coloring");
        }
        return colours;
    }

    // What the files hold afterwards.
    std::map<std::string, int64_t> Stored(std::string_view aDatasetName)
    {
        // A fresh dataset from the schema is filled from the file the workspace keeps for that
        // dataset; FileTest::Exists expects the file to be there.
        const auto dataset = MakeDataset(aDatasetName);
        LoadPersistentDataset(workspace_.FileOf(workspace_.Get(aDatasetName)), *dataset, FileTest::Exists);
        return Colours(*dataset);
    }

    test::TempFolder temp_;
    Workspace workspace_;
};

// Holdings: KO's yield of 3 meets the first rule (red), T meets it too but the later ticker rule
// makes it green, PG's 2.5 matches nothing. Screener: MO's 8 and O's 5.5 are above 5 (blue), then
// the text-only rule turns O red. The rule with no condition and the one with colour 0 change
// nothing, so KO in the screener stays -1.
TEST_F(ConditionalFormattingTest, RulesApplyInRecordOrderAndTheLaterOneWins)
{
    Rule("P", Condition("dividend_yield", FilterOperator::GreaterOrEqual, 3.0), kRed);
    Rule("P", Condition("ticker", FilterOperator::Equal, Value("T")), kGreen);
    Rule("W", Condition("dividend_yield", FilterOperator::Greater, 5.0), kBlue);
    Rule("W", Condition("ticker", FilterOperator::Equal, Value("O")), kRed, false);
    // Skipped: no condition, colour 0.
    Rule("W", {}, kGreen);
    Rule("W", Condition("ticker", FilterOperator::Equal, Value("KO")), 0);

    // Where the lists stood, and a filter left on a dataset, do not count.
    workspace_.cds.MoveTo(1);
    workspace_.cdsScreener.SetFilter("ticker = 'XOM'");
    // false applies the rules; passing true, as done at the end, sets every colour back to -1.
    const ColouringOutcome outcome = SetupColoring(workspace_, false);

    const std::map<std::string, int64_t> holdings{{"KO", kRed}, {"PG", -1}, {"T", kGreen}};
    const std::map<std::string, int64_t> screener{{"KO", -1}, {"MO", kBlue}, {"O", kRed}, {"XOM", -1}};
    EXPECT_TRUE(outcome.problems.empty());
    // Only rows given a colour are counted: KO and T among holdings, MO and O in the screener.
    EXPECT_EQ(outcome.colouredHoldings, 2u);
    EXPECT_EQ(outcome.colouredScreener, 2u);
    EXPECT_EQ(Colours(workspace_.cds), holdings);
    EXPECT_EQ(Colours(workspace_.cdsScreener), screener);
    // The XOM filter set before the run is no longer in place afterwards.
    EXPECT_FALSE(workspace_.cdsScreener.Filtered());
    EXPECT_EQ(Stored("cds"), holdings);
    EXPECT_EQ(Stored("cdsScreener"), screener);
    const auto rules = MakeDataset("cdsConditionalFormatting");
    LoadPersistentDataset(workspace_.FileOf(workspace_.cdsConditionalFormatting), *rules, FileTest::Exists);
    // All six rules are still saved, the two that were skipped included.
    EXPECT_EQ(rules->RecordCount(), 6u);

    // "click here": every colour back to -1.
    SetupColoring(workspace_, true);
    for (Dataset *dataset : {&workspace_.cds, &workspace_.cdsScreener})
        for (const auto &[ticker, colour] : Colours(*dataset))
            EXPECT_EQ(colour, -1) << ticker;
    EXPECT_EQ(Stored("cds").at("KO"), -1);
}

TEST_F(ConditionalFormattingTest, ALongConditionIsAppliedFromItsStoredCriteria)
{
    FilterCriteria many;
    FilterCondition in{"ticker", FilterOperator::InList, {}, {}, {}, {}};
    // 61 listed values make the expression longer than the 255 characters FilterText holds.
    for (int i = 0; i < 60; ++i)
        in.values.push_back(Value("LONGTICKER" + std::to_string(i)));
    in.values.push_back(Value("MO"));
    many.conditions.push_back(in);
    ASSERT_GT(many.Expression().size(), 255u);
    Rule("W", many, kGreen);
    const Dataset &rules = workspace_.cdsConditionalFormatting;
    EXPECT_EQ(rules.AsString("FilterText").size(), 255u);
    // The stored text is cut to 255 characters and no longer parses.
    EXPECT_THROW(FilterExpression::Parse(rules.AsString("FilterText"), workspace_.cdsScreener.Fields()),
                 FilterError);

    // The rule still applies because its criteria are read from the stored code rather than the
    // cut text.
    const ColouringOutcome outcome = SetupColoring(workspace_, false);
    EXPECT_TRUE(outcome.problems.empty());
    EXPECT_EQ(Colours(workspace_.cdsScreener).at("MO"), kGreen);
    EXPECT_EQ(outcome.colouredScreener, 1u);
}

TEST_F(ConditionalFormattingTest, ARuleThatCannotBeAppliedIsNamedAndTheOthersStillApply)
{
    Rule("W", Condition("ticker", FilterOperator::Equal, Value("MO")), kGreen);
    Dataset &rules = workspace_.cdsConditionalFormatting;
    // This rule has only a text, naming a field the datasets do not have, and no code to fall back
    // on.
    rules.Append();
    rules.Set("target", "P");
    rules.Set("color", kRed);
    rules.Set("FilterText", "no_such_field > 1");
    rules.Set("FilterCaption", "broken");
    rules.Post();

    // CheckColouringRules reports the broken rule before anything is applied.
    EXPECT_EQ(CheckColouringRules(workspace_).size(), 1u);
    const ColouringOutcome outcome = SetupColoring(workspace_, false);
    ASSERT_EQ(outcome.problems.size(), 1u);
    // rfind at position 0 tests for a prefix: the message names the rule by its position counted
    // from 1 and by its caption.
    EXPECT_EQ(outcome.problems[0].rfind("The rule 2 (broken) cannot be applied: ", 0), 0u)
        << outcome.problems[0];
    EXPECT_EQ(Colours(workspace_.cdsScreener).at("MO"), kGreen);
}

TEST_F(ConditionalFormattingTest, ReplayStoresEveryConditionWithTheListsColumnCaptions)
{
    // A rule loaded with only its text: the replay reads it and stores caption, text and criteria.
    Dataset &rules = workspace_.cdsConditionalFormatting;
    rules.Append();
    rules.Set("target", "W");
    rules.Set("color", kBlue);
    rules.Set("FilterText", "dividend_yield > 5");
    rules.Post();

    // The replay parses the text-only rule and writes back its caption and code, besides
    // colouring.
    const ColouringOutcome outcome = ReapplyConditionalFormatting(workspace_);
    EXPECT_TRUE(outcome.problems.empty());
    rules.First();
    // The caption is built from the screener list's caption for the dividend_yield column rather
    // than from the field name.
    const std::string column = ScreenerList().columns[*ScreenerList().FindColumn("dividend_yield")].caption;
    EXPECT_EQ(rules.AsString("FilterCaption"), column + " > 5");
    EXPECT_FALSE(rules.IsNullField("FilterCode"));
    EXPECT_EQ(RuleCriteria(rules, workspace_.cdsScreener.Fields()).Caption(), column + " > 5");
    EXPECT_EQ(Colours(workspace_.cdsScreener),
              (std::map<std::string, int64_t>{{"KO", -1}, {"MO", kBlue}, {"O", kBlue}, {"XOM", -1}}));
}

} // namespace
} // namespace perennia
