/*
 * Checks that the system TLS library starts and can build a client context with the default
 * trusted certificate paths, freeing the context at once.
 */
#include "TlsSupport.h"

#include <openssl/ssl.h>

namespace perennia {

bool AddSslSupport()
{
    if (OPENSSL_init_ssl(0, nullptr) != 1)
        return false;
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr)
        return false;
    const bool trusted = SSL_CTX_set_default_verify_paths(context) == 1;
    SSL_CTX_free(context);
    return trusted;
}

} // namespace perennia
