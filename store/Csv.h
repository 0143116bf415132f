#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace perennia {

// Comma-separated text: fields quoted with double quotes when they hold a comma, a quote or a line
// break, quotes inside doubled. Lines end with LF or CR LF.
using CsvRow = std::vector<std::string>;

// Throws std::invalid_argument naming the line for an unterminated quoted field.
std::vector<CsvRow> ParseCsv(std::string_view aText);
std::string FormatCsvField(std::string_view aField);
std::string FormatCsvRow(const CsvRow &aRow);

} // namespace perennia
