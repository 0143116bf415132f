/*
 * Lists each portfolio of a data folder as a CSV row with its asset count, its market value and
 * whether it is the portfolio the program opens. A single Workspace is reused: for each portfolio
 * name it opens that portfolio, loads the holdings dataset, installs a field calculator that
 * charges commissions from that portfolio's own plan, recalculates, and reads the My Assets footer
 * totals. FooterValue then finds a footer field by name among those totals.
 */
#include "PortfoliosCommand.h"

#include <AssetTotals.h>
#include <Commissions.h>
#include <Csv.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <ListColumns.h>
#include <Settings.h>
#include <Text.h>
#include <Workspace.h>

#include <ostream>

namespace perennia::cli {
namespace {

// The My Assets footer total of one field of the list: the count of assets or the market value.
double FooterValue(const ListDescription &aList, const FooterTotals &aTotals, std::string_view aField)
{
    // Footer columns and totals are walked side by side, stopping at the shorter list, so a field
    // beyond the end of the totals yields 0. Field names match case-insensitively, and a total
    // with no value counts as 0.
    for (size_t i = 0; i < aList.footer.size() && i < aTotals.values.size(); ++i) {
        if (EqualsNoCase(aList.footer[i].field, aField))
            return aTotals.values[i].value_or(0);
    }
    return 0;
}

} // namespace

int ListPortfolios(const std::filesystem::path &aDataFolder, std::ostream &aOut)
{
    Workspace workspace(aDataFolder, DataFolder::ProgramFolder());
    workspace.OpenGlobalSettings();
    const GlobalSettings &settings = workspace.Settings();
    // Left in the All Portfolios view, the program opens the portfolio shown before it.
    std::string current = settings.LastPortfolio();
    // If the All Portfolios view was last shown, the portfolio shown before it is marked instead.
    // With none recorded, current stays empty.
    if (EqualsNoCase(current, AllPortfoliosCaption))
        current = settings.LastBeforeAllPortfolios().value_or(std::string());

    const ListDescription list = MyAssetsList();
    aOut << FormatCsvRow({"name", "holdings", "market_value", "current"}) << "\n";
    for (const std::string &name : workspace.Folder().Portfolios()) {
        workspace.OpenPortfolio(name);
        Dataset &holdings = workspace.cds;
        // Cleared before loading because the previous pass's calculator refers by reference to
        // that pass's plan, which no longer exists.
        holdings.OnCalcFields = {};
        LoadPersistentDataset(workspace.FileOf(holdings), holdings, FileTest::ValidBinFile);
        const CommissionPlan plan = LoadCommissionPlan(workspace.Portfolio());
        // The plan is captured by reference. It lives until the end of this loop pass, and the
        // next pass clears the calculator first.
        holdings.OnCalcFields = [&plan](Dataset &aHoldings) {
            CalculateHoldingFields(aHoldings, [&plan](double aStocks, double aCost) {
                return CalculateCommissions(aStocks, aCost, CommissionMode::Selected, plan);
            });
        };
        // Fills the calculated fields of every record, which the footer totals are summed from.
        holdings.RecalculateAll();
        const FooterTotals totals = MyAssetsTotals(holdings, GridView(kPortfolioGrid));
        aOut << FormatCsvRow({name, FormatShortest(FooterValue(list, totals, "company_name")),
                              FormatShortest(FooterValue(list, totals, "total_current_value")),
                              EqualsNoCase(name, current) ? "true" : "false"})
             << "\n";
    }
    return 0;
}

} // namespace perennia::cli
