#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Clock;
class Dataset;
class GlobalSettings;
class SheetCells;

// The program's words about the list.
inline constexpr std::string_view kNotScreenerFile = "This is not a screener file";
inline constexpr std::string_view kNotCsvScreenerFile = "This is not a csv screener file";
inline constexpr std::string_view kIncompleteScreenerList
    = "You didn't import the full list of the screener. Read the How to use (Sheet) -> How to update "
      "(section) "
      "of the screener file for more information. The last line should start with \"Averages for\"";
// The files the import offers: the sheet's CSV export, or the screener workbook.
inline constexpr std::string_view kScreenerFileTypes = "CSV|*.csv|TXT|*.txt|Workbook|*.xlsx;*.xlsm;*.xls";
// The sheet of the screener workbook that holds the list.
inline constexpr std::string_view kScreenerSheet = "Screener";

// A file that is not a screener list; the message is the program's (kNotScreenerFile or
// kNotCsvScreenerFile). Nothing of it is imported.
class ScreenerFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One stock of the list, each value converted by its column's rule; a value that is absent ("n/a", an
// empty or error cell) keeps the screener's stored one.
struct ScreenerListRow
{
    std::size_t line = 0;                  // the row of the sheet, or the record of the CSV text, from 1
    std::string companyName;               // A
    std::string ticker;                    // B, "-" written "." and in upper case
    std::string industry;                  // C
    std::optional<double> marketCapital;   // D
    std::optional<int64_t> recordedYears;  // E
    std::optional<double> dividendYield;   // F, percent
    std::optional<double> growth1y;        // G
    std::optional<double> growth3y;        // H
    std::optional<double> growth5y;        // I
    std::optional<double> growth10y;       // J
    std::optional<int64_t> payoutRatio;    // K, whole percent
    std::optional<double> priceEarning;    // L
    std::optional<double> priceBook;       // M
    std::optional<double> returnEquity;    // N, percent
    std::optional<double> past5growth;     // O, percent
    std::optional<double> estimate5growth; // P, percent
    std::optional<double> debtEquity;      // Q
};

// A list as read: its stocks in order, whether it ended with its "Averages for" summary row (a list without
// it was cut short), and a sentence for each row that was left out or value that could not be read.
struct ScreenerList
{
    std::vector<ScreenerListRow> rows;
    bool complete = false;
    std::vector<std::string> notes;
};

// The sheet's CSV export, read as RFC 4180 text (quoted cells may hold commas, quotes and line breaks), in
// UTF-8 or else Windows-1252. Records 1 to 5 are headings. The list ends at its "Averages for" row, at a
// record of empty cells, or at the end of the text. Throws ScreenerFileError(kNotCsvScreenerFile) when the
// first line does not mention "Dividend Champion".
ScreenerList ReadScreenerCsv(std::string_view aBytes);

// The "Screener" sheet of the workbook, with the workbook's column rules (fractions become percent).
// Throws ScreenerFileError(kNotScreenerFile) when cell A1 does not mention "Dividend Champion".
ScreenerList ReadScreenerSheet(const SheetCells &aSheet);

// A list file the person chose: a workbook (by its first bytes, whatever its name) is read from its
// "Screener" sheet, any other file as the CSV export. Throws ScreenerFileError for a file that is not a
// screener list (a workbook without that sheet included), WorkbookError for a damaged workbook and
// FileReadError for a file that cannot be read.
ScreenerList ReadScreenerFile(const std::filesystem::path &aFile);

struct ScreenerImportCounts
{
    std::size_t read = 0;    // stocks of the list taken
    std::size_t added = 0;   // new screener rows
    std::size_t updated = 0; // screener rows written again
    std::size_t removed = 0; // screener rows marked as gone from the list
    bool complete = false;
};

// MarkRemovedSymbols: every screener row whose ticker is not among aTickers (without regard to case), not
// added by hand and not already marked becomes removed with 0 recorded years, and manual so that later
// imports leave it alone until it is listed again. Returns the number of rows marked.
std::size_t MarkRemovedSymbols(const std::vector<std::string> &aTickers, Dataset &aScreener);

// Writes the list into the screener dataset: each stock updates the row of its ticker or becomes a new
// row, and is taken as listed again (not removed, not manual). Only a complete list marks the rows missing
// from it as removed: a list that was cut short says nothing about the stocks after the cut.
ScreenerImportCounts ApplyScreenerList(const ScreenerList &aList, Dataset &aScreener);

// The import as a command: reads aFile, writes the list into the screener and saves "Screener.bin", and
// after a complete list records today as the last import. Throws ScreenerFileError and the readers' errors
// before anything is written.
struct ScreenerImportResult
{
    ScreenerImportCounts counts;
    std::vector<std::string> notes;
};
ScreenerImportResult ImportScreenerFile(const std::filesystem::path &aFile, Dataset &aScreener,
                                        const std::filesystem::path &aScreenerFile, GlobalSettings &aSettings,
                                        const Clock &aClock);

// What the program says after an import that read a whole list.
std::string ScreenerImportSummary(const ScreenerImportCounts &aCounts);

} // namespace perennia
