#include "FixtureServer.h"

#include <AtomicFile.h>

#include <httplib.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace perennia::test {

// The mutex guards answers and requests, which the listen thread and the test thread both touch.
// notFound is written only in the constructor, before any request can arrive.
struct FixtureServer::Impl
{
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, Answer> answers;
    std::vector<Request> requests;
    std::string notFound;
};

FixtureServer::FixtureServer(std::filesystem::path aPagesFolder)
    : impl_(std::make_unique<Impl>())
    , folder_(std::move(aPagesFolder))
{
    // A client that gives up mid-answer must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    // The tests talk to this server only; a proxy of the environment must not come between.
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    impl_->notFound = FileText("not-found.html");

    // The pattern ".*" sends every GET path through this one lookup, so a test controls any URL by
    // its target alone.
    impl_->server.Get(".*", [this](const httplib::Request &aRequest, httplib::Response &aResponse) {
        // The answer is copied out under the lock and sent after the lock is released. A slow or
        // dripping answer then never blocks Serve, and a Serve for the same target cannot change a
        // body mid-send.
        Answer answer;
        {
            const std::lock_guard lock(impl_->mutex);
            impl_->requests.push_back({aRequest.target, aRequest.get_header_value("User-Agent"),
                                       aRequest.get_header_value("Cookie")});
            // The key is the whole target with its query, so "/q?a=1" and "/q" need separate
            // answers.
            const auto found = impl_->answers.find(aRequest.target);
            if (found == impl_->answers.end()) {
                answer.status = 404;
                answer.body = impl_->notFound;
            } else {
                answer = found->second;
            }
        }
        aResponse.status = answer.status;
        for (const auto &cookie : answer.setCookies)
            aResponse.set_header("Set-Cookie", cookie);
        // Only shaped answers go through a content provider; a plain answer is handed over whole
        // with set_content.
        if (answer.dropConnection || answer.delay.count() > 0 || answer.dripEvery.count() > 0
            || answer.repeat != 1 || !answer.announceLength) {
            // A 10-byte body with repeat 3 gives a length of 30. An empty body gives 0, so the
            // provider returns at the done branch before the modulo below could divide by zero.
            const auto length = static_cast<size_t>(answer.repeat) * answer.body.size();
            // Called with the bytes sent so far until the whole answer is out or a write fails (the
            // client gave up).
            auto send = [answer, length](size_t aOffset, httplib::DataSink &aSink) {
                // The delay applies only at offset 0, so it comes once before the first byte
                // rather than before every write.
                if (aOffset == 0)
                    std::this_thread::sleep_for(answer.delay);
                if (answer.dropConnection) {
                    // Writing half the body and returning false makes the server abort the
                    // connection after the headers already went out.
                    aSink.write(answer.body.data(), answer.body.size() / 2);
                    return false;
                }
                if (aOffset >= length) {
                    aSink.done();
                    return true;
                }
                // With a 10-byte body at offset 23, start is 3 and count is 7, so the rest of the
                // third copy is written. Dripping cuts count to 1, so each call sends one byte.
                const size_t start = aOffset % answer.body.size();
                size_t count = answer.body.size() - start;
                if (answer.dripEvery.count() > 0) {
                    std::this_thread::sleep_for(answer.dripEvery);
                    count = 1;
                }
                return aSink.write(answer.body.data() + start, count);
            };
            // The size argument httplib passes is ignored; send works only from the offset.
            if (answer.announceLength) {
                aResponse.set_content_provider(length, answer.contentType,
                                               [send](size_t aOffset, size_t, httplib::DataSink &aSink) {
                                                   return send(aOffset, aSink);
                                               });
            } else {
                aResponse.set_chunked_content_provider(answer.contentType, send);
            }
            return;
        }
        aResponse.set_content(answer.body, answer.contentType.c_str());
    });
    // The system chooses a free port, and a value of 0 or less means binding failed.
    port_ = impl_->server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("The fixture server could not bind a port on 127.0.0.1");
    // listen_after_bind blocks, so it runs on its own thread while the constructor returns to the
    // test.
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // Stopping a server whose loop has not begun would leave the loop running for ever.
    while (!impl_->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FixtureServer::~FixtureServer()
{
    Stop();
}

void FixtureServer::Stop()
{
    impl_->server.stop();
    // Stop can run twice, once by a test and again from the destructor; the joinable check keeps
    // the second call from joining again.
    if (impl_->thread.joinable())
        impl_->thread.join();
}

std::string FixtureServer::Address() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

SourceAddresses FixtureServer::Sources() const
{
    SourceAddresses sources;
    // Every Source value below kSourceCount gets this server's address as its base.
    for (std::size_t i = 0; i < kSourceCount; ++i)
        sources.SetBase(static_cast<Source>(i), Address());
    sources.SetServices(kClassicServices);
    return sources;
}

void FixtureServer::Serve(const std::string &aTarget, Answer aAnswer)
{
    const std::lock_guard lock(impl_->mutex);
    // A later call for the same target replaces the earlier answer, which also works while
    // requests are being served.
    impl_->answers[aTarget] = std::move(aAnswer);
}

void FixtureServer::ServeFile(const std::string &aTarget, const std::string &aFile, int aStatus,
                              const std::string &aContentType)
{
    Answer answer;
    answer.status = aStatus;
    answer.body = FileText(aFile);
    answer.contentType = aContentType;
    Serve(aTarget, std::move(answer));
}

void FixtureServer::ServeText(const std::string &aTarget, std::string aBody, int aStatus)
{
    Answer answer;
    answer.status = aStatus;
    answer.body = std::move(aBody);
    Serve(aTarget, std::move(answer));
}

std::vector<FixtureServer::Request> FixtureServer::Requests() const
{
    const std::lock_guard lock(impl_->mutex);
    // Returns a copy taken under the lock, so the caller can read it while the server keeps
    // appending.
    return impl_->requests;
}

int FixtureServer::CountOf(const std::string &aTarget) const
{
    const std::lock_guard lock(impl_->mutex);
    int count = 0;
    for (const auto &request : impl_->requests)
        count += request.target == aTarget ? 1 : 0;
    return count;
}

std::string FixtureServer::FileText(const std::string &aFile) const
{
    return ReadWholeFile(folder_ / aFile);
}

} // namespace perennia::test
