#pragma once

#include "AssetTotals.h"
#include "ListColumns.h"
#include "ValueDisplay.h"

#include <GridLayout.h>
#include <WorkbookWriter.h>

#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Dataset;
class Interaction;

// How a list's cells become a workbook's: the short date format, and for the My Assets list the money
// display (its money columns and totals put into the list's currency; a cash row keeps its own currency).
struct ListSheetOptions
{
    int dateFormat = 0;
    const MoneyDisplay *money = nullptr;
};

// A list as a worksheet: the columns the layout shows, in its order, with their captions and display
// formats; the rows aRows names (places in the dataset's view, in display order), or with null every row
// the dataset shows; the footer totals under their columns when aTotals is given.
WorkbookSheet ListSheet(std::string aName, const ListDescription &aList, const GridLayout &aLayout,
                        const Dataset &aDataset, const std::vector<size_t> *aRows,
                        const FooterTotals *aTotals, const ListSheetOptions &aOptions);

// The yearly payment matrix (cdsMatrix, built in aCurrency) as a worksheet with the page's columns: symbol,
// company name, the months of this year, the total and next year's January and February, in the money format
// of the currency (whole amounts with aHideCents).
WorkbookSheet PaymentMatrixSheet(const Dataset &aMatrix, int aCurrency, bool aHideCents);

inline constexpr std::string_view kWorkbookFilter = "XLSX|*.xlsx";
inline constexpr std::string_view kPortfolioWorkbookExported = "Your portfolio was exported successfully";
inline constexpr std::string_view kMatrixWorkbookExported = "Payment matrix was exported successfully";
inline constexpr std::string_view kScreenerWorkbookExported = "The screener was exported successfully";

// The spreadsheet exports' end: the file choice (cancel ends it; a name without an extension gets ".xlsx"),
// the workbook written (a failure goes on to the caller, without the message) and aMessage. Returns whether
// it wrote.
bool ExportWorkbook(Interaction &aInteraction, const WorkbookSheet &aSheet, std::string_view aFileName,
                    std::string_view aMessage);

} // namespace perennia
