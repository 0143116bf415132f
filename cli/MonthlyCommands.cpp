/*
 * Prints the monthly page, the payment matrix and the activity report by running their builders,
 * which fill datasets held in the workspace, and then dumping those datasets as "# name" blocks of
 * CSV. Each print relies on the build call just before it; printing first would show whatever the
 * dataset held before.
 */
#include "MonthlyCommands.h"

#include <Dataset.h>
#include <DatasetCsv.h>
#include <PaymentMatrix.h>
#include <Text.h>
#include <Workspace.h>

#include <ostream>

namespace perennia::cli {
namespace {

void PrintBlock(std::ostream &aOut, Dataset &aDataset)
{
    aOut << "# " << aDataset.Name() << "\n" << DatasetToCsv(aDataset);
}

} // namespace

void PrintMonthlyPage(const MonthlySources &aSources, std::ostream &aOut)
{
    BuildMonthlyPage(aSources);
    PrintBlock(aOut, aSources.workspace.cdsDivMonthlyGraph);
}

void PrintPaymentMatrix(const MonthlySources &aSources, std::ostream &aOut)
{
    BuildPaymentMatrix(aSources);
    PrintBlock(aOut, aSources.workspace.cdsMatrix);
    PrintBlock(aOut, aSources.workspace.cdsMatrixColoring);
}

void PrintActivityReport(Workspace &aWorkspace, const ActivityCurrency &aCurrency, DateTime aFrom,
                         DateTime aTo, std::ostream &aOut)
{
    TSummaries summaries;
    // GenerateActivityReport fills summaries by reference alongside cdsActivityReport, and
    // FormatShortest writes the amounts without rounding.
    GenerateActivityReport(aWorkspace, aCurrency, aFrom, aTo, summaries);
    PrintBlock(aOut, aWorkspace.cdsActivityReport);
    aOut << "# summaries\n"
         << "purchases," << FormatShortest(summaries.purchases) << "\n"
         << "sales," << FormatShortest(summaries.sales) << "\n"
         << "divs," << FormatShortest(summaries.divs) << "\n";
}

} // namespace perennia::cli
