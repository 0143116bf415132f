/*
 * Checks the version check, the new-version message, the download-page setting, the addresses of
 * symbol pages and the table of finance sites. Each version answer is served through a real HTTP
 * client, and only a status-200 body of one to nine digits, with blanks around it, counts as a
 * version. A missing address must send no request, while a stopped server gives an unusable
 * result. Address building is tested on its own over a table of site addresses and symbols.
 */
#include "FixtureServer.h"

#include <CurlHttpClient.h>
#include <FinanceSites.h>
#include <Settings.h>
#include <Sources.h>
#include <TestSupport.h>
#include <VersionCheck.h>

#include <gtest/gtest.h>

#include <ostream>

namespace perennia {
namespace {

struct AnswerCase
{
    const char *name;
    int status;
    std::string body;
    std::optional<int> version;
};

// Lets gtest print a case by its name alone rather than by its bytes.
void PrintTo(const AnswerCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.name;
}

class VersionAnswers : public testing::TestWithParam<AnswerCase>
{};

// Each answer goes through the real HTTP client, so the status is the one the server sent.
TEST_P(VersionAnswers, OnlyStatus200WithUpToNineDigitsGivesAVersion)
{
    const AnswerCase &c = GetParam();
    test::FixtureServer server(PERENNIA_TEST_FIXTURES "/web");
    test::FixtureServer::Answer answer;
    answer.status = c.status;
    answer.body = c.body;
    answer.contentType = "text/plain";
    server.Serve("/version.txt", answer);
    CurlHttpClientFactory clients;
    const auto client = clients.NewClient();
    // The server's Sources() point the update address at the local server, so exactly one request
    // is expected per case.
    const VersionCheck check = CheckForNewVersion(*client, server.Sources());

    ASSERT_EQ(server.CountOf("/version.txt"), 1);
    if (c.version) {
        EXPECT_EQ(check.outcome, VersionCheck::Outcome::Answered);
        EXPECT_EQ(check.latest, *c.version);
        // newer is true only when the served version exceeds the program's own number.
        EXPECT_EQ(check.newer, *c.version > kProgramVersionNumber);
    } else {
        EXPECT_EQ(check.outcome, VersionCheck::Outcome::Unusable);
        EXPECT_FALSE(check.newer);
    }
}

// Case names become the test names through the last argument, so they must be unique identifiers.
// The table covers blanks and line ends that are accepted, digit limits of nine and ten, non-200
// statuses with a valid body, and bodies that are not a number.
INSTANTIATE_TEST_SUITE_P(Table, VersionAnswers,
                         testing::Values(AnswerCase{"Same", 200, "441", 441},
                                         AnswerCase{"NewerWithLineEnd", 200, "442\n", 442},
                                         AnswerCase{"Blanks", 200, " \r\n443 \r\n", 443},
                                         AnswerCase{"NineDigits", 200, "999999999", 999999999},
                                         AnswerCase{"Dotted", 200, "4.4.2", std::nullopt},
                                         AnswerCase{"Empty", 200, "", std::nullopt},
                                         AnswerCase{"NotFound", 404, "442", std::nullopt},
                                         AnswerCase{"ServerError", 500, "442", std::nullopt},
                                         AnswerCase{"TenDigits", 200, "1000000000", std::nullopt},
                                         AnswerCase{"LongBody", 200, std::string(100000, '4'), std::nullopt},
                                         AnswerCase{"Program", 200, "MZ\x90\x00\x03", std::nullopt},
                                         AnswerCase{"Negative", 200, "-442", std::nullopt}),
                         [](const testing::TestParamInfo<AnswerCase> &aInfo) { return aInfo.param.name; });

TEST(VersionCheck, NoAddressAsksNothingAndAFailedRequestIsUnusable)
{
    test::FixtureServer server(PERENNIA_TEST_FIXTURES "/web");
    SourceAddresses sources = server.Sources();
    // An empty base gives NoAddress with no request, and the default addresses have no update base
    // at all.
    sources.SetBase(Source::UpdateEndpoint, "");
    CurlHttpClientFactory clients;
    EXPECT_EQ(CheckForNewVersion(*clients.NewClient(), sources).outcome, VersionCheck::Outcome::NoAddress);
    EXPECT_EQ(SourceAddresses().BaseOf(Source::UpdateEndpoint), "") << "no update address by default";
    EXPECT_EQ(server.Requests().size(), 0U);

    // Addresses are taken before the server stops, so the request goes to a dead port and the
    // outcome is Unusable.
    sources = server.Sources();
    server.Stop();
    EXPECT_EQ(CheckForNewVersion(*clients.NewClient(), sources).outcome, VersionCheck::Outcome::Unusable);
}

TEST(VersionCheck, NewVersionTextAndDownloadPage)
{
    // A three-digit number is shown with dots between its digits. A longer one is shown as it
    // stands.
    EXPECT_EQ(NewVersionText(442), "Version 4.4.2 is out.");
    EXPECT_EQ(NewVersionText(1000), "Version 1000 is out.");

    test::TempFolder folder;
    GlobalSettings settings(folder.Path(), folder.Path());
    EXPECT_EQ(DownloadPage(settings), std::nullopt) << "empty by default";
    settings.SetSourceAddress("DownloadPage", "file:///etc/passwd");
    // An address that is not a web address is refused. Blanks around a web address are trimmed.
    EXPECT_EQ(DownloadPage(settings), std::nullopt);
    settings.SetSourceAddress("DownloadPage", " https://example.org/download ");
    EXPECT_EQ(DownloadPage(settings), "https://example.org/download");
}

struct SiteCase
{
    const char *address;
    const char *symbol;
    std::optional<std::string> page;
};

void PrintTo(const SiteCase &aCase, std::ostream *aOut)
{
    *aOut << '"' << aCase.address << "\" with \"" << aCase.symbol << '"';
}

class SymbolPages : public testing::TestWithParam<SiteCase>
{};

TEST_P(SymbolPages, EncodeTheSymbolAndOpenOnlyWebAddresses)
{
    const SiteCase &c = GetParam();
    // The symbol is trimmed, and reserved characters are percent-encoded byte by byte, including
    // every byte of a non-ASCII symbol, while dots stay. A {symbol} placeholder is replaced;
    // otherwise the symbol is appended. Only http or https addresses with a host are accepted,
    // with the scheme matched in any case. A blank symbol, or a host with a space, gives no page.
    EXPECT_EQ(SymbolPageAddress(c.address, c.symbol), c.page) << c.address << " + " << c.symbol;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SymbolPages,
    testing::Values(
        SiteCase{"https://finviz.com/quote.ashx?t=", "KO", "https://finviz.com/quote.ashx?t=KO"},
        SiteCase{"https://finviz.com/quote.ashx?t=", "A&B=1", "https://finviz.com/quote.ashx?t=A%26B%3D1"},
        SiteCase{"https://finviz.com/quote.ashx?t=", " BRK B ", "https://finviz.com/quote.ashx?t=BRK%20B"},
        SiteCase{"https://finviz.com/quote.ashx?t=", "BRK.B", "https://finviz.com/quote.ashx?t=BRK.B"},
        SiteCase{"https://seekingalpha.com/symbol/", "TASE:\xD7\x98\xD7\x91\xD7\xA2",
                 "https://seekingalpha.com/symbol/TASE%3A%D7%98%D7%91%D7%A2"},
        SiteCase{"https://seekingalpha.com/symbol/", "../../x?y#z",
                 "https://seekingalpha.com/symbol/..%2F..%2Fx%3Fy%23z"},
        SiteCase{"https://www.gurufocus.com/stock/{symbol}/dividend", "KO",
                 "https://www.gurufocus.com/stock/KO/dividend"},
        SiteCase{"HTTP://Example.org/q/", "KO", "HTTP://Example.org/q/KO"},
        SiteCase{"https://finviz.com/quote.ashx?t=", "  ", std::nullopt}, SiteCase{"", "KO", std::nullopt},
        SiteCase{"javascript:alert(1)//", "KO", std::nullopt}, SiteCase{"file:///tmp/", "KO", std::nullopt},
        SiteCase{"ftp://example.org/", "KO", std::nullopt}, SiteCase{"https:///path/", "KO", std::nullopt},
        SiteCase{"https://exa mple.org/", "KO", std::nullopt}));

TEST(FinanceSites, AddressesAreSettingsAndASiteIsFoundByEitherName)
{
    // The table has six sites in a fixed order. A site is found by its caption, in any case, or by
    // its setting name, and an unknown name gives null.
    ASSERT_EQ(FinanceSites().size(), 6U);
    EXPECT_EQ(FinanceSites()[0].caption, "Yahoo Finance");
    EXPECT_EQ(FinanceSites()[5].caption, "Gurufocus");
    EXPECT_EQ(FinanceSiteNamed("yahoo finance"), &FinanceSites()[0]);
    EXPECT_EQ(FinanceSiteNamed("SiteFinviz"), &FinanceSites()[1]);
    EXPECT_EQ(FinanceSiteNamed("Spreadsheet"), nullptr);

    test::TempFolder folder;
    GlobalSettings settings(folder.Path(), folder.Path());
    const FinanceSite &finviz = *FinanceSiteNamed("Finviz");
    // With nothing set, the built-in address is returned. A stored setting replaces it, and a site
    // without a built-in address gives an empty string.
    EXPECT_EQ(SiteAddressSetting(settings, finviz), "https://finviz.com/quote.ashx?t=");
    settings.SetSourceAddress("SiteFinviz", "http://127.0.0.1:9/quote?t=");
    EXPECT_EQ(SiteAddressSetting(settings, finviz), "http://127.0.0.1:9/quote?t=");
    EXPECT_EQ(SiteAddressSetting(settings, *FinanceSiteNamed("Dividata")), "");
}

} // namespace
} // namespace perennia
