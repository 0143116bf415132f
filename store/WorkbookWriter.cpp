/*
 * Turns sheets of list rows into an XLSX file through libxlsxwriter. WriteWorkbook builds the
 * workbook under a temporary name, adds one worksheet per sheet, and gives each cell an lxw_format
 * from a per-sheet Formats cache keyed by format string and boldness. Number patterns reach that
 * cache through SpreadsheetNumberFormat, which splits a pattern into sections and hands each one
 * to SpreadsheetSection; day cells use the sheet's SpreadsheetDateFormat. Library calls go through
 * Check, which turns an error code into std::runtime_error, and any exception removes the
 * temporary file before it is passed on.
 */
#include "WorkbookWriter.h"

#include "Calendar.h"

#include <xlsxwriter.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace perennia {
namespace {

// The characters that stand for digits or the decimal point; everything else outside quotes
// becomes literal text.
bool Placeholder(char aChar)
{
    return aChar == '0' || aChar == '#' || aChar == '.';
}

// One section of a pattern: literal text quoted, thousands separators moved into the integer digits.
std::string SpreadsheetSection(std::string_view aSection)
{
    // Set by any ',' in the section. The ',' itself is dropped where it stands and becomes one
    // group separator in the integer digits. Example: "$,0.00" gives a quoted "$" followed by
    // #,##0.00, because the lone '0' is padded to "###0" and split into "#" and "##0".
    bool thousands = false;
    std::string out;
    std::string literal;
    const auto flushLiteral = [&] {
        if (!literal.empty())
            out += "\"" + literal + "\"";
        literal.clear();
    };
    bool digitsSeen = false;
    for (size_t i = 0; i < aSection.size(); ++i) {
        const char c = aSection[i];
        // Quoted text goes into the pending literal up to the matching quote, or to the end of the
        // section when none follows. Double quotes inside it are dropped, since the literal is
        // itself wrapped in double quotes.
        if (c == '"' || c == '\'') {
            const size_t end = aSection.find(c, i + 1);
            const size_t stop = end == std::string_view::npos ? aSection.size() : end;
            for (const char q : aSection.substr(i + 1, stop - i - 1))
                if (q != '"')
                    literal += q;
            i = stop;
            continue;
        }
        if (c == ',') {
            thousands = true;
            continue;
        }
        // An E followed by + or - after a digit is kept as the exponent of a scientific format and
        // is not quoted.
        if ((c == 'E' || c == 'e') && digitsSeen && i + 1 < aSection.size()
            && (aSection[i + 1] == '+' || aSection[i + 1] == '-')) {
            flushLiteral();
            out += c;
            out += aSection[++i];
            continue;
        }
        if (Placeholder(c)) {
            flushLiteral();
            // Grouping is placed only at the first placeholder, so a ',' that appears after it has
            // no effect. A leading '.' has an empty run of digits, so "#,##0" is written first, i
            // is stepped back, and the '.' is read again as a plain placeholder.
            if (!digitsSeen && thousands) {
                // The integer digits: at least the four places a group separator needs.
                size_t end = i;
                while (end < aSection.size() && (aSection[end] == '0' || aSection[end] == '#'))
                    ++end;
                std::string integer(aSection.substr(i, end - i));
                if (integer.empty())
                    integer = "0";
                while (integer.size() < 4)
                    integer.insert(integer.begin(), '#');
                out += integer.substr(0, integer.size() - 3) + "," + integer.substr(integer.size() - 3);
                i = end - 1;
                digitsSeen = true;
                continue;
            }
            digitsSeen = true;
            out += c;
            continue;
        }
        literal += c;
    }
    flushLiteral();
    // A section with a ',' but no placeholder still gets a grouped number after its text.
    if (!digitsSeen && thousands)
        out += "#,##0";
    return out;
}

struct WorkbookCloser
{
    // Closing is the step that writes the file. The deleter therefore also runs when an exception
    // leaves WriteWorkbook, and it leaves a temporary file behind that the catch there removes.
    void operator()(lxw_workbook *aBook) const
    {
        if (aBook != nullptr)
            workbook_close(aBook);
    }
};

// Hands out one lxw_format for each distinct pair of format string and boldness, so cells that
// look the same share one format in the workbook. Each sheet gets its own Formats.
class Formats
{
public:
    Formats(lxw_workbook *aBook, int aDateFormat)
        : book_(aBook)
        , dateFormat_(SpreadsheetDateFormat(aDateFormat))
    {}

