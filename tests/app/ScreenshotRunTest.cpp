#include <LocalWebServer.h>
#include <Screenshots.h>

#include <CurlHttpClient.h>
#include <Settings.h>
#include <Sources.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace perennia {
namespace {

using namespace std::chrono_literals;

TEST(ScreenshotRun, EverySourcePointsAtTheLocalServer)
{
    test::TempFolder folder;
    const auto data = folder.Path() / "PerenniaData";
    PointSourcesAt(data, folder.Path(), "http://127.0.0.1:4567");

    const SourceAddresses sources = SourceAddresses::FromSettings(GlobalSettings(data, folder.Path()));
    for (std::size_t i = 0; i < kSourceCount; ++i)
        EXPECT_EQ(sources.BaseOf(static_cast<Source>(i)), "http://127.0.0.1:4567") << i;
}

TEST(ScreenshotRun, TheLocalServerAnswersNotFoundAfterItsDelay)
{
    LocalWebServer server;
    ASSERT_TRUE(server.Address().starts_with("http://127.0.0.1:"));
    CurlHttpClientFactory web;

    const auto ask = [&] {
        const auto started = std::chrono::steady_clock::now();
        const HttpResponse answer
            = web.NewClient()->Get(server.Address() + "/quote/KO", UserAgentChoice::Prn);
        return std::pair{answer, std::chrono::steady_clock::now() - started};
    };
    const auto [quick, quickTime] = ask();
    EXPECT_TRUE(quick.ok);
    EXPECT_EQ(quick.status, 404);
    EXPECT_LT(quickTime, 1s);

    server.SetDelay(400ms);
    const auto [late, lateTime] = ask();
    EXPECT_EQ(late.status, 404);
    EXPECT_GE(lateTime, 400ms);
    EXPECT_EQ(server.Requests(), 2);
}

TEST(ScreenshotRun, TheLocalServerEndsWithoutWaitingOutItsDelay)
{
    const auto started = std::chrono::steady_clock::now();
    std::future<HttpResponse> pending;
    {
        LocalWebServer server;
        server.SetDelay(60s);
        const std::string address = server.Address();
        pending = std::async(std::launch::async, [address] {
            return CurlHttpClientFactory().NewClient()->Get(address + "/slow", UserAgentChoice::Prn);
        });
        while (server.Requests() == 0 && std::chrono::steady_clock::now() - started < 5s)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(server.Requests(), 1);
    }
    EXPECT_EQ(pending.get().status, 404) << "the waiting request is answered as the server goes";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

} // namespace
} // namespace perennia
