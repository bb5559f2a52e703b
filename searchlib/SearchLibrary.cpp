/*
 * Implements the library object and its worker. Public calls, on any thread, open sockets, copy
 * what they need and hand one job to a single worker thread through submit; the worker runs one
 * search or setup at a time and reports through complete. A search multicasts probes on a
 * schedule, folds discovery matches, Hellos and Byes into per-device progress, and reads each
 * device's settings over SOAP, with a bounded number of devices in flight. The surviving devices
 * become the result records and the known list that setup looks devices up in. Setup reads current
 * settings, plans writes, applies them in order, and keeps working credentials per MAC.
 */
#include "searchlib/SearchLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>

#include "DeviceRecordCodec.h"
#include "common/Hex.h"
#include "onvif/Security.h"
#include "searchlib/DeviceSoap.h"
#include "searchlib/HttpClient.h"
#include "searchlib/SetupPlan.h"

namespace searchlib {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Returned by search when an argument is missing or no probe socket opens; kBusy is returned when
// another operation holds the worker.
constexpr int kSearchNotStarted = -1;
constexpr int kBusy = -2;
// Caps how many of a device's XAddrs are ever asked for the clock, counted across every offer of
// that device.
constexpr std::size_t kMaxXAddrsTried = 4;

std::string randomUuid() {
    std::vector<std::uint8_t> bytes = onvif::randomBytes(16);
    // The resize makes indexes 0 to 15 valid whatever length randomBytes returned.
    bytes.resize(16);
    // These two lines set the version nibble to 4 and the variant bits to 10, marking a random
    // UUID; each probe is built with a fresh one.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    // 48 bytes hold the 5-character prefix, the 36 UUID characters and the terminator.
    char text[48];
    std::snprintf(text, sizeof text,
                  "uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
                  bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14],
                  bytes[15]);
    return text;
}

// Wall-clock seconds, used to record how far a device's clock is from this machine's.
std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Cuts text to fit a record field with its terminator, never inside a UTF-8 sequence.
std::string fitText(std::string text, std::size_t width) {
    // Text shorter than the field fits with its terminator. Otherwise the cut starts at width-1
    // and steps back over continuation bytes (10xxxxxx), so a multi-byte character is dropped
    // whole. Example: width 4 and "ab" followed by a 3-byte character gives cut 3, which is a
    // continuation byte, then 2, so "ab" is kept.
    if (text.size() < width) return text;
    std::size_t cut = width - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text;
}

template <std::size_t N>
void putText(std::array<std::uint8_t, N>& field, const std::string& text) {
    kovra::writeText(field, fitText(text, N));
}

// Views a fixed-width char field of the C record as bytes bounded by width; the codec decides
// where the text ends inside it.
std::string_view recordText(const char* field, std::size_t width) {
    return kovra::fieldText(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(field), width));
}

// The result is negative once the deadline has passed; callers treat zero or less as out of time.
milliseconds remaining(Clock::time_point deadline) {
    return std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
}

}  // namespace

// Every Credentials object clears its strings through wipe when it is destroyed, including the
// copies held by each Call.
Credentials::~Credentials() {
    clear();
}

void Credentials::clear() {
    wipe(user);
    wipe(password);
}

