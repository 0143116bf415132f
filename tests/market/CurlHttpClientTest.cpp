/*
 * Tests the curl-based HTTP client against a local fixture server that records each request's
 * target, user agent and cookie. Get returns an HttpResponse whose ok flag marks whether an answer
 * arrived, so an error status is still ok while a dropped connection, unresolved name, refused
 * port, untrusted certificate or exceeded limit is not. Further tests cover the read timeout, the
 * whole-request time limit and the answer size cap, each read from CurlOptions or settings. A
 * progress callback passed to Get reports bytes received and total.
 */
#include "FixtureServer.h"

#include <CurlHttpClient.h>
#include <Settings.h>
#include <TestSupport.h>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace perennia {
namespace {

// Splits a Cookie header on "; ", so "B=abc123; session=s1" gives two entries; the last piece,
// with no separator, is taken whole.
std::vector<std::string> Split(std::string_view aCookies)
{
    std::vector<std::string> cookies;
    while (!aCookies.empty()) {
        const size_t end = aCookies.find("; ");
        cookies.emplace_back(aCookies.substr(0, end));
        // With no separator left the whole remainder is consumed and the loop ends.
        aCookies.remove_prefix(end == std::string_view::npos ? aCookies.size() : end + 2);
    }
    return cookies;
}

class CurlHttpClientTest : public ::testing::Test
{
protected:
    // Joins the server's address and a path into a full URL.
    std::string At(const std::string &aTarget) const { return server_.Address() + aTarget; }

    test::FixtureServer server_{PERENNIA_TEST_FIXTURES "/web"};
};

TEST_F(CurlHttpClientTest, AnAnswerArrivesWithBodyAndStatusLine)
{
    // Serves a fixture file under this target with the given status and content type.
    server_.ServeFile("/2016-05-27?base=USD", "fixer/2016-05-27.json", 200, "application/json");
    CurlHttpClient client;
    const HttpResponse answer = client.Get(At("/2016-05-27?base=USD"), UserAgentChoice::Prn);
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(answer.body, server_.FileText("fixer/2016-05-27.json"));
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].target, "/2016-05-27?base=USD");
    // UserAgentChoice::Prn sends "PRN" as the user agent; ClientDefault sends kDefaultUserAgent,
    // as the next test checks.
    EXPECT_EQ(server_.Requests()[0].userAgent, "PRN");
}

TEST_F(CurlHttpClientTest, AnErrorStatusIsStillAnAnswer)
{
    CurlHttpClient client;
    // Nothing is served at this target, so the server answers 404 with its not-found page and ok
    // stays true.
    const HttpResponse answer = client.Get(At("/finance?q=NYSE:NOPE"), UserAgentChoice::ClientDefault);
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body, server_.FileText("not-found.html"));
    EXPECT_EQ(server_.Requests().at(0).userAgent, std::string(kDefaultUserAgent));
}

TEST_F(CurlHttpClientTest, ABlankInTheAddressIsSentEncoded)
{
    // The route exists only in its %20 form, so the body is "found" only if the client encoded the
    // blank.
    server_.ServeText("/finance?q=NYSE:BRK%20B", "found");
    CurlHttpClient client;
    const HttpResponse answer = client.Get(At("/finance?q=NYSE:BRK B"), UserAgentChoice::ClientDefault);
    ASSERT_TRUE(answer.ok) << "the address was refused";
    EXPECT_EQ(answer.body, "found");
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].target, "/finance?q=NYSE:BRK%20B");
}

TEST_F(CurlHttpClientTest, CookiesGoBackOnlyWithTheSameClientObject)
{
    test::FixtureServer::Answer quote;
    quote.body = "quote page";
    // The first answer sets two cookies through separate Set-Cookie headers.
    quote.setCookies = {"B=abc123; Path=/", "session=s1; Path=/"};
    server_.Serve("/quote/KO?p=KO", quote);
    server_.ServeText("/v7/finance/download/KO", "Date,Dividends");

    CurlHttpClient chained;
    ASSERT_TRUE(chained.Get(At("/quote/KO?p=KO"), UserAgentChoice::Prn).ok);
    ASSERT_TRUE(chained.Get(At("/v7/finance/download/KO"), UserAgentChoice::Prn).ok);
    CurlHttpClient fresh;
    ASSERT_TRUE(fresh.Get(At("/v7/finance/download/KO"), UserAgentChoice::Prn).ok);

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].cookie, "");
    // The order of cookies in the header is not fixed, so they are split and compared unordered.
    EXPECT_THAT(Split(requests[1].cookie), ::testing::UnorderedElementsAre("B=abc123", "session=s1"));
    EXPECT_EQ(requests[2].cookie, "") << "a fresh client object sends no cookie";
}

