/*
 * Formats doubles through spreadsheet-style patterns of up to three sections separated by ';'
 * (positive, negative, zero). Each section is parsed once into tokens and place counts. Format
 * picks a section, checks whether the value rounds to zero, and renders it: DecimalOf gives 18
 * significant digits, RoundDigits rounds them half to even, SplitDecimal cuts them into integer
 * and fraction digits, and RenderDigits fills the section's tokens. FormatFloat keeps parsed
 * patterns per thread, FloatToStr is the general format used when no pattern applies, and
 * FormatText fills a small printf-like template through these.
 */
#include "NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace perennia {

namespace {

// The exact decimal digits a display starts from: 18 significant digits, as the original display did.
constexpr int kSignificantDigits = 18;

// Fixed notation stops here; beyond it a number is written in the general format.
constexpr double kLargestFixed = 1e18;

// Literal text, '0' or '#' placeholders before or after the point, the point itself, and an
// exponent marker.
enum class TokenKind { Literal, IntegerDigit, DecimalDigit, Point, Exponent };

struct Token
{
    TokenKind kind = TokenKind::Literal;
    std::string text;  // Literal: the text; Exponent: "E" or "e"
    bool zero = false; // a "0" placeholder (else "#"); Exponent: "+" (always signed)
    // Exponent only: the number of '0's after E+ or E-, the least width of the exponent digits.
    int exponentDigits = 0;
};

// The decimal form of a magnitude: digits without a point, and the place of the point counted from the
// first digit (digits "125", point 1 means 1.25).
struct Decimal
{
    std::string digits;
    int point = 0;
};

// Example: 1.25 comes out of to_chars as "1.25000000000000000e+00", which gives 18 digits
// "125000…" with point 1.
Decimal DecimalOf(double aMagnitude)
{
    Decimal result;
    if (aMagnitude == 0) {
        result.digits = "0";
        result.point = 1;
        return result;
    }
    // The digits the C library's "%.17e" writes, digit for digit (both round the exact binary value), at a
    // fraction of its cost: every number shown in a list is formatted through here.
    char buffer[64];
    const char *const end = std::to_chars(buffer, buffer + sizeof buffer, aMagnitude,
                                          std::chars_format::scientific, kSignificantDigits - 1)
                                .ptr;
    const char *const e = std::find(static_cast<const char *>(buffer), end, 'e');
    result.digits.reserve(kSignificantDigits);
    for (const char *c = buffer; c != e; ++c)
        if (*c >= '0' && *c <= '9')
            result.digits += *c;
    int exponent = 0;
    if (e != end) {
        const char *digits = e + 1;
        const bool negative = digits != end && *digits == '-';
        if (digits != end && (*digits == '-' || *digits == '+'))
            ++digits;
        // from_chars accepts no leading '+', so the sign is taken off by hand and applied
        // afterwards.
        std::from_chars(digits, end, exponent);
        if (negative)
            exponent = -exponent;
    }
    // The point falls one place after the exponent: 1.25e+02 gives point 3, that is 125.
    result.point = exponent + 1;
    return result;
}

// Rounds to aKeep digits from the start, to the nearest with halves to the even neighbour, the system's
// rule for every rounding; the digit string may grow by one.
void RoundDigits(Decimal &aNumber, int aKeep)
{
    if (aKeep >= static_cast<int>(aNumber.digits.size()))
        return;
    // A negative keep means the value lies below half of the last place shown (0.0004 with two
    // decimals: point -3, keep -1), so the result is zero.
    if (aKeep < 0) {
        aNumber.digits = "0";
        aNumber.point = 1;
        return;
    }
    const std::size_t cut = static_cast<std::size_t>(aKeep);
    const char first = aNumber.digits[cut];
    const bool beyondHalf = aNumber.digits.find_first_not_of('0', cut + 1) != std::string::npos;
    // With cut 0 there is no kept digit, so an exact half rounds down, as if toward an even zero.
    const bool lastOdd = cut > 0 && (aNumber.digits[cut - 1] - '0') % 2 == 1;
    // Half to even on the 18 digits: "125" kept to 2 stays "12", while "135" becomes "14"; any
    // non-zero digit after the 5 rounds up.
    const bool up = first > '5' || (first == '5' && (beyondHalf || lastOdd));
    aNumber.digits.resize(static_cast<std::size_t>(aKeep));
    if (up) {
        int i = aKeep - 1;
        // The carry runs left through nines: 9.995 at two decimals becomes "1000" with point 2,
        // that is 10.00.
        while (i >= 0 && aNumber.digits[static_cast<std::size_t>(i)] == '9') {
            aNumber.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++aNumber.digits[static_cast<std::size_t>(i)];
        } else {
            aNumber.digits.insert(aNumber.digits.begin(), '1');
            ++aNumber.point;
        }
    }
    // Keep 0 rounded down leaves no digits: 0.004 at two decimals becomes "0"; rounded up, 0.006
    // becomes "1" at point -1, that is 0.01.
    if (aNumber.digits.empty()) {
        aNumber.digits = "0";
        aNumber.point = 1;
    }
}

bool AllZero(const std::string &aDigits)
{
    return aDigits.find_first_not_of('0') == std::string::npos;
}

// Splits a rounded decimal into its integer digits (no leading zeros; empty below 1) and aDecimals
// decimal digits.
void SplitDecimal(const Decimal &aNumber, int aDecimals, std::string &aInteger, std::string &aFraction)
{
    aInteger.clear();
    aFraction.clear();
    const int count = static_cast<int>(aNumber.digits.size());
    for (int i = 0; i < aNumber.point; ++i)
        aInteger += i < count && i >= 0 ? aNumber.digits[static_cast<std::size_t>(i)] : '0';
    for (int i = aNumber.point; i < aNumber.point + aDecimals; ++i)
        aFraction += i >= 0 && i < count ? aNumber.digits[static_cast<std::size_t>(i)] : '0';
    const std::size_t first = aInteger.find_first_not_of('0');
    // Leading zeros go, so that only forcedIntegerDigits decides the zero padding later.
    aInteger = first == std::string::npos ? std::string() : aInteger.substr(first);
}

} // namespace