DeviceRecord toRecord(const FoundDevice& device) {
    kovra::RecordFields fields;
    fields.mac = device.mac;
    // The address is where the device answered, else its first XAddr, else 0.0.0.0.
    const common::Ipv4 address =
        device.service ? device.service->host
                       : (device.xaddrs.empty() ? common::Ipv4{} : device.xaddrs.front().host);
    fields.ip = address;
    fields.httpPort = device.service ? device.service->port
                                     : (device.xaddrs.empty() ? 0 : device.xaddrs.front().port);
    if (device.interfaces) {
        // The mask of the interface that carries the address we reached.
        for (const NetworkInterface& item : *device.interfaces) {
            for (const auto& [ip, prefix] : item.addresses) {
                if (ip != address) continue;
                const std::uint32_t bits =
                    prefix == 0 ? 0u : 0xffffffffu << (32 - static_cast<unsigned>(prefix));
                fields.subnetMask = {
                    static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
                    static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
            }
        }
    }
    if (device.gateways && !device.gateways->empty()) fields.gateway = device.gateways->front();
    if (device.dns) {
        if (!device.dns->servers.empty()) fields.dns1 = device.dns->servers[0];
        if (device.dns->servers.size() > 1) fields.dns2 = device.dns->servers[1];
    }
    if (device.protocols) {
        for (const ProtocolSetting& protocol : *device.protocols) {
            if (protocol.name == "RTSP" && !protocol.ports.empty()) {
                fields.rtspPort = protocol.ports.front();
            }
        }
    }
    // GetScopes says which scopes are Configurable; what it leaves out, the
    // discovery answer may still say.
    ScopeFields scopes = readScopes(device.scopes ? *device.scopes : device.discoveryScopes);
    // Discovery scopes fill whatever the GetScopes answer left empty. When GetScopes never
    // answered, both lists are the same and this changes nothing.
    const ScopeFields announced = readScopes(device.discoveryScopes);
    if (scopes.name.empty()) scopes.name = announced.name;
    if (scopes.location.empty()) scopes.location = announced.location;
    if (scopes.hardware.empty()) scopes.hardware = announced.hardware;
    putText(fields.deviceName, scopes.name);
    putText(fields.deviceLocation, scopes.location);
    if (device.information) putText(fields.firmwareVersion, device.information->firmwareVersion);
    const std::string model = device.information && !device.information->model.empty()
                                  ? device.information->model
                                  : scopes.hardware;
    putText(fields.model, model);
    return kovra::toC(fields);
}

// ---------------------------------------------------------------------------

struct SearchLibrary::Worker {
    // The HTTP client's connection limits are fixed from the options when the worker is created.
    explicit Worker(const LibraryOptions& o)
        : options(o), http(o.maxConnections, o.maxConnectionsPerHost, o.idleConnections) {}

    LibraryOptions options;
    HttpClient http;
    std::thread thread;

    std::mutex mutex;  // guards job, busy
    std::condition_variable wakeUp;
    std::function<void()> job;
    // busy is true from submit until complete, so it covers the whole operation. stopping is
    // atomic because call, the search loop and callAndWait read it without the mutex.
    bool busy = false;
    std::atomic<bool> stopping{false};

    // Touched by the worker thread only.
    std::vector<FoundDevice> known;
    // Backs the pointer a search hands to its caller; it stays valid until the next search clears
    // it.
    std::vector<DeviceRecord> results;
    // Credentials that carried out a setup write, one entry per MAC, used by later searches of
    // that device.
    std::vector<std::pair<common::Mac, Credentials>> deviceCredentials;

    void loop();
    /// Marks the operation over, then runs its completion (so a caller that
    /// starts the next operation from its completion is not refused).
    void complete(const std::function<void()>& completion);

    // One SOAP call with the fallback from Digest to UsernameToken to (last) Basic.
    struct Call {
        std::string url;
        std::string operation;
        std::string body;
        Credentials credentials;
        Clock::time_point deadline;
        // Which schemes any 401 during this call offered; Basic is allowed only when Basic was
        // seen and Digest was not.
        Challenges seen;
        // Counts fresh Digest challenges this call has answered; the retry stops at 2.
        int digestRounds = 0;
        std::optional<DigestChallenge> ownChallenge;
        // Points into a search's DeviceProgress or into known, which must outlive the call and its
        // retries.
        FoundDevice* device = nullptr;
        /// Setup waits as long as its duration allows: cameras may take
        /// seconds to apply network settings before they answer.
        bool uncapped = false;
        bool closeAfter = false;  ///< close the connection once answered
        /// The cap per request when not uncapped; zero: the library's own.
        std::chrono::milliseconds timeout{0};
        std::function<void(CallOutcome, const HttpResponse&)> done;
    };
    void call(std::shared_ptr<Call> call, AuthMode mode);
    AuthMode firstMode(const Credentials& credentials, AuthMode known) const;

    const Credentials* credentialsFor(const std::string& endpoint,
                                      const std::optional<common::Mac>& scopeMac) const;

    void runSearch(std::vector<int> sockets, int helloSocket, milliseconds duration,
                   Credentials searchCredentials, const DeviceRecord** records, std::int32_t* count,
                   SearchDone done, void* context);
    unsigned runSetup(const DeviceRecord& record, milliseconds duration);
    /// Runs one call to its end, the deadline or a stop.
    std::pair<CallOutcome, HttpResponse> callAndWait(
        const std::string& url, const std::string& operation, const std::string& body,
        const Credentials& credentials, FoundDevice& device, Clock::time_point deadline);
};

void SearchLibrary::Worker::loop() {
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(mutex);
            // The thread sleeps until a job is queued or a stop is requested; a stop with no job
            // pending ends the thread.
            wakeUp.wait(lock, [&] { return job || stopping.load(); });
            if (!job) return;
            next = std::move(job);
            job = nullptr;
        }
        // The job runs outside the lock, so submit is refused through busy rather than blocked
        // while the job runs.
        next();
        // After a stop the thread exits at once unless a job was queued meanwhile; such a job
        // still runs, so its operation gets its completion.
        if (stopping.load()) {
            std::lock_guard lock(mutex);
            if (!job) return;
        }
    }
}

void SearchLibrary::Worker::complete(const std::function<void()>& completion) {
    {
        std::lock_guard lock(mutex);
        busy = false;
    }
    completion();
}

AuthMode SearchLibrary::Worker::firstMode(const Credentials& credentials, AuthMode known) const {
    // Empty credentials never authenticate; every fallback below also requires credentials.
    if (credentials.empty()) return AuthMode::None;
    // Digest goes unauthenticated until the device challenges, so it also
    // covers devices that need no login.
    return known == AuthMode::None ? AuthMode::HttpDigest : known;
}