TEST_F(CurlHttpClientTest, TransportFailuresAreFalse)
{
    test::FixtureServer::Answer dropped;
    dropped.body = server_.FileText("fixer/2016-05-27.json");
    dropped.dropConnection = true;
    server_.Serve("/dropped", dropped);
    CurlHttpClient client;
    EXPECT_FALSE(client.Get(At("/dropped"), UserAgentChoice::Prn).ok) << "a connection dropped mid-answer";
    EXPECT_FALSE(client.Get("http://name.invalid/", UserAgentChoice::Prn).ok)
        << "a name that does not resolve";
    EXPECT_FALSE(client.Get("ftp://127.0.0.1/", UserAgentChoice::Prn).ok) << "a scheme that is not HTTP";
    EXPECT_FALSE(client.Get("", UserAgentChoice::Prn).ok);

    // The address is taken first; once Stop runs, nothing listens on that port.
    const std::string address = At("/2016-05-27?base=USD");
    server_.Stop();
    EXPECT_FALSE(client.Get(address, UserAgentChoice::Prn).ok) << "nobody listening";
}

TEST_F(CurlHttpClientTest, AStalledAnswerTimesOut)
{
    test::FixtureServer::Answer slow;
    slow.body = "late";
    slow.delay = std::chrono::milliseconds(2500);
    server_.Serve("/slow", slow);
    CurlOptions options;
    options.readTimeout = std::chrono::seconds(1);
    CurlHttpClient client(options);
    // Under 2.4 s shows the client gave up before the 2.5 s delay ended.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Get(At("/slow"), UserAgentChoice::Prn).ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2400));
    EXPECT_EQ(CurlOptions().readTimeout, std::chrono::seconds(90));
}

TEST_F(CurlHttpClientTest, AnAnswerThatDripsIsGivenUpAtTheRequestTimeLimit)
{
    // One byte every 200 ms keeps well above the low-speed limit, so only the limit on the whole request
    // can end it.
    test::FixtureServer::Answer drip;
    // 40 bytes at one per 200 ms take about 8 s, well past the 2-second limit set below.
    drip.body = std::string(40, 'x');
    drip.dripEvery = std::chrono::milliseconds(200);
    server_.Serve("/drip", drip);
    // Same pacing but four bytes, about 0.8 s, inside the limit.
    test::FixtureServer::Answer brief = drip;
    brief.body = "done";
    server_.Serve("/brief", brief);

    const test::TempFolder folder;
    GlobalSettings settings(folder.Path(), folder.Path());
    settings.SetRequestTimeLimit(2);
    const CurlOptions options = CurlOptions::FromSettings(settings);
    EXPECT_EQ(options.readTimeout, std::chrono::seconds(90)) << "the low-speed limit stays as it was";
    EXPECT_EQ(CurlOptions().requestTimeLimit, std::chrono::seconds(60));
    CurlHttpClient client(options);

    const HttpResponse within = client.Get(At("/brief"), UserAgentChoice::Prn);
    ASSERT_TRUE(within.ok) << "an answer that drips to its end within the limit";
    EXPECT_EQ(within.body, "done");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Get(At("/drip"), UserAgentChoice::Prn).ok);
    const auto took = std::chrono::steady_clock::now() - start;
    // At least 1.9 s shows the transfer ran up to about the 2-second limit rather than failing
    // early.
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::milliseconds(4000)) << "the whole answer would take 8 s";
}

