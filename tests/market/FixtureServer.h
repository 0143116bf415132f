#pragma once

#include <Sources.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace perennia::test {

// A web server inside the test process on 127.0.0.1 (a free port the system picks) that answers with
// pages from a fixture folder, so readers are tested through the real HTTP client. Answers are set per
// request target: the path with its query, exactly as the client sends it. A target without an answer
// gets the folder's "not-found.html" with status 404. Every request is recorded.
class FixtureServer
{
public:
    explicit FixtureServer(std::filesystem::path aPagesFolder);
    FixtureServer(const FixtureServer &) = delete;
    FixtureServer &operator=(const FixtureServer &) = delete;
    ~FixtureServer();

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string Address() const;
    // The services of the recorded pages most tests read (Fixer, Google Finance, the classic dividend
    // pages); tests of the other services choose theirs with SetServices.
    // Every source pointed at this server.
    SourceAddresses Sources() const;

    struct Answer
    {
        int status = 200;
        std::string body;
        std::string contentType = "text/html";
        std::vector<std::string> setCookies;
        // Sends the headers and half of the body, then closes the connection.
        bool dropConnection = false;
        // Waits this long before the body.
        std::chrono::milliseconds delay{0};
        // Sends the body one byte at a time, waiting this long before each.
        std::chrono::milliseconds dripEvery{0};
        // Sends the body this many times over, as one answer.
        std::int64_t repeat = 1;
        // False: the answer announces no length (it goes in chunks).
        bool announceLength = true;
    };
    void Serve(const std::string &aTarget, Answer aAnswer);
    // The file's bytes as they are, from the fixture folder.
    void ServeFile(const std::string &aTarget, const std::string &aFile, int aStatus = 200,
                   const std::string &aContentType = "text/html");
    void ServeText(const std::string &aTarget, std::string aBody, int aStatus = 200);

    struct Request
    {
        std::string target;
        std::string userAgent;
        std::string cookie;
    };
    std::vector<Request> Requests() const;
    int CountOf(const std::string &aTarget) const;

    // Stops answering: later requests find no server on the port.
    void Stop();

    // The bytes of a fixture file.
    std::string FileText(const std::string &aFile) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path folder_;
    int port_ = 0;
};

} // namespace perennia::test
