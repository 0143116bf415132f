#pragma once

#include "FieldDef.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class FilterError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A dataset filter expression, parsed once against a field list and evaluated per record.
//
// The language: field names (matched without regard to case), quoted strings ('it''s' or "x"), numbers,
// True/False; comparisons = <> < > <= >=; and, or, not, parentheses; IS NULL / IS NOT NULL;
// IN (list); LIKE with % and _; the functions year(f), month(f), day(f), upper(f), lower(f).
// Dates compare with numbers as days since 1899-12-30 (time of day as fraction), the day numbers the
// settings files use. Strings compare without regard to letter case. A comparison with an empty field is
// false (use IS NULL).
class FilterExpression
{
public:
    // Throws FilterError with a message that names what is wrong and where.
    static FilterExpression Parse(std::string_view aText, const std::vector<FieldDef> &aFields);

    FilterExpression(FilterExpression &&) noexcept;
    FilterExpression &operator=(FilterExpression &&) noexcept;
    ~FilterExpression();

    bool Matches(const std::vector<Value> &aRecord) const;
    const std::string &Text() const { return text_; }

    struct Node;

private:
    FilterExpression(std::string aText, std::unique_ptr<Node> aRoot);

    std::string text_;
    std::unique_ptr<Node> root_;
};

} // namespace perennia
