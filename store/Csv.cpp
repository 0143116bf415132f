#include "Csv.h"

#include <stdexcept>

namespace perennia {

std::vector<CsvRow> ParseCsv(std::string_view aText)
{
    if (aText.substr(0, 3) == "\xEF\xBB\xBF")
        aText.remove_prefix(3);
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    bool quoted = false;
    bool fieldStarted = false;
    size_t line = 1;
    size_t quoteLine = 0;
    const auto endRow = [&] {
        row.push_back(std::move(field));
        field.clear();
        rows.push_back(std::move(row));
        row.clear();
        fieldStarted = false;
    };
    for (size_t i = 0; i < aText.size(); ++i) {
        const char c = aText[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < aText.size() && aText[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                line += c == '\n' ? 1 : 0;
                field += c;
            }
            continue;
        }
        switch (c) {
        case '"':
            quoted = true;
            quoteLine = line;
            fieldStarted = true;
            break;
        case ',':
            row.push_back(std::move(field));
            field.clear();
            fieldStarted = true;
            break;
        case '\r':
            if (i + 1 < aText.size() && aText[i + 1] == '\n')
                break;
            [[fallthrough]];
        case '\n':
            endRow();
            ++line;
            break;
        default:
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted)
        throw std::invalid_argument("Line " + std::to_string(quoteLine) + ": a quoted field is not closed");
    if (fieldStarted || !row.empty())
        endRow();
    return rows;
}

std::string FormatCsvField(std::string_view aField)
{
    if (aField.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(aField);
    std::string quoted = "\"";
    for (char c : aField) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

std::string FormatCsvRow(const CsvRow &aRow)
{
    std::string line;
    for (size_t i = 0; i < aRow.size(); ++i) {
        if (i > 0)
            line += ',';
        line += FormatCsvField(aRow[i]);
    }
    return line;
}

} // namespace perennia
