#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace perennia {

// Display patterns for numbers, the way every list, footer and label of the system writes them.
//
// A pattern has up to three sections separated by ";": positive, negative and zero. With one section it
// serves every value; with two, the second is for negative values; an empty section falls back to the
// first. Only the first section of a negative value carries a "-" in front; the negative section writes
// its own sign where it wants it ("$-,0.00" gives $-1,234.50). A value that rounds to zero at the
// section's precision uses the zero section when there is one, else the first, and never shows a "-".
//
// Inside a section:
//   0      a digit, written even when it is a leading or trailing zero
//   #      a digit, written only when it is significant
//   .      the decimal point (always "."); the first one counts, later ones are ignored
//   ,      anywhere before the decimal point: group the integer part by thousands with ","
//   E+0 E-0 e+0 e-0   scientific notation; "+" writes the exponent's sign always, "-" only when negative;
//          the number of 0s after it is the minimum number of exponent digits
//   "..." '...'        quoted literal text
//   anything else      literal text ("$", "%", "€", "Avg: ", " Companies"...)
// "%" is literal: the system stores percent numbers, so 3.5 with ",0.00%" reads 3.50%.
// Digits are rounded to the nearest on the value's 18-significant-digit decimal form, halves to the even
// neighbour as every rounding of the system: 0.125 with "0.00" reads 0.12, 0.375 reads 0.38, and 2.675
// (stored as 2.67499999...) reads 2.67.
// An empty pattern is the general format (FloatToStr). A NaN formats as empty text, the way an empty field
// shows; an infinity as "INF" or "-INF".
class NumberFormat
{
public:
    NumberFormat(); // the general format
    explicit NumberFormat(std::string_view aPattern);
    NumberFormat(const NumberFormat &);
    NumberFormat(NumberFormat &&) noexcept;
    NumberFormat &operator=(const NumberFormat &);
    NumberFormat &operator=(NumberFormat &&) noexcept;
    ~NumberFormat();

    const std::string &Pattern() const { return pattern_; }
    std::string Format(double aValue) const;

    struct Section;

private:
    std::string pattern_;
    std::vector<Section> sections_;
};

// One-off use of a pattern.
std::string FormatFloat(std::string_view aPattern, double aValue);

// The general format: up to 15 significant digits, no thousands separator, scientific notation with a
// plain exponent ("1E15", "1E-5") when the exponent is 15 or more or below -4.
std::string FloatToStr(double aValue);

// The "%n" form: thousands separators and exactly aDecimals decimals (2 for "%n", 0 for "%.0n").
std::string FormatNumber(double aValue, int aDecimals);

// Text with placeholders filled from the arguments, in order:
//   %d  an integer argument      %s  a text argument      %%  a "%"
//   %n  a number with thousands separators and 2 decimals; %.Nn with N decimals
//   %f  a number with 2 decimals, no separators; %.Nf with N decimals
// A placeholder without a matching argument, or with one of the wrong kind, throws std::invalid_argument.
using FormatArgument = std::variant<int64_t, double, std::string_view>;
std::string FormatText(std::string_view aTemplate, std::initializer_list<FormatArgument> aArguments);

// Currency pickers hold 0 USD, 1 EUR, 2 GBP, 3 ILS, 4 CHF, 5 JPY, 6 AUD, 7 CAD. The sign shown for each:
// "$", "€", "£", "₪", "C", "¥", "$", "$". An index outside the list keeps "$".
std::string_view CurrencySign(int aCurrencyIndex);
// Every "$" of aText replaced by the sign of the currency.
std::string ReplaceDollarSign(std::string_view aText, int aCurrencyIndex);

} // namespace perennia
