/*
 * Finds a Tel Aviv security's symbol from its full name.
 */
#include "IsraeliPicker.h"

#include <Dataset.h>
#include <Value.h>

namespace perennia {

std::optional<std::string> IsraeliSymbolOfName(Dataset &aIsraelis, std::string_view aFullName)
{
    // An empty name returns none without searching; an empty google_code also counts as not found.
    if (aFullName.empty()
        || !aIsraelis.Locate("stock_full_name", Value(std::string(aFullName)), LocateOptions{false, false}))
        return std::nullopt;
    std::string symbol = aIsraelis.AsString("google_code");
    if (symbol.empty())
        return std::nullopt;
    return symbol;
}

} // namespace perennia
