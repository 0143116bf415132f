#pragma once

#include "WorkbookReader.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

// A sheet file that cannot be loaded or saved: a kind the pane does not handle, or a file that cannot be
// read or written. The message is meant for the user.
class SheetFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The kinds of file the spreadsheet pane knows, told by the name's extension without regard to case.
enum class SheetFileKind { None, Csv, Xls, Xlsx };
SheetFileKind SheetFileKindOf(const std::filesystem::path &aFile);

// The cells of the spreadsheet pane: rows of empty, number or text cells, rows counted from 0.
class SheetGrid
{
public:
    std::size_t RowCount() const { return rows_.size(); }
    // The widest row's length.
    std::size_t ColumnCount() const;
    // No value outside the cells the grid holds.
    const CellValue &At(std::size_t aRow, std::size_t aColumn) const;
    // The grid grows to take the cell.
    void Set(std::size_t aRow, std::size_t aColumn, CellValue aValue);
    const std::vector<std::vector<CellValue>> &Rows() const { return rows_; }

private:
    std::vector<std::vector<CellValue>> rows_;
};

// How a cell shows and is written to CSV: nothing, the number in its shortest exact form, or the text.
std::string SheetCellText(const CellValue &aCell);
// A typed text as a cell: empty for blank, a number when the text is exactly how that number shows (so
// "007" and "1e3" stay texts and nothing typed changes on the way back), else the text.
CellValue SheetCellFromText(std::string_view aText);

// Loads a CSV (UTF-8, a leading byte-order mark dropped), XLS or XLSX file by its extension; the first
// sheet of a workbook. Throws SheetFileError for another extension or a file that cannot be read.
SheetGrid LoadSheetFile(const std::filesystem::path &aFile, const SheetLimits &aLimits = {});

// Writes the grid as CSV or XLSX by the extension, replacing the file only once the new one is whole. A
// number that is not finite is written as an empty cell. Throws SheetFileError for XLS (which cannot be
// written), another extension, or a failed write.
void SaveSheetFile(const std::filesystem::path &aFile, const SheetGrid &aGrid);

} // namespace perennia
