/*
 * Reads conditional-formatting rules from the workspace, applies their colours to the holdings and
 * screener datasets, and writes rule conditions back. ReadRules parses each usable rule record
 * into a FilterExpression over its target dataset's fields and collects texts for the rules that
 * fail. Colour tests those rules against every record and merges the resulting colours into the
 * `coloring` field in one batch. SetupColoring posts and saves the rules, colours both datasets
 * under restore guards, and then saves them. ReapplyConditionalFormatting first rewrites each
 * rule's stored caption, text and code with column names, then calls SetupColoring.
 */
#include "ConditionalFormatting.h"

#include "DatasetScopes.h"

#include <CriteriaParser.h>
#include <Dataset.h>
#include <FilterExpression.h>
#include <Text.h>
#include <Workspace.h>

#include <memory>
#include <utility>

namespace perennia {

namespace {

constexpr std::size_t kConditionTextLength = 255;

bool IsPortfolioTarget(std::string_view aTarget)
{
    return aTarget == kPortfolioTarget;
}

// The first aCount characters of UTF-8 text, never cutting a character in two.
std::string FirstCharacters(std::string_view aText, std::size_t aCount)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < aText.size(); ++i) {
        // UTF-8 continuation bytes look like 10xxxxxx, and every other byte starts a character.
        // Example: "héllo" with aCount 2 finds its third start at byte 3 and returns "hé".
        const bool startsCharacter = (static_cast<unsigned char>(aText[i]) & 0xC0) != 0x80;
        if (startsCharacter && characters++ == aCount)
            return std::string(aText.substr(0, i));
    }
    return std::string(aText);
}

// A parsed rule: which dataset it colours (the holdings when portfolio is true), the colour it
// sets, and its condition bound to that dataset's fields.
struct Rule
{
    bool portfolio = false;
    int64_t colour = 0;
    FilterExpression condition;
};

std::string RuleName(std::size_t aPlace, const Dataset &aRules)
{
    const std::string caption = aRules.AsString("FilterCaption");
    // The place is shown counting from 1. The caption is read from the current record, so the
    // cursor must be on this rule.
    return "The rule " + std::to_string(aPlace + 1) + (caption.empty() ? "" : " (" + caption + ")");
}

// The rules that apply, in record order, and the texts of those that cannot be applied. The dataset's
// cursor moves.
std::vector<Rule> ReadRules(Workspace &aWorkspace, std::vector<std::string> &aProblems)
{
    Dataset &rules = aWorkspace.cdsConditionalFormatting;
    std::vector<Rule> read;
    for (std::size_t place = 0; place < rules.RecordCount(); ++place) {
        rules.MoveTo(place);
        // A rule with blank text or colour 0 is skipped without being reported as a problem.
        if (Trim(rules.AsString("FilterText")).empty() || rules.AsInteger("color") == 0)
            continue;
        const bool portfolio = IsPortfolioTarget(rules.AsString("target"));
        const Dataset &target = portfolio ? aWorkspace.cds : aWorkspace.cdsScreener;
        try {
            // A null or empty FilterCode falls back to FilterText.
            const std::string code
                = rules.IsNullField("FilterCode") ? std::string() : rules.GetText("FilterCode");
            // A text cut to its field's length is no filter: the stored criteria are what counts.
            const std::string expression = code.empty() ? rules.AsString("FilterText")
                                                        : FilterCriteria::Deserialize(code).Expression();
            read.push_back(
                {portfolio, rules.AsInteger("color"), FilterExpression::Parse(expression, target.Fields())});
        } catch (const FilterError &error) {
            // Only a FilterError is caught. The failing rule is reported, and the remaining rules
            // are still read.
            aProblems.push_back(RuleName(place, rules) + " cannot be applied: " + error.what());
        }
    }
    return read;
}

// Sets coloring on every record of aDataset as aRules give it, in one change of the dataset.
std::size_t Colour(Dataset &aDataset, const std::vector<Rule> &aRules, bool aPortfolio)
{
    // The filter is cleared so that every record is coloured, not only the ones it lets through.
    aDataset.ClearFilter();
    const int colouring = aDataset.FieldIndex("coloring");
    const int identity = aDataset.FieldIndex("ID");
    // Without a coloring or ID field, nothing is coloured and 0 is returned.
    if (colouring < 0 || identity < 0)
        return 0;
    std::vector<std::pair<int64_t, Value>> changes;
    std::size_t coloured = 0;
    for (std::size_t place = 0; place < aDataset.RecordCount(); ++place) {
        const Dataset::Record &record = aDataset.RecordAt(place);
        const auto *id = std::get_if<int64_t>(&record[static_cast<std::size_t>(identity)]);
        // The merge is keyed by ID, so a record without an integer ID is left alone.
        if (id == nullptr)
            continue;
        int64_t colour = -1;
        // Rules are tested in order and the last match wins. When nothing matches, the colour
        // stays -1 and is written too, so a record that matched before loses its colour.
        for (const Rule &rule : aRules)
            if (rule.portfolio == aPortfolio && rule.condition.Matches(record))
                colour = rule.colour;
        coloured += colour != -1 ? 1 : 0;
        const Value &stored = record[static_cast<std::size_t>(colouring)];
        const auto *current = std::get_if<int64_t>(&stored);
        // Only records whose stored colour differs, or is not an integer, go into the change list,
        // so an unchanged dataset is not merged at all.
        if (current == nullptr || *current != colour)
            changes.emplace_back(*id, Value(colour));
    }
    if (!changes.empty())
        aDataset.MergeRecords("coloring", changes, {}, aDataset.NextId());
    return coloured;
}

} // namespace

