// The texts and colours of every cell of the My Assets list and of the screener list, for the large
// portfolio's 500 holdings and as many screener rows, in euros with the cents hidden. A list asks for the
// cells it shows at every repaint; asking for all of them at once must stay well under a frame (16 ms).
#include <Calendar.h>
#include <Dataset.h>
#include <GridStyle.h>
#include <ListColumns.h>
#include <Schema.h>

#include "LargePortfolio.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace perennia {
namespace {

using namespace bench;

// A fixed today, so the dates set below fall at the same distance from it on every run.
const Date kToday = DateFromCivil(2023, 9, 1);

std::unique_ptr<Dataset> Holdings()
{
    std::unique_ptr<Dataset> cds = MakeDataset("cds");
    for (int i = 0; i < kHoldings; ++i) {
        cds->Append();
        // Every fiftieth row (0, 50, 100 ...) is an EUR cash holding in industry Cash; the others
        // are Utilities.
        cds->Set("ticker", i % 50 == 0 ? std::string("EUR") : Symbol(i));
        cds->Set("company_name", "Company " + std::to_string(i));
        cds->Set("industry", std::string(i % 50 == 0 ? "Cash" : "Utilities"));
        cds->Set("stocks", Value(40.0 + i % 13));
        cds->Set("price_bought", Value(20.0 + i % 17));
        cds->Set("last_price", Value(21.5 + i % 19));
        // Next dividend dates run from 30 days before kToday to 29 days after.
        cds->Set("next_div_date", Date{kToday.day + i % 60 - 30});
        // Commissions cycle through 0, 4.95 and 9.9.
        cds->Set("commissions", Value(4.95 * (i % 3)));
        // Every tenth holding is coloured 0x00FFFF; -1 is stored for the rest.
        cds->Set("coloring", int64_t{i % 10 == 0 ? 0x00FFFF : -1});
        cds->Post();
    }
    return cds;
}

std::unique_ptr<Dataset> Screener()
{
    std::unique_ptr<Dataset> screener = MakeDataset("cdsScreener");
    for (int i = 0; i < kHoldings; ++i) {
        screener->Append();
        screener->Set("ticker", Symbol(i));
        screener->Set("company_name", "Company " + std::to_string(i));
        // Stock counts run from 0 to 39, and yields from 1.5 to 4.4 (1.5 + 29 / 10).
        screener->Set("stocks", Value(static_cast<double>(i % 40)));
        screener->Set("last_price", Value(21.5 + i % 19));
        screener->Set("dividend_yield", Value(1.5 + (i % 30) / 10.0));
        screener->Set("coloring", int64_t{i % 10 == 0 ? 0xFF0000 : -1});
        // Every fifteenth screener row is marked removed and every tenth coloured 0xFF0000.
        screener->Set("removed", i % 15 == 0);
        screener->Post();
    }
    return screener;
}

// Every shown column of every row, as the list's model asks: the text, then the colours.
void LookAtEveryCell(benchmark::State &aState, const Dataset &aDataset, const ListDescription &aList,
                     const CellLookContext &aContext)
{
    // Field indexes are resolved once, outside the timed loop; a column whose field the dataset
    // lacks gets a negative index and is shown with an empty Value.
    std::vector<int> fields;
    for (const ListColumn &column : aList.columns)
        fields.push_back(aDataset.FieldIndex(column.field));
    // Read below with std::get, so every record must hold an int64_t there, as both builders set.
    const int coloring = aDataset.FieldIndex("coloring");
    // Without a removed field the index is negative and every row keeps its default removed state;
    // a value that is not a bool is ignored the same way.
    const int removed = aDataset.FieldIndex("removed");
    // The second call per cell uses this copy with withText off, so each cell is asked once for
    // its text and colours and once for colours alone.
    CellLookContext colours = aContext;
    colours.withText = false;
    const Value empty;
    for (auto _ : aState) {
        for (size_t place = 0; place < aDataset.RecordCount(); ++place) {
            const Dataset::Record &record = aDataset.RecordAt(place);
            CellRow row;
            row.coloring = std::get<int64_t>(record[static_cast<size_t>(coloring)]);
            if (removed >= 0)
                if (const auto *flag = std::get_if<bool>(&record[static_cast<size_t>(removed)]))
                    row.removed = *flag;
            for (size_t column = 0; column < aList.columns.size(); ++column) {
                // Hidden and preview columns are skipped, so only the shown columns are timed.
                if (!aList.columns[column].visible || aList.columns[column].preview)
                    continue;
                const Value &value = fields[column] < 0 ? empty : record[static_cast<size_t>(fields[column])];
                benchmark::DoNotOptimize(ListCellLook(aList.columns[column], value, row, aContext, false));
                benchmark::DoNotOptimize(ListCellLook(aList.columns[column], value, row, colours, false));
            }
        }
    }
}

void BM_MyAssetsCells(benchmark::State &aState)
{
    const std::unique_ptr<Dataset> cds = Holdings();
    // The converter multiplies every amount by 0.9 whatever the date and currency, e.g. 100
    // becomes 90.
    const MoneyDisplay euros{true, 1,
                             [](double aAmount, DateTime, std::string_view, bool) { return aAmount * 0.9; },
                             Date{kToday.day - 1}, 1};
    LookAtEveryCell(aState, *cds, MyAssetsList(true),
                    CellLookContext{ListKind::Holdings, {}, &euros, kToday});
}
BENCHMARK(BM_MyAssetsCells)->Unit(benchmark::kMillisecond);

void BM_ScreenerCells(benchmark::State &aState)
{
    const std::unique_ptr<Dataset> screener = Screener();
    // No money display is passed for the screener, so nullptr goes in its place.
    LookAtEveryCell(aState, *screener, ScreenerList(),
                    CellLookContext{ListKind::Screener, {}, nullptr, kToday});
}
BENCHMARK(BM_ScreenerCells)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