// Sends one attempt of a SOAP call, and in its completion decides whether to retry in another
// mode. The Call state is shared, so every retry keeps the same deadline, seen challenges and
// digest rounds. When time is up or a stop is requested, done runs at once with NoResponse.
void SearchLibrary::Worker::call(std::shared_ptr<Call> state, AuthMode mode) {
    const milliseconds left = remaining(state->deadline);
    if (left.count() <= 0 || stopping.load()) {
        state->done(CallOutcome::NoResponse, HttpResponse{});
        return;
    }
    FoundDevice& device = *state->device;
    HttpRequest request;
    request.url = state->url;
    request.action = deviceAction(state->operation);
    // Example: with 5000 ms left and a 2000 ms cap, the request gets 2000 ms; an uncapped setup
    // call gets all 5000.
    const milliseconds cap = state->timeout.count() > 0 ? state->timeout : options.requestTimeout;
    request.timeout = state->uncapped ? left : std::min(left, cap);
    request.closeAfter = state->closeAfter;
    std::string security;
    if (mode == AuthMode::UsernameToken) {
        // A UsernameToken needs a fresh nonce and a creation time shifted by the device's clock
        // offset.
        const std::vector<std::uint8_t> nonce = onvif::randomBytes(16);
        security =
            usernameTokenHeader(state->credentials.user, state->credentials.password, nonce,
                                createdFor(std::chrono::system_clock::now(), device.clockOffset));
    } else if (mode == AuthMode::HttpDigest && (state->ownChallenge || device.digest)) {
        // Answering the last challenge ahead saves a round trip per request;
        // a device that has moved on to a new nonce says so with a 401.
        const std::vector<std::uint8_t> cnonce = onvif::randomBytes(8);
        const std::string cnonceText = common::hexText(cnonce);
        // Its own challenge is answered with nc 1; the device's shared one counts on.
        const bool own = state->ownChallenge.has_value();
        request.headers.push_back("Authorization: " +
                                  digestAuthorization(own ? *state->ownChallenge : *device.digest,
                                                      "POST", requestTarget(state->url),
                                                      state->credentials.user,
                                                      state->credentials.password,
                                                      own ? 1 : ++device.digestCount, cnonceText));
    } else if (mode == AuthMode::HttpBasic) {
        // For Basic, the user and password go to the HTTP client, which builds the header.
        request.basic = true;
        request.user = state->credentials.user;
        request.password = state->credentials.password;
    }
    request.body = soapEnvelope(state->body, security);
    // The header carried credential material; it is wiped once it has been copied into the body.
    wipe(security);
    // The completion holds the Call through a shared pointer, so the state lives until the last
    // retry has finished.
    request.done = [this, state, mode](HttpResponse response) {
        FoundDevice& target = *state->device;
        state->seen.digest = state->seen.digest || response.challenges.digest;
        state->seen.basic = state->seen.basic || response.challenges.basic;
        const CallOutcome outcome = classify(
            HttpExchange{response.answered, response.status, response.body}, state->operation);
        // Example: the first 401 to a Digest try raises digestRounds to 1 and retries with the new
        // nonce, and a second 401 raises it to 2 and retries again. A third 401, or a challenge
        // that does not parse, falls through to the checks below.
        if (mode == AuthMode::HttpDigest && response.status == 401 && state->digestRounds < 2) {
            // Answer this request's own challenge. An answer given ahead with the
            // device's last nonce may have been refused only because requests in
            // parallel reached it out of order, so that is answered once more too.
            if (auto challenge = readDigestChallenge(response.authenticate)) {
                ++state->digestRounds;
                state->ownChallenge = std::move(challenge);
                // The new challenge also becomes the device's shared one with its count reset, so
                // later requests to this device answer it ahead.
                target.digest = state->ownChallenge;
                target.digestCount = 0;
                call(state, AuthMode::HttpDigest);
                return;
            }
        }
        // The order is Digest, then UsernameToken, then Basic; Basic has no further fallback.
        if (outcome == CallOutcome::NotAuthorized && !state->credentials.empty()) {
            if (mode == AuthMode::HttpDigest) {
                call(state, AuthMode::UsernameToken);
                return;
            }
            // Clear text only for a device that offers nothing better, and only
            // to its own address (our URLs always name the device itself).
            if (mode == AuthMode::UsernameToken && state->seen.basic && !state->seen.digest) {
                call(state, AuthMode::HttpBasic);
                return;
            }
        }
        // Only a success updates the remembered mode, which firstMode starts later calls with.
        if (outcome == CallOutcome::Ok && mode != AuthMode::None) target.mode = mode;
        state->done(outcome, response);
    };
    http.start(std::move(request));
}

