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

} // namespace perennia
