#include "LocalWebServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace perennia {
namespace {

// Waits until aSocket has something to read (true) or aWake is signalled or aTimeout (-1: none) passes
// (false).
bool Readable(int aSocket, int aWake, int aTimeout = -1)
{
    pollfd waiting[] = {{aWake, POLLIN, 0}, {aSocket, POLLIN, 0}};
    const int count = aSocket < 0 ? 1 : 2;
    return ::poll(waiting, count, aTimeout) > 0 && (waiting[0].revents & POLLIN) == 0 && count == 2
           && (waiting[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

} // namespace

LocalWebServer::LocalWebServer()
{
    // Signalled once, when the server ends, and never read: every wait sees it from then on.
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0)
        throw std::runtime_error(std::string("No event for the local web server: ") + std::strerror(errno));
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) {
        const std::string reason = std::strerror(errno);
        ::close(wake_);
        throw std::runtime_error("No socket for the local web server: " + reason);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(listener_, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(listener_, 64) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(listener_);
        ::close(wake_);
        throw std::runtime_error("The local web server cannot listen: " + reason);
    }
    port_ = ntohs(address.sin_port);
    listening_ = std::thread([this] { Listen(); });
}

LocalWebServer::~LocalWebServer()
{
    stopping_ = true;
    const uint64_t signal = 1;
    (void)::write(wake_, &signal, sizeof(signal));
    listening_.join();
    ::close(listener_);
    {
        const std::lock_guard lock(connectionsLock_);
        for (std::thread &connection : connections_)
            connection.join();
    }
    ::close(wake_);
}

std::string LocalWebServer::Address() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

void LocalWebServer::Listen()
{
    while (!stopping_) {
        if (!Readable(listener_, wake_))
            continue;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0)
            continue;
        const std::lock_guard lock(connectionsLock_);
        connections_.emplace_back([this, connection] { Serve(connection); });
    }
}

void LocalWebServer::Serve(int aConnection)
{
    // The request itself does not matter; it is read up to the end of its headers so that the client
    // sees its whole request taken.
    std::string request;
    char buffer[4096];
    while (!stopping_ && request.find("\r\n\r\n") == std::string::npos) {
        if (!Readable(aConnection, wake_))
            continue;
        const ssize_t got = ::recv(aConnection, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    ++requests_;
    // The delay is waited out on the end signal, so that the end does not wait for it.
    const auto until = std::chrono::steady_clock::now() + delay_.load();
    for (auto now = std::chrono::steady_clock::now(); !stopping_ && now < until;
         now = std::chrono::steady_clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        (void)Readable(-1, wake_, static_cast<int>(std::min<long long>(left, 1000)));
    }
    static constexpr std::string_view answer
        = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)::send(aConnection, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::close(aConnection);
}

} // namespace perennia
