#pragma once

#include "HttpClient.h"

#include <chrono>
#include <memory>
#include <string>

namespace perennia {

// The User-Agent sent where a source takes the client's default.
inline constexpr std::string_view kDefaultUserAgent = "Mozilla/5.0 (compatible; Perennia/0.1)";

struct CurlOptions
{
    // An answer that brings no byte for this long is given up, and so is a connection that takes longer.
    std::chrono::seconds readTimeout{90};
    std::string defaultUserAgent{kDefaultUserAgent};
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

private:
    CurlOptions options_;
};

} // namespace perennia
