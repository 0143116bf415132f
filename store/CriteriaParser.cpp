/*
 * Reads a text filter such as Price > 10 AND (Name LIKE 'A%' OR Code IN (1, 2)) into a
 * FilterCriteria tree. Parser tokenizes lazily, keeping one lookahead token in token_, and
 * descends through Or, And, Factor, Condition and Literal. Along the way it checks every field
 * name and the type of every literal against the FieldDef list. Any problem throws FilterError
 * naming the 1-based character where the current token starts. ConditionFromDraft and DraftOf
 * convert single conditions to and from the text fields of a ConditionDraft, and ParseCriteria
 * follows parsing with a check through FilterExpression.
 */
#include "CriteriaParser.h"

#include "Calendar.h"
#include "FilterExpression.h"
#include "Text.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace perennia {

namespace {

// End marks the end of the text and is also the kind of the token before anything is read.
enum class Kind { End, Word, Text, Number, Open, Close, Comma, Operator };

struct Token
{
    Kind kind = Kind::End;
    std::string text;
    // Offset of the token's first character; Fail reports it plus one.
    std::size_t at = 0;
};

// text_ and fields_ are referenced, not copied, so both must outlive the parser; FieldNamed also
// returns references into fields_.
class Parser
{
public:
    Parser(std::string_view aText, const std::vector<FieldDef> &aFields)
        : text_(aText)
        , fields_(aFields)
    {
        // Loads the first token. Every grammar method expects token_ to be the next unread token
        // and leaves it on the first token it did not use.
        Advance();
    }

    FilterCriteria Parse()
    {
        // Any token left after a complete expression fails, such as the stray ")" in "a = 1)".
        FilterCriteria criteria = Or();
        if (token_.kind != Kind::End)
            Fail("cannot continue here");
        return criteria;
    }

private:
    [[noreturn]] void Fail(const std::string &aWhat) const
    {
        throw FilterError("The filter \"" + std::string(text_) + "\" " + aWhat + " (at character "
                          + std::to_string(token_.at + 1) + ").");
    }

    bool IsWord(std::string_view aWord) const
    {
        return token_.kind == Kind::Word && EqualsNoCase(token_.text, aWord);
    }

    void Advance()
    {
        // Only spaces and tabs separate tokens.
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
        token_ = Token{Kind::End, {}, pos_};
        if (pos_ >= text_.size())
            return;
        const char c = text_[pos_];
        if (c == '(' || c == ')' || c == ',') {
            token_.kind = c == '(' ? Kind::Open : c == ')' ? Kind::Close : Kind::Comma;
            ++pos_;
            return;
        }
        if (c == '\'' || c == '"') {
            token_.kind = Kind::Text;
            ++pos_;
            while (true) {
                if (pos_ >= text_.size())
                    Fail("has a text that is not closed");
                // A doubled quote inside the quotes stands for one, so 'it''s' reads as it's. The
                // other quote character needs no doubling.
                if (text_[pos_] == c) {
                    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == c) {
                        token_.text += c;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    return;
                }
                token_.text += text_[pos_++];
            }
        }
        if (c == '=' || c == '<' || c == '>') {
            token_.kind = Kind::Operator;
            token_.text = c;
            ++pos_;
            // Only "<=", "<>" and ">=" take a second character. "=" always stands alone, so "=>"
            // reads as "=" followed by ">".
            if (pos_ < text_.size() && c != '=' && (text_[pos_] == '=' || (c == '<' && text_[pos_] == '>')))
                token_.text += text_[pos_++];
            return;
        }
        const auto isDigit = [](char aChar) {
            return aChar >= '0' && aChar <= '9';
        };
        if (isDigit(c) || c == '-' || c == '.') {
            token_.kind = Kind::Number;
            // Takes digits, dots and exponent letters, and a sign only first or right after e or
            // E, so "-1.5e-3" is one token. The text is checked only when Literal converts it, so
            // a bare "-" fails there.
            while (
                pos_ < text_.size()
                && (isDigit(text_[pos_]) || text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E'
                    || ((text_[pos_] == '-' || text_[pos_] == '+')
                        && (token_.text.empty() || token_.text.back() == 'e' || token_.text.back() == 'E'))))
                token_.text += text_[pos_++];
            return;
        }
        const auto isWordChar = [&](char aChar) {
            return (aChar >= 'a' && aChar <= 'z') || (aChar >= 'A' && aChar <= 'Z') || isDigit(aChar)
                   || aChar == '_';
        };
        // Words are letters, digits and underscores; a digit in first place makes a number token
        // instead.
        if (!isWordChar(c))
            Fail("holds a character it cannot use");
        token_.kind = Kind::Word;
        while (pos_ < text_.size() && isWordChar(text_[pos_]))
            token_.text += text_[pos_++];
    }

