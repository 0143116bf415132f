#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace perennia {

// Which User-Agent header a request carries: the fixed tag "PRN", or the client's own default.
enum class UserAgentChoice { Prn, ClientDefault };

inline constexpr std::string_view kPrnUserAgent = "PRN";

// What a GET brought back. ok is true when an answer arrived, whatever its HTTP status; false when the
// transport failed (no connection, name not resolved, TLS failure, time-out, connection dropped before
// the answer was complete). The other fields are meaningful only when ok.
struct HttpResponse
{
    bool ok = false;
    int status = 0;
    std::string statusLine; // e.g. "HTTP/1.1 404 Not Found"
    std::string body;       // the bytes as they came
};

// Called after each block of the answer's body: bytes received so far and the announced total (0 when
// the answer does not announce one).
using ProgressHandler = std::function<void(std::int64_t aReceived, std::int64_t aTotal)>;

// One HTTP client object. It keeps the cookies its answers set and sends them with its later requests;
// a fresh object sends none. Objects are not shared between threads.
class HttpClient
{
public:
    virtual ~HttpClient() = default;
    virtual HttpResponse Get(const std::string &aAddress, UserAgentChoice aUserAgent,
                             const ProgressHandler &aProgress = {})
        = 0;
};

// Makes client objects: as a rule one per request. Safe to call from several threads at once.
class HttpClientFactory
{
public:
    virtual ~HttpClientFactory() = default;
    virtual std::unique_ptr<HttpClient> NewClient() const = 0;
};

} // namespace perennia
