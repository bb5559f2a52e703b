#pragma once
// One Device Management call to one device, as many HTTP requests as its
// login takes: Digest (answering the device's last challenge ahead, which
// saves a round trip), then a WS-Security UsernameToken dated by the
// device's own clock, then, only where allowed and only when the device
// offers nothing else, Basic. What worked is kept in the device's DeviceAuth
// for its next call.
//
// A call completes exactly once, from the transport's poll() (never inside
// start()), unless it is cancelled first. Its DeviceAuth must outlive it or
// the call must be cancelled before it goes.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "searchlib/FoundDevice.h"
#include "searchlib/LibraryClock.h"
#include "searchlib/Trace.h"
#include "searchlib/Transport.h"

namespace searchlib {

/// What every call of one operation needs from its surroundings.
struct CallContext {
    Transport& transport;
    const LibraryClock& clock;
    Trace& trace;
    const std::atomic<bool>& stopping;
};

struct SoapRequest {
    std::string url;
    std::string operation;  ///< "GetScopes"
    std::string body;       ///< the SOAP body's content
    Credentials credentials;
    LibraryClock::TimePoint deadline;
    /// The cap per HTTP request below the deadline; zero: up to the deadline.
    std::chrono::milliseconds timeout{0};
    bool closeAfter = false;  ///< close the connection once answered
    /// Basic in clear text may be used when the device offers nothing else.
    /// Never during a search; a setup allows it.
    bool allowBasic = false;
};

class SoapCall : public std::enable_shared_from_this<SoapCall> {
public:
    using Done = std::function<void(CallOutcome, const HttpResponse&)>;

    /// Starts the call in the strongest mode the login and the device's history
    /// allow (anonymous without a login).
    static std::shared_ptr<SoapCall> start(const CallContext& context, DeviceAuth& auth,
                                           SoapRequest request, Done done);

    /// The first mode for a login on a device that worked with `known` before.
    static AuthMode firstMode(const Credentials& credentials, AuthMode known);

    /// No completion after this; the request in flight is dropped.
    void cancel();
    bool finished() const { return m_finished; }

    SoapCall(const CallContext& context, DeviceAuth& auth, SoapRequest request, Done done);
    ~SoapCall();
    SoapCall(const SoapCall&) = delete;
    SoapCall& operator=(const SoapCall&) = delete;

private:
    void send(AuthMode mode);
    void onResponse(AuthMode mode, HttpResponse response);
    void complete(CallOutcome outcome, const HttpResponse& response);

    CallContext m_context;
    DeviceAuth& m_auth;
    SoapRequest m_request;
    Done m_done;
    Challenges m_seen;
    int m_digestRounds = 0;
    std::optional<DigestChallenge> m_ownChallenge;
    Transport::RequestId m_inFlight = 0;
    bool m_finished = false;
};

const char* authModeName(AuthMode mode);

}  // namespace searchlib
