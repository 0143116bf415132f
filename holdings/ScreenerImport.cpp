/*
 * Reads a screener list, either the CSV export or the workbook's sheet, and writes it into the
 * screener dataset. Both readers build rows of 17 cells and hand them to RowReader, which checks
 * the ticker, converts each numeric column by its Rule and adds a note for each row or value it
 * skips. ReadScreenerFile picks the reader from the file's first bytes. ApplyScreenerList updates
 * or appends dataset rows by ticker, and only for a complete list (one that reached its "Averages
 * for" row) does MarkRemovedSymbols flag the stocks that are missing from it. ImportScreenerFile
 * reads the whole file before writing anything, then saves the dataset.
 */
#include "ScreenerImport.h"

#include <AtomicFile.h>
#include <Csv.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <Ports.h>
#include <Rounding.h>
#include <Schema.h>
#include <Settings.h>
#include <Text.h>
#include <TextCodec.h>
#include <ValueLimits.h>
#include <WorkbookReader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

namespace perennia {
namespace {

// This text must appear in the CSV's first line or in cell A1.
constexpr std::string_view kListMark = "Dividend Champion";
// The first cell of the summary row, which ends the list and marks it complete.
constexpr std::string_view kSummaryRow = "Averages for";
// Rows 1 to 5 are headings.
constexpr std::size_t kHeadingRows = 5;
// Columns A to Q.
constexpr std::size_t kColumns = 17;

// How a column's cell becomes the field's value. The workbook holds fractions where the CSV export
// writes percent with a "%".
enum class Rule {
    Tenths,       // D, Q: workbook round(v × 10) ÷ 10; CSV as written
    Whole,        // E: a whole number
    YieldPercent, // F to J: workbook round(v × 1000) ÷ 10; CSV without its "%"
    WholePercent, // K: workbook round(v × 100); CSV without its "%", whole
    Hundredths,   // L: workbook round(v × 100) ÷ 100; CSV as written
    AsIs,         // M: v; CSV as written
    Percent,      // N to P: workbook v × 100; CSV without its "%"
};

// The column is counted from 0 (3 is D), and the field is a pointer to the row member it fills.
struct DecimalColumn
{
    std::size_t column;
    Rule rule;
    std::optional<double> ScreenerListRow::*field;
};

struct WholeColumn
{
    std::size_t column;
    Rule rule;
    std::optional<int64_t> ScreenerListRow::*field;
};

// E and K are absent here because their values are whole numbers and are listed in kWholeColumns.
constexpr std::array<DecimalColumn, 12> kDecimalColumns{{
    {3, Rule::Tenths, &ScreenerListRow::marketCapital},
    {5, Rule::YieldPercent, &ScreenerListRow::dividendYield},
    {6, Rule::YieldPercent, &ScreenerListRow::growth1y},
    {7, Rule::YieldPercent, &ScreenerListRow::growth3y},
    {8, Rule::YieldPercent, &ScreenerListRow::growth5y},
    {9, Rule::YieldPercent, &ScreenerListRow::growth10y},
    {11, Rule::Hundredths, &ScreenerListRow::priceEarning},
    {12, Rule::AsIs, &ScreenerListRow::priceBook},
    {13, Rule::Percent, &ScreenerListRow::returnEquity},
    {14, Rule::Percent, &ScreenerListRow::past5growth},
    {15, Rule::Percent, &ScreenerListRow::estimate5growth},
    {16, Rule::Tenths, &ScreenerListRow::debtEquity},
}};

constexpr std::array<WholeColumn, 2> kWholeColumns{{
    {4, Rule::Whole, &ScreenerListRow::recordedYears},
    {10, Rule::WholePercent, &ScreenerListRow::payoutRatio},
}};

// These rules strip a trailing "%" from CSV text.
bool IsPercentRule(Rule aRule)
{
    return aRule == Rule::YieldPercent || aRule == Rule::WholePercent || aRule == Rule::Percent;
}

// A cell of the list as the import sees it: its text, or the number a workbook stored.
struct Cell
{
    std::string text;
    std::optional<double> number;

