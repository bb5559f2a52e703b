// The library's worker against fake devices: what a search returns, what a
// setup sends, and the completion and shutdown rules with operations in flight.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "DeviceRecordCodec.h"
#include "onvif/Security.h"
#include "searchlib/LibraryWorker.h"
#include "tests/searchlib/FakeOnvifDevice.h"

namespace searchlib {
namespace {

using namespace std::chrono_literals;
using testing::FakeOnvifDevice;
using testing::OnvifDevice;
using testing::Serving;
using testing::testCamera;
using Clock = std::chrono::steady_clock;

// Counts completions and where they ran.
struct Completions {
    // Completions arrive on the library's thread, so the mutex guards every field the test then
    // reads, and the condition variable wakes waiters after each one.
    std::mutex mutex;
    std::condition_variable changed;
    int searches = 0;
    int setups = 0;
    // The code starts at 9999 so that a setup that never completed cannot be mistaken for a
    // success of 0.
    unsigned code = 9999;
    std::thread::id thread;

    // Static functions with a void* context fit the library's C-style callbacks; the context is
    // always the Completions passed along with them.
    static void onSearch(void* context) {
        auto* self = static_cast<Completions*>(context);
        std::lock_guard lock(self->mutex);
        ++self->searches;
        self->thread = std::this_thread::get_id();
        self->changed.notify_all();
    }
    static void onSetup(void* context, std::uint32_t code) {
        auto* self = static_cast<Completions*>(context);
        std::lock_guard lock(self->mutex);
        ++self->setups;
        self->code = code;
        self->thread = std::this_thread::get_id();
        self->changed.notify_all();
    }
    // n is a running total rather than a step, so callers pass the count seen before starting plus
    // one; the result is false when the limit passes first.
    bool waitSearches(int n, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return searches >= n; });
    }
    bool waitSetups(int n, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return setups >= n; });
    }
    int searchCount() {
        std::lock_guard lock(mutex);
        return searches;
    }
    int setupCount() {
        std::lock_guard lock(mutex);
        return setups;
    }
    unsigned lastCode() {
        std::lock_guard lock(mutex);
        return code;
    }
};

class LibraryThreads : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("SEARCHLIB_NO_PRIVATE_NET")) {
            GTEST_SKIP() << "needs a private network namespace (run as root)";
        }
    }

    static LibraryOptions optionsFor(const FakeOnvifDevice& device,
                                     std::chrono::milliseconds quiet = 500ms) {
        LibraryOptions options;
        options.interfaces =
            std::vector<LocalInterface>{{"kv0", {10, 77, 0, 1}, {255, 255, 255, 0}}};
        options.probeAddress = {10, 77, 0, 1};
        options.probePort = device.discoveryPort();
        options.listenForHello = false;
        options.quietWindow = quiet;
        options.quietAfterNewDevice = 200ms;
        return options;
    }

    // Runs a search to its end and returns the records.
    std::vector<DeviceRecord> search(LibraryWorker& library, int duration = 8000) {
        const DeviceRecord* records = nullptr;
        std::int32_t count = -1;
        library.setDuration(duration);
        const int before = m_done.searchCount();
        EXPECT_EQ(library.search(&records, &Completions::onSearch, &m_done, &count), 0);
        EXPECT_TRUE(m_done.waitSearches(before + 1, std::chrono::milliseconds(duration + 2000)));
        if (count <= 0 || !records) return {};
        return std::vector<DeviceRecord>(records, records + count);
    }

    // Returns whatever code the last completion stored, so it is only meaningful when the wait
    // succeeded.
    unsigned setup(LibraryWorker& library, const DeviceRecord& record, int duration = 20000) {
        library.setDuration(duration);
        const int before = m_done.setupCount();
        library.setup(record, &Completions::onSetup, &m_done);
        EXPECT_TRUE(m_done.waitSetups(before + 1, std::chrono::milliseconds(duration + 2000)));
        return m_done.lastCode();
    }

    // At most the field's size minus one bytes are copied, so the final byte of each field is left
    // as it was in the record.
    static DeviceRecord withLogin(DeviceRecord record, const char* user, const char* password) {
        std::strncpy(record.userName, user, sizeof record.userName - 1);
        std::strncpy(record.password, password, sizeof record.password - 1);
        return record;
    }

    Completions m_done;
};

