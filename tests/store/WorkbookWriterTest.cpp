/*
 * Tests the workbook writer in three ways. It checks how display patterns become spreadsheet
 * number formats and how day-order codes become date formats. It checks what an outside reader
 * (xlsx2csv, through SpreadsheetReadBack) sees of the captions, rows and footer. It checks that a
 * failed write leaves the target and its folder as they were.
 */
#include <AtomicFile.h>
#include <Calendar.h>
#include <TestSupport.h>
#include <WorkbookWriter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using test::D;

TEST(WorkbookWriter, DisplayFormatsBecomeSpreadsheetFormats)
{
    // From these cases: a leading ',' asks for grouping, giving #,##0; literal text such as $ or "
    // Assets" is quoted; '%' is quoted as text, so the value is not scaled by 100; a single-quoted
    // part keeps its ';' instead of starting a new section; an empty pattern gives General. For
    // example, ",0.00%" becomes #,##0.00"%".
    const std::pair<const char *, const char *> cases[] = {
        {"", "General"},
        {"$,0.00;$-,0.00", "\"$\"#,##0.00;\"$-\"#,##0.00"},
        {"$,0;$-,0", "\"$\"#,##0;\"$-\"#,##0"},
        {"€,0.00", "\"€\"#,##0.00"},
        {",0.00%", "#,##0.00\"%\""},
        {"0.00%", "0.00\"%\""},
        {",0%;-,0%", "#,##0\"%\";\"-\"#,##0\"%\""},
        {"0 Assets", "0\" Assets\""},
        {"Avg: 0.00", "\"Avg: \"0.00"},
        {",0 Companies", "#,##0\" Companies\""},
        {"'x;y' 0", "\"x;y \"0"},
        {"0.00E+00", "0.00E+00"},
        {".00", ".00"},
    };
    for (const auto &[pattern, expected] : cases)
        EXPECT_EQ(SpreadsheetNumberFormat(pattern), expected) << pattern;
    // Codes 0, 1 and 2 give day-first, month-first and year-first order.
    EXPECT_EQ(SpreadsheetDateFormat(0), "dd/mm/yyyy");
    EXPECT_EQ(SpreadsheetDateFormat(1), "mm/dd/yyyy");
    EXPECT_EQ(SpreadsheetDateFormat(2), "yyyy/mm/dd");
}

TEST(WorkbookWriter, AReaderSeesTheCaptionsRowsAndFooter)
{
    const test::TempFolder temp;
    const fs::path file = temp.Path() / "grid.xlsx";
    WorkbookSheet sheet;
    sheet.name = "My Assets: [all]";
    sheet.dateFormat = 2;
    sheet.columns
        = {{"Symbol", "", 10}, {"Cost", "$,0.00;$-,0.00", 12}, {"Paid", "", 12}, {"Yield", "0.00%", 8}};
    const auto cell = [](WorkbookValue aValue, std::string aFormat = {}) {
        return WorkbookCell{std::move(aValue), std::move(aFormat)};
    };
    const WorkbookCell empty = cell({});
    sheet.rows = {
        {cell(std::string("KO")), cell(1234.5), cell(D(2024, 2, 29)), cell(3.456)},
        {cell(std::string("N\"Q, Inc")), cell(std::numeric_limits<double>::quiet_NaN()), empty, cell(-1.0)},
        {cell(std::string("INF")), cell(std::numeric_limits<double>::infinity()), empty, cell(0.5, "0.0%")}};
    sheet.footer = {cell(std::string("3 Assets")), cell(1234.5), empty, empty};
    WriteWorkbook(file, {sheet});
    // The values stay numbers (the reader shows them plain), the days in the chosen order.
    EXPECT_EQ(test::SpreadsheetReadBack(file, "--ignore-formats=float"), "Symbol,Cost,Paid,Yield\n"
                                                                         "KO,1234.5,2024/02/29,3.456\n"
                                                                         "\"N\"\"Q, Inc\",,,-1\n"
                                                                         "INF,,,0.5\n"
                                                                         "3 Assets,1234.5,,\n");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

TEST(WorkbookWriter, AFailureLeavesWhatWasThereAndNoTemporaryFile)
{
    const test::TempFolder temp;
    // The place is taken by a folder that holds a file: the finished workbook cannot be put there.
    const fs::path taken = temp.Path() / "grid.xlsx";
    // A folder holding a file sits where the workbook should go, so the final step cannot put the
    // workbook in place.
    fs::create_directories(taken);
    std::ofstream(taken / "keep.txt") << "old";
    WorkbookSheet sheet;
    sheet.columns = {{"A", "", 10}};
    EXPECT_THROW(WriteWorkbook(taken, {sheet}), std::exception);
    EXPECT_EQ(ReadWholeFile(taken / "keep.txt"), "old");
    // Still one entry, the folder, so no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
    EXPECT_THROW(WriteWorkbook(temp.Path() / "missing" / "grid.xlsx", {sheet}), std::runtime_error);
    EXPECT_FALSE(fs::exists(temp.Path() / "missing"));
}

} // namespace
} // namespace perennia
