/*
 * Tests the workbook reader on three kinds of input: packages built part by part with libzip,
 * which reach XML cell forms a writer library never emits; a workbook written with libxlsxwriter;
 * and a real fixture workbook. It also checks that files which are not workbooks are refused with
 * a WorkbookError naming the file, and that the kind is told from the first bytes. Text, Number
 * and None unpack a CellValue so that a cell of the wrong kind shows up as a sentinel value in the
 * failure message. The XML constants together make one small workbook: the root rels lead to the
 * workbook part, and that part's rels lead to the worksheets and the shared string table.
 */
#include <AtomicFile.h>
#include <TestSupport.h>
#include <WorkbookReader.h>

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <fstream>
#include <utility>

namespace perennia {
namespace {

const std::filesystem::path kChampions
    = std::filesystem::path(PERENNIA_TEST_FIXTURES) / "workbooks" / "U.S.DividendChampions_2017-11.xlsx";

// A cell that holds no string gives a marker text, so EXPECT_EQ fails with a readable value
// instead of std::get throwing.
std::string Text(const CellValue &aValue)
{
    const auto *text = std::get_if<std::string>(&aValue);
    return text != nullptr ? *text : "<not text>";
}

// The same for numbers: -999999.0 is a sentinel that none of the expected numbers in these tests
// equals.
double Number(const CellValue &aValue)
{
    const auto *number = std::get_if<double>(&aValue);
    return number != nullptr ? *number : -999999.0;
}

// True only for the empty alternative, which the reader gives for a cell without a value.
bool None(const CellValue &aValue)
{
    return std::holds_alternative<std::monostate>(aValue);
}

// A zip package of the given parts, written with libzip: the XML form of a workbook by hand, for the cell
// kinds a writer library never produces.
void WritePackage(const std::filesystem::path &aFile,
                  const std::vector<std::pair<std::string, std::string>> &aParts)
{
    int error = 0;
    zip_t *zip = zip_open(aFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A failed ASSERT returns only from this void helper, so the calling test goes on and then
    // fails when it reads the file.
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, text] : aParts) {
        // A free flag of 0 leaves the buffer owned by the caller. libzip reads it at zip_close, so
        // each text in aParts must live until then, and it does for the whole call.
        zip_source_t *source = zip_source_buffer(zip, text.data(), text.size(), 0);
        ASSERT_NE(source, nullptr);
        // ZIP_FL_OVERWRITE replaces an entry that has the same name instead of failing.
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    // The entries are written at close. A nonzero result means the package was not written.
    ASSERT_EQ(zip_close(zip), 0);
}

// The package's entry point, which names xl/workbook.xml as the office document.
const std::string kRootRels
    = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
// Two sheets, in the order the reader must report them. Their r:id values are resolved through
// kWorkbookRels.
const std::string kWorkbook
    = R"(<?xml version="1.0"?><x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x:sheets>)"
      R"(<x:sheet name="Notes" sheetId="1" r:id="rId1"/><x:sheet name="Screener" sheetId="2" r:id="rId2"/></x:sheets></x:workbook>)";
// rId1 has an absolute target starting with '/', while rId2 is relative to the xl folder. The
// shared strings live under the name strings.xml, so the reader has to find them through this
// relationship and not by a fixed part name.
const std::string kWorkbookRels
    = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/notes.xml"/>)"
      R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/list.xml"/>)"
      R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/></Relationships>)";
// Indexes 0 to 2 are a plain string, a rich string of two runs followed by a phonetic rPh, and a
// string with an escaped ampersand. There is no index 3, which badString relies on.
const std::string kStrings
    = R"(<?xml version="1.0"?><x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<x:si><x:t>plain</x:t></x:si>)"
      R"(<x:si><x:r><x:t>rich </x:t></x:r><x:r><x:t>text</x:t></x:r><x:rPh><x:t>READING</x:t></x:rPh></x:si>)"
      R"(<x:si><x:t>A &amp; B</x:t></x:si></x:sst>)";
// This part uses the default namespace, while the other parts use an x: prefix, so both spellings
// of the same namespace are read.
const std::string kNotes
    = R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)";

// Wraps the given row XML in a worksheet that uses the x: prefix.
std::string Sheet(const std::string &aRows)
{
    return R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
           + aRows + "</x:sheetData></x:worksheet>";
}

