/*
 * Compiles a filter text into a tree of nodes and tests records against it. Parser::Run first
 * turns the whole text into tokens. It then parses by recursive descent an OR of ANDs of
 * conditions, each optionally preceded by NOT. Field names are resolved to record positions, and
 * each comparison's Domain is settled once, with literals checked to fit it. Evaluation then only
 * asks operands for a value as a number, text or instant. When a value cannot take that form the
 * operand returns false, and the comparison is false. Errors are FilterError messages with a
 * 1-based character position and the quoted expression.
 */
#include "FilterExpression.h"

#include "Calendar.h"
#include "Text.h"

#include <algorithm>
#include <charconv>
#include <compare>
#include <optional>
#include <utility>

namespace perennia {

// Every node of the parsed tree answers one question about a record. Evaluation never allocates and
// never throws: anything a record holds that does not fit the comparison makes that comparison false.
struct FilterExpression::Node
{
    virtual ~Node() = default;
    // aRecord holds values in the order of the field list given to Parse.
    virtual bool Eval(const std::vector<Value> &aRecord) const = 0;
};

namespace {

using Record = std::vector<Value>;
using NodePtr = std::unique_ptr<FilterExpression::Node>;

// Parentheses, NOTs and function calls each open a level; the parser recurses once per level.
constexpr int kMaxDepth = 200;
// Longest piece of the expression quoted back in an error message.
constexpr size_t kShownLength = 200;

// ---------------------------------------------------------------------------------------------------------
// Values as the comparisons see them

// Integers stay exact while both sides of a comparison are integers; anything else compares as double.
struct Number
{
    int64_t integer = 0;
    double real = 0;
    // integer is meaningful only when isInteger is set, and real only when it is not.
    bool isInteger = false;

