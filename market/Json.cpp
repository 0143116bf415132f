/*
 * Parses the JSON answers of the services into JsonValue trees and lets callers walk them by
 * member name. ParseJson runs a one-pass recursive-descent Parser over a string_view. Value looks
 * at the next character and hands off to the object, array, string, literal or number reader. Each
 * reader advances the shared position at_ and gives nullopt at the first thing it cannot read, and
 * every caller passes that nullopt up. The JsonValue factories set a kind and its one payload,
 * while Find, At and the As readers return nothing instead of throwing when a kind or name does
 * not match.
 */
#include "Json.h"

#include <TextCodec.h>

#include <charconv>

namespace perennia {
namespace {

// Far beyond what a service answers; it keeps a hostile answer from exhausting the stack.
constexpr int kMaxDepth = 64;

class Parser
{
public:
    explicit Parser(std::string_view aText)
        : text_(aText)
    {}

    // Blanks after the value are accepted but nothing else: "1 2" reads the 1, finds at_ short of
    // the end and gives nullopt.
    std::optional<JsonValue> Document()
    {
        auto value = Value(0);
        SkipBlanks();
        if (!value || at_ != text_.size())
            return std::nullopt;
        return value;
    }

private:
    void SkipBlanks()
    {
        while (at_ < text_.size()
               && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    bool Take(char aChar)
    {
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == aChar) {
            ++at_;
            return true;
        }
        return false;
    }

    bool TakeWord(std::string_view aWord)
    {
        if (text_.substr(at_, aWord.size()) != aWord)
            return false;
        at_ += aWord.size();
        return true;
    }

    std::optional<JsonValue> Value(int aDepth)
    {
        // Each object or array adds one level, so at most kMaxDepth + 1 containers nest with
        // elements; one more gives nullopt for the whole document.
        if (aDepth > kMaxDepth)
            return std::nullopt;
        SkipBlanks();
        if (at_ >= text_.size())
            return std::nullopt;
        switch (text_[at_]) {
        case '{':
            return ObjectValue(aDepth);
        case '[':
            return ArrayValue(aDepth);
        case '"': {
            auto text = StringText();
            if (!text)
                return std::nullopt;
            return JsonValue::String(std::move(*text));
        }
        case 't':
            return TakeWord("true") ? std::optional(JsonValue::Boolean(true)) : std::nullopt;
        case 'f':
            return TakeWord("false") ? std::optional(JsonValue::Boolean(false)) : std::nullopt;
        case 'n':
            return TakeWord("null") ? std::optional(JsonValue()) : std::nullopt;
        // Anything else is tried as a number; a character that no number starts with gives an
        // empty scan, which WellFormedNumber rejects.
        default:
            return NumberValue();
        }
    }

    std::optional<JsonValue> ObjectValue(int aDepth)
    {
        // Steps past the '{' that Value saw.
        ++at_;
        std::map<std::string, JsonValue, std::less<>> members;
        if (Take('}'))
            return JsonValue::Object(std::move(members));
        // After a ',' another member must follow, so a trailing comma as in {"a":1,} fails when
        // StringText meets the '}'.
        do {
            SkipBlanks();
            auto name = StringText();
            if (!name || !Take(':'))
                return std::nullopt;
            auto value = Value(aDepth + 1);
            if (!value)
                return std::nullopt;
            // A name that comes twice keeps its last value.
            members.insert_or_assign(std::move(*name), std::move(*value));
        } while (Take(','));
        if (!Take('}'))
            return std::nullopt;
        return JsonValue::Object(std::move(members));
    }

    std::optional<JsonValue> ArrayValue(int aDepth)
    {
        ++at_;
        std::vector<JsonValue> items;
        if (Take(']'))
            return JsonValue::Array(std::move(items));
        do {
            auto value = Value(aDepth + 1);
            if (!value)
                return std::nullopt;
            items.push_back(std::move(*value));
        } while (Take(','));
        if (!Take(']'))
            return std::nullopt;
        return JsonValue::Array(std::move(items));
    }

    std::optional<JsonValue> NumberValue()
    {
        const std::size_t start = at_;
        // The scan takes every character that can occur in a number, in any order; the grammar
        // check then decides, so "1-2" is scanned whole and rejected.
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')
                ++at_;
            else
                break;
        }
        if (!WellFormedNumber(text_.substr(start, at_ - start)))
            return std::nullopt;
        double number = 0;
        const char *first = text_.data() + start;
        const char *last = text_.data() + at_;
        // from_chars also fails on a magnitude beyond double, as 1e400, which gives nullopt.
        const auto [end, error] = std::from_chars(first, last, number);
        if (error != std::errc() || end != last)
            return std::nullopt;
        return JsonValue::Number(number);
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?: stricter than the number conversion, which would
    // also take ".5" or "1.".
    static bool WellFormedNumber(std::string_view aText)
    {
        std::size_t i = 0;
        const auto digits = [&] {
            const std::size_t from = i;
            while (i < aText.size() && aText[i] >= '0' && aText[i] <= '9')
                ++i;
            return i - from;
        };
        if (i < aText.size() && aText[i] == '-')
            ++i;
        const std::size_t whole = i;
        const std::size_t wholeDigits = digits();
        // A leading zero must stand alone: "0.5" passes, while "01" has two whole digits starting
        // with '0' and fails.
        if (wholeDigits == 0 || (wholeDigits > 1 && aText[whole] == '0'))
            return false;
        if (i < aText.size() && aText[i] == '.') {
            ++i;
            if (digits() == 0)
                return false;
        }
        if (i < aText.size() && (aText[i] == 'e' || aText[i] == 'E')) {
            ++i;
            if (i < aText.size() && (aText[i] == '+' || aText[i] == '-'))
                ++i;
            if (digits() == 0)
                return false;
        }
        // Characters the grammar did not take fail here, as the trailing '-' of "1e5-".
        return i == aText.size();
    }

    std::optional<unsigned> Hex4()
    {
        if (at_ + 4 > text_.size())
            return std::nullopt;
        unsigned code = 0;
        // Base 16 with the end check needs all four characters to be hex digits: "00e9" gives
        // 0xE9, "00g9" fails.
        const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
        if (error != std::errc() || end != text_.data() + at_ + 4)
            return std::nullopt;
        at_ += 4;
        return code;
    }

    std::optional<std::string> StringText()
    {
        if (at_ >= text_.size() || text_[at_] != '"')
            return std::nullopt;
        ++at_;
        std::string out;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size())
                return std::nullopt;
            const char escaped = text_[at_++];
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                out += escaped;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                auto code = Hex4();
                if (!code)
                    return std::nullopt;
                // A pair of surrogates makes one character beyond the basic plane.
                if (*code >= 0xD800 && *code < 0xDC00 && TakeWord("\\u")) {
                    const auto low = Hex4();
                    if (!low || *low < 0xDC00 || *low >= 0xE000)
                        return std::nullopt;
                    *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                }
                AppendUtf8(out, static_cast<char32_t>(*code));
                break;
            }
            default:
                return std::nullopt;
            }
        }
        // The text ended before the closing quote, as in a cut-off answer.
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

// Each factory starts from the default Null value and sets only the kind and the field that goes
// with it; the other fields keep their defaults.
JsonValue JsonValue::Boolean(bool aValue)
{
    JsonValue value;
    value.kind_ = Kind::Boolean;
    value.boolean_ = aValue;
    return value;
}

JsonValue JsonValue::Number(double aValue)
{
    JsonValue value;
    value.kind_ = Kind::Number;
    value.number_ = aValue;
    return value;
}

JsonValue JsonValue::String(std::string aValue)
{
    JsonValue value;
    value.kind_ = Kind::String;
    value.text_ = std::move(aValue);
    return value;
}

JsonValue JsonValue::Array(std::vector<JsonValue> aItems)
{
    JsonValue value;
    value.kind_ = Kind::Array;
    value.items_ = std::move(aItems);
    return value;
}

JsonValue JsonValue::Object(std::map<std::string, JsonValue, std::less<>> aMembers)
{
    JsonValue value;
    value.kind_ = Kind::Object;
    value.members_ = std::move(aMembers);
    return value;
}

const JsonValue *JsonValue::Find(std::string_view aName) const
{
    if (kind_ != Kind::Object)
        return nullptr;
    const auto found = members_.find(aName);
    return found == members_.end() ? nullptr : &found->second;
}

// An empty list of names returns this value itself; each step goes through Find, so a missing name
// or a non-object ends the walk with nullptr.
const JsonValue *JsonValue::At(std::initializer_list<std::string_view> aNames) const
{
    const JsonValue *value = this;
    for (const std::string_view name : aNames) {
        value = value->Find(name);
        if (value == nullptr)
            return nullptr;
    }
    return value;
}

std::optional<double> JsonValue::AsNumber() const
{
    if (kind_ != Kind::Number)
        return std::nullopt;
    return number_;
}

std::optional<std::string> JsonValue::AsString() const
{
    if (kind_ != Kind::String)
        return std::nullopt;
    // The text is returned as a copy held in the optional, so it stays valid after the JsonValue
    // is gone.
    return text_;
}

std::optional<JsonValue> ParseJson(std::string_view aText)
{
    // The Parser only views aText, and every value it returns owns its own text, so aText needs to
    // outlive only this call.
    return Parser(aText).Document();
}

} // namespace perennia
