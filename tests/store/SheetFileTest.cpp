/*
 * Tests the sheet file layer: choosing a format from the extension, turning typed text into cells,
 * saving and loading CSV and XLSX, and refusing what it cannot handle. Most tests work in a fresh
 * temporary folder. They save or load through SaveSheetFile and LoadSheetFile, then compare the
 * bytes on disk or the cells read back. SampleGrid supplies one grid with the awkward cases, so
 * the CSV and XLSX tests check the same cells.
 */
#include <AtomicFile.h>
#include <SheetFile.h>

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// Built from the fixtures folder the build passes in. The load test copies it rather than reading
// it in place, so the test can choose the file's extension.
const fs::path kChampions
    = fs::path(PERENNIA_TEST_FIXTURES) / "workbooks" / "U.S.DividendChampions_2017-11.xlsx";

void WriteText(const fs::path &aFile, const std::string &aText)
{
    // Closing through std::fclose when out leaves scope flushes the bytes before the caller reads
    // or loads the file.
    std::unique_ptr<FILE, int (*)(FILE *)> out(std::fopen(aFile.c_str(), "wb"), std::fclose);
    std::fwrite(aText.data(), 1, aText.size(), out.get());
}

// A sheet with text, numbers, a gap, a cell that needs quoting and a number that cannot be stored.
SheetGrid SampleGrid()
{
    SheetGrid grid;
    grid.Set(0, 0, std::string("Symbol"));
    grid.Set(0, 1, std::string("Shares"));
    grid.Set(0, 2, std::string("Note"));
    grid.Set(1, 0, std::string("KO"));
    grid.Set(1, 1, 12.5);
    grid.Set(1, 2, std::string("pays, \"quarterly\""));
    grid.Set(2, 0, std::string("007"));
    grid.Set(2, 1, std::numeric_limits<double>::infinity());
    // Row 3 has only column 2 set, so its columns 0 and 1 are gaps, and row 2 has no column 2 at
    // all.
    grid.Set(3, 2, -3.0);
    return grid;
}

TEST(SheetFile, KnowsTheKindByTheExtensionInAnyCase)
{
    // Only the last extension counts, and it must be the whole tail: "a.csv.bak" and a bare "csv"
    // are None, as is an xlsm workbook.
    const std::pair<const char *, SheetFileKind> cases[] = {
        {"a.csv", SheetFileKind::Csv},   {"a.CSV", SheetFileKind::Csv},   {"a.Xls", SheetFileKind::Xls},
        {"a.xlsx", SheetFileKind::Xlsx}, {"a.XLSX", SheetFileKind::Xlsx}, {"a.txt", SheetFileKind::None},
        {"a.xlsm", SheetFileKind::None}, {"csv", SheetFileKind::None},    {"a.csv.bak", SheetFileKind::None},
    };
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(SheetFileKindOf(name), kind) << name;
}

TEST(SheetFile, TypedTextBecomesANumberOnlyWhenItShowsTheSameWay)
{
    EXPECT_EQ(SheetCellFromText("12.5"), CellValue(12.5));
    EXPECT_EQ(SheetCellFromText("-3"), CellValue(-3.0));
    // Each of these stays text. As a number it would show differently: "007" as 7, "1e3" as 1000
    // and "12.50" as 12.5. The words for NaN and infinity, a leading space and a thousands comma
    // are not taken as numbers at all.
    for (const char *text : {"007", "1e3", "1,000", "nan", "inf", " 5", "12.50", "KO"})
        EXPECT_EQ(SheetCellFromText(text), CellValue(std::string(text))) << text;
    // Empty text gives an empty cell, not an empty string, and a NaN cell gives empty text.
    EXPECT_EQ(SheetCellFromText(""), CellValue());
    EXPECT_EQ(SheetCellText(CellValue(std::numeric_limits<double>::quiet_NaN())), "");
}

TEST(SheetFile, SavesCsvThatReadsBackAndLeavesOutNumbersThatAreNotFinite)
{
    test::TempFolder folder;
    const fs::path file = folder.Path() / "sheet.CSV";
    SaveSheetFile(file, SampleGrid());
    const std::string text = ReadWholeFile(file);
    // Rows end with CRLF, and the note is quoted with its inner quotes doubled. The infinite cell
    // is written as an empty field, so row 2 has two fields. Row 3 gets two empty fields before
    // -3.
    EXPECT_EQ(text, "Symbol,Shares,Note\r\nKO,12.5,\"pays, \"\"quarterly\"\"\"\r\n007,\r\n,,-3\r\n");
    EXPECT_EQ(text.find("inf"), std::string::npos);

    const SheetGrid loaded = LoadSheetFile(file);
    EXPECT_EQ(loaded.At(1, 1), CellValue(12.5));
    EXPECT_EQ(loaded.At(1, 2), CellValue(std::string("pays, \"quarterly\"")));
    EXPECT_EQ(loaded.At(2, 0), CellValue(std::string("007")));
    // The left-out infinity comes back as an empty cell, not as a number.
    EXPECT_EQ(loaded.At(2, 1), CellValue());
    EXPECT_EQ(loaded.At(3, 2), CellValue(-3.0));
}

