#pragma once

#include <RoiPage.h>

#include <iosfwd>

namespace perennia::cli {

// `page roi`: builds the ROI page and prints cdsTotalReturns as a block ("# cdsTotalReturns" and CSV in
// the dump form), then "# returns" with one line "scope,period,mwr,twr" per period (ytd, 1y, 3y, 5y, all)
// for the portfolio and then each holding the page shows: the money-weighted return in percent a year, the
// time-weighted one in percent for the period, unrounded, a field left empty where there is no result.
void PrintRoiPage(const RoiSources &aSources, std::ostream &aOut);

// `page increase`: builds the Increase page and prints cdsIncreases as a block.
void PrintIncreasePage(const RoiSources &aSources, std::ostream &aOut);

} // namespace perennia::cli
