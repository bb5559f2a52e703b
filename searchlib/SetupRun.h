#pragma once
// One setup, on the device the user chose or on none:
// - the device is found among those the last search returned by the fields
//   the finder never edits (MAC, model, firmware) and, when those fit more
//   than one, by the address the user left as it was; a MAC of
//   00-00-00-00-00-00 selects nothing; more than one fit is refused;
// - the login goes only to the address the device's own answers came from,
//   never to loopback;
// - the live settings are read with the login, only the fields whose bytes
//   the user changed are written, and the device is restarted: the result is
//   0 only once it accepted SystemReboot.
// Runs on the worker thread, waiting on the transport's poll between calls;
// never longer than its duration.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Kovra.h"
#include "searchlib/FoundDevice.h"
#include "searchlib/SetupPlan.h"
#include "searchlib/SoapCall.h"

namespace searchlib {

struct DeviceChoice {
    FoundDevice* device = nullptr;
    std::string refusal;  ///< why none was chosen
};

/// The one known device the record can only be, or why there is none.
DeviceChoice chooseDevice(std::vector<FoundDevice>& known, const DeviceRecord& asked);

struct SetupOutcome {
    unsigned code = KOVRA_SETUP_FAILED;
    /// The device set up, when one was chosen (an element of the known list).
    FoundDevice* device = nullptr;
    /// The device accepted the login.
    bool loginProved = false;
    /// Where the device answers after the setup, when that changed.
    std::optional<common::Ipv4> newAddress;
    /// The operations sent, in order (for the trace and the tests).
    std::vector<std::string> sent;
};

class SetupRun {
public:
    SetupRun(const CallContext& context, std::vector<FoundDevice>& known);

    SetupOutcome run(const DeviceRecord& record, std::chrono::milliseconds duration);

private:
    /// Runs one call to its end, the deadline or a stop.
    std::pair<CallOutcome, HttpResponse> callAndWait(const std::string& url,
                                                     const std::string& operation,
                                                     const std::string& body,
                                                     const Credentials& credentials,
                                                     FoundDevice& device);
    unsigned runOn(FoundDevice& device, const DeviceRecord& record, SetupOutcome& outcome);
    unsigned refuse(const std::string& why);

    CallContext m_context;
    std::vector<FoundDevice>& m_known;
    LibraryClock::TimePoint m_deadline;
};

}  // namespace searchlib
