/*
 * Runs the sample-data script once for the whole suite into a temp folder with a fixed date, then
 * checks the folder it builds through the CLI. One case checks that the exchange rates the script
 * wrote are kept and used on the first start instead of being replaced. The other checks that
 * every paying holding in three portfolios and every screener row carry a next dividend and its
 * date. Rows turns the CSV output of dump and holdings into maps keyed by the heading row.
 */
#include "CliRun.h"

#include <Calendar.h>
#include <Csv.h>
#include <Settings.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace perennia::cli {
namespace {

using test::Outcome;
using test::RunCli;

// The rows of a CSV listing as maps from column name to field.
std::vector<std::map<std::string, std::string>> Rows(const std::string &aCsv)
{
    const std::vector<CsvRow> rows = ParseCsv(aCsv);
    std::vector<std::map<std::string, std::string>> records;
    // Row 0 is taken as the headings, and fields past the end of either the heading row or the
    // data row are dropped.
    for (size_t i = 1; i < rows.size(); ++i) {
        std::map<std::string, std::string> record;
        for (size_t j = 0; j < rows[0].size() && j < rows[i].size(); ++j)
            record[rows[0][j]] = rows[i][j];
        records.push_back(std::move(record));
    }
    return records;
}

double Number(const std::string &aText)
{
    // An empty field reads as 0, so the > 0 checks fail instead of std::stod throwing.
    return aText.empty() ? 0 : std::stod(aText);
}

// The sample data folder the screenshots are drawn from, made once by the script for all the cases.
class SampleData : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The folder is held by a static pointer, so one folder lives from the suite's setup to
        // its teardown across all the cases.
        folder_ = new perennia::test::TempFolder;
        const std::string command = "bash '" PERENNIA_SOURCE_DIR
                                    "/scripts/make-sample-data.sh' '" PERENNIA_CLI "' '"
                                    + Data().string() + "' 2025-09-15 >/dev/null";
        // Only the exit status is kept here. SetUp checks it in each case, so a failed script
        // fails every case by name instead of letting them run on a half-built folder.
        status_ = std::system(command.c_str());
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0) << status_; }

    static std::filesystem::path Data() { return folder_->Path() / "PerenniaData"; }
    static Outcome Cli(std::vector<std::string> aWords)
    {
        aWords.insert(aWords.begin(), {"--data", Data().string(), "--today", "2025-09-15"});
        return RunCli(aWords);
    }

    static perennia::test::TempFolder *folder_;
    static int status_;
};

perennia::test::TempFolder *SampleData::folder_ = nullptr;
int SampleData::status_ = -1;

TEST_F(SampleData, KeepsItsOwnExchangeRatesAtTheFirstStart)
{
    EXPECT_GE(GlobalSettings(Data(), Data()).LastERDate(), DateFromCivil(2016, 7, 8))
        << "an older marker has the built-in table replace the written rates";
    const Outcome dump = Cli({"dump", (Data() / "ERHistory.bin").string()});
    ASSERT_EQ(dump.code, 0) << dump.err;
    double pounds = 0;
    for (const auto &row : Rows(dump.out)) {
        if (row.at("er_date").starts_with("2025-09-01"))
            pounds = Number(row.at("GBP"));
    }
    ASSERT_GT(pounds, 0) << "the written rates reach the day";

    const Outcome converted = Cli({"convert", "100", "GBP", "2025-09-01"});
    ASSERT_EQ(converted.code, 0) << converted.err;
    // Converting 100 pounds on that date must give 100 times the GBP rate written for it, within
    // 1e-6.
    EXPECT_NEAR(Number(converted.out), 100 * pounds, 1e-6);
    const Outcome after = Cli({"dump", (Data() / "ERHistory.bin").string()});
    EXPECT_EQ(after.out, dump.out) << "the rates file stays as the script wrote it";
}

TEST_F(SampleData, EveryPayingHoldingAndScreenerRowHasItsLatestDividend)
{
    for (const char *portfolio : {"Income", "Global", "Retirement"}) {
        SCOPED_TRACE(portfolio);
        const Outcome holdings = Cli({"holdings", portfolio});
        ASSERT_EQ(holdings.code, 0) << holdings.err;
        // Drops the last line of the output, so only the heading and the rows above it are parsed;
        // this relies on the output ending with a newline.
        const auto rows = Rows(holdings.out.substr(0, holdings.out.rfind('\n', holdings.out.size() - 2) + 1));
        ASSERT_GE(rows.size(), 3u);
        for (const auto &row : rows) {
            SCOPED_TRACE(row.at("ticker"));
            if (row.at("stock_type") == "3") // cash pays nothing
                continue;
            EXPECT_GT(Number(row.at("next_dividend")), 0);
            EXPECT_FALSE(row.at("next_div_date").empty());
            EXPECT_GT(Number(row.at("YOC")), 0);
        }
    }
    const Outcome screener = Cli({"dump", (Data() / "Screener.bin").string()});
    ASSERT_EQ(screener.code, 0) << screener.err;
    const auto rows = Rows(screener.out);
    ASSERT_GE(rows.size(), 10u);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.at("ticker"));
        EXPECT_GT(Number(row.at("next_dividend")), 0);
        // A next dividend date must start with "20", so an empty date fails.
        EXPECT_TRUE(row.at("next_div_date").starts_with("20")) << row.at("next_div_date");
    }
}

} // namespace
} // namespace perennia::cli
