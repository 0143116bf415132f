#pragma once

#include "Value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace perennia {

// The limits every value that reaches a file keeps, in one place: the rules that record money, the readers
// of web answers and the file writer all ask these, so that no path can store what another path cannot
// read back.

// The largest magnitude of an amount, a number of shares or a percent that a rule records. Arithmetic done
// with a larger value (shares times price, cents, exchange rates) can leave the finite numbers; no real
// amount comes near it.
inline constexpr double kLargestAmount = 1e15;

// What an answer from the web may say before it is taken as damaged rather than as a market fact: a price
// per share (or a dividend per share) in dollars, a rate in units of a currency per dollar, and a ratio,
// growth percent or market value in billions. Each is far beyond any real one.
inline constexpr double kLargestPrice = 1e9;
inline constexpr double kSmallestRate = 1e-6;
inline constexpr double kLargestRate = 1e6;
inline constexpr double kLargestRatio = 1e6;

// The days the dataset files can hold: 0001-01-01 to 9999-12-31.
inline constexpr Date kFirstFileDay{1};
inline constexpr Date kLastFileDay{3652059};

// The characters of the lists' and histories' symbol fields (`ticker`, `symbol`).
inline constexpr std::size_t kLongestSymbol = 20;

// nullopt when aValue is finite and no larger in size than kLargestAmount; else the sentence that says
// why not, starting with aWhat ("The price per share").
std::optional<std::string> AmountProblem(std::string_view aWhat, double aValue);

// A price per share or a dividend per share from an answer: finite, above 0, at most kLargestPrice.
bool IsPlausiblePrice(double aDollars);
// A rate of a currency per dollar from an answer: finite, within kSmallestRate and kLargestRate.
bool IsPlausibleRate(double aRate);
// A ratio, percent or market value from an answer: finite and no larger in size than kLargestRatio.
bool IsPlausibleRatio(double aValue);

bool IsFileDay(Date aDay);
bool IsFileDateTime(DateTime aWhen);

// nullopt for a symbol its fields hold whole; else the message to show.
std::optional<std::string> SymbolProblem(std::string_view aSymbol);

// A number as a person types it into a prompt: an optional sign, digits with at most one point, an
// optional exponent, blanks around. "nan", "inf", hexadecimal and results that are not finite are refused.
std::optional<double> ParseTypedNumber(std::string_view aText);

// What the file writer refuses in a value: a number that is not finite, a date or date-time outside the
// days the files hold. nullopt for a value it can write.
std::optional<std::string> StoredValueProblem(const Value &aValue);

} // namespace perennia
