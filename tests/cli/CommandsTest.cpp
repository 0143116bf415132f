/*
 * Runs the dump, load, convert and price commands in process and checks exit codes, standard
 * output and standard error. Each CliTest gets a scratch folder. Most cases either write a CSV or
 * dataset file there, load and dump it and compare the text, or point the settings' source
 * addresses at an unreachable port or a local fixture server. WritePacket builds dataset files
 * that hold values the writer itself refuses, so the reader's own checks can be exercised.
 */
#include "CliRun.h"

#include <FixtureServer.h>

#include <AtomicFile.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <Schema.h>
#include <Settings.h>
#include <ValueLimits.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <sstream>
#include <tuple>

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;

using test::Outcome;
using test::RunCli;

class CliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is named by process id so that test processes running at once do not share
        // it. TearDown removes it after each test, so the next test starts empty.
        folder_ = fs::temp_directory_path() / ("perennia-cli-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Path(const std::string &aName) const { return (folder_ / aName).string(); }

    fs::path folder_;
};

TEST_F(CliTest, LoadThenDumpGivesTheSameCsv)
{
    // ID 7 comes before ID 3 and the second ticker holds a comma, so dump must keep file order and
    // quote that field. The empty increase and calc_date must also come back empty.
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
    // There is no ID column, so load numbers the records 1 and 2 in CSV order and leaves unnamed
    // fields empty. A date without a time dumps as T00:00:00.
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
    // 43 newlines are the header line plus 42 records.
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 43);
}

TEST_F(CliTest, FailuresGiveAMessageAndAnExitCode)
{
    // A short file that dump cannot read as a dataset.
    WriteFileAtomically(Path("damaged.bin"), std::string("\x96\x19\xE0\xBD\x01\x00", 6));
    WriteFileAtomically(Path("bad.csv"), "ticker,amount\nKO,abc\n");
    struct Case
    {
        std::vector<std::string> arguments;
        int code;
        std::string message;
    };
    // Code 1 is a failure while doing the work, and code 2 is a command line of the wrong form.
    // Only the start of each message is compared, since some go on with more text.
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
        {{"--today", "2016-02-30", "dump", "x"},
         2,
         "perennia-cli: \"2016-02-30\" is not a date of the form yyyy-mm-dd\n"},
        {{"--today=2016-7-1", "dump", "x"},
         2,
         "perennia-cli: \"2016-7-1\" is not a date of the form yyyy-mm-dd\n"},
        {{"dump", "x", "--today"}, 2, "perennia-cli: --today needs a date\n"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = RunCli(c.arguments);
        EXPECT_EQ(outcome.code, c.code) << outcome.err;
        // rfind from position 0 only matches at the start, so this checks that stderr begins with
        // the expected text.
        EXPECT_EQ(outcome.err.rfind(c.message, 0), 0u) << outcome.err;
        EXPECT_TRUE(outcome.out.empty());
    }
    // Neither the bad-value load nor the unknown-dataset load may leave x.bin behind.
    EXPECT_FALSE(fs::exists(Path("x.bin"))) << "a failed load writes nothing";
}

// Writes a dataset file of one record per value of aColumn, with the other fields of the dataset empty.
std::string LittleEndian(uint64_t aBits, size_t aWidth)
{
    // Takes the low aWidth bytes of aBits, least significant first. For example, 0x0102 with width
    // 4 gives the bytes 02 01 00 00.
    std::string bytes;
    for (size_t i = 0; i < aWidth; ++i)
        bytes += static_cast<char>((aBits >> (8 * i)) & 0xFF);
    return bytes;
}

// The bytes a value takes in a file, for the values this helper damages.
std::string FileBytes(const Value &aValue)
{
    // A Date is written as its day number in 4 bytes, and a DateTime as its milliseconds converted
    // to a double in 8 bytes. Anything else is taken as a double.
    if (const auto *day = std::get_if<Date>(&aValue))
        return LittleEndian(static_cast<uint32_t>(day->day), 4);
    if (const auto *when = std::get_if<DateTime>(&aValue))
        return LittleEndian(std::bit_cast<uint64_t>(static_cast<double>(when->msecs)), 8);
    return LittleEndian(std::bit_cast<uint64_t>(std::get<double>(aValue)), 8);
}