struct NumberFormat::Section
{
    std::vector<Token> tokens;
    // A section written as nothing, as the middle one of "0;;0", counts as absent when Format
    // picks a section.
    bool empty = true; // no characters at all: the first section stands in
    // Any ',' before the point turns on grouping by three, wherever it stands.
    bool thousands = false;
    bool scientific = false;
    int integerPlaces = 0;
    // From the first '0' placeholder to the point: "#0" gives 1, "0#" gives 2.
    int forcedIntegerDigits = 0; // digits from the right written even when zero
    int decimalPlaces = 0;
    // Decimals up to and including the last '0' placeholder: ".0#" gives 1, ".#0" gives 2.
    int forcedDecimals = 0;

    static Section Parse(std::string_view aText);
    // Rounds aMagnitude as this section shows it; true when nothing but zeros remains.
    bool RoundsToZero(double aMagnitude) const;
    std::string Render(double aMagnitude) const;
    std::string RenderDigits(const std::string &aInteger, const std::string &aFraction,
                             const std::string &aExponent) const;
};

NumberFormat::Section NumberFormat::Section::Parse(std::string_view aText)
{
    Section section;
    section.empty = aText.empty();
    bool afterPoint = false;
    int firstZero = -1;
    int lastDecimalZero = -1;
    auto literal = [&section](std::string_view aLiteral) {
        // Adjacent literal characters merge into one token, so rendering appends them at once.
        if (!section.tokens.empty() && section.tokens.back().kind == TokenKind::Literal)
            section.tokens.back().text += aLiteral;
        else
            section.tokens.push_back(Token{TokenKind::Literal, std::string(aLiteral), false, 0});
    };
    for (std::size_t i = 0; i < aText.size(); ++i) {
        const char c = aText[i];
        if (c == '"' || c == '\'') {
            const std::size_t end = aText.find(c, i + 1);
            // A quote without its closing mark takes the rest of the section as literal text.
            const std::size_t stop = end == std::string_view::npos ? aText.size() : end;
            literal(aText.substr(i + 1, stop - i - 1));
            i = stop;
        } else if (c == '0' || c == '#') {
            Token token;
            token.zero = c == '0';
            if (afterPoint) {
                token.kind = TokenKind::DecimalDigit;
                if (token.zero)
                    lastDecimalZero = section.decimalPlaces;
                ++section.decimalPlaces;
            } else {
                token.kind = TokenKind::IntegerDigit;
                if (token.zero && firstZero < 0)
                    firstZero = section.integerPlaces;
                ++section.integerPlaces;
            }
            section.tokens.push_back(token);
        } else if (c == '.') {
            // Only the first point counts; later ones are dropped and are not written as literals.
            if (!afterPoint) {
                afterPoint = true;
                section.tokens.push_back(Token{TokenKind::Point, {}, false, 0});
            }
        } else if (c == ',') {
            if (!afterPoint)
                section.thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < aText.size()
                   && (aText[i + 1] == '+' || aText[i + 1] == '-') && !section.scientific) {
            Token token;
            token.kind = TokenKind::Exponent;
            token.text = std::string(1, c);
            token.zero = aText[i + 1] == '+';
            i += 2;
            while (i < aText.size() && aText[i] == '0') {
                ++token.exponentDigits;
                ++i;
            }
            // Steps back one because the loop's own increment moves past the last exponent zero.
            --i;
            section.scientific = true;
            section.tokens.push_back(token);
        } else {
            literal(aText.substr(i, 1));
        }
    }
    section.forcedIntegerDigits = firstZero < 0 ? 0 : section.integerPlaces - firstZero;
    section.forcedDecimals = lastDecimalZero + 1;
    return section;
}

