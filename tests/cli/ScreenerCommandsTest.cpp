/*
 * Tests the screener import and filter commands through RunCli on a data folder whose screener
 * holds KO, PEP, XOM and the manual MINE. The import cases check the printed counts and messages,
 * how tickers and company names are stored, and when the removed mark and the last import date are
 * set. They also check that bad files or a held lock change nothing. The filter cases check how
 * symbols from a text are matched to the screener, sorted and printed in the chosen form.
 */
#include "CliFolders.h"
#include "CliRun.h"

#include <AtomicFile.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <InstanceLock.h>
#include <Schema.h>
#include <ScreenerImport.h>
#include <Settings.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace perennia::cli::test {
namespace {

namespace fs = std::filesystem;

// There are five heading rows ending with CRLF, so the first data row of a list is row 6, counting
// from 1.
const std::string kHeadings = "Dividend Champions Screener,,,\r\nupdated,,\r\n,,\r\nName,Symbol\r\n,,\r\n";

class ScreenerCommandsTest : public ::testing::Test
{
protected:
    ScreenerCommandsTest()
    {
        fs::create_directories(Data());
        auto screener = MakeDataset("cdsScreener");
        // MINE is marked manual, so an import whose list leaves it out does not mark it removed.
        for (const char *ticker : {"KO", "PEP", "XOM", "MINE"})
            AppendRecord(*screener, {{"ticker", std::string(ticker)},
                                     {"recorded_years", int64_t{10}},
                                     {"manual", std::string(ticker) == "MINE"}});
        SaveDataSet(*screener, Screener());
    }

    fs::path Data() const { return temp_.Path() / "data"; }
    fs::path Screener() const { return Data() / "Screener.bin"; }
    fs::path Write(const char *aName, const std::string &aText) const
    {
        const fs::path file = temp_.Path() / aName;
        std::ofstream(file, std::ios::binary) << aText;
        return file;
    }
    Outcome Cli(const std::vector<std::string> &aWords) const
    {
        // --today fixes the date that a complete import records as the last import.
        std::vector<std::string> line{"--data", Data().string(), "--today", "2025-09-15"};
        line.insert(line.end(), aWords.begin(), aWords.end());
        return RunCli(line);
    }

    perennia::test::TempFolder temp_;
};

TEST_F(ScreenerCommandsTest, ImportPrintsTheCountsAndSavesTheScreener)
{
    // Row 6 is KO, row 7 is Berkshire and row 8 has no ticker. The "Averages for" row closes the
    // list, which makes it complete.
    const fs::path list = Write("list.csv", kHeadings
                                                + "Coca-Cola,KO,Beverages,250,55,3.1%\r\n"
                                                  "\"Berkshire, Class B\",BRK-B,Insurance,700,1,n/a\r\n"
                                                  ",,No Ticker,1\r\n"
                                                  "Averages for,2\r\n");
    const Outcome outcome = Cli({"screener", "import", list.string()});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    // "read 2" is KO and BRK-B, "added 1" is BRK.B and "updated 1" is KO. "removed 2" is PEP and
    // XOM, with the manual MINE left alone.
    EXPECT_EQ(outcome.out, "read,2\nadded,1\nupdated,1\nremoved,2\ncomplete,true\n");
    EXPECT_EQ(outcome.err,
              "Row 8 has no ticker and was left out\n"
              "The list was imported: 2 stocks read, 1 added, 1 updated, 2 marked as removed from "
              "the list\n");
    auto screener = MakeDataset("cdsScreener");
    LoadDataSetFile(Screener(), *screener);
    // The dash in BRK-B is stored as a dot, and the quoted company name keeps its comma.
    ASSERT_TRUE(screener->Locate("ticker", Value(std::string("BRK.B"))));
    EXPECT_EQ(screener->AsString("company_name"), "Berkshire, Class B");
    ASSERT_TRUE(screener->Locate("ticker", Value(std::string("PEP"))));
    EXPECT_TRUE(screener->AsBoolean("removed"));
    // A complete list records --today as the last import date.
    EXPECT_EQ(GlobalSettings(Data(), Data()).LastCorvinImportDate(), perennia::test::D(2025, 9, 15));
}

TEST_F(ScreenerCommandsTest, ACutListIsSaidAndMarksNothing)
{
    // With no "Averages for" row the list counts as cut: KO is still updated, but nothing is
    // marked removed and the last import date stays as it was.
    const fs::path list = Write("cut.csv", kHeadings + "Coca-Cola,KO,Beverages,250,55,3.1%\r\n");
    const Date never = GlobalSettings(Data(), Data()).LastCorvinImportDate();
    const Outcome outcome = Cli({"screener", "import", list.string()});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "read,1\nadded,0\nupdated,1\nremoved,0\ncomplete,false\n");
    EXPECT_EQ(outcome.err, std::string(kIncompleteScreenerList) + "\n");
    EXPECT_EQ(GlobalSettings(Data(), Data()).LastCorvinImportDate(), never);
    auto screener = MakeDataset("cdsScreener");
    LoadDataSetFile(Screener(), *screener);
    ASSERT_TRUE(screener->Locate("ticker", Value(std::string("XOM"))));
    EXPECT_FALSE(screener->AsBoolean("removed"));
}