// Writes a dataset file with aValues in one column. The writer refuses what no reader takes, so such a value
// is written as a valid one of its type whose bytes are then changed, as damage would change them.
void WritePacket(const std::string &aPath, const std::string &aDataset, const std::string &aColumn,
                 const std::vector<Value> &aValues)
{
    auto dataset = MakeDataset(aDataset);
    Packet packet = dataset->ToPacket();
    const auto column = static_cast<size_t>(dataset->FieldIndex(aColumn));
    int64_t id = 1;
    std::vector<std::pair<std::string, std::string>> damage;
    for (const Value &value : aValues) {
        // Each row starts with every field empty; only the ID and aColumn get values.
        std::vector<Value> row(packet.fields.size());
        row[0] = id++;
        row[column] = value;
        // For a value StoredValueProblem rejects, a valid value of the same type goes into the
        // row. The pair of its file bytes and the wanted value's bytes is kept for after encoding.
        if (StoredValueProblem(value)) {
            const Value standIn = std::holds_alternative<Date>(value) ? Value(Date{1193046})
                                  : std::holds_alternative<DateTime>(value)
                                      ? Value(DateTime{int64_t{700000} * 86'400'000})
                                      : Value(1234.5678);
            damage.emplace_back(FileBytes(standIn), FileBytes(value));
            row[column] = standIn;
        }
        packet.rows.push_back(std::move(row));
    }
    std::string bytes = EncodePacket(packet);
    for (const auto &[written, damaged] : damage) {
        // The valid value's bytes must appear in the encoding. Their first occurrence is
        // overwritten by bytes of the same width (4 for dates, 8 otherwise), so the file length
        // does not change.
        const size_t at = bytes.find(written);
        EXPECT_NE(at, std::string::npos);
        bytes.replace(at, written.size(), damaged);
    }
    WriteFileAtomically(aPath, bytes);
}