    // AND binds closer than OR: "a OR b AND c" is a or (b and c).
    FilterCriteria Or()
    {
        // Collects the OR-separated terms. A single term is returned as it is, so no one-member OR
        // group is made.
        std::vector<FilterCriteria> terms{And()};
        while (IsWord("or")) {
            Advance();
            terms.push_back(And());
        }
        if (terms.size() == 1)
            return std::move(terms[0]);
        FilterCriteria any;
        any.join = FilterJoin::Or;
        // Join flattens OR terms: "a=1 OR (b=2 OR c=3)" gives one OR group of three conditions.
        for (FilterCriteria &term : terms)
            Join(any, std::move(term));
        return any;
    }

    FilterCriteria And()
    {
        FilterCriteria all;
        Join(all, Factor());
        while (IsWord("and")) {
            Advance();
            Join(all, Factor());
        }
        // A lone parenthesised group, as in "(a=1 OR b=2)", is returned itself instead of wrapped
        // in an outer group.
        if (all.conditions.empty() && all.groups.size() == 1)
            return std::move(all.groups[0]);
        return all;
    }

    // Puts aPart into aInto: a single condition or a group of the same join as it is, else as a group.
    static void Join(FilterCriteria &aInto, FilterCriteria aPart)
    {
        // A part with one member means the same under either join, so its member moves up. A
        // multi-member part with a different join stays nested.
        const bool single = aPart.conditions.size() + aPart.groups.size() == 1;
        if (single || aPart.join == aInto.join) {
            for (FilterCondition &condition : aPart.conditions)
                aInto.conditions.push_back(std::move(condition));
            for (FilterCriteria &group : aPart.groups)
                aInto.groups.push_back(std::move(group));
        } else {
            aInto.groups.push_back(std::move(aPart));
        }
    }

    FilterCriteria Factor()
    {
        // Parentheses restart at Or, so any expression can be nested.
        if (token_.kind == Kind::Open) {
            Advance();
            FilterCriteria inner = Or();
            if (token_.kind != Kind::Close)
                Fail("misses a closing parenthesis");
            Advance();
            return inner;
        }
        FilterCriteria single;
        single.conditions.push_back(Condition());
        return single;
    }

    const FieldDef &FieldNamed()
    {
        if (token_.kind != Kind::Word)
            Fail("needs a field name here");
        // Names match without regard to case, and the first field that matches wins. The condition
        // keeps the field's own spelling.
        for (const FieldDef &field : fields_) {
            if (EqualsNoCase(field.name, token_.text)) {
                Advance();
                return field;
            }
        }
        // Fail never returns, so no return is needed after the loop.
        Fail("names no field of the list: \"" + token_.text + "\"");
    }

