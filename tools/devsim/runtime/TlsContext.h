#pragma once
// The TLS side of cameras served over HTTPS: one server context with a
// self-signed certificate made at start (a camera's factory certificate is
// self-signed too), so that no key file ships with devsim.

#include <string>

using SSL_CTX = struct ssl_ctx_st;
using SSL = struct ssl_st;

namespace devsim::runtime {

class TlsContext {
public:
    TlsContext() = default;
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    /// Makes the key and certificate; false with the reason.
    bool open(std::string& error);
    bool isOpen() const { return m_context != nullptr; }
    /// A server session on a connected socket; nullptr if it cannot be made.
    SSL* accept(int fd) const;

private:
    SSL_CTX* m_context = nullptr;
};

}  // namespace devsim::runtime
