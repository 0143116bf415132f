/*
 * Loads and saves one sheet of cells as CSV, XLS or XLSX, choosing the format from the file
 * extension. SheetGrid holds rows of different lengths that grow as cells are set. CSV loading
 * checks the file size, strips a byte-order mark, falls back to Windows-1252 when the text is not
 * UTF-8, then parses it and turns each field into a number or text. Workbook loading reads only
 * the first sheet. Saving writes CSV atomically or writes a one-sheet XLSX, and errors from lower
 * layers are rethrown as SheetFileError.
 */
#include "SheetFile.h"

#include "AtomicFile.h"
#include "Csv.h"
#include "Text.h"
#include "TextCodec.h"
#include "Value.h"
#include "WorkbookWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace perennia {
namespace {

// A shared default cell, so At can return a reference for positions outside the grid.
const CellValue kNoValue;

// A CSV file larger than this is refused rather than read whole into memory.
constexpr std::uintmax_t kLargestCsvBytes = 64u * 1024u * 1024u;

// Messages show only the file name, not the full path.
std::string Quoted(const std::filesystem::path &aFile)
{
    return "\"" + aFile.filename().string() + "\"";
}

// Only non-empty cells in the first aColumns columns are copied, so wider sheets are cut off at
// the limit.
SheetGrid GridOfCells(const SheetCells &aCells, std::size_t aColumns)
{
    SheetGrid grid;
    for (std::size_t r = 0; r < aCells.RowCount(); ++r)
        for (std::size_t c = 0; c < aColumns; ++c)
            if (const CellValue &cell = aCells.At(r, c); !std::holds_alternative<std::monostate>(cell))
                grid.Set(r, c, cell);
    return grid;
}

SheetGrid LoadCsv(const std::filesystem::path &aFile, const SheetLimits &aLimits)
{
    std::error_code error;
    // The error_code overload makes a missing or unreadable file a SheetFileError instead of a
    // filesystem exception.
    const std::uintmax_t size = std::filesystem::file_size(aFile, error);
    if (error)
        throw SheetFileError("The file " + Quoted(aFile) + " cannot be read");
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (size > kLargestCsvBytes)
        throw SheetFileError("The file " + Quoted(aFile) + " is too large to load");
    std::string text;
    try {
        text = ReadWholeFile(aFile);
    } catch (const std::exception &) {
        throw SheetFileError("The file " + Quoted(aFile) + " cannot be read");
    }
    // The UTF-8 byte-order mark is removed so it does not end up in the first cell.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    // A file that is not UTF-8 is taken as the Windows code page older spreadsheets save CSV in.
    if (FindInvalidUtf8(text) != std::string::npos)
        text = Windows1252ToUtf8(text);
    SheetGrid grid;
    std::size_t cells = 0;
    const std::vector<CsvRow> rows = ParseCsv(text);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Fields past the column limit are skipped and not counted. Empty fields still count
        // toward the cell limit, so with a limit of 3, a row of four fields throws on its fourth.
        for (std::size_t c = 0; c < rows[r].size() && c < aLimits.columns; ++c) {
            if (++cells > aLimits.cells)
                throw SheetFileError("The file " + Quoted(aFile) + " has more cells than can be loaded");
            // An empty field gives no cell, so the grid keeps a gap there.
            CellValue cell = SheetCellFromText(rows[r][c]);
            if (!std::holds_alternative<std::monostate>(cell))
                grid.Set(r, c, std::move(cell));
        }
    }
    return grid;
}

SheetGrid LoadWorkbook(const std::filesystem::path &aFile, const SheetLimits &aLimits)
{
    try {
        const std::vector<std::string> names = WorkbookSheetNames(aFile);
        // A workbook with no sheets, or whose first sheet gives nullopt, loads as an empty grid.
        if (names.empty())
            return {};
        const std::optional<SheetCells> cells = ReadWorkbookSheet(aFile, names.front(), aLimits);
        return cells ? GridOfCells(*cells, aLimits.columns) : SheetGrid{};
    } catch (const WorkbookError &error) {
        // Workbook errors are rewrapped so callers catch a single exception type.
        throw SheetFileError(error.what());
    }
}

} // namespace

SheetFileKind SheetFileKindOf(const std::filesystem::path &aFile)
{
    // The extension is lowercased first, so "DATA.CSV" counts as CSV.
    const std::string extension = ToLowerAscii(aFile.extension().string());
    if (extension == ".csv")
        return SheetFileKind::Csv;
    if (extension == ".xls")
        return SheetFileKind::Xls;
    if (extension == ".xlsx")
        return SheetFileKind::Xlsx;
    return SheetFileKind::None;
}

