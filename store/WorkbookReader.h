#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace perennia {

// A workbook that cannot be read: not a workbook at all, damaged, protected, or larger than the reader
// takes. The message says which file and why.
class WorkbookError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A cell as stored: no value (an empty cell, or one holding an error such as #N/A), a number, or text.
// Formula cells give the result the workbook stored when it was last saved: workbooks are read, never
// calculated, and nothing in them ever runs.
using CellValue = std::variant<std::monostate, double, std::string>;

// The cells of one sheet by place, rows and columns counted from 0 (A1 is row 0, column 0).
class SheetCells
{
public:
    // The cell's value; no value outside the cells the sheet holds.
    const CellValue &At(std::size_t aRow, std::size_t aColumn) const;
    std::size_t RowCount() const { return rows_.size(); }
    void Set(std::size_t aRow, std::size_t aColumn, CellValue aValue);

private:
    std::vector<std::vector<CellValue>> rows_;
};

// The kind of workbook the first bytes of a file say it is: the compound document of the older binary
// form (D0 CF 11 E0 A1 B1 1A E1) or the zip package of the XML form ("PK\3\4"); None for anything else.
enum class WorkbookKind { None, Xls, Xlsx };
WorkbookKind WorkbookKindOf(std::string_view aFirstBytes);

// The most cells and columns a sheet is read with, so that a damaged or hostile file cannot make the
// reader hold more than a real list ever needs: cells past the column limit are left out, a sheet with more
// cells than the cell limit is refused.
struct SheetLimits
{
    std::size_t columns = 256;
    std::size_t cells = 4'000'000;
};

// The names of the workbook's sheets in their order. Throws WorkbookError.
std::vector<std::string> WorkbookSheetNames(const std::filesystem::path &aFile);

// The cells of the sheet named aSheet (matched without regard to letter case); nullopt when the workbook
// has no such sheet. The kind of workbook is taken from the file's first bytes, whatever its name says.
// Throws WorkbookError for a file that is not a workbook or cannot be read.
std::optional<SheetCells> ReadWorkbookSheet(const std::filesystem::path &aFile, std::string_view aSheet,
                                            const SheetLimits &aLimits = {});

} // namespace perennia