    static Number Int(int64_t aValue) { return Number{aValue, 0, true}; }
    static Number Real(double aValue) { return Number{0, aValue, false}; }
    // An integer beyond 2^53 loses exactness here, which only matters when it meets a real.
    double AsDouble() const { return isInteger ? static_cast<double>(integer) : real; }
    bool IsZero() const { return isInteger ? integer == 0 : real == 0; }
};

// Two integers compare exactly. Any real involved sends both sides to double, where a NaN makes
// the result unordered.
std::partial_ordering CompareNumbers(const Number &aLeft, const Number &aRight)
{
    if (aLeft.isInteger && aRight.isInteger)
        return aLeft.integer <=> aRight.integer;
    return aLeft.AsDouble() <=> aRight.AsDouble();
}

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// An unordered result (NaN) satisfies no operator, not even <>.
bool Holds(CompareOp aOp, std::partial_ordering aOrder)
{
    switch (aOp) {
    case CompareOp::Equal:
        return std::is_eq(aOrder);
    case CompareOp::NotEqual:
        // Written as less-or-greater rather than not-equal so that an unordered result stays
        // false.
        return std::is_lt(aOrder) || std::is_gt(aOrder);
    case CompareOp::Less:
        return std::is_lt(aOrder);
    case CompareOp::LessEqual:
        return std::is_lteq(aOrder);
    case CompareOp::Greater:
        return std::is_gt(aOrder);
    case CompareOp::GreaterEqual:
        return std::is_gteq(aOrder);
    }
    // Reached only for a value outside the enumerators. It keeps every path returning.
    return false;
}

// The operator that keeps the meaning when its operands trade places.
CompareOp Mirrored(CompareOp aOp)
{
    // Equal and NotEqual are symmetric and fall to the default. Example: 5 < price becomes price >
    // 5.
    switch (aOp) {
    case CompareOp::Less:
        return CompareOp::Greater;
    case CompareOp::LessEqual:
        return CompareOp::GreaterEqual;
    case CompareOp::Greater:
        return CompareOp::Less;
    case CompareOp::GreaterEqual:
        return CompareOp::LessEqual;
    default:
        return aOp;
    }
}

bool IsDigit(char aChar)
{
    return aChar >= '0' && aChar <= '9';
}

// Only plain decimal text counts as a number: "nan" or "inf" in a text field are words, not numbers.
bool NumberFromText(std::string_view aText, Number &aOut)
{
    aText = Trim(aText);
    // The first-character test lets only digits, '-' and '.' through, so a leading '+' or a word
    // is refused before parsing.
    if (aText.empty() || !(IsDigit(aText.front()) || aText.front() == '-' || aText.front() == '.'))
        return false;
    const char *first = aText.data();
    const char *last = first + aText.size();
    int64_t integer = 0;
    // The integer is tried first and must consume the whole text, so "42" stays exact. "1e3" stops
    // at 'e' and then reads as the double 1000. "12abc" fails both parses.
    if (auto [ptr, ec] = std::from_chars(first, last, integer); ec == std::errc() && ptr == last) {
        aOut = Number::Int(integer);
        return true;
    }
    double real = 0;
    if (auto [ptr, ec] = std::from_chars(first, last, real); ec == std::errc() && ptr == last) {
        aOut = Number::Real(real);
        return true;
    }
    return false;
}

// Instants are milliseconds: on the day scale for dates and date-times, since midnight for times.
bool InstantFromText(std::string_view aText, bool aClock, int64_t &aOut)
{
    aText = Trim(aText);
    // aClock selects time-of-day parsing; otherwise date-time parsing is used. Only the msecs of
    // the parsed result are kept.
    if (aClock) {
        const auto time = ParseIsoTime(aText);
        if (time)
            aOut = time->msecs;
        return time.has_value();
    }
    const auto dateTime = ParseIsoDateTime(aText);
    if (dateTime)
        aOut = dateTime->msecs;
    return dateTime.has_value();
}

// Days since 1899-12-30, kept integral for whole days; the same value ToSettingsDays gives, computed in
// 64 bits so that a damaged day number cannot overflow.
Number SettingsDaysOf(Date aDate)
{
    // Computed in 64 bits before subtracting, as the comment above says. Whole days stay integer
    // so they compare exactly with integer literals.
    return Number::Int(static_cast<int64_t>(aDate.day) - kDelphiEpochDay);
}

// Each kind of value takes its numeric form. A time becomes a fraction of a day, so 06:00 gives
// 0.25. Text reads as a number only if it is plain decimal. Blobs and other values give false.
bool NumberOf(const Value &aValue, Number &aOut)
{
    if (const auto *integer = std::get_if<int64_t>(&aValue))
        aOut = Number::Int(*integer);
    else if (const auto *real = std::get_if<double>(&aValue))
        aOut = Number::Real(*real);
    else if (const auto *flag = std::get_if<bool>(&aValue))
        aOut = Number::Int(*flag ? 1 : 0);
    else if (const auto *date = std::get_if<Date>(&aValue))
        aOut = SettingsDaysOf(*date);
    else if (const auto *dateTime = std::get_if<DateTime>(&aValue))
        aOut = Number::Real(ToSettingsDays(*dateTime));
    else if (const auto *time = std::get_if<TimeOfDay>(&aValue))
        aOut = Number::Real(static_cast<double>(time->msecs) / static_cast<double>(kMsecsPerDay));
    else if (const auto *text = std::get_if<TextValue>(&aValue))
        return NumberFromText(*text, aOut);
    else
        return false;
    return true;
}

// Only string values have a text form. A number is never turned into text.
bool TextOf(const Value &aValue, std::string_view &aOut)
{
    const auto *text = std::get_if<TextValue>(&aValue);
    if (text)
        aOut = *text;
    return text != nullptr;
}

// Clock mode takes times of day, and timeline mode takes dates and date-times. A date becomes its
// day times the milliseconds per day, so it lines up with date-times on the same scale. Text in
// either mode is parsed.
bool InstantOf(const Value &aValue, bool aClock, int64_t &aOut)
{
    if (aClock) {
        if (const auto *time = std::get_if<TimeOfDay>(&aValue)) {
            aOut = time->msecs;
            return true;
        }
    } else if (const auto *date = std::get_if<Date>(&aValue)) {
        aOut = static_cast<int64_t>(date->day) * kMsecsPerDay;
        return true;
    } else if (const auto *dateTime = std::get_if<DateTime>(&aValue)) {
        aOut = dateTime->msecs;
        return true;
    }
    if (const auto *text = std::get_if<TextValue>(&aValue))
        return InstantFromText(*text, aClock, aOut);
    return false;
}

// Compares text with text whose letters are already folded, folding only the left side.
int CompareFolded(std::string_view aText, std::string_view aFolded)
{
    // Compares byte by byte after folding the left byte only. When one text is a prefix of the
    // other, the shorter one sorts first.
    const size_t count = std::min(aText.size(), aFolded.size());
    for (size_t i = 0; i < count; ++i) {
        const auto left = static_cast<unsigned char>(FoldCase(aText[i]));
        const auto right = static_cast<unsigned char>(aFolded[i]);
        if (left != right)
            return left < right ? -1 : 1;
    }
    if (aText.size() == aFolded.size())
        return 0;
    return aText.size() < aFolded.size() ? -1 : 1;
}

bool EqualsFolded(std::string_view aText, std::string_view aFolded)
{
    // Folding maps one byte to one byte, so texts of different length can never be equal and are
    // rejected before any byte is read.
    return aText.size() == aFolded.size() && CompareFolded(aText, aFolded) == 0;
}

size_t NextCharacter(std::string_view aText, size_t aPos)
{
    // Skips UTF-8 continuation bytes (10xxxxxx), so the result is the next lead byte or the end of
    // the text.
    ++aPos;
    while (aPos < aText.size() && (static_cast<unsigned char>(aText[aPos]) & 0xC0) == 0x80)
        ++aPos;
    return aPos;
}

// LIKE matching: % is any run of characters, _ one (UTF-8) character. On a mismatch the last % takes one
// more character and matching resumes after it, which is enough since a later % can absorb anything the
// earlier one might have taken.
bool MatchesLike(std::string_view aText, std::string_view aFoldedPattern)
{
    // Example with text "abcbd" and pattern "%bd": after the % fails against 'a' and then 'c',
    // each retry starts one character later. The match from index 3 reaches the end of both, so
    // the result is true.
    constexpr size_t kNone = std::string_view::npos;
    size_t text = 0;
    size_t pattern = 0;
    size_t starPattern = kNone;
    size_t starText = 0;
    while (text < aText.size()) {
        if (pattern < aFoldedPattern.size() && aFoldedPattern[pattern] == '%') {
            starPattern = ++pattern;
            starText = text;
        } else if (pattern < aFoldedPattern.size() && aFoldedPattern[pattern] == '_') {
            ++pattern;
            text = NextCharacter(aText, text);
        } else if (pattern < aFoldedPattern.size() && aFoldedPattern[pattern] == FoldCase(aText[text])) {
            ++pattern;
            ++text;
        } else if (starPattern != kNone) {
            pattern = starPattern;
            // The retry advances by a whole character, so a multi-byte character is never split
            // between the % and the rest of the pattern.
            starText = NextCharacter(aText, starText);
            text = starText;
        } else {
            return false;
        }
    }
    // Trailing % signs match nothing, so "abc" matches "abc%%". Any other leftover pattern means
    // no match.
    while (pattern < aFoldedPattern.size() && aFoldedPattern[pattern] == '%')
        ++pattern;
    return pattern == aFoldedPattern.size();
}

// ---------------------------------------------------------------------------------------------------------
// Operands: fields, literals and function results

// How the two sides of a comparison are brought together, decided once when parsing.
enum class Domain {
    Number,   // numbers, booleans as 0/1, dates as settings days, times as fractions of a day
    Text,     // strings without regard to ASCII letter case
    Timeline, // dates and date-times as milliseconds on the day scale
    Clock,    // times of day as milliseconds since midnight
};

// Each accessor gives the value in one form and returns false when the record's value cannot take
// it. Operands are owned through unique_ptr and never copied.
class Operand
{
public:
    Operand(FieldType aType, size_t aBegin, size_t aEnd)
        : type(aType)
        , begin(aBegin)
        , end(aEnd)
    {}
    Operand(const Operand &) = delete;
    Operand &operator=(const Operand &) = delete;
    virtual ~Operand() = default;

    // Null is reported separately from conversion failures: the text "abc" is not null, yet it
    // gives no number.
    virtual bool IsNullIn(const Record &aRecord) const = 0;
    virtual bool NumberIn(const Record &aRecord, Number &aOut) const = 0;
    virtual bool TextIn(const Record &aRecord, std::string_view &aOut) const = 0;
    virtual bool InstantIn(const Record &aRecord, bool aClock, int64_t &aOut) const = 0;
    virtual bool IsLiteral() const { return false; }

    FieldType type; // Id fields are reported as Integer
    size_t begin;   // byte range in the expression text, for messages
    size_t end;
};

using OperandPtr = std::unique_ptr<Operand>;

class FieldOperand final : public Operand
{
public:
    // aIndex is the field's position in the field list given to the parser, and records are read
    // at that position.
    FieldOperand(size_t aIndex, FieldType aType, size_t aBegin, size_t aEnd)
        : Operand(aType, aBegin, aEnd)
        , index_(aIndex)
    {}