    lxw_format *Number(const std::string &aPattern, bool aBold)
    {
        return Get(SpreadsheetNumberFormat(aPattern), aBold);
    }
    lxw_format *Day(bool aBold) { return Get(dateFormat_, aBold); }
    // Text cells take no number format, because the empty string sets none.
    lxw_format *Text(bool aBold) { return Get("", aBold); }

private:
    lxw_format *Get(const std::string &aFormat, bool aBold)
    {
        // operator[] inserts a null slot for a new key, and that null marks the format as not yet
        // created.
        auto &slot = formats_[{aFormat, aBold}];
        if (slot == nullptr) {
            slot = workbook_add_format(book_);
            if (!aFormat.empty())
                format_set_num_format(slot, aFormat.c_str());
            if (aBold)
                format_set_bold(slot);
        }
        return slot;
    }

    lxw_workbook *book_;
    std::string dateFormat_;
    std::map<std::pair<std::string, bool>, lxw_format *> formats_;
};

void Check(lxw_error aError, const std::filesystem::path &aFile)
{
    if (aError != LXW_NO_ERROR)
        throw std::runtime_error("The workbook \"" + aFile.string()
                                 + "\" could not be written: " + lxw_strerror(aError));
}

void WriteCell(lxw_worksheet *aSheet, lxw_row_t aRow, lxw_col_t aColumn, const WorkbookCell &aCell,
               const WorkbookColumn &aDescription, Formats &aFormats, bool aBold,
               const std::filesystem::path &aFile)
{
    // The cell's own pattern takes precedence over its column's.
    const std::string &pattern = aCell.format.empty() ? aDescription.format : aCell.format;
    // A non-finite number or an empty text writes nothing and leaves the cell blank, the same as a
    // monostate value.
    if (const auto *number = std::get_if<double>(&aCell.value)) {
        if (std::isfinite(*number))
            Check(worksheet_write_number(aSheet, aRow, aColumn, *number, aFormats.Number(pattern, aBold)),
                  aFile);
    } else if (const auto *text = std::get_if<std::string>(&aCell.value)) {
        if (!text->empty())
            Check(worksheet_write_string(aSheet, aRow, aColumn, text->c_str(), aFormats.Text(aBold)), aFile);
    } else if (const auto *day = std::get_if<Date>(&aCell.value)) {
        // Spreadsheets count days from 1899-12-30, as the settings files do.
        Check(worksheet_write_number(aSheet, aRow, aColumn, ToSettingsDays(*day), aFormats.Day(aBold)),
              aFile);
    }
}

// Worksheet names: at most 31 characters, none of []:*?/\.
std::string SheetName(const std::string &aName, size_t aIndex)
{
    // Forbidden characters are removed, not replaced. Example: "a/b" becomes "ab". A name that is
    // empty or made only of such characters becomes "Sheet" with the 1-based index, so the third
    // sheet is "Sheet3".
    std::string name;
    for (const char c : aName)
        if (std::string_view("[]:*?/\\").find(c) == std::string_view::npos)
            name += c;
    // The cut counts bytes.
    if (name.size() > 31)
        name.resize(31);
    return name.empty() ? "Sheet" + std::to_string(aIndex + 1) : name;
}

} // namespace