TEST_F(CliTest, DumpRefusesValuesNoDatasetCanHoldNamingRecordAndColumn)
{
    struct Case
    {
        const char *dataset;
        const char *column;
        Value value;
        std::string message;
    };
    const Case cases[] = {
        {"cdsDividendHistory", "ex_day", Date{2147483647},
         "Cannot read \"bad.bin\": The dataset file is damaged: record 2, column \"ex_day\": the day number "
         "2147483647 is not a date "
         "between 0001-01-01 and 9999-12-31."},
        {"cdsPurchaseHistory", "buy_date", DateTime{-86400000},
         "Cannot read \"bad.bin\": The dataset file is damaged: record 2, column \"buy_date\": the date-time "
         "-86400000 ms is not "
         "between 0001-01-01 and 9999-12-31."},
        {"cdsDividendHistory", "amount", std::numeric_limits<double>::infinity(),
         "Record 2, column \"amount\": the number inf is not finite"},
        {"cdsDividendHistory", "amount", std::numeric_limits<double>::quiet_NaN(),
         "Record 2, column \"amount\": the number nan is not finite"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // Each file holds an empty record and then the bad value, so every message names record 2.
        // Dates fail with a damaged-file message giving the valid range, while infinite and NaN
        // amounts give a shorter message naming only record and column.
        WritePacket(Path("bad.bin"), c.dataset, c.column, {Value{}, c.value});
        const Outcome dump = RunCli({"dump", Path("bad.bin")});
        EXPECT_EQ(dump.code, 1);
        EXPECT_EQ(dump.err, "perennia-cli: " + c.message + "\n");
        EXPECT_EQ(dump.out, "");
    }
}

TEST_F(CliTest, LoadRefusesWhatItCannotStoreNamingLineAndField)
{
    std::string emoji;
    // Eleven emoji are 22 UTF-16 units, over the ticker's 20. The ten loaded back in
    // LoadAcceptsEveryFileDumpWrites fit, so each emoji counts as two of the 20.
    for (int i = 0; i < 11; ++i)
        emoji += "\U0001F600";
    // This is a one-megabyte field. The message quotes only its first 80 characters, x and 79
    // sevens, followed by "...".
    const std::string huge(1 << 20, '7');
    struct Case
    {
        std::string dataset;
        std::string csv;
        std::string message;
    };
    // Non-finite words, a doubled sign and a signed nan are refused for floats and ids alike.
    // Bytes that are not UTF-8, or are not printable in a header, are quoted as \x escapes, and
    // "byte 2" counts K as byte 1.
    const Case cases[] = {
        {"cdsDividendHistory", "ticker,amount\nKO,1\nKO,nan\n",
         "Line 3: field \"amount\": \"nan\" is not a valid float value"},
        {"cdsDividendHistory", "ticker,amount\nKO,inf\n",
         "Line 2: field \"amount\": \"inf\" is not a valid float value"},
        {"cdsDividendHistory", "ticker,amount\nKO,-inf\n",
         "Line 2: field \"amount\": \"-inf\" is not a valid float value"},
        {"cdsDividendHistory", "ticker,amount\nKO,+-5\n",
         "Line 2: field \"amount\": \"+-5\" is not a valid float value"},
        {"cdsDividendHistory", "ticker,amount\nKO,+nan\n",
         "Line 2: field \"amount\": \"+nan\" is not a valid float value"},
        {"cdsDividendHistory", "ID,ticker\n+-5,KO\n",
         "Line 2: field \"ID\": \"+-5\" is not a valid id value"},
        {"cdsDividendHistory", "ticker,amount\nK\xFFO,1\n",
         "Line 2: field \"ticker\": \"K\\xFFO\" is not UTF-8 text (byte 2)"},
        {"cdsDividendHistory", "ticker\n" + emoji + "\n",
         "Line 2: field \"ticker\": \"" + emoji + "\" is longer than the 20 characters of the field"},
        {"cdsDividendHistory", "ticker,amount\nKO,x" + huge + "\n",
         "Line 2: field \"amount\": \"x" + huge.substr(0, 79) + "\"... is not a valid float value"},
        {"cdsDividendHistory", "ticker,am\x01ount\xFE\n",
         "Line 1: \"am\\x01ount\\xFE\" is not a field of "
         "cdsDividendHistory"},
        {"cdsConditionalFormatting", "FilterText,FilterCode\nx,not base64!\n",
         "Line 2: field \"FilterCode\": \"not base64!\" is not base64"},
    };
    for (const auto &c : cases) {
        // The trace is cut to 100 characters because one message quotes 80 characters of the huge
        // field.
        SCOPED_TRACE(c.message.substr(0, 100));
        WriteFileAtomically(Path("in.csv"), c.csv);
        const Outcome load = RunCli({"load", c.dataset, Path("in.csv"), Path("out.bin")});
        EXPECT_EQ(load.code, 1);
        EXPECT_EQ(load.err, "perennia-cli: " + c.message + "\n");
        // No output file is left, whichever check refused the CSV.
        EXPECT_FALSE(fs::exists(Path("out.bin")));
    }
}

TEST_F(CliTest, LoadRefusesADuplicateKeyOfAUniqueIndex)
{
    // The fourth ticker differs from KO only in case, yet the unique ticker index still refuses
    // it, so its keys compare without regard to case.
    WriteFileAtomically(Path("in.csv"),
                        "ticker,company_name\nPG,Procter\nKO,Coca-Cola\nMO,Altria\nko,Again\n");
    const Outcome load = RunCli({"load", "cdsScreener", Path("in.csv"), Path("out.bin")});
    EXPECT_EQ(load.code, 1);
    EXPECT_EQ(load.err,
              "perennia-cli: cdsScreener: key violation: a record with ticker \"ko\" already exists\n");
    EXPECT_FALSE(fs::exists(Path("out.bin")));

    // Without the duplicate the same load succeeds, which shows the refusal came from the key
    // alone.
    WriteFileAtomically(Path("in.csv"), "ticker,company_name\nPG,Procter\nKO,Coca-Cola\n");
    EXPECT_EQ(RunCli({"load", "cdsScreener", Path("in.csv"), Path("out.bin")}).code, 0);
}

// Dump writes blobs as base64, so its output is text whatever a blob holds, and load reads them back.
TEST_F(CliTest, BlobsTravelAsBase64)
{
    const std::string image("\x89PNG\r\n\x1A\n\0\xFF", 10);
    WritePacket(Path("rules.xml"), "cdsConditionalFormatting", "FilterCode",
                {Value{Blob{image}}, Value{Blob{}}, Value{}});
    const Outcome dump = RunCli({"dump", Path("rules.xml")});
    ASSERT_EQ(dump.code, 0) << dump.err;
    EXPECT_EQ(dump.out, "ID,FilterText,FilterCode,color,FilterCaption,target\n"
                        "1,,iVBORw0KGgoA/w==,,,\n"
                        "2,,,,,\n"
                        "3,,,,,\n");

    // The dumped text is loaded back, and the first record's FilterCode, column 2, must hold the
    // original ten bytes again.
    WriteFileAtomically(Path("rules.csv"), dump.out);
    ASSERT_EQ(RunCli({"load", "cdsConditionalFormatting", Path("rules.csv"), Path("back.xml")}).code, 0);
    const Packet back = DecodePacket(ReadWholeFile(Path("back.xml")));
    EXPECT_EQ(back.rows.at(0).at(2), Value{Blob{image}});
}

// Whatever dump writes, load takes back unchanged: the edges of every kind of value the datasets hold.
TEST_F(CliTest, LoadAcceptsEveryFileDumpWrites)
{
    std::string tenEmoji;
    for (int i = 0; i < 10; ++i)
        tenEmoji += "\U0001F600";
    auto history = MakeDataset("cdsDividendHistory");
    Packet packet = history->ToPacket();
    // Columns run ID, ex_day, pay_day, amount, ticker, special, increase, calc_date. The values
    // include the smallest subnormal and largest double, minus zero, 2147483647 as an ID, ten
    // emoji as a full ticker, and text with a comma, quotes, CRLF, a lone CR and surrounding
    // spaces.
    packet.rows = {
        {int64_t{1}, Date{1}, Date{3652059}, 5e-324, tenEmoji, true, -0.0, Value{}},
        {int64_t{2147483647}, Value{}, Value{}, 1.7976931348623157e308, std::string("a,\"b\"\r\nc\rd"), false,
         -1e-300, Date{738000}},
        {int64_t{3}, Value{}, Value{}, Value{}, std::string(" lead and trail "), Value{}, 0.1, Value{}},
    };
    WriteFileAtomically(Path("edges.bin"), EncodePacket(packet));
    const Outcome first = RunCli({"dump", Path("edges.bin")});
    ASSERT_EQ(first.code, 0) << first.err;
    WriteFileAtomically(Path("edges.csv"), first.out);

    const Outcome load = RunCli({"load", "cdsDividendHistory", Path("edges.csv"), Path("back.bin")});
    ASSERT_EQ(load.code, 0) << load.err;
    const Outcome second = RunCli({"dump", Path("back.bin")});
    // Both the text and the decoded rows must match, so a value that changes in the round trip but
    // prints the same is still caught.
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(DecodePacket(ReadWholeFile(Path("back.bin"))).rows, packet.rows);
}

TEST_F(CliTest, ConvertUsesTheRateHistoryOfTheDataFolder)
{
    const std::string data = "--data=" + folder_.string();
    struct Case
    {
        std::vector<std::string> arguments;
        std::string out;
    };
    // To euros multiplies by the day's rate, 0.90098 on 2016-07-07, so 100 gives 90.098. --to-usd
    // divides, so 3 gives 3.329707652 after rounding to ten significant digits. Lower-case
    // currencies and options placed after the command are accepted.
    const Case cases[] = {
        {{data, "convert", "100", "EUR", "2016-07-07"}, "90.098\n"},
        {{"convert", "90.098", "eur", "2016-07-07", "--to-usd", data}, "100\n"},
        {{data, "convert", "100", "GBP", "1999-12-31"}, "58.187\n"}, // before the history: its first day
        {{data, "convert", "-7.5", "USD", "2030-01-01"}, "-7.5\n"},
        // At most ten significant digits: 1.1 × 0.90098 is 0.9910780000000001 in binary arithmetic.
        {{data, "convert", "1.1", "EUR", "2016-07-07"}, "0.991078\n"},
        {{data, "convert", "3", "EUR", "2016-07-07", "--to-usd"}, "3.329707652\n"},
        // Taken for today, the day has no rate of its own yet: yesterday's is used.
        {{data, "--today", "2016-07-07", "convert", "100", "EUR", "2016-07-07"}, "90.3422\n"},
        {{data, "--today=2016-07-07", "convert", "100", "EUR", "2016-07-06"}, "90.3422\n"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = RunCli(c.arguments);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
    }
    EXPECT_TRUE(fs::exists(folder_ / "ERHistory.bin")) << "the built-in history was written on first use";
}

TEST_F(CliTest, MarketCommandsFailWithAMessage)
{
    // Nothing listens on port 1: every source is unreachable.
    GlobalSettings settings(folder_, folder_);
    for (const char *source : {"Fixer", "GoogleFinance", "Frankfurter", "ECB", "YahooChart", "NasdaqApi"})
        settings.SetSourceAddress(source, "http://127.0.0.1:1");
    const std::string data = "--data=" + folder_.string();
    struct Case
    {
        std::vector<std::string> arguments;
        int code;
        std::string message;
    };
    // A bad amount, an unknown currency, a date of another form and a missing data folder all give
    // code 1 under convert. A wrong argument count or a misplaced option gives code 2.
    const Case cases[] = {
        {{data, "convert", "100", "AUD", "2016-07-07"},
         1,
         "perennia-cli: The rate of AUD for 2016-07-07 is not known and could not be fetched\n"},
        {{data, "convert", "100", "XYZ", "2016-07-07"},
         1,
         "perennia-cli: \"XYZ\" is not one of the currencies USD, EUR, GBP, ILS, CHF, JPY, AUD, CAD\n"},
        {{data, "convert", "1,000", "EUR", "2016-07-07"}, 1, "perennia-cli: \"1,000\" is not an amount\n"},
        {{data, "convert", "100", "EUR", "07/07/2016"},
         1,
         "perennia-cli: \"07/07/2016\" is not a date of the form yyyy-mm-dd\n"},
        {{"--data=" + Path("none"), "convert", "1", "EUR", "2016-07-07"},
         1,
         "perennia-cli: There is no data folder at"},
        {{data, "price", "KO"}, 1, "perennia-cli: No price was found for \"KO\"\n"},
        {{data, "price"}, 2, "perennia-cli: price takes 1 argument\n"},
        {{data, "dump", "x", "--to-usd"}, 2, "perennia-cli: --to-usd belongs to convert\n"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = RunCli(c.arguments);
        EXPECT_EQ(outcome.code, c.code) << outcome.err;
        EXPECT_EQ(outcome.err.rfind(c.message, 0), 0u) << outcome.err;
        EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    }
}

TEST_F(CliTest, ConvertAndPriceAskTheServicesTheSettingsChoose)
{
    perennia::test::FixtureServer server(PERENNIA_TEST_FIXTURES "/web");
    server.ServeFile("/v1/2025-06-13?base=USD", "frankfurter/2025-06-13.json", 200, "application/json");
    server.ServeFile("/v8/finance/chart/AAPL?range=1d&interval=1d", "yahoo-chart/AAPL-price.json", 200,
                     "application/json");
    {
        GlobalSettings settings(folder_, folder_);
        for (const char *source : {"Fixer", "GoogleFinance", "Frankfurter", "YahooChart"})
            settings.SetSourceAddress(source, server.Address());
    }
    const std::string data = "--data=" + folder_.string();

    // The defaults: Frankfurter for the rates, the chart service for prices.
    const Outcome converted = RunCli({data, "convert", "100", "EUR", "2025-06-13"});
    EXPECT_EQ(converted.code, 0) << converted.err;
    // 86.866 for 100 EUR means the served 2025-06-13 answer gave 0.86866 euros per dollar.
    EXPECT_EQ(converted.out, "86.866\n");
    const Outcome price = RunCli({data, "price", "NASDAQ:AAPL"});
    EXPECT_EQ(price.code, 0) << price.err;
    EXPECT_EQ(price.out, "227.55\n");
    std::vector<std::string> targets;
    for (const auto &request : server.Requests())
        targets.push_back(request.target);
    // Exactly these two requests arrive, one for the rate day and one for the chart, and none goes
    // to the other services at the same address.
    EXPECT_EQ(targets, (std::vector<std::string>{"/v1/2025-06-13?base=USD",
                                                 "/v8/finance/chart/AAPL?range=1d&interval=1d"}));

    {
        GlobalSettings settings(folder_, folder_);
        settings.SetRateService("Fixer");
        settings.SetPriceService("GoogleFinance");
    }
    EXPECT_EQ(RunCli({data, "convert", "100", "EUR", "2025-06-12"}).code, 1) << "the Fixer day is not served";
    EXPECT_EQ(RunCli({data, "price", "NASDAQ:AAPL"}).code, 1);
    // Requests 2 and 3 show which service each new setting selects: a rate path for the day, and a
    // query carrying the whole symbol with its exchange prefix.
    ASSERT_GE(server.Requests().size(), 4u);
    EXPECT_EQ(server.Requests()[2].target, "/2025-06-12?base=USD");
    EXPECT_EQ(server.Requests()[3].target, "/finance?q=NASDAQ:AAPL");
}

TEST_F(CliTest, PriceGivesUpAnAnswerPastTheRequestLimitsOfTheSettings)
{
    perennia::test::FixtureServer server(PERENNIA_TEST_FIXTURES "/web");
    const std::string target = "/v8/finance/chart/AAPL?range=1d&interval=1d";
    const std::string answer = server.FileText("yahoo-chart/AAPL-price.json");
    const std::string data = "--data=" + folder_.string();
    {
        GlobalSettings settings(folder_, folder_);
        settings.SetSourceAddress("YahooChart", server.Address());
        // With a 2-second request limit, the drip below must be cut off well before its 6 seconds.
        settings.SetRequestTimeLimit(2);
    }

    // Thirty bytes at 200 ms each would take 6 s, each within the low-speed limit.
    perennia::test::FixtureServer::Answer drip;
    drip.body = std::string(30, ' ');
    drip.dripEvery = std::chrono::milliseconds(200);
    server.Serve(target, drip);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCli({data, "price", "NASDAQ:AAPL"}).code, 1);
    // 4.5 seconds leaves room above the 2-second limit but stays well under the full 6-second
    // drip.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));

    // The chart answer one byte over the cap fails like no answer; at the cap it is read.
    server.ServeFile(target, "yahoo-chart/AAPL-price.json", 200, "application/json");
    // With the cap one byte under the answer's size, price fails with code 1 and prints nothing.
    // With the cap at exactly the size, the answer is read.
    for (const auto &[cap, code, out] : {std::tuple{static_cast<int>(answer.size()) - 1, 1, ""},
                                         std::tuple{static_cast<int>(answer.size()), 0, "227.55\n"}}) {
        SCOPED_TRACE(cap);
        GlobalSettings(folder_, folder_).SetMaxAnswerBytes(cap);
        const Outcome price = RunCli({data, "price", "NASDAQ:AAPL"});
        EXPECT_EQ(price.code, code) << price.err;
        EXPECT_EQ(price.out, out);
    }
}

TEST_F(CliTest, HelpGoesToStandardOutput)
{
    // --help exits 0 and prints to standard output, unlike the usage message for no arguments,
    // which goes to standard error with code 2.
    const Outcome help = RunCli({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("dump FILE"), std::string::npos);
    EXPECT_NE(help.out.find("convert AMOUNT CURRENCY DATE [--to-usd]"), std::string::npos);
    EXPECT_NE(help.out.find("price SYMBOL"), std::string::npos);
}

} // namespace
} // namespace perennia::cli
