#pragma once

#include "FieldDef.h"
#include "GridView.h"

#include <string_view>
#include <vector>

namespace perennia {

// A filter written in the dataset filter language, read back into the criteria a list's filter holds, so
// that it can be shown, stored and applied as one set in the filter window: conditions "field op value"
// (= <> < <= > >=), "field IS [NOT] NULL", "field [NOT] IN (values)", "field [NOT] LIKE 'pattern'",
// joined with AND and OR and grouped with parentheses. Field names are matched without regard to case and
// take the dataset's spelling; values take the field's type (a date as its settings day number).
// Throws FilterError with a clear message for anything else (functions, NOT before a group, a field the
// dataset does not have, a value the field cannot hold).
FilterCriteria ParseCriteria(std::string_view aExpression, const std::vector<FieldDef> &aFields);

// One condition as the filter window holds it while it is typed: the field, the comparison and the texts
// of its value (value2: the upper bound of "between"; value: the comma list of "in").
struct ConditionDraft
{
    std::string field;
    FilterOperator op = FilterOperator::Equal;
    std::string value;
    std::string value2;
    friend bool operator==(const ConditionDraft &, const ConditionDraft &) = default;
};

// The texts a condition is edited as.
ConditionDraft DraftOf(const FilterCondition &aCondition);
// The condition a draft gives for aField: numbers with "." as decimal separator (whole numbers for
// whole-number fields), dates yyyy-mm-dd, True or False, texts as they are typed; the texts of a list are
// separated by commas and trimmed. Throws FilterError with a message naming the field for a text that is no
// value of it, or a missing value.
FilterCondition ConditionFromDraft(const ConditionDraft &aDraft, const FieldDef &aField,
                                   std::string aDisplayName);

} // namespace perennia