// The width must be the field's declared size (48 or 16 below), since fieldText reads exactly that
// many bytes.
std::string text(const char* field, std::size_t width) {
    return std::string(kovra::fieldText(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(field), width)));
}

TEST_F(LibraryThreads, SearchGivesOneCompleteRecordFromTheLibraryThread) {
    FakeOnvifDevice device(testCamera());
    LibraryWorker library(optionsFor(device));
    const auto records = search(library);
    ASSERT_EQ(records.size(), 1u);
    const kovra::RecordFields fields = kovra::fromC(records[0]);
    EXPECT_EQ(fields.mac, (common::Mac{0x02, 0, 0, 0, 0, 0x42}));
    EXPECT_EQ(fields.ip, (common::Ipv4{10, 77, 0, 1}));  // not the link-local XAddr listed first
    EXPECT_EQ(fields.subnetMask, (common::Ipv4{255, 255, 255, 0}));
    EXPECT_EQ(fields.gateway, (common::Ipv4{10, 77, 0, 254}));
    EXPECT_EQ(fields.dns1, (common::Ipv4{10, 77, 0, 53}));
    EXPECT_EQ(fields.dns2, (common::Ipv4{0, 0, 0, 0}));
    EXPECT_EQ(fields.httpPort, device.httpPort());
    EXPECT_EQ(fields.rtspPort, 554);
    EXPECT_EQ(text(records[0].deviceName, 48), "Lobby Cam");  // Configurable over Fixed
    EXPECT_EQ(text(records[0].deviceLocation, 48), "Hall/East");
    EXPECT_EQ(text(records[0].firmwareVersion, 16), "1.2.3");
    EXPECT_EQ(text(records[0].model, 16), "FK-100");
    EXPECT_EQ(text(records[0].userName, 48), "");
    // Completions run on the library's own thread, never on the caller's.
    EXPECT_NE(m_done.thread, std::this_thread::get_id());
    EXPECT_EQ(m_done.searchCount(), 1);
    // Probes were repeated.
    EXPECT_GE(device.probeCount(), 4);
}

// The device answers its probe two seconds late and only one probe round is sent, so only the
// library's full quiet window waits long enough to see it.
TEST_F(LibraryThreads, DeviceAnsweringTwoSecondsLateIsFound) {
    FakeOnvifDevice device(testCamera(), Serving{.probeDelay = 2000ms});
    LibraryOptions options = optionsFor(device);
    options.quietWindow = LibraryOptions{}.quietWindow;  // the real window
    options.probeRounds = {0ms};
    LibraryWorker library(options);
    EXPECT_EQ(search(library).size(), 1u);
}

// Each read is delayed 5s, longer than the 1.5s duration, so the search must stop on its duration;
// the 2.5s limit allows a second of slack.
TEST_F(LibraryThreads, SearchEndsWithinItsDuration) {
    // Reads never finish in time.
    FakeOnvifDevice device(testCamera(), Serving{.answerDelay = 5000ms});
    LibraryWorker library(optionsFor(device));
    const auto started = Clock::now();
    const auto records = search(library, 1500);
    EXPECT_LT(Clock::now() - started, 2500ms);
    ASSERT_EQ(records.size(), 1u);  // listed from its ProbeMatch alone
    EXPECT_EQ(text(records[0].deviceName, 48), "Probe Name");
    EXPECT_EQ(kovra::fromC(records[0]).mac, common::Mac{});  // unknown: setup will refuse it
}