TEST(SheetFile, SavesXlsxThatAnotherReaderReads)
{
    test::TempFolder folder;
    const fs::path file = folder.Path() / "sheet.xlsx";
    SaveSheetFile(file, SampleGrid());
    // No caption row is added: the first line is the sheet's own first row.
    EXPECT_EQ(test::SpreadsheetReadBack(file),
              "Symbol,Shares,Note\nKO,12.5,\"pays, \"\"quarterly\"\"\"\n007,,\n,,-3\n");

    // The read-back line for row 2 has three fields. The grid loaded here is checked cell by cell,
    // including the empty cell in place of infinity.
    const SheetGrid loaded = LoadSheetFile(file);
    EXPECT_EQ(loaded.At(0, 0), CellValue(std::string("Symbol")));
    EXPECT_EQ(loaded.At(1, 1), CellValue(12.5));
    EXPECT_EQ(loaded.At(2, 1), CellValue());
    EXPECT_EQ(loaded.At(3, 2), CellValue(-3.0));
}

TEST(SheetFile, LoadsTheFirstSheetOfARealWorkbook)
{
    test::TempFolder folder;
    // The extension decides, whatever its case.
    const fs::path copy = folder.Path() / "Champions.XLSX";
    fs::copy_file(kChampions, copy);
    const SheetGrid grid = LoadSheetFile(copy);
    // Zero-based row 6, column 8. The row count shows that far more than a few rows of the first
    // sheet were read.
    EXPECT_DOUBLE_EQ(std::get<double>(grid.At(6, 8)), 1.559150263106607);
    EXPECT_GT(grid.RowCount(), 100u);
}

TEST(SheetFile, LoadsCsvWithAByteOrderMarkAndOlderCodePage)
{
    test::TempFolder folder;
    const fs::path bom = folder.Path() / "bom.csv";
    // The byte order mark is dropped, so the first cell is exactly "Name", and the UTF-8 text
    // after it is kept as is.
    WriteText(bom, "\xEF\xBB\xBFName,Price\r\nCaf\xC3\xA9,1.5\r\n");
    const SheetGrid fromBom = LoadSheetFile(bom);
    EXPECT_EQ(fromBom.At(0, 0), CellValue(std::string("Name")));
    EXPECT_EQ(fromBom.At(1, 0), CellValue(std::string("Caf\xC3\xA9")));
    EXPECT_EQ(fromBom.At(1, 1), CellValue(1.5));

    const fs::path latin = folder.Path() / "latin.csv";
    // This byte is not valid UTF-8, so the file is read in the older code page. The cell comes
    // back with the same UTF-8 spelling as in the marked file.
    WriteText(latin, "Caf\xE9\n");
    EXPECT_EQ(LoadSheetFile(latin).At(0, 0), CellValue(std::string("Caf\xC3\xA9")));
}

TEST(SheetFile, RefusesOtherKindsAndWritingXlsWithoutTouchingTheFile)
{
    test::TempFolder folder;
    const SheetGrid grid = SampleGrid();
    const std::pair<const char *, const char *> refusals[] = {
        {"sheet.xls", "XLS files cannot be written: save the sheet as XLSX or CSV"},
        {"sheet.txt", "Only CSV and XLSX files can be saved"},
        {"sheet", "Only CSV and XLSX files can be saved"},
    };
    for (const auto &[name, message] : refusals) {
        const fs::path file = folder.Path() / name;
        // Writing "kept" first and reading it after each refusal shows that the check runs before
        // anything on disk is touched.
        WriteText(file, "kept");
        try {
            SaveSheetFile(file, grid);
            // Reached only when no exception was thrown. An exception of another type escapes and
            // fails the test.
            ADD_FAILURE() << name << " was written";
        } catch (const SheetFileError &error) {
            EXPECT_EQ(std::string(error.what()), message) << name;
        }
        EXPECT_EQ(ReadWholeFile(file), "kept") << name;
    }

    const fs::path text = folder.Path() / "notes.txt";
    WriteText(text, "a,b\n");
    // A .txt file is refused on load even though its content is valid CSV.
    EXPECT_THROW(LoadSheetFile(text), SheetFileError);
    // A file named as a workbook that is none is refused with the reader's reason.
    const fs::path fake = folder.Path() / "fake.xls";
    WriteText(fake, "a,b\n");
    EXPECT_THROW(LoadSheetFile(fake), SheetFileError);
    // A missing file also surfaces as SheetFileError.
    EXPECT_THROW(LoadSheetFile(folder.Path() / "missing.csv"), SheetFileError);
}

} // namespace
} // namespace perennia
