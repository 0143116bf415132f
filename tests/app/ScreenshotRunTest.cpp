/*
 * Tests for the screenshot run. They check that every data source can be pointed at a local web
 * server, and that this server answers 404 after an adjustable delay and stops without waiting
 * that delay out. They also run the built program as a child process and read its exit code and
 * stderr after a start-up message or a failed start-up. RunScreenshotRun builds a shell command,
 * runs it through std::system under timeout, and turns the wait status into a ProgramRun.
 */
#include <LocalWebServer.h>
#include <Screenshots.h>

#include <AtomicFile.h>
#include <CurlHttpClient.h>
#include <DataFolder.h>
#include <Settings.h>
#include <Sources.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

namespace perennia {
namespace {

using namespace std::chrono_literals;

TEST(ScreenshotRun, EverySourcePointsAtTheLocalServer)
{
    test::TempFolder folder;
    const auto data = folder.Path() / "PerenniaData";
    // The check reads the sources back through a new GlobalSettings over the same folders, so it
    // covers what PointSourcesAt stored in the data folder.
    PointSourcesAt(data, folder.Path(), "http://127.0.0.1:4567");

    const SourceAddresses sources = SourceAddresses::FromSettings(GlobalSettings(data, folder.Path()));
    // Each index below kSourceCount is cast to Source; streaming i names the failing source in the
    // test output.
    for (std::size_t i = 0; i < kSourceCount; ++i)
        EXPECT_EQ(sources.BaseOf(static_cast<Source>(i)), "http://127.0.0.1:4567") << i;
}

TEST(ScreenshotRun, TheLocalServerAnswersNotFoundAfterItsDelay)
{
    LocalWebServer server;
    ASSERT_TRUE(server.Address().starts_with("http://127.0.0.1:"));
    CurlHttpClientFactory web;

    // Times one GET of a path the server has no answer for, and returns the response with the
    // steady-clock time it took.
    const auto ask = [&] {
        const auto started = std::chrono::steady_clock::now();
        const HttpResponse answer
            = web.NewClient()->Get(server.Address() + "/quote/KO", UserAgentChoice::Prn);
        return std::pair{answer, std::chrono::steady_clock::now() - started};
    };
    const auto [quick, quickTime] = ask();
    // ok stays true with a 404: a received error status still counts as an answered request, and
    // only status tells them apart.
    EXPECT_TRUE(quick.ok);
    EXPECT_EQ(quick.status, 404);
    EXPECT_LT(quickTime, 1s);

    // From here each answer waits at least the delay; the counter covers both requests, the quick
    // one and the late one.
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
        // The address is copied into the lambda because the lambda runs on another thread and the
        // server is gone by the time get() is called.
        pending = std::async(std::launch::async, [address] {
            return CurlHttpClientFactory().NewClient()->Get(address + "/slow", UserAgentChoice::Prn);
        });
        // Polls every 10 ms until the server has seen the request. The 5-second bound turns a
        // request that never arrives into a failed assertion instead of a hang.
        while (server.Requests() == 0 && std::chrono::steady_clock::now() - started < 5s)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(server.Requests(), 1);
    }
    EXPECT_EQ(pending.get().status, 404) << "the waiting request is answered as the server goes";
    // Finishing within 5 seconds, against a 60-second delay, shows that ending the server did not
    // wait the delay out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// What one screenshot run of the program printed on stderr and how it ended: its exit code, or -1 when
// it had to be killed because it did not end within a minute.
struct ProgramRun
{
    int code = -1;
    std::string err;
};

// Runs the program once with its data, screenshot folder and a fixed "today" under a temporary
// folder. Stdout is discarded and stderr is written to stderr.txt there.
ProgramRun RunScreenshotRun(const std::filesystem::path &aFolder)
{
    const std::filesystem::path err = aFolder / "stderr.txt";
    // The offscreen Qt platform lets the program run without a display. timeout sends TERM after
    // 60 seconds and KILL 5 seconds later; PERENNIA_PROGRAM is joined to the literal at compile
    // time.
    const std::string command = "QT_QPA_PLATFORM=offscreen timeout -k 5 60 '" PERENNIA_PROGRAM "' --data '"
                                + (aFolder / "data").string() + "' --screenshot '"
                                + (aFolder / "shots").string() + "' --today 2025-09-15 >/dev/null 2>'"
                                + err.string() + "'";
    const int status = std::system(command.c_str());
    ProgramRun run;
    // timeout exits with 124 when it timed out and 137 when it had to kill. Those statuses, and
    // any death by signal, leave code at -1. A program that hangs thus gives -1, not 124.
    if (WIFEXITED(status) && WEXITSTATUS(status) != 124 && WEXITSTATUS(status) != 137)
        run.code = WEXITSTATUS(status);
    // Stderr is read in every case, so a failed expectation can print what the run said before it
    // ended.
    run.err = ReadWholeFile(err);
    return run;
}

// A message at start-up has nobody to answer it in a screenshot run: the run answers it itself, says so and
// goes on.
TEST(ScreenshotRun, AnswersAStartUpMessageItselfAndGoesOn)
{
    test::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "data");
    std::ofstream(folder.Path() / "data" / "TelAvivSecurities.csv", std::ios::binary)
        << "ID,stock_name,stock_code,google_code,stock_full_name\n1,SODA,11213O0,TLV:SODA,SodaStream\n";
    const ProgramRun run = RunScreenshotRun(folder.Path());
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("answered a message by itself with OK: TelAvivSecurities.csv, line 2"),
              std::string::npos)
        << run.err;
    // The main-window shot exists only if the run went on after answering the message.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "shots" / "01-main-window.png"));
}

// A start-up that an error cut short ends the run with exit code 1 and the error on stderr, after its
// questions were answered.
TEST(ScreenshotRun, EndsWithCodeOneWhenTheStartUpCouldNotComplete)
{
    test::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "data");
    // A dividend history file whose contents are no dataset makes the start-up fail.
    std::ofstream(folder.Path() / "data" / std::string(FileNames::kDividendHistory), std::ios::binary)
        << "not a dataset file at all";
    const ProgramRun run = RunScreenshotRun(folder.Path());
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find("answered a prompt by itself with Cancel: Oops, an error occured"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("The start-up did not complete: "), std::string::npos) << run.err;
    // A start-up that did not complete takes no main-window shot.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "shots" / "01-main-window.png"));
}

} // namespace
} // namespace perennia
