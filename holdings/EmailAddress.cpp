/*
 * Accepts an e-mail address when the text splits at its first "@" into a non-empty user part and a
 * dotted domain, both made only of the allowed characters.
 */
#include "EmailAddress.h"

#include <algorithm>

namespace perennia {
namespace {

bool IsAddressChar(char aChar)
{
    return (aChar >= 'A' && aChar <= 'Z') || (aChar >= 'a' && aChar <= 'z') || (aChar >= '0' && aChar <= '9')
           || aChar == '.' || aChar == '-' || aChar == '_';
}

bool OnlyAddressChars(std::string_view aText)
{
    return std::all_of(aText.begin(), aText.end(), IsAddressChar);
}

} // namespace

bool IsValidEmail(std::string_view aValue)
{
    const size_t at = aValue.find('@');
    if (at == std::string_view::npos || at == 0)
        return false;
    const std::string_view user = aValue.substr(0, at);
    const std::string_view domain = aValue.substr(at + 1);
    if (domain.size() < 5)
        return false;
    // Example: "ab.cd" has its dot at 2, and 3 is not above 5 minus 2, so it passes; in "abc.d"
    // the dot at 3 gives 4, which is above 3, so it fails.
    const size_t dot = domain.find('.');
    // One-based position of the first "." no later than the length minus 2.
    if (dot == std::string_view::npos || dot + 1 > domain.size() - 2)
        return false;
    return OnlyAddressChars(user) && OnlyAddressChars(domain);
}

} // namespace perennia
