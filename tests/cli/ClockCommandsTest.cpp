/*
 * Runs the clock, version-check and site commands through RunCli and checks their printed lines
 * and exit codes. The clock cases fix the moment with --now. The version and site cases first
 * write addresses into a temporary data folder's settings, and the version cases serve answers
 * from a local fixture server. Code 1 marks a failure to get a usable answer or address, and code
 * 2 a command line of the wrong form.
 */
#include "CliRun.h"
#include "FixtureServer.h"

#include <Settings.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <regex>

namespace perennia::cli::test {
namespace {

TEST(ClockCommand, PrintsTheDisplaysAtTheTimeGiven)
{
    struct Case
    {
        const char *now;
        const char *rest;
    };
    // The second moment is a Friday evening, and the third is the Sunday the clocks went forward,
    // when 07:00 UTC is already 03:00 eastern, so both countdowns span the weekend.
    const Case cases[] = {
        {"2025-09-15T13:30:00Z", "eastern,09:30\nlabel,Trading will end in\ncountdown,06:31\n"},
        {"2025-09-19T21:00:00Z", "eastern,17:00\nlabel,Trading will start in\ncountdown,64:31\n"},
        {"2025-03-09T07:00:00Z", "eastern,03:00\nlabel,Trading will start in\ncountdown,30:31\n"},
    };
    for (const Case &c : cases) {
        const Outcome outcome = RunCli({"clock", "--now", c.now});
        ASSERT_EQ(outcome.code, 0) << c.now << outcome.err;
        // The local line depends on the machine's time zone, so only its form is checked, while
        // everything from "eastern," on must match exactly.
        const size_t eastern = outcome.out.find("eastern,");
        ASSERT_NE(eastern, std::string::npos) << outcome.out;
        EXPECT_TRUE(
            std::regex_match(outcome.out.substr(0, eastern), std::regex("local,[0-2][0-9]:[0-5][0-9]\n")))
            << outcome.out;
        EXPECT_EQ(outcome.out.substr(eastern), c.rest) << c.now;
    }
    // Without --now the current time is used, so only the shape of each line is checked, allowing
    // two or more hour digits in the countdown.
    const Outcome now = RunCli({"clock"});
    EXPECT_EQ(now.code, 0);
    EXPECT_TRUE(
        std::regex_match(now.out, std::regex("local,\\d\\d:\\d\\d\neastern,\\d\\d:\\d\\d\nlabel,Trading "
                                             "will (start|end) in\ncountdown,\\d\\d+:\\d\\d\n")))
        << now.out;
}

TEST(ClockCommand, RefusesATimeOfAnotherForm)
{
    // Each is refused in turn: no trailing Z, a space for T, month 13, and a word.
    for (const char *bad : {"2025-09-15T13:30:00", "2025-09-15 13:30:00Z", "2025-13-15T13:30:00Z", "now"}) {
        const Outcome outcome = RunCli({"clock", "--now", bad});
        EXPECT_EQ(outcome.code, 2) << bad;
        EXPECT_NE(outcome.err.find("is not a time of the form YYYY-MM-DDTHH:MM:SSZ"), std::string::npos)
            << outcome.err;
    }
    EXPECT_EQ(RunCli({"clock", "extra"}).code, 2);
}

class VersionCheckCommand : public testing::Test
{
protected:
    void PointAt(const std::string &aAddress)
    {
        // Writes the UpdateEndpoint address into the temporary folder's settings, where the next
        // Run reads it.
        GlobalSettings(data_.Path(), data_.Path()).SetSourceAddress("UpdateEndpoint", aAddress);
    }
    Outcome Run() { return RunCli({"--data", data_.Path().string(), "version-check"}); }

    perennia::test::TempFolder data_;
    perennia::test::FixtureServer server_{PERENNIA_TEST_FIXTURES "/web"};
};

TEST_F(VersionCheckCommand, SaysSoWithoutAnAddress)
{
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "No update address is set\n");
}

TEST_F(VersionCheckCommand, PrintsTheLatestVersionOrFailsOnAnUnusableAnswer)
{
    PointAt(server_.Address());
    server_.ServeText("/version.txt", "442\n");
    Outcome outcome = Run();
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "latest,442\nnewer,true\n");

    server_.ServeText("/version.txt", "441");
    EXPECT_EQ(Run().out, "latest,441\nnewer,false\n");

    // A dotted version, a 404 status with a good body, and an empty body each end with code 1,
    // nothing on standard output and a message on standard error.
    for (const auto &[status, body] : {std::pair{200, "4.4.2"}, std::pair{404, "442"}, std::pair{200, ""}}) {
        server_.ServeText("/version.txt", body, status);
        outcome = Run();
        EXPECT_EQ(outcome.code, 1) << status << " " << body;
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("no version number"), std::string::npos) << outcome.err;
    }
}

TEST(SiteCommand, PrintsTheAddressTheEntryOpens)
{
    perennia::test::TempFolder data;
    const std::string folder = data.Path().string();
    const auto site = [&folder](const char *aName, const char *aSymbol) {
        return RunCli({"--data", folder, "site", aName, aSymbol});
    };
    // The symbol is percent-encoded into the address: & becomes %26, a space becomes %20, and each
    // UTF-8 byte of é gets its own escape.
    EXPECT_EQ(site("Finviz", "A&B").out, "https://finviz.com/quote.ashx?t=A%26B\n");
    EXPECT_EQ(site("Yahoo Finance", "BRK B").out, "https://finance.yahoo.com/quote/BRK%20B\n");
    EXPECT_EQ(site("gurufocus", "KO").out, "https://www.gurufocus.com/stock/KO/dividend\n");
    EXPECT_EQ(site("Seekingalpha", "\xC3\xA9").out, "https://seekingalpha.com/symbol/%C3%A9\n");

    Outcome outcome = site("Dividata", "KO");
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find("Dividata has no address ([Sources] SiteDividata)"), std::string::npos);

    GlobalSettings settings(data.Path(), data.Path());
    // Dividata works once its key is set, with the symbol appended to that address. A file:
    // address for Finviz is refused with code 1 and no output.
    settings.SetSourceAddress("SiteDividata", "https://dividend.example/stock/");
    settings.SetSourceAddress("SiteFinviz", "file:///etc/");
    EXPECT_EQ(site("Dividata", "KO").out, "https://dividend.example/stock/KO\n");
    outcome = site("Finviz", "KO");
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.out, "");

    outcome = site("Spreadsheet", "KO");
    EXPECT_EQ(outcome.code, 2);
    EXPECT_NE(outcome.err.find("is not one of the sites Yahoo Finance, Finviz"), std::string::npos);
    EXPECT_EQ(RunCli({"--data", folder, "site", "Finviz"}).code, 2);
}

} // namespace
} // namespace perennia::cli::test
