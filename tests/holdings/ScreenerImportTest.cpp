/*
 * Checks the screener import. The import reads a dividend screener list from a CSV export or a
 * workbook sheet into a ScreenerList of rows and notes. ApplyScreenerList merges that list into
 * the cdsScreener dataset, and ImportScreenerFile does both, then saves the dataset and records
 * the import day in the settings. Rows match stored tickers regardless of case and with a dash
 * read as a dot; n/a cells keep the stored value, and new rows start at zero and false. Only a
 * list that reaches its averages row counts as complete, and only a complete list marks missing
 * stocks as removed or advances the import date.
 */
#include <DataFiles.h>
#include <Schema.h>
#include <ScreenerImport.h>
#include <Settings.h>
#include <TestSupport.h>
#include <WorkbookReader.h>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <fstream>

namespace perennia {
namespace {

using test::Add;

// Has no sheet named Screener, so reading it as a screener list fails.
const std::filesystem::path kChampions
    = std::filesystem::path(PERENNIA_TEST_FIXTURES) / "workbooks" / "U.S.DividendChampions_2017-11.xlsx";

// Five heading lines, the first naming the list, as the sheet's CSV export begins.
const std::string kCsvHeadings = "Dividend Champions Screener,,,\r\nupdated,,\r\n,,\r\nName,Symbol\r\n,,\r\n";

// The list's title goes in the first cell and data starts at row index 5, so aRows[0] lands after
// five heading rows.
SheetCells SheetWith(const std::vector<std::vector<CellValue>> &aRows)
{
    SheetCells sheet;
    sheet.Set(0, 0, std::string("U.S. Dividend Champions Screener"));
    for (std::size_t r = 0; r < aRows.size(); ++r)
        for (std::size_t c = 0; c < aRows[r].size(); ++c)
            sheet.Set(5 + r, c, aRows[r][c]);
    return sheet;
}

std::vector<CellValue> SheetRow(const std::string &aName, const std::string &aTicker)
{
    // Seventeen cells, columns A to Q; only name, ticker and industry are set.
    std::vector<CellValue> row(17);
    row[0] = aName;
    row[1] = aTicker;
    row[2] = std::string("Beverages");
    return row;
}

std::unique_ptr<Dataset> Screener()
{
    // A new, empty dataset with the screener's fields.
    return MakeDataset("cdsScreener");
}

double Float(Dataset &aScreener, const std::string &aTicker, const char *aField)
{
    // Moves the dataset cursor to the ticker's record, which AsFloat then reads.
    EXPECT_TRUE(aScreener.Locate("ticker", Value(aTicker))) << aTicker;
    return aScreener.AsFloat(aField);
}

struct Conversion
{
    // Zero-based column index, from 3 for market capital to 16 for debt to equity.
    std::size_t column;
    CellValue workbook; // the stored cell
    // Value expected after importing the workbook cell.
    double fromWorkbook;
    std::string csv; // the exported cell
    // Value expected after importing the CSV cell.
    double fromCsv;
    const char *field;
};

TEST(ScreenerImport, ConvertsEachColumnByItsRule)
{
    // Workbook percentages are fractions scaled by 100 and rounded: 0.0341 gives 3.4, 0.456 a
    // payout of 46. The CSV keeps the digits shown, so "3.41%" gives 3.41, with or without the
    // sign. Payout ratio is whole on both sides, so "44.5%" reads 44. Workbook market capital goes
    // to one decimal, 1316.25 to 1316.2, while the quoted "1,316.25" keeps all its digits.
    const Conversion cases[] = {
        {3, 1316.25, 1316.2, "\"1,316.25\"", 1316.25, "market_capital"},
        {3, 1316.75, 1316.8, "1316.75", 1316.75, "market_capital"},
        {4, 59.0, 59, "59", 59, "recorded_years"},
        {5, 0.0341, 3.4, "3.41%", 3.41, "dividend_yield"},
        {5, 0.0625, 6.2, "6.25", 6.25, "dividend_yield"},
        {6, 0.1226, 12.3, "12.26%", 12.26, "growth1y"},
        {7, -0.015, -1.5, "-1.5%", -1.5, "growth3y"},
        {8, 0.07, 7.0, "7.00%", 7.0, "growth5y"},
        {9, 0.0925, 9.2, "9.25%", 9.25, "growth10y"},
        {10, 0.456, 46, "45%", 45, "payout_ratio"},
        {10, 0.445, 44, "44.5%", 44, "payout_ratio"},
        {11, 23.456, 23.46, "23.456", 23.456, "price_earning"},
        {12, 11.875, 11.875, "11.875", 11.875, "price_book"},
        {13, 0.454, 45.4, "45.4%", 45.4, "return_equity"},
        {14, 0.065, 6.5, "6.5%", 6.5, "past5growth"},
        {15, 0.094, 9.4, "9.4%", 9.4, "estimate5growth"},
        {16, 0.974, 1.0, "0.97", 0.97, "debt_equity"},
    };
    for (const Conversion &conversion : cases) {
        SCOPED_TRACE(std::string(conversion.field) + " " + conversion.csv);
        std::vector<CellValue> row = SheetRow("3M Company", "MMM");
        // Only the column under test is filled, so a wrong column mapping leaves the field at its
        // default and fails.
        row[conversion.column] = conversion.workbook;
        const ScreenerList fromSheet = ReadScreenerSheet(SheetWith({row}));
        ASSERT_EQ(fromSheet.rows.size(), 1u);
        auto screener = Screener();
        ApplyScreenerList(fromSheet, *screener);
        EXPECT_DOUBLE_EQ(Float(*screener, "MMM", conversion.field), conversion.fromWorkbook);

        std::string line = "3M Company,MMM,Conglomerate";
        // Same layout as the sheet: name, ticker, industry, then columns 3 to 16, empty except the
        // one under test.
        for (std::size_t column = 3; column < 17; ++column)
            line += "," + (column == conversion.column ? conversion.csv : std::string());
        const ScreenerList fromCsv = ReadScreenerCsv(kCsvHeadings + line + "\r\n");
        ASSERT_EQ(fromCsv.rows.size(), 1u);
        // The streamed message is built only on failure, when notes is not empty, so front() has
        // an element.
        EXPECT_TRUE(fromCsv.notes.empty()) << fromCsv.notes.front();
        auto csvScreener = Screener();
        ApplyScreenerList(fromCsv, *csvScreener);
        EXPECT_DOUBLE_EQ(Float(*csvScreener, "MMM", conversion.field), conversion.fromCsv);
    }
}

TEST(ScreenerImport, NotAvailableKeepsTheStoredValueAndNewRowsGetTheirDefaults)
{
    auto screener = Screener();
    // stock_type 2 and coloring 4 show which stored fields an update resets and which it keeps.
    Add(*screener, {{"ticker", std::string("BRK.B")},
                    {"company_name", std::string("Old name")},
                    {"price_earning", 17.5},
                    {"recorded_years", int64_t{20}},
                    {"dividend_yield", 1.5},
                    {"last_price", 300.0},
                    {"stock_type", int64_t{2}},
                    {"coloring", int64_t{4}}});
    // Berkshire has n/a for market capital, recorded years, yield, payout and price to earnings,
    // and gives only growth1y as 1% and price to book as 1.5; Coca-Cola is new.
    const ScreenerList list
        = ReadScreenerCsv(kCsvHeadings
                          + "Berkshire,brk-b,Insurance,n/a,N/A,n/a,1%,,,,n/a,n/a,1.5,,,,\r\n"
                            "Coca-Cola,KO,Beverages,250,55,3.1%,,,,,70%,24,,,,,\r\n");
    ASSERT_EQ(list.rows.size(), 2u);
    const ScreenerImportCounts counts = ApplyScreenerList(list, *screener);
    EXPECT_EQ(counts.added, 1u);
    EXPECT_EQ(counts.updated, 1u);

    ASSERT_TRUE(screener->Locate("ticker", Value(std::string("BRK.B"))));
    // brk-b matched the stored BRK.B instead of adding a third record.
    EXPECT_EQ(screener->RecordCount(), 2u) << "BRK-B is the stored BRK.B";
    EXPECT_EQ(screener->AsString("company_name"), "Berkshire");
    EXPECT_EQ(screener->AsString("industry"), "Insurance");
    // The n/a cells kept 17.5, 20 and 1.5 from before.
    EXPECT_DOUBLE_EQ(screener->AsFloat("price_earning"), 17.5);
    EXPECT_EQ(screener->AsInteger("recorded_years"), 20);
    EXPECT_DOUBLE_EQ(screener->AsFloat("dividend_yield"), 1.5);
    EXPECT_DOUBLE_EQ(screener->AsFloat("growth1y"), 1.0);
    EXPECT_DOUBLE_EQ(screener->AsFloat("last_price"), 300.0) << "an update keeps what the list does not hold";
    // stock_type goes from 2 to REGULAR, while coloring keeps 4.
    EXPECT_EQ(screener->AsInteger("stock_type"), REGULAR);
    EXPECT_EQ(screener->AsInteger("coloring"), 4);

    ASSERT_TRUE(screener->Locate("ticker", Value(std::string("KO"))));
    // KO is a new record: fields the list has no column for start at zero or false, and "70%"
    // gives a payout ratio of 70.
    EXPECT_EQ(screener->AsInteger("dividend_frequency"), 0);
    EXPECT_EQ(screener->AsInteger("coloring"), 0);
    EXPECT_DOUBLE_EQ(screener->AsFloat("stocks"), 0.0);
    EXPECT_DOUBLE_EQ(screener->AsFloat("last_price"), 0.0);
    EXPECT_DOUBLE_EQ(screener->AsFloat("next_dividend"), 0.0);
    EXPECT_FALSE(screener->AsBoolean("removed"));
    EXPECT_FALSE(screener->AsBoolean("manual"));
    EXPECT_EQ(screener->AsInteger("payout_ratio"), 70);
}

TEST(ScreenerImport, ACompleteListMarksTheStocksItNoLongerHolds)
{
    // KO and XOM have manual unset, MINE is marked manual, and GE is marked both removed and
    // manual.
    const auto screenerBefore = [] {
        auto screener = Screener();
        Add(*screener, {{"ticker", std::string("KO")}, {"recorded_years", int64_t{55}}});
        Add(*screener, {{"ticker", std::string("XOM")}, {"recorded_years", int64_t{35}}});
        Add(*screener, {{"ticker", std::string("MINE")}, {"recorded_years", int64_t{3}}, {"manual", true}});
        Add(*screener, {{"ticker", std::string("GE")},
                        {"recorded_years", int64_t{0}},
                        {"removed", true},
                        {"manual", true}});
        return screener;
    };
    // The list holds ko, matched to KO, and GE; XOM and MINE are missing.
    const std::string rows
        = "Coca-Cola,ko,Beverages,250,55,3.1%\r\nGeneral Electric,GE,Industrial,90,1,1%\r\n";

    auto screener = screenerBefore();
    const ScreenerImportCounts counts
        = ApplyScreenerList(ReadScreenerCsv(kCsvHeadings + rows + "Averages for,2,,\r\n"), *screener);
    EXPECT_TRUE(counts.complete);
    EXPECT_EQ(counts.read, 2u);
    EXPECT_EQ(counts.updated, 2u);
    // Only XOM is marked removed; it is also flagged manual and its recorded years drop to 0.
    EXPECT_EQ(counts.removed, 1u);
    ASSERT_TRUE(screener->Locate("ticker", Value(std::string("XOM"))));
    EXPECT_TRUE(screener->AsBoolean("removed"));
    EXPECT_TRUE(screener->AsBoolean("manual"));
    EXPECT_EQ(screener->AsInteger("recorded_years"), 0);
    ASSERT_TRUE(screener->Locate("ticker", Value(std::string("MINE"))));
    // MINE is missing too, but its manual flag keeps it from removal.
    EXPECT_FALSE(screener->AsBoolean("removed")) << "a symbol added by hand stays";
    EXPECT_EQ(screener->AsInteger("recorded_years"), 3);
    ASSERT_TRUE(screener->Locate("ticker", Value(std::string("GE"))));
    // GE is listed again, so both flags clear and its recorded years take the list's 1.
    EXPECT_FALSE(screener->AsBoolean("removed")) << "listed again";
    EXPECT_FALSE(screener->AsBoolean("manual"));
    EXPECT_EQ(screener->AsInteger("recorded_years"), 1);

    // The same list cut before its summary row marks nothing: it cannot say what is gone.
    auto cut = screenerBefore();
    const ScreenerImportCounts cutCounts = ApplyScreenerList(ReadScreenerCsv(kCsvHeadings + rows), *cut);
    // Without the summary row the same two rows update, but nothing is marked, and XOM keeps its
    // 35 years.
    EXPECT_FALSE(cutCounts.complete);
    EXPECT_EQ(cutCounts.read, 2u);
    EXPECT_EQ(cutCounts.removed, 0u);
    ASSERT_TRUE(cut->Locate("ticker", Value(std::string("XOM"))));
    EXPECT_FALSE(cut->AsBoolean("removed"));
    EXPECT_EQ(cut->AsInteger("recorded_years"), 35);
}

TEST(ScreenerImport, ReadsCsvAsQuotedTextAndEndsAtTheFirstEmptyLine)
{
    // A Windows-1252 export: é is the byte E9.
    const std::string csv = kCsvHeadings
                            + "\"Coca-Cola Co., The\",KO,\"Beverages, Soft\",\"1,316\",55,\"3.1%\"\r\n"
                              "Nestl\xE9,NSRGY,Food,300,20,2%\r\n"
                              ",,Orphan Inc.,1,1\r\n"
                              "Long Symbol,ABCDEFGHIJKLMNOPQRSTUVWXYZ,X,1,1\r\n"
                              "Odd Number,ODD,X,abc,1,2%\r\n"
                              ",,,,\r\n"
                              "After The End,AFTER,X,1,1\r\n"
                              "Averages for,3,,\r\n";
    const ScreenerList list = ReadScreenerCsv(csv);
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_FALSE(list.complete) << "the list ended at the empty line, before its summary row";
    // Quoted fields keep their commas; "1,316" reads as 1316 and "3.1%" as 3.1.
    EXPECT_EQ(list.rows[0].companyName, "Coca-Cola Co., The");
    EXPECT_EQ(list.rows[0].industry, "Beverages, Soft");
    EXPECT_EQ(list.rows[0].marketCapital, 1316.0);
    EXPECT_EQ(list.rows[0].dividendYield, 3.1);
    // The byte E9 is read as Windows-1252 é and stored in UTF-8 as C3 A9.
    EXPECT_EQ(list.rows[1].companyName, "Nestl\xC3\xA9");
    EXPECT_EQ(list.rows[1].line, 7u);
    EXPECT_EQ(list.rows[2].ticker, "ODD");
    // The "abc" cell leaves marketCapital empty and adds a note, but the row is kept.
    EXPECT_FALSE(list.rows[2].marketCapital);
    // Rows with no ticker or a symbol over 20 characters are dropped with a note; a cell that is
    // not a number loses only its value.
    EXPECT_EQ(list.notes,
              (std::vector<std::string>{
                  "Row 8 has no ticker and was left out",
                  "Row 9: The symbol ABCDEFGHIJKLMNOPQRSTUVWXYZ is longer than 20 characters; the row "
                  "was left out",
                  "Row 10 (ODD), column D: \"abc\" is not a number; the stored value stays",
              }));
}

TEST(ScreenerImport, RefusesFilesThatAreNoScreenerList)
{
    const test::TempFolder folder;
    const auto csv = folder.Path() / "other.csv";
    // This CSV's first line lacks the list's name, so it is refused with kNotCsvScreenerFile.
    std::ofstream(csv) << "Name,Symbol\r\nCoca-Cola,KO\r\n";
    try {
        ReadScreenerFile(csv);
        ADD_FAILURE() << "a CSV without the list's name was read";
    } catch (const ScreenerFileError &error) {
        EXPECT_EQ(std::string(error.what()), kNotCsvScreenerFile);
    }
    // The real champions list is a workbook, but not the screener sheet.
    try {
        // The champions file opens as a workbook, but with no Screener sheet the error is
        // kNotScreenerFile.
        ReadScreenerFile(kChampions);
        ADD_FAILURE() << "a workbook without a Screener sheet was read";
    } catch (const ScreenerFileError &error) {
        EXPECT_EQ(std::string(error.what()), kNotScreenerFile);
    }
    // A sheet whose first cell holds another title is refused as well.
    SheetCells wrongFirstCell;
    wrongFirstCell.Set(0, 0, std::string("All CCC Companies"));
    EXPECT_THROW(ReadScreenerSheet(wrongFirstCell), ScreenerFileError);
}

TEST(ScreenerImport, ImportsTheScreenerSheetOfAWorkbookAndRecordsTheDayOfACompleteList)
{
    const test::TempFolder folder;
    const auto file = folder.Path() / "screener-list.xlsm";
    // Written with libxlsxwriter: a Screener sheet, a title in the first cell and one data row at
    // row index 5.
    lxw_workbook *workbook = workbook_new(file.c_str());
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Screener");
    worksheet_write_string(sheet, 0, 0, "Dividend Champions, Contenders and Challengers", nullptr);
    worksheet_write_string(sheet, 5, 0, "Berkshire Hathaway", nullptr);
    worksheet_write_string(sheet, 5, 1, "BRK-B", nullptr);
    worksheet_write_string(sheet, 5, 2, "Insurance", nullptr);
    // The formula cells carry cached results, 0.0341 here and "n/a" below, which the import reads
    // as the cell values.
    worksheet_write_formula_num(sheet, 5, 5, "=0.0341", nullptr, 0.0341);
    worksheet_write_number(sheet, 5, 10, 0.456, nullptr);
    worksheet_write_formula_str(sheet, 5, 11, "=\"n/a\"", nullptr, "n/a");
    // Upper-case "AVERAGES FOR" still counts as the summary row, so the list is complete.
    worksheet_write_string(sheet, 6, 0, "AVERAGES FOR", nullptr);
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);