    bool IsNullIn(const Record &aRecord) const override
    {
        const Value *value = Find(aRecord);
        // A missing position is reported as null, just like a stored null value.
        return value == nullptr || IsNull(*value);
    }
    bool NumberIn(const Record &aRecord, Number &aOut) const override
    {
        const Value *value = Find(aRecord);
        return value != nullptr && NumberOf(*value, aOut);
    }
    bool TextIn(const Record &aRecord, std::string_view &aOut) const override
    {
        const Value *value = Find(aRecord);
        return value != nullptr && TextOf(*value, aOut);
    }
    bool InstantIn(const Record &aRecord, bool aClock, int64_t &aOut) const override
    {
        const Value *value = Find(aRecord);
        return value != nullptr && InstantOf(*value, aClock, aOut);
    }

private:
    // A record shorter than the field list reads as null in the missing fields.
    const Value *Find(const Record &aRecord) const
    {
        return index_ < aRecord.size() ? &aRecord[index_] : nullptr;
    }

    size_t index_;
};

// A literal carries every form it can take, converted when parsed; a comparison checks at parse time
// that the form its domain needs exists.
class LiteralOperand final : public Operand
{
public:
    // Number and boolean literals have only a numeric form. Their type is not String, so TextIn
    // refuses them, and they hold no instants.
    LiteralOperand(Number aNumber, FieldType aType, size_t aBegin, size_t aEnd)
        : Operand(aType, aBegin, aEnd)
        , number_(aNumber)
    {}

    // A quoted literal keeps its lowered text and tries each other form once, here at parse time.
    // '12' gives the number 12 as well as the text.
    LiteralOperand(std::string_view aText, size_t aBegin, size_t aEnd)
        : Operand(FieldType::String, aBegin, aEnd)
        , folded_(ToLowerAscii(aText))
    {
        Number number;
        if (NumberFromText(aText, number))
            number_ = number;
        int64_t instant = 0;
        if (InstantFromText(aText, false, instant))
            timeline_ = instant;
        if (InstantFromText(aText, true, instant))
            clock_ = instant;
    }

    bool IsLiteral() const override { return true; }
    bool IsNullIn(const Record &) const override { return false; }
    bool NumberIn(const Record &, Number &aOut) const override
    {
        if (number_)
            aOut = *number_;
        return number_.has_value();
    }
    bool TextIn(const Record &, std::string_view &aOut) const override
    {
        // The text is handed out folded, and text comparisons rely on that through their folded
        // flag. Only string literals report success.
        aOut = folded_;
        return type == FieldType::String;
    }
    bool InstantIn(const Record &, bool aClock, int64_t &aOut) const override
    {
        const std::optional<int64_t> &instant = aClock ? clock_ : timeline_;
        if (instant)
            aOut = *instant;
        return instant.has_value();
    }

    // Whether the literal can stand in aDomain against a value of aOtherType. A quoted 'true' or 'false'
    // becomes 1 or 0 against a boolean.
    bool Fits(Domain aDomain, FieldType aOtherType)
    {
        // Fits may set number_, which is why it is not const. A quoted 'True' or ' false ' is
        // trimmed and folded before the comparison.
        switch (aDomain) {
        case Domain::Number:
            if (!number_ && type == FieldType::String && aOtherType == FieldType::Boolean) {
                const std::string_view text = Trim(folded_);
                if (text == "true")
                    number_ = Number::Int(1);
                else if (text == "false")
                    number_ = Number::Int(0);
            }
            return number_.has_value();
        case Domain::Text:
            // A number literal against a text field never reaches here, because DomainFor sends
            // that pair to the Number domain.
            return type == FieldType::String;
        case Domain::Timeline:
            return timeline_.has_value();
        case Domain::Clock:
            return clock_.has_value();
        }
        return false;
    }

private:
    std::optional<Number> number_;
    std::string folded_;
    std::optional<int64_t> timeline_;
    std::optional<int64_t> clock_;
};

enum class DatePart { Year, Month, Day };

class DatePartOperand final : public Operand
{
public:
    // Reported as Integer, so a date part compares with numbers in the Number domain.
    DatePartOperand(DatePart aPart, OperandPtr aArgument, size_t aBegin, size_t aEnd)
        : Operand(FieldType::Integer, aBegin, aEnd)
        , part_(aPart)
        , argument_(std::move(aArgument))
    {}

    bool IsNullIn(const Record &aRecord) const override
    {
        // A missing date, or text that does not parse as one, counts as null for IS NULL.
        int64_t part = 0;
        return !PartIn(aRecord, part);
    }
    bool NumberIn(const Record &aRecord, Number &aOut) const override
    {
        int64_t part = 0;
        if (!PartIn(aRecord, part))
            return false;
        aOut = Number::Int(part);
        return true;
    }
    // A date part has only a numeric form.
    bool TextIn(const Record &, std::string_view &) const override { return false; }
    bool InstantIn(const Record &, bool, int64_t &) const override { return false; }

private:
    bool PartIn(const Record &aRecord, int64_t &aOut) const
    {
        int64_t msecs = 0;
        if (!argument_->InstantIn(aRecord, false, msecs))
            return false;
        // The instant is reduced to its date and split into civil fields, and part_ selects which
        // one is returned.
        const CivilDate civil = CivilFromDate(DateOf(DateTime{msecs}));
        aOut = part_ == DatePart::Year ? civil.year : part_ == DatePart::Month ? civil.month : civil.day;
        return true;
    }

    DatePart part_;
    OperandPtr argument_;
};

// upper() and lower() hand the text on unchanged: every text comparison ignores letter case already.
class TextFunctionOperand final : public Operand
{
public:
    // aTrims is true only for trim(). upper() and lower() pass false and hand the text through.
    TextFunctionOperand(bool aTrims, OperandPtr aArgument, size_t aBegin, size_t aEnd)
        : Operand(FieldType::String, aBegin, aEnd)
        , trims_(aTrims)
        , argument_(std::move(aArgument))
    {}

