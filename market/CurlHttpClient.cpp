#include "CurlHttpClient.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>

namespace perennia {
namespace {

void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("The web access library could not be started");
    });
}

// What one transfer collects; the callbacks reach it through their user pointer.
struct Transfer
{
    CURL *curl = nullptr;
    HttpResponse response;
    const ProgressHandler *progress = nullptr;
    std::int64_t maxBody = 0;
};

size_t WriteBody(char *aData, size_t aSize, size_t aCount, void *aTransfer)
{
    auto &transfer = *static_cast<Transfer *>(aTransfer);
    const size_t length = aSize * aCount;
    // A block that takes the body past the cap ends the transfer: a length other than the block's own
    // is a write error to the library, so nothing more is read.
    if (static_cast<std::int64_t>(length)
        > transfer.maxBody - static_cast<std::int64_t>(transfer.response.body.size()))
        return 0;
    transfer.response.body.append(aData, length);
    if (*transfer.progress) {
        curl_off_t total = 0;
        if (curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total) != CURLE_OK
            || total < 0)
            total = 0;
        (*transfer.progress)(static_cast<std::int64_t>(transfer.response.body.size()),
                             static_cast<std::int64_t>(total));
    }
    return aSize * aCount;
}

size_t ReadHeader(char *aData, size_t aSize, size_t aCount, void *aTransfer)
{
    std::string_view line(aData, aSize * aCount);
    // Every answer of a redirect chain starts with its own status line; the last one is the answer's,
    // and the body received so far belonged to an earlier one.
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        auto &transfer = *static_cast<Transfer *>(aTransfer);
        transfer.response.statusLine = line;
        transfer.response.body.clear();
    }
    return aSize * aCount;
}

// Symbols go into addresses as they stand, and a symbol can hold a blank ("BRK B"); the library refuses
// an address with a blank in it, so the blank travels in its encoded form.
std::string WithBlanksEncoded(const std::string &aAddress)
{
    std::string address;
    address.reserve(aAddress.size());
    for (const char c : aAddress) {
        if (c == ' ')
            address += "%20";
        else
            address += c;
    }
    return address;
}

} // namespace

struct CurlHttpClient::Handle
{
    CURL *curl = nullptr;
};

CurlHttpClient::CurlHttpClient(CurlOptions aOptions)
    : handle_(std::make_unique<Handle>())
    , options_(std::move(aOptions))
{
    InitialiseCurlOnce();
    handle_->curl = curl_easy_init();
    if (handle_->curl == nullptr)
        throw std::runtime_error("The web access library could not make a connection object");
    CURL *curl = handle_->curl;
    // An empty cookie file switches the cookie engine on without reading any file: the cookies live in
    // this handle, so they go out again with this object's later requests and no other's.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    const long seconds = static_cast<long>(options_.readTimeout.count());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(
        curl, CURLOPT_TIMEOUT_MS,
        static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(options_.requestTimeLimit).count()));
    // An announced length over the cap is refused before the body; the write callback holds the cap for
    // answers that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxAnswerBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &ReadHeader);
}

CurlHttpClient::~CurlHttpClient()
{
    curl_easy_cleanup(handle_->curl);
}

HttpResponse CurlHttpClient::Get(const std::string &aAddress, UserAgentChoice aUserAgent,
                                 const ProgressHandler &aProgress)
{
    CURL *curl = handle_->curl;
    Transfer transfer;
    transfer.curl = curl;
    transfer.progress = &aProgress;
    transfer.maxBody = options_.maxAnswerBytes;
    const std::string userAgent
        = aUserAgent == UserAgentChoice::Prn ? std::string(kPrnUserAgent) : options_.defaultUserAgent;
    const std::string address = WithBlanksEncoded(aAddress);
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);

    const CURLcode result = curl_easy_perform(curl);
    // The callbacks point at this call's locals; nothing may reach them after it returns.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    if (result != CURLE_OK)
        return {};
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.ok = true;
    transfer.response.status = static_cast<int>(status);
    return std::move(transfer.response);
}

CurlOptions CurlOptions::FromSettings(const GlobalSettings &aSettings)
{
    CurlOptions options;
    options.requestTimeLimit = std::chrono::seconds(aSettings.RequestTimeLimit());
    options.maxAnswerBytes = aSettings.MaxAnswerBytes();
    return options;
}

std::unique_ptr<HttpClient> CurlHttpClientFactory::NewClient() const
{
    CurlOptions options;
    {
        const std::lock_guard lock(mutex_);
        options = options_;
    }
    return std::make_unique<CurlHttpClient>(std::move(options));
}

void CurlHttpClientFactory::SetOptions(CurlOptions aOptions)
{
    const std::lock_guard lock(mutex_);
    options_ = std::move(aOptions);
}

} // namespace perennia