// Example: "0.00" with 0.004 keeps 0 digits, leaves "0" and so selects the zero section.
bool NumberFormat::Section::RoundsToZero(double aMagnitude) const
{
    if (aMagnitude == 0)
        return true;
    Decimal number = DecimalOf(aMagnitude);
    if (scientific) {
        // In scientific form the kept digits are the integer places (at least one) plus the
        // decimals, whatever the magnitude.
        RoundDigits(number, std::max(integerPlaces, 1) + decimalPlaces);
        return AllZero(number.digits);
    }
    // From 1e18 up, fixed output falls back to FloatToStr, so such a value is never taken as zero.
    if (aMagnitude >= kLargestFixed)
        return false;
    RoundDigits(number, number.point + decimalPlaces);
    return AllZero(number.digits);
}

// Pads the integer to its forced digits and trims trailing fraction zeros down to the forced
// decimals, then writes each token in turn.
std::string NumberFormat::Section::RenderDigits(const std::string &aInteger, const std::string &aFraction,
                                                const std::string &aExponent) const
{
    std::string integer = aInteger;
    if (static_cast<int>(integer.size()) < forcedIntegerDigits)
        integer.insert(0, static_cast<std::size_t>(forcedIntegerDigits) - integer.size(), '0');
    std::string fraction = aFraction;
    while (static_cast<int>(fraction.size()) > forcedDecimals && fraction.back() == '0')
        fraction.pop_back();

    const int count = static_cast<int>(integer.size());
    std::string out;
    // Writes the integer digit that stands aFromRight places left of the point, with its group separator.
    auto digit = [&](int aFromRight) {
        out += integer[static_cast<std::size_t>(count - 1 - aFromRight)];
        if (thousands && aFromRight > 0 && aFromRight % 3 == 0)
            out += ',';
    };
    int placeholder = 0;
    int decimal = 0;
    for (const Token &token : tokens) {
        switch (token.kind) {
        case TokenKind::Literal:
            out += token.text;
            break;
        case TokenKind::IntegerDigit: {
            const int fromRight = integerPlaces - 1 - placeholder;
            // The first integer placeholder also writes every digit to the left of the
            // placeholders: "#,##0" with 1234567 writes "1,234," here and then "567".
            if (placeholder == 0) {
                for (int r = count - 1; r >= fromRight && r >= 0; --r)
                    digit(r);
            } else if (fromRight < count) {
                digit(fromRight);
            }
            ++placeholder;
            break;
        }
        case TokenKind::Point:
            // Without a placeholder before the point the integer digits still have to be written.
            if (integerPlaces == 0)
                for (int r = count - 1; r >= 0; --r)
                    digit(r);
            // The point is written only when fraction digits remain after trimming: "0.##" with 3
            // gives "3".
            if (!fraction.empty())
                out += '.';
            break;
        case TokenKind::DecimalDigit:
            if (decimal < static_cast<int>(fraction.size()))
                out += fraction[static_cast<std::size_t>(decimal)];
            ++decimal;
            break;
        case TokenKind::Exponent:
            out += token.text;
            // A negative exponent always gets '-'; a '+' is written only for E+.
            if (!aExponent.empty() && aExponent[0] == '-')
                out += '-';
            else if (token.zero)
                out += '+';
            {
                std::string digits = aExponent[0] == '-' ? aExponent.substr(1) : aExponent;
                // The exponent is padded to the count of zeros: "0.00E+00" with 12345 gives
                // "1.23E+04".
                if (static_cast<int>(digits.size()) < token.exponentDigits)
                    digits.insert(0, static_cast<std::size_t>(token.exponentDigits) - digits.size(), '0');
                out += digits;
            }
            break;
        }
    }
    return out;
}

