/*
 * Serves canned pages to tests that need no network. Answer stores a body and a delay for each
 * full address. NewClient hands out clients that forward every Get to the owning FakeWeb. Get
 * records the address, looks up its page and waits out the delay. One mutex guards both the pages
 * and the request log, so tests can answer, count and fetch from many threads at once.
 */
#include "FakeWeb.h"

#include <algorithm>
#include <thread>

namespace perennia::test {

class FakeWeb::Client final : public HttpClient
{
public:
    explicit Client(const FakeWeb &aWeb)
        : web_(aWeb)
    {}
    // The user agent and progress handler are ignored. Only the address decides the answer.
    HttpResponse Get(const std::string &aAddress, UserAgentChoice, const ProgressHandler &) override
    {
        return web_.Get(aAddress);
    }

private:
    // This is a reference, so a client must not outlive the FakeWeb that made it.
    const FakeWeb &web_;
};

SourceAddresses FakeWeb::Sources()
{
    SourceAddresses sources;
    for (std::size_t i = 0; i < kSourceCount; ++i)
        sources.SetBase(static_cast<Source>(i), kBase);
    sources.SetServices(kClassicServices);
    return sources;
}

void FakeWeb::Answer(const std::string &aAddress, std::string aBody, std::chrono::milliseconds aDelay)
{
    const std::lock_guard lock(mutex_);
    pages_[aAddress] = {std::move(aBody), aDelay};
}

int FakeWeb::CountOf(const std::string &aAddress) const
{
    const std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(requests_.begin(), requests_.end(), aAddress));
}

int FakeWeb::Total() const
{
    const std::lock_guard lock(mutex_);
    return static_cast<int>(requests_.size());
}

std::vector<std::string> FakeWeb::Requests() const
{
    const std::lock_guard lock(mutex_);
    return requests_;
}

std::unique_ptr<HttpClient> FakeWeb::NewClient() const
{
    return std::make_unique<Client>(*this);
}

HttpResponse FakeWeb::Get(const std::string &aAddress) const
{
    Page page;
    {
        const std::lock_guard lock(mutex_);
        // A request is recorded even when no answer exists, so CountOf also counts failed fetches.
        requests_.push_back(aAddress);
        const auto found = pages_.find(aAddress);
        if (found == pages_.end())
            return {};
        page = found->second;
    }
    // The sleep runs outside the lock, so delayed requests from several threads overlap instead of
    // queuing behind each other.
    std::this_thread::sleep_for(page.delay);
    return {true, 200, "HTTP/1.1 200 OK", page.body};
}

} // namespace perennia::test
