#pragma once

#include <HttpClient.h>
#include <Sources.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace perennia::test {

// An HTTP client factory without a network, for tests that must not reach it: the engine-level tests that
// run many threads (and run under ThreadSanitizer, where a real server's threads would only add noise) and
// the application's tests. Answers are set per full address; an address without an answer is a transport
// failure. Every request is recorded in order.
class FakeWeb final : public HttpClientFactory
{
public:
    static constexpr const char *kBase = "http://fake";

    // The services of the recorded pages most tests read (Fixer, Google Finance, the classic dividend
    // pages); tests of the other services choose theirs with SetServices.
    // Every source pointed at kBase.
    static SourceAddresses Sources();

    void Answer(const std::string &aAddress, std::string aBody,
                std::chrono::milliseconds aDelay = std::chrono::milliseconds(0));
    int CountOf(const std::string &aAddress) const;
    int Total() const;
    std::vector<std::string> Requests() const;

    std::unique_ptr<HttpClient> NewClient() const override;

private:
    class Client;
    HttpResponse Get(const std::string &aAddress) const;

    struct Page
    {
        std::string body;
        std::chrono::milliseconds delay;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Page> pages_;
    mutable std::vector<std::string> requests_;
};

} // namespace perennia::test