// The device answers its clock and its information, then stops answering:
// the search gives up on it after one request's timeout, not the duration's,
// and keeps what it read.
TEST_F(LibraryThreads, DeviceThatStopsAnsweringMidReadEndsTheSearchSoon) {
    // The device answers two requests and then stays silent. Three requests in all means the third
    // timed out once and no further reads were sent, which is why the 8s search ends within 4s.
    OnvifDevice camera = testCamera();
    camera.answersBeforeSilence = 2;
    FakeOnvifDevice device(camera);
    LibraryWorker library(optionsFor(device));
    const auto started = Clock::now();
    const auto records = search(library, 8000);
    EXPECT_LT(Clock::now() - started, 4000ms);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(text(records[0].firmwareVersion, 16), "1.2.3");
    EXPECT_EQ(device.requestCount(), 3);  // the rest were not asked one timeout after another
}

DeviceRecord changed(DeviceRecord record) {
    kovra::RecordFields fields = kovra::fromC(record);
    fields.ip = {10, 77, 0, 2};
    fields.gateway = {10, 77, 0, 1};
    fields.dns1 = {10, 77, 0, 8};
    fields.dns2 = {0, 0, 0, 0};
    fields.rtspPort = 8554;
    DeviceRecord out = kovra::toC(fields);
    std::memset(out.deviceName, 0, sizeof out.deviceName);
    std::strcpy(out.deviceName, "Back Door");
    return out;
}