    // Null follows the argument, so trim() of a blank string is not null.
    bool IsNullIn(const Record &aRecord) const override { return argument_->IsNullIn(aRecord); }
    // The numeric and instant forms are read from the trimmed text, so trim(code) = 5 compares the
    // text as a number.
    bool NumberIn(const Record &aRecord, Number &aOut) const override
    {
        std::string_view text;
        return TextIn(aRecord, text) && NumberFromText(text, aOut);
    }
    bool TextIn(const Record &aRecord, std::string_view &aOut) const override
    {
        if (!argument_->TextIn(aRecord, aOut))
            return false;
        if (trims_)
            aOut = Trim(aOut);
        return true;
    }
    bool InstantIn(const Record &aRecord, bool aClock, int64_t &aOut) const override
    {
        std::string_view text;
        return TextIn(aRecord, text) && InstantFromText(text, aClock, aOut);
    }

private:
    bool trims_;
    OperandPtr argument_;
};

// ---------------------------------------------------------------------------------------------------------
// Conditions

// aRightFolded: the right side is a literal whose text is stored folded.
bool Compare(const Record &aRecord, Domain aDomain, CompareOp aOp, const Operand &aLeft,
             const Operand &aRight, bool aRightFolded)
{
    // Each side is converted into the domain's form. If either side cannot be converted, the
    // comparison is false for every operator, including <>.
    switch (aDomain) {
    case Domain::Number: {
        Number left;
        Number right;
        return aLeft.NumberIn(aRecord, left) && aRight.NumberIn(aRecord, right)
               && Holds(aOp, CompareNumbers(left, right));
    }
    case Domain::Text: {
        std::string_view left;
        std::string_view right;
        if (!aLeft.TextIn(aRecord, left) || !aRight.TextIn(aRecord, right))
            return false;
        if (aOp == CompareOp::Equal || aOp == CompareOp::NotEqual) {
            // With a folded literal on the right only the left needs folding. Two fields, or a
            // function result, are compared ignoring case on both sides.
            const bool equal = aRightFolded ? EqualsFolded(left, right) : EqualsNoCase(left, right);
            return equal == (aOp == CompareOp::Equal);
        }
        const int order = aRightFolded ? CompareFolded(left, right) : CompareNoCase(left, right);
        // The int result of the three-way comparison becomes an ordering, so Holds serves text
        // too.
        return Holds(aOp, order <=> 0);
    }
    case Domain::Timeline:
    case Domain::Clock: {
        const bool clock = aDomain == Domain::Clock;
        int64_t left = 0;
        int64_t right = 0;
        return aLeft.InstantIn(aRecord, clock, left) && aRight.InstantIn(aRecord, clock, right)
               && Holds(aOp, left <=> right);
    }
    }
    // Reached only for a value outside the Domain enumerators.
    return false;
}

// all_of stops at the first false part. The parser builds this node only for two or more parts.
class AllNode final : public FilterExpression::Node
{
public:
    explicit AllNode(std::vector<NodePtr> aParts)
        : parts_(std::move(aParts))
    {}
    bool Eval(const Record &aRecord) const override
    {
        return std::all_of(parts_.begin(), parts_.end(),
                           [&](const NodePtr &aPart) { return aPart->Eval(aRecord); });
    }

private:
    std::vector<NodePtr> parts_;
};

// any_of stops at the first true part. This node too is built only for two or more parts.
class AnyNode final : public FilterExpression::Node
{
public:
    explicit AnyNode(std::vector<NodePtr> aParts)
        : parts_(std::move(aParts))
    {}
    bool Eval(const Record &aRecord) const override
    {
        return std::any_of(parts_.begin(), parts_.end(),
                           [&](const NodePtr &aPart) { return aPart->Eval(aRecord); });
    }

private:
    std::vector<NodePtr> parts_;
};

class NotNode final : public FilterExpression::Node
{
public:
    explicit NotNode(NodePtr aInner)
        : inner_(std::move(aInner))
    {}
    // Negates the inner result, conversion failures included: not price > 5 holds for a record
    // whose price is null.
    bool Eval(const Record &aRecord) const override { return !inner_->Eval(aRecord); }

private:
    NodePtr inner_;
};

class CompareNode final : public FilterExpression::Node
{
public:
    CompareNode(Domain aDomain, CompareOp aOp, OperandPtr aLeft, OperandPtr aRight)
        : domain_(aDomain)
        , op_(aOp)
        , left_(std::move(aLeft))
        , right_(std::move(aRight))
        , rightFolded_(right_->IsLiteral())
    {}
    bool Eval(const Record &aRecord) const override
    {
        return Compare(aRecord, domain_, op_, *left_, *right_, rightFolded_);
    }

private:
    Domain domain_;
    CompareOp op_;
    OperandPtr left_;
    OperandPtr right_;
    bool rightFolded_;
};

class IsNullNode final : public FilterExpression::Node
{
public:
    IsNullNode(OperandPtr aOperand, bool aNegated)
        : operand_(std::move(aOperand))
        , negated_(aNegated)
    {}
    // Comparing with negated_ turns IS NULL into IS NOT NULL.
    bool Eval(const Record &aRecord) const override { return operand_->IsNullIn(aRecord) != negated_; }

private:
    OperandPtr operand_;
    bool negated_;
};

// Each item keeps its own domain, because the items of one list may differ in type: id in (1,
// '2').
struct InItem
{
    Domain domain;
    OperandPtr value;
};

// NOT IN holds when every item compares as different; like <>, it is false for a null value.
class InNode final : public FilterExpression::Node
{
public:
    InNode(OperandPtr aOperand, std::vector<InItem> aItems, bool aNegated)
        : operand_(std::move(aOperand))
        , items_(std::move(aItems))
        , negated_(aNegated)
    {}
    bool Eval(const Record &aRecord) const override
    {
        // A null value fails both IN and NOT IN. With an empty list, a non-null value fails IN and
        // passes NOT IN.
        if (operand_->IsNullIn(aRecord))
            return false;
        const CompareOp op = negated_ ? CompareOp::NotEqual : CompareOp::Equal;
        const auto holds = [&](const InItem &aItem) {
            // An item that is a literal has folded text, so the folded comparison is used.
            return Compare(aRecord, aItem.domain, op, *operand_, *aItem.value, aItem.value->IsLiteral());
        };
        return negated_ ? std::all_of(items_.begin(), items_.end(), holds)
                        : std::any_of(items_.begin(), items_.end(), holds);
    }

private:
    OperandPtr operand_;
    std::vector<InItem> items_;
    bool negated_;
};

class LikeNode final : public FilterExpression::Node
{
public:
    LikeNode(OperandPtr aOperand, std::string aFoldedPattern, bool aNegated)
        : operand_(std::move(aOperand))
        , pattern_(std::move(aFoldedPattern))
        , negated_(aNegated)
    {}
    bool Eval(const Record &aRecord) const override
    {
        std::string_view text;
        // A value without text fails both LIKE and NOT LIKE. Only a real match result is negated.
        return operand_->TextIn(aRecord, text) && MatchesLike(text, pattern_) != negated_;
    }

private:
    OperandPtr operand_;
    std::string pattern_;
    bool negated_;
};

// A boolean standing alone as a condition: `special`, `not special`.
class TruthNode final : public FilterExpression::Node
{
public:
    explicit TruthNode(OperandPtr aOperand)
        : operand_(std::move(aOperand))
    {}
    bool Eval(const Record &aRecord) const override
    {
        Number number;
        // Any nonzero number counts as true. A null or a value without a number is false.
        return operand_->NumberIn(aRecord, number) && !number.IsZero();
    }

private:
    OperandPtr operand_;
};

// ---------------------------------------------------------------------------------------------------------
// Parsing

enum class Category { Number, Boolean, Text, Timeline, Clock, None };

// Id fields count as numbers. Blob and composite fields belong to no category, so any comparison
// involving them is refused at parse time.
Category CategoryOf(FieldType aType)
{
    switch (aType) {
    case FieldType::Id:
    case FieldType::Integer:
    case FieldType::Float:
        return Category::Number;
    case FieldType::Boolean:
        return Category::Boolean;
    case FieldType::String:
        return Category::Text;
    case FieldType::Date:
    case FieldType::DateTime:
        return Category::Timeline;
    case FieldType::Time:
        return Category::Clock;
    case FieldType::Blob:
    case FieldType::Composite:
        return Category::None;
    }
    return Category::None;
}

// Text meets another kind of value in that kind's terms: literals are converted when parsed, text fields
// per record (false when the text does not read as such a value).
std::optional<Domain> DomainFor(FieldType aLeft, FieldType aRight)
{
    // Example: a string field against 5 swaps sides, so Number leads and the domain is Number. A
    // boolean against a date gives no domain and is refused.
    Category left = CategoryOf(aLeft);
    Category right = CategoryOf(aRight);
    if (left == Category::None || right == Category::None)
        return std::nullopt;
    if (left == Category::Text && right == Category::Text)
        return Domain::Text;
    if (left == Category::Text)
        std::swap(left, right);
    const auto isNumeric = [](Category aCategory) {
        return aCategory == Category::Number || aCategory == Category::Boolean;
    };
    switch (left) {
    case Category::Number:
        return Domain::Number;
    case Category::Boolean:
        return isNumeric(right) || right == Category::Text ? std::optional(Domain::Number) : std::nullopt;
    case Category::Timeline:
        if (right == Category::Timeline || right == Category::Text)
            return Domain::Timeline;
        // A date against a number compares as settings days, through NumberOf.
        return right == Category::Number ? std::optional(Domain::Number) : std::nullopt;
    case Category::Clock:
        if (right == Category::Clock || right == Category::Text)
            return Domain::Clock;
        return right == Category::Number ? std::optional(Domain::Number) : std::nullopt;
    default:
        return std::nullopt;
    }
}

enum class TokenKind { End, Word, Field, String, Number, LeftParen, RightParen, Comma, Operator };

struct Token
{
    TokenKind kind = TokenKind::End;
    size_t begin = 0;
    size_t end = 0;
    std::string text; // the word, the bracketed field name or the string with quotes undone
    // number is set only for Number tokens, and op only for Operator tokens.
    Number number;
    CompareOp op = CompareOp::Equal;
};

bool IsSpace(char aChar)
{
    return aChar == ' ' || aChar == '\t' || aChar == '\r' || aChar == '\n';
}

bool IsWordStart(char aChar)
{
    // Bytes 0x80 and above count as word characters, so UTF-8 letters in field names stay inside
    // one word.
    return (aChar >= 'a' && aChar <= 'z') || (aChar >= 'A' && aChar <= 'Z') || aChar == '_'
           || static_cast<unsigned char>(aChar) >= 0x80;
}

bool IsWordChar(char aChar)
{
    return IsWordStart(aChar) || IsDigit(aChar);
}

class Parser
{
public:
    Parser(std::string_view aText, const std::vector<FieldDef> &aFields)
        : text_(aText)
        , fields_(aFields)
    {}