    FilterCondition Condition()
    {
        const FieldDef &field = FieldNamed();
        FilterCondition condition;
        condition.field = field.name;
        // "x IS NULL" and "x IS NOT NULL" become IsBlank and IsNotBlank, with no value.
        if (IsWord("is")) {
            Advance();
            bool negated = false;
            if (IsWord("not")) {
                negated = true;
                Advance();
            }
            if (!IsWord("null"))
                Fail("needs NULL after IS");
            Advance();
            condition.op = negated ? FilterOperator::IsNotBlank : FilterOperator::IsBlank;
            return condition;
        }
        // NOT is allowed only before IN or LIKE; "x NOT = 1" fails below.
        bool negated = false;
        if (IsWord("not")) {
            negated = true;
            Advance();
        }
        if (IsWord("in")) {
            Advance();
            if (token_.kind != Kind::Open)
                Fail("needs a list in parentheses after IN");
            Advance();
            while (true) {
                // Each item is converted for the field's type. A trailing comma fails because
                // Literal then meets ")".
                condition.values.push_back(Literal(field));
                if (token_.kind == Kind::Comma) {
                    Advance();
                    continue;
                }
                if (token_.kind != Kind::Close)
                    Fail("misses a closing parenthesis");
                Advance();
                break;
            }
            condition.op = negated ? FilterOperator::NotInList : FilterOperator::InList;
            return condition;
        }
        if (IsWord("like")) {
            Advance();
            if (token_.kind != Kind::Text)
                Fail("needs a quoted pattern after LIKE");
            // The pattern is kept as text and is not checked against the field's type.
            condition.value = token_.text;
            Advance();
            condition.op = negated ? FilterOperator::NotLike : FilterOperator::Like;
            return condition;
        }
        if (negated || token_.kind != Kind::Operator)
            Fail("needs a comparison after \"" + field.name + "\"");
        const std::string op = token_.text;
        Advance();
        // Advance produces only six operator texts, so the last branch means ">=".
        condition.op = op == "="    ? FilterOperator::Equal
                       : op == "<>" ? FilterOperator::NotEqual
                       : op == "<"  ? FilterOperator::Less
                       : op == "<=" ? FilterOperator::LessOrEqual
                       : op == ">"  ? FilterOperator::Greater
                                    : FilterOperator::GreaterOrEqual;
        condition.value = Literal(field);
        return condition;
    }

    Value Literal(const FieldDef &aField)
    {
        Value value;
        if (token_.kind == Kind::Text) {
            // Quoted text compares only with String fields.
            if (aField.type != FieldType::String)
                Fail("compares \"" + aField.name + "\" with a text");
            value = token_.text;
        } else if (token_.kind == Kind::Number) {
            double number = 0;
            const auto [end, error]
                = std::from_chars(token_.text.data(), token_.text.data() + token_.text.size(), number);
            if (error != std::errc() || end != token_.text.data() + token_.text.size()
                || !std::isfinite(number))
                Fail("holds a number it cannot read: \"" + token_.text + "\"");
            switch (aField.type) {
            case FieldType::Id:
            case FieldType::Integer:
                // Only whole numbers up to 9e15 in size are allowed, which stays below 2^53, where
                // every integer is exact in a double. "2.0" and "1e3" are accepted as 2 and 1000.
                if (number != std::floor(number) || std::fabs(number) > 9.0e15)
                    Fail("compares the whole numbers of \"" + aField.name + "\" with " + token_.text);
                value = static_cast<int64_t>(number);
                break;
            case FieldType::Float:
                value = number;
                break;
            case FieldType::Date:
                // A date is a whole number of settings days, where 0 is 1899-12-30. A DateTime
                // also takes a fraction, with 0.5 being noon.
                if (number != std::floor(number))
                    Fail("compares the days of \"" + aField.name + "\" with " + token_.text);
                value = DateFromSettingsDays(number);
                break;
            case FieldType::DateTime:
                value = DateTimeFromSettingsDays(number);
                break;
            default:
                Fail("compares \"" + aField.name + "\" with a number");
            }
        } else if (IsWord("true") || IsWord("false")) {
            if (aField.type != FieldType::Boolean)
                Fail("compares \"" + aField.name + "\" with True or False");
            value = IsWord("true");
        } else {
            Fail("needs a value here");
        }
        // Every accepted literal is one token, consumed here.
        Advance();
        return value;
    }

    std::string_view text_;
    const std::vector<FieldDef> &fields_;
    std::size_t pos_ = 0;
    Token token_;
};

} // namespace

