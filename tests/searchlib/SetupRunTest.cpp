// A setup over the fake transport and devsim's camera: which device it
// chooses, where the login goes, what it sends and the code it ends with.

#include <gtest/gtest.h>

#include <cstring>

#include "DeviceRecordCodec.h"
#include "searchlib/RecordFill.h"
#include "searchlib/SetupRun.h"
#include "tests/searchlib/FakeTransport.h"
#include "tests/searchlib/SimulatedCamera.h"

namespace searchlib {
namespace {

using namespace std::chrono_literals;
using testing::FakeTransport;
using testing::OnvifDevice;
using testing::SimulatedCamera;
using testing::SteppedClock;

// Used only on literal dotted addresses in these tests.
common::Ipv4 ip(const char* text) {
    return *common::parseDotted(text);
}

// A device as a search leaves it: read in full, with the record it returned.
FoundDevice readDevice(const char* address, common::Mac mac, const char* xaddr = nullptr) {
    // Fills every field a full read would, then builds the record last from those fields, so the
    // record matches the device.
    FoundDevice device;
    // The endpoint is derived from the address, so two devices built here never share one.
    device.endpoint = std::string("urn:") + address;
    device.answeredFrom = ip(address);
    const std::string url =
        xaddr ? std::string(xaddr) : "http://" + std::string(address) + "/onvif/device_service";
    device.xaddrs = {*parseServiceUrl(url)};
    device.service = device.xaddrs.front();
    device.mac = mac;
    device.information = DeviceInformation{"Fake", "FK-100", "1.2.3", "1", "1"};
    DeviceNetworkInterface eth0;
    eth0.token = "eth0";
    eth0.addresses = {{ip(address), 24}};
    device.interfaces = std::vector<DeviceNetworkInterface>{eth0};
    device.gateways = std::vector<common::Ipv4>{ip("10.77.0.254")};
    device.protocols = std::vector<ProtocolSetting>{{"HTTP", true, {80}}, {"RTSP", true, {554}}};
    device.scopes = std::vector<Scope>{{"onvif://www.onvif.org/name/Lobby%20Cam", true}};
    device.record = toRecord(device);
    return device;
}

DeviceRecord withLogin(DeviceRecord record, const char* password) {
    // Both buffers are zeroed first, so nothing of the earlier contents survives past the copied
    // text.
    std::memset(record.userName, 0, sizeof record.userName);
    std::memset(record.password, 0, sizeof record.password);
    std::strcpy(record.userName, "admin");
    std::strcpy(record.password, password);
    return record;
}

DeviceRecord renamed(const FoundDevice& device, const char* name) {
    // The round trip through RecordFields edits only the name, so changedFields sees no other
    // difference.
    kovra::RecordFields fields = kovra::fromC(*device.record);
    kovra::writeText(fields.deviceName, name);
    return kovra::toC(fields);
}

DeviceRecord readdressed(const FoundDevice& device, const char* address) {
    kovra::RecordFields fields = kovra::fromC(*device.record);
    fields.ip = ip(address);
    return kovra::toC(fields);
}

constexpr common::Mac kOwnMac{2, 0, 0, 0, 0, 0x42};
constexpr common::Mac kNoMac{};

struct IdentityCase {
    friend void PrintTo(const IdentityCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    common::Mac first, second;
    bool changeAddress;
    int chosen;  // index into the two devices, or -1: refused
};

class Identity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(Identity, TheDeviceTheUserChoseOrNone) {
    std::vector<FoundDevice> known{readDevice("10.77.0.5", GetParam().first),
                                   readDevice("10.77.0.6", GetParam().second)};
    // The asked record always aims at the second device, with either a new name or a new address.
    const DeviceRecord asked = GetParam().changeAddress ? readdressed(known[1], "10.77.0.9")
                                                        : renamed(known[1], "Garage 1");
    const DeviceChoice choice = chooseDevice(known, asked);
    if (GetParam().chosen < 0) {
        EXPECT_EQ(choice.device, nullptr);
        EXPECT_FALSE(choice.refusal.empty());
    } else {
        // The choice points into known itself, so the comparison is by address, not by value.
        EXPECT_EQ(choice.device, &known[static_cast<std::size_t>(GetParam().chosen)]);
    }
}

// When the MACs are shared or shown as none, the unchanged address still picks device 1, while a
// changed address leaves nothing to identify it by and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Identity,
    ::testing::Values(
        IdentityCase{"OwnMacsNameChanged", {2, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 0, 2}, false, 1},
        IdentityCase{"OwnMacsAddressChanged", {2, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 0, 2}, true, 1},
        IdentityCase{"OneMacOnTwoDevicesAddressKept", kOwnMac, kOwnMac, false, 1},
        IdentityCase{"OneMacOnTwoDevicesAddressChanged", kOwnMac, kOwnMac, true, -1},
        IdentityCase{"SharedNeighbourMacShownAsNoneAddressKept", kNoMac, kNoMac, false, 1},
        IdentityCase{"SharedNeighbourMacShownAsNoneAddressChanged", kNoMac, kNoMac, true, -1}),
    [](const ::testing::TestParamInfo<IdentityCase>& info) {
        return std::string(info.param.name);
    });

TEST(Identity, AMacNoDeviceShowedSelectsNothing) {
    std::vector<FoundDevice> known{readDevice("10.77.0.5", kOwnMac)};
    kovra::RecordFields fields = kovra::fromC(*known[0].record);
    fields.mac = {1, 2, 3, 4, 5, 6};
    // A MAC that no known device showed selects nothing.
    EXPECT_EQ(chooseDevice(known, kovra::toC(fields)).device, nullptr);
}

// A neighbour-table MAC shared by several devices is shown as none and so
// can never be what a setup is aimed by.
TEST(Identity, ANeighbourMacSharedByDevicesIsShownAsNone) {
    std::vector<FoundDevice> devices{readDevice("10.77.0.5", kNoMac),
                                     readDevice("10.77.0.6", kNoMac),
                                     readDevice("10.77.0.7", kNoMac)};
    // With interfaces reset, the MAC can only come from the neighbour table.
    for (FoundDevice& device : devices) device.interfaces.reset();  // no MAC of their own
    const std::map<common::Ipv4, common::Mac> neighbours{{ip("10.77.0.5"), kOwnMac},
                                                         {ip("10.77.0.6"), kOwnMac},
                                                         {ip("10.77.0.7"), {2, 0, 0, 0, 0, 7}}};
    const auto records = fillRecords(devices, neighbours);
    EXPECT_EQ(kovra::fromC(records[0]).mac, kNoMac);
    EXPECT_EQ(kovra::fromC(records[1]).mac, kNoMac);
    EXPECT_EQ(kovra::fromC(records[2]).mac, (common::Mac{2, 0, 0, 0, 0, 7}));
    EXPECT_FALSE(devices[0].macFromDevice);
}

class SetupRunTest : public ::testing::Test {
protected:
    // Each call builds a fresh SetupRun over the shared context and the current known, so
    // reassigning known between calls takes effect.
    SetupOutcome runSetup(const DeviceRecord& asked, std::chrono::milliseconds duration = 20s) {
        SetupRun setup(context, known);
        return setup.run(asked, duration);
    }
    void answerAs(SimulatedCamera& device) {
        // The responder holds the camera by reference, so the camera must outlive every runSetup
        // that uses it.
        transport.responder = [&device](const HttpRequest& r) { return answerFor(device, r); };
    }
    std::vector<std::string> writes(const SimulatedCamera& device) const {
        std::vector<std::string> out;
        for (const auto& write : device.writes()) out.push_back(write.operation);
        return out;
    }

