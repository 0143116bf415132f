#pragma once

#include "ListColumns.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Dataset;
class GridView;

// Cash by symbol: the symbol ends with one of the eight currency codes "USD", "EUR", "GBP", "ILS", "CHF",
// "JPY", "AUD", "CAD", compared without regard to case.
bool IsCashBySymbol(std::string_view aSymbol);
// Cash by sector: `industry` is exactly "Cash".
bool IsCashBySector(std::string_view aIndustry);

// The footer totals of a list, one per FooterSummary of its description, in footer order. A total is
// empty when no row gave it a value (an average or sum over empty values only); a count is never empty.
struct FooterTotals
{
    std::vector<std::optional<double>> values;

    // The footer texts through each summary's display format.
    std::vector<std::string> Texts(const ListDescription &aList) const;
};

// The totals over the given rows (places in aDataset's view, Dataset::RecordAt), following the kinds of
// aList's footer: empty values are left out, and with cashRowsAddZero a row that is cash by symbol adds 0
// in place of its own value but still counts. A PlOverCost total is Round(P/L total / cost total × 10000)
// / 100 (halves to even), empty when either is empty or the cost total is 0.
FooterTotals ComputeFooterTotals(const ListDescription &aList, const Dataset &aDataset,
                                 std::span<const std::size_t> aRows);

// The My Assets footer over the rows the list shows (its filter and find text apply).
FooterTotals MyAssetsTotals(const Dataset &aCds, const GridView &aView);
// The screener footer over the rows the list shows.
FooterTotals ScreenerTotals(const Dataset &aScreener, const GridView &aView);

} // namespace perennia
