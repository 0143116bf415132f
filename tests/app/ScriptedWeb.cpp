/*
 * Serves the tests' HTTP requests from scripted bodies. Each Client made by NewClient forwards Get
 * to the ScriptedWeb it came from. That call records the address under the mutex and answers 200
 * with the stored body, or a default HttpResponse when the address has no answer.
 */
#include "ScriptedWeb.h"

namespace perennia::test {

class ScriptedWeb::Client final : public HttpClient
{
public:
    explicit Client(const ScriptedWeb &aWeb)
        : web_(aWeb)
    {}
    // The user agent and progress handler are ignored; only the address picks the answer.
    HttpResponse Get(const std::string &aAddress, UserAgentChoice, const ProgressHandler &) override
    {
        return web_.Get(aAddress);
    }

private:
    // A reference, so the ScriptedWeb must outlive every client it made.
    const ScriptedWeb &web_;
};

void ScriptedWeb::Answer(const std::string &aAddress, std::string aBody)
{
    const std::lock_guard lock(mutex_);
    answers_[aAddress] = std::move(aBody);
}

std::vector<std::string> ScriptedWeb::Requests() const
{
    const std::lock_guard lock(mutex_);
    return requests_;
}

std::unique_ptr<HttpClient> ScriptedWeb::NewClient() const
{
    return std::make_unique<Client>(*this);
}

HttpResponse ScriptedWeb::Get(const std::string &aAddress) const
{
    const std::lock_guard lock(mutex_);
    // Every request is recorded, answered or not, in the order it arrived.
    requests_.push_back(aAddress);
    const auto answer = answers_.find(aAddress);
    if (answer == answers_.end())
        return {};
    return {true, 200, "HTTP/1.1 200 OK", answer->second};
}

} // namespace perennia::test