    // The data lives under the folder's "data" subfolder; the global settings are opened so the
    // import can record its day in them.
    Workspace workspace(folder.Path() / "data", folder.Path());
    std::filesystem::create_directories(workspace.Folder().Root());
    workspace.OpenGlobalSettings();
    Dataset &screener = workspace.cdsScreener;
    Add(screener, {{"ticker", std::string("BRK.B")}, {"price_earning", 21.0}});
    const test::FixedClock clock(MakeDateTime(test::D(2025, 9, 15)));
    // The complete list updates BRK.B, saves the dataset to its file and records 2025-09-15 as the
    // last import day.
    const ScreenerImportResult result
        = ImportScreenerFile(file, screener, workspace.FileOf(screener), workspace.Settings(), clock);
    EXPECT_TRUE(result.counts.complete);
    EXPECT_EQ(result.counts.updated, 1u);
    EXPECT_EQ(workspace.Settings().LastCorvinImportDate(), test::D(2025, 9, 15));

    auto saved = Screener();
    LoadDataSetFile(workspace.FileOf(screener), *saved);
    ASSERT_TRUE(saved->Locate("ticker", Value(std::string("BRK.B"))));
    // Reloaded from the file: 0.0341 became 3.4, 0.456 became 46, and the n/a formula kept price
    // to earnings at 21.
    EXPECT_DOUBLE_EQ(saved->AsFloat("dividend_yield"), 3.4);
    EXPECT_EQ(saved->AsInteger("payout_ratio"), 46);
    EXPECT_DOUBLE_EQ(saved->AsFloat("price_earning"), 21.0);

    // A cut list is saved as read, but is no import of the list.
    const auto cut = folder.Path() / "cut.csv";
    std::ofstream(cut) << kCsvHeadings << "Coca-Cola,KO,Beverages,250,55,3.1%\r\n";
    const test::FixedClock later(MakeDateTime(test::D(2025, 10, 1)));
    // The cut CSV has no summary row: KO is still added and saved, but the last import day stays
    // 2025-09-15 rather than 2025-10-01.
    const ScreenerImportResult cutResult
        = ImportScreenerFile(cut, screener, workspace.FileOf(screener), workspace.Settings(), later);
    EXPECT_FALSE(cutResult.counts.complete);
    EXPECT_EQ(workspace.Settings().LastCorvinImportDate(), test::D(2025, 9, 15));
    auto savedAgain = Screener();
    LoadDataSetFile(workspace.FileOf(screener), *savedAgain);
    EXPECT_TRUE(savedAgain->Locate("ticker", Value(std::string("KO"))));
}

} // namespace
} // namespace perennia
