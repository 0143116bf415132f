#pragma once

#include "ListColumns.h"

#include <FieldDef.h>
#include <GridView.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Dataset;
class Workspace;

// The colouring rules of cdsConditionalFormatting: each record a condition on the holdings (target "P") or
// on the screener (any other target, "W") with a colour; every record that matches gets the colour in its
// coloring field, the later rule winning where two match.

inline constexpr std::string_view kPortfolioTarget = "P";
inline constexpr std::string_view kScreenerTarget = "W";

// The list whose rows a rule's target colours: My Assets for "P", the screener for anything else.
ListDescription RuleTargetList(std::string_view aTarget);
// "Portfolio" for "P", "Screener" for anything else, as the rules' window shows them.
std::string RuleTargetCaption(std::string_view aTarget);

// Gives every condition the caption of its field's column in aList, as the list's filter window names
// them, so that the same filter reads the same wherever it was made.
void NameFieldsAsColumns(FilterCriteria &aCriteria, const ListDescription &aList);

// The condition of the rules dataset's current record: none when its FilterText is empty; else the
// stored criteria of FilterCode, or, when that is empty, FilterText read back in aFields (the target
// dataset's fields). Throws FilterError when the stored condition cannot be read.
FilterCriteria RuleCriteria(const Dataset &aRules, const std::vector<FieldDef> &aFields);

// Stores a list's filter as the condition of the rule being edited or inserted: FilterCaption, FilterText
// (both cut to what their fields hold) and FilterCode (the criteria's stored bytes, which are what is
// applied when the text had to be cut). Nothing when the rule is not being edited or the filter is empty.
// Returns whether it stored the condition.
bool StoreRuleCondition(Dataset &aRules, const FilterCriteria &aCriteria);

struct ColouringOutcome
{
    // One text for each rule that was skipped because its condition cannot be applied.
    std::vector<std::string> problems;
    // How many records of cds and of cdsScreener have a colour now.
    std::size_t colouredHoldings = 0;
    std::size_t colouredScreener = 0;
};

// The rules that cannot be applied, one text each, without changing anything.
std::vector<std::string> CheckColouringRules(Workspace &aWorkspace);

// SetupColoring: posts a pending edit of the rules and saves them; sets coloring to -1 on every record of
// cds and cdsScreener and, unless aInitializeOnly, applies the rules in record order (a rule without a
// condition or with colour 0 is skipped, and so is one whose condition cannot be applied); then, also after
// an error, takes both datasets' filters off, returns to their current records and saves both.
ColouringOutcome SetupColoring(Workspace &aWorkspace, bool aInitializeOnly);

// ReapplyConditionalFormatting: every rule's condition is read again and stored back with the captions of
// its list's columns (a rule that cannot be read is left as it is), then SetupColoring(false). Without
// rules nothing happens.
ColouringOutcome ReapplyConditionalFormatting(Workspace &aWorkspace);

} // namespace perennia
