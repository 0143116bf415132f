#pragma once

#include "HttpClient.h"

#include <Settings.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace perennia {

// The User-Agent sent where a source takes the client's default.
inline constexpr std::string_view kDefaultUserAgent = "Mozilla/5.0 (compatible; Perennia/0.1)";

struct CurlOptions
{
    // An answer that brings no byte for this long is given up, and so is a connection that takes longer.
    std::chrono::seconds readTimeout{90};
    std::string defaultUserAgent{kDefaultUserAgent};
    // The longest a whole request may take, however steadily its answer trickles in.
    std::chrono::seconds requestTimeLimit{kDefaultRequestTimeLimit};
    // The largest answer body taken: a larger one fails the request. An answer that announces a larger
    // length is refused before its body; one that does not is given up as soon as it passes the cap.
    std::int64_t maxAnswerBytes{kDefaultMaxAnswerBytes};

    // The request limits of the [Sources] section of the global settings; the rest as by default.
    static CurlOptions FromSettings(const GlobalSettings &aSettings);
};

// The HTTP client over libcurl with OpenSSL. TLS peers and host names are verified against the system's
// certificate store. Redirects are followed (at most five, HTTP and HTTPS only) and the proxy settings
// of the environment apply. Progress is reported from each block of the body as it is received.
class CurlHttpClient final : public HttpClient
{
public:
    explicit CurlHttpClient(CurlOptions aOptions = {});
    CurlHttpClient(const CurlHttpClient &) = delete;
    CurlHttpClient &operator=(const CurlHttpClient &) = delete;
    ~CurlHttpClient() override;

    HttpResponse Get(const std::string &aAddress, UserAgentChoice aUserAgent,
                     const ProgressHandler &aProgress = {}) override;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    CurlOptions options_;
};

class CurlHttpClientFactory final : public HttpClientFactory
{
public:
    explicit CurlHttpClientFactory(CurlOptions aOptions = {})
        : options_(std::move(aOptions))
    {}
    std::unique_ptr<HttpClient> NewClient() const override;
    // The options of the clients made from now on (those made before keep theirs); for an owner that
    // reads them from the settings after making the factory.
    void SetOptions(CurlOptions aOptions);

private:
    mutable std::mutex mutex_;
    CurlOptions options_;
};

} // namespace perennia