std::string SpreadsheetNumberFormat(std::string_view aPattern)
{
    if (aPattern.empty())
        return "General";
    std::string out;
    size_t start = 0;
    char quote = 0;
    // The loop runs one step past the end so the last section is handled like the others. A ';'
    // inside quotes does not split the pattern.
    for (size_t i = 0; i <= aPattern.size(); ++i) {
        if (i < aPattern.size() && quote != 0) {
            if (aPattern[i] == quote)
                quote = 0;
            continue;
        }
        if (i < aPattern.size() && (aPattern[i] == '"' || aPattern[i] == '\'')) {
            quote = aPattern[i];
            continue;
        }
        if (i == aPattern.size() || aPattern[i] == ';') {
            // A separator goes before every section except the first. The start > 0 test keeps it
            // even when the first section came out empty.
            if (!out.empty() || start > 0)
                out += ';';
            out += SpreadsheetSection(aPattern.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

std::string SpreadsheetDateFormat(int aDateFormat)
{
    // Any value other than 1 or 2, including 0, gives the day-first form.
    switch (aDateFormat) {
    case 1:
        return "mm/dd/yyyy";
    case 2:
        return "yyyy/mm/dd";
    default:
        return "dd/mm/yyyy";
    }
}

void WriteWorkbook(const std::filesystem::path &aFile, const std::vector<WorkbookSheet> &aSheets)
{
    // The temporary file sits in the same folder, hidden by its leading dot, so the final rename
    // stays within one file system. It carries the process id so that two programs writing the
    // same file do not share it.
    const std::filesystem::path temporary
        = aFile.parent_path() / ("." + aFile.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
    try {
        std::unique_ptr<lxw_workbook, WorkbookCloser> book(workbook_new(temporary.string().c_str()));
        if (!book)
            throw std::runtime_error("The workbook \"" + aFile.string() + "\" could not be started");
        for (size_t s = 0; s < aSheets.size(); ++s) {
            const WorkbookSheet &sheet = aSheets[s];
            // A null worksheet means the library refused the sheet or its name.
            lxw_worksheet *out = workbook_add_worksheet(book.get(), SheetName(sheet.name, s).c_str());
            if (out == nullptr)
                throw std::runtime_error("The workbook \"" + aFile.string() + "\" could not take the sheet "
                                         + sheet.name);
            // A new Formats is made for each sheet, since the date format belongs to the sheet.
            Formats formats(book.get(), sheet.dateFormat);
            for (size_t c = 0; c < sheet.columns.size(); ++c) {
                const auto column = static_cast<lxw_col_t>(c);
                Check(worksheet_set_column(out, column, column, sheet.columns[c].width, nullptr), aFile);
                if (sheet.captionRow)
                    Check(worksheet_write_string(out, 0, column, sheet.columns[c].caption.c_str(),
                                                 formats.Text(true)),
                          aFile);
            }
            // Rows from 1 onward scroll while the caption row stays in view.
            if (sheet.captionRow)
                worksheet_freeze_panes(out, 1, 0);
            lxw_row_t row = sheet.captionRow ? 1 : 0;
            for (const std::vector<WorkbookCell> &cells : sheet.rows) {
                // Cells past the described columns are dropped, and a row shorter than the columns
                // leaves the remaining cells blank.
                for (size_t c = 0; c < cells.size() && c < sheet.columns.size(); ++c)
                    WriteCell(out, row, static_cast<lxw_col_t>(c), cells[c], sheet.columns[c], formats, false,
                              aFile);
                ++row;
            }
            // The footer is written in bold on the line after the last row.
            for (size_t c = 0; c < sheet.footer.size() && c < sheet.columns.size(); ++c)
                WriteCell(out, row, static_cast<lxw_col_t>(c), sheet.footer[c], sheet.columns[c], formats,
                          true, aFile);
        }
        // The pointer is released first so the deleter does not close the workbook a second time.
        // The close itself writes the file, so it can fail here.
        const lxw_error closed = workbook_close(book.release());
        Check(closed, aFile);
        // aFile is replaced only by a workbook that closed without error.
        std::filesystem::rename(temporary, aFile);
    } catch (...) {
        std::error_code ignored;
        // Errors from the removal are ignored so that the original exception is the one rethrown.
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

} // namespace perennia
