#pragma once

#include <array>
#include <string_view>

namespace perennia {

// One of the eight currencies the system knows. The position in kCurrencies is the currency's index,
// used by every currency picker.
struct Currency
{
    std::string_view code;
    std::string_view name; // the picker text, and the purpose of the currency's cash row
    std::string_view sign;
};

inline constexpr std::array<Currency, 8> kCurrencies = {{
    {"USD", "US Dollar", "$"},
    {"EUR", "Euro", "€"},
    {"GBP", "British Pound", "£"},
    {"ILS", "Israeli New Sheqel", "₪"},
    {"CHF", "Swiss Franc", "C"},
    {"JPY", "Japanese Yen", "¥"},
    {"AUD", "Australian Dollar", "$"},
    {"CAD", "Canadian Dollar", "$"},
}};

// The index of a currency code, compared without regard to case; -1 when it is not one of the eight.
int CurrencyIndex(std::string_view aCode);

} // namespace perennia
