/*
 * Checks values against the bounds declared beside them and either answers yes or no, or returns a
 * sentence describing the problem that callers can show. The problem functions return nullopt for
 * an acceptable value, so a caller tests the optional and uses its text as the message.
 * ParseTypedNumber trims and takes the sign itself, then passes only the rest to from_chars, so
 * the forms it accepts stay narrower than what from_chars takes.
 */
#include "ValueLimits.h"

#include "Calendar.h"
#include "TextCodec.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace perennia {

std::optional<std::string> AmountProblem(std::string_view aWhat, double aValue)
{
    if (!std::isfinite(aValue))
        return std::string(aWhat) + " is not a finite number";
    // The magnitude is tested, so negative amounts are bounded the same way: -2e15 is refused,
    // while 1e15 and -1e15 pass.
    if (std::fabs(aValue) > kLargestAmount)
        return std::string(aWhat) + " " + FormatShortest(aValue) + " is beyond "
               + FormatShortest(kLargestAmount) + ", the largest amount this program records";
    return std::nullopt;
}

bool IsPlausiblePrice(double aDollars)
{
    // Zero and negative prices are refused as well as infinities; 1e9 itself passes.
    return std::isfinite(aDollars) && aDollars > 0 && aDollars <= kLargestPrice;
}

bool IsPlausibleRate(double aRate)
{
    return std::isfinite(aRate) && aRate >= kSmallestRate && aRate <= kLargestRate;
}

bool IsPlausibleRatio(double aValue)
{
    return std::isfinite(aValue) && std::fabs(aValue) <= kLargestRatio;
}

bool IsFileDay(Date aDay)
{
    return aDay >= kFirstFileDay && aDay <= kLastFileDay;
}

bool IsFileDateTime(DateTime aWhen)
{
    // The upper bound is the first millisecond of the day after the last file day, so every
    // millisecond of that last day passes. Day 1 starts at 86,400,000 ms, and anything below that
    // is refused.
    return aWhen.msecs >= int64_t{kFirstFileDay.day} * kMsecsPerDay
           && aWhen.msecs < (int64_t{kLastFileDay.day} + 1) * kMsecsPerDay;
}

std::optional<std::string> SymbolProblem(std::string_view aSymbol)
{
    // The length is measured with Utf16Length rather than with aSymbol.size().
    if (Utf16Length(aSymbol) > kLongestSymbol)
        return "The symbol " + std::string(aSymbol) + " is longer than " + std::to_string(kLongestSymbol)
               + " characters";
    return std::nullopt;
}

std::optional<double> ParseTypedNumber(std::string_view aText)
{
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    while (!aText.empty() && blank(aText.front()))
        aText.remove_prefix(1);
    while (!aText.empty() && blank(aText.back()))
        aText.remove_suffix(1);
    bool negative = false;
    // from_chars does not accept a leading '+', so both signs are removed here and applied
    // afterwards; "+5" therefore parses as 5.
    if (!aText.empty() && (aText.front() == '+' || aText.front() == '-')) {
        negative = aText.front() == '-';
        aText.remove_prefix(1);
    }
    // from_chars also takes "nan", "inf" and "infinity"; a typed number starts with a digit or a point.
    if (aText.empty() || !((aText.front() >= '0' && aText.front() <= '9') || aText.front() == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, error]
        = std::from_chars(aText.data(), aText.data() + aText.size(), value, std::chars_format::general);
    // The end must reach the end of the trimmed text, so "12abc" and "1 2" are refused; an
    // overflowing "1e999" sets an error and is refused too.
    if (error != std::errc() || end != aText.data() + aText.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<std::string> StoredValueProblem(const Value &aValue)
{
    // Each test applies only to its own kind of value; integers, text, booleans and other kinds
    // always pass.
    if (const auto *number = std::get_if<double>(&aValue); number != nullptr && !std::isfinite(*number))
        return "the number " + FormatShortest(*number) + " is not finite";
    if (const auto *day = std::get_if<Date>(&aValue); day != nullptr && !IsFileDay(*day))
        return "the day number " + std::to_string(day->day)
               + " is not a date between 0001-01-01 and 9999-12-31";
    if (const auto *when = std::get_if<DateTime>(&aValue); when != nullptr && !IsFileDateTime(*when))
        return "the date-time " + std::to_string(when->msecs)
               + " ms is not between 0001-01-01 and 9999-12-31";
    return std::nullopt;
}

} // namespace perennia
