/*
 * Maps each comparison page name to its builder and table functions and writes every resulting
 * table as a "# name" line followed by its CSV. IsComparisonPage and PrintComparisonPage recognise
 * the same four names, and an unknown name makes PrintComparisonPage print nothing, so callers
 * check the name first.
 */
#include "ComparisonCommands.h"

#include <ComparisonPages.h>
#include <DatasetCsv.h>
#include <Workspace.h>

#include <ostream>

namespace perennia::cli {
namespace {

void PrintTable(std::ostream &aOut, const PageTable &aTable)
{
    aOut << "# " << aTable.first << "\n" << PacketToCsv(aTable.second);
}

} // namespace

bool IsComparisonPage(std::string_view aName)
{
    return aName == "dividends-history" || aName == "stocks-diversity" || aName == "sectors-diversity"
           || aName == "gain-loss";
}

void PrintComparisonPage(std::string_view aName, Workspace &aWorkspace, GridView &aMyAssets,
                         std::ostream &aOut)
{
    if (aName == "dividends-history")
        PrintTable(aOut, DividendsHistoryTable(BuildDividendsHistoryPage(aWorkspace, aMyAssets)));
    else if (aName == "stocks-diversity")
        PrintTable(aOut, StocksDiversityTable(BuildStocksDiversity(aWorkspace.cds)));
    else if (aName == "sectors-diversity")
        for (const PageTable &table : SectorsDiversityTables(BuildSectorsDiversity(aWorkspace.cds)))
            PrintTable(aOut, table);
    else if (aName == "gain-loss")
        PrintTable(aOut, GainLossTable(BuildGainLoss(aWorkspace.cds)));
}

} // namespace perennia::cli
