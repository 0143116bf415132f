/*
 * Decides whether a holding counts as cash and computes list footers. ComputeFooterTotals walks
 * the list description's footer summaries in order. For each one it runs Accumulate over the given
 * row places, which counts the values present, counts the numeric ones and sums them, and it turns
 * that into a count, sum, average or P/L-over-cost percent. FooterTotals::Texts then pairs each
 * value with its summary to format it. MyAssetsTotals and ScreenerTotals feed in the rows their
 * grid view shows.
 */
#include "AssetTotals.h"

#include <Dataset.h>
#include <GridView.h>
#include <Text.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace perennia {

namespace {

constexpr std::array<std::string_view, 8> kCurrencyCodes
    = {"USD", "EUR", "GBP", "ILS", "CHF", "JPY", "AUD", "CAD"};

// Only double and int64_t count as numbers. Text or any other kind gives nullopt, so Accumulate
// counts such a value as present but adds nothing to the sum.
std::optional<double> OptionalNumberOf(const Value &aValue)
{
    if (const auto *number = std::get_if<double>(&aValue))
        return *number;
    if (const auto *integer = std::get_if<int64_t>(&aValue))
        return static_cast<double>(*integer);
    return std::nullopt;
}

// One column's values over the rows, as the footer sees them: a cash row's value is 0 when the list
// says so, an empty value is left out.
struct Accumulated
{
    std::size_t count = 0;   // values present (numbers or not)
    std::size_t numbers = 0; // numeric values among them
    double sum = 0;
};

Accumulated Accumulate(const Dataset &aDataset, std::span<const std::size_t> aRows, std::string_view aField,
                       bool aCashAddsZero)
{
    Accumulated result;
    const int field = aDataset.FieldIndex(aField);
    if (field < 0)
        return result;
    // The ticker place is looked up only when cash rows add zero. A place of -1, whether chosen
    // here or because the dataset has no ticker field, turns the cash test off.
    const int ticker = aCashAddsZero ? aDataset.FieldIndex("ticker") : -1;
    for (const std::size_t row : aRows) {
        const Dataset::Record &record = aDataset.RecordAt(row);
        if (ticker >= 0) {
            const auto *symbol = std::get_if<TextValue>(&record[static_cast<std::size_t>(ticker)]);
            // Example: rows AAPL 100, CASHUSD 50 and MSFT null give count 2, numbers 2 and sum
            // 100. An Average over them is 100 / 2 = 50, because the cash row's 50 is replaced by
            // 0 but still divides.
            if (symbol && IsCashBySymbol(*symbol)) {
                ++result.count;
                ++result.numbers;
                continue;
            }
        }
        const Value &value = record[static_cast<std::size_t>(field)];
        if (IsNull(value))
            continue;
        ++result.count;
        if (const std::optional<double> number = OptionalNumberOf(value)) {
            ++result.numbers;
            result.sum += *number;
        }
    }
    return result;
}

std::optional<double> SumOf(const Accumulated &aValues)
{
    // When no value was numeric the total is empty rather than 0, so the footer can show nothing
    // instead of a zero sum.
    return aValues.numbers == 0 ? std::nullopt : std::optional<double>(aValues.sum);
}

} // namespace

bool IsCashBySymbol(std::string_view aSymbol)
{
    // Every code has three letters: the symbol's last three are folded once and looked for among them.
    constexpr size_t kCodeLength = 3;
    static_assert(std::all_of(kCurrencyCodes.begin(), kCurrencyCodes.end(),
                              [](std::string_view aCode) { return aCode.size() == kCodeLength; }));
    // A symbol shorter than three characters cannot end in a code.
    if (aSymbol.size() < kCodeLength)
        return false;
    std::array<char, kCodeLength> tail{};
    for (size_t i = 0; i < kCodeLength; ++i) {
        const char letter = aSymbol[aSymbol.size() - kCodeLength + i];
        // Only ASCII a-z is folded, and any other byte is compared as it stands. Example: "btcusd"
        // gives the tail "USD" and counts as cash.
        tail[i] = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    }
    const std::string_view folded(tail.data(), tail.size());
    return std::find(kCurrencyCodes.begin(), kCurrencyCodes.end(), folded) != kCurrencyCodes.end();
}

bool IsCashBySector(std::string_view aIndustry)
{
    return aIndustry == "Cash";
}

std::vector<std::string> FooterTotals::Texts(const ListDescription &aList) const
{
    std::vector<std::string> texts;
    // When values is shorter than the footer, the missing entries give empty texts, so there is
    // always one text per footer summary.
    for (std::size_t i = 0; i < aList.footer.size(); ++i)
        texts.push_back(i < values.size() ? FooterText(aList.footer[i], values[i]) : std::string());
    return texts;
}

FooterTotals ComputeFooterTotals(const ListDescription &aList, const Dataset &aDataset,
                                 std::span<const std::size_t> aRows)
{
    FooterTotals totals;
    for (const FooterSummary &summary : aList.footer) {
        switch (summary.kind) {
        case SummaryKind::Count:
            // A count counts non-numeric values and cash rows too, and it is produced even when
            // nothing matched.
            totals.values.emplace_back(
                static_cast<double>(Accumulate(aDataset, aRows, summary.field, aList.cashRowsAddZero).count));
            break;
        case SummaryKind::Sum:
            totals.values.push_back(SumOf(Accumulate(aDataset, aRows, summary.field, aList.cashRowsAddZero)));
            break;
        case SummaryKind::Average: {
            const Accumulated values = Accumulate(aDataset, aRows, summary.field, aList.cashRowsAddZero);
            totals.values.push_back(
                values.numbers == 0
                    ? std::nullopt
                    : std::optional<double>(values.sum / static_cast<double>(values.numbers)));
            break;
        }
        // Example: a P/L total of 250 and a cost total of 1000 give 0.25 × 10000 = 2500, and 2500
        // / 100 = 25. When either sum is empty or the cost total is 0, the total is empty.
        case SummaryKind::PlOverCost: {
            const std::optional<double> pl = SumOf(Accumulate(aDataset, aRows, "pl", aList.cashRowsAddZero));
            const std::optional<double> cost
                = SumOf(Accumulate(aDataset, aRows, "total_invested", aList.cashRowsAddZero));
            // Halves go to the even neighbour: nearbyint rounds so in the default rounding mode.
            if (pl && cost && *cost != 0)
                totals.values.emplace_back(std::nearbyint(*pl / *cost * 10000) / 100);
            else
                totals.values.emplace_back(std::nullopt);
            break;
        }
        }
    }
    return totals;
}

FooterTotals MyAssetsTotals(const Dataset &aCds, const GridView &aView)
{
    // Only the rows the view shows are summed, so a hidden row adds nothing to the footer.
    const std::vector<std::size_t> rows = aView.ShownRows(aCds);
    return ComputeFooterTotals(MyAssetsList(), aCds, rows);
}

FooterTotals ScreenerTotals(const Dataset &aScreener, const GridView &aView)
{
    const std::vector<std::size_t> rows = aView.ShownRows(aScreener);
    return ComputeFooterTotals(ScreenerList(), aScreener, rows);
}

} // namespace perennia
