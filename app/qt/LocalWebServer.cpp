#include "LocalWebServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace perennia {
namespace {

constexpr int kPollMilliseconds = 50;

bool Readable(int aSocket)
{
    pollfd waiting{aSocket, POLLIN, 0};
    return ::poll(&waiting, 1, kPollMilliseconds) > 0;
}

} // namespace

LocalWebServer::LocalWebServer()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0)
        throw std::runtime_error(std::string("No socket for the local web server: ") + std::strerror(errno));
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
        throw std::runtime_error("The local web server cannot listen: " + reason);
    }
    port_ = ntohs(address.sin_port);
    listening_ = std::thread([this] { Listen(); });
}

LocalWebServer::~LocalWebServer()
{
    stopping_ = true;
    listening_.join();
    ::close(listener_);
    const std::lock_guard lock(connectionsLock_);
    for (std::thread &connection : connections_)
        connection.join();
}

std::string LocalWebServer::Address() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

void LocalWebServer::Listen()
{
    while (!stopping_) {
        if (!Readable(listener_))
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
        if (!Readable(aConnection))
            continue;
        const ssize_t got = ::recv(aConnection, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    ++requests_;
    const auto until = std::chrono::steady_clock::now() + delay_.load();
    while (!stopping_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    static constexpr std::string_view answer
        = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)::send(aConnection, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::close(aConnection);
}

} // namespace perennia