TEST(WorkbookReader, ReadsEveryKindOfCellOfTheXmlForm)
{
    const test::TempFolder folder;
    const auto file = folder.Path() / "kinds.xlsm";
    // The .xlsm suffix shows that the reader does not insist on .xlsx.
    WritePackage(
        file,
        {{"_rels/.rels", kRootRels},
         {"xl/workbook.xml", kWorkbook},
         {"xl/_rels/workbook.xml.rels", kWorkbookRels},
         {"xl/strings.xml", kStrings},
         {"xl/worksheets/notes.xml", kNotes},
         {"xl/worksheets/list.xml",
          Sheet(
              R"(<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="B1" t="s"><x:v>1</x:v></x:c>)"
              R"(<x:c r="C1" t="s"><x:v>2</x:v></x:c></x:row>)"
              R"(<x:row r="3"><x:c r="A3"><x:v>0.0341</x:v></x:c><x:c r="B3" t="inlineStr"><x:is><x:t>inline</x:t></x:is></x:c>)"
              R"(<x:c r="C3" t="e"><x:f>1/0</x:f><x:v>#DIV/0!</x:v></x:c><x:c r="D3"><x:f>A3*2</x:f><x:v>0.0682</x:v></x:c>)"
              R"(<x:c r="E3" t="str"><x:f>B3</x:f><x:v>inline</x:v></x:c><x:c r="F3" t="b"><x:v>1</x:v></x:c>)"
              R"(<x:c r="G3" s="4"/><x:c r="AA3"><x:v>-12.5E2</x:v></x:c><x:c r="B99999999999"><x:v>5</x:v></x:c></x:row>)"
              R"(<x:row><x:c><x:v>7</x:v></x:c><x:c><x:v>8</x:v></x:c></x:row>)")}});

    EXPECT_EQ(WorkbookSheetNames(file), (std::vector<std::string>{"Notes", "Screener"}));
    // The lower-case "screener" finds the sheet "Screener", so sheet names match without regard to
    // case.
    const std::optional<SheetCells> cells = ReadWorkbookSheet(file, "screener");
    ASSERT_TRUE(cells);
    // At takes a zero-based row and column, so A1 is (0, 0) and B3 is (2, 1).
    EXPECT_EQ(Text(cells->At(0, 0)), "plain");
    EXPECT_EQ(Text(cells->At(0, 1)), "rich text"); // the phonetic reading is no part of the text
    EXPECT_EQ(Text(cells->At(0, 2)), "A & B");
    EXPECT_TRUE(None(cells->At(1, 0))); // row 2 is not in the sheet
    EXPECT_DOUBLE_EQ(Number(cells->At(2, 0)), 0.0341);
    EXPECT_EQ(Text(cells->At(2, 1)), "inline");
    EXPECT_TRUE(None(cells->At(2, 2))) << "an error cell is no value";
    EXPECT_DOUBLE_EQ(Number(cells->At(2, 3)), 0.0682) << "a formula gives its stored result";
    EXPECT_EQ(Text(cells->At(2, 4)), "inline");
    EXPECT_DOUBLE_EQ(Number(cells->At(2, 5)), 1.0);
    // G3 has only a style attribute and no value, so it reads as no value.
    EXPECT_TRUE(None(cells->At(2, 6)));
    // AA is the 27th column, which is index 26. The exponent form -12.5E2 parses to -1250.
    EXPECT_DOUBLE_EQ(Number(cells->At(2, 26)), -1250.0);
    // A reference past the last row a sheet can have is no place: the cell follows the one before it.
    EXPECT_DOUBLE_EQ(Number(cells->At(2, 27)), 5.0);
    // Row 1, the absent row 2, row 3 and the unnumbered row after row 3 (taken as row 4) give a
    // count of four.
    EXPECT_EQ(cells->RowCount(), 4u);
    // A row and cells without references follow the ones before them.
    EXPECT_DOUBLE_EQ(Number(cells->At(3, 0)), 7.0);
    EXPECT_DOUBLE_EQ(Number(cells->At(3, 1)), 8.0);

    EXPECT_FALSE(ReadWorkbookSheet(file, "Data")) << "a sheet the workbook does not have";
    // With a first bound of 3, only columns A to C are kept, so D3, which is column index 3, reads
    // as no value.
    const std::optional<SheetCells> narrow = ReadWorkbookSheet(file, "Screener", {3, 100});
    ASSERT_TRUE(narrow);
    EXPECT_TRUE(None(narrow->At(2, 3))) << "columns past the limit are left out";
    // Going past the cell bound throws, unlike the column bound, which only drops cells: this
    // sheet has more than five cells.
    EXPECT_THROW(ReadWorkbookSheet(file, "Screener", {256, 5}), WorkbookError) << "more cells than the limit";
}

