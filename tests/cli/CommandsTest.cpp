#include "Commands.h"

#include <AtomicFile.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;

struct Outcome
{
    int code;
    std::string out;
    std::string err;
};

Outcome RunCli(const std::vector<std::string> &aArguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = Run(aArguments, out, err);
    return {code, out.str(), err.str()};
}

class CliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("perennia-cli-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Path(const std::string &aName) const { return (folder_ / aName).string(); }

    fs::path folder_;
};

TEST_F(CliTest, LoadThenDumpGivesTheSameCsv)
{
    const std::string csv = "ID,ex_day,pay_day,amount,ticker,special,increase,calc_date\n"
                            "7,2016-03-11,2016-04-01,0.0037,KO,false,,\n"
                            "3,2015-12-10,2016-01-02,1234567.125,\"A,B\",true,-12.5,2016-01-02\n";
    WriteFileAtomically(Path("in.csv"), csv);
    const Outcome load = RunCli({"load", "cdsDividendHistory", Path("in.csv"), Path("out.bin")});
    ASSERT_EQ(load.code, 0) << load.err;

    const Outcome dump = RunCli({"dump", Path("out.bin")});
    ASSERT_EQ(dump.code, 0) << dump.err;
    EXPECT_EQ(dump.out, csv) << "records in file order, floats in their shortest form";
}

TEST_F(CliTest, LoadAssignsIdentitiesWhenTheCsvHasNone)
{
    WriteFileAtomically(Path("in.csv"),
                        "symbol,shares,buy_date\nKO,10,2016-01-04T10:30:00\nPG,-2,2016-02-01\n");
    ASSERT_EQ(RunCli({"load", "cdsPurchaseHistory", Path("in.csv"), Path("out.xml")}).code, 0);
    const Outcome dump = RunCli({"dump", Path("out.xml")});
    EXPECT_EQ(dump.out, "ID,symbol,share_price,total_price,commissions,shares,buy_date,portfolio\n"
                        "1,KO,,,,10,2016-01-04T10:30:00,\n"
                        "2,PG,,,,-2,2016-02-01T00:00:00,\n");
}

TEST_F(CliTest, DumpDecodesForeignFilesToUtf8Csv)
{
    const Outcome dump = RunCli({"dump", std::string(PERENNIA_TEST_FIXTURES) + "/cds/employee.cds"});
    ASSERT_EQ(dump.code, 0) << dump.err;
    std::istringstream lines(dump.out);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "EmpNo,LastName,FirstName,PhoneExt,HireDate,Salary");
    std::string first;
    std::getline(lines, first);
    EXPECT_NE(first.find(",1988-12-28T00:00:00,"), std::string::npos) << first;
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 43);
}

TEST_F(CliTest, FailuresGiveAMessageAndAnExitCode)
{
    WriteFileAtomically(Path("damaged.bin"), std::string("\x96\x19\xE0\xBD\x01\x00", 6));
    WriteFileAtomically(Path("bad.csv"), "ticker,amount\nKO,abc\n");
    struct Case
    {
        std::vector<std::string> arguments;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{"dump", Path("damaged.bin")}, 1, "perennia-cli: Cannot read \"damaged.bin\": "},
        {{"dump", Path("missing.bin")}, 1, "perennia-cli: Cannot read "},
        {{"load", "cdsDividendHistory", Path("bad.csv"), Path("x.bin")},
         1,
         "perennia-cli: Line 2: field \"amount\": \"abc\" is not a valid float value\n"},
        {{"load", "cdsNothing", Path("bad.csv"), Path("x.bin")},
         1,
         "perennia-cli: There is no dataset named \"cdsNothing\"\n"},
        {{"dump"}, 2, "perennia-cli: dump takes 1 argument\n"},
        {{"frobnicate"}, 2, "perennia-cli: unknown command \"frobnicate\"\n"},
        {{}, 2, "Usage: perennia-cli"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = RunCli(c.arguments);
        EXPECT_EQ(outcome.code, c.code) << outcome.err;
        EXPECT_EQ(outcome.err.rfind(c.message, 0), 0u) << outcome.err;
        EXPECT_TRUE(outcome.out.empty());
    }
    EXPECT_FALSE(fs::exists(Path("x.bin"))) << "a failed load writes nothing";
}

TEST_F(CliTest, HelpGoesToStandardOutput)
{
    const Outcome help = RunCli({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("dump FILE"), std::string::npos);
}

} // namespace
} // namespace perennia::cli
