#pragma once

namespace perennia {

// AddSslSupport on this platform: the TLS library comes with the system, so nothing is downloaded or
// loaded from elsewhere; this only checks that the library works (a client context with the system's
// trusted certificates can be made). The result decides nothing at start-up.
bool AddSslSupport();

} // namespace perennia