ListDescription RuleTargetList(std::string_view aTarget)
{
    // Any target other than the portfolio one, an empty one included, means the screener.
    return IsPortfolioTarget(aTarget) ? MyAssetsList() : ScreenerList();
}

std::string RuleTargetCaption(std::string_view aTarget)
{
    return IsPortfolioTarget(aTarget) ? "Portfolio" : "Screener";
}

void NameFieldsAsColumns(FilterCriteria &aCriteria, const ListDescription &aList)
{
    for (FilterCondition &condition : aCriteria.conditions) {
        // A field that is no column of the list gets an empty display name. Nested groups are
        // handled by the recursion below.
        const std::optional<std::size_t> column = aList.FindColumn(condition.field);
        condition.displayName = column ? aList.columns[*column].caption : std::string();
    }
    for (FilterCriteria &group : aCriteria.groups)
        NameFieldsAsColumns(group, aList);
}

FilterCriteria RuleCriteria(const Dataset &aRules, const std::vector<FieldDef> &aFields)
{
    const std::string text = aRules.AsString("FilterText");
    // Blank text gives empty criteria even when a code is stored.
    if (Trim(text).empty())
        return {};
    const std::string code = aRules.IsNullField("FilterCode") ? std::string() : aRules.GetText("FilterCode");
    if (!code.empty())
        return FilterCriteria::Deserialize(code);
    return ParseCriteria(text, aFields);
}

bool StoreRuleCondition(Dataset &aRules, const FilterCriteria &aCriteria)
{
    // The rules dataset must be in an editing state. In Browse, or with empty criteria, nothing is
    // written and false is returned.
    if (aRules.State() == DatasetState::Browse || aCriteria.IsEmpty())
        return false;
    aRules.Set("FilterCaption", FirstCharacters(aCriteria.Caption(), kConditionTextLength));
    aRules.Set("FilterText", FirstCharacters(aCriteria.Expression(), kConditionTextLength));
    // The whole criteria are kept in FilterCode, so cutting the caption and text to 255 characters
    // loses nothing of the condition.
    aRules.Set("FilterCode", Value(Blob{aCriteria.Serialize()}));
    return true;
}

std::vector<std::string> CheckColouringRules(Workspace &aWorkspace)
{
    Dataset &rules = aWorkspace.cdsConditionalFormatting;
    // ReadRules moves the cursor, so it runs inside a PositionScope on the rules. Only the problem
    // texts are kept; the parsed rules are dropped.
    PositionScope position(rules);
    std::vector<std::string> problems;
    ReadRules(aWorkspace, problems);
    return problems;
}

ColouringOutcome SetupColoring(Workspace &aWorkspace, bool aInitializeOnly)
{
    Dataset &rules = aWorkspace.cdsConditionalFormatting;
    // A pending edit is posted before the rules are saved.
    if (rules.State() != DatasetState::Browse)
        rules.Post();
    aWorkspace.Save(rules);

    ColouringOutcome outcome;
    Dataset &holdings = aWorkspace.cds;
    Dataset &screener = aWorkspace.cdsScreener;
    {
        std::vector<Rule> read;
        // With aInitializeOnly the rule list stays empty, so Colour writes -1 to every record with
        // an ID whose colour differs.
        if (!aInitializeOnly) {
            PositionScope rulePosition(rules);
            read = ReadRules(aWorkspace, outcome.problems);
        }
        // Whatever happens below, the datasets end unfiltered at their records and are saved.
        struct Restore
        {
            Dataset &dataset;
            std::unique_ptr<PositionScope> position;
            std::unique_ptr<ControlsScope> controls;
            Dataset::EventSuspension events;
            explicit Restore(Dataset &aDataset)
                : dataset(aDataset)
                , position(std::make_unique<PositionScope>(aDataset))
                , controls(std::make_unique<ControlsScope>(aDataset))
                , events(aDataset)
            {}
            // The body clears the filter and restores the position first. The event suspension and
            // controls scope end afterwards, as the members are destroyed in reverse order.
            ~Restore()
            {
                dataset.ClearFilter();
                position.reset();
            }
        };
        // Both guards end at the closing brace below, so the datasets are restored before they are
        // saved.
        const Restore restoreHoldings(holdings);
        const Restore restoreScreener(screener);
        outcome.colouredHoldings = Colour(holdings, read, true);
        outcome.colouredScreener = Colour(screener, read, false);
    }
    aWorkspace.Save(holdings);
    aWorkspace.Save(screener);
    return outcome;
}

ColouringOutcome ReapplyConditionalFormatting(Workspace &aWorkspace)
{
    Dataset &rules = aWorkspace.cdsConditionalFormatting;
    if (rules.State() != DatasetState::Browse)
        rules.Post();
    // With no rules, nothing is coloured and colours already stored stay as they are.
    if (rules.IsEmpty())
        return {};
    {
        const PositionScope position(rules);
        for (std::size_t place = 0; place < rules.RecordCount(); ++place) {
            rules.MoveTo(place);
            const std::string target = rules.AsString("target");
            const Dataset &dataset = IsPortfolioTarget(target) ? aWorkspace.cds : aWorkspace.cdsScreener;
            FilterCriteria criteria;
            try {
                criteria = RuleCriteria(rules, dataset.Fields());
            } catch (const FilterError &) {
                continue; // SetupColoring names it
            }
            if (criteria.IsEmpty())
                continue;
            NameFieldsAsColumns(criteria, RuleTargetList(target));
            // Each rule is edited and posted on its own, so StoreRuleCondition finds it outside
            // Browse.
            rules.Edit();
            StoreRuleCondition(rules, criteria);
            rules.Post();
        }
    }
    return SetupColoring(aWorkspace, false);
}

} // namespace perennia
