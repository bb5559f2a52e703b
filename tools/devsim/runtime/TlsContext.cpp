/*
 * Builds one TLS server context from a P-256 key and a self-signed certificate, both generated in
 * memory, then hands out server-side sessions on connected sockets. open must succeed before
 * accept returns anything but nullptr. The context is owned by the object and freed in the
 * destructor.
 */
#include "tools/devsim/runtime/TlsContext.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace devsim::runtime {

namespace {

// ERR_get_error takes the earliest queued OpenSSL error off this thread's queue, so each call
// reports and consumes one entry.
std::string lastError(const char* what) {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return std::string(what) + ": " + text;
}

}  // namespace

TlsContext::~TlsContext() {
    if (m_context) SSL_CTX_free(m_context);
}

bool TlsContext::open(std::string& error) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // Frees whichever of the three objects were created, so every failure path leaves nothing
    // allocated and m_context untouched.
    const auto fail = [&](const char* what) {
        error = lastError(what);
        if (context) SSL_CTX_free(context);
        if (certificate) X509_free(certificate);
        if (key) EVP_PKEY_free(key);
        return false;
    };
    if (!key || !certificate || !context) return fail("TLS set-up");
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // The certificate is valid from one day before now until about ten years after.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 10L * 365 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("devsim camera"), -1, -1, 0);
    // Issuer equal to subject is what makes the certificate self-signed, and the signature below
    // uses its own key.
    X509_set_issuer_name(certificate, name);
    if (X509_sign(certificate, key, EVP_sha256()) == 0) return fail("TLS certificate");
    if (SSL_CTX_use_certificate(context, certificate) != 1 ||
        SSL_CTX_use_PrivateKey(context, key) != 1)
        return fail("TLS key");
    // The context holds its own references to the certificate and key once they are in use, so the
    // local ones are released here.
    X509_free(certificate);
    EVP_PKEY_free(key);
    m_context = context;
    return true;
}

SSL* TlsContext::accept(int fd) const {
    if (!m_context) return nullptr;
    SSL* session = SSL_new(m_context);
    if (!session) return nullptr;
    if (SSL_set_fd(session, fd) != 1) {
        SSL_free(session);
        return nullptr;
    }
    // The session acts as the server, and its handshake runs on the first SSL_accept, SSL_read or
    // SSL_write. The caller owns the session and frees it.
    SSL_set_accept_state(session);
    return session;
}

}  // namespace devsim::runtime