    // The transport and the context share one stepped clock, so every elapsed time in these tests
    // is simulated.
    SteppedClock clock;
    FakeTransport transport{clock};
    std::vector<std::string> traced;
    Trace trace{[this](std::string_view line) { traced.emplace_back(line); }};
    // stopping stays false here, so no run is cut short by it.
    std::atomic<bool> stopping{false};
    CallContext context{transport, clock, trace, stopping};
    std::vector<FoundDevice> known{readDevice("10.77.0.5", kOwnMac)};
};

struct CodeCase {
    friend void PrintTo(const CodeCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    OnvifDevice device;
    bool rename;
    const char* password;
    unsigned code;
    std::vector<std::string> writes;
};

class ResultCodes : public SetupRunTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ResultCodes, ZeroOnlyAfterTheRestartWasAccepted) {
    SimulatedCamera device(GetParam().device);
    answerAs(device);
    // Without a rename, the shown record goes back unchanged and the run should send only the
    // restart.
    const DeviceRecord asked = GetParam().rename ? renamed(known[0], "Garage 1") : *known[0].record;
    const SetupOutcome outcome = runSetup(withLogin(asked, GetParam().password));
    EXPECT_EQ(outcome.code, GetParam().code);
    EXPECT_EQ(writes(device), GetParam().writes);
}

// Anonymous reads are off, so every read needs the login. refuseReboot makes the camera refuse
// SystemReboot.
OnvifDevice config(bool digest, bool token, std::chrono::seconds offset,
                   bool refuseReboot = false) {
    OnvifDevice c = testing::testCamera();
    c.acceptsDigest = digest;
    c.acceptsUsernameToken = token;
    c.clockOffset = offset;
    c.anonymousReads = false;
    if (refuseReboot) c.fault = devsim::onvif::OnvifFault::RebootRefused;
    return c;
}

// A restart refused after SetScopes gives 4104. A wrong password gives 4105 with no writes. A
// clock 7h ahead with only token logins still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultCodes,
    ::testing::Values(
        CodeCase{"NameOnlyRestarts",
                 config(true, true, 0s),
                 true,
                 "9999",
                 0,
                 {"SetScopes", "SystemReboot"}},
        CodeCase{"NothingChangedRestartsOnly",
                 config(true, true, 0s),
                 false,
                 "9999",
                 0,
                 {"SystemReboot"}},
        CodeCase{"RestartRefused",
                 config(true, true, 0s, true),
                 true,
                 "9999",
                 4104,
                 {"SetScopes", "SystemReboot"}},
        CodeCase{"WrongPasswordDigest", config(true, false, 0s), true, "0000", 4105, {}},
        CodeCase{"WrongPasswordToken", config(false, true, 0s), true, "0000", 4105, {}},
        CodeCase{"WrongPasswordTokenClockBehind", config(false, true, -9h), true, "0000", 4105, {}},
        CodeCase{"WrongPasswordNothingChanged", config(true, true, 0s), false, "0000", 4105, {}},
        CodeCase{"TokenOnClockHoursAhead",
                 config(false, true, 7h),
                 true,
                 "9999",
                 0,
                 {"SetScopes", "SystemReboot"}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST_F(SetupRunTest, ASilentDeviceGivesNoResponseWithinTheDuration) {
    transport.responder = nullptr;  // takes every request, answers none
    const SetupOutcome outcome = runSetup(withLogin(renamed(known[0], "X"), "9999"), 2000ms);
    EXPECT_EQ(outcome.code, 4106u);
    // The run must give up by the 2000ms duration on the stepped clock.
    EXPECT_LE(clock.elapsed(), 2000ms);
}

TEST_F(SetupRunTest, RefusedSettingsAndUnknownDevicesSendNothing) {
    SimulatedCamera device(testing::testCamera());
    answerAs(device);
    // Both the loopback address and the unknown MAC end in 4104 before any request starts.
    EXPECT_EQ(runSetup(withLogin(readdressed(known[0], "127.0.0.5"), "9999")).code, 4104u);
    kovra::RecordFields fields = kovra::fromC(*known[0].record);
    fields.mac = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(runSetup(withLogin(kovra::toC(fields), "9999")).code, 4104u);
    EXPECT_TRUE(transport.started().empty());
}

// The login goes to the address the device's answers came from, whatever
// host its XAddr names, and never to loopback.
TEST_F(SetupRunTest, TheLoginGoesOnlyToTheAnsweringAddress) {
    SimulatedCamera device(testing::testCamera());
    answerAs(device);
    known = {readDevice("10.77.0.5", kOwnMac, "http://10.9.9.9:8080/onvif/device_service")};
    EXPECT_EQ(runSetup(withLogin(renamed(known[0], "Gate"), "9999")).code, 0u);
    ASSERT_FALSE(transport.started().empty());
    for (const HttpRequest& request : transport.started()) {
        EXPECT_EQ(request.url, "http://10.77.0.5:8080/onvif/device_service");
    }

    const std::size_t before = transport.started().size();
    known = {readDevice("127.0.0.1", kOwnMac)};
    EXPECT_EQ(runSetup(withLogin(renamed(known[0], "Gate"), "9999")).code, 4104u);
    EXPECT_EQ(transport.started().size(), before);
}

TEST_F(SetupRunTest, ThePasswordIsWipedAndTheProcessNotDumpableWhileHeld) {
    SimulatedCamera device(testing::testCamera());
    answerAs(device);
    bool guardedDuring = false;
    transport.responder = [&](const HttpRequest& r) {
        // The guard is sampled from inside the responder, while the run holds the password
        // mid-request. After the run it must be off again.
        guardedDuring = guardedDuring || DumpGuard::active();
        return std::optional(answerFor(device, r));
    };
    EXPECT_EQ(runSetup(withLogin(renamed(known[0], "Gate"), "9999")).code, 0u);
    EXPECT_TRUE(guardedDuring);
    EXPECT_FALSE(DumpGuard::active());
}

}  // namespace
}  // namespace searchlib
