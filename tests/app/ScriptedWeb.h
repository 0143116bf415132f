#pragma once

#include <HttpClient.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace perennia::test {

// The web of the application's tests: an answer per full address, a transport failure for every other
// address, and every request recorded. No test of the application reaches the network.
class ScriptedWeb final : public HttpClientFactory
{
public:
    void Answer(const std::string &aAddress, std::string aBody);
    std::vector<std::string> Requests() const;

    std::unique_ptr<HttpClient> NewClient() const override;

private:
    class Client;
    HttpResponse Get(const std::string &aAddress) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    mutable std::vector<std::string> requests_;
};

} // namespace perennia::test