const Credentials* SearchLibrary::Worker::credentialsFor(
    const std::string& endpoint, const std::optional<common::Mac>& scopeMac) const {
    // The MAC from the scopes, else the one the last search learnt for this endpoint.
    std::optional<common::Mac> wanted = scopeMac;
    if (!wanted && !endpoint.empty()) {
        // If the endpoint appears more than once in known, the MAC of the last entry is used.
        for (const FoundDevice& device : known) {
            if (device.endpoint == endpoint) wanted = device.mac;
        }
    }
    // An all-zero MAC is shared by every device without one of its own, so it never selects
    // credentials.
    if (!wanted || *wanted == common::Mac{}) return nullptr;
    const common::Mac mac = *wanted;
    for (const auto& [known, credentials] : deviceCredentials) {
        if (known == mac) return &credentials;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Search

namespace {

struct DeviceProgress {
    FoundDevice device;
    std::optional<common::Mac> scopeMac;
    // How many XAddrs have been asked for the clock, never more than kMaxXAddrsTried.
    std::size_t xaddrsTried = 0;
    // Index of the next entry in kReads to request.
    std::size_t nextRead = 0;
    int addressAttempts = 0;  // GetSystemDateAndTime calls in flight
    int reads = 0;            // reads in flight
    bool queued = false;      // offered for reading (admitted now or waiting)
    bool admitted = false;    // counted among the devices being read
    bool finished = false;    // every read done, or no XAddr answered
    bool gone = false;        // said Bye and has not come back
    /// Bumped when the reads in flight are abandoned (the device left or
    /// moved): their completions, still to come, then change nothing.
    unsigned generation = 0;
};

}  // namespace

// Runs on the worker. It probes on the probeRounds schedule and polls the discovery sockets
// alongside HTTP. It stops at the deadline, on a stop request, or once discovery is quiet and no
// device is being read. It then turns the devices into results, publishes them through records and
// count, and completes. The sockets passed in are closed here.
void SearchLibrary::Worker::runSearch(std::vector<int> sockets, int helloSocket,
                                      milliseconds duration, Credentials searchCredentials,
                                      const DeviceRecord** records, std::int32_t* count,
                                      SearchDone done, void* context) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + duration;
    std::vector<std::unique_ptr<DeviceProgress>> devices;

    std::size_t round = 0;
    // probeRounds must hold at least one offset. Discovery stays open for quietWindow after the
    // last round, and each newly heard device pushes the end to at least quietAfterNewDevice from
    // then.
    Clock::time_point discoveryEnd = start + options.probeRounds.back() + options.quietWindow;

    // Devices are read a bounded number at a time, each over its own kept-alive
    // connection and one request after another: the first read learns how the
    // device wants to be asked, and the rest ask that way straight away.
    std::deque<DeviceProgress*> waiting;
    // active counts devices that are admitted and not yet finished. At most maxConnections are
    // read at once; the rest wait in arrival order.
    std::size_t active = 0;
    std::function<void(DeviceProgress&)> admit;
    // A device finishes only when it is admitted and has no clock request and no read in flight.
    // Finishing frees a slot, which goes to the waiting devices in order.
    const auto finishIfIdle = [&](DeviceProgress& progress) {
        if (!progress.admitted || progress.finished || progress.addressAttempts > 0 ||
            progress.reads > 0) {
            return;
        }
        progress.finished = true;
        --active;
        while (!waiting.empty() && active < static_cast<std::size_t>(options.maxConnections)) {
            DeviceProgress* next = waiting.front();
            waiting.pop_front();
            admit(*next);
        }
    };

    struct Read {
        const char* operation;
        void (*store)(FoundDevice&, const std::string&);
    };
    // The reads run in this order, one at a time per device. A failed read leaves its field empty
    // and the next is still tried, unless the device stopped answering.
    static constexpr Read kReads[] = {
        {"GetDeviceInformation",
         [](FoundDevice& d, const std::string& b) { d.information = parseDeviceInformation(b); }},
        {"GetNetworkInterfaces",
         [](FoundDevice& d, const std::string& b) { d.interfaces = parseNetworkInterfaces(b); }},
        {"GetNetworkDefaultGateway",
         [](FoundDevice& d, const std::string& b) { d.gateways = parseDefaultGateway(b); }},
        {"GetDNS", [](FoundDevice& d, const std::string& b) { d.dns = parseDns(b); }},
        {"GetNetworkProtocols",
         [](FoundDevice& d, const std::string& b) { d.protocols = parseNetworkProtocols(b); }},
        {"GetScopes", [](FoundDevice& d, const std::string& b) { d.scopes = parseScopes(b); }},
    };
    static constexpr std::size_t kReadCount = sizeof kReads / sizeof kReads[0];

    std::function<void(DeviceProgress&)> readNext = [&](DeviceProgress& progress) {
        // A stop ends a device's reads before any further request is sent.
        if (progress.nextRead >= kReadCount || stopping.load()) {
            finishIfIdle(progress);
            return;
        }
        const Read& read = kReads[progress.nextRead++];
        FoundDevice& device = progress.device;
        const Credentials* stored = credentialsFor(device.endpoint, progress.scopeMac);
        const Credentials& credentials = stored ? *stored : searchCredentials;
        auto state = std::make_shared<Call>();
        state->url = device.service->text;
        state->timeout = options.searchRequestTimeout;
        state->operation = read.operation;
        state->body = emptyRequest(read.operation);
        state->credentials = credentials;
        state->deadline = deadline;
        state->device = &device;
        // The last read lets the connection go: a finished device holds none.
        state->closeAfter = progress.nextRead == kReadCount;
        DeviceProgress* target = &progress;
        const auto store = read.store;
        const unsigned generation = progress.generation;
        state->done = [target, store, generation, &readNext](CallOutcome outcome,
                                                             const HttpResponse& response) {
            // A completion for a read abandoned since it was sent changes nothing.
            if (target->generation != generation) return;
            if (outcome == CallOutcome::Ok) store(target->device, response.body);
            // A device that stopped answering is not asked the rest one
            // timeout after another: the search would wait for each.
            if (!response.answered) target->nextRead = kReadCount;
            --target->reads;
            readNext(*target);
        };
        ++progress.reads;
        call(state, firstMode(credentials, device.mode));
    };

    // Asks each XAddr (all at once) for the device's clock; the first to answer wins.
    const auto tryAddresses = [&](DeviceProgress& progress) {
        // Each offer asks only the XAddrs that came since the last one, up to four in total; the
        // first to answer becomes service and starts the reads.
        while (progress.xaddrsTried < progress.device.xaddrs.size() &&
               progress.xaddrsTried < kMaxXAddrsTried) {
            const ServiceUrl url = progress.device.xaddrs[progress.xaddrsTried++];
            auto state = std::make_shared<Call>();
            state->url = url.text;
            state->operation = "GetSystemDateAndTime";
            state->body = emptyRequest("GetSystemDateAndTime");
            state->deadline = deadline;
            state->timeout = options.searchRequestTimeout;
            state->device = &progress.device;
            DeviceProgress* target = &progress;
            const unsigned generation = progress.generation;
            ++progress.addressAttempts;  // before the call, which may answer at once
            state->done = [target, url, generation, &readNext, &finishIfIdle](
                              CallOutcome, const HttpResponse& response) {
                if (target->generation != generation) return;
                --target->addressAttempts;
                // Any later answer, or a failed one, only lowers the count and may finish the
                // device.
                if (!target->device.service && response.answered) {
                    target->device.service = url;
                    if (const auto clock = parseSystemDateAndTime(response.body)) {
                        target->device.clockOffset = *clock - unixNow();
                    }
                    readNext(*target);
                    return;
                }
                finishIfIdle(*target);
            };
            call(state, AuthMode::None);
        }
        // If nothing is in flight, for example because every XAddr was already tried, the device
        // finishes here at once.
        finishIfIdle(progress);
    };
    admit = [&](DeviceProgress& progress) {
        progress.admitted = true;
        ++active;
        tryAddresses(progress);
    };
    const auto offer = [&](DeviceProgress& progress) {
        // A device that already has a working address is not offered again.
        if (progress.device.service) return;
        if (progress.admitted && !progress.finished) {
            tryAddresses(progress);  // XAddrs that came since
        } else if (!progress.queued || progress.finished) {
            // New, or every earlier XAddr failed and new ones came.
            progress.queued = true;
            if (progress.finished) {
                progress.finished = false;
                progress.admitted = false;
            }
            if (active < static_cast<std::size_t>(options.maxConnections)) {
                admit(progress);
            } else {
                waiting.push_back(&progress);
            }
        }
    };

    // Forgets what was read and what is in flight for a device, so that it
    // no longer holds the search open; it is read afresh if offered again.
    const auto abandon = [&](DeviceProgress& progress) {
        // Bumping the generation makes every completion still to come for this device return
        // early, so the counts can be zeroed without waiting for them.
        ++progress.generation;
        progress.addressAttempts = 0;
        progress.reads = 0;
        // An admitted device gives up its slot through finishIfIdle, now that its counts are zero;
        // one still waiting is taken out of the queue.
        if (progress.admitted && !progress.finished) {
            finishIfIdle(progress);
        } else if (progress.queued && !progress.admitted) {
            std::erase(waiting, &progress);
        }
        // The device keeps its endpoint, XAddrs, clock offset and last working mode; only what its
        // reads learnt and its digest state are cleared.
        progress.queued = progress.admitted = progress.finished = false;
        progress.xaddrsTried = 0;
        progress.nextRead = 0;
        FoundDevice& device = progress.device;
        device.service.reset();
        device.information.reset();
        device.interfaces.reset();
        device.gateways.reset();
        device.dns.reset();
        device.protocols.reset();
        device.scopes.reset();
        device.digest.reset();
        device.digestCount = 0;
    };

    // Folds one discovery message into the device list. A Bye only affects a device already known
    // by endpoint. Any other message matches by endpoint, by MAC scope, or, when neither side has
    // an endpoint, by the text of the first XAddr. A match that finds no device adds one and
    // extends discovery.
    const auto merge = [&](DiscoveryMatch match) {
        DeviceProgress* found = nullptr;
        if (match.kind == DiscoveryKind::Bye) {
            for (auto& item : devices) {
                if (item->device.endpoint == match.endpoint) found = item.get();
            }
            if (!found) return;
            const AddressChange change =
                applyAnnouncement(HeldAddresses{found->device.xaddrs, found->gone}, match);
            if (change.restart) abandon(*found);
            found->gone = change.held.gone;
            return;
        }
        for (auto& item : devices) {
            const bool sameEndpoint =
                !match.endpoint.empty() && item->device.endpoint == match.endpoint;
            const bool sameMac =
                match.fields.mac && item->scopeMac && *item->scopeMac == *match.fields.mac;
            // This relies on a message without an endpoint carrying at least one XAddr.
            const bool sameAddress = match.endpoint.empty() && item->device.endpoint.empty() &&
                                     !item->device.xaddrs.empty() &&
                                     item->device.xaddrs.front().text == match.xaddrs.front().text;
            if (sameEndpoint || sameMac || sameAddress) {
                found = item.get();
                break;
            }
        }
        if (!found) {
            auto progress = std::make_unique<DeviceProgress>();
            progress->device.endpoint = match.endpoint;
            progress->device.discoveryScopes = match.scopes;
            progress->scopeMac = match.fields.mac;
            found = progress.get();
            devices.push_back(std::move(progress));
            discoveryEnd = std::max(discoveryEnd, Clock::now() + options.quietAfterNewDevice);
        }
        AddressChange change =
            applyAnnouncement(HeldAddresses{found->device.xaddrs, found->gone}, match);
        if (change.restart) {
            // Moved or back: read it where it is now, and give it the time a
            // newly heard device gets.
            abandon(*found);
            found->device.discoveryScopes = match.scopes;
            if (match.fields.mac) found->scopeMac = match.fields.mac;
            discoveryEnd = std::max(discoveryEnd, Clock::now() + options.quietAfterNewDevice);
        }
        found->device.xaddrs = std::move(change.held.xaddrs);
        found->gone = change.held.gone;
        // A device marked gone is not offered for reading, and it is left out of the results while
        // gone.
        if (found->gone) return;
        if (!found->scopeMac) found->scopeMac = match.fields.mac;
        offer(*found);
    };

    // The Hello socket, if any, is polled along with the probe sockets, but probes go out only on
    // the probe sockets.
    std::vector<int> watched = sockets;
    if (helloSocket >= 0) watched.push_back(helloSocket);
    std::vector<bool> readable;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (stopping.load() || now >= deadline) break;
        // Each round that is due sends both probe types on every socket; a late wake-up can send
        // more than one round in one pass.
        while (round < options.probeRounds.size() && now >= start + options.probeRounds[round]) {
            for (const ProbeType type : {ProbeType::Device, ProbeType::NetworkVideoTransmitter}) {
                const std::string probe = buildProbe(type, randomUuid());
                for (const int socket : sockets) {
                    sendDatagram(socket, probe, options.probeAddress, options.probePort);
                }
            }
            ++round;
        }
        // Settled means every round has been sent, the discovery window has passed, and no device
        // is admitted or waiting.
        const bool settled = now >= discoveryEnd && round == options.probeRounds.size() &&
                             active == 0 && waiting.empty();
        if (settled) break;

        Clock::time_point wakeAt = std::min(deadline, discoveryEnd);
        if (round < options.probeRounds.size()) {
            wakeAt = std::min(wakeAt, start + options.probeRounds[round]);
        }
        // Example: a wake time 37 ms away gives a 38 ms wait, and the extra millisecond keeps
        // truncation from waking just before it. Longer waits are cut to 200 ms steps, so stop
        // requests are noticed.
        const milliseconds wait =
            std::clamp(std::chrono::duration_cast<milliseconds>(wakeAt - now) + milliseconds(1),
                       milliseconds(0), milliseconds(200));
        // readable is filled with one flag per entry of watched.
        http.poll(watched, readable, wait);
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (!readable[i]) continue;
            // Drain what is queued, within reason, before polling again.
            for (int n = 0; n < 256; ++n) {
                const auto datagram = receiveDatagram(watched[i]);
                if (!datagram) break;
                for (DiscoveryMatch& match : parseDiscoveryMessage(*datagram)) {
                    merge(std::move(match));
                }
            }
        }
    }
    // Requests still in flight are cancelled and the sockets closed before the results are built.
    http.cancelAll();
    for (const int socket : sockets) closeSocket(socket);
    closeSocket(helloSocket);

    // The MAC: the interface list, else the MacAddress scope, else the neighbour table.
    std::vector<FoundDevice> found;
    for (auto& item : devices) {
        if (item->gone) continue;  // it said Bye: it is not there to set up
        FoundDevice& device = item->device;
        std::optional<common::Mac> mac;
        const common::Ipv4 address =
            device.service ? device.service->host : device.xaddrs.front().host;
        if (device.interfaces) {
            for (const NetworkInterface& networkInterface : *device.interfaces) {
                const bool carries = std::any_of(
                    networkInterface.addresses.begin(), networkInterface.addresses.end(),
                    [&](const auto& entry) { return entry.first == address; });
                if (networkInterface.mac && (carries || !mac)) mac = networkInterface.mac;
            }
        }
        // A scope MAC counts as the device's own; only a neighbour-table MAC leaves macFromDevice
        // false.
        if (!mac) mac = item->scopeMac;
        device.macFromDevice = mac.has_value();
        if (!mac) mac = neighbourMac(address);
        device.mac = mac.value_or(common::Mac{});
        // A device seen under two endpoint references is still one device. A
        // neighbour-table MAC may be a router's or a shared interface's, so it
        // never merges two devices.
        const bool duplicate =
            device.macFromDevice &&
            std::any_of(found.begin(), found.end(), [&](const FoundDevice& other) {
                return other.macFromDevice && other.mac == device.mac;
            });
        // The first device with a given own MAC is kept; a later one with the same MAC is dropped
        // together with what it read.
        if (!duplicate) found.push_back(std::move(device));
    }
    // The search's copy of the credentials is cleared before the results are published.
    searchCredentials.clear();

    results.clear();
    for (const FoundDevice& device : found) results.push_back(toRecord(device));
    // known replaces the previous list, so setup can only target devices from the latest search.
    known = std::move(found);
    *records = results.empty() ? nullptr : results.data();
    *count = static_cast<std::int32_t>(results.size());
    // done receives only the context; the caller reads the results through the records and count
    // pointers it passed to search.
    complete([&] { done(context); });
}

