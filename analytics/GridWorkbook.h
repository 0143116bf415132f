#pragma once

#include "AssetTotals.h"
#include "ListColumns.h"
#include "ValueDisplay.h"

#include <GridLayout.h>
#include <WorkbookWriter.h>

#include <string>

namespace perennia {

class Dataset;

// How a list's cells become a workbook's: the short date format, and for the My Assets list the money
// display (its money columns and totals put into the list's currency; a cash row keeps its own currency).
struct ListSheetOptions
{
    int dateFormat = 0;
    const MoneyDisplay *money = nullptr;
};

// A list as a worksheet: the columns the layout shows, in its order, with their captions and display
// formats; every row the dataset shows; the footer totals under their columns when aTotals is given.
WorkbookSheet ListSheet(std::string aName, const ListDescription &aList, const GridLayout &aLayout,
                        const Dataset &aDataset, const FooterTotals *aTotals,
                        const ListSheetOptions &aOptions);

// The yearly payment matrix (cdsMatrix, built in aCurrency) as a worksheet with the page's columns: symbol,
// company name, the months of this year, the total and next year's January and February, in the money format
// of the currency (whole amounts with aHideCents).
WorkbookSheet PaymentMatrixSheet(const Dataset &aMatrix, int aCurrency, bool aHideCents);

} // namespace perennia