// PrintTo lets gtest print a case by its name. expectedAuth is the auth string the model records
// for a write: digest or token.
struct LoginCase {
    friend void PrintTo(const LoginCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    bool digest;
    bool token;
    std::chrono::seconds clockOffset;
    const char* expectedAuth;
};

class SetupLogins : public LibraryThreads, public ::testing::WithParamInterface<LoginCase> {};

// anonymousReads is off, so a search without a login finds the device but cannot read its
// interfaces; a second search with a login fills in the MAC that setup needs.
TEST_P(SetupLogins, EveryChangeIsSentInOrderThenTheRebootAtTheNewAddress) {
    OnvifDevice camera = testCamera();
    camera.acceptsDigest = GetParam().digest;
    camera.acceptsUsernameToken = GetParam().token;
    camera.clockOffset = GetParam().clockOffset;
    camera.anonymousReads = false;
    FakeOnvifDevice device(camera);
    LibraryWorker library(optionsFor(device));
    const auto records = search(library);
    ASSERT_EQ(records.size(), 1u);
    // Anonymous reads refused: the MAC still comes from elsewhere? No: the fake
    // hides its interfaces, so setup needs the record of a search that saw them.
    library.setCredentials("admin", "9999");
    const auto full = search(library);
    ASSERT_EQ(full.size(), 1u);
    ASSERT_NE(kovra::fromC(full[0]).mac, common::Mac{});

    EXPECT_EQ(setup(library, withLogin(changed(full[0]), "admin", "9999")), 0u);
    const auto writes = device.writes();
    std::vector<std::string> operations;
    for (const auto& write : writes) operations.push_back(write.operation);
    // The order is fixed, with the interface change next to last and the reboot last.
    EXPECT_EQ(operations, (std::vector<std::string>{"SetScopes", "SetNetworkProtocols", "SetDNS",
                                                    "SetNetworkDefaultGateway",
                                                    "SetNetworkInterfaces", "SystemReboot"}));
    for (const auto& write : writes)
        EXPECT_EQ(write.auth, GetParam().expectedAuth) << write.operation;
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_NE(writes[0].body.find("onvif://www.onvif.org/name/Back%20Door"), std::string::npos);
    EXPECT_NE(writes[0].body.find("custom/keep-me"), std::string::npos);
    // The Fixed hardware scope and the Fixed name Factory must both be left out of SetScopes,
    // while the Configurable custom scope is kept.
    EXPECT_EQ(writes[0].body.find("hardware"), std::string::npos);  // Fixed scopes never sent
    EXPECT_EQ(writes[0].body.find("Factory"), std::string::npos);
    EXPECT_NE(writes[1].body.find("8554"), std::string::npos);
    EXPECT_NE(writes[2].body.find("10.77.0.8"), std::string::npos);
    // The zero second DNS must not be sent as an address.
    EXPECT_EQ(writes[2].body.find("0.0.0.0"), std::string::npos);
    EXPECT_NE(writes[3].body.find("10.77.0.1"), std::string::npos);
    EXPECT_NE(writes[4].body.find("<tt:Address>10.77.0.2</tt:Address>"), std::string::npos);
    EXPECT_NE(writes[4].body.find("<tt:PrefixLength>24</tt:PrefixLength>"), std::string::npos);
    EXPECT_EQ(writes[5].host.rfind("10.77.0.2:", 0), 0u) << writes[5].host;
}

// The two hours-off cases expect the token to pass, so Created has to follow the device's clock
// rather than the host's; when both methods are accepted, every write carries digest.
INSTANTIATE_TEST_SUITE_P(
    Logins, SetupLogins,
    ::testing::Values(LoginCase{"Digest", true, false, 0s, "digest"},
                      LoginCase{"UsernameToken", false, true, 0s, "token"},
                      LoginCase{"UsernameTokenClockHoursBehind", false, true, -5h, "token"},
                      LoginCase{"UsernameTokenClockHoursAhead", false, true, 7h, "token"},
                      LoginCase{"BothPreferDigest", true, true, 0s, "digest"}),
    [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

struct FailureCase {
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    bool digest;
    const char* password;
    void (*change)(kovra::RecordFields&);
    unsigned code;
    bool anyWrite;
};

class SetupFailures : public LibraryThreads, public ::testing::WithParamInterface<FailureCase> {};

// The request count is taken after the search, so any request made by the setup itself can be
// seen.
TEST_P(SetupFailures, GiveTheirCodeAndWriteNothing) {
    OnvifDevice camera = testCamera();
    camera.acceptsDigest = GetParam().digest;
    FakeOnvifDevice device(camera);
    LibraryWorker library(optionsFor(device));
    const auto records = search(library);
    ASSERT_EQ(records.size(), 1u);
    kovra::RecordFields fields = kovra::fromC(records[0]);
    GetParam().change(fields);
    const int requestsBefore = device.requestCount();
    const unsigned code =
        setup(library, withLogin(kovra::toC(fields), "admin", GetParam().password));
    EXPECT_EQ(code, GetParam().code);
    EXPECT_TRUE(device.writes().empty());
    // The record-check cases with the right password must be refused before any request is sent,
    // whereas a wrong password can only be found by asking the device.
    if (GetParam().code == 4104 && std::string(GetParam().password) == "9999") {
        EXPECT_EQ(device.requestCount(), requestsBefore);  // refused before sending anything
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupFailures,
    ::testing::Values(FailureCase{"WrongPasswordDigest", true, "0000",
                                  [](kovra::RecordFields& f) {
                                      f.dns2 = {127, 0, 0, 9};
                                  },
                                  4105, false},
                      FailureCase{"WrongPasswordToken", false, "0000",
                                  [](kovra::RecordFields& f) {
                                      f.dns2 = {127, 0, 0, 9};
                                  },
                                  4105, false},
                      FailureCase{"ZeroAddress", true, "9999",
                                  [](kovra::RecordFields& f) {
                                      f.ip = {0, 0, 0, 0};
                                  },
                                  4104, false},
                      FailureCase{"Multicast", true, "9999",
                                  [](kovra::RecordFields& f) {
                                      f.ip = {239, 1, 1, 1};
                                  },
                                  4104, false},
                      FailureCase{"HoleInMask", true, "9999",
                                  [](kovra::RecordFields& f) {
                                      f.subnetMask = {255, 0, 255, 0};
                                  },
                                  4104, false},
                      FailureCase{"AddressIsGateway", true, "9999",
                                  [](kovra::RecordFields& f) { f.gateway = f.ip; }, 4104, false},
                      FailureCase{"UnknownMac", true, "9999",
                                  [](kovra::RecordFields& f) { f.mac = {1, 2, 3, 4, 5, 6}; }, 4104,
                                  false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The device goes silent only after it has been found; the 2s setup must give 4106 within 3s.
TEST_F(LibraryThreads, SilentDeviceGivesNoResponseWithinTheDuration) {
    FakeOnvifDevice device(testCamera());
    LibraryWorker library(optionsFor(device));
    const auto records = search(library);
    ASSERT_EQ(records.size(), 1u);
    device.setSilent(true);
    const auto started = Clock::now();
    EXPECT_EQ(setup(library, withLogin(records[0], "admin", "9999"), 2000), 4106u);
    EXPECT_LT(Clock::now() - started, 3s);
}

// The record is overwritten with 0xAB and freed right after setup returns. All six writes still
// arrive, so setup must copy the record before it returns.
TEST_F(LibraryThreads, SetupCopiesTheRecordAtOnce) {
    FakeOnvifDevice device(testCamera());
    LibraryWorker library(optionsFor(device));
    const auto records = search(library);
    ASSERT_EQ(records.size(), 1u);
    auto record = std::make_unique<DeviceRecord>(withLogin(changed(records[0]), "admin", "9999"));
    library.setDuration(20000);
    library.setup(*record, &Completions::onSetup, &m_done);
    std::memset(record.get(), 0xAB, sizeof *record);  // the caller reuses its memory
    record.reset();
    ASSERT_TRUE(m_done.waitSetups(1, 20s));
    EXPECT_EQ(m_done.lastCode(), 0u);
    EXPECT_EQ(device.writes().size(), 6u);
}

// Each answer is delayed 3s, so the search is still running when destroy is called; destroy must
// return within 1s after exactly one completion, and a second destroy adds none.
TEST_F(LibraryThreads, DestroyStopsASearchInFlightAfterItsOneCompletion) {
    FakeOnvifDevice device(testCamera(), Serving{.answerDelay = 3000ms});
    LibraryWorker library(optionsFor(device));
    const DeviceRecord* records = nullptr;
    std::int32_t count = 0;
    library.setDuration(8000);
    ASSERT_EQ(library.search(&records, &Completions::onSearch, &m_done, &count), 0);
    std::this_thread::sleep_for(300ms);
    const auto started = Clock::now();
    library.destroy();
    EXPECT_LT(Clock::now() - started, 1s);
    EXPECT_EQ(m_done.searchCount(), 1);
    library.destroy();  // harmless the second time
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(m_done.searchCount(), 1);
}

// Same rule for a setup left waiting on a silent device: one completion, and none after destroy
// returns.
TEST_F(LibraryThreads, DestroyStopsASetupInFlightAfterItsOneCompletion) {
    FakeOnvifDevice device(testCamera());
    LibraryWorker library(optionsFor(device));
    const auto records = search(library);
    ASSERT_EQ(records.size(), 1u);
    device.setSilent(true);
    library.setDuration(20000);
    library.setup(withLogin(records[0], "admin", "9999"), &Completions::onSetup, &m_done);
    std::this_thread::sleep_for(300ms);
    const auto started = Clock::now();
    library.destroy();
    EXPECT_LT(Clock::now() - started, 1s);
    EXPECT_EQ(m_done.setupCount(), 1);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(m_done.setupCount(), 1);
}

// A search with each answer delayed 300ms is still running when a second search is refused with a
// nonzero return.
TEST_F(LibraryThreads, SecondOperationInFlightIsRefusedCleanly) {
    FakeOnvifDevice device(testCamera(), Serving{.answerDelay = 300ms});
    LibraryWorker library(optionsFor(device));
    const DeviceRecord* records = nullptr;
    std::int32_t count = 0;
    library.setDuration(8000);
    ASSERT_EQ(library.search(&records, &Completions::onSearch, &m_done, &count), 0);
    const DeviceRecord* otherRecords = nullptr;
    std::int32_t otherCount = 0;
    EXPECT_NE(library.search(&otherRecords, &Completions::onSearch, &m_done, &otherCount), 0);
    // A refused setup still completes, at once, as a failure.
    DeviceRecord record{};
    // The setup count is checked without waiting, so a refused setup must complete before setup
    // returns, with 4104.
    library.setup(record, &Completions::onSetup, &m_done);
    EXPECT_EQ(m_done.setupCount(), 1);
    EXPECT_EQ(m_done.lastCode(), 4104u);
    ASSERT_TRUE(m_done.waitSearches(1, 10s));
    // The first search still ends normally, with its one device and a single completion.
    EXPECT_EQ(count, 1);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_done.searchCount(), 1);
    // After the first ends, the next is taken again.
    EXPECT_EQ(search(library).size(), 1u);
}

// anonymousReads is off, so the mask can only be read with a login. After a successful setup the
// mask is read even though the credentials were cleared; after destroy it comes back as all zeros.
TEST_F(LibraryThreads, ASuccessfulSetupKeepsItsLoginForLaterSearchesUntilDestroy) {
    OnvifDevice camera = testCamera();
    camera.anonymousReads = false;
    FakeOnvifDevice device(camera);
    LibraryWorker library(optionsFor(device));
    library.setCredentials("admin", "9999");
    const auto full = search(library);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(setup(library, withLogin(changed(full[0]), "admin", "9999")), 0u);

    // No login handed over any more: the device's own, from its setup, still reads it.
    library.setCredentials(nullptr, nullptr);
    const auto again = search(library);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(kovra::fromC(again[0]).subnetMask, (common::Ipv4{255, 255, 255, 0}));

    // Gone with IPT_Destory.
    library.destroy();
    const auto afterDestroy = search(library);
    ASSERT_EQ(afterDestroy.size(), 1u);
    EXPECT_EQ(kovra::fromC(afterDestroy[0]).subnetMask, common::Ipv4{});
}

// KOVRA_TRACE names a file: a search with a login and a full setup write
// what they did there, and never the password, its base64 form (as Basic
// would carry it) or any digest or token the device was sent.
TEST_F(LibraryThreads, TheTraceSaysWhatHappenedAndHoldsNoSecret) {
    // The file name carries the process id and the file is removed first, so only this run's lines
    // are read.
    const std::string path = ::testing::TempDir() + "kovra-trace-" + std::to_string(::getpid());
    std::remove(path.c_str());
    ::setenv("KOVRA_TRACE", path.c_str(), 1);
    const std::string password = "Wq7-pass-Zz";
    // The same rounds run once with a digest login and once with a UsernameToken login.
    for (const bool digest : {true, false}) {
        OnvifDevice camera = testCamera();
        camera.accounts.front().password = password;
        camera.anonymousReads = false;
        camera.acceptsDigest = digest;
        FakeOnvifDevice device(camera);
        LibraryWorker library(optionsFor(device));
        library.setCredentials("admin", password.c_str());
        const auto records = search(library);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(setup(library, withLogin(changed(records[0]), "admin", password.c_str())), 0u);
        const auto secrets = device.secretsSeen();
        EXPECT_FALSE(secrets.empty());
        std::ifstream file(path);
        std::stringstream content;
        content << file.rdbuf();
        const std::string trace = content.str();
        EXPECT_NE(trace.find("probe sent on kv0 (10.77.0.1)"), std::string::npos);
        EXPECT_NE(trace.find("answer from 10.77.0.1: ProbeMatch"), std::string::npos);
        EXPECT_NE(trace.find("call SetScopes"), std::string::npos);
        EXPECT_NE(trace.find(digest ? " digest -> HTTP 200 ok" : " usernametoken -> HTTP 200 ok"),
                  std::string::npos);
        EXPECT_EQ(trace.find(password), std::string::npos);
        // The Basic form of the login, base64 of admin:password, must not appear either.
        EXPECT_EQ(trace.find(onvif::base64Encode("admin:" + password)), std::string::npos);
        // secretsSeen holds every digest response and token password the device received, whether
        // they were right or wrong.
        for (const std::string& secret : secrets) {
            EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
        }
    }
    ::unsetenv("KOVRA_TRACE");
    std::remove(path.c_str());
}

// destroy does not end the worker for good: the next search runs and finds the device again.
TEST_F(LibraryThreads, UsableAgainAfterDestroy) {
    FakeOnvifDevice device(testCamera());
    LibraryWorker library(optionsFor(device));
    EXPECT_EQ(search(library).size(), 1u);
    library.destroy();
    EXPECT_EQ(search(library).size(), 1u);
}

}  // namespace
}  // namespace searchlib
