#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace perennia {

// Comma-separated text: fields quoted with double quotes when they hold a comma, a quote or a line
// break, quotes inside doubled. Lines end with LF, CR LF or a lone CR.
using CsvRow = std::vector<std::string>;

// Reads CSV text one record at a time, so that a large file is never held as rows of fields all at once.
// A UTF-8 byte order mark at the start is skipped.
class CsvReader
{
public:
    explicit CsvReader(std::string_view aText);

    // Fills aRow with the fields of the next record; false when the text is used up. Throws
    // std::invalid_argument naming the line for an unterminated quoted field.
    bool Next(CsvRow &aRow);

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t line_ = 1;
};

// Throws std::invalid_argument naming the line for an unterminated quoted field.
std::vector<CsvRow> ParseCsv(std::string_view aText);
std::string FormatCsvField(std::string_view aField);
std::string FormatCsvRow(const CsvRow &aRow);

} // namespace perennia