namespace {

// Draft text is trimmed except for String fields, whose spaces are part of the value, and empty
// text is no value. Dates must be exactly yyyy-mm-dd, and a DateTime field takes only a date, read
// as midnight. Numbers follow the same rules as in Literal, so "inf" and "nan" are refused.
std::optional<Value> ValueFromText(const FieldDef &aField, std::string_view aText)
{
    const std::string_view text = aField.type == FieldType::String ? aText : Trim(aText);
    if (text.empty())
        return std::nullopt;
    double number = 0;
    const auto readNumber = [&] {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        return error == std::errc() && end == text.data() + text.size() && std::isfinite(number);
    };
    switch (aField.type) {
    case FieldType::String:
        return Value(std::string(text));
    case FieldType::Id:
    case FieldType::Integer:
        if (!readNumber() || number != std::floor(number) || std::fabs(number) > 9.0e15)
            return std::nullopt;
        return Value(static_cast<int64_t>(number));
    case FieldType::Float:
        if (!readNumber())
            return std::nullopt;
        return Value(number);
    case FieldType::Date:
        if (const std::optional<Date> day = ParseIsoDate(text); day && text.size() == 10)
            return Value(*day);
        return std::nullopt;
    case FieldType::DateTime:
        if (const std::optional<Date> day = ParseIsoDate(text); day && text.size() == 10)
            return Value(MakeDateTime(*day));
        return std::nullopt;
    case FieldType::Boolean:
        if (EqualsNoCase(text, "true"))
            return Value(true);
        if (EqualsNoCase(text, "false"))
            return Value(false);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

Value RequireValue(const FieldDef &aField, std::string_view aText, const std::string &aName)
{
    if (std::optional<Value> value = ValueFromText(aField, aText))
        return std::move(*value);
    // Blank text and unreadable text get different messages. aName is the condition's display name
    // when it has one.
    if (Trim(aText).empty())
        throw FilterError("\"" + aName + "\" needs a value.");
    throw FilterError("\"" + std::string(aText) + "\" is not a value of \"" + aName + "\".");
}

} // namespace

// The inverse of ConditionFromDraft: list values are joined with ", ", and a null value gives an
// empty field.
ConditionDraft DraftOf(const FilterCondition &aCondition)
{
    ConditionDraft draft{aCondition.field, aCondition.op, {}, {}};
    if (aCondition.op == FilterOperator::InList || aCondition.op == FilterOperator::NotInList) {
        for (const Value &value : aCondition.values)
            draft.value += (draft.value.empty() ? "" : ", ") + FilterValueText(value);
        return draft;
    }
    draft.value = IsNull(aCondition.value) ? std::string() : FilterValueText(aCondition.value);
    draft.value2 = IsNull(aCondition.value2) ? std::string() : FilterValueText(aCondition.value2);
    return draft;
}

FilterCondition ConditionFromDraft(const ConditionDraft &aDraft, const FieldDef &aField,
                                   std::string aDisplayName)
{
    FilterCondition condition;
    condition.field = aField.name;
    condition.op = aDraft.op;
    condition.displayName = std::move(aDisplayName);
    const std::string name = condition.displayName.empty() ? aField.name : condition.displayName;
    switch (aDraft.op) {
    case FilterOperator::IsBlank:
    case FilterOperator::IsNotBlank:
        break;
    case FilterOperator::Between:
    case FilterOperator::NotBetween:
        condition.value = RequireValue(aField, aDraft.value, name);
        condition.value2 = RequireValue(aField, aDraft.value2, name);
        break;
    case FilterOperator::InList:
    case FilterOperator::NotInList: {
        // Every comma separates two items and each item is trimmed, so "1, 2,3" gives three values
        // and "1,,2" fails as a missing value.
        std::string_view rest = aDraft.value;
        while (true) {
            const std::size_t comma = rest.find(',');
            condition.values.push_back(RequireValue(aField, Trim(rest.substr(0, comma)), name));
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        break;
    }
    default:
        condition.value = RequireValue(aField, aDraft.value, name);
    }
    return condition;
}

FilterCriteria ParseCriteria(std::string_view aExpression, const std::vector<FieldDef> &aFields)
{
    // Blank or whitespace-only text yields default criteria rather than an error.
    if (Trim(aExpression).empty())
        return {};
    // The text is parsed here, and the Expression() text of the result is then parsed again by
    // FilterExpression; the result of that second parse is not kept.
    FilterCriteria criteria = Parser(aExpression, aFields).Parse();
    // What the criteria give must itself be a filter of the dataset.
    FilterExpression::Parse(criteria.Expression(), aFields);
    return criteria;
}

} // namespace perennia