TEST_F(CurlHttpClientTest, AnAnswerLargerThanTheCapFails)
{
    constexpr int kCap = 64 * 1024;
    const test::TempFolder folder;
    GlobalSettings settings(folder.Path(), folder.Path());
    settings.SetMaxAnswerBytes(kCap);
    EXPECT_EQ(CurlOptions().maxAnswerBytes, 20 * 1024 * 1024);
    CurlHttpClient client(CurlOptions::FromSettings(settings));

    struct SizeCase
    {
        const char *what;
        size_t bytes;
        bool announced;
        bool fits;
    };
    // Both sides of the cap, each with a Content-Length and in chunks without one.
    const SizeCase cases[] = {
        {"exactly the cap, announced", kCap, true, true},
        {"exactly the cap, in chunks", kCap, false, true},
        {"one byte over, announced", kCap + 1, true, false},
        {"one byte over, in chunks", kCap + 1, false, false},
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.what);
        test::FixtureServer::Answer answer;
        answer.body = std::string(c.bytes, 'a');
        answer.announceLength = c.announced;
        server_.Serve("/sized", answer);
        const HttpResponse got = client.Get(At("/sized"), UserAgentChoice::Prn);
        EXPECT_EQ(got.ok, c.fits);
        if (c.fits) {
            EXPECT_EQ(got.body.size(), c.bytes);
        }
    }

    // An announced length over the cap is refused before the body, however long that would take to come.
    test::FixtureServer::Answer late;
    late.body = std::string(kCap * 2, 'b');
    late.delay = std::chrono::milliseconds(2000);
    server_.Serve("/late", late);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Get(At("/late"), UserAgentChoice::Prn).ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));

    // A 32 MB answer without a length is given up once it passes the cap, not taken in whole first.
    test::FixtureServer::Answer stream;
    // 16 KiB repeated 2048 times is 32 MiB without a length; the progress callback records the
    // most received, which must not pass the cap.
    stream.body = std::string(16 * 1024, 'c');
    stream.repeat = 2048;
    stream.announceLength = false;
    server_.Serve("/stream", stream);
    std::int64_t mostHeld = 0;
    EXPECT_FALSE(
        client
            .Get(At("/stream"), UserAgentChoice::Prn,
                 [&](std::int64_t aReceived, std::int64_t) { mostHeld = std::max(mostHeld, aReceived); })
            .ok);
    EXPECT_GT(mostHeld, 0);
    EXPECT_LE(mostHeld, kCap);
}

TEST_F(CurlHttpClientTest, ProgressIsReportedPerBlock)
{
    std::string big;
    // Builds over 300,000 bytes of rows so the answer arrives in several blocks.
    for (int i = 0; big.size() < 300'000; ++i)
        big += "<tr><td>row " + std::to_string(i) + "</td></tr>\n";
    server_.ServeText("/big", big);
    CurlHttpClient client;
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    const HttpResponse answer = client.Get(
        At("/big"), UserAgentChoice::ClientDefault,
        [&](std::int64_t aReceived, std::int64_t aTotal) { reports.emplace_back(aReceived, aTotal); });
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.body, big);
    ASSERT_GE(reports.size(), 2u);
    const auto total = static_cast<std::int64_t>(big.size());
    // Received counts must rise strictly, and the last report gives the full size as both received
    // and total.
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GT(reports[i].first, reports[i - 1].first);
    EXPECT_EQ(reports.back(), std::make_pair(total, total));
}

// A TLS server on 127.0.0.1 whose certificate it signed itself, so no certificate store vouches for it.
class SelfSignedServer
{
public:
    SelfSignedServer()
    {
        key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        cert_ = X509_new();
        // The X509 version field counts from zero, so 2 means version 3.
        X509_set_version(cert_, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert_), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
        X509_set_pubkey(cert_, key_);
        X509_NAME *name = X509_get_subject_name(cert_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert_, name);
        X509_sign(cert_, key_, EVP_sha256());
        server_ = std::make_unique<httplib::SSLServer>(cert_, key_);
        server_->Get("/", [](const httplib::Request &, httplib::Response &aResponse) {
            aResponse.set_content("secret", "text/plain");
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // Waits until listening, so a client made right after construction does not meet a closed
        // port.
        while (!server_->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SelfSignedServer(const SelfSignedServer &) = delete;
    SelfSignedServer &operator=(const SelfSignedServer &) = delete;
    // Stopping first lets listen_after_bind return so the join ends; the certificate and key are
    // freed after the server has stopped.
    ~SelfSignedServer()
    {
        server_->stop();
        thread_.join();
        X509_free(cert_);
        EVP_PKEY_free(key_);
    }
    int Port() const { return port_; }

private:
    EVP_PKEY *key_ = nullptr;
    X509 *cert_ = nullptr;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
};

TEST(CurlHttpClientTls, APeerNobodyVouchesForIsATransportFailure)
{
    SelfSignedServer server;
    // A client with verification off gets "secret", so the server works and the failure below
    // comes from the certificate check.
    httplib::SSLClient trusting("127.0.0.1", server.Port());
    trusting.enable_server_certificate_verification(false);
    const auto served = trusting.Get("/");
    ASSERT_TRUE(served) << "the server answers a client that checks nothing";
    EXPECT_EQ(served->body, "secret");

    CurlHttpClient client;
    EXPECT_FALSE(
        client.Get("https://127.0.0.1:" + std::to_string(server.Port()) + "/", UserAgentChoice::Prn).ok);
}

} // namespace
} // namespace perennia
