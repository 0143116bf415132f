/*
 * Tests the portfolio import and export commands and the workbook export through RunCli, with a
 * fixed --today so that dated backups and exchange-rate lookups are predictable. The fixture makes
 * the portfolios "Main" (current) and "Copy" and a screener for KO and PG, whose names, sectors
 * and last prices the imports and workbooks draw on. Helpers write numbered text files outside the
 * data folder, read a portfolio's Portfolio.bin back as ticker to shares and average price,
 * snapshot every file in the data folder, and pull one part out of an xlsx zip. Each case compares
 * holdings, printed text or snapshots before and after a command.
 */
#include "CliRun.h"

#include <AtomicFile.h>
#include <Calendar.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <InstanceLock.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <zip.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;
using perennia::test::D;
using test::Outcome;
using test::RunCli;

// One part of the workbook's zip container.
std::string Part(const fs::path &aWorkbook, const char *aName)
{
    // Returns an empty string when the workbook cannot be opened or has no part of that name, so a
    // missing part makes the callers' find fail instead of crashing.
    int error = 0;
    zip_t *archive = zip_open(aWorkbook.string().c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return {};
    std::string text;
    if (zip_file_t *file = zip_fopen(archive, aName, 0); file != nullptr) {
        char buffer[4096];
        // Reads in 4096-byte chunks until zip_fread returns 0 at the end or a negative value on
        // error, appending only the bytes actually read.
        for (zip_int64_t read; (read = zip_fread(file, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(read));
        zip_fclose(file);
    }
    zip_close(archive);
    return text;
}

// A data folder with the portfolio "Main" (the current one, empty) and "Copy", and a screener that knows
// KO and PG, so that no import here asks a source.
class PortfolioCommandsTest : public ::testing::Test
{
protected:
    PortfolioCommandsTest()
    {
        for (const char *name : {"Main", "Copy"})
            fs::create_directories(Data() / name);
        GlobalSettings(Data(), Data()).SetLastPortfolio("Main");
        auto screener = MakeDataset("cdsScreener");
        perennia::test::Add(*screener, {{"ticker", Value("KO")},
                                        {"company_name", Value("Cola Company")},
                                        {"industry", Value("Beverages")},
                                        {"stock_type", int64_t{REGULAR}},
                                        {"last_price", 60.0}});
        perennia::test::Add(*screener, {{"ticker", Value("PG")},
                                        {"company_name", Value("Soap Company")},
                                        {"industry", Value("Household")},
                                        {"stock_type", int64_t{REGULAR}},
                                        {"last_price", 150.0}});
        SaveDataSet(*screener, Data() / "Screener.bin");
    }

    // The data folder sits one level under the temp folder, so the texts and exports the tests
    // write stay outside it and out of Snapshot.
    fs::path Data() const { return temp_.Path() / "data"; }

    fs::path Text(const std::string &aText)
    {
        // The counter gives each call its own name, lines0.csv, lines1.csv and so on, so a case
        // that writes several texts never overwrites one still in use.
        const fs::path file = temp_.Path() / ("lines" + std::to_string(files_++) + ".csv");
        std::ofstream(file, std::ios::binary) << aText;
        return file;
    }

    Outcome Cli(std::vector<std::string> aWords)
    {
        aWords.insert(aWords.begin(), {"--data", Data().string(), "--today", "2024-06-15"});
        return RunCli(aWords);
    }

    // ticker → (shares, average price) of a portfolio's file.
    std::map<std::string, std::pair<double, double>> Holdings(const std::string &aPortfolio)
    {
        auto holdings = MakeDataset("cds");
        LoadPersistentDataset(Data() / aPortfolio / "Portfolio.bin", *holdings, FileTest::Exists);
        std::map<std::string, std::pair<double, double>> held;
        for (size_t i = 0; i < holdings->RecordCount(); ++i) {
            holdings->MoveTo(i);
            held[holdings->AsString("ticker")]
                = {holdings->AsFloat("stocks"), holdings->AsFloat("price_bought")};
        }
        return held;
    }

    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        // The lock file is left out because whether it exists depends on a lock being held at that
        // moment, not on what a command wrote.
        for (const auto &entry : fs::recursive_directory_iterator(Data()))
            if (entry.is_regular_file() && entry.path() != DataFolderLockFile(Data()))
                files[fs::relative(entry.path(), Data()).string()] = ReadWholeFile(entry.path());
        return files;
    }

    perennia::test::TempFolder temp_;
    int files_ = 0;
};

TEST_F(PortfolioCommandsTest, ImportsExportsAndImportsTheExportAgain)
{
    // Newest first, as the export writes it.
    const fs::path lines
        = Text("PG,-2,330,20/03/2021\nKO,-4,60,20/02/2020\nPG,5,500,01/03/2021\nKO,10,100,10/01/2020\n"
               "KO,1000,12345.67,11/01/2020\n");
    // The third field is the amount paid for the line. So KO holds 10 + 1000 - 4 = 1006 shares at
    // (100 + 12345.67) / 1010 = 12.3224..., kept as 12.32, and PG holds 5 - 2 = 3 at 500 / 5 =
    // 100. The sales lower the shares but leave the average price alone.
    Outcome outcome = Cli({"import-portfolio", lines.string(), "--date-format", "dd/mm/yyyy"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "imported,5\n");
    const auto imported = Holdings("Main");
    EXPECT_EQ(imported,
              (std::map<std::string, std::pair<double, double>>{{"KO", {1006, 12.32}}, {"PG", {3, 100}}}));

    outcome = Cli({"export-portfolio", "-"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    // The export sorts all lines by date, newest first, across tickers. It writes a sale's amount
    // with the minus sign of its shares, so 330 comes back as -330.
    EXPECT_EQ(outcome.out, "PG,-2,-330,20/03/2021\nPG,5,500,01/03/2021\nKO,-4,-60,20/02/2020\n"
                           "KO,1000,12345.67,11/01/2020\nKO,10,100,10/01/2020\n");
    const fs::path exported = temp_.Path() / "exported.csv";
    // Writing to a file must give the same text as "-", which writes to standard output.
    ASSERT_EQ(Cli({"export-portfolio", exported.string()}).code, 0);
    EXPECT_EQ(ReadWholeFile(exported), outcome.out);

    outcome
        = Cli({"import-portfolio", exported.string(), "--date-format", "dd/mm/yyyy", "--portfolio", "Copy"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    // Importing the export into "Copy" must rebuild the same holdings, and exporting "Copy" must
    // give the first export again, so the round trip loses nothing.
    EXPECT_EQ(Holdings("Copy"), imported);
    EXPECT_EQ(Cli({"export-portfolio", "-", "--portfolio", "Copy"}).out, ReadWholeFile(exported));
}

TEST_F(PortfolioCommandsTest, InvalidTextIsRefusedWithTheWindowsMessageAndNothingWritten)
{
    const auto before = Snapshot();
    struct Case
    {
        const char *text;
        const char *format;
        const char *message;
    };
    // The cases cover a day 13 read as a month, a line with an extra field, a text with no data
    // lines and a share count that is not a number.
    const Case cases[] = {
        {"KO,1,166,13/01/2016\n", "mm/dd/yyyy",
         "KO: Make sure that the date format is correct or select a different date format\n"},
        {"KO,1,1,166,13/01/2016\n", "dd/mm/yyyy",
         "KO: Make sure that the format is correct, remove thousand separator if needed\n"},
        {"\n\n", "dd/mm/yyyy", "Portfolio data is missing\n"},
        {"KO,nan,1,13/01/2016\n", "dd/mm/yyyy", "KO: Make sure that shares is a valid number\n"},
    };
    for (const Case &c : cases) {
        // --check must give the same refusal as a real import, so the text is validated before
        // anything is written either way.
        for (const bool check : {true, false}) {
            std::vector<std::string> words{"import-portfolio", Text(c.text).string(), "--date-format",
                                           c.format};
            if (check)
                words.push_back("--check");
            const Outcome outcome = Cli(words);
            EXPECT_EQ(outcome.code, 1) << c.text;
            EXPECT_EQ(outcome.err, c.message);
            EXPECT_EQ(outcome.out, "");
        }
    }
    // A valid text with --check exits 0 and, by the Snapshot comparison below, writes nothing.
    const Outcome valid = Cli(
        {"import-portfolio", Text("KO,1,166,2016/01/13").string(), "--date-format", "yyyymmdd", "--check"});
    EXPECT_EQ(valid.code, 0) << valid.err;
    EXPECT_EQ(Snapshot(), before);
    // Leaving out --date-format, or naming a format the command does not know, is a usage error
    // with code 2.
    EXPECT_EQ(Cli({"import-portfolio", Text("KO,1,1,1").string()}).code, 2);
    EXPECT_EQ(Cli({"import-portfolio", Text("KO,1,1,1").string(), "--date-format", "yyyy-mm-dd"}).code, 2);
}

TEST_F(PortfolioCommandsTest, AFullPortfolioNeedsYesAndIsBackedUpFirst)
{
    const fs::path first = Text("KO,10,100,10/01/2020\n");
    ASSERT_EQ(Cli({"import-portfolio", first.string(), "--date-format", "dd/mm/yyyy"}).code, 0);
    const auto before = Snapshot();
    const fs::path second = Text("PG,1,150,10/01/2021\n");
    // Main already holds the KO import, so without --yes the import refuses and the snapshot stays
    // the same.
    Outcome outcome = Cli({"import-portfolio", second.string(), "--date-format", "dd/mm/yyyy"});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.err,
              "perennia-cli: Portfolio Main holds holdings or transactions, which the import replaces: "
              "give --yes to replace them (a backup is made first)\n");
    EXPECT_EQ(Snapshot(), before);

    {
        // Even with --yes, the lock held here stops the import before either the backup or the
        // replace.
        const InstanceLock program(DataFolderLockFile(Data()));
        ASSERT_TRUE(program.Taken());
        outcome = Cli({"import-portfolio", second.string(), "--date-format", "dd/mm/yyyy", "--yes"});
        EXPECT_EQ(outcome.code, 1);
        EXPECT_NE(outcome.err.find("has the data folder"), std::string::npos) << outcome.err;
        EXPECT_EQ(Snapshot(), before);
    }

    outcome = Cli({"import-portfolio", second.string(), "--date-format", "dd/mm/yyyy", "--yes"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(Holdings("Main"), (std::map<std::string, std::pair<double, double>>{{"PG", {1, 150}}}));
    // The backups are named after --today, 2024-06-15, and hold the files exactly as they were
    // before the replace.
    EXPECT_EQ(ReadWholeFile(Data() / "Main" / "Portfolios" / "Portfolio_20240615.bin"),
              before.at("Main/Portfolio.bin"));
    EXPECT_EQ(ReadWholeFile(Data() / "Main" / "Portfolios" / "purchasehistory_20240615.xml"),
              before.at("Main/purchasehistory.xml"));
}

TEST_F(PortfolioCommandsTest, WorkbooksKeepTheGridsCellsCaptionsAndFormats)
{
    ASSERT_EQ(Cli({"import-portfolio", Text("KO,10,100,10/01/2020\nPG,3,0,11/01/2020\n").string(),
                   "--date-format", "dd/mm/yyyy"})
                  .code,
              0);
    const fs::path holdings = temp_.Path() / "holdings.xlsx";
    Outcome outcome = Cli({"export", "holdings", holdings.string()});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    const std::string cells = perennia::test::SpreadsheetReadBack(holdings);
    const std::string header = cells.substr(0, cells.find('\n'));
    EXPECT_TRUE(header.starts_with("Symbol,Asset Name,Sector,Shares,Average Price,Last Price,Cost,Value"))
        << header;
    // KO's 10 shares bought for 100 give an average of 10, and 10 × 60 gives the value 600. PG was
    // bought for 0 and is worth 3 × 150 = 450, so the totals are 100 and 1050.
    EXPECT_NE(cells.find("\nKO,Cola Company,Beverages,10,10,60,100,600,"), std::string::npos) << cells;
    EXPECT_NE(cells.find("\nPG,Soap Company,Household,3,0,150,0,450,"), std::string::npos) << cells;
    // The totals under their columns: the count as the footer shows it, the cost and value as numbers.
    EXPECT_NE(cells.find("\n,2 Assets,,,,,100,1050,"), std::string::npos) << cells;
    const std::string styles = Part(holdings, "xl/styles.xml");
    // The money columns carry a dollar number format in the styles part, which the cell read-back
    // alone would not show.
    EXPECT_NE(styles.find("formatCode=\"&quot;$&quot;#,##0.00;&quot;$-&quot;#,##0.00\""), std::string::npos);

    // The same list in euros: the money columns converted at the rate of the day before, the sign the euro's.
    auto rates = MakeDataset("cdsERHistory");
    // Only a rate dated 2024-06-14 is given, with EUR at 0.5. So KO's average 10, last price 60,
    // cost 100 and value 600 become 5, 30, 50 and 300.
    perennia::test::Add(*rates, {{"er_date", D(2024, 6, 14)},
                                 {"EUR", 0.5},
                                 {"GBP", 1.0},
                                 {"ILS", 1.0},
                                 {"JPY", 1.0},
                                 {"CHF", 1.0},
                                 {"AUD", 1.0},
                                 {"CAD", 1.0}});
    SaveDataSet(*rates, Data() / "ERHistory.bin");
    outcome = Cli({"export", "holdings", holdings.string(), "--currency", "EUR"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_NE(
        perennia::test::SpreadsheetReadBack(holdings).find("\nKO,Cola Company,Beverages,10,5,30,50,300,"),
        std::string::npos)
        << perennia::test::SpreadsheetReadBack(holdings);
    EXPECT_NE(
        Part(holdings, "xl/styles.xml").find("formatCode=\"&quot;€&quot;#,##0.00;&quot;€-&quot;#,##0.00\""),
        std::string::npos);

    const fs::path screener = temp_.Path() / "screener.xlsx";
    ASSERT_EQ(Cli({"export", "screener", screener.string()}).code, 0);
    const std::string screenerCells = perennia::test::SpreadsheetReadBack(screener);
    // The screener workbook keeps its own column order, starting with shares, and KO shows the 10
    // shares imported into Main.
    EXPECT_TRUE(screenerCells.starts_with("Shares,Last Price,Company,Symbol,")) << screenerCells;
    EXPECT_NE(screenerCells.find("\n10,60,Cola Company,KO,"), std::string::npos) << screenerCells;

    const fs::path matrix = temp_.Path() / "matrix.xlsx";
    outcome = Cli({"export", "matrix", matrix.string()});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    // With no dividend data, the matrix export writes only its heading row.
    EXPECT_EQ(perennia::test::SpreadsheetReadBack(matrix),
              "Symbol,Company Name,January,February,March,April,May,June,July,August,September,"
              "October,November,December,Total,January,February\n");

    // An unknown grid name and an unknown currency are usage errors.
    EXPECT_EQ(Cli({"export", "pie", matrix.string()}).code, 2);
    EXPECT_EQ(Cli({"export", "holdings", holdings.string(), "--currency", "XYZ"}).code, 2);
    // An export into a folder that does not exist fails with 1, and the folder is not created.
    outcome = Cli({"export", "holdings", (temp_.Path() / "missing" / "h.xlsx").string()});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_FALSE(fs::exists(temp_.Path() / "missing"));
}

} // namespace
} // namespace perennia::cli
