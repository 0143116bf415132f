#pragma once

#include <ActivityReport.h>
#include <MonthlyPage.h>

#include <iosfwd>

namespace perennia::cli {

// `page monthly`: builds the monthly dividends page and prints cdsDivMonthlyGraph as a block, a line
// "# cdsDivMonthlyGraph" followed by CSV in the dump form.
void PrintMonthlyPage(const MonthlySources &aSources, std::ostream &aOut);

// `page matrix`: builds the payment matrix and prints cdsMatrix and cdsMatrixColoring as blocks.
void PrintPaymentMatrix(const MonthlySources &aSources, std::ostream &aOut);

// `activity FROM TO`: builds the activity report for the period and prints cdsActivityReport as a block,
// then "# summaries" with the lines "purchases,…", "sales,…" and "divs,…", in dollars and unrounded
// (sales negative, as they are summed).
void PrintActivityReport(Workspace &aWorkspace, const ActivityCurrency &aCurrency, DateTime aFrom,
                         DateTime aTo, std::ostream &aOut);

} // namespace perennia::cli