// ---------------------------------------------------------------------------
// Setup

std::pair<CallOutcome, HttpResponse> SearchLibrary::Worker::callAndWait(
    const std::string& url, const std::string& operation, const std::string& body,
    const Credentials& credentials, FoundDevice& device, Clock::time_point deadline) {
    // The completion sets finished and result through references; the loop below polls until it
    // has run.
    bool finished = false;
    std::pair<CallOutcome, HttpResponse> result{CallOutcome::NoResponse, {}};
    auto state = std::make_shared<Call>();
    state->url = url;
    state->operation = operation;
    state->body = body;
    state->credentials = credentials;
    state->deadline = deadline;
    state->device = &device;
    state->uncapped = true;
    state->done = [&](CallOutcome outcome, const HttpResponse& response) {
        result = {outcome, response};
        finished = true;
    };
    call(state, firstMode(credentials, device.mode));
    std::vector<bool> unused;
    while (!finished) {
        // The extra 200 ms past the deadline lets the request's own timeout report first. A stop
        // or an overrun cancels every request and reports NoResponse.
        if (stopping.load() || Clock::now() >= deadline + milliseconds(200)) {
            http.cancelAll();
            return {CallOutcome::NoResponse, {}};
        }
        // Only the HTTP client is polled; 100 ms steps bound how late a stop is noticed.
        http.poll({}, unused, milliseconds(100));
    }
    return result;
}

