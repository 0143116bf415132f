/*
 * Builds HeldHoldings' map of holdings keyed by case-folded symbol from the holdings dataset.
 * Look-ups fold the symbol the same way before searching. When the dataset is filtered, the
 * constructor reads its rows through ToPacket, so the filter does not narrow the map.
 */
#include "HeldHistory.h"

#include "DatasetScopes.h"

#include <DataPacket.h>
#include <Dataset.h>
#include <Text.h>

#include <algorithm>
#include <functional>

namespace perennia {
namespace {

// Resizing then transforming in place lets a reused buffer keep its capacity across calls.
void Fold(const std::string &aText, std::string &aKey)
{
    aKey.resize(aText.size());
    std::transform(aText.begin(), aText.end(), aKey.begin(), FoldCase);
}

} // namespace

HeldHoldings::HeldHoldings(const Dataset &aHoldings)
{
    const size_t ticker = FieldPlace(aHoldings, "ticker");
    const size_t company = FieldPlace(aHoldings, "company_name");
    const size_t stocks = FieldPlace(aHoldings, "stocks");
    const size_t tax = FieldPlace(aHoldings, "tax");
    const size_t frequency = FieldPlace(aHoldings, "dividend_frequency");
    // Rows without a text symbol are skipped; a missing name stays empty and a non-integer
    // frequency stays 0. emplace leaves an existing key alone, so the first holding of a symbol
    // stays.
    const auto take = [&](const Dataset::Record &aRow) {
        const auto *symbol = std::get_if<TextValue>(&aRow[ticker]);
        if (symbol == nullptr)
            return;
        HeldHolding holding;
        holding.ticker = *symbol;
        if (const auto *name = std::get_if<TextValue>(&aRow[company]))
            holding.companyName = *name;
        holding.stocks = NumberOf(aRow[stocks]);
        holding.tax = NumberOf(aRow[tax]);
        if (const auto *code = std::get_if<int64_t>(&aRow[frequency]))
            holding.frequency = *code;
        std::string key;
        Fold(*symbol, key);
        bySymbol_.emplace(std::move(key), std::move(holding));
    };
    if (!aHoldings.Filtered()) {
        for (size_t i = 0; i < aHoldings.RecordCount(); ++i)
            take(aHoldings.RecordAt(i));
        return;
    }
    for (const auto &row : aHoldings.ToPacket().rows)
        take(row);
}

// The folded symbol is left in aKey, so the caller's buffer is overwritten on every call.
const HeldHolding *HeldHoldings::Find(const std::string &aTicker, std::string &aKey) const
{
    Fold(aTicker, aKey);
    const auto found = bySymbol_.find(aKey);
    return found == bySymbol_.end() ? nullptr : &found->second;
}

} // namespace perennia