    // A cell with a stored number is never empty, whatever its text; whitespace-only text counts
    // as empty.
    bool Empty() const { return !number && Trim(text).empty(); }
};

std::string ColumnName(std::size_t aColumn)
{
    // Index 0 gives "A" and 16 gives "Q".
    return std::string(1, static_cast<char>('A' + aColumn));
}

// The number a cell's text gives, with "." as decimal separator and "," between thousands whatever the
// locale, and without the "%" a percent column writes after it (only when it is there).
std::optional<double> NumberOfText(std::string_view aText, bool aPercent)
{
    aText = Trim(aText);
    if (aPercent && !aText.empty() && aText.back() == '%')
        aText = Trim(aText.substr(0, aText.size() - 1));
    std::string digits;
    for (const char c : aText)
        if (c != ',')
            digits += c;
    return ParseTypedNumber(digits);
}

// The value of a number cell of a workbook by the column's rule.
double FromWorkbook(double aValue, Rule aRule)
{
    switch (aRule) {
    case Rule::Tenths:
        return RoundHalfEven(aValue * 10) / 10;
    case Rule::Whole:
        return RoundHalfEven(aValue);
    case Rule::YieldPercent:
        // A stored fraction of 0.03456 gives 34.56, rounded to 35, which becomes 3.5 percent.
        return RoundHalfEven(aValue * 1000) / 10;
    case Rule::WholePercent:
        // A stored fraction of 0.456 gives 45.6, rounded to 46 percent.
        return RoundHalfEven(aValue * 100);
    case Rule::Hundredths:
        return RoundHalfEven(aValue * 100) / 100;
    case Rule::AsIs:
        return aValue;
    case Rule::Percent:
        return aValue * 100;
    }
    return aValue;
}

class RowReader
{
public:
    explicit RowReader(ScreenerList &aList)
        : list_(aList)
    {}

    // Reads one data row; false when the list ends here.
    bool Take(std::size_t aLine, const std::array<Cell, kColumns> &aCells)
    {
        // An all-empty row ends the list without marking it complete.
        if (std::all_of(aCells.begin(), aCells.end(), [](const Cell &aCell) { return aCell.Empty(); }))
            return false;
        // The summary row is the only way a list becomes complete; the row itself is not taken.
        if (EqualsNoCase(Trim(aCells[0].text), kSummaryRow)) {
            list_.complete = true;
            return false;
        }
        ScreenerListRow row;
        row.line = aLine;
        row.companyName = std::string(Trim(aCells[0].text));
        row.ticker = ToUpperAscii(Trim(aCells[1].text));
        // A ticker of "brk-b" becomes "BRK.B".
        std::replace(row.ticker.begin(), row.ticker.end(), '-', '.');
        row.industry = std::string(Trim(aCells[2].text));
        const std::string where = "Row " + std::to_string(aLine);
        // Rows left out still return true, so reading goes on past them.
        if (row.ticker.empty()) {
            list_.notes.push_back(where + (row.companyName.empty() ? "" : " (" + row.companyName + ")")
                                  + " has no ticker and was left out");
            return true;
        }
        if (const std::optional<std::string> problem = SymbolProblem(row.ticker)) {
            list_.notes.push_back(where + ": " + *problem + "; the row was left out");
            return true;
        }
        // A value that is absent leaves its optional empty, so ApplyScreenerList keeps the stored
        // field.
        for (const DecimalColumn &column : kDecimalColumns)
            row.*column.field
                = ReadValue(where, row.ticker, column.column, column.rule, aCells[column.column]);
        for (const WholeColumn &column : kWholeColumns)
            if (const std::optional<double> value
                = ReadValue(where, row.ticker, column.column, column.rule, aCells[column.column]))
                row.*column.field = static_cast<int64_t>(RoundHalfEven(*value));
        list_.rows.push_back(std::move(row));
        return true;
    }

private:
    std::optional<double> ReadValue(const std::string &aWhere, const std::string &aTicker,
                                    std::size_t aColumn, Rule aRule, const Cell &aCell)
    {
        std::optional<double> value;
        // Only ReadScreenerSheet sets a number, and only for columns D onward; a stored number
        // wins over the text.
        if (aCell.number) {
            value = FromWorkbook(*aCell.number, aRule);
        } else {
            const std::string_view text = Trim(aCell.text);
            // "n/a" and an empty cell say nothing: the stored value stays.
            if (text.empty() || EqualsNoCase(text, "n/a"))
                return std::nullopt;
            value = NumberOfText(text, IsPercentRule(aRule));
            if (!value) {
                list_.notes.push_back(aWhere + " (" + aTicker + "), column " + ColumnName(aColumn) + ": "
                                      + QuoteForMessage(text) + " is not a number; the stored value stays");
                return std::nullopt;
            }
        }
        // The range check runs after conversion, so a workbook fraction is checked once it has
        // been scaled to percent.
        if (AmountProblem("The value", *value)) {
            list_.notes.push_back(aWhere + " (" + aTicker + "), column " + ColumnName(aColumn)
                                  + ": the value is out of range; the stored value stays");
            return std::nullopt;
        }
        return value;
    }

