/*
 * Finds a currency's position in kCurrencies by a case-blind scan of its codes.
 */
#include "Currencies.h"

#include <Text.h>

namespace perennia {

int CurrencyIndex(std::string_view aCode)
{
    // Scans all eight in order, so the first code that matches gives the index; "usd" and "USD"
    // both yield 0.
    for (std::size_t i = 0; i < kCurrencies.size(); ++i) {
        if (EqualsNoCase(kCurrencies[i].code, aCode))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace perennia