TEST(WorkbookReader, ReadsBackAWorkbookWrittenByTheWriterLibrary)
{
    const test::TempFolder folder;
    // "First" is added before "Screener", so a correct read of the second sheet shows that lookup
    // goes by name and not by position.
    const auto file = folder.Path() / "written.xlsx";
    // libxlsxwriter counts rows and columns from zero, as At does, so (5, 3) on both sides is the
    // same cell.
    lxw_workbook *workbook = workbook_new(file.c_str());
    ASSERT_NE(workbook, nullptr);
    worksheet_write_string(workbook_add_worksheet(workbook, "First"), 0, 0, "elsewhere", nullptr);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Screener");
    worksheet_write_string(sheet, 0, 0, "Dividend Champions Screener", nullptr);
    // The quotes and angle brackets must be escaped in the XML and unescaped on the way back.
    worksheet_write_string(sheet, 5, 0, "Caf\xC3\xA9 \"Fine\" <Foods>", nullptr);
    worksheet_write_number(sheet, 5, 3, 1316.25, nullptr);
    worksheet_write_number(sheet, 5, 5, 0.0341, nullptr);
    // 0.0682 is stored as the formula's cached result, and that is what the reader returns.
    worksheet_write_formula_num(sheet, 5, 6, "=F6*2", nullptr, 0.0682);
    worksheet_write_formula_str(sheet, 5, 7, "=\"n/\"&\"a\"", nullptr, "n/a");
    worksheet_write_boolean(sheet, 5, 8, 0, nullptr);
    worksheet_write_blank(sheet, 5, 9, nullptr);
    // Nothing is on disk until workbook_close writes the whole package.
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);

    EXPECT_EQ(WorkbookSheetNames(file), (std::vector<std::string>{"First", "Screener"}));
    const std::optional<SheetCells> cells = ReadWorkbookSheet(file, "Screener");
    ASSERT_TRUE(cells);
    EXPECT_EQ(Text(cells->At(0, 0)), "Dividend Champions Screener");
    EXPECT_EQ(Text(cells->At(5, 0)), "Caf\xC3\xA9 \"Fine\" <Foods>");
    EXPECT_DOUBLE_EQ(Number(cells->At(5, 3)), 1316.25);
    EXPECT_DOUBLE_EQ(Number(cells->At(5, 5)), 0.0341);
    EXPECT_DOUBLE_EQ(Number(cells->At(5, 6)), 0.0682);
    EXPECT_EQ(Text(cells->At(5, 7)), "n/a");
    // A false boolean comes back as the number 0.0, just as F3's true came back as 1.0.
    EXPECT_DOUBLE_EQ(Number(cells->At(5, 8)), 0.0);
    EXPECT_TRUE(None(cells->At(5, 9)));
    EXPECT_EQ(Text(ReadWorkbookSheet(file, "first")->At(0, 0)), "elsewhere");
}

TEST(WorkbookReader, ReadsTheRealChampionsWorkbook)
{
    const std::vector<std::string> names = WorkbookSheetNames(kChampions);
    EXPECT_EQ(names, (std::vector<std::string>{"Champions", "Contenders", "Challengers", "All CCC",
                                               "WatchList", "Changes", "Summary", "Revisions", "Notes"}));
    const std::optional<SheetCells> all = ReadWorkbookSheet(kChampions, "All CCC");
    ASSERT_TRUE(all);
    EXPECT_EQ(Text(all->At(0, 0)), "All CCC Companies");
    EXPECT_DOUBLE_EQ(Number(all->At(4, 7)), 43039.0) << "a formula that refers to another sheet";
    EXPECT_EQ(Text(all->At(6, 0)), "1st Source Corp.");
    EXPECT_EQ(Text(all->At(6, 1)), "SRCE");
    EXPECT_EQ(Text(all->At(6, 2)), "Banking");
    EXPECT_DOUBLE_EQ(Number(all->At(6, 3)), 30.0);
    EXPECT_DOUBLE_EQ(Number(all->At(6, 7)), 51.31);
    EXPECT_EQ(Text(all->At(820, 0)), "Averages for");
    EXPECT_DOUBLE_EQ(Number(all->At(820, 1)), 814.0);
    EXPECT_EQ(all->RowCount() > 820, true);

    const std::optional<SheetCells> champions = ReadWorkbookSheet(kChampions, "Champions");
    ASSERT_TRUE(champions);
    EXPECT_DOUBLE_EQ(Number(champions->At(6, 8)), 1.559150263106607) << "the stored result of (R7/H7)*100";
}