    // Lexing covers the whole text before parsing starts, so a bad character anywhere is reported
    // before any grammar error. The last check refuses text left over after a complete expression.
    NodePtr Run()
    {
        if (Trim(text_).empty())
            throw FilterError("Filter expression: the expression is empty");
        Tokenize();
        NodePtr root = ParseAny(0);
        if (Peek().kind != TokenKind::End)
            Expected("AND, OR or the end of the expression");
        return root;
    }

private:
    // ---- Messages

    [[noreturn]] void Fail(const std::string &aWhat, size_t aBytePos) const
    {
        // The position counts UTF-8 characters and starts at 1. In "ä = 1" the '=' sits at byte 3
        // but is reported at position 3, not 4.
        const size_t position = Utf8Length(text_.substr(0, aBytePos)) + 1;
        throw FilterError("Filter expression: " + aWhat + " at position " + std::to_string(position)
                          + " in \"" + Shown(text_) + "\"");
    }

    [[noreturn]] void Expected(const std::string &aWhat) const
    {
        const Token &token = Peek();
        if (token.kind == TokenKind::End)
            Fail("expected " + aWhat, token.begin);
        const std::string found = Shown(text_.substr(token.begin, token.end - token.begin));
        // String tokens are shown without added quotes, because the text already includes its own.
        Fail("expected " + aWhat + " but found " + (token.kind == TokenKind::String ? "the string " : "")
                 + (token.kind == TokenKind::String ? found : "'" + found + "'"),
             token.begin);
    }

    static std::string Shown(std::string_view aText)
    {
        if (aText.size() <= kShownLength)
            return std::string(aText);
        size_t cut = kShownLength;
        // The cut moves back off continuation bytes, so the shown text never ends inside a UTF-8
        // character.
        while (cut > 0 && (static_cast<unsigned char>(aText[cut]) & 0xC0) == 0x80)
            --cut;
        return std::string(aText.substr(0, cut)) + "...";
    }

    // "pay_day (date)": the operand as written and its type.
    std::string Describe(const Operand &aOperand) const
    {
        return Shown(text_.substr(aOperand.begin, aOperand.end - aOperand.begin)) + " ("
               + std::string(FieldTypeName(aOperand.type)) + ")";
    }

    void CheckDepth(int aDepth) const
    {
        // The reported position is the current token's, which is where the nesting got too deep.
        if (aDepth > kMaxDepth)
            Fail("the expression is nested deeper than " + std::to_string(kMaxDepth) + " levels",
                 Peek().begin);
    }

