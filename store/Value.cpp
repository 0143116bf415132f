/*
 * Provides helpers for Value: the compact TextValue string, field type names, text formatting,
 * numeric views, an ordering of values, and parsing of typed text. ParseValue turns a field's text
 * into the alternative for its FieldType. On bad input it throws std::invalid_argument with a
 * quoted, escaped copy of the text. FormatValue converts in the other direction. CompareValues
 * puts nulls first, orders same-kind values as what they are, numbers of mixed kinds by magnitude,
 * and anything else by variant index, so the static_asserts pin the alternatives' positions.
 */
#include "Value.h"

#include "Calendar.h"
#include "Text.h"
#include "TextCodec.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <type_traits>

namespace perennia {

TextValue::TextValue(std::string_view aText)
{
    // Text up to kInlineCapacity bytes lives in bits_ itself. The length is shifted left once with
    // the low bit set, and the characters are copied from byte 1 onward.
    if (aText.size() <= kInlineCapacity) {
        bits_ = (uint64_t{aText.size()} << 1) | 1u;
        if (!aText.empty())
            std::memcpy(reinterpret_cast<char *>(&bits_) + 1, aText.data(), aText.size());
        return;
    }
    // Longer text gets a single allocation holding its size followed by its bytes, and bits_ keeps
    // the block's address.
    auto *block = static_cast<HeapBlock *>(::operator new(offsetof(HeapBlock, bytes) + aText.size()));
    block->size = aText.size();
    std::memcpy(block->bytes, aText.data(), aText.size());
    bits_ = reinterpret_cast<uint64_t>(block);
}

TextValue &TextValue::operator=(const TextValue &aOther)
{
    if (this != &aOther) {
        // Copy-and-swap: if making the copy throws, this object keeps its old text.
        TextValue copy(aOther);
        std::swap(bits_, copy.bits_);
    }
    return *this;
}

TextValue &TextValue::operator=(TextValue &&aOther) noexcept
{
    if (this != &aOther) {
        // Releasing first frees any block this object held. The source is reset to kEmpty, so each
        // block has only one owner.
        Release();
        bits_ = std::exchange(aOther.bits_, kEmpty);
    }
    return *this;
}

void TextValue::Release() noexcept
{
    if (!Inline())
        ::operator delete(reinterpret_cast<HeapBlock *>(bits_));
    bits_ = kEmpty;
}

std::ostream &operator<<(std::ostream &aOut, const TextValue &aText)
{
    return aOut << aText.View();
}

std::string_view FieldTypeName(FieldType aType)
{
    switch (aType) {
    case FieldType::Id:
        return "id";
    case FieldType::String:
        return "string";
    case FieldType::Integer:
        return "integer";
    case FieldType::Float:
        return "float";
    case FieldType::Date:
        return "date";
    case FieldType::Time:
        return "time";
    case FieldType::DateTime:
        return "date-time";
    case FieldType::Boolean:
        return "boolean";
    case FieldType::Blob:
        return "blob";
    case FieldType::Composite:
        return "composite";
    }
    return "unknown";
}

std::string FormatShortest(double aNumber)
{
    char buffer[64];
    // Without a format argument, to_chars writes the shortest text that reads back as the same
    // double, e.g. 0.1 as "0.1". A failure gives the empty string.
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, aNumber);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

double NumberOf(const Value &aValue)
{
    // Every other kind, null included, counts as 0.
    if (const auto *number = std::get_if<double>(&aValue))
        return *number;
    if (const auto *integer = std::get_if<int64_t>(&aValue))
        return static_cast<double>(*integer);
    return 0;
}

std::string FormatValue(const Value &aValue)
{
    struct Visitor
    {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(int64_t aNumber) const { return std::to_string(aNumber); }
        std::string operator()(double aNumber) const { return FormatShortest(aNumber); }
        std::string operator()(bool aFlag) const { return aFlag ? "true" : "false"; }
        std::string operator()(const TextValue &aText) const { return aText.Str(); }
        std::string operator()(Date aDate) const { return FormatIsoDate(aDate); }
        std::string operator()(TimeOfDay aTime) const { return FormatIsoTime(aTime); }
        std::string operator()(DateTime aDateTime) const { return FormatIsoDateTime(aDateTime); }
        std::string operator()(const Blob &aBlob) const { return aBlob.bytes.Str(); }
    };
    return std::visit(Visitor{}, aValue);
}

namespace {

int Sign(double aDifference)
{
    // A NaN difference is neither below nor above 0, so it gives 0.
    return aDifference < 0 ? -1 : (aDifference > 0 ? 1 : 0);
}

// The switch in CompareValues relies on the order of Value's alternatives.
static_assert(std::is_same_v<std::variant_alternative_t<1, Value>, int64_t>);
static_assert(std::is_same_v<std::variant_alternative_t<4, Value>, TextValue>);
static_assert(std::is_same_v<std::variant_alternative_t<5, Value>, Date>);
static_assert(std::is_same_v<std::variant_alternative_t<8, Value>, Blob>);

template<typename T>
int ThreeWay(const T &aLeft, const T &aRight)
{
    return aLeft < aRight ? -1 : (aRight < aLeft ? 1 : 0);
}

} // namespace

std::optional<double> NumericOf(const Value &aValue)
{
    if (const auto *i = std::get_if<int64_t>(&aValue))
        return static_cast<double>(*i);
    if (const auto *d = std::get_if<double>(&aValue))
        return *d;
    // Booleans count as 1 and 0, and dates and date-times go through ToSettingsDays. This lets
    // them compare by magnitude against numbers of other kinds.
    if (const auto *b = std::get_if<bool>(&aValue))
        return *b ? 1.0 : 0.0;
    if (const auto *date = std::get_if<Date>(&aValue))
        return ToSettingsDays(*date);
    if (const auto *dateTime = std::get_if<DateTime>(&aValue))
        return ToSettingsDays(*dateTime);
    return std::nullopt;
}

int CompareValues(const Value &aLeft, const Value &aRight, bool aCaseInsensitive)
{
    const bool leftNull = IsNull(aLeft);
    const bool rightNull = IsNull(aRight);
    // Nulls sort before every other value and compare equal to each other.
    if (leftNull || rightNull)
        return leftNull == rightNull ? 0 : (leftNull ? -1 : 1);
    if (aLeft.index() == aRight.index()) {
        // The common case of one field's values: compare them as what they are.
        switch (aLeft.index()) {
        case 1:
            return ThreeWay(std::get<int64_t>(aLeft), std::get<int64_t>(aRight));
        case 2:
            return Sign(std::get<double>(aLeft) - std::get<double>(aRight));
        case 3:
            return ThreeWay(std::get<bool>(aLeft), std::get<bool>(aRight));
        case 4: {
            const std::string_view l = std::get<TextValue>(aLeft).View();
            const std::string_view r = std::get<TextValue>(aRight).View();
            if (aCaseInsensitive)
                return CompareNoCase(l, r);
            // Without folding, the texts compare bytewise as std::string_view does, and the result
            // is reduced to -1, 0 or 1.
            const int result = l.compare(r);
            return result < 0 ? -1 : (result > 0 ? 1 : 0);
        }
        case 5:
            return ThreeWay(std::get<Date>(aLeft).day, std::get<Date>(aRight).day);
        case 6:
            return ThreeWay(std::get<TimeOfDay>(aLeft).msecs, std::get<TimeOfDay>(aRight).msecs);
        case 7:
            return ThreeWay(std::get<DateTime>(aLeft).msecs, std::get<DateTime>(aRight).msecs);
        case 8: {
            const int result
                = std::get<Blob>(aLeft).bytes.View().compare(std::get<Blob>(aRight).bytes.View());
            return result < 0 ? -1 : (result > 0 ? 1 : 0);
        }
        default:
            return 0;
        }
    }
    // Numbers of different kinds (an integer key against a float value) still compare by magnitude.
    const auto l = NumericOf(aLeft);
    const auto r = NumericOf(aRight);
    // For example, integer 3 against double 2.5 gives Sign(0.5) = 1. Text against an integer has
    // no numeric view, so it falls through to kind order: text (index 4) sorts after integer
    // (index 1).
    if (l && r)
        return Sign(*l - *r);
    // Values of unrelated kinds: order by kind so that sorting stays consistent.
    return ThreeWay(aLeft.index(), aRight.index());
}

namespace {

[[noreturn]] void ThrowBadText(std::string_view aText, FieldType aType)
{
    // The message reads like "\"12a\" is not a valid integer value".
    throw std::invalid_argument(QuoteForMessage(aText) + " is not a valid "
                                + std::string(FieldTypeName(aType)) + " value");
}

// A leading "+" is taken before a digit only: "+-5" is no number.
const char *NumberStart(std::string_view aText)
{
    // std::from_chars accepts no leading '+', so one is skipped when a digit or '.' follows. "+5"
    // parses as 5, while "+" alone keeps its sign and fails.
    const bool plus = aText.size() > 1 && aText.front() == '+'
                      && ((aText[1] >= '0' && aText[1] <= '9') || aText[1] == '.');
    return aText.data() + (plus ? 1 : 0);
}

} // namespace

Value ParseValue(std::string_view aText, FieldType aType)
{
    // Empty text gives the null value for every type, before any parsing.
    if (aText.empty())
        return {};
    switch (aType) {
    case FieldType::Id:
    case FieldType::Integer: {
        int64_t number = 0;
        const char *last = aText.data() + aText.size();
        auto [ptr, ec] = std::from_chars(NumberStart(aText), last, number);
        // The whole text must be consumed, so "12a" and " 12" are refused. A value beyond the
        // int64_t range fails with result_out_of_range.
        if (ec != std::errc() || ptr != last)
            ThrowBadText(aText, aType);
        return number;
    }
    case FieldType::Float: {
        double number = 0;
        const char *last = aText.data() + aText.size();
        // from_chars accepts "inf" and "nan", which the finiteness test below then refuses.
        // "1e999" fails as out of range.
        auto [ptr, ec] = std::from_chars(NumberStart(aText), last, number);
        // No rule of the system can use a number that is not finite, and no save of it reads back the same.
        if (ec != std::errc() || ptr != last || !std::isfinite(number))
            ThrowBadText(aText, aType);
        return number;
    }
    case FieldType::Boolean:
        // Case is ignored only for the words: "TRUE" and "1" are true, while "yes" and "01" throw.
        if (EqualsNoCase(aText, "true") || aText == "1")
            return true;
        if (EqualsNoCase(aText, "false") || aText == "0")
            return false;
        // ThrowBadText never returns, so no case falls through into the next one.
        ThrowBadText(aText, aType);
    case FieldType::Date:
        if (auto date = ParseIsoDate(aText))
            return *date;
        ThrowBadText(aText, aType);
    case FieldType::Time:
        if (auto time = ParseIsoTime(aText))
            return *time;
        ThrowBadText(aText, aType);
    case FieldType::DateTime:
        if (auto dateTime = ParseIsoDateTime(aText))
            return *dateTime;
        ThrowBadText(aText, aType);
    case FieldType::String:
        // The byte reported in the message is counted from 1.
        if (const size_t bad = FindInvalidUtf8(aText); bad != std::string_view::npos)
            throw std::invalid_argument(QuoteForMessage(aText) + " is not UTF-8 text (byte "
                                        + std::to_string(bad + 1) + ")");
        return TextValue(aText);
    case FieldType::Blob:
        // A blob keeps its bytes exactly as given, with no UTF-8 check.
        return Blob{TextValue(aText)};
    case FieldType::Composite:
        // A composite field has no text form and parses to null.
        return {};
    }
    return {};
}

} // namespace perennia