unsigned SearchLibrary::Worker::runSetup(const DeviceRecord& record, milliseconds duration) {
    const Clock::time_point deadline = Clock::now() + duration;
    const kovra::RecordFields fields = kovra::fromC(record);
    // An all-zero MAC marks a device with no MAC of its own, so setup refuses it.
    if (fields.mac == common::Mac{}) return kResultFailed;
    // By MAC; should two share one (a neighbour-table MAC), the one at the record's address.
    FoundDevice* device = nullptr;
    for (FoundDevice& item : known) {
        if (item.mac != fields.mac || item.xaddrs.empty()) continue;
        const ServiceUrl& at = item.service ? *item.service : item.xaddrs.front();
        if (!device || at.host == fields.ip) device = &item;
        if (at.host == fields.ip) break;
    }
    if (!device) return kResultFailed;
    // A device whose XAddrs never answered during the search is tried at the first one.
    if (!device->service) device->service = device->xaddrs.front();

    DesiredSettings desired;
    desired.name = std::string(recordText(record.deviceName, sizeof record.deviceName));
    desired.location = std::string(recordText(record.deviceLocation, sizeof record.deviceLocation));
    desired.address = fields.ip;
    desired.mask = fields.subnetMask;
    desired.gateway = fields.gateway;
    desired.dns1 = fields.dns1;
    desired.dns2 = fields.dns2;
    desired.httpPort = fields.httpPort;
    desired.rtspPort = fields.rtspPort;
    // A non-empty refusal reason rejects the settings before anything is sent.
    if (!refusalReason(desired).empty()) return kResultFailed;

    // The credentials come from the record itself, not from setCredentials.
    Credentials credentials(std::string(recordText(record.userName, sizeof record.userName)),
                            std::string(recordText(record.password, sizeof record.password)));
    const std::string url = device->service->text;

    // The clock first: a UsernameToken must look fresh by the device's clock.
    const auto clock =
        callAndWait(url, "GetSystemDateAndTime", emptyRequest("GetSystemDateAndTime"),
                    Credentials{}, *device, deadline);
    // No answer to the clock request is reported as no response. A clock that does not parse
    // leaves the previous offset in place.
    if (!clock.second.answered) return kResultNoResponse;
    if (const auto time = parseSystemDateAndTime(clock.second.body)) {
        device->clockOffset = *time - unixNow();
    }

    // GetScopes with the credentials is also the permission check: nothing has changed yet.
    const auto scopes =
        callAndWait(url, "GetScopes", emptyRequest("GetScopes"), credentials, *device, deadline);
    // From here on, a failed call's outcome is turned into the result code by resultCode.
    if (scopes.first != CallOutcome::Ok) return resultCode(scopes.first);
    CurrentSettings current;
    current.address = device->service->host;
    current.scopes = parseScopes(scopes.second.body).value_or(std::vector<Scope>{});

    // A read that fails leaves its part of current unset instead of ending setup.
    const auto read = [&](const char* operation) -> std::optional<std::string> {
        auto answer =
            callAndWait(url, operation, emptyRequest(operation), credentials, *device, deadline);
        if (answer.first != CallOutcome::Ok) return std::nullopt;
        return std::move(answer.second.body);
    };
    if (const auto body = read("GetNetworkInterfaces"))
        current.interfaces = parseNetworkInterfaces(*body);
    if (const auto body = read("GetNetworkProtocols"))
        current.protocols = parseNetworkProtocols(*body);
    if (const auto body = read("GetDNS")) current.dns = parseDns(*body);
    if (const auto body = read("GetNetworkDefaultGateway"))
        current.gateways = parseDefaultGateway(*body);
    // A stop after the reads fails the setup before any write is sent.
    if (stopping.load()) return kResultFailed;

    const SetupPlan plan = planSetup(desired, current);
    // An interface change whose plan has no token is sent only if the interfaces were actually
    // read.
    if (plan.networkInterface && plan.networkInterface->token.empty()) {
        if (!current.interfaces) return kResultFailed;
    }

    const auto write = [&](const char* operation, const std::string& body) {
        return callAndWait(url, operation, body, credentials, *device, deadline);
    };
    // The writes go in this order and setup stops at the first failure. The interface change comes
    // last before the reboot, because it can move the device to its new address.
    if (plan.scopes) {
        const auto answer = write("SetScopes", setScopesRequest(*plan.scopes));
        if (answer.first != CallOutcome::Ok) return resultCode(answer.first);
    }
    if (plan.protocols) {
        const auto answer =
            write("SetNetworkProtocols", setNetworkProtocolsRequest(*plan.protocols));
        if (answer.first != CallOutcome::Ok) return resultCode(answer.first);
    }
    if (plan.dnsServers) {
        const auto answer = write("SetDNS", setDnsRequest(*plan.dnsServers));
        if (answer.first != CallOutcome::Ok) return resultCode(answer.first);
    }
    if (plan.gateway) {
        const auto answer = write("SetNetworkDefaultGateway", setGatewayRequest(*plan.gateway));
        if (answer.first != CallOutcome::Ok) return resultCode(answer.first);
    }
    std::string rebootUrl = url;
    if (plan.networkInterface) {
        const auto answer = write("SetNetworkInterfaces",
                                  setNetworkInterfacesRequest(plan.networkInterface->token,
                                                              plan.networkInterface->address,
                                                              plan.networkInterface->prefixLength));
        if (answer.first != CallOutcome::Ok) return resultCode(answer.first);
        // A device that took its new address at once answers only there now.
        if (parseSetNetworkInterfaces(answer.second.body) == false) {
            rebootUrl = device->service->withHost(plan.networkInterface->address);
        }
    }
    // The reboot goes to the new address when the device said it had already taken it.
    if (plan.needsReboot()) {
        const auto answer = callAndWait(rebootUrl, "SystemReboot", emptyRequest("SystemReboot"),
                                        credentials, *device, deadline);
        if (answer.first != CallOutcome::Ok) return resultCode(answer.first);
    }

    // These credentials worked (a write needs them): keep them for this
    // device for later searches. With nothing written they were never checked.
    if (!plan.scopes && !plan.needsReboot()) return kResultOk;
    bool stored = false;
    // One entry per MAC: an existing entry is overwritten, otherwise a new one is added.
    for (auto& [mac, kept] : deviceCredentials) {
        if (mac == fields.mac) {
            kept = credentials;
            stored = true;
        }
    }
    if (!stored) deviceCredentials.emplace_back(fields.mac, credentials);
    return kResultOk;
}