    // ---- Tokens

    void Tokenize()
    {
        // The token list always ends with an End token at the end of the text, which Peek and
        // Advance depend on.
        const size_t size = text_.size();
        size_t pos = 0;
        for (;;) {
            while (pos < size && IsSpace(text_[pos]))
                ++pos;
            Token token;
            token.begin = pos;
            if (pos == size) {
                token.end = pos;
                tokens_.push_back(std::move(token));
                return;
            }
            const char c = text_[pos];
            const char next = pos + 1 < size ? text_[pos + 1] : '\0';
            if (c == '(' || c == ')' || c == ',') {
                token.kind = c == '('   ? TokenKind::LeftParen
                             : c == ')' ? TokenKind::RightParen
                                        : TokenKind::Comma;
                ++pos;
            } else if (c == '=' || c == '<' || c == '>' || (c == '!' && next == '=')) {
                token.kind = TokenKind::Operator;
                pos += 1;
                if (c == '=') {
                    token.op = CompareOp::Equal;
                } else if (c == '!' || (c == '<' && next == '>')) {
                    token.op = CompareOp::NotEqual;
                    ++pos;
                } else if (next == '=') {
                    token.op = c == '<' ? CompareOp::LessEqual : CompareOp::GreaterEqual;
                    ++pos;
                } else {
                    token.op = c == '<' ? CompareOp::Less : CompareOp::Greater;
                }
            } else if (c == '\'' || c == '"') {
                token.kind = TokenKind::String;
                pos = LexString(pos, token.text);
            } else if (c == '[') {
                token.kind = TokenKind::Field;
                pos = LexBracketedName(pos, token.text);
            } else if (IsDigit(c) || c == '.' || (c == '-' && (IsDigit(next) || next == '.'))) {
                token.kind = TokenKind::Number;
                pos = LexNumber(pos, token.number);
            } else if (IsWordStart(c)) {
                token.kind = TokenKind::Word;
                while (pos < size && IsWordChar(text_[pos]))
                    ++pos;
                token.text = std::string(text_.substr(token.begin, pos - token.begin));
            } else {
                const auto byte = static_cast<unsigned char>(c);
                std::string shown(1, c);
                // Control characters are shown as \x and two hex digits, so the message stays
                // printable.
                if (byte < 0x20 || byte == 0x7F) {
                    static constexpr char kHex[] = "0123456789ABCDEF";
                    shown = std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
                }
                Fail("unexpected character '" + shown + "'", pos);
            }
            token.end = pos;
            tokens_.push_back(std::move(token));
        }
    }

    // Quotes inside are doubled: 'O''Neil'.
    size_t LexString(size_t aBegin, std::string &aOut) const
    {
        // Either quote character opens a string, and only the same one closes it. A doubled quote
        // is the only escape.
        const char quote = text_[aBegin];
        size_t pos = aBegin + 1;
        for (;;) {
            if (pos >= text_.size())
                Fail("unterminated string starting", aBegin);
            if (text_[pos] == quote) {
                if (pos + 1 < text_.size() && text_[pos + 1] == quote) {
                    aOut += quote;
                    pos += 2;
                    continue;
                }
                return pos + 1;
            }
            aOut += text_[pos++];
        }
    }

    size_t LexBracketedName(size_t aBegin, std::string &aOut) const
    {
        // The name runs to the first ']', so a field name cannot contain ']'. Surrounding spaces
        // are trimmed.
        const size_t close = text_.find(']', aBegin + 1);
        if (close == std::string_view::npos)
            Fail("expected ']' to close the field name starting", aBegin);
        aOut = std::string(Trim(text_.substr(aBegin + 1, close - aBegin - 1)));
        if (aOut.empty())
            Fail("expected a field name inside the brackets", aBegin);
        return close + 1;
    }

    size_t LexNumber(size_t aBegin, Number &aOut) const
    {
        const size_t size = text_.size();
        size_t pos = aBegin;
        if (text_[pos] == '-')
            ++pos;
        size_t digits = 0;
        bool real = false;
        while (pos < size && IsDigit(text_[pos])) {
            ++pos;
            ++digits;
        }
        if (pos < size && text_[pos] == '.') {
            real = true;
            ++pos;
            while (pos < size && IsDigit(text_[pos])) {
                ++pos;
                ++digits;
            }
        }
        // Example: "." and "-" have no digits and fail here. "-.5" and "1.5e3" pass.
        if (digits == 0)
            Fail("malformed number", aBegin);
        if (pos < size && (text_[pos] == 'e' || text_[pos] == 'E')) {
            size_t exponent = pos + 1;
            if (exponent < size && (text_[exponent] == '+' || text_[exponent] == '-'))
                ++exponent;
            if (exponent >= size || !IsDigit(text_[exponent]))
                Fail("malformed number", aBegin);
            while (exponent < size && IsDigit(text_[exponent]))
                ++exponent;
            pos = exponent;
            real = true;
        }
        // A letter or a second '.' right after the number fails it, so "12abc" and "1.2.3" are
        // refused rather than split into tokens.
        if (pos < size && (IsWordChar(text_[pos]) || text_[pos] == '.'))
            Fail("malformed number", aBegin);

        const char *first = text_.data() + aBegin;
        const char *last = text_.data() + pos;
        if (!real) {
            int64_t integer = 0;
            // An integer too large for 64 bits fails here and is read as a double instead. "1e999"
            // fails both and is reported as out of range.
            if (auto [ptr, ec] = std::from_chars(first, last, integer); ec == std::errc() && ptr == last) {
                aOut = Number::Int(integer);
                return pos;
            }
        }
        double value = 0;
        auto [ptr, ec] = std::from_chars(first, last, value);
        if (ec != std::errc() || ptr != last)
            Fail("number out of range", aBegin);
        aOut = Number::Real(value);
        return pos;
    }

    const Token &Peek(size_t aAhead = 0) const
    {
        // Looking past the end always yields the final End token.
        return tokens_[std::min(current_ + aAhead, tokens_.size() - 1)];
    }

    void Advance()
    {
        // Advance stops on the End token, so repeated calls at the end are harmless.
        if (current_ + 1 < tokens_.size())
            ++current_;
    }

    static bool IsKeyword(const Token &aToken, std::string_view aKeyword)
    {
        // Keywords match regardless of letter case, so AND, And and and are the same keyword.
        return aToken.kind == TokenKind::Word && EqualsNoCase(aToken.text, aKeyword);
    }

    bool AtKeyword(std::string_view aKeyword) const { return IsKeyword(Peek(), aKeyword); }

