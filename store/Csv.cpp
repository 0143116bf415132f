/*
 * Reads and writes comma-separated text. CsvReader walks a view of the text with a position and a
 * line counter and hands out one record per Next call. ParseCsv drains such a reader into a list
 * of rows. FormatCsvField quotes only the fields that need it, and FormatCsvRow joins them with
 * commas, so a row written and read back gives the same fields.
 */
#include "Csv.h"

#include <stdexcept>

namespace perennia {

namespace {

bool IsSpecial(char aChar)
{
    return aChar == ',' || aChar == '"' || aChar == '\r' || aChar == '\n';
}

} // namespace

CsvReader::CsvReader(std::string_view aText)
    : text_(aText)
{
    if (text_.substr(0, 3) == "\xEF\xBB\xBF")
        text_.remove_prefix(3);
}

bool CsvReader::Next(CsvRow &aRow)
{
    aRow.clear();
    // Text that ends in a line break gives no empty last record: the break leaves pos_ at the end,
    // and the next call returns false here.
    if (pos_ >= text_.size())
        return false;
    std::string field;
    bool quoted = false;
    // Where the opening quote was met, so the error names the line the field began on, not where
    // the text ran out.
    size_t quoteLine = 0;
    while (pos_ < text_.size()) {
        if (quoted) {
            // Everything up to the next quote belongs to the field, line breaks included.
            const size_t quote = text_.find('"', pos_);
            const std::string_view chunk = text_.substr(pos_, quote - pos_);
            for (const char c : chunk)
                line_ += c == '\n' ? 1 : 0;
            field += chunk;
            if (quote == std::string_view::npos)
                throw std::invalid_argument("Line " + std::to_string(quoteLine)
                                            + ": a quoted field is not closed");
            pos_ = quote + 1;
            // A quote followed by a second one is a literal quote and reading stays quoted, so
            // "a""b" gives the field a"b.
            if (pos_ < text_.size() && text_[pos_] == '"') {
                field += '"';
                ++pos_;
            } else {
                quoted = false;
            }
            continue;
        }
        size_t special = pos_;
        while (special < text_.size() && !IsSpecial(text_[special]))
            ++special;
        field += text_.substr(pos_, special - pos_);
        if (special == text_.size()) {
            pos_ = special;
            break;
        }
        pos_ = special + 1;
        switch (text_[special]) {
        case '"':
            quoted = true;
            quoteLine = line_;
            break;
        case ',':
            aRow.push_back(std::move(field));
            field.clear();
            break;
        case '\r':
            // CR LF is taken as one break, so it yields no empty record after it.
            if (pos_ < text_.size() && text_[pos_] == '\n')
                ++pos_;
            [[fallthrough]];
        default: // '\n'
            ++line_;
            aRow.push_back(std::move(field));
            return true;
        }
    }
    if (quoted)
        throw std::invalid_argument("Line " + std::to_string(quoteLine) + ": a quoted field is not closed");
    // Text without a final line break still ends its record here: "a," gives the fields a and an
    // empty one.
    aRow.push_back(std::move(field));
    return true;
}

std::vector<CsvRow> ParseCsv(std::string_view aText)
{
    CsvReader reader(aText);
    std::vector<CsvRow> rows;
    CsvRow row;
    while (reader.Next(row))
        rows.push_back(std::move(row));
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