TEST_F(ScreenerCommandsTest, ImportWritesNothingForABadFileOrWhileTheFolderIsTaken)
{
    const std::map<std::string, std::string> before = FilesOf(Data());
    const fs::path notAList = Write("notes.csv", "Name,Symbol\r\nCoca-Cola,KO\r\n");
    const fs::path workbook
        = fs::path(PERENNIA_TEST_FIXTURES) / "workbooks" / "U.S.DividendChampions_2017-11.xlsx";
    // The first 5000 bytes of a real workbook give a file that cannot be read as a whole workbook.
    const fs::path damaged = Write("cut.xlsx", ReadWholeFile(workbook).substr(0, 5000));
    // For the missing and the damaged file only the exit code, the empty output and the unchanged
    // files are checked, as their messages are left empty.
    const std::pair<fs::path, std::string> cases[] = {
        {notAList, "perennia-cli: This is not a csv screener file\n"},
        {workbook, "perennia-cli: This is not a screener file\n"},
        {temp_.Path() / "missing.csv", ""},
        {damaged, ""},
    };
    for (const auto &[file, message] : cases) {
        const Outcome outcome = Cli({"screener", "import", file.string()});
        EXPECT_EQ(outcome.code, 1) << file;
        EXPECT_TRUE(outcome.out.empty()) << outcome.out;
        if (!message.empty()) {
            EXPECT_EQ(outcome.err, message);
        }
        EXPECT_EQ(FilesOf(Data()), before) << file;
    }
    {
        const InstanceLock program(DataFolderLockFile(Data()));
        ASSERT_TRUE(program.Taken());
        const Outcome outcome
            = Cli({"screener", "import", Write("good.csv", kHeadings + "Averages for\r\n").string()});
        EXPECT_EQ(outcome.code, 1);
        EXPECT_EQ(outcome.err, "perennia-cli: Perennia (process id " + std::to_string(::getpid())
                                   + ") has the data folder \"" + Data().string()
                                   + "\" open: close it first\n");
    }
    EXPECT_EQ(FilesOf(Data()), before);
    // A missing file argument and an unknown screener subcommand are usage errors.
    EXPECT_EQ(Cli({"screener", "import"}).code, 2);
    EXPECT_EQ(Cli({"screener", "sort"}).code, 2);
}

TEST_F(ScreenerCommandsTest, FilterPrintsTheListedSymbolsOrTheCopiedText)
{
    // Symbols are trimmed and matched without case, and xyz is dropped as not in the screener. The
    // output is sorted.
    const fs::path lines = Write("lines.txt", "pep\r\nxyz\r\n ko \r\nmine");
    const fs::path commas = Write("commas.csv", "\"pep\", ko xyz");
    struct Case
    {
        std::vector<std::string> words;
        std::string out;
    };
    // Without --csv, the comma-separated text matches nothing. --copy lines joins the symbols with
    // CRLF and --copy csv joins them with commas, neither with a break at the end.
    const Case cases[] = {
        {{"screener", "filter", lines.string()}, "KO\nMINE\nPEP\n"},
        {{"screener", "filter", commas.string(), "--csv"}, "KO\nPEP\n"},
        {{"screener", "filter", commas.string()}, ""},
        {{"screener", "filter", lines.string(), "--copy", "lines"}, "KO\r\nMINE\r\nPEP"},
        {{"screener", "filter", "--csv", commas.string(), "--copy", "csv"}, "KO,PEP"},
    };
    for (const Case &c : cases) {
        const Outcome outcome = Cli(c.words);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << c.words.back();
    }
    EXPECT_EQ(Cli({"screener", "filter"}).code, 2);
    EXPECT_EQ(Cli({"screener", "filter", lines.string(), "--copy", "tabs"}).code, 2);
    // A missing input file is a runtime failure with 1, not a usage error.
    EXPECT_EQ(Cli({"screener", "filter", temp_.Path().string() + "/missing.txt"}).code, 1);
}

} // namespace
} // namespace perennia::cli::test