    static bool IsReserved(const Token &aToken)
    {
        // A reserved word cannot be a bare field name, but a bracketed name such as [and] can.
        static constexpr std::string_view kReserved[]
            = {"and", "or", "not", "is", "null", "in", "like", "true", "false"};
        return std::any_of(std::begin(kReserved), std::end(kReserved),
                           [&](std::string_view aWord) { return IsKeyword(aToken, aWord); });
    }

    // ---- Grammar: or-list of and-lists of (NOT*) conditions

    NodePtr ParseAny(int aDepth)
    {
        CheckDepth(aDepth);
        std::vector<NodePtr> parts;
        parts.push_back(ParseAll(aDepth));
        while (AtKeyword("or")) {
            Advance();
            parts.push_back(ParseAll(aDepth));
        }
        // A single part is returned as it is, with no AnyNode around it.
        return parts.size() == 1 ? std::move(parts.front()) : std::make_unique<AnyNode>(std::move(parts));
    }

    NodePtr ParseAll(int aDepth)
    {
        std::vector<NodePtr> parts;
        parts.push_back(ParseNegation(aDepth));
        while (AtKeyword("and")) {
            Advance();
            parts.push_back(ParseNegation(aDepth));
        }
        return parts.size() == 1 ? std::move(parts.front()) : std::make_unique<AllNode>(std::move(parts));
    }

    // NOT takes the whole condition after it: `not ticker = 'KO'` is `not (ticker = 'KO')`.
    NodePtr ParseNegation(int aDepth)
    {
        CheckDepth(aDepth);
        if (AtKeyword("not")) {
            Advance();
            // Each NOT adds a level, so a long run of NOTs hits kMaxDepth like deep parentheses.
            return std::make_unique<NotNode>(ParseNegation(aDepth + 1));
        }
        return ParseCondition(aDepth);
    }

    NodePtr ParseCondition(int aDepth)
    {
        if (Peek().kind == TokenKind::LeftParen) {
            Advance();
            // The inner expression parses one level deeper, and the matching ')' must follow it.
            NodePtr inner = ParseAny(aDepth + 1);
            if (Peek().kind != TokenKind::RightParen)
                Expected("')'");
            Advance();
            return inner;
        }

        OperandPtr left = ParseOperand(aDepth);
        // token refers into tokens_, which is complete and does not change during parsing, so the
        // reference stays valid after Advance.
        const Token &token = Peek();
        if (token.kind == TokenKind::Operator) {
            const CompareOp op = token.op;
            const size_t opPos = token.begin;
            Advance();
            return MakeComparison(std::move(left), op, ParseOperand(aDepth), opPos);
        }
        if (AtKeyword("is")) {
            Advance();
            // After IS, only NULL or NOT NULL may follow.
            const bool negated = AtKeyword("not");
            if (negated)
                Advance();
            if (!AtKeyword("null"))
                Expected(negated ? "NULL" : "NULL or NOT NULL");
            Advance();
            return std::make_unique<IsNullNode>(std::move(left), negated);
        }
        // NOT after an operand must introduce IN or LIKE. A NOT before the operand is handled by
        // ParseNegation.
        const bool negated = AtKeyword("not");
        if (negated) {
            Advance();
            if (!AtKeyword("in") && !AtKeyword("like"))
                Expected("IN or LIKE after NOT");
        }
        if (AtKeyword("in")) {
            Advance();
            return ParseInList(std::move(left), negated, aDepth);
        }
        if (AtKeyword("like")) {
            const size_t likePos = Peek().begin;
            Advance();
            return ParseLike(std::move(left), negated, likePos);
        }
        // A bare boolean operand is a condition on its own. Any other operand without an operator
        // is an error.
        if (left->type == FieldType::Boolean)
            return std::make_unique<TruthNode>(std::move(left));
        Expected("a comparison operator, IS, IN or LIKE after "
                 + Shown(text_.substr(left->begin, left->end - left->begin)));
    }

    NodePtr MakeComparison(OperandPtr aLeft, CompareOp aOp, OperandPtr aRight, size_t aOpPos)
    {
        // Field against literal is the common shape; keep the literal on the right where its text is folded.
        if (aLeft->IsLiteral() && !aRight->IsLiteral()) {
            std::swap(aLeft, aRight);
            aOp = Mirrored(aOp);
        }
        const Domain domain = ResolveDomain(*aLeft, *aRight, aOpPos);
        return std::make_unique<CompareNode>(domain, aOp, std::move(aLeft), std::move(aRight));
    }

    Domain ResolveDomain(Operand &aLeft, Operand &aRight, size_t aOpPos) const
    {
        // The domain is decided by the declared types before any literal check, and an impossible
        // pair fails at the operator's position.
        const auto domain = DomainFor(aLeft.type, aRight.type);
        if (!domain)
            Fail("cannot compare " + Describe(aLeft) + " with " + Describe(aRight), aOpPos);
        // Both sides are checked, because either one may be a literal: in 1 = '1' both are.
        RequireFit(aLeft, *domain, aRight);
        RequireFit(aRight, *domain, aLeft);
        return *domain;
    }

    void RequireFit(Operand &aOperand, Domain aDomain, const Operand &aOther) const
    {
        // Only LiteralOperand overrides IsLiteral to return true, so the cast matches the object's
        // real type. Non-literals always fit.
        if (!aOperand.IsLiteral() || static_cast<LiteralOperand &>(aOperand).Fits(aDomain, aOther.type))
            return;
        std::string wanted;
        switch (aDomain) {
        case Domain::Number:
            wanted = aOther.type == FieldType::Boolean ? "True, False, 0 or 1" : "a number";
            break;
        case Domain::Text:
            wanted = "a string";
            break;
        case Domain::Timeline:
            wanted = "a date as 'yyyy-mm-dd' or 'yyyy-mm-dd hh:mm:ss'";
            break;
        case Domain::Clock:
            wanted = "a time as 'hh:mm:ss'";
            break;
        }
        Fail("expected " + wanted + " to compare with " + Describe(aOther) + " but found "
                 + Shown(text_.substr(aOperand.begin, aOperand.end - aOperand.begin)),
             aOperand.begin);
    }