std::string NumberFormat::Section::Render(double aMagnitude) const
{
    if (scientific) {
        const int places = std::max(integerPlaces, 1);
        Decimal number = DecimalOf(aMagnitude);
        RoundDigits(number, places + decimalPlaces);
        int exponent = 0;
        if (!AllZero(number.digits)) {
            // The exponent moves the point to after the integer places: digits "123" at point 5
            // with one place give exponent 4.
            exponent = number.point - places;
            number.point = places;
        } else {
            // Zero keeps exponent 0, so it renders as, for example, "0.00E+00".
            number.point = places;
        }
        std::string integer;
        std::string fraction;
        SplitDecimal(number, decimalPlaces, integer, fraction);
        return RenderDigits(integer, fraction, std::to_string(exponent));
    }
    Decimal number = DecimalOf(aMagnitude);
    RoundDigits(number, number.point + decimalPlaces);
    std::string integer;
    std::string fraction;
    SplitDecimal(number, decimalPlaces, integer, fraction);
    return RenderDigits(integer, fraction, {});
}

NumberFormat::NumberFormat() = default;
NumberFormat::NumberFormat(const NumberFormat &) = default;
NumberFormat::NumberFormat(NumberFormat &&) noexcept = default;
NumberFormat &NumberFormat::operator=(const NumberFormat &) = default;
NumberFormat &NumberFormat::operator=(NumberFormat &&) noexcept = default;
NumberFormat::~NumberFormat() = default;

// Splits at ';' outside quotes into at most three sections; text after a third ';' is ignored, and
// an empty pattern leaves no sections, so Format uses FloatToStr.
NumberFormat::NumberFormat(std::string_view aPattern)
    : pattern_(aPattern)
{
    if (aPattern.empty())
        return;
    std::size_t start = 0;
    char quote = 0;
    // Running to the size inclusive pushes the last section, so "0;" yields an empty second
    // section.
    for (std::size_t i = 0; i <= aPattern.size() && sections_.size() < 3; ++i) {
        if (i < aPattern.size() && quote != 0) {
            if (aPattern[i] == quote)
                quote = 0;
        } else if (i < aPattern.size() && (aPattern[i] == '"' || aPattern[i] == '\'')) {
            quote = aPattern[i];
        } else if (i == aPattern.size() || aPattern[i] == ';') {
            sections_.push_back(Section::Parse(aPattern.substr(start, i - start)));
            start = i + 1;
        }
    }
}

std::string NumberFormat::Format(double aValue) const
{
    // NaN is shown as empty text.
    if (std::isnan(aValue))
        return {};
    if (std::isinf(aValue))
        return aValue < 0 ? "-INF" : "INF";
    if (sections_.empty())
        return FloatToStr(aValue);

    const double magnitude = std::fabs(aValue);
    const Section &first = sections_[0];
    const bool negative = aValue < 0;
    const Section *section = &first;
    bool ownSign = false;
    // A negative value uses the second section when it has content; that section writes its own
    // sign, else '-' is put before the first section's text.
    if (negative && sections_.size() > 1 && !sections_[1].empty) {
        section = &sections_[1];
        ownSign = true;
    }
    // The zero check uses the chosen section, so -0.001 with "0.00" shows the zero form "0.00" and
    // no minus sign.
    if (section->RoundsToZero(magnitude)) {
        if (sections_.size() > 2 && !sections_[2].empty)
            return sections_[2].Render(0);
        return first.Render(0);
    }
    // Fixed notation from 1e18 up gives FloatToStr's text, sign included.
    if (!section->scientific && magnitude >= kLargestFixed)
        return FloatToStr(aValue);
    const std::string text = section->Render(magnitude);
    return negative && !ownSign ? "-" + text : text;
}

std::string FormatFloat(std::string_view aPattern, double aValue)
{
    // A list formats thousands of cells through a handful of patterns: each thread parses each pattern once.
    constexpr std::size_t kKeptPatterns = 64;
    // Each thread has its own list, so threads share no cache; the search is linear over at most
    // 64 patterns.
    thread_local std::vector<NumberFormat> parsed;
    for (const NumberFormat &format : parsed)
        if (format.Pattern() == aPattern)
            return format.Format(aValue);
    NumberFormat format(aPattern);
    // When the list is full, the earliest parsed pattern is dropped to make room.
    if (parsed.size() == kKeptPatterns)
        parsed.erase(parsed.begin());
    parsed.push_back(std::move(format));
    return parsed.back().Format(aValue);
}