std::size_t SheetGrid::ColumnCount() const
{
    // Rows can differ in length, so the column count is the length of the longest row.
    std::size_t columns = 0;
    for (const std::vector<CellValue> &row : rows_)
        columns = std::max(columns, row.size());
    return columns;
}

const CellValue &SheetGrid::At(std::size_t aRow, std::size_t aColumn) const
{
    if (aRow >= rows_.size() || aColumn >= rows_[aRow].size())
        return kNoValue;
    return rows_[aRow][aColumn];
}

void SheetGrid::Set(std::size_t aRow, std::size_t aColumn, CellValue aValue)
{
    // Only the target row is widened, and other rows keep their lengths.
    if (aRow >= rows_.size())
        rows_.resize(aRow + 1);
    if (aColumn >= rows_[aRow].size())
        rows_[aRow].resize(aColumn + 1);
    rows_[aRow][aColumn] = std::move(aValue);
}

std::string SheetCellText(const CellValue &aCell)
{
    if (const auto *number = std::get_if<double>(&aCell))
        return std::isfinite(*number) ? FormatShortest(*number) : std::string();
    if (const auto *text = std::get_if<std::string>(&aCell))
        return *text;
    return {};
}

CellValue SheetCellFromText(std::string_view aText)
{
    if (aText.empty())
        return std::monostate{};
    // from_chars reads "." as the decimal point whatever the process's locale says.
    double number = 0;
    const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), number);
    // Text becomes a number only if FormatShortest writes that number back as the same text. A
    // field such as "1.50" stays text whenever its number formats differently, so saving returns
    // the text unchanged.
    if (error == std::errc() && end == aText.data() + aText.size() && std::isfinite(number)
        && FormatShortest(number) == aText)
        return number;
    return std::string(aText);
}

SheetGrid LoadSheetFile(const std::filesystem::path &aFile, const SheetLimits &aLimits)
{
    switch (SheetFileKindOf(aFile)) {
    case SheetFileKind::Csv:
        return LoadCsv(aFile, aLimits);
    case SheetFileKind::Xls:
    case SheetFileKind::Xlsx:
        return LoadWorkbook(aFile, aLimits);
    case SheetFileKind::None:
        break;
    }
    // An unrecognised extension leaves the switch and reaches this error.
    throw SheetFileError("Only CSV, XLS and XLSX files can be loaded");
}

void SaveSheetFile(const std::filesystem::path &aFile, const SheetGrid &aGrid)
{
    const SheetFileKind kind = SheetFileKindOf(aFile);
    // XLS files can be read but not written.
    if (kind == SheetFileKind::Xls)
        throw SheetFileError("XLS files cannot be written: save the sheet as XLSX or CSV");
    if (kind == SheetFileKind::None)
        throw SheetFileError("Only CSV and XLSX files can be saved");
    try {
        if (kind == SheetFileKind::Csv) {
            std::string text;
            for (const std::vector<CellValue> &row : aGrid.Rows()) {
                CsvRow fields;
                for (const CellValue &cell : row)
                    fields.push_back(SheetCellText(cell));
                // Empty cells become empty fields, so columns stay aligned, and each row ends with
                // CRLF.
                text += FormatCsvRow(fields) + "\r\n";
            }
            WriteFileAtomically(aFile, text);
            return;
        }
        WorkbookSheet sheet;
        sheet.name = "Sheet1";
        // With no caption row, the first grid row is written as data.
        sheet.captionRow = false;
        sheet.columns.resize(aGrid.ColumnCount());
        for (const std::vector<CellValue> &row : aGrid.Rows()) {
            std::vector<WorkbookCell> cells;
            for (const CellValue &cell : row) {
                WorkbookCell out;
                // An empty cell stays a default WorkbookCell, so the cells after it keep their
                // columns.
                if (const auto *number = std::get_if<double>(&cell))
                    out.value = *number;
                else if (const auto *text = std::get_if<std::string>(&cell))
                    out.value = *text;
                cells.push_back(std::move(out));
            }
            sheet.rows.push_back(std::move(cells));
        }
        WriteWorkbook(aFile, {sheet});
    } catch (const SheetFileError &) {
        // A SheetFileError is rethrown as it is, so it is not wrapped a second time.
        throw;
    } catch (const std::exception &error) {
        throw SheetFileError("The file " + Quoted(aFile) + " could not be written: " + error.what());
    }
}

} // namespace perennia