    NodePtr ParseInList(OperandPtr aLeft, bool aNegated, int aDepth)
    {
        // An empty list is accepted and builds an InNode without items.
        if (Peek().kind != TokenKind::LeftParen)
            Expected("'(' after IN");
        Advance();
        std::vector<InItem> items;
        if (Peek().kind == TokenKind::RightParen) {
            Advance();
            return std::make_unique<InNode>(std::move(aLeft), std::move(items), aNegated);
        }
        for (;;) {
            OperandPtr value = ParseOperand(aDepth + 1);
            // Each item's domain is resolved against the left operand, and an item that does not
            // fit is reported at its own position.
            const Domain domain = ResolveDomain(*aLeft, *value, value->begin);
            items.push_back(InItem{domain, std::move(value)});
            if (Peek().kind == TokenKind::RightParen) {
                Advance();
                break;
            }
            if (Peek().kind != TokenKind::Comma)
                Expected("',' or ')' in the IN list");
            Advance();
        }
        return std::make_unique<InNode>(std::move(aLeft), std::move(items), aNegated);
    }

    NodePtr ParseLike(OperandPtr aLeft, bool aNegated, size_t aLikePos)
    {
        // The left side must have String type: a text field, a string literal or a text function.
        if (aLeft->type != FieldType::String)
            Fail("LIKE needs a string value but " + Describe(*aLeft) + " is not one", aLikePos);
        if (Peek().kind != TokenKind::String)
            Expected("a quoted pattern after LIKE");
        // The pattern is lowered once here, as MatchesLike expects.
        std::string pattern = ToLowerAscii(Peek().text);
        Advance();
        return std::make_unique<LikeNode>(std::move(aLeft), std::move(pattern), aNegated);
    }

    OperandPtr ParseOperand(int aDepth)
    {
        CheckDepth(aDepth);
        const Token &token = Peek();
        switch (token.kind) {
        case TokenKind::String:
            Advance();
            // token still refers to the same stored token after Advance, because tokens_ does not
            // change.
            return std::make_unique<LiteralOperand>(token.text, token.begin, token.end);
        case TokenKind::Number:
            Advance();
            return std::make_unique<LiteralOperand>(
                token.number, token.number.isInteger ? FieldType::Integer : FieldType::Float, token.begin,
                token.end);
        case TokenKind::Field:
            Advance();
            return ResolveField(token);
        case TokenKind::Word:
            if (IsKeyword(token, "true") || IsKeyword(token, "false")) {
                Advance();
                return std::make_unique<LiteralOperand>(Number::Int(IsKeyword(token, "true") ? 1 : 0),
                                                        FieldType::Boolean, token.begin, token.end);
            }
            if (IsKeyword(token, "null"))
                Fail("NULL is not a value to compare with; write IS NULL or IS NOT NULL", token.begin);
            // Any other reserved word here falls to the error below, which says a field name or
            // value was expected.
            if (IsReserved(token))
                break;
            // A word followed by '(' is taken as a function call rather than a field.
            if (Peek(1).kind == TokenKind::LeftParen)
                return ParseFunction(aDepth);
            Advance();
            return ResolveField(token);
        default:
            break;
        }
        Expected("a field name or a value");
    }

    OperandPtr ResolveField(const Token &aToken) const
    {
        for (size_t i = 0; i < fields_.size(); ++i) {
            // Names match ignoring case, and the first match wins. An Id field is reported as
            // Integer so it compares as a number.
            if (EqualsNoCase(fields_[i].name, aToken.text)) {
                const FieldType declared = fields_[i].type;
                const FieldType type = declared == FieldType::Id ? FieldType::Integer : declared;
                return std::make_unique<FieldOperand>(i, type, aToken.begin, aToken.end);
            }
        }
        Fail("unknown field '" + Shown(aToken.text) + "'", aToken.begin);
    }

    OperandPtr ParseFunction(int aDepth)
    {
        const Token &name = Peek();
        const std::string lowered = ToLowerAscii(name.text);
        static constexpr std::string_view kDateParts[] = {"year", "month", "day"};
        static constexpr std::string_view kTextFunctions[] = {"upper", "lower", "trim"};
        const auto datePart = std::find(std::begin(kDateParts), std::end(kDateParts), lowered);
        const bool isDatePart = datePart != std::end(kDateParts);
        if (!isDatePart
            && std::find(std::begin(kTextFunctions), std::end(kTextFunctions), lowered)
                   == std::end(kTextFunctions))
            Fail("unknown function '" + Shown(name.text) + "'", name.begin);
        Advance();
        // The two Advances pass the function name and its '('. Exactly one argument follows.
        Advance();
        OperandPtr argument = ParseOperand(aDepth + 1);
        if (Peek().kind != TokenKind::RightParen)
            Expected("')' to close " + lowered + "(");
        const size_t end = Peek().end;
        Advance();

        const Category category = CategoryOf(argument->type);
        if (isDatePart) {
            if (category != Category::Timeline)
                Fail(lowered + "() needs a date or date-time value but " + Describe(*argument)
                         + " is not one",
                     argument->begin);
            // The index into kDateParts gives the DatePart, because both list year, month and day
            // in the same order.
            const auto part = static_cast<DatePart>(datePart - std::begin(kDateParts));
            return std::make_unique<DatePartOperand>(part, std::move(argument), name.begin, end);
        }
        if (category != Category::Text)
            Fail(lowered + "() needs a string value but " + Describe(*argument) + " is not one",
                 argument->begin);
        // A string literal is allowed as the argument, and its text then arrives already folded.
        return std::make_unique<TextFunctionOperand>(lowered == "trim", std::move(argument), name.begin, end);
    }

    // Both are views of the caller's text and field list, which must outlive the parser. The node
    // tree it returns keeps neither.
    std::string_view text_;
    const std::vector<FieldDef> &fields_;
    std::vector<Token> tokens_;
    // current_ is the index of the next unread token in tokens_.
    size_t current_ = 0;
};

} // namespace

FilterExpression FilterExpression::Parse(std::string_view aText, const std::vector<FieldDef> &aFields)
{
    // Any FilterError from parsing leaves Parse before a FilterExpression exists.
    NodePtr root = Parser(aText, aFields).Run();
    return FilterExpression(std::string(aText), std::move(root));
}

FilterExpression::FilterExpression(std::string aText, std::unique_ptr<Node> aRoot)
    : text_(std::move(aText))
    , root_(std::move(aRoot))
{}

// The move operations and the destructor are defined here, where Node is complete, as the
// unique_ptr of Node requires.
FilterExpression::FilterExpression(FilterExpression &&) noexcept = default;
FilterExpression &FilterExpression::operator=(FilterExpression &&) noexcept = default;
FilterExpression::~FilterExpression() = default;

bool FilterExpression::Matches(const std::vector<Value> &aRecord) const
{
    // A moved-from expression has no root and matches no record.
    return root_ != nullptr && root_->Eval(aRecord);
}

} // namespace perennia