// ---------------------------------------------------------------------------

SearchLibrary::SearchLibrary(LibraryOptions options) : m_options(std::move(options)) {}

SearchLibrary::~SearchLibrary() {
    destroy();
}

// The value is read when each search or setup starts. A negative value selects the defaults: 8000
// ms for a search, 20000 ms for a setup.
void SearchLibrary::setDuration(int milliseconds) {
    m_duration.store(milliseconds);
}

// Callers hold m_mutex. The thread gets a raw pointer, which stays valid because destroy joins the
// thread before freeing the worker, or gives up ownership when called from the thread itself.
void SearchLibrary::startWorker() {
    if (m_worker) return;
    m_worker = std::make_unique<Worker>(m_options);
    Worker* worker = m_worker.get();
    worker->thread = std::thread([worker] { worker->loop(); });
}

// Locks are always taken library mutex first, then worker mutex; destroy takes them one after the
// other, never nested the other way.
bool SearchLibrary::submit(std::function<void()> job) {
    std::lock_guard libraryLock(m_mutex);
    startWorker();
    std::lock_guard lock(m_worker->mutex);
    // A refused submit queues nothing; the caller must release whatever the job would have owned.
    if (m_worker->busy || m_worker->stopping.load()) return false;
    m_worker->busy = true;
    m_worker->job = std::move(job);
    m_worker->wakeUp.notify_one();
    return true;
}

