#pragma once
// One setup: find the device the record names among those the last search
// returned, read its live settings with the login, write what differs, and
// restart it. Runs on the worker thread, waiting on the transport's poll
// between calls; never longer than its duration.

#include <chrono>
#include <optional>
#include <vector>

#include "searchlib/FoundDevice.h"
#include "searchlib/SetupPlan.h"
#include "searchlib/SoapCall.h"

namespace searchlib {

struct SetupOutcome {
    unsigned code = kResultFailed;
    /// The device set up, when one was chosen (an element of the known list).
    FoundDevice* device = nullptr;
    /// The login was accepted by the device.
    bool loginProved = false;
    /// Where the device answers after the setup.
    std::optional<common::Ipv4> newAddress;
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

    CallContext m_context;
    std::vector<FoundDevice>& m_known;
    LibraryClock::TimePoint m_deadline;
};

}  // namespace searchlib