TEST(WorkbookReader, RefusesWhatIsNoWorkbook)
{
    const test::TempFolder folder;
    const auto write = [&](const char *aName, const std::string &aBytes) {
        const auto file = folder.Path() / aName;
        std::ofstream(file, std::ios::binary) << aBytes;
        return file;
    };
    const std::string champions = ReadWholeFile(kChampions);
    const auto noSheets = folder.Path() / "nosheets.xlsx";
    // The root rels name xl/workbook.xml, but that part is missing.
    WritePackage(noSheets, {{"_rels/.rels", kRootRels}});
    const auto entities = folder.Path() / "entities.xlsx";
    // The workbook part declares an internal entity and uses it in a sheet name. The reader must
    // refuse it and say so, not expand it.
    WritePackage(
        entities,
        {{"_rels/.rels", kRootRels},
         {"xl/workbook.xml",
          R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa">]>)"
          R"(<workbook xmlns:r="urn:r"><sheets><sheet name="&a;" r:id="rId1"/></sheets></workbook>)"}});
    // The cell names shared string index 3, but the table only holds indexes 0 to 2.
    const auto badString = folder.Path() / "badstring.xlsx";
    WritePackage(badString, {{"_rels/.rels", kRootRels},
                             {"xl/workbook.xml", kWorkbook},
                             {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                             {"xl/strings.xml", kStrings},
                             {"xl/worksheets/list.xml",
                              Sheet(R"(<x:row r="1"><x:c r="A1" t="s"><x:v>3</x:v></x:c></x:row>)")}});

    // The suffixes are .xlsx or .xls whatever the contents are, so the reader must judge each file
    // by its bytes. Cutting the fixture to 4096 bytes drops the zip central directory, which sits
    // at the end of the archive.
    const std::pair<const char *, std::filesystem::path> cases[] = {
        {"a CSV text", write("list.xlsx", "Dividend Champions,,\r\nKO,PEP\r\n")},
        {"an empty file", write("empty.xls", "")},
        {"a cut download of a workbook", write("cut.xlsx", champions.substr(0, 4096))},
        {"a compound document that is no workbook",
         write("fake.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'))},
        {"a package without a workbook part", noSheets},
        {"a workbook that declares entities", entities},
        {"a cell naming a shared string that is not there", badString},
        {"a file that is not there", folder.Path() / "missing.xlsx"},
    };
    // Every case must throw a WorkbookError. A read that succeeds adds a failure, and any other
    // exception type escapes and fails the test.
    for (const auto &[what, file] : cases) {
        try {
            ReadWorkbookSheet(file, "Screener");
            ADD_FAILURE() << what << " was read";
        } catch (const WorkbookError &error) {
            // The message must carry the file's name, such as missing.xlsx.
            EXPECT_NE(std::string(error.what()).find(file.filename().string()), std::string::npos)
                << what << ": the message names the file: " << error.what();
            if (std::string_view(what) == "a workbook that declares entities") {
                EXPECT_NE(std::string(error.what()).find("declares entities"), std::string::npos)
                    << error.what();
            }
        }
    }
}

TEST(WorkbookReader, KnowsTheKindByTheFirstBytes)
{
    // This eight-byte prefix gives Xls whatever bytes follow it.
    EXPECT_EQ(WorkbookKindOf(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12)), WorkbookKind::Xls);
    EXPECT_EQ(WorkbookKindOf(std::string("PK\x03\x04", 4)), WorkbookKind::Xlsx);
    // "PK" alone is too short to match the four-byte prefix.
    EXPECT_EQ(WorkbookKindOf("PK"), WorkbookKind::None);
    // The prefix counts only at offset 0, so bytes that open with other text give None.
    EXPECT_EQ(WorkbookKindOf("<html>PK\x03\x04"), WorkbookKind::None);
    EXPECT_EQ(WorkbookKindOf(""), WorkbookKind::None);
}

} // namespace
} // namespace perennia