int SearchLibrary::search(const DeviceRecord** records, SearchDone done, void* context,
                          std::int32_t* count) {
    // done, records and count are all required, because the worker writes the results through
    // them.
    if (!records || !count || !done) return kSearchNotStarted;
    const std::vector<LocalInterface> interfaces =
        m_options.interfaces ? *m_options.interfaces : multicastInterfaces();
    std::vector<int> sockets;
    for (const LocalInterface& item : interfaces) {
        const int socket = openProbeSocket(item.address);
        if (socket >= 0) sockets.push_back(socket);
    }
    // This applies only when no interfaces were configured: the any address lets routing choose
    // the outgoing interface.
    if (sockets.empty() && !m_options.interfaces) {
        // No multicast interface: let the routing table pick one.
        const int socket = openProbeSocket(common::Ipv4{});
        if (socket >= 0) sockets.push_back(socket);
    }
    if (sockets.empty()) return kSearchNotStarted;
    // A Hello socket that fails to open (-1) does not stop the search.
    const int hello = m_options.listenForHello ? openHelloSocket(interfaces) : -1;

    const int requested = m_duration.load();
    const milliseconds duration(requested >= 0 ? requested : 8000);
    Credentials credentials;
    {
        std::lock_guard lock(m_mutex);
        // The credentials are copied under the lock, so a concurrent setCredentials cannot change
        // them during the search.
        credentials = m_searchCredentials;
    }
    Worker* worker = nullptr;
    {
        std::lock_guard lock(m_mutex);
        startWorker();
        worker = m_worker.get();
    }
    // The job owns the sockets from here, and mutable lets it move the credentials; on refusal the
    // sockets are closed below.
    const bool accepted = submit([=]() mutable {
        worker->runSearch(sockets, hello, duration, std::move(credentials), records, count, done,
                          context);
    });
    if (!accepted) {
        for (const int socket : sockets) closeSocket(socket);
        closeSocket(hello);
        return kBusy;
    }
    return KOVRA_SEARCH_STARTED;
}

int SearchLibrary::setup(const DeviceRecord& record, SetupDone done, void* context) {
    if (!done) return -1;
    const int requested = m_duration.load();
    const milliseconds duration(requested >= 0 ? requested : 20000);
    Worker* worker = nullptr;
    {
        std::lock_guard lock(m_mutex);
        startWorker();
        worker = m_worker.get();
    }
    // The record is copied here: the caller may reuse its memory at once.
    auto copy = std::make_shared<DeviceRecord>(record);
    // The password in the copy is zeroed before complete clears busy and runs the caller's
    // completion.
    const bool accepted = submit([worker, copy, duration, done, context] {
        const unsigned code = worker->runSetup(*copy, duration);
        std::memset(copy->password, 0, sizeof copy->password);
        worker->complete([&] { done(context, code); });
    });
    if (!accepted) {
        std::memset(copy->password, 0, sizeof copy->password);
        // Every setup gets its completion; one that cannot run fails at once.
        done(context, kResultFailed);
        return kBusy;
    }
    return 0;
}

int SearchLibrary::setCredentials(const char* user, const char* password) {
    std::lock_guard lock(m_mutex);
    m_searchCredentials.clear();
    // A null or empty user clears the search credentials; a null password counts as empty.
    if (user && *user) {
        m_searchCredentials = Credentials(user, password ? password : "");
    }
    return 0;
}

void SearchLibrary::destroy() {
    std::unique_ptr<Worker> worker;
    {
        std::lock_guard lock(m_mutex);
        // Taking the worker out under the lock makes a later submit start a fresh worker rather
        // than use the one being stopped.
        worker = std::move(m_worker);
        m_searchCredentials.clear();
    }
    if (!worker) return;
    // Setting the flag, notifying under the worker mutex and waking the HTTP client together reach
    // the thread, whether it is waiting for a job or polling.
    worker->stopping.store(true);
    {
        std::lock_guard lock(worker->mutex);
        worker->wakeUp.notify_all();
    }
    worker->http.wake();
    if (worker->thread.get_id() == std::this_thread::get_id()) {
        // Called from inside a completion: the thread ends when it returns;
        // it cannot join itself, so it is left to finish on its own.
        worker->thread.detach();
        worker.release();  // NOLINT: the detached thread still uses it
        return;
    }
    // After the join no completion can run; the stored per-device credentials are then cleared.
    worker->thread.join();
    for (auto& [mac, credentials] : worker->deviceCredentials) credentials.clear();
}

}  // namespace searchlib