std::string FloatToStr(double aValue)
{
    if (std::isnan(aValue))
        return {};
    if (std::isinf(aValue))
        return aValue < 0 ? "-INF" : "INF";
    if (aValue == 0)
        return "0";
    char buffer[64];
    // %.15G gives at most 15 significant digits without trailing zeros, with an exponent only for
    // very large or small values.
    std::snprintf(buffer, sizeof buffer, "%.15G", aValue);
    std::string text = buffer;
    const std::size_t exponent = text.find('E');
    if (exponent == std::string::npos)
        return text;
    // The exponent loses its '+' and its leading zeros: "1.5E+20" becomes "1.5E20", "1E-05"
    // becomes "1E-5".
    std::size_t digits = exponent + 1;
    if (text[digits] == '+')
        text.erase(digits, 1);
    else if (text[digits] == '-')
        ++digits;
    // At least one exponent digit is always kept.
    while (digits + 1 < text.size() && text[digits] == '0')
        text.erase(digits, 1);
    return text;
}

std::string FormatNumber(double aValue, int aDecimals)
{
    // Every placeholder is '0', so exactly aDecimals decimals show: 1234.5 with 2 gives
    // "1,234.50".
    std::string pattern = ",0";
    if (aDecimals > 0)
        pattern += "." + std::string(static_cast<std::size_t>(aDecimals), '0');
    return FormatFloat(pattern, aValue);
}

// %d takes only integers, %s only text, %n and %f numbers (grouped and ungrouped, two decimals
// unless a precision is given), %% a percent sign. Example: "%.1n" with 1234.56 gives "1,234.6".
std::string FormatText(std::string_view aTemplate, std::initializer_list<FormatArgument> aArguments)
{
    auto invalid = [aTemplate]() {
        return std::invalid_argument("Format '" + std::string(aTemplate)
                                     + "' invalid or incompatible with argument");
    };
    auto number = [&invalid](const FormatArgument &aArgument) {
        if (const double *value = std::get_if<double>(&aArgument))
            return *value;
        if (const int64_t *value = std::get_if<int64_t>(&aArgument))
            return static_cast<double>(*value);
        throw invalid();
    };
    std::string out;
    auto next = aArguments.begin();
    for (std::size_t i = 0; i < aTemplate.size(); ++i) {
        if (aTemplate[i] != '%') {
            out += aTemplate[i];
            continue;
        }
        if (++i >= aTemplate.size())
            throw invalid();
        if (aTemplate[i] == '%') {
            out += '%';
            continue;
        }
        int precision = -1;
        if (aTemplate[i] == '.') {
            precision = 0;
            ++i;
            const std::size_t digitsStart = i;
            // Reading stops once the precision reaches 100, so "%.1000f" leaves a digit as the
            // conversion letter and throws.
            while (i < aTemplate.size() && aTemplate[i] >= '0' && aTemplate[i] <= '9' && precision < 100)
                precision = precision * 10 + (aTemplate[i++] - '0');
            // "%." without digits, or a template that ends after the digits, throws.
            if (i == digitsStart || i >= aTemplate.size())
                throw invalid();
        }
        // More conversions than arguments throws; extra arguments are ignored.
        if (next == aArguments.end())
            throw invalid();
        const FormatArgument &argument = *next++;
        switch (aTemplate[i]) {
        case 'd':
        case 'D':
            if (const int64_t *value = std::get_if<int64_t>(&argument))
                out += std::to_string(*value);
            else
                throw invalid();
            break;
        case 's':
        case 'S':
            if (const std::string_view *value = std::get_if<std::string_view>(&argument))
                out += *value;
            else
                throw invalid();
            break;
        case 'n':
        case 'N':
            out += FormatNumber(number(argument), precision < 0 ? 2 : precision);
            break;
        case 'f':
        case 'F': {
            const int decimals = precision < 0 ? 2 : precision;
            std::string pattern = "0";
            if (decimals > 0)
                pattern += "." + std::string(static_cast<std::size_t>(decimals), '0');
            out += FormatFloat(pattern, number(argument));
            break;
        }
        default:
            throw invalid();
        }
    }
    return out;
}

std::string_view CurrencySign(int aCurrencyIndex)
{
    static constexpr std::array<std::string_view, 8> kSigns = {"$", "€", "£", "₪", "C", "¥", "$", "$"};
    // An index outside the eight entries gives "$".
    if (aCurrencyIndex < 0 || aCurrencyIndex >= static_cast<int>(kSigns.size()))
        return "$";
    return kSigns[static_cast<std::size_t>(aCurrencyIndex)];
}

std::string ReplaceDollarSign(std::string_view aText, int aCurrencyIndex)
{
    const std::string_view sign = CurrencySign(aCurrencyIndex);
    std::string out;
    for (const char c : aText) {
        // A sign may take several bytes, so the result can be longer than aText.
        if (c == '$')
            out += sign;
        else
            out += c;
    }
    return out;
}

} // namespace perennia