    ScreenerList &list_;
};

std::string TextOfCell(const CellValue &aValue)
{
    if (const auto *text = std::get_if<std::string>(&aValue))
        return *text;
    // A number in columns A to C, such as a numeric ticker, becomes its shortest text.
    if (const auto *number = std::get_if<double>(&aValue))
        return FormatShortest(*number);
    // Any other kind of value reads as empty text.
    return {};
}

std::string DecodeText(std::string_view aBytes)
{
    // Text that is not valid UTF-8 is taken as Windows-1252.
    return FindInvalidUtf8(aBytes) == std::string_view::npos ? std::string(aBytes)
                                                             : Windows1252ToUtf8(aBytes);
}

} // namespace

ScreenerList ReadScreenerCsv(std::string_view aBytes)
{
    const std::string text = DecodeText(aBytes);
    // With no line break, find_first_of returns npos and substr takes the whole text.
    const std::size_t lineEnd = text.find_first_of("\r\n");
    if (text.substr(0, lineEnd).find(kListMark) == std::string::npos)
        throw ScreenerFileError(std::string(kNotCsvScreenerFile));
    ScreenerList list;
    RowReader reader(list);
    CsvReader records(text);
    CsvRow record;
    std::size_t number = 0;
    try {
        while (records.Next(record)) {
            // Records are counted from 1. Notes give record numbers rather than text lines,
            // because a quoted cell may span lines.
            if (++number <= kHeadingRows)
                continue;
            std::array<Cell, kColumns> cells;
            // A short record leaves its remaining cells empty, and cells past Q are ignored.
            for (std::size_t i = 0; i < kColumns && i < record.size(); ++i)
                cells[i].text = std::move(record[i]);
            if (!reader.Take(number, cells))
                break;
        }
    } catch (const std::invalid_argument &error) {
        // A quoted cell left open cuts the list there: what came before it stands, the list is incomplete.
        list.notes.push_back(error.what());
    }
    return list;
}

ScreenerList ReadScreenerSheet(const SheetCells &aSheet)
{
    if (TextOfCell(aSheet.At(0, 0)).find(kListMark) == std::string::npos)
        throw ScreenerFileError(std::string(kNotScreenerFile));
    ScreenerList list;
    RowReader reader(list);
    // Rows are counted from 0, so the loop starts past the five heading rows, and row + 1 is the
    // sheet's row from 1.
    for (std::size_t row = kHeadingRows; row < aSheet.RowCount(); ++row) {
        std::array<Cell, kColumns> cells;
        for (std::size_t column = 0; column < kColumns; ++column) {
            const CellValue &value = aSheet.At(row, column);
            // Columns A to C are always taken as text.
            if (const auto *number = std::get_if<double>(&value); number && column >= 3)
                cells[column].number = *number;
            else
                cells[column].text = TextOfCell(value);
        }
        if (!reader.Take(row + 1, cells))
            break;
    }
    return list;
}

ScreenerList ReadScreenerFile(const std::filesystem::path &aFile)
{
    {
        // The bytes exist only within this block, so they are released before the workbook is read
        // again from its path.
        const std::string bytes = ReadWholeFile(aFile);
        if (WorkbookKindOf(bytes) == WorkbookKind::None)
            return ReadScreenerCsv(bytes);
    }
    // A missing sheet gives nullopt.
    const std::optional<SheetCells> sheet = ReadWorkbookSheet(aFile, kScreenerSheet, {kColumns, 4'000'000});
    if (!sheet)
        throw ScreenerFileError(std::string(kNotScreenerFile));
    return ReadScreenerSheet(*sheet);
}

std::size_t MarkRemovedSymbols(const std::vector<std::string> &aTickers, Dataset &aScreener)
{
    // Tickers are upper-cased on both sides, so the comparison ignores case.
    std::unordered_set<std::string> listed;
    for (const std::string &ticker : aTickers)
        listed.insert(ToUpperAscii(ticker));
    // Rows are gathered during the scan and edited afterwards, keeping the edits apart from the
    // scan's cursor movement.
    std::vector<Dataset::Bookmark> gone;
    for (aScreener.First(); !aScreener.Eof(); aScreener.Next())
        if (!aScreener.AsBoolean("manual") && !aScreener.AsBoolean("removed")
            && !listed.contains(ToUpperAscii(aScreener.AsString("ticker"))))
            gone.push_back(aScreener.GetBookmark());
    for (const Dataset::Bookmark mark : gone) {
        aScreener.GotoBookmark(mark);
        aScreener.Edit();
        aScreener.Set("removed", true);
        aScreener.Set("recorded_years", perennia::Value(int64_t{0}));
        // Setting manual keeps later removal passes from touching the row, and ApplyScreenerList
        // clears it once the ticker is listed again.
        aScreener.Set("manual", true);
        aScreener.Post();
    }
    return gone.size();
}

ScreenerImportCounts ApplyScreenerList(const ScreenerList &aList, Dataset &aScreener)
{
    ScreenerImportCounts counts;
    counts.complete = aList.complete;
    std::vector<std::string> tickers;
    tickers.reserve(aList.rows.size());
    // Controls are enabled again on both the normal path and the failing path.
    aScreener.DisableControls();
    try {
        for (const ScreenerListRow &row : aList.rows) {
            // The tickers were already upper-cased, with "-" turned into ".". A ticker listed
            // twice is counted as added once and as updated after that.
            if (aScreener.FindKey({perennia::Value(row.ticker)})) {
                aScreener.Edit();
                ++counts.updated;
            } else {
                aScreener.Append();
                aScreener.Set("ticker", perennia::Value(row.ticker));
                // A new row starts with 0 in the fields the list does not carry.
                aScreener.Set("dividend_frequency", perennia::Value(int64_t{0}));
                aScreener.Set("stocks", 0.0);
                aScreener.Set("coloring", perennia::Value(int64_t{0}));
                aScreener.Set("last_price", 0.0);
                aScreener.Set("next_dividend", 0.0);
                ++counts.added;
            }
            aScreener.Set("company_name", perennia::Value(row.companyName));
            aScreener.Set("industry", perennia::Value(row.industry));
            // The lambda is generic, so it serves both double and int64_t optionals; an absent
            // value leaves the stored one.
            const auto put = [&aScreener](const char *aField, const auto &aValue) {
                if (aValue)
                    aScreener.Set(aField, perennia::Value(*aValue));
            };
            put("market_capital", row.marketCapital);
            put("recorded_years", row.recordedYears);
            put("dividend_yield", row.dividendYield);
            put("growth1y", row.growth1y);
            put("growth3y", row.growth3y);
            put("growth5y", row.growth5y);
            put("growth10y", row.growth10y);
            put("payout_ratio", row.payoutRatio);
            put("price_earning", row.priceEarning);
            put("price_book", row.priceBook);
            put("return_equity", row.returnEquity);
            put("past5growth", row.past5growth);
            put("estimate5growth", row.estimate5growth);
            put("debt_equity", row.debtEquity);
            aScreener.Set("stock_type", int64_t{REGULAR});
            aScreener.Set("removed", false);
            aScreener.Set("manual", false);
            aScreener.Post();
            tickers.push_back(row.ticker);
        }
        // This counts every row taken, including repeated tickers.
        counts.read = aList.rows.size();
        if (aList.complete)
            counts.removed = MarkRemovedSymbols(tickers, aScreener);
        aScreener.First();
    } catch (...) {
        // A pending edit or append is cancelled rather than posted, while the rows already posted
        // stay.
        if (aScreener.State() != DatasetState::Browse)
            aScreener.Cancel();
        aScreener.EnableControls();
        throw;
    }
    aScreener.EnableControls();
    return counts;
}

ScreenerImportResult ImportScreenerFile(const std::filesystem::path &aFile, Dataset &aScreener,
                                        const std::filesystem::path &aScreenerFile, GlobalSettings &aSettings,
                                        const Clock &aClock)
{
    // A failed read throws before the dataset is touched.
    const ScreenerList list = ReadScreenerFile(aFile);
    ScreenerImportResult result;
    result.counts = ApplyScreenerList(list, aScreener);
    result.notes = list.notes;
    SaveDataSet(aScreener, aScreenerFile);
    // Only a complete list records today as the last import date.
    if (list.complete)
        aSettings.SetLastCorvinImportDate(aClock.Today());
    return result;
}

std::string ScreenerImportSummary(const ScreenerImportCounts &aCounts)
{
    return "The list was imported: " + std::to_string(aCounts.read) + " stocks read, "
           + std::to_string(aCounts.added) + " added, " + std::to_string(aCounts.updated) + " updated, "
           + std::to_string(aCounts.removed) + " marked as removed from the list";
}

} // namespace perennia
