#pragma once

#include "Value.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace perennia {

// One cell of a workbook: empty, a number, a text or a day.
using WorkbookValue = std::variant<std::monostate, double, std::string, Date>;

struct WorkbookCell
{
    WorkbookValue value;
    // The display format of the lists (a NumberFormat pattern such as "$,0.00;$-,0.00"); empty: the
    // column's.
    std::string format;
};

struct WorkbookColumn
{
    std::string caption;
    std::string format; // a NumberFormat pattern; empty: the general format
    double width = 12;  // in characters
};

// A grid as the lists show it: captions, the columns' display formats, every row and an optional footer
// of totals. Days show in the short date format dateFormat (the DateFormat setting).
struct WorkbookSheet
{
    std::string name;
    std::vector<WorkbookColumn> columns;
    std::vector<std::vector<WorkbookCell>> rows;
    std::vector<WorkbookCell> footer;
    int dateFormat = 0;
    // Without it the captions are left out and the rows start on the first line (a plain sheet whose
    // first row is data like any other); the columns still give the widths and formats.
    bool captionRow = true;
};

// The spreadsheet form of a NumberFormat pattern: its sections, placeholders and thousands separators kept,
// every other character shown as literal text (so "%" stays a sign and does not multiply by 100).
// "General" for the empty pattern.
std::string SpreadsheetNumberFormat(std::string_view aPattern);
// The spreadsheet form of a short date format: "dd/mm/yyyy", "mm/dd/yyyy" or "yyyy/mm/dd".
std::string SpreadsheetDateFormat(int aDateFormat);

// Writes an XLSX workbook with one worksheet per sheet: the captions in a bold first row that stays in
// view, then the rows, then the footer. A number that is not finite is written as an empty cell. The file
// is written under a temporary name in the same folder and renamed over aFile at the end, so a failure
// leaves what was there; it raises std::runtime_error naming the file.
void WriteWorkbook(const std::filesystem::path &aFile, const std::vector<WorkbookSheet> &aSheets);

} // namespace perennia
