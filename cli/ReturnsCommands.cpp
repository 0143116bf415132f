/*
 * Prints the ROI and Increase pages by building each into its workspace dataset and dumping that
 * dataset as a CSV block. The ROI page also prints per-period returns, computed from the positions
 * collected for the portfolio and its holdings.
 */
#include "ReturnsCommands.h"

#include <Dataset.h>
#include <DatasetCsv.h>
#include <Ports.h>
#include <Returns.h>
#include <SymbolIndexes.h>
#include <Text.h>
#include <Workspace.h>

#include <memory>
#include <optional>
#include <ostream>

namespace perennia::cli {
namespace {

void PrintBlock(std::ostream &aOut, Dataset &aDataset)
{
    aOut << "# " << aDataset.Name() << "\n" << DatasetToCsv(aDataset);
}

std::string Field(const std::optional<double> &aValue)
{
    // A missing result becomes an empty CSV field, not 0.
    return aValue ? FormatShortest(*aValue) : std::string();
}

} // namespace

void PrintRoiPage(const RoiSources &aSources, std::ostream &aOut)
{
    const KeptDividendIndex dividends(aSources.dividends, aSources.workspace.cdsDividendHistory);
    // The sources are copied because aSources is const and only the dividends pointer changes.
    // BuildRoiPage and CollectPositions both use the index built from cdsDividendHistory.
    RoiSources sources = aSources;
    sources.dividends = dividends.get();
    BuildRoiPage(sources);
    PrintBlock(aOut, aSources.workspace.cdsTotalReturns);

    aOut << "# returns\n";
    const std::vector<PositionHistory> positions
        = CollectPositions(aSources.workspace, aSources.myAssets, *dividends);
    // Each table is one period; its rows are the scopes, which are printed in the order
    // ComputeReturns gives.
    for (const ReturnsTable &table : ComputeReturns(positions, kReturnPeriods, aSources.clock.Today()))
        for (const ScopeReturns &row : table.rows)
            aOut << row.scope << "," << PeriodName(table.period) << "," << Field(row.mwr) << ","
                 << Field(row.twr) << "\n";
}

void PrintIncreasePage(const RoiSources &aSources, std::ostream &aOut)
{
    BuildIncreasePage(aSources);
    PrintBlock(aOut, aSources.workspace.cdsIncreases);
}

} // namespace perennia::cli
